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

// Runs the NVMe commands of flox-service on simulated drives and follows their effect through the
// output, the log and the saved machine. Edited writes machine.json from the demo with one drive
// changed, and Image writes a firmware file that the simulated controller accepts. Tests that go
// on from an earlier run save back to the machine they loaded; tests of a refusal use Save, which
// writes saved.json beside it, so that Saved can be compared with what was loaded. A run with Save
// has to come before Saved is called.
class FloxServiceNvme : public testing::ServiceFixture {
 protected:
  // The demo machine with drive's edit, saved as machine.json; returns --simulate=.
  std::string Edited(int drive, const std::function<void(nlohmann::json&)>& edit) const {
    // Starts from the demo again on every call and overwrites machine.json, so a loop over cases
    // gets a machine with the edit of its own case only.
    testing::WriteEditedDemo(Machine(), drive, edit);
    return "--simulate=" + Machine().string();
  }
  std::filesystem::path Machine() const { return program.folder() / "machine.json"; }
  // Another file than Machine(), so that the machine as it was loaded can still be read after the
  // run.
  std::string Save() const { return "--save-machine=" + (program.folder() / "saved.json").string(); }
  // For text values: a missing key gives an empty string, a value of another type throws, as does
  // a drive number that is not in the file.
  std::string Saved(int drive, const char* key) const {
    nlohmann::json saved = testing::ReadMachine(program.folder() / "saved.json");
    return testing::DriveNumbered(saved, drive)["nvme"].value(key, std::string());
  }
  bool Logged(const std::string& line) const {
    // Finds the text anywhere in a message, so one long entry can be checked in two parts with a
    // varying piece, such as a hash, left out between them.
    for (const std::string& message : program.LogMessages(program.folder() / "service.txt")) {
      if (message.find(line) != std::string::npos) return true;
    }
    return false;
  }
  // A stand-in image of this revision, as the simulated controller takes it.
  std::string Image(const char* revision, std::size_t bytes = 20000) const {
    // The header is laid over the first bytes of the filling, so bytes must be at least the size
    // of the header.
    std::vector<char> image(bytes, 'Z');
    platform::sim::StandInFirmwareHeader header {};
    std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof(header.Magic));
    // Copies exactly 8 characters and no terminating zero, the length of an NVMe firmware
    // revision. A shorter text would be read past its end.
    std::memcpy(header.Revision, revision, 8);
    // The length counts the header too: 20000 for an image of the default size.
    header.ImageLength = static_cast<std::uint32_t>(image.size());
    std::memcpy(image.data(), &header, sizeof(header));
    // The name is the same on every call, so a new image replaces the last one.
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

  // The log holds the temperature in kelvin, and the line shows both: 311 - 273 = 38 C. The
  // standard SMART log is also read from drive 10, for which the vendor exports fail.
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
  // A word other than on and off is a usage error, status 2. The same command with correct
  // arguments gives status 1 below, because there the drive lacks the feature.
  const ProgramRun apst = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "nvme-apst", "maybe"});
  EXPECT_EQ(apst.status, 2) << apst.err;
  const ProgramRun noApst = program.Run({Demo(), "--fast", LogOption(), "--drive=10", "nvme-apst"});
  EXPECT_EQ(noApst.status, 1) << "drive 10 has no APST";
}

