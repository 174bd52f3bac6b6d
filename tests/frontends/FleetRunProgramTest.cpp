// flox as a fleet's configuration management runs it: a dry run that leaves every drive as
// it was, a re-run that writes nothing once every drive is current, and a report that
// carries both and the drives' health flags, checked against the schema in docs/.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "FloxProgram.h"
#include "SchemaCheck.h"
#include "platform/sim/HexText.h"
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

// One 2.5-inch drive of a product model at revision firmware; extra: more of its keys.
std::string DriveJson(int number, const std::string& serial, const std::string& firmware,
                      const std::string& extra = "") {
  return R"({"number": )" + std::to_string(number) + R"(, "model": "Varnex QX211 SATA 256GB", "serial": ")" + serial +
         R"(", "firmware": ")" + firmware + R"(", "sectors": 500118192, "form_factor": 3,
            "ppid_text": "KR0PN1234567890ABCDEA00 ")" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

// A SMART page with these (id, value) entries at positions 0, 1, ...: the current value on
// a data page, the threshold on a threshold page.
std::string SmartPageHex(std::initializer_list<std::pair<int, int>> entries, std::size_t valueByte) {
  std::array<std::uint8_t, 512> page {};
  page[0] = 1;  // revision
  std::size_t offset = 2;
  for (const auto& [id, value] : entries) {
    page[offset] = static_cast<std::uint8_t>(id);
    page[offset + valueByte] = static_cast<std::uint8_t>(value);
    offset += 12;
  }
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 511; ++i) sum = static_cast<std::uint8_t>(sum + page[i]);
  page[511] = static_cast<std::uint8_t>(0x100 - sum);
  return platform::sim::FormatHex(page);
}

