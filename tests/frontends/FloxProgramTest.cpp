// The flox program as a field engineer and a script run it: a typed session, silent runs
// and their exit codes, and the simulated machine it leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "FloxProgram.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

// The run's result lines, without those the lower layers write about failures.
std::vector<std::string> ResultLines(const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const std::string& message : messages) {
    if (message.starts_with("#")) lines.push_back(message);
  }
  return lines;
}

nlohmann::json ReadMachine(const std::filesystem::path& path) { return nlohmann::json::parse(std::ifstream(path)); }

const nlohmann::json& DriveNumbered(const nlohmann::json& machine, int number) {
  for (const nlohmann::json& drive : machine["drives"]) {
    if (drive["number"] == number) return drive;
  }
  throw std::runtime_error("no such drive");
}

class Flox : public ::testing::Test {
 protected:
  std::string LogOption() const { return "/log=" + log.string(); }
  FloxProgram program;
  std::filesystem::path log = program.folder() / "run.txt";
};

TEST_F(Flox, AScriptedSessionUpdatesTheTickedDrivesAndLeavesTheUntickedOneAsItWas) {
  const auto machine = program.CopyMachine("session.json");
  const ProgramRun run =
      program.Run({"--simulate=" + machine.string(), "--save-machine=" + machine.string(), LogOption()},
                  "accept\nuntick 2\nstart\nok\nclose\n");

  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("End User License Agreement"), std::string::npos);
  EXPECT_NE(run.out.find("Varnex SATA Field Update Tool for Norda V1.0.4"), std::string::npos);
  EXPECT_NE(run.out.find("Done firmware update : Success(2)."), std::string::npos);
  EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << "no colours outside a terminal";

  EXPECT_EQ(ResultLines(program.LogMessages(log)),
            (std::vector<std::string> {"#1, SN0, KR0PN1234567890ABCDEA02 , Healthy Drive",
                                       "#2, SN3, KR0PN1234567890ABCDGA02 , Healthy Drive"}));

  const nlohmann::json saved = ReadMachine(machine);
  auto field = [&saved](int number, const char* key) { return DriveNumbered(saved, number)[key].get<std::string>(); };
  EXPECT_EQ(field(0, "firmware"), "N1550X08");
  EXPECT_EQ(field(0, "ppid_text"), "KR0PN1234567890ABCDEA02 ");
  EXPECT_EQ(field(1, "firmware"), "N1550X07");
  EXPECT_EQ(field(1, "ppid_text"), "KR0PN1234567890ABCDFA00 ");
  EXPECT_EQ(field(3, "firmware"), "N1550X08");
  EXPECT_EQ(field(3, "ppid_text"), "KR0PN1234567890ABCDGA02 ");
}

