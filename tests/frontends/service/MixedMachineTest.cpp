// flox-service on a machine with every kind of drive it meets: which drives it lists and as
// what, how a technician names one of them, and which commands the drive catalog lets
// reach which drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "discovery/DriveCatalog.h"
#include "frontends/service/ServiceFixture.h"
#include "service/ServiceCommand.h"
#include "service/ServiceProgram.h"

namespace flox {
namespace {

using testing::ProgramRun;

// Runs flox-service on a simulated machine and checks its exit status, its output, its log and the
// machine it saves. Run loads service-mixed.json from the test's folder and saves to the same
// path, so a run starts from what the one before it left, and Saved reads that state back. In
// these tests status 1 means that a drive or a command was refused, status 2 that the command line
// itself was wrong. Where a refused command would have changed a drive, the saved machine is
// checked as well as the message.
class MixedMachine : public testing::ServiceFixture {
 protected:
  // flox-service on a copy of tests/frontends/machines/service-mixed.json, saved after the run.
  ProgramRun Run(std::vector<std::string> arguments) {
    const std::string machine = program.folder() / "service-mixed.json";
    // Copied once per test: a second copy would throw away the serial numbers and model names that
    // earlier runs of the same test saved.
    if (!std::filesystem::exists(machine)) program.CopyMachine("service-mixed.json");
    // These options go in front, so a caller passes only the drive options, the command and its
    // arguments. An empty list gives the drive list.
    arguments.insert(arguments.begin(), {"--simulate=" + machine, "--save-machine=" + machine, "--fast", LogOption()});
    return program.Run(arguments);
  }
  nlohmann::json Saved() const { return nlohmann::json::parse(std::ifstream(program.folder() / "service-mixed.json")); }
  std::vector<std::string> Log() const { return program.LogMessages(program.folder() / "service.txt"); }

  // The line of the drive list that shows this serial number, trailing blanks removed.
  static std::string LineOf(const std::string& list, const std::string& serial) {
    // The first line that holds the serial is taken. Cutting the blanks at its end lets a caller
    // compare how the line ends.
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(serial) == std::string::npos) continue;
      line.erase(line.find_last_not_of(' ') + 1);
      return line;
    }
    // A serial that is not listed gives an empty string, which fails the callers' comparisons
    // without stopping the test.
    return "";
  }
};

TEST_F(MixedMachine, EveryDriveIsListedWithTheKindTheCatalogKnowsItAsAndAnotherMakersAsUnknown) {
  const ProgramRun run = Run({});
  ASSERT_EQ(run.status, 0) << run.err;
  struct Row {
    const char* serial;
    const char* start;  // number and bus
    const char* kind;
  };
  // Drive 4 has two rows: the members of a RAID set share the number and differ in the serial, so
  // the lines are looked up by serial.
  const Row rows[] = {
      {"VX3010000100", "0   SATA  Varnex QX301 SATA 512GB", "QX301"},
      {"VX2110000101", "1   SATA  Varnex QX211 SATA 256GB", "QX211"},
      {"VX2110000102", "2   SATA  Varnex QX211 SATA 1TB", "QX211"},
      {"KS5000000103", "3   SATA  Kestrel K500 SATA 480GB", "unknown"},
      {"VX2110000201", "4   SATA  Varnex QX211 SATA 128GB", "QX211"},
      {"VX2110000202", "4   SATA  Varnex QX211 SATA 128GB", "QX211"},
      {"NV0000000105", "5   NVMe  Varnex QC501 512GB", "MorvinPlus"},
  };
  for (const Row& row : rows) {
    const std::string line = LineOf(run.out, row.serial);
    EXPECT_TRUE(line.starts_with(row.start)) << line;
    // The blank before the kind makes it match as a whole word; a longer name that merely ends in
    // the same letters does not pass.
    EXPECT_TRUE(line.ends_with(std::string(" ") + row.kind)) << line;
  }
}