TEST_F(FloxServiceNvme, AnUpdateLandsInTheRunningSlotAndIsKeptInTheSavedMachine) {
  const auto machine = program.folder() / "demo.json";
  // The update saves into the machine it loads, so it works on a copy and the demo file stays as
  // it is for other tests.
  std::filesystem::copy_file(testing::SourcePath("machines/demo.json"), machine);
  const std::string file = Image("M5A10R04");

  const std::string simulate = "--simulate=" + machine.string();
  const std::string save = "--save-machine=" + machine.string();
  const ProgramRun update =
      program.Run({simulate, "--fast", save, LogOption(), "--yes", "--drive=8", "nvme-update", file});
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.out.find("Firmware revision now: M5A10R04"), std::string::npos) << update.out;
  const std::string image = Read(file);
  // A view of the bytes in image, without a copy; the hash expected here is taken from the file
  // that was given to the program.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
  EXPECT_NE(update.out.find("Image SHA-256:         " + platform::Sha256Hex(std::span(bytes, image.size()))),
            std::string::npos)
      << update.out;
  // The image of 20000 bytes fills 39 blocks of 512 bytes, 19968 in all, and the last 32 bytes
  // need a fortieth.
  EXPECT_NE(update.err.find("40/40"), std::string::npos) << "progress in 512-byte blocks: " << update.err;
  EXPECT_TRUE(
      Logged("[INFO][flox-service] nvme-update on drive 8 (Varnex QC501 NVMe 1TB, VXM000000108): firmware "
             "revision M5A10R03 -> M5A10R04; image SHA-256 " +
             platform::Sha256Hex(std::span(bytes, image.size()))));

  // A new run that loads the saved file: the slot and the revision have to come from there, not
  // from the memory of the update.
  const ProgramRun slots = program.Run({simulate, "--fast", LogOption(), "--drive=8", "nvme-fw-slots"});
  EXPECT_NE(slots.out.find("Running from slot:    2"), std::string::npos) << slots.out;
  EXPECT_NE(slots.out.find("Slot 2:               M5A10R04"), std::string::npos) << slots.out;
}

TEST_F(FloxServiceNvme, AControllerThatActivatesAtTheNextResetTakesTheImageForThen) {
  // The update looks the same in both turns; only the restart tells whether the image runs. Edited
  // writes the machine anew for each turn, so the second does not inherit the slots or the power
  // cycles of the first.
  for (const bool reverts : {false, true}) {
    SCOPED_TRACE(reverts ? "the image fails at boot" : "the image starts");
    const std::string simulate = Edited(8, [reverts](nlohmann::json& drive) {
      drive["nvme"]["activate_without_reset"] = false;
      drive["nvme"]["reverts_on_restart"] = reverts;
    });
    // Saved over the loaded machine, since the restart and the runs after it have to find the
    // image that waits for the reset.
    const std::string save = "--save-machine=" + Machine().string();
    const ProgramRun update =
        program.Run({simulate, "--fast", save, LogOption(), "--yes", "--drive=8", "nvme-update", Image("M5A10R04")});
    // The controller's answer that a reset is needed counts as success, although it comes as a
    // status with a code of its own.
    EXPECT_EQ(update.status, 0) << update.err;
    EXPECT_NE(update.out.find("Next reset loads:     slot 2"), std::string::npos) << update.out;
    EXPECT_TRUE(
        Logged("The new firmware runs after the next reset - SCT=0x1, SC=0xB, "
               "NVME_STATUS_FIRMWARE_ACTIVATION_REQUIRES_CONVENTIONAL_RESET"));
    // Until the reset the controller runs, and reports, the revision it had.
    EXPECT_NE(update.out.find("Firmware revision now: M5A10R03"), std::string::npos) << update.out;
    // The entry says "still" because the revision has not changed yet. The hash that follows is
    // left open, and the check below takes up the text after it.
    EXPECT_TRUE(
        Logged("[INFO][flox-service] nvme-update on drive 8 (Varnex QC501 NVMe 1TB, VXM000000108): firmware "
               "revision still M5A10R03; image SHA-256 "));
    EXPECT_TRUE(Logged("; runs after the next reset, from slot 2"));

    // The computer restarts; the controller starts the image, or comes back on the old one.
    const ProgramRun restart = testing::FloxProgram(FLOX_MACHINE_BINARY).Run({"restart", Machine().string()});
    // The restart works on the file itself, and the runs below load the same path.
    EXPECT_EQ(restart.status, 0) << restart.err;
    const ProgramRun list = program.Run({simulate, "--fast", LogOption()});
    // Serial, column blanks and revision are searched as one text, so that the revision is the one
    // in the row of drive 8.
    EXPECT_NE(list.out.find(std::string("VXM000000108          ") + (reverts ? "M5A10R03" : "M5A10R04")),
              std::string::npos)
        << list.out;
    const ProgramRun smart = program.Run({simulate, "--fast", LogOption(), "--drive=8", "nvme-smart"});
    // The restart adds one cycle to the 412 of the demo whether or not the image starts.
    EXPECT_NE(smart.out.find("Power cycles:         413"), std::string::npos) << "412 before: " << smart.out;
  }
}

