// The JSON report a script asks flox for: it conforms to the schema in docs/, agrees with
// the log line for line, gives the exit code of the process, and is there whole or not at
// all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

#include "FloxProgram.h"
#include "SchemaCheck.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

// A missing or cut-off file makes the parser throw, which gtest counts as a failure, so reading
// the report also checks that it is there and whole.
nlohmann::json ReadJson(const std::filesystem::path& path) { return nlohmann::json::parse(std::ifstream(path)); }

// Gives one text for each breach of the schema. The tests compare the result with an empty vector
// instead of asking for a bool, so that a failure prints every breach.
std::vector<std::string> Violations(const nlohmann::json& report) {
  return testing::SchemaViolations(ReadJson(testing::SourcePath("docs/run-report.schema.json")), report);
}

class Report : public ::testing::Test {
 protected:
  // Declared before the two paths because their initialisers ask it for the folder.
  FloxProgram program;
  std::filesystem::path log = program.folder() / "run.txt";
  std::filesystem::path report = program.folder() / "report.json";
};

TEST_F(Report, ASilentRunOnTheBundledMachineReportsWhatTheLogAndTheExitCodeSay) {
  const std::filesystem::path machine = program.folder() / "demo.json";
  std::filesystem::copy_file(testing::SourcePath("machines/demo.json"), machine);
  const ProgramRun run = program.Run(
      {"/s", "--simulate=" + machine.string(), "--fast", "/log=" + log.string(), "/report=" + report.string()});
  ASSERT_EQ(run.out + run.err, "");

  const nlohmann::json json = ReadJson(report);
  // No neighbour such as "report.json.x" may remain once the run is over. The dot at the end of
  // the prefix keeps the report itself from matching.
  for (const auto& entry : std::filesystem::directory_iterator(program.folder())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("report.json.")) << entry.path();
  }
  EXPECT_EQ(Violations(json), std::vector<std::string> {});
  // The report keeps the full code while the process shows only its low eight bits: 3000 becomes
  // 184.
  EXPECT_EQ(json["exit_code"].get<int>() % 256, run.status);
  EXPECT_EQ(json["exit_code"], 3000);
  EXPECT_EQ(json["run_exit_code"], 3000);
  EXPECT_EQ(json["machine"]["file"], machine.string());
  EXPECT_EQ(json["log_file"], log.string());
  EXPECT_TRUE(json["ran"].get<bool>());

  // Line for line: every "#n, serial, PPID, verdict" of the log is the drive whose
  // log_sequence is n, and no other drive claims a line.
  std::map<int, std::string> fromReport;
  // Rebuilds the log line from the report's fields, so a difference in serial, PPID or verdict
  // shows up as unequal maps. A drive with a null log_sequence wrote no line and is passed over.
  for (const nlohmann::json& drive : json["drives"]) {
    if (drive["log_sequence"].is_null()) continue;
    fromReport[drive["log_sequence"]] = "#" + drive["log_sequence"].dump() + ", " + drive["serial"].get<std::string>() +
                                        ", " + drive["ppid_after"].get<std::string>() + ", " +
                                        drive["health"]["verdict"].get<std::string>();
  }
  std::map<int, std::string> fromLog;
  for (const std::string& message : program.LogMessages(log)) {
    // stoi stops at the first character that is not a digit, so "#12, ..." is filed under 12.
    if (message.starts_with("#")) fromLog[std::stoi(message.substr(1))] = message;
  }
  EXPECT_EQ(fromReport, fromLog);
  // Two empty maps would be equal as well, so the comparison above proves something only if the
  // log holds result lines.
  ASSERT_FALSE(fromLog.empty());

  int succeeded = 0;
  int failed = 0;
  // Counts the outcomes drive by drive to check the summary against them. Unticked drives enter
  // neither count; a ticked drive with any status but Success counts as failed and must name the
  // stage it failed at.
  for (const nlohmann::json& drive : json["drives"]) {
    if (!drive["ticked"].get<bool>()) {
      EXPECT_EQ(drive["status"], "untouched");
      continue;
    }
    if (drive["status"] == "Success") {
      ++succeeded;
      EXPECT_EQ(drive["firmware_after"], "N1550X08");
      EXPECT_EQ(drive["firmware_active"], true);
    } else {
      ++failed;
      EXPECT_FALSE(drive["failure_stage"].is_null()) << drive.dump();
    }
  }
  EXPECT_EQ(json["summary"]["succeeded"], succeeded);
  EXPECT_EQ(json["summary"]["failed"], failed);
  // Follows from the loop above, where each updated drive already runs its new firmware.
  EXPECT_EQ(json["summary"]["not_yet_active"], 0);
  // Ties the report to the log once more: one result line for each success and none for a failure.
  // It also catches two successful drives claiming the same number, which the map would have
  // merged into one entry.
  EXPECT_EQ(succeeded, static_cast<int>(fromLog.size()));
}

TEST_F(Report, AProgramThatCannotWorkStillReportsWhyAndItsExitCode) {
  // This file is never created, so the run ends before it has a drive to list; the report must
  // still be valid by the same schema.
  const std::filesystem::path machine = program.folder() / "missing.json";
  const ProgramRun run = program.Run(
      {"/s", "--simulate=" + machine.string(), "--fast", "/log=" + log.string(), "/report=" + report.string()});

  EXPECT_EQ(run.status, 1);
  const nlohmann::json json = ReadJson(report);
  EXPECT_EQ(Violations(json), std::vector<std::string> {});
  EXPECT_EQ(json["exit_code"], 1);
  EXPECT_FALSE(json["ran"].get<bool>());
  EXPECT_TRUE(json["drives"].empty());
  EXPECT_NE(json["problem"].get<std::string>().find("missing.json"), std::string::npos) << json["problem"];
}

