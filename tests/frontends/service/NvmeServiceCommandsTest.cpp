// flox-service on the demo machine's NVMe drives: listed with their numbers, their SMART
// log, slots and APST shown, a firmware update into the running slot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frontends/service/EditedMachine.h"
#include "frontends/service/ServiceFixture.h"
#include "platform/Sha256.h"
#include "platform/sim/StandInFirmware.h"

namespace flox {
namespace {

using testing::ProgramRun;

class FloxServiceNvme : public testing::ServiceFixture {
 protected:
  // The demo machine with drive's edit, saved as machine.json; returns --simulate=.
  std::string Edited(int drive, const std::function<void(nlohmann::json&)>& edit) const {
    testing::WriteEditedDemo(Machine(), drive, edit);
    return "--simulate=" + Machine().string();
  }
  std::filesystem::path Machine() const { return program.folder() / "machine.json"; }
  std::string Save() const { return "--save-machine=" + (program.folder() / "saved.json").string(); }
  std::string Saved(int drive, const char* key) const {
    nlohmann::json saved = testing::ReadMachine(program.folder() / "saved.json");
    return testing::DriveNumbered(saved, drive)["nvme"].value(key, std::string());
  }
  bool Logged(const std::string& line) const {
    for (const std::string& message : program.LogMessages(program.folder() / "service.txt")) {
      if (message.find(line) != std::string::npos) return true;
    }
    return false;
  }
  // A stand-in image of this revision, as the simulated controller takes it.
  std::string Image(const char* revision, std::size_t bytes = 20000) const {
    std::vector<char> image(bytes, 'Z');
    platform::sim::StandInFirmwareHeader header {};
    std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof(header.Magic));
    std::memcpy(header.Revision, revision, 8);
    header.ImageLength = static_cast<std::uint32_t>(image.size());
    std::memcpy(image.data(), &header, sizeof(header));
    const auto file = program.folder() / "fw.bin";
    std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    return file.string();
  }
};

TEST_F(FloxServiceNvme, TheDemoMachinesNvmeDrivesAreListedAndTheirSmartLogShown) {
  const ProgramRun list = program.Run({Demo(), "--fast", LogOption()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("8   NVMe  Varnex QC501 NVMe 1TB       VXM000000108          M5A10R03"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("10  NVMe  QNT512AB1CDG-L9Z"), std::string::npos) << list.out;

  const ProgramRun smart = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-smart"});
  EXPECT_EQ(smart.status, 0) << smart.err;
  EXPECT_NE(smart.out.find("Temperature:          38 C (311 K)"), std::string::npos) << smart.out;
  EXPECT_NE(smart.out.find("Power-on hours:       2150"), std::string::npos) << smart.out;
  const ProgramRun rst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-smart"});
  EXPECT_EQ(rst.status, 0) << rst.err;
  EXPECT_NE(rst.out.find("Power-on hours:       87"), std::string::npos) << rst.out;
}

TEST_F(FloxServiceNvme, TheNvmeCommandsRefuseOtherDrivesAndWrongArguments) {
  const ProgramRun sata = program.Run({Demo(), "--fast", LogOption(), "--drive=0", "nvme-identify"});
  EXPECT_EQ(sata.status, 1);
  EXPECT_NE(sata.err.find("is not an NVMe drive"), std::string::npos) << sata.err;
  const ProgramRun apst = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-apst", "maybe"});
  EXPECT_EQ(apst.status, 2) << apst.err;
  const ProgramRun noApst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-apst"});
  EXPECT_EQ(noApst.status, 1) << "drive 10 has no APST";
}

TEST_F(FloxServiceNvme, AnUpdateLandsInTheRunningSlotAndIsKeptInTheSavedMachine) {
  const auto machine = program.folder() / "demo.json";
  std::filesystem::copy_file(testing::SourcePath("machines/demo.json"), machine);
  const std::string file = Image("M5A10R04");

  const std::string simulate = "--simulate=" + machine.string();
  const std::string save = "--save-machine=" + machine.string();
  const ProgramRun update =
      program.Run({simulate, "--fast", save, LogOption(), "--yes", "--drive=8", "nvme-update", file});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.out.find("Firmware revision now: M5A10R04"), std::string::npos) << update.out;
  const std::string image = Read(file);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
  EXPECT_NE(update.out.find("Image SHA-256:         " + platform::Sha256Hex(std::span(bytes, image.size()))),
            std::string::npos) << update.out;
  EXPECT_NE(update.err.find("40/40"), std::string::npos) << "progress in 512-byte blocks: " << update.err;

  const ProgramRun slots = program.Run({simulate, "--fast", LogOption(), "--drive=8", "nvme-fw-slots"});
  EXPECT_NE(slots.out.find("Running from slot:    2"), std::string::npos) << slots.out;
  EXPECT_NE(slots.out.find("Slot 2:               M5A10R04"), std::string::npos) << slots.out;
}

TEST_F(FloxServiceNvme, AControllerThatActivatesAtTheNextResetTakesTheImageForThen) {
  const std::string simulate = Edited(8, [](nlohmann::json& drive) { drive["nvme"]["activate_without_reset"] = false; });
  const ProgramRun update =
      program.Run({simulate, "--fast", LogOption(), "--yes", "--drive=8", "nvme-update", Image("M5A10R04")});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.out.find("Next reset loads:     slot 2"), std::string::npos) << update.out;
  EXPECT_TRUE(Logged("The new firmware runs after the next reset - SCT=0x1, SC=0xB, "
                     "NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET"));
}

// Each refusal of the controller ends the command with exit 1 and the controller's status
// in the log in its own words, on either driver.
TEST_F(FloxServiceNvme, ARefusedCommandFailsWithTheStatusInTheLog) {
  struct Case {
    int drive;
    int opcode, sct, sc;
    std::vector<std::string> command;
    const char* line;
  };
  const Case cases[] = {
      {8, 0x02, 1, 0x09, {"nvme-smart"}, "[ERROR] NVMe_GetLogPage failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"},
      {10, 0x02, 1, 0x09, {"nvme-smart"}, "[ERROR] NVMe_GetLogPage failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"},
      {8, 0x02, 2, 0x81, {"nvme-fw-slots"},
       "[ERROR] NVMe_GetLogPage failed - SCT=0x2, SC=0x81, NVME_STATUS_NVM_UNRECOVERED_READ_ERROR"},
      {8, 0x0A, 0, 0x06, {"nvme-apst"},
       "[ERROR] NVMe_GetFeature failed - SCT=0x0, SC=0x6, NVME_STATUS_INTERNAL_DEVICE_ERROR"},
      {10, 0x0A, 0, 0x06, {"nvme-apst", "on"},
       "[ERROR] NVMe_GetFeature failed - SCT=0x0, SC=0x6, NVME_STATUS_INTERNAL_DEVICE_ERROR"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments {Edited(c.drive, testing::NvmeFault(c.opcode, c.sct, c.sc)), "--fast",
                                        LogOption(), "--yes", "--drive=" + std::to_string(c.drive)};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProgramRun run = program.Run(arguments);
    EXPECT_EQ(run.status, 1) << c.line << run.out;
    EXPECT_TRUE(Logged(c.line)) << c.line;
    EXPECT_NE(run.err.find("(details in the log)"), std::string::npos) << run.err;
  }
}

// A firmware the controller does not take fails the update on both drivers, whether it
// refuses a piece or the commit, and the drive keeps what it ran.
TEST_F(FloxServiceNvme, ARefusedImageOrCommitFailsTheUpdateAndLeavesTheDrive) {
  struct Case {
    int drive;
    std::function<void(nlohmann::json&)> edit;
    bool standInImage;
    const char* line;
  };
  const Case cases[] = {
      {8, testing::NvmeFault(0x10, 1, 0x06), true,
       "NVMe_ActivateFW failed - SCT=0x1, SC=0x6, NVME_STATUS_INVALID_FIRMWARE_SLOT"},
      {10, testing::NvmeFault(0x10, 1, 0x06), true,
       "NVMe_ActivateFW failed - SCT=0x1, SC=0x6, NVME_STATUS_INVALID_FIRMWARE_SLOT"},
      {8, testing::NvmeFault(0x11, 1, 0x07), true,
       "NVMe_DownloadFWFile failed - SCT=0x1, SC=0x7, NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
      {10, testing::NvmeFault(0x11, 1, 0x07), true,
       "NVMe_DownloadFWFile failed - SCT=0x1, SC=0x7, NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
      // Not an image of this controller: it refuses to commit it.
      {8, [](nlohmann::json&) {}, false, "NVMe_ActivateFW failed - SCT=0x1, SC=0x7, NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
  };
  for (const Case& c : cases) {
    const std::string simulate = Edited(c.drive, c.edit);
    nlohmann::json loaded = testing::ReadMachine(Machine());
    const std::string original = testing::DriveNumbered(loaded, c.drive)["nvme"].value("firmware", "");
    std::string file = Image("NEWREV01");
    if (!c.standInImage) std::ofstream(file, std::ios::binary) << std::string(8192, 'J');
    const ProgramRun run = program.Run(
        {simulate, "--fast", Save(), LogOption(), "--yes", "--drive=" + std::to_string(c.drive), "nvme-update", file});
    EXPECT_EQ(run.status, 1) << c.line << run.out;
    EXPECT_TRUE(Logged(c.line)) << c.line;
    EXPECT_EQ(Saved(c.drive, "firmware"), original) << c.line;
  }
}

// Where the firmware file is missing or empty nothing goes to the drive.
TEST_F(FloxServiceNvme, AFirmwareFileIsCheckedBeforeTheDriveHearsOfIt) {
  const std::string empty = (program.folder() / "empty.bin").string();
  std::ofstream(empty, std::ios::binary).flush();
  const std::pair<std::string, const char*> cases[] = {{Out("missing.bin"), "no such file"},
                                                       {empty, "the file is empty"}};
  for (const auto& [file, reason] : cases) {
    const ProgramRun run = program.Run({Demo(), "--fast", LogOption(), "--yes", "--drive=8", "nvme-update", file});
    EXPECT_EQ(run.status, 1) << reason;
    EXPECT_EQ(run.err.find("Downloading"), std::string::npos) << run.err;
    EXPECT_TRUE(Logged(std::string("[ERROR][flox-service] ") + file + ": " + reason)) << reason;
  }
}

// A class without Set Features of its own refuses to switch APST, as every feature a disk
// class lacks.
TEST_F(FloxServiceNvme, ApstIsNotSwitchedOnADriveWhoseClassHasNoSetFeatures) {
  const std::string simulate = Edited(8, [](nlohmann::json& drive) {
    drive["nvme"]["model"] = "Varnex NVMe 1TB";  // no family: the generic class
  });
  const ProgramRun run = program.Run({simulate, "--fast", Save(), LogOption(), "--drive=8", "nvme-apst", "off"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Logged("[ERROR][CDiskNVMeBase::SetAPSTEnabled] This disk doesn't support this feature!!!"));
  nlohmann::json saved = testing::ReadMachine(program.folder() / "saved.json");
  EXPECT_TRUE(testing::DriveNumbered(saved, 8)["nvme"].value("apst_enabled", true));
}

}  // namespace
}  // namespace flox