class FleetRun : public ::testing::Test {
 protected:
  ProgramRun Run(const std::filesystem::path& machine, std::vector<std::string> options) {
    options.insert(options.end(),
                   {"/s", "--simulate=" + machine.string(), "--fast", "--save-machine=" + machine.string(), "--journal",
                    "/log=" + log.string(), "/report=" + report.string()});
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

  std::filesystem::path WriteMachine(const std::string& name, const std::string& drives) const {
    const std::filesystem::path machine = program.folder() / name;
    std::ofstream(machine) << R"({"drives": [)" << drives << "]}";
    return machine;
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
  EXPECT_EQ(
      json["summary"],
      (nlohmann::json {
          {"ticked", 4}, {"succeeded", 0}, {"failed", 0}, {"not_yet_active", 0}, {"would_update", 3}, {"current", 1}}));

  // The worn drive: named in the report and the log, its verdict as the attributes give it.
  EXPECT_EQ(drives[2]["health"]["verdict"], "Healthy Drive");
  EXPECT_EQ(drives[2]["smart_thresholds_exceeded"], nlohmann::json::parse(R"([
              {"id": 5, "name": "Retired Block Count", "current": 4, "threshold": 10},
              {"id": 9, "name": "Power On Hours", "current": 20, "threshold": 20}])"));
  EXPECT_EQ(drives[0]["smart_thresholds_exceeded"], nlohmann::json::array());
  EXPECT_EQ(LogLinesStartingWith("[WARNING]"),
            std::vector<std::string> {"[WARNING] Drive 2 (SN2): SMART attributes at or below their thresholds: "
                                      "5 Retired Block Count (4 <= 10), 9 Power On Hours (20 <= 20)"});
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

  // Without the option a drive already at the target revision is written again, as the
  // tool always did, and a dry run says so.
  ASSERT_EQ(Run(machine, {"--dry-run"}).status, 0);
  EXPECT_EQ(LogLinesStartingWith("[INFO] Dry run: drive 2"),
            std::vector<std::string> {
                "[INFO] Dry run: drive 2 (SN2) would be written again with N1550X08, the revision it shows already"});
  ASSERT_EQ(Run(machine, {}).status, 0);
  // Each read is kept whole while its drives are walked: a loop over a part of a temporary
  // would walk freed memory.
  const nlohmann::json rewritten = ReadJson(machine);
  for (const nlohmann::json& drive : rewritten["drives"]) {
    EXPECT_TRUE(std::any_of(drive["journal"].begin(), drive["journal"].end(), [](const nlohmann::json& entry) {
      return entry["command"] == "0x92";
    })) << drive["serial"];
  }
  const nlohmann::json rewrittenReport = ReadJson(report);
  for (const nlohmann::json& drive : rewrittenReport["drives"]) EXPECT_EQ(drive["status"], "Success");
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

// A drive that shows the target revision in the scan but does not answer the run's own
// IDENTIFY may well be current: with --skip-current nothing is sent to it, and neither the
// run nor the dry run claims it would be updated.
TEST_F(FleetRun, WithSkipCurrentADriveWhoseRevisionCannotBeReadAgainIsNotWrittenAndFailsWithItsReason) {
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    std::filesystem::remove(log);
    // The scan's IDENTIFY is answered, the run's own is not.
    const std::filesystem::path machine =
        WriteMachine("late.json", DriveJson(0, "LATE", "N1550X08", R"("faults": {"timeout_after": {"0xEC": 1}})") +
                                      ", " + DriveJson(1, "OLD", "N1550X07"));
    std::vector<std::string> options {"--skip-current"};
    if (dryRun) options.push_back("--dry-run");

    const ProgramRun run = Run(machine, options);

    EXPECT_EQ(run.status, dryRun ? 0 : 3000 % 256) << run.err;
    const nlohmann::json journal = ReadJson(machine)["drives"][0]["journal"];
    for (const nlohmann::json& entry : journal) EXPECT_FALSE(IsWriteCommand(entry)) << entry.dump();
    EXPECT_EQ(journal.back()["command"], "0xEC");
    EXPECT_EQ(journal.back()["result"], "no answer");
    EXPECT_EQ(SchemaViolations(), std::vector<std::string> {});
    const nlohmann::json drives = ReadJson(report)["drives"];
    EXPECT_EQ(drives[0]["status"], "Fail");
    EXPECT_EQ(drives[0]["failure_stage"], "revision");
    EXPECT_EQ(drives[0]["planned_action"], "cannot-update");
    EXPECT_EQ(drives[1]["status"], dryRun ? "Would update" : "Success");
    EXPECT_EQ(LogLinesStartingWith("[ERROR] Drive"),
              std::vector<std::string> {"[ERROR] Drive 0 (LATE): its running revision cannot be read (IDENTIFY "
                                        "failed), so it may already run N1550X08: not written"});
    EXPECT_EQ(LogLinesStartingWith("[INFO] Dry run: drive 0"), std::vector<std::string> {});
  }
}

// A check mode says it was one whatever it found, and the log says why it ends with 1.
TEST_F(FleetRun, ADryRunThatChecksNoDriveReportsItselfAsOneAndLogsWhyItEndsWithOne) {
  const struct {
    std::filesystem::path machine;
    std::string reason;
  } cases[] = {
      {program.CopyMachine("empty.json"), "no drive was found"},
      {program.CopyMachine("no-supported.json"), "no drive that this tool updates was found"},
      {WriteMachine("no-smart.json", DriveJson(0, "SN0", "N1550X07", R"("faults": {"abort": ["0xB0:0xD0"]})")),
       "none of the 1 ticked drives could be checked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine.filename().string());
    std::filesystem::remove(log);
    EXPECT_EQ(Run(c.machine, {"--dry-run", "--skip-current"}).status, 1);
    EXPECT_EQ(SchemaViolations(), std::vector<std::string> {});
    const nlohmann::json json = ReadJson(report);
    EXPECT_TRUE(json["dry_run"].get<bool>());
    EXPECT_TRUE(json["skip_current"].get<bool>());
    EXPECT_EQ(json["exit_code"], 1);
    EXPECT_EQ(LogLinesStartingWith("[INFO] Dry run ends"),
              std::vector<std::string> {"[INFO] Dry run ends with exit code 1: " + c.reason});
  }
}

// The threshold page names the attribute of each entry, and a drive need not list them in
// the order of its data page.
TEST_F(FleetRun, AnAttributeIsJudgedByTheThresholdOfItsOwnIdWhereverTheDriveListsIt) {
  const std::string smart = R"("smart": {"data_hex": ")" + SmartPageHex({{9, 30}, {5, 8}}, 3) +
                            R"(", "thresholds_hex": ")" + SmartPageHex({{5, 10}, {9, 40}}, 1) + R"("})";
  const std::filesystem::path machine = WriteMachine("reordered.json", DriveJson(0, "SN0", "N1550X07", smart));

  ASSERT_EQ(Run(machine, {"--dry-run"}).status, 0);

  EXPECT_EQ(ReadJson(report)["drives"][0]["smart_thresholds_exceeded"], nlohmann::json::parse(R"([
              {"id": 9, "name": "Power On Hours", "current": 30, "threshold": 40},
              {"id": 5, "name": "Retired Block Count", "current": 8, "threshold": 10}])"));
  EXPECT_EQ(LogLinesStartingWith("[WARNING]"),
            std::vector<std::string> {"[WARNING] Drive 0 (SN0): SMART attributes at or below their thresholds: "
                                      "9 Power On Hours (30 <= 40), 5 Retired Block Count (8 <= 10)"});
}

}  // namespace
}  // namespace flox