// Each refusal of the controller ends the command with exit 1 and the controller's status
// in the log in its own words, on either driver.
TEST_F(FloxServiceNvme, ARefusedCommandFailsWithTheStatusInTheLog) {
  // The simulated controller answers the opcode with status type sct and code sc; line is how the
  // log has to show that answer.
  struct Case {
    int drive;
    int opcode, sct, sc;
    std::vector<std::string> command;
    const char* line;
  };
  // The log prints the codes without leading zeros, so 0x09 is expected as SC=0x9. The last case
  // asks to switch APST on and yet fails in NVMe_GetFeature: the present setting is read before it
  // is changed.
  const Case cases[] = {
      {8,
       0x02,
       1,
       0x09,
       {"nvme-smart"},
       "[ERROR] NVMe_GetLogPage failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"},
      {10,
       0x02,
       1,
       0x09,
       {"nvme-smart"},
       "[ERROR] NVMe_GetLogPage failed - SCT=0x1, SC=0x9, NVME_STATUS_INVALID_LOG_PAGE"},
      {8,
       0x02,
       2,
       0x81,
       {"nvme-fw-slots"},
       "[ERROR] NVMe_GetLogPage failed - SCT=0x2, SC=0x81, NVME_STATUS_NVM_UNRECOVERED_READ_ERROR"},
      {8,
       0x0A,
       0,
       0x06,
       {"nvme-apst"},
       "[ERROR] NVMe_GetFeature failed - SCT=0x0, SC=0x6, NVME_STATUS_INTERNAL_DEVICE_ERROR"},
      {10,
       0x0A,
       0,
       0x06,
       {"nvme-apst", "on"},
       "[ERROR] NVMe_GetFeature failed - SCT=0x0, SC=0x6, NVME_STATUS_INTERNAL_DEVICE_ERROR"},
  };
  for (const Case& c : cases) {
    // Edited runs while the list is built, so the machine with this fault is on disk before the
    // program starts. With --yes the case that switches APST does not wait for an answer; the
    // commands that only read get it too.
    std::vector<std::string> arguments {Edited(c.drive, testing::NvmeFault(c.opcode, c.sct, c.sc)), "--fast",
                                        LogOption(), "--yes", "--drive=" + std::to_string(c.drive)};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ProgramRun run = program.Run(arguments);
    EXPECT_EQ(run.status, 1) << c.line << run.out;
    EXPECT_TRUE(Logged(c.line)) << c.line;
    // The error output only points to the log, which is why the status is looked for there.
    EXPECT_NE(run.err.find("(details in the log)"), std::string::npos) << run.err;
  }
}

