// The change history through the flox program: every drive a run wrote to leaves one
// record that reads back with what the run knew, later runs append after earlier ones,
// and a history that cannot be written is said without changing what the run ends with.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "FloxProgram.h"
#include "SchemaCheck.h"
#include "app/ChangeHistoryFile.h"
#include "platform/TextCodec.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

// Drive 0 takes the image and runs it at once, drive 1 takes it for the next restart,
// drive 2 refuses the third segment; drive 3 is no drive this tool updates. Drive 0 counts
// its power cycles and hours, has an attribute past its threshold and a world wide name
// (IDENTIFY words 84 and 87 say so, words 108-111 hold it).
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "TAKES", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEA00 ",
     "smart": {"attributes": [{"id": 5, "current": 5, "threshold": 10, "raw": 2}, {"id": 9, "raw": 1234},
                              {"id": 12, "raw": 56}]},
     "identify": {"patches": [{"offset": 168, "hex": "2041"}, {"offset": 174, "hex": "2041"},
                              {"offset": 216, "hex": "01504ab43412cdab"}]}},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "WAITS", "firmware": "N1550X06",
     "sectors": 1000215216, "form_factor": 7, "ppid_text": "KR0PN1234567890ABCDFA00 ",
     "faults": {"activation_deferred": true}},
    {"number": 2, "model": "Varnex QX211 SATA 256GB", "serial": "REFUSES", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEB00 ",
     "faults": {"download_fail_at_segment": 3}},
    {"number": 3, "model": "Other Maker SSD", "serial": "OTHER", "firmware": "1.0", "sectors": 500118192}
  ]
})";

