// flox --verify through the program a person runs, on simulated machines that are updated
// by flox, restarted by flox-machine and then checked: each drive's verdict, the exit code
// a script acts on, the report and the records the check adds to the history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>

#include "FloxProgram.h"
#include "SchemaCheck.h"
#include "app/ChangeHistoryFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "support/SimMachineFixture.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

nlohmann::json ReadJson(const std::filesystem::path& path) { return nlohmann::json::parse(std::ifstream(path)); }

// Records made by hand carry this name so that they count as this computer's own; the last test
// adds a suffix to get a record of another computer.
const std::string kHost = platform::WideToUtf8(platform::HostName());

// A record some earlier program left, appended to the history before the case runs: a
// flox-service nvme-update, or an update whose run knew the drive's power-cycle count.
struct EarlierRecord {
  std::string serial;
  std::string bus;
  std::string before;
  std::string target;
  std::optional<std::uint64_t> powerCycles;
  std::string command = "update";
};

struct VerifyCase {
  const char* name;
  // Holds the members without the enclosing braces, which the test adds. The pointers come from
  // c_str() of the string constants below, so those must be defined before kCases and stay
  // unchanged.
  const char* drives;  // the machine's "drives" and "scsi_ports"
  std::vector<EarlierRecord> records;
  bool update = false;                                    // flox /s updates every supported drive
  bool restart = false;                                   // then flox-machine restarts the machine
  std::vector<std::string> unplugged;                     // serials of drives taken out of the machine after that
  std::vector<std::pair<std::string, std::string>> rows;  // serial and verdict, in the report's order
  // In the cases below, 0 goes with verified drives, also beside one that is not in the history, 5
  // with waiting ones, 6 with a reverted, failed or missing one even beside a verified drive, and
  // 7 with a history that has nothing on the drives.
  int exitCode = 0;
};

// With this fault an updated drive goes on running its old revision until a restart. Drives
// without it, such as TAKES, are expected to be verified right after the update.
constexpr const char* kDeferred = R"("faults": {"activation_deferred": true})";

// Writes one drive object whose attribute 12 holds cycles. faults is a whole member, key included,
// and is joined with a comma only when given, so the object is valid JSON either way.
std::string Sata(int number, const std::string& serial, int cycles, const std::string& faults = "") {
  return R"({"number": )" + std::to_string(number) + R"(, "model": "Varnex QX211 SATA 256GB", "serial": ")" + serial +
         R"(", "firmware": "N1550X07", "sectors": 500118192, "form_factor": 3, "smart": {"attributes": [{"id": 12, "raw": )" +
         std::to_string(cycles) + "}]}" + (faults.empty() ? "" : ", " + faults) + "}";
}

// The member of the RAID set behind drive 9, and an NVMe drive of the maker.
const std::string kRaidMember =
    R"({"number": 9, "bus_type": 8, "routes": [], "sectors": 250069680, "scsi": {"port": 2, "bus": 0}}],
  "scsi_ports": [{"port": 2, "raid_type": 2, "drives": [
      {"sas_address": "5000c500a1b2c301", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER",
       "firmware": "N1550X07", "sectors": 250069680, "form_factor": 3,
       "smart": {"attributes": [{"id": 12, "raw": 3}]}, "faults": {"activation_deferred": true}}]}])";
// Starts at 5.1.0 with 11 power cycles. The first case gives it a record with target 5.1.0 and
// count 10, so the target is running and the count has moved on. Without such a record it is
// expected as not_in_history, even after flox /s.
const std::string kNvme = R"({"number": 5, "scsi": {"port": 1, "bus": 0}, "nvme": {"model": "Varnex QC501 512GB",
    "serial": "NVME", "firmware": "5.1.0", "smart": {"power_cycles": 11}}})";

// kRaidMember closes the "drives" array itself before it opens "scsi_ports", so it must come last
// and no bracket follows it. The machines without it add the closing bracket themselves.
const std::string kVerifiedMachine =
    R"("drives": [)" + Sata(0, "RUNS", 5, kDeferred) + ", " + kNvme + ", " + kRaidMember;