// A firmware the controller does not take fails the update on both drivers, whether it
// refuses a piece or the commit, and the drive keeps what it ran.
TEST_F(FloxServiceNvme, ARefusedImageOrCommitFailsTheUpdateAndLeavesTheDrive) {
  // With standInImage false the file given to the program has no valid header, and the refusal
  // comes from the controller's own check instead of a planted fault.
  struct Case {
    int drive;
    std::function<void(nlohmann::json&)> edit;
    bool standInImage;
    const char* line;
  };
  // Opcode 0x11 fails while the pieces are sent, 0x10 only when the whole image is there and is to
  // be activated. Both are tried on drive 8 and on drive 10.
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
      {8, [](nlohmann::json&) {}, false,
       "NVMe_ActivateFW failed - SCT=0x1, SC=0x7, NVME_STATUS_INVALID_FIRMWARE_IMAGE"},
  };
  for (const Case& c : cases) {
    const std::string simulate = Edited(c.drive, c.edit);
    // The drives run different firmware, so the revision to be kept is read from the machine just
    // written, before the update runs.
    nlohmann::json loaded = testing::ReadMachine(Machine());
    const std::string original = testing::DriveNumbered(loaded, c.drive)["nvme"].value("firmware", "");
    std::string file = Image("NEWREV01");
    // Overwrites the file Image has just written, under the same name, with 8192 equal characters.
    // The download goes through and the commit is refused.
    if (!c.standInImage) std::ofstream(file, std::ios::binary) << std::string(8192, 'J');
    const ProgramRun run = program.Run(
        {simulate, "--fast", Save(), LogOption(), "--yes", "--drive=" + std::to_string(c.drive), "nvme-update", file});
    EXPECT_EQ(run.status, 1) << c.line << run.out;
    EXPECT_TRUE(Logged(c.line)) << c.line;
    // The saved machine shows what the drive really kept, independent of what the program says
    // about it.
    EXPECT_EQ(Saved(c.drive, "firmware"), original) << c.line;
    // The record of the attempt: what the drive runs now, and which image it refused.
    EXPECT_TRUE(Logged("[ERROR][flox-service] the firmware update failed on drive " + std::to_string(c.drive)))
        << c.line;
    EXPECT_TRUE(Logged("firmware revision still " + original + "; image SHA-256 ")) << c.line;
  }
}

// Where the firmware file is missing, empty or past the size any image has, nothing goes to
// the drive.
TEST_F(FloxServiceNvme, AFirmwareFileIsCheckedBeforeTheDriveHearsOfIt) {
  const std::string empty = (program.folder() / "empty.bin").string();
  // Opening the stream creates the file, and nothing is written to it, so it exists with a length
  // of 0.
  std::ofstream(empty, std::ios::binary).flush();
  const std::string huge = (program.folder() / "huge.bin").string();
  std::ofstream(huge, std::ios::binary).flush();
  // One byte past the limit: 256 MiB are 268435456 bytes, and this file has 268435457.
  std::filesystem::resize_file(huge, 256u * 1024 * 1024 + 1);  // sparse: no disk space taken
  // The first file is never created. For the other two the file is there and its size is the
  // reason.
  const std::pair<std::string, const char*> cases[] = {{Out("missing.bin"), "no such file"},
                                                       {empty, "the file is empty"},
                                                       {huge, "Firmware file larger than the limit of 256 MiB"}};
  for (const auto& [file, reason] : cases) {
    const ProgramRun run = program.Run({Demo(), "--fast", LogOption(), "--yes", "--drive=8", "nvme-update", file});
    EXPECT_EQ(run.status, 1) << reason;
    // The download must not have been announced, so the file was checked before the transfer
    // began.
    EXPECT_EQ(run.err.find("Downloading"), std::string::npos) << run.err;
    EXPECT_TRUE(Logged(std::string("[ERROR][flox-service] ") + file + ": " + reason)) << reason;
  }
  std::filesystem::remove(huge);
}