TEST_F(Flox, ANotSupportedRowCannotBeTickedFromTheTerminal) {
  const auto machine = program.CopyMachine("no-supported.json");
  const ProgramRun run =
      program.Run({"--simulate=" + machine.string(), LogOption()}, "accept\ntick 1\nstart\nok\nclose\n");
  EXPECT_NE(run.out.find("Row 1 cannot be ticked: its drive shows \"Not support\"."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Select one or more disks."), std::string::npos);
  EXPECT_EQ(run.status, 1);
}

TEST_F(Flox, DecliningOrEndingTheInputAtTheAgreementTouchesNoDrive) {
  for (const std::string input : {"decline\n", ""}) {
    const auto machine = program.CopyMachine("session.json");
    const ProgramRun run =
        program.Run({"--simulate=" + machine.string(), "--save-machine=" + machine.string(), LogOption()}, input);
    EXPECT_EQ(run.status, 1) << input;
    EXPECT_EQ(run.out.find("Health Check"), std::string::npos) << "the drive list never shows";
    const nlohmann::json saved = ReadMachine(machine);
    for (const int number : {0, 1, 3}) {
      EXPECT_EQ(DriveNumbered(saved, number)["firmware"].get<std::string>(), "N1550X07");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(log));
}

struct SilentCase {
  const char* machine;
  int status;      // as the shell sees it
  int loggedRuns;  // result lines
};

class SilentRuns : public Flox, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentRuns, PrintNothingAndEndWithTheExitCodeOfTheOutcome) {
  const SilentCase& expected = GetParam();
  const auto machine = program.CopyMachine(expected.machine);
  const ProgramRun run = program.Run({"/s", "--simulate=" + machine.string(), LogOption()}, "accept\n");
  EXPECT_EQ(run.status, expected.status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const auto lines = ResultLines(program.LogMessages(log));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(expected.loggedRuns));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("#" + std::to_string(i + 1) + ", ")) << lines[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, SilentRuns,
                         ::testing::Values(SilentCase {"all-succeed.json", 0, 2},
                                           SilentCase {"some-fail.json", 3000 % 256, 1},
                                           SilentCase {"none-succeed.json", 1, 0},
                                           SilentCase {"no-supported.json", 1, 0}, SilentCase {"empty.json", 1, 0}),
                         [](const auto& info) { return "Machine" + std::to_string(info.index); });

// Drives that take the longest a machine file allows over every command: --fast runs them
// at once, and the journal shows that no command took any time (nor timed out). Without
// --fast the run would sleep for hours, so the suite's timeout is what would catch a --fast
// that does not reach the drives.
TEST_F(Flox, FastRunsAMachineOfTheLongestLatenciesWithoutSpendingAny) {
  const std::filesystem::path machine = program.folder() / "slow.json";
  std::ofstream(machine) << R"({"drives": [{"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "SLOW",
    "firmware": "N1550X07", "sectors": 500118192, "form_factor": 3, "scsi": {"port": 0, "bus": 0},
    "ppid_text": "KR0PN1234567890ABCDEA00 ",
    "timings": {"identify_ms": 600000, "smart_ms": 600000, "segment_ms": 600000, "activation_ms": 600000,
                "standby_ms": 600000, "log_read_ms": 600000, "log_write_ms": 600000}}]})";
  const ProgramRun run = program.Run({"/s", "--simulate=" + machine.string(), "--fast",
                                      "--save-machine=" + machine.string(), "--journal", LogOption()});
  EXPECT_EQ(run.status, 0) << run.err;

  const nlohmann::json saved = ReadMachine(machine);
  const nlohmann::json& drive = saved["drives"][0];
  EXPECT_EQ(drive["firmware"], "N1550X08");
  EXPECT_EQ(drive["timings"]["activation_ms"], 600000) << "the figures stay in the machine";
  ASSERT_GT(drive["journal"].size(), 38u) << "identify, 38 segments, SMART, standby, PPID";
  for (const nlohmann::json& entry : drive["journal"]) EXPECT_EQ(entry["start_ms"], entry["end_ms"]) << entry.dump();
}

// A drive that takes 45 s over a segment the update gives 10 s is, to the run, a drive
// that never answers it: the same log line, the same failed row and exit code, and no
// waiting for the late answer.
TEST_F(Flox, ADriveSlowerThanTheSegmentTimeoutFailsAsADriveThatNeverAnswers) {
  const std::filesystem::path machine = program.folder() / "slow-segment.json";
  std::ofstream(machine) << R"({"drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "SLOW", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEA00 ",
     "timings": {"segment_ms": 45000}},
    {"number": 1, "model": "Varnex QX211 SATA 256GB", "serial": "SILENT", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDFA00 ",
     "faults": {"timeout": ["0x92"]}}]})";
  const ProgramRun run = program.Run(
      {"/s", "--simulate=" + machine.string(), "--save-machine=" + machine.string(), "--journal", LogOption()});
  EXPECT_EQ(run.status, 1) << run.err;

  // The late answer costs the drive no time of its own: the segment it answers too late
  // ends where it began, as the one that is never answered does.
  const nlohmann::json saved = ReadMachine(machine);
  for (const nlohmann::json& drive : saved["drives"]) {
    const nlohmann::json& last = drive["journal"].back();
    EXPECT_EQ(last["command"], "0x92") << drive["serial"];
    EXPECT_EQ(last["result"], "no answer") << drive["serial"];
    EXPECT_EQ(last["end_ms"], last["start_ms"]) << drive["serial"];
  }

  std::vector<std::string> timeouts;
  for (const std::string& message : program.LogMessages(log)) {
    if (message.starts_with("CMD(0092)")) timeouts.push_back(message);
  }
  EXPECT_EQ(timeouts, std::vector<std::string>(2, "CMD(0092) FAIL!! : ErrorCode(4),GetLastError(121)"));
}

