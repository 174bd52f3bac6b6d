// The change history through the flox program: every drive a run wrote to leaves one
// record that reads back with what the run knew, later runs append after earlier ones,
// and a history that cannot be written is said without changing what the run ends with.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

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
// drive 2 refuses the third segment; drive 3 is no drive this tool updates.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "TAKES", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEA00 "},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "WAITS", "firmware": "N1550X06",
     "sectors": 1000215216, "form_factor": 7, "ppid_text": "KR0PN1234567890ABCDFA00 ",
     "faults": {"activation_deferred": true}},
    {"number": 2, "model": "Varnex QX211 SATA 256GB", "serial": "REFUSES", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEB00 ",
     "faults": {"download_fail_at_segment": 3}},
    {"number": 3, "model": "Other Maker SSD", "serial": "OTHER", "firmware": "1.0", "sectors": 500118192}
  ]
})";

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
    // SMART is read only after a download that succeeded.
    EXPECT_EQ(record.healthAfter.has_value(), expected[i].outcome == ChangeOutcome::Success);
  }
  EXPECT_EQ(read.records[2].reason, "DOWNLOAD MICROCODE segment 3 failed");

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