// APST is switched through each controller family's own Set Features, behind either driver:
// asked first, shown afterwards, kept by the drive, and each switch in the log.
TEST_F(FloxServiceNvme, ApstSwitchesOnEveryControllerFamilyBehindEitherDriver) {
  // One copy serves the whole test: each run saves back to it, and the next one starts from the
  // setting the last one left.
  const std::filesystem::path machine = program.CopyMachine("nvme-families.json");
  const std::string simulate = "--simulate=" + machine.string();
  const std::string save = "--save-machine=" + machine.string();
  // Reads the file again on every call. A missing key counts as on, so the check for off passes
  // only if the saved machine says so explicitly.
  const auto apstEnabled = [&machine](int drive) {
    nlohmann::json saved = testing::ReadMachine(machine);
    return testing::DriveNumbered(saved, drive)["nvme"].value("apst_enabled", true);
  };
  // The text beside the number is the model and serial the program puts in brackets after the
  // drive number, both in its question and in the log.
  const std::pair<int, const char*> drives[] = {
      {0, "Varnex QP100 NVMe 512GB, VXF000000000"}, {1, "Varnex QP105 NVMe 1TB, VXF000000001"},
      {2, "Varnex QP301 NVMe 512GB, VXF000000002"}, {3, "Varnex QP301 NVMe 1TB, VXF000000003"},
      {4, "Varnex QC501 NVMe 1TB, VXF000000004"},   {5, "Varnex QP511 NVMe 512GB, VXF000000005"},
      {6, "Varnex QC401 NVMe 1TB, VXF000000006"},   {7, "Varnex QP601 NVMe 1TB, VXF000000007"}};
  for (const auto& [drive, identity] : drives) {
    const std::string number = "--drive=" + std::to_string(drive);
    const std::string named = "drive " + std::to_string(drive) + " (" + identity + ")";
    // Here the question is answered on standard input, and its text is checked below; the switch
    // back to on uses --yes instead. Both ways have to work.
    ProgramRun run = program.Run({simulate, save, "--fast", LogOption(), number, "nvme-apst", "off"}, "yes\n");
    EXPECT_EQ(run.status, 0) << identity << run.err;
    EXPECT_NE(run.out.find("nvme-apst changes " + named + ". Type yes to go on: APST: off\n"), std::string::npos)
        << run.out;
    EXPECT_FALSE(apstEnabled(drive)) << identity;
    // The entry names the old state as well as the new one. It is "on" because no drive has been
    // switched before its own turn.
    EXPECT_TRUE(Logged("[INFO][flox-service] nvme-apst on " + named + ": APST on -> off")) << identity;

    run = program.Run({simulate, save, "--fast", LogOption(), number, "nvme-apst", "on", "--yes"});
    EXPECT_EQ(run.status, 0) << identity << run.err;
    EXPECT_TRUE(apstEnabled(drive)) << identity;
    EXPECT_TRUE(Logged("[INFO][flox-service] nvme-apst on " + named + ": APST off -> on")) << identity;
  }
  // Shown without asking; a "no" leaves it as it was.
  ProgramRun run = program.Run({simulate, save, "--fast", LogOption(), "--drive=0", "nvme-apst"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Type yes"), std::string::npos) << run.out;
  // Drive 0 is on again since its turn in the loop, so a switch made in spite of the "no" would
  // show as off. Declining ends with status 1 and leaves an entry in the log.
  run = program.Run({simulate, save, "--fast", LogOption(), "--drive=0", "nvme-apst", "off"}, "no\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(apstEnabled(0));
  EXPECT_TRUE(
      Logged("[INFO][flox-service] nvme-apst on drive 0 (Varnex QP100 NVMe 512GB, VXF000000000) not confirmed"));
}

// A class without Set Features of its own refuses to switch APST, as every feature a disk
// class lacks.
TEST_F(FloxServiceNvme, ApstIsNotSwitchedOnADriveWhoseClassHasNoSetFeatures) {
  // Only the model name is changed. The class that handles a drive is chosen by it, so the same
  // simulated controller now gets the generic class.
  const std::string simulate = Edited(8, [](nlohmann::json& drive) {
    drive["nvme"]["model"] = "Varnex NVMe 1TB";  // no family: the generic class
  });
  const ProgramRun run =
      program.Run({simulate, "--fast", Save(), LogOption(), "--drive=8", "nvme-apst", "off", "--yes"});
  EXPECT_EQ(run.status, 1) << run.out;
  // The entry names the method of the base class, which refuses when no class for the family
  // replaces it.
  EXPECT_TRUE(Logged("[ERROR][CDiskNVMeBase::SetAPSTEnabled] This disk doesn't support this feature!!!"));
  // The command then reports the state of the drive as it is after the failure, here still on.
  EXPECT_TRUE(
      Logged("[ERROR][flox-service] switching APST failed on drive 8 (Varnex NVMe 1TB, VXM000000108): APST "
             "still on"));
  nlohmann::json saved = testing::ReadMachine(program.folder() / "saved.json");
  // A missing key counts as on here too, so the check fails only if the saved machine says that
  // APST is off.
  EXPECT_TRUE(testing::DriveNumbered(saved, 8)["nvme"].value("apst_enabled", true));
}

}  // namespace
}  // namespace flox