nlohmann::json OrNull(const std::optional<std::uint64_t>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::multiset<std::string> Serials(const std::vector<ChangeRecord>& records, std::size_t from, std::size_t count) {
  std::multiset<std::string> serials;
  for (std::size_t i = from; i < from + count && i < records.size(); ++i) serials.insert(records[i].serial);
  return serials;
}

class History : public ::testing::Test {
 protected:
  History() { std::ofstream(machine) << kMachine; }

  ProgramRun Flox(const std::vector<std::string>& extra) const { return FloxOf(program, extra); }
  ProgramRun FloxOf(const FloxProgram& flox, const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments {"/s", "--simulate=" + machine.string(), "--fast", "/log=" + log.string(),
                                        "/report=" + report.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return flox.Run(arguments);
  }

  ChangeHistoryRead Read(const std::filesystem::path& path) const {
    ChangeHistoryRead read = ReadChangeHistory(path.wstring());
    EXPECT_TRUE(read.ok) << platform::WideToUtf8(read.error);
    EXPECT_EQ(read.warnings, std::vector<std::wstring> {});
    return read;
  }

  bool LogSays(const std::string& text) const {
    for (const std::string& message : program.LogMessages(log)) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  FloxProgram program;
  std::filesystem::path machine = program.folder() / "machine.json";
  std::filesystem::path log = program.folder() / "run.txt";
  std::filesystem::path report = program.folder() / "report.json";
  std::filesystem::path history = program.folder() / "history.jsonl";
};

TEST_F(History, ARunRecordsEveryDriveItWroteToAsItsReportSaysAndTheNextRunAppends) {
  const ProgramRun first = Flox({"--history-file=" + history.string()});
  ASSERT_EQ(first.status, 3000 % 256) << first.err;
  EXPECT_EQ(first.err, "");
  const ChangeHistoryRead read = Read(history);
  ASSERT_EQ(read.records.size(), 3u) << "the drive this tool does not update was not written to";

  const nlohmann::json drives = nlohmann::json::parse(std::ifstream(report))["drives"];
  struct Expected {
    const char* serial;
    const char* before;
    ChangeOutcome outcome;
    std::optional<std::string> stage;
    bool running;
    const char* image;
  };
  const Expected expected[] = {
      {"TAKES", "N1550X07", ChangeOutcome::Success, std::nullopt, true, FLOX_IMAGE_134},
      {"WAITS", "N1550X06", ChangeOutcome::Success, std::nullopt, false, FLOX_IMAGE_136},
      {"REFUSES", "N1550X07", ChangeOutcome::Failure, "download", false, FLOX_IMAGE_134},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ChangeRecord& record = read.records[i];
    const nlohmann::json& drive = drives[i];
    SCOPED_TRACE(expected[i].serial);
    EXPECT_EQ(record.serial, expected[i].serial);
    EXPECT_EQ(record.program, "flox");
    EXPECT_EQ(record.command, "update");
    EXPECT_EQ(record.driveNumber, static_cast<int>(i));
    EXPECT_EQ(record.bus, drive["bus_route"]);
    EXPECT_EQ(record.model, drive["model"]);
    EXPECT_EQ(record.revisionBefore, expected[i].before);
    EXPECT_EQ(record.targetRevision, "N1550X08");
    EXPECT_EQ(record.outcome, expected[i].outcome);
    EXPECT_EQ(record.stage, expected[i].stage);
    EXPECT_EQ(record.reason.has_value(), expected[i].stage.has_value());
    EXPECT_EQ(record.newRevisionRunning, expected[i].running);
    EXPECT_EQ(record.imageSha256, drive["image_sha256"].get<std::string>());
    EXPECT_EQ(record.imageLength, std::filesystem::file_size(expected[i].image));
    // SMART is read before every download, and after one that succeeded.
    EXPECT_TRUE(record.healthBefore.has_value());
    EXPECT_EQ(record.healthAfter.has_value(), expected[i].outcome == ChangeOutcome::Success);
    EXPECT_EQ(record.healthAfter.has_value(), !drive["health_after"].is_null());
    EXPECT_EQ(OrNull(record.powerCycles), drive["power_cycles"]);
    EXPECT_EQ(OrNull(record.powerOnHours), drive["power_on_hours"]);
    EXPECT_EQ(record.wwn.has_value(), !drive["wwn"].is_null());
  }
  EXPECT_EQ(read.records[2].reason, "DOWNLOAD MICROCODE segment 3 failed");
  const ChangeRecord& takes = read.records[0];
  EXPECT_EQ(takes.powerCycles, 56u);
  EXPECT_EQ(takes.powerOnHours, 1234u);
  EXPECT_EQ(takes.wwn, "5001b44a1234abcd");
  const HealthSnapshot health {"Healthy Drive", {{5, 5, 10}}};
  EXPECT_EQ(takes.healthBefore, health);
  EXPECT_EQ(takes.healthAfter, health);
  EXPECT_EQ(takes.changedAttributes, std::vector<AttributeChange> {}) << "the download moved no attribute";
  EXPECT_EQ(drives[0]["changed_attributes"], nlohmann::json::array());
  EXPECT_EQ(drives[0]["health_before"]["threshold_crossings"][0]["id"], 5);
  EXPECT_EQ(drives[0]["wwn"], "5001b44a1234abcd");
  EXPECT_EQ(testing::SchemaViolations(
                nlohmann::json::parse(std::ifstream(testing::SourcePath("docs/run-report.schema.json"))),
                nlohmann::json::parse(std::ifstream(report))),
            std::vector<std::string> {});

  const nlohmann::json schema = nlohmann::json::parse(std::ifstream(testing::SourcePath("docs/history.schema.json")));
  std::ifstream lines(history);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(line)), std::vector<std::string> {}) << line;
  }

  const std::string before = testing::ReadFile(history);
  const ProgramRun second = Flox({"/history-file=" + history.string()});
  ASSERT_EQ(second.status, 3000 % 256) << second.err;
  const std::string after = testing::ReadFile(history);
  ASSERT_TRUE(after.starts_with(before)) << "the first run's records are kept as they were";
  const ChangeHistoryRead both = Read(history);
  ASSERT_EQ(both.records.size(), 6u);
  EXPECT_EQ(both.records[3].serial, "TAKES");
}

// Start pressed twice in one window: each run records its own drives, as each drive is
// done, whether the drives go in turn or side by side.
TEST_F(History, EveryRunOfOneWindowRecordsItsOwnDrives) {
  for (const char* order : {"/in-turn", "/parallel"}) {
    SCOPED_TRACE(order);
    std::filesystem::remove(history);
    // An unknown slash option is passed over, so the run in turn takes its name too.
    const std::vector<std::string> arguments {"--simulate=" + machine.string(), "--fast", "/log=" + log.string(),
                                              "--history-file=" + history.string(), order};
    const ProgramRun run = program.Run(arguments, "accept\nstart\nok\nstart\nok\nclose\n");
    ASSERT_EQ(run.status, 3000 % 256) << run.err;
    const ChangeHistoryRead read = Read(history);
    ASSERT_EQ(read.records.size(), 6u);
    const std::multiset<std::string> drives {"TAKES", "WAITS", "REFUSES"};
    EXPECT_EQ(Serials(read.records, 0, 3), drives);
    EXPECT_EQ(Serials(read.records, 3, 3), drives);
    // The second run found drive 0 on the revision the first one gave it.
    for (std::size_t i = 3; i < read.records.size(); ++i) {
      if (read.records[i].serial == "TAKES") {
        EXPECT_EQ(read.records[i].revisionBefore, "N1550X08");
      }
    }
  }
}

