// flox-service as a service technician runs it: the drive list, the command line's
// mistakes and their exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "frontends/service/ServiceFixture.h"

namespace flox {
namespace {

using testing::ProgramRun;

// Runs flox-service as a separate process and checks what a user can see of it: exit code, output,
// log and the machine saved afterwards. Tests that leave the drives alone use the demo machine,
// the others go through OnServiceMachine. That method loads and saves one file in the run's
// folder, so the commands of a test build on each other and their order matters. SavedDrive then
// reads that file to show what the last run really left on a drive.
class FloxService : public testing::ServiceFixture {
 protected:
  // flox-service on a copy of tests/frontends/machines/service.json, saved after the run.
  ProgramRun OnServiceMachine(std::vector<std::string> arguments, const std::string& input = "") {
    const std::string machine = program.folder() / "service.json";
    // Copied only once for each test: a new copy before every run would undo what the earlier
    // commands changed.
    if (!std::filesystem::exists(machine)) program.CopyMachine("service.json");
    arguments.insert(arguments.begin(), {"--simulate=" + machine, "--save-machine=" + machine, LogOption()});
    return program.Run(arguments, input);
  }
  // The index is the position in the file's drives array. The tests use it as the drive number
  // too, which holds for drives 0 and 1 of this machine.
  nlohmann::json SavedDrive(int index) const {
    return nlohmann::json::parse(std::ifstream(program.folder() / "service.json"))["drives"][index];
  }
};

TEST_F(FloxService, WithoutACommandListsTheDrivesWithTheNumbersOfFloxsNoColumn) {
  const ProgramRun run = program.Run({Demo(), "--fast", LogOption()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("0   SATA  Varnex QX211 SATA 256GB     VX2110000100"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3   SATA  Varnex QX211 SATA 512GB     VX2110000103"), std::string::npos) << run.out;
  // The line break and the blank pin the number to the start of a row. Drive 3 keeps its number
  // although 2 is missing, so the list is not renumbered.
  EXPECT_EQ(run.out.find("\n2 "), std::string::npos) << "drive 2 is absent from the demo machine";
}

// A wrong command ends with 2, an unknown option with 1 as in flox, a drive that is not
// there with 1; each says what was wrong.
TEST_F(FloxService, CommandLineMistakesSayWhatWasWrongAndEndWithTheirCode) {
  struct Case {
    // These arguments follow the machine, speed and log options, and the message has to occur
    // somewhere in standard error.
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // The drive numbers rest on the demo machine: 2 is not there, and 9 belongs to two drives, so a
  // number alone does not always pick one.
  const std::vector<Case> cases {
      {{"--bogus"}, 1, "unknown option --bogus"},
      {{"version"}, 2, "version needs the drive: --drive=N"},
      {{"--drive=x", "version"}, 2, "--drive needs a drive number"},
      {{"--drive=0"}, 2, "--drive names a drive but no command to run on it"},
      {{"--serial=VX2110000100"}, 2, "--serial names a drive but no command to run on it"},
      {{"--drive=0", "no-such-command"}, 2, "unknown command no-such-command"},
      {{"--drive=0", "version", "extra"},
       2,
       "wrong arguments for version: extra\nusage: flox-service --drive=N version"},
      {{"/log="}, 2, "/log= needs a value"},
      {{"--drive=2", "version"}, 1, "there is no drive 2"},
      {{"--serial=NO-SUCH", "version"}, 1, "there is no drive with serial NO-SUCH (run without"},
      {{"--drive=9", "version"}, 1, "drive 9 names 2 drives"},
      // Writing commands: the command line is judged before the question.
      {{"--drive=0", "restore"}, 2, "usage: flox-service --drive=N restore FILE"},
      {{"--drive=0", "set-pe-counts", "b.csv", "--identity-only"}, 2, "usage: flox-service --drive=N set-pe-counts"},
      {{"--drive=0", "set-model"}, 2, "usage: flox-service --drive=N set-model"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments {Demo(), "--fast", LogOption()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = program.Run(arguments);
    EXPECT_EQ(run.status, c.status) << c.message << '\n' << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // None of the writing commands here has --yes, so the question would show up in the output if
    // it were asked before the arguments were judged.
    EXPECT_EQ(run.out.find("Type yes"), std::string::npos) << c.message;
  }
}

TEST_F(FloxService, HelpListsTheCommandsAndTheExitCodes) {
  const ProgramRun run = program.Run({"--help"});
  EXPECT_EQ(run.status, 0);
  // The blanks on both sides match the command's own row in the list, not the word inside some
  // other sentence.
  EXPECT_NE(run.out.find("  version "), std::string::npos) << run.out;
  // The pieces are looked for one by one, so the text between them and its line breaks may change.
  for (const char* code : {"Exit status: 0 done", "1 failed", "2 wrong command", "4 lines were to be logged"}) {
    EXPECT_NE(run.out.find(code), std::string::npos) << code << '\n' << run.out;
  }
  EXPECT_NE(run.out.find("nvme-apst [on|off]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(asks first when it changes the drive)"), std::string::npos) << run.out;
}

TEST_F(FloxService, TheSmartReportOfADemoDriveGoesIntoTheNamedFile) {
  const ProgramRun run = program.Run({Demo(), "--fast", LogOption(), "--drive=0", "smart-csv", Out("out.csv")});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string text = Read(Out("out.csv"));
  // The carriage return is part of what is checked: the header row must end with CRLF.
  EXPECT_TRUE(text.starts_with("id,name,value,normalized,worst,flag,threshold\r\n")) << text.substr(0, 60);
}

// Drive 1 does not open with the default key. Reading and writing commands must fail alike, with
// the general message on standard error and the precise one in the log.
TEST_F(FloxService, AVendorKeyThatIsNotTheDrivesFailsEveryVendorCommandWithItsLogLine) {
  const std::vector<std::vector<std::string>> commands {{"version"},
                                                        {"fw-params"},
                                                        {"dev-info"},
                                                        {"defects", "--type=0", Out("d.csv")},
                                                        {"error-log", Out("e.csv")},
                                                        {"pe-count", Out("p.csv")},
                                                        {"set-serial", "NEW", "--yes"},
                                                        {"set-model", "Varnex QX211 NEW", "--yes"}};
  for (const auto& command : commands) {
    std::vector<std::string> arguments {"--drive=1"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const std::filesystem::path log = program.folder() / "service.txt";
    // Starts each command with an empty log, so the line found below cannot be left over from the
    // command before.
    std::filesystem::remove(log);
    const ProgramRun run = OnServiceMachine(arguments);
    EXPECT_EQ(run.status, 1) << command[0] << run.err;
    EXPECT_NE(run.err.find("failed on drive 1 (Varnex QX211 SATA 512GB, VX2110000101) (details in the log)"),
              std::string::npos)
        << command[0] << run.err;
    const auto messages = program.LogMessages(log);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "SATA Enable VuCmd Failed !!!"), messages.end())
        << command[0];
  }
  // Two of the commands write and were confirmed with --yes, so this shows that the failure came
  // before any change of the serial number.
  EXPECT_EQ(SavedDrive(1)["serial"], "VX2110000101");

  // The key is a setting: given in the environment, it opens the drive.
  ::setenv("FLOX_VENDOR_MODE_KEY", "0x1234", 1);
  // The variable is set in the test's own process, where the program inherits it, and is removed
  // right after the run so that later runs do not see it.
  const ProgramRun run = OnServiceMachine({"--drive=1", "version"});
  ::unsetenv("FLOX_VENDOR_MODE_KEY");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "N1550X07\n");
  // The log now holds the last failed command of the loop and the run with the right key; 0x1234
  // is 4660 in decimal, so both spellings are searched for.
  const std::string text = Read(program.folder() / "service.txt");
  EXPECT_EQ(text.find("1234"), std::string::npos) << "the key is never logged";
  EXPECT_EQ(text.find("4660"), std::string::npos) << "not even in decimal";
}

// The answer, whatever it is, and the change, are in the log.
TEST_F(FloxService, AWritingCommandChangesTheDriveOnlyWhenConfirmed) {
  // Compares whole messages, so the expected text must match from the level to the last word.
  const auto logged = [this](const std::string& line) {
    const auto messages = program.LogMessages(program.folder() / "service.txt");
    return std::find(messages.begin(), messages.end(), line) != messages.end();
  };
  // The empty string ends the input without any answer. That refuses the change just as "no" does,
  // but it is logged with a reason of its own.
  for (const std::string answer : {"no\n", ""}) {
    const ProgramRun run = OnServiceMachine({"--drive=0", "set-serial", "SN-NEW"}, answer);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("set-serial changes drive 0 (Varnex QX211 SATA 256GB, VX2110000100). Type yes to go on:"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(SavedDrive(0)["serial"], "VX2110000100");
  }
  // The log is not removed between the runs of this test, so the lines of both refusals can be
  // looked for after the loop.
  EXPECT_TRUE(
      logged("[INFO][flox-service] set-serial on drive 0 (Varnex QX211 SATA 256GB, VX2110000100) not "
             "confirmed (the answer was not yes); nothing was sent"));
  EXPECT_TRUE(
      logged("[INFO][flox-service] set-serial on drive 0 (Varnex QX211 SATA 256GB, VX2110000100) not "
             "confirmed (no answer); nothing was sent"));

  ProgramRun run = OnServiceMachine({"--drive=0", "set-serial", "SN-NEW"}, "yes\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // The drive is named by the serial number it had when the command began, followed by the old and
  // the new one.
  EXPECT_TRUE(
      logged("[INFO][flox-service] set-serial on drive 0 (Varnex QX211 SATA 256GB, VX2110000100): serial "
             "number VX2110000100 -> SN-NEW"));
  // Loads and saves the machine once more, so the new serial number has to survive a second run.
  run = OnServiceMachine({"--drive=0", "version"});
  EXPECT_EQ(SavedDrive(0)["serial"], "SN-NEW");
}

TEST_F(FloxService, ABackupReplacesAnotherIdentityOnlyWhenThatIsAskedForByName) {
  ProgramRun run = OnServiceMachine({"--drive=0", "backup"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Cuts off the 6 characters of "Wrote " and the line break: "Wrote /a.csv\n" has 13 characters,
  // so 13 - 7 = 6 are taken from position 6, which gives "/a.csv".
  const std::string backup = run.out.substr(6, run.out.size() - 7);  // "Wrote PATH\n"
  const std::string copy = Out("drive0.csv");
  std::filesystem::copy_file(backup, copy);
  // Without a file name the program chose the place itself, so its file is removed once the copy
  // is in the run's folder.
  std::filesystem::remove(backup);

  run = OnServiceMachine({"--drive=0", "restore", copy, "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SavedDrive(0)["vendor"]["erase_counts"], nlohmann::json::parse("[3, 1, 4, 1, 5, 9, 2, 6]"));

  // ASSERT, because the refusal below means nothing unless the serial number was really changed
  // first.
  ASSERT_EQ(OnServiceMachine({"--drive=0", "set-serial", "LOST", "--yes"}).status, 0);
  // The drive now reports another serial number: --yes alone does not restore.
  run = OnServiceMachine({"--drive=0", "restore", copy, "--yes"});
  EXPECT_EQ(run.status, 1);
  // The message names both sides: the drive as the backup recorded it and the drive as it reports
  // itself now.
  EXPECT_NE(run.err.find("was taken from drive 0 (serial VX2110000100), not from drive 0 (Varnex QX211 SATA 256GB, "
                         "LOST)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(SavedDrive(0)["serial"], "LOST");
  // Consent and a change of identity are separate: --yes answers the question, and
  // --replace-identity allows the other serial number.
  run = OnServiceMachine({"--drive=0", "restore", copy, "--yes", "--replace-identity"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SavedDrive(0)["serial"], "VX2110000100");

  // Drive 0's backup aimed at another drive, again without --replace-identity, must leave that
  // drive's serial number alone.
  run = OnServiceMachine({"--drive=1", "restore", copy, "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(SavedDrive(1)["serial"], "VX2110000101");

  // Only the erase counts, from a backup of this drive.
  const std::string counts = Out("counts.csv");
  // Names VX2110000100, which drive 0 reports again only because of the restore with
  // --replace-identity above. The eight new counts differ from the earlier ones, so the check
  // below cannot pass on old values.
  std::ofstream(counts) << "PhyDiskNum,0\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000100\nEraseCounts,8\n"
                           "EC,0,8\nEC,1,8\nEC,2,8\nEC,3,8\nEC,4,9\nEC,5,9\nEC,6,9\nEC,7,9\n";
  run = OnServiceMachine({"--drive=0", "set-pe-counts", counts, "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SavedDrive(0)["vendor"]["erase_counts"], nlohmann::json::parse("[8, 8, 8, 8, 9, 9, 9, 9]"));
}

}  // namespace
}  // namespace flox