// A run of which not one line reached the log ends with 4; the report keeps that beside
// the code the run itself came to.
TEST_F(Report, ARunWhoseLogWasLostGivesTheProcesssCodeAndTheRunsOwn) {
  const std::filesystem::path machine = program.CopyMachine("some-fail.json");
  // The folder "missing" does not exist, so the log cannot be opened there.
  const std::string nowhere = (program.folder() / "missing" / "run.txt").string();
  const ProgramRun run =
      program.Run({"/s", "--simulate=" + machine.string(), "/log=" + nowhere, "/report=" + report.string()});

  EXPECT_EQ(run.status, 4);
  const nlohmann::json json = ReadJson(report);
  EXPECT_EQ(Violations(json), std::vector<std::string> {});
  EXPECT_EQ(json["exit_code"], 4);
  // The two codes part here: the lost log decides what the process returns, while the run's own
  // result, with one drive updated and others failed, stays readable.
  EXPECT_EQ(json["run_exit_code"], 3000);
  EXPECT_EQ(json["summary"]["succeeded"], 1);
  // Position 0 means the problem starts with this text; more may follow it.
  EXPECT_EQ(json["problem"].get<std::string>().find("the log file " + nowhere + " could not be written"), 0u)
      << json["problem"];
}

TEST_F(Report, AReportThatCannotBeWrittenLeavesNoPartOfItAndKeepsTheExitCode) {
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  const std::filesystem::path nowhere = program.folder() / "no-such-folder" / "report.json";
  const ProgramRun run =
      program.Run({"/s", "--simulate=" + machine.string(), "/log=" + log.string(), "/report=" + nowhere.string()});

  EXPECT_EQ(run.status, 0);
  // The folder must not be created for the report's sake either.
  EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
  std::vector<std::string> errors;
  for (const std::string& message : program.LogMessages(log)) {
    if (message.starts_with("[ERROR]")) errors.push_back(message);
  }
  // Comparing the whole list also rules out any second error line.
  EXPECT_EQ(errors, std::vector<std::string> {"[ERROR] The report cannot be written to " + nowhere.string()});
}

// Tests the checker itself, since the report tests rely on its empty answer meaning that a
// document conforms.
TEST(SchemaCheck, NamesEveryPlaceWhereADocumentBreaksTheSchema) {
  const nlohmann::json schema = nlohmann::json::parse(R"({
    "type": "object", "additionalProperties": false, "required": ["a", "b"],
    "properties": {"a": {"type": ["integer", "null"], "minimum": 1},
                   "b": {"type": "array", "items": {"$ref": "#/$defs/item"}}},
    "$defs": {"item": {"enum": ["x", "y"]}}})");
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"a": null, "b": ["x"]})")),
            std::vector<std::string> {});
  // All breaches are gathered, not just the first: 0 is under the minimum of 1, "z" is found
  // through the $ref, and c is refused by additionalProperties.
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"a": 0, "b": ["z"], "c": 1})")),
            (std::vector<std::string> {"$.a: is below 1", "$.b[0]: \"z\" is not one of [\"x\",\"y\"]",
                                       "$: has the unknown key c"}));
  // A value of the wrong type is reported for its type alone; the minimum is not applied to the
  // text "1".
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"a": "1"})")),
            (std::vector<std::string> {"$: lacks b", "$.a: is \"1\", not of type [\"integer\",\"null\"]"}));
  // An unknown keyword counts as a breach, so a schema that starts using one fails loudly instead
  // of going partly unchecked.
  EXPECT_EQ(testing::SchemaViolations(nlohmann::json::parse(R"({"pattern": "x"})"), 1),
            std::vector<std::string> {"$: the checker does not know the keyword pattern"});
}

// The report is one of two documents, told apart by mode: a document must be exactly one,
// and one that is neither is told where it comes closest.
TEST(SchemaCheck, OneOfHoldsForExactlyOneAlternative) {
  const nlohmann::json schema = nlohmann::json::parse(R"({
    "oneOf": [{"$ref": "#/$defs/a"}, {"$ref": "#/$defs/b"}],
    "$defs": {"a": {"type": "object", "required": ["mode", "x"], "properties": {"mode": {"enum": ["a"]}}},
              "b": {"type": "object", "required": ["mode"], "properties": {"mode": {"enum": ["a", "b"]}}}}})");
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"mode": "b"})")), std::vector<std::string> {});
  // Without x the first alternative fails, which leaves only the second. Adding x, as in the next
  // case, satisfies both and so breaks oneOf.
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"mode": "a"})")), std::vector<std::string> {});
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"mode": "a", "x": 1})")),
            std::vector<std::string> {"$: matches more than one of oneOf"});
  // The first alternative is broken twice (no x, wrong mode), the second only once, so the second
  // is the closest and its breach is the one reported.
  EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(R"({"mode": "c"})")),
            std::vector<std::string> {"$.mode: \"c\" is not one of [\"a\",\"b\"]"});
}

}  // namespace
}  // namespace flox