TEST_F(Flox, ASilentRunOnTheDemoMachineUpdatesTheRaidMembersThroughCsmiToo) {
  const std::filesystem::path machine = program.folder() / "demo.json";
  std::filesystem::copy_file(testing::SourcePath("machines/demo.json"), machine);
  const ProgramRun run = program.Run(
      {"/s", "--simulate=" + machine.string(), "--fast", "--save-machine=" + machine.string(), LogOption()});
  EXPECT_EQ(run.status, 3000 % 256) << "drive 5 refuses its download";
  EXPECT_EQ(ResultLines(program.LogMessages(log)),
            (std::vector<std::string> {"#1, VX2110000100, KR0PN1234567890ABCDEA02 , Healthy Drive",
                                       "#2, VX2110000101, KR0PN1234567890ABCDFA02 , Healthy Drive",
                                       "#3, VX2110000103, KR0PN1234567890ABCDGA02 , Healthy Drive",
                                       "#4, VX2110000106, KR0PN1234567890ABCDJA02 , Need to Replace",
                                       "#5, VX2110000201, KR0PN1234567890ABCDLA02 , Healthy Drive",
                                       "#6, VX2110000202, KR0PN1234567890ABCDMA02 , Healthy Drive"}));
  const nlohmann::json saved = ReadMachine(machine);
  for (const nlohmann::json& member : saved["scsi_ports"][0]["drives"]) {
    EXPECT_EQ(member["firmware"].get<std::string>(), "N1550X08");
    EXPECT_EQ(member["ppid_text"].get<std::string>().substr(20, 3), "A02");
  }
}

TEST_F(Flox, ASerialNumberWithPercentSignsIsLoggedAsItIs) {
  const auto machine = program.CopyMachine("all-succeed.json");
  program.Run({"/S", "--simulate=" + machine.string(), LogOption()});
  const auto lines = ResultLines(program.LogMessages(log));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "#1, SN%d%s0, KR0PN1234567890ABCDEA02 , Healthy Drive");
}

// The log goes where the user said or nowhere: an overlong NUL must not cut the path to
// "a", nor may bytes that are not UTF-8 turn into another name.
TEST_F(Flox, ALogPathThatIsNotUtf8IsALogThatCannotBeOpened) {
  const auto machine = program.CopyMachine("all-succeed.json");
  for (const std::string name : {"a\xC0\x80.txt", "b\xFF.txt", "c\xE0\x41.txt"}) {
    const ProgramRun run =
        program.Run({"/s", "--simulate=" + machine.string(), "/log=" + (program.folder() / name).string()});
    // The drives are updated, but not one line of the run was recorded: the code says so.
    EXPECT_EQ(run.status, 4) << name;
    EXPECT_NE(run.err.find("could not be written"), std::string::npos) << run.err;
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(program.folder())) {
    files.insert(entry.path().filename().string());
  }
  // No log file under any name (the machine's lock lives in the lock folder).
  EXPECT_EQ(files, (std::set<std::string> {"all-succeed.json", "stdin.txt", "stdout.txt", "stderr.txt"}));
}

TEST_F(Flox, AMachineFileThatCannotBeReadIsReportedUnlessSilent) {
  const std::string missing = "--simulate=" + (program.folder() / "missing.json").string();
  const ProgramRun loud = program.Run({missing, LogOption()});
  EXPECT_EQ(loud.status, 1);
  EXPECT_NE(loud.err.find("missing.json"), std::string::npos);

  const ProgramRun silent = program.Run({"/s", missing, LogOption()});
  EXPECT_EQ(silent.status, 1);
  EXPECT_EQ(silent.out + silent.err, "");
  EXPECT_NE(program.LogMessages(log).back().find("missing.json"), std::string::npos);
}

TEST_F(Flox, HelpAndVersionAnswerWithoutTouchingAMachine) {
  const ProgramRun help = program.Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("184"), std::string::npos);
  EXPECT_EQ(program.Run({"-h"}).out, help.out);
  const ProgramRun version = program.Run({"--version"});
  EXPECT_NE(version.out.find("V1.0.4"), std::string::npos);
}

// Without the check the program would go on with the drives of this computer.
TEST_F(Flox, AMistypedOptionEndsTheProgramBeforeAnyMachineIsOpened) {
  const ProgramRun loud = program.Run({"--simulte=machines/demo.json", LogOption()}, "accept\nstart\nok\nclose\n");
  EXPECT_EQ(loud.status, 1);
  EXPECT_EQ(loud.err, "flox: unknown option --simulte=machines/demo.json (see --help)\n");
  EXPECT_EQ(loud.out, "");                     // no agreement, no drive list
  EXPECT_FALSE(std::filesystem::exists(log));  // no scan wrote a line

  const ProgramRun silent = program.Run({"/s", "--frobnicate", LogOption()});
  EXPECT_EQ(silent.status, 1);
  EXPECT_EQ(silent.out + silent.err, "");
  EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
}  // namespace flox