TEST_F(MixedMachine, TheSerialNumberNamesEachMemberOfARaidSetWithOrWithoutTheDriveNumber) {
  // The number 4 alone fits two drives, so the command stops although --yes was given, and the
  // message offers both serials to choose from.
  ProgramRun run = Run({"--drive=4", "set-serial", "NEW", "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("drive 4 names 2 drives (members of a RAID set); name one with --serial=S: VX2110000201 "
                         "VX2110000202"),
            std::string::npos)
      << run.err;
  // In the log the message has to be one whole entry; in the error output above it may be part of
  // a longer text.
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "[ERROR][flox-service] drive 4 names 2 drives (members of a RAID set); name one with "
                      "--serial=S: VX2110000201 VX2110000202"),
            log.end());

  // A member is reached by its serial alone or by number and serial together. The second run loads
  // the machine the first one saved, so both new serials are in the file at the end.
  run = Run({"--serial=VX2110000201", "set-serial", "MEMBER-ONE", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = Run({"--drive=4", "--serial=VX2110000202", "set-serial", "MEMBER-TWO", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The members are kept under their port, not in the top-level drives array that the other tests
  // read.
  const nlohmann::json members = Saved()["scsi_ports"][0]["drives"];
  EXPECT_EQ(members[0]["serial"], "MEMBER-ONE");
  EXPECT_EQ(members[1]["serial"], "MEMBER-TWO");

  // Number and serial must fit the same drive: MEMBER-ONE exists by now, but as a member of drive
  // 4.
  run = Run({"--drive=3", "--serial=MEMBER-ONE", "version"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("there is no drive 3 with serial MEMBER-ONE"), std::string::npos) << run.err;
  // An option without its value is a mistake in the command line, hence status 2, while a serial
  // that fits no drive gives status 1.
  run = Run({"--serial=", "version"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--serial needs the drive's serial number"), std::string::npos) << run.err;
}

TEST_F(MixedMachine, TheQx301DiagnosticsRunOnTheQx301) {
  ProgramRun run = Run({"--drive=0", "uart", "0", "1", Out("uart.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Read(Out("uart.txt")).find("nand scan done"), std::string::npos);

  run = Run({"--serial=VX3010000100", "vth", "--blocks=0-0", "--word-lines=0-1"});
  ASSERT_EQ(run.status, 0) << run.err;
  // "Wrote PATH": the distribution goes beside the program.
  ASSERT_TRUE(run.out.starts_with("Wrote ")) << run.out;
  // Cuts the 6 characters of "Wrote " and the line end: "Wrote a.csv\n" has 12 characters, and the
  // 12 - 7 = 5 from position 6 on are "a.csv".
  const std::filesystem::path distribution = run.out.substr(6, run.out.size() - 7);
  EXPECT_TRUE(distribution.filename().string().starts_with("Dist_CH")) << distribution;
  EXPECT_FALSE(Read(distribution).empty());
  // The program chose this place itself, so the test takes the file away again.
  std::filesystem::remove(distribution);
}

TEST_F(MixedMachine, ACommandForAnotherKindOfDriveIsRefusedBeforeAnythingIsSent) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // The first three reasons add what the catalog knows of the drive; the two NVMe commands on SATA
  // drives are refused without that part.
  const std::vector<Case> cases {
      {{"--drive=1", "vth", "--blocks=0-0", "--word-lines=0-0"},
       "vth: drive 1 (Varnex QX211 SATA 256GB, VX2110000101) is not a QX301 (the drive catalog knows it as a QX211 "
       "drive)"},
      {{"--drive=5", "uart", "0", "1", Out("uart.txt")},
       "uart: drive 5 (Varnex QC501 512GB, NV0000000105) is not a QX301 (the drive catalog knows it as a MorvinPlus "
       "drive)"},
      {{"--drive=3", "set-serial", "X", "--yes"},
       "set-serial: drive 3 (Kestrel K500 SATA 480GB, KS5000000103) is not one of the maker's SATA drives (the drive "
       "catalog does not know this SATA drive)"},
      {{"--drive=0", "nvme-identify"},
       "nvme-identify: drive 0 (Varnex QX301 SATA 512GB, VX3010000100) is not an NVMe drive"},
      {{"--drive=2", "nvme-pe-count", Out("pe.csv")},
       "nvme-pe-count: drive 2 (Varnex QX211 SATA 1TB, VX2110000102) is not one of the maker's NVMe drives with vendor "
       "diagnostics"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; nothing was sent"), std::string::npos) << run.err;
    const std::vector<std::string> log = Log();
    // The entry is matched by its beginning, as the reason is not the whole message: the error
    // output goes on with "; nothing was sent".
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.starts_with("[ERROR][flox-service] " + c.reason);
    })) << c.reason;
  }
  // The refused commands named these files as their output, so neither may have been started.
  EXPECT_FALSE(std::filesystem::exists(Out("uart.txt")));
  EXPECT_FALSE(std::filesystem::exists(Out("pe.csv")));
  // Drive 3 was the target of set-serial X --yes.
  EXPECT_EQ(Saved()["drives"][3]["serial"], "KS5000000103");
}

TEST_F(MixedMachine, AModelNameTheCatalogDoesNotKnowNeedsItsOwnOptionAndTheDriveStaysReachable) {
  // The --yes here does not stand in for --allow-unknown-model: the run is refused and the saved
  // model stays the old one.
  ProgramRun run = Run({"--drive=2", "set-model", "Other Maker 1TB", "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the drive catalog does not know the model name \"Other Maker 1TB\""), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Add --allow-unknown-model if that is meant; nothing was sent"), std::string::npos) << run.err;
  EXPECT_EQ(Saved()["drives"][2]["model"], "Varnex QX211 SATA 1TB");

  run = Run({"--drive=2", "set-model", "Other Maker 1TB", "--allow-unknown-model", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: the drive catalog does not know the model name \"Other Maker 1TB\""),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Saved()["drives"][2]["model"], "Other Maker 1TB");

  // The drive keeps its number and serial under the new name, but its kind goes from QX211 to
  // unknown, because the catalog finds the kind by the model name.
  run = Run({});
  EXPECT_EQ(LineOf(run.out, "VX2110000102"),
            "2   SATA  Other Maker 1TB             VX2110000102          N1550X07  "
            "1024 GB   unknown");
  run = Run({"--drive=2", "--serial=VX2110000102", "backup"});
  EXPECT_NE(run.err.find("backup: drive 2 (Other Maker 1TB, VX2110000102) is not one of the maker's SATA drives (the "
                         "drive catalog does not know this SATA drive)"),
            std::string::npos)
      << run.err;

  // A name the catalog knows needs nothing more.
  run = Run({"--drive=1", "set-model", "Varnex QX211 SATA 2TB", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Saved()["drives"][1]["model"], "Varnex QX211 SATA 2TB");
}

// The command table is the gate: every command of it, run on a drive that no family
// serves (another maker's SATA drive), is refused for its own row's family before anything
// is asked or sent, whatever its arguments would have been.
TEST_F(MixedMachine, EveryCommandOfTheTableIsRefusedOnADriveOutsideItsFamily) {
  namespace family = service_family;
  // The wording expected for each family. A command whose family has no row here stops the test at
  // the count check below, before at() could throw.
  const std::map<std::uint32_t, std::string> notOf {
      {family::kSataVendor, "is not one of the maker's SATA drives"},
      {family::kQx301Diagnostics, "is not a QX301"},
      {family::kNvmeBasic, "is not an NVMe drive"},
      {family::kNvmeVendorDiagnostics, "is not one of the maker's NVMe drives with vendor diagnostics"},
  };
  // Copied here because Saved reads the file before the first Run; Run then finds it and does not
  // copy again.
  program.CopyMachine("service-mixed.json");
  const nlohmann::json before = Saved();
  const std::vector<service::ServiceCommand> commands = service::AllServiceCommands();
  // With an empty table the loop would check nothing and the test would pass.
  ASSERT_FALSE(commands.empty());
  for (const service::ServiceCommand& command : commands) {
    // Copies the name character by character, which is right as long as it is plain ASCII.
    const std::string name(command.name.begin(), command.name.end());
    ASSERT_EQ(notOf.count(command.family), 1u) << name;
    // Apart from --yes no command gets any arguments. Status 1 with the family message, not status
    // 2 with a usage text, shows that the drive is checked before the arguments.
    const ProgramRun run = Run({"--drive=3", name, "--yes"});
    EXPECT_EQ(run.status, 1) << name << '\n' << run.err;
    EXPECT_EQ(run.err, "flox-service: " + name + ": drive 3 (Kestrel K500 SATA 480GB, KS5000000103) " +
                           notOf.at(command.family) +
                           " (the drive catalog does not know this SATA drive); nothing "
                           "was sent\n");
    EXPECT_EQ(run.out, "") << name;
  }
  // One comparison covers the whole table: a run starts from the machine the last one saved, so a
  // change made by any command would normally still be there at the end.
  EXPECT_EQ(Saved()["drives"], before["drives"]);
}

}  // namespace
}  // namespace flox