// A run killed while a later drive is in the middle of its download keeps the records of
// the drives done before it: each was appended and synced as the drive finished. The
// third drive stops the whole process as its second segment arrives.
TEST_F(History, ARunKilledMidDownloadKeepsTheRecordsOfTheDrivesItHadDoneAndTheNextRunAppends) {
  auto machineWith = [](const std::string& faults) {
    std::string drives;
    for (int number = 0; number < 3; ++number) {
      drives += std::string(number > 0 ? ", " : "") + R"({"number": )" + std::to_string(number) +
                R"(, "model": "Varnex QX211 SATA 256GB", "serial": "SN)" + std::to_string(number) +
                R"(", "firmware": "N1550X07", "sectors": 500118192, "form_factor": 3)" + (number == 2 ? faults : "") +
                "}";
    }
    return R"({"drives": [)" + drives + "]}";
  };
  std::ofstream(machine, std::ios::trunc) << machineWith(R"(, "faults": {"stop_process_at_segment": 2})");
  const std::vector<std::string> arguments {"/s", "--simulate=" + machine.string(), "--fast", "/log=" + log.string(),
                                            "--history-file=" + history.string()};
  const pid_t process = program.Start(arguments);
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(process));
  ASSERT_EQ(::kill(process, SIGKILL), 0);
  EXPECT_EQ(program.Finish(process).status, -1);

  const std::string kept = testing::ReadFile(history);
  const ChangeHistoryRead killed = Read(history);
  ASSERT_EQ(killed.records.size(), 2u);
  EXPECT_EQ(killed.records[0].serial, "SN0");
  EXPECT_EQ(killed.records[1].serial, "SN1");
  EXPECT_EQ(killed.records[1].outcome, ChangeOutcome::Success);

  std::ofstream(machine, std::ios::trunc) << machineWith("");
  const ProgramRun rerun = program.Run(arguments);
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_TRUE(testing::ReadFile(history).starts_with(kept)) << "the killed run's records stay as they were";
  const ChangeHistoryRead both = Read(history);
  ASSERT_EQ(both.records.size(), 5u);
  EXPECT_EQ(Serials(both.records, 2, 3), (std::multiset<std::string> {"SN0", "SN1", "SN2"}));
}

TEST_F(History, ByDefaultItIsBesideTheProgramAndRunsToldNotToOrWritingNothingLeaveNone) {
  // A copy of the program of its own, so that its default history is this test's alone.
  const std::filesystem::path bin = program.folder() / "bin";
  std::filesystem::create_directory(bin);
  std::filesystem::copy_file(FLOX_BINARY, bin / "flox");
  const FloxProgram copy((bin / "flox").string());
  const std::filesystem::path beside = bin / "history.jsonl";

  const std::vector<std::vector<std::string>> nothing {{"--no-history"}, {"/no-history"}, {"--dry-run"}};
  for (const std::vector<std::string>& extra : nothing) {
    SCOPED_TRACE(extra.front());
    const ProgramRun run = FloxOf(copy, extra);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(beside));
  }
  const ProgramRun run = FloxOf(copy, {});
  EXPECT_EQ(run.status, 3000 % 256) << run.err;
  EXPECT_EQ(Read(beside).records.size(), 3u);

  // Not silent: a refused command line is said only then.
  const ProgramRun both =
      program.Run({"--simulate=" + machine.string(), "--no-history", "--history-file=" + history.string()});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("--no-history and --history-file= contradict each other"), std::string::npos) << both.err;
  EXPECT_FALSE(std::filesystem::exists(history));
}

TEST_F(History, AHistoryThatCannotBeWrittenIsSaidAndLeavesTheExitCodeAlone) {
  const std::filesystem::path elsewhere = program.folder() / "elsewhere.txt";
  std::ofstream(elsewhere) << "kept\n";
  const std::filesystem::path link = program.folder() / "planted.jsonl";
  std::filesystem::create_symlink(elsewhere, link);
  const std::filesystem::path missingFolder = program.folder() / "no-such-folder" / "history.jsonl";

  // Each loss names the system's reason, so that whoever reads it knows what to mend.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {link, "it is a link, which is followed only to a device, a FIFO or the program's own output"},
      {missingFolder, "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.string());
    const ProgramRun run = Flox({"--history-file=" + path.string()});
    EXPECT_EQ(run.status, 3000 % 256);
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(report))["exit_code"], 3000);
    const std::string said =
        "the change history " + path.string() + " could not be written (" + reason + "): 3 of 3 records are lost";
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_TRUE(LogSays(said));
    EXPECT_TRUE(LogSays("could not be written (" + reason + "): the record of drive 2 is lost"));
  }
  EXPECT_EQ(testing::ReadFile(elsewhere), "kept\n") << "a link planted in place of the history is not followed";
  EXPECT_FALSE(std::filesystem::exists(missingFolder.parent_path()));
}

}  // namespace
}  // namespace flox