const std::string kWaitingMachine = R"("drives": [)" + Sata(0, "WAITS", 5, kDeferred) + ", " + kRaidMember;
const std::string kRevertsMachine =
    R"("drives": [)" + Sata(1, "REVERTS", 7, R"("faults": {"activation_deferred": true, "reverts_on_restart": true})") +
    "]";
const std::string kFailsMachine = R"("drives": [)" + Sata(0, "TAKES", 5) + ", " +
                                  Sata(2, "FAILS", 5, R"("faults": {"download_fail_at_segment": 3})") + "]";
const std::string kGoneMachine = R"("drives": [)" + Sata(0, "STAYS", 5, kDeferred) + ", " + Sata(1, "GONE", 5) + "]";
const std::string kNewcomerMachine = R"("drives": [)" + Sata(0, "TAKES", 5) + ", " + kNvme + "]";

// The values fill VerifyCase in the order of its fields: name, drives, earlier records, update,
// restart, unplugged serials, rows, exit code. The first case runs an update and a restart, so
// RUNS and MEMBER activate their deferred firmware, while NVME is judged by its earlier record;
// three verified rows give exit code 0.
const VerifyCase kCases[] = {
    {"update, restart: verified, also a RAID member and an NVMe drive flox-service updated",
     kVerifiedMachine.c_str(),
     {{"NVME", "nvme", "5.0.9", "5.1.0", 10, "nvme-update"}},
     true,
     true,
     {},
     {{"RUNS", "verified"}, {"NVME", "verified"}, {"MEMBER", "verified"}},
     0},
    {"update without a restart: waiting",
     kWaitingMachine.c_str(),
     {},
     true,
     false,
     {},
     {{"WAITS", "waiting_for_power_cycle"}, {"MEMBER", "waiting_for_power_cycle"}},
     5},
    // The image fails its check at boot: the drive has been power-cycled since the update
    // kept its count, and runs the old revision.
    {"update, restart on the old revision: reverted",
     kRevertsMachine.c_str(),
     {},
     true,
     true,
     {},
     {{"REVERTS", "reverted"}},
     6},
    {"a failed download: failed beside a verified drive",
     kFailsMachine.c_str(),
     {},
     true,
     false,
     {},
     {{"TAKES", "verified"}, {"FAILS", "failed"}},
     6},
    {"a drive of the history taken out: missing",
     kGoneMachine.c_str(),
     {},
     true,
     true,
     {"GONE"},
     {{"STAYS", "verified"}, {"GONE", "missing"}},
     6},
    {"a drive never updated beside a verified one: not_in_history, and still 0",
     kNewcomerMachine.c_str(),
     {},
     true,
     false,
     {},
     {{"TAKES", "verified"}, {"NVME", "not_in_history"}},
     0},
    {"an empty history: nothing to verify",
     kNewcomerMachine.c_str(),
     {},
     false,
     false,
     {},
     {{"TAKES", "not_in_history"}, {"NVME", "not_in_history"}},
     7},
};

class Verify : public ::testing::TestWithParam<VerifyCase> {
 protected:
  // Loading and saving name the same file, so an update's effect on the drives is there for the
  // restart and for the checks that follow.
  std::vector<std::string> Common() const {
    return {"--simulate=" + machine.string(), "--save-machine=" + machine.string(), "--fast", "/log=" + log.string(),
            "--history-file=" + history.string()};
  }
  ProgramRun Flox(std::vector<std::string> arguments) const {
    for (const std::string& argument : Common()) arguments.push_back(argument);
    return program.Run(arguments);
  }

  // Must stay ahead of the paths below: they are built from its folder, and members are
  // initialised in the order they are declared.
  FloxProgram program;
  std::filesystem::path machine = program.folder() / "machine.json";
  std::filesystem::path history = program.folder() / "history.jsonl";
  std::filesystem::path log = program.folder() / "run.txt";
  std::filesystem::path report = program.folder() / "verify.json";
};

