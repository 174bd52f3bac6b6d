// flox-service judges a drive by the drive catalog row its disk carries: how it lists the
// drive, what nvme-identify calls it, which commands reach it, and which new model names
// need confirming because they would make the drive another kind of drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontends/service/EditedMachine.h"
#include "frontends/service/ServiceFixture.h"

namespace flox {
namespace {

using testing::ProgramRun;

class FloxServiceCatalogRows : public testing::ServiceFixture {
 protected:
  // The demo machine with drive number's model replaced, saved after each run.
  std::vector<std::string> On(int number, const std::string& model) {
    testing::WriteEditedDemo(machine_, number, [&](nlohmann::json& drive) {
      (drive.contains("nvme") ? drive["nvme"]["model"] : drive["model"]) = model;
    });
    return {"--simulate=" + machine_.string(), "--save-machine=" + machine_.string(), "--fast", LogOption()};
  }
  ProgramRun Run(std::vector<std::string> arguments, const std::vector<std::string>& command) const {
    arguments.insert(arguments.end(), command.begin(), command.end());
    return program.Run(arguments);
  }
  // The kind column of the drive list's line for this serial number.
  static std::string KindListed(const std::string& list, const std::string& serial) {
    const std::size_t line = list.find(serial);
    if (line == std::string::npos) return "";
    const std::string row = list.substr(line, list.find('\n', line) - line);
    const std::size_t kind = row.find("GB") + 2;
    const std::size_t start = row.find_first_not_of(' ', kind);
    return row.substr(start, row.find(' ', start) - start);
  }
  std::string SavedModel(int number) {
    nlohmann::json saved = testing::ReadMachine(machine_);
    const nlohmann::json& drive = testing::DriveNumbered(saved, number);
    return (drive.contains("nvme") ? drive["nvme"]["model"] : drive["model"]).get<std::string>();
  }

  std::filesystem::path machine_ = program.folder() / "machine.json";
};

// The QP411 is the QC411's counterpart in the Morvin family. It was listed as unknown,
// identified as "UNKNOWN" and kept from its diagnostics.
TEST_F(FloxServiceCatalogRows, AQp411IsListedIdentifiedAndServedAsTheMorvinItIs) {
  const std::vector<std::string> machine = On(8, "Varnex QP411 NVMe 1TB");
  const ProgramRun list = Run(machine, {});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(KindListed(list.out, "VXM000000108"), "Morvin") << list.out;

  const ProgramRun identify = Run(machine, {"--drive=8", "nvme-identify"});
  ASSERT_EQ(identify.status, 0) << identify.err;
  EXPECT_NE(identify.out.find("\nDrive class:       QP411\n"), std::string::npos) << identify.out;

  const ProgramRun pe = Run(machine, {"--drive=8", "nvme-pe-count", Out("pe.csv")});
  ASSERT_EQ(pe.status, 0) << pe.err;
  EXPECT_EQ(Read(Out("pe.csv")),
            "Group Name,MIN,MAX,AVG\r\nSystem,11,15,13\r\nBuffer,299,301,300\r\nUser,287,310,296\r\n");
}

// A name of another row, even one the catalog knows, makes the drive another kind of drive:
// "Varnex" alone is the name of a drive in boot mode. Only a name of the same row goes
// through unconfirmed.
TEST_F(FloxServiceCatalogRows, ANewModelNameOfAnotherRowNeedsConfirmingAndOneOfTheSameRowDoesNot) {
  const std::vector<std::string> machine = On(0, "Varnex QX211 SATA 256GB");
  ProgramRun run = Run(machine, {"--drive=0", "set-model", "Varnex Foo", "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the drive catalog knows the model name \"Varnex Foo\" as another kind of drive: drive 0 "
                         "(Varnex QX211 SATA 256GB, VX2110000100), a QX211 drive, would be a Bootstrap drive "
                         "afterwards. Add --allow-unknown-model if that is meant; nothing was sent"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(SavedModel(0), "Varnex QX211 SATA 256GB");

  run = Run(machine, {"--drive=0", "set-model", "Varnex QX211 SATA 512GB", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(SavedModel(0), "Varnex QX211 SATA 512GB");

  run = Run(machine, {"--drive=0", "set-model", "Varnex Foo", "--allow-unknown-model", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: the drive catalog knows the model name \"Varnex Foo\" as another kind of drive: "
                         "drive 0 (Varnex QX211 SATA 512GB, VX2110000100), a QX211 drive, will be a Bootstrap drive "
                         "afterwards"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(SavedModel(0), "Varnex Foo");
  bool logged = false;
  for (const std::string& line : program.LogMessages(program.folder() / "service.txt")) {
    logged |= line ==
              "[WARNING][flox-service] set-model to a name of another kind of drive (Varnex Foo) on drive 0 "
              "(Varnex QX211 SATA 512GB, VX2110000100)";
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(KindListed(Run(machine, {}).out, "VX2110000100"), "Bootstrap");
}

}  // namespace
}  // namespace flox
