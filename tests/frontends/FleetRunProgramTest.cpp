// flox as a fleet's configuration management runs it: a dry run that leaves every drive as
// it was, a re-run that writes nothing once every drive is current, and a report that
// carries both and the drives' health flags, checked against the schema in docs/.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

#include "FloxProgram.h"
#include "SchemaCheck.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

nlohmann::json ReadJson(const std::filesystem::path& path) { return nlohmann::json::parse(std::ifstream(path)); }

// The commands that change a drive: DOWNLOAD MICROCODE, STANDBY IMMEDIATE, WRITE LOG EXT.
bool IsWriteCommand(const nlohmann::json& entry) {
  const std::string command = entry["command"];
  return command == "0x92" || command == "0xE0" || command == "0x3F";
}

// The digest coreutils' sha256sum gives for a file; empty when it cannot be run.
std::string Sha256sumOf(const std::string& path) {
  std::string digest;
  if (FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char text[65] = {};
    if (std::fread(text, 1, 64, pipe) == 64) digest = text;
    ::pclose(pipe);
  }
  return digest;
}

class FleetRun : public ::testing::Test {
 protected:
  ProgramRun Run(const std::filesystem::path& machine, std::vector<std::string> options) {
    options.insert(options.end(), {"/s", "--simulate=" + machine.string(), "--fast", "--save-machine=" + machine.string(),
                                   "--journal", "/log=" + log.string(), "/report=" + report.string()});
    return program.Run(options);
  }
  std::vector<std::string> SchemaViolations() const {
    return testing::SchemaViolations(ReadJson(testing::SourcePath("docs/run-report.schema.json")), ReadJson(report));
  }
  std::vector<std::string> LogLinesStartingWith(const std::string& start) const {
    std::vector<std::string> lines;
    for (const std::string& line : program.LogMessages(log)) {
      if (line.starts_with(start)) lines.push_back(line);
    }
    return lines;
  }

  FloxProgram program;
  std::filesystem::path log = program.folder() / "run.txt";
  std::filesystem::path report = program.folder() / "report.json";
};

TEST_F(FleetRun, ADryRunOnAMixedMachineWritesNothingAndReportsWhatARunWouldDo) {
  const std::filesystem::path machine = program.CopyMachine("mixed-fleet.json");
  const nlohmann::json before = ReadJson(machine);

  const ProgramRun run = Run(machine, {"--dry-run", "--skip-current"});

  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json saved = ReadJson(machine);
  ASSERT_EQ(saved["drives"].size(), before["drives"].size());
  for (std::size_t i = 0; i < before["drives"].size(); ++i) {
    nlohmann::json drive = saved["drives"][i];
    ASSERT_TRUE(drive.contains("journal")) << "the drive was read";
    for (const nlohmann::json& entry : drive["journal"]) EXPECT_FALSE(IsWriteCommand(entry)) << i << entry.dump();
    drive.erase("journal");
    EXPECT_EQ(drive, before["drives"][i]) << "the saved drive is unchanged";
  }

  EXPECT_EQ(SchemaViolations(), std::vector<std::string> {});
  const nlohmann::json json = ReadJson(report);
  EXPECT_TRUE(json["dry_run"].get<bool>());
  EXPECT_TRUE(json["skip_current"].get<bool>());
  EXPECT_EQ(json["exit_code"], 0);
  const nlohmann::json& drives = json["drives"];
  EXPECT_EQ(drives[0]["status"], "Would update");
  EXPECT_EQ(drives[0]["planned_action"], "update");
  EXPECT_EQ(drives[1]["status"], "Current");
  EXPECT_EQ(drives[1]["planned_action"], "keep-current");
  EXPECT_TRUE(drives[1]["image_sha256"].is_null()) << "no image is chosen for a current drive";
  EXPECT_EQ(drives[3]["status"], "Would update") << "a dry run cannot know a download will fail";
  for (const int i : {0, 2, 3}) {
    EXPECT_TRUE(drives[i]["firmware_after"].is_null());
    EXPECT_TRUE(drives[i]["log_sequence"].is_null());
    EXPECT_EQ(drives[i]["image_sha256"].get<std::string>().size(), 64u);
  }
  EXPECT_EQ(drives[0]["image_sha256"], drives[2]["image_sha256"]);
  EXPECT_EQ(json["summary"], (nlohmann::json {{"ticked", 4}, {"succeeded", 0}, {"failed", 0}, {"not_yet_active", 0},
                                                {"would_update", 3}, {"current", 1}}));

  // The worn drive: named in the report and the log, its verdict as the attributes give it.
  EXPECT_EQ(drives[2]["health"]["verdict"], "Healthy Drive");
  EXPECT_EQ(drives[2]["smart_thresholds_exceeded"],
            nlohmann::json::parse(R"([{"id": 5, "name": "Retired Block Count", "current": 4, "threshold": 10}])"));
  EXPECT_EQ(drives[0]["smart_thresholds_exceeded"], nlohmann::json::array());
  EXPECT_EQ(LogLinesStartingWith("[WARNING]"),
            std::vector<std::string> {
                "[WARNING] Drive 2 (SN2): SMART attributes at or below their thresholds: 5 Retired Block Count (4 <= 10)"});
  EXPECT_EQ(LogLinesStartingWith("[INFO] Dry run: nothing"),
            std::vector<std::string> {"[INFO] Dry run: nothing is written to the drives"});
  EXPECT_TRUE(LogLinesStartingWith("#").empty());
}