// Plays the case's past in order (old records, update, restart, unplugging), then runs the check
// twice, once as a person and once as a script would, and compares both with the expected rows.
// The last part reads the history to see what the two checks added.
TEST_P(Verify, EachDriveHasItsVerdictAndTheExitCodeSaysWhatToDo) {
  const VerifyCase& c = GetParam();
  std::ofstream(machine) << "{" << c.drives << "}";
  for (const EarlierRecord& earlier : c.records) {
    ChangeRecord record;
    record.time = "2026-01-01T10:00:00+0000";
    record.host = kHost;
    record.program = earlier.command == "update" ? "flox" : "flox-service";
    record.version = "V1.0.4";
    record.command = earlier.command;
    record.bus = earlier.bus;
    record.serial = earlier.serial;
    record.revisionBefore = earlier.before;
    record.targetRevision = earlier.target;
    record.powerCycles = earlier.powerCycles;
    ASSERT_TRUE(AppendChangeRecord(history.wstring(), record));
  }
  if (c.update) {
    const ProgramRun update = Flox({"/s"});
    ASSERT_TRUE(update.status == 0 || update.status == 184) << update.err;
  }
  // Works on the file the update saved and must come before the checks: firmware whose activation
  // was deferred starts running, or is reverted, in this step.
  if (c.restart) {
    const ProgramRun restart = FloxProgram(FLOX_MACHINE_BINARY).Run({"restart", machine.string()});
    ASSERT_EQ(restart.status, 0) << restart.err;
  }
  if (!c.unplugged.empty()) {
    nlohmann::json saved = ReadJson(machine);
    // This is a reference, so that erasing changes saved. The lookup of "serial" needs that member
    // at the top of each drive, as Sata writes it; kNvme keeps its serial number under "nvme", so
    // a case that unplugs drives must do without it.
    auto& drives = saved["drives"];
    for (const std::string& serial : c.unplugged) {
      drives.erase(std::remove_if(drives.begin(), drives.end(), [&](const auto& d) { return d["serial"] == serial; }),
                   drives.end());
    }
    std::ofstream(machine) << saved.dump();
  }
  // Taken after the update and before the first check, so the number covers the case's own past
  // and what lies beyond it comes from the checks.
  const std::size_t recordsBefore = ReadChangeHistory(history.wstring()).records.size();

  // A person sees a table: every drive's verdict on its line, then the counts.
  const ProgramRun shown = Flox({"--verify"});
  EXPECT_EQ(shown.status, c.exitCode) << shown.out << shown.err;
  for (const auto& [serial, verdict] : c.rows) {
    // The spaces around the serial number make it match as a whole column. The search for the
    // verdict then stays within this line, so another drive's verdict cannot satisfy it.
    const std::size_t line = shown.out.find("  " + serial + " ");
    ASSERT_NE(line, std::string::npos) << serial << "\n" << shown.out;
    EXPECT_NE(shown.out.substr(line, shown.out.find('\n', line) - line).find("  " + verdict + "  "), std::string::npos)
        << shown.out;
  }
  EXPECT_NE(shown.out.find("verified " +
                           std::to_string(std::count_if(c.rows.begin(), c.rows.end(),
                                                        [](const auto& r) { return r.second == "verified"; })) +
                           ", waiting_for_power_cycle "),
            std::string::npos)
      << shown.out;

  // A script sees nothing but the exit code, and the report.
  const ProgramRun silent = Flox({"/s", "--verify", "/report=" + report.string()});
  // By now the history also holds the records the first check added. The second must still come to
  // the same exit code and rows, so a verify record may not change how a drive is judged.
  EXPECT_EQ(silent.status, c.exitCode);
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  const nlohmann::json verified = ReadJson(report);
  EXPECT_EQ(testing::SchemaViolations(ReadJson(testing::SourcePath("docs/run-report.schema.json")), verified),
            std::vector<std::string> {});
  EXPECT_EQ(verified["mode"], "verify");
  EXPECT_EQ(verified["exit_code"], c.exitCode);
  std::vector<std::pair<std::string, std::string>> rows;
  std::map<std::string, int> counts;
  for (const auto& drive : verified["drives"]) {
    rows.emplace_back(drive["serial"], drive["verdict"]);
    ++counts[drive["verdict"]];
    EXPECT_EQ(drive["drive_number"].is_null(), drive["verdict"] == "missing") << drive;
    EXPECT_FALSE(drive["why"].get<std::string>().empty()) << drive;
  }
  EXPECT_EQ(rows, c.rows);
  // A verdict that no drive has is not in counts yet; the lookup adds it as 0, so the summary must
  // give 0 for it too.
  for (const auto& [verdict, count] : verified["verify_summary"].items()) EXPECT_EQ(count, counts[verdict]) << verdict;

  // Both checks added one record for each drive they judged against an update, and only
  // for those that were found.
  const std::size_t judged = std::count_if(c.rows.begin(), c.rows.end(), [](const auto& row) {
    return row.second == "verified" || row.second == "waiting_for_power_cycle" || row.second == "reverted";
  });
  const ChangeHistoryRead after = ReadChangeHistory(history.wstring());
  ASSERT_EQ(after.records.size(), recordsBefore + 2 * judged);
  const nlohmann::json historySchema = ReadJson(testing::SourcePath("docs/history.schema.json"));
  for (std::size_t i = recordsBefore; i < after.records.size(); ++i) {
    const ChangeRecord& record = after.records[i];
    EXPECT_EQ(testing::SchemaViolations(historySchema, nlohmann::json::parse(ChangeRecordLine(record))),
              std::vector<std::string> {});
    EXPECT_EQ(record.command, "verify");
    const auto row =
        std::find_if(c.rows.begin(), c.rows.end(), [&](const auto& r) { return r.first == record.serial; });
    ASSERT_NE(row, c.rows.end()) << record.serial;
    EXPECT_EQ(ChangeOutcomeName(record.outcome), row->second);
    EXPECT_EQ(record.newRevisionRunning, row->second == "verified");
    EXPECT_TRUE(record.powerCycles.has_value()) << "the record keeps the count the check read";
  }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, Verify, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VerifyCase>& info) {
                           // The index is used because test names may hold only letters, digits
                           // and underscores, which the cases' own names do not keep to. Inserting
                           // a case renumbers those after it.
                           return "Case" + std::to_string(info.index);
                         });

// A history that is not what this program writes cannot be judged: the check ends with 1
// and says which line is wrong, and its report says why; flox --history says the same.
TEST(VerifyHistory, AnUnreadableHistoryIsSaidAndEndsWithOne) {
  FloxProgram program;
  const std::filesystem::path machine = program.CopyMachine("all-succeed.json");
  const std::filesystem::path history = program.folder() / "history.jsonl";
  const std::filesystem::path report = program.folder() / "verify.json";
  ChangeRecord record;
  record.host = kHost;
  record.serial = "SN0";
  record.targetRevision = "N1550X08";
  // Written directly, because AppendChangeRecord takes a record and could not add the broken line.
  // That line lies between two good ones, so it cannot pass for a record cut off at the end, which
  // the next test expects to be tolerated.
  std::ofstream(history) << ChangeRecordLine(record) << "\nnot a record\n" << ChangeRecordLine(record) << "\n";
  const std::string before = testing::ReadFile(history);

  const ProgramRun verify = program.Run({"--verify", "--simulate=" + machine.string(), "--fast",
                                         "/log=" + (program.folder() / "run.txt").string(),
                                         "--history-file=" + history.string(), "/report=" + report.string()});
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.err.find("the change history cannot be read: line 2 of " + history.string()), std::string::npos)
      << verify.err;
  const nlohmann::json written = ReadJson(report);
  EXPECT_EQ(testing::SchemaViolations(ReadJson(testing::SourcePath("docs/run-report.schema.json")), written),
            std::vector<std::string> {});
  EXPECT_EQ(written["drives"], nlohmann::json::array());
  EXPECT_NE(written["problem"].get<std::string>().find("line 2"), std::string::npos);
  EXPECT_EQ(testing::ReadFile(history), before) << "a check that judged nothing adds no record";

  const ProgramRun listed = program.Run({"--history", "--history-file=" + history.string()});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, "");
  EXPECT_NE(listed.err.find("line 2 of " + history.string()), std::string::npos) << listed.err;
}