TEST_F(FleetRun, OnAnUpToDateMachineSkippingCurrentDrivesSendsNoDownloadAndEndsWithZero) {
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  ASSERT_EQ(Run(machine, {}).status, 0) << "the first run brings every drive to the target revision";

  const ProgramRun again = Run(machine, {"--skip-current"});

  EXPECT_EQ(again.status, 0);
  const nlohmann::json saved = ReadJson(machine);
  for (const nlohmann::json& drive : saved["drives"]) {
    for (const nlohmann::json& entry : drive["journal"]) EXPECT_FALSE(IsWriteCommand(entry)) << entry.dump();
  }
  EXPECT_EQ(SchemaViolations(), std::vector<std::string> {});
  const nlohmann::json json = ReadJson(report);
  EXPECT_FALSE(json["dry_run"].get<bool>());
  for (const nlohmann::json& drive : json["drives"]) {
    EXPECT_EQ(drive["status"], "Current");
    EXPECT_EQ(drive["firmware_before"], "N1550X08");
  }
  EXPECT_EQ(json["summary"]["current"], 2);
  EXPECT_EQ(json["summary"]["succeeded"], 0);
  EXPECT_EQ(json["summary"]["failed"], 0);
  EXPECT_EQ(LogLinesStartingWith("[INFO] Drive "),
            (std::vector<std::string> {"[INFO] Drive 0 (SN%d%s0) already runs N1550X08: not written",
                                       "[INFO] Drive 2 (SN2) already runs N1550X08: not written"}));
}

TEST_F(FleetRun, AnUpdatedDriveIsReportedWithTheDigestOfTheImageItTook) {
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  ASSERT_EQ(Run(machine, {}).status, 0);
  EXPECT_EQ(SchemaViolations(), std::vector<std::string> {});
  const nlohmann::json drives = ReadJson(report)["drives"];
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0]["image_sha256"], Sha256sumOf(FLOX_IMAGE_134)) << "2.5-inch";
  EXPECT_EQ(drives[1]["image_sha256"], Sha256sumOf(FLOX_IMAGE_136)) << "M.2";
  EXPECT_EQ(drives[0]["planned_action"], "update");
  EXPECT_EQ(drives[0]["smart_thresholds_exceeded"], nlohmann::json::array());
}

}  // namespace
}  // namespace flox