// flox --history: this computer's records newest first, as a table or as the records
// themselves; a record cut off by a stopped run is warned about and the rest printed.
TEST(VerifyHistory, TheHistoryIsPrintedNewestFirstAsATableOrAsRecords) {
  FloxProgram program;
  std::filesystem::path machine = program.folder() / "machine.json";
  std::ofstream(machine) << R"({"drives": [)" << Sata(0, "WAITS", 5, kDeferred) << "]}";
  const std::filesystem::path history = program.folder() / "history.jsonl";
  ChangeRecord elsewhere;
  elsewhere.host = kHost + "-other";
  elsewhere.serial = "ELSEWHERE";
  ASSERT_TRUE(AppendChangeRecord(history.wstring(), elsewhere));
  const std::vector<std::string> common {"--simulate=" + machine.string(), "--save-machine=" + machine.string(),
                                         "--fast", "/log=" + (program.folder() / "run.txt").string(),
                                         "--history-file=" + history.string()};
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), common.begin(), common.end());
    return program.Run(arguments);
  };
  ASSERT_EQ(run({"/s"}).status, 0);
  ASSERT_EQ(run({"/s", "--verify"}).status, 5);
  std::ofstream(history, std::ios::app) << R"({"format":1,"time":"2026-)";  // a run stopped mid-line

  const ProgramRun table = program.Run({"--history", "--history-file=" + history.string()});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.err.find("line 4 of " + history.string() + " is a record cut off"), std::string::npos) << table.err;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < table.out.size();) {
    const std::size_t end = table.out.find('\n', start);
    lines.push_back(table.out.substr(start, end - start));
    start = end + 1;
  }
  // Of the three whole records only the two of this computer become rows. The newest is at index
  // 2, so the check stands before the update it judged, and the note on other computers closes the
  // table.
  ASSERT_EQ(lines.size(), 5u) << table.out;
  EXPECT_EQ(lines[0].find("Time"), 0u);
  for (const char* column : {"Drive", "Model", "Serial", "Command", "Revision", "Outcome"}) {
    EXPECT_NE(lines[0].find(column), std::string::npos) << column;
  }
  EXPECT_NE(lines[2].find("verify"), std::string::npos) << table.out;
  EXPECT_NE(lines[2].find("N1550X07 \u2192 N1550X08"), std::string::npos) << table.out;
  EXPECT_NE(lines[2].find("waiting_for_power_cycle"), std::string::npos) << table.out;
  EXPECT_NE(lines[3].find("update"), std::string::npos) << table.out;
  EXPECT_NE(lines[3].find("#0 ata"), std::string::npos) << table.out;
  // The update's own outcome stays success although the check still waits for a power cycle: the
  // check adds a record and leaves the earlier one as it was.
  EXPECT_NE(lines[3].find("success"), std::string::npos) << table.out;
  EXPECT_EQ(lines[4], "1 record of other computers not shown");
  EXPECT_EQ(table.out.find("ELSEWHERE"), std::string::npos);

  const ProgramRun json = program.Run({"--history", "--json", "--history-file=" + history.string()});
  EXPECT_EQ(json.status, 0);
  const ChangeHistoryRead stored = ReadChangeHistory(history.wstring());
  // The unfinished line is not among the records. records[0] is the other computer's and is left
  // out below; the other two are printed in reverse of the file's order, each just as its line is
  // written.
  ASSERT_EQ(stored.records.size(), 3u);
  EXPECT_EQ(json.out, ChangeRecordLine(stored.records[2]) + "\n" + ChangeRecordLine(stored.records[1]) + "\n");
}

}  // namespace
}  // namespace flox
