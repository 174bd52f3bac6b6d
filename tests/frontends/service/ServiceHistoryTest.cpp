// flox-service's change history: each command that changes a drive leaves one record of it
// in the history flox keeps too, whether the drive took the change or not; a command that
// only reads, or that is refused before anything is sent, leaves none.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ChangeHistoryFile.h"
#include "frontends/SchemaCheck.h"
#include "frontends/service/EditedMachine.h"
#include "frontends/service/ServiceFixture.h"
#include "platform/Sha256.h"
#include "platform/TextCodec.h"
#include "platform/sim/StandInFirmware.h"

namespace flox {
namespace {

using testing::ProgramRun;

// Runs the real flox-service binary on copies of simulated machines and judges it by its exit
// code, its messages and the history file it leaves. A test has Machine write an edited copy of a
// machine, hands the resulting option to Service together with a command, and reads the outcome
// back through Records. Everything lives in the run's own folder, where each helper writes under
// one fixed file name, so a second call to the same helper replaces what the first one wrote. The
// last test carries the record further, into flox and the machine tool.
constexpr const char* kDemo = "machines/demo.json";
// Maker SATA drives with erase counts (drive 0), and one that refuses SMART READ DATA (1).
constexpr const char* kSata = "tests/frontends/machines/sata-refusals.json";

// Callers pass HistoryOption() themselves, as Service does not add it; that leaves a test free to
// run with the default history, with none, or with a path that cannot be written.
class ServiceHistory : public testing::ServiceFixture {
 protected:
  // A fresh copy of the machine of source, with edit applied to the drive numbered drive.
  std::string Machine(
      const char* source, int drive = 0,
      const std::function<void(nlohmann::json&)>& edit = [](nlohmann::json&) {}) const {
    // The edit is made on the parsed copy in memory, so the machine file in the source tree, which
    // other tests read too, stays as it is.
    nlohmann::json machine = nlohmann::json::parse(std::ifstream(testing::SourcePath(source)));
    edit(testing::DriveNumbered(machine, drive));
    // The name is the same for each call: an option string kept from an earlier call points at the
    // newest machine.
    const std::filesystem::path path = program.folder() / "machine.json";
    std::ofstream(path) << machine.dump(2);
    return "--simulate=" + path.string();
  }
  ProgramRun Service(const std::string& machine, std::vector<std::string> arguments,
                     const std::string& input = "") const {
    // The machine, speed and log options go in front, and the caller's arguments keep their order
    // behind them.
    arguments.insert(arguments.begin(), {machine, "--fast", LogOption()});
    return program.Run(arguments, input);
  }
  std::string HistoryOption() const { return "--history-file=" + history.string(); }
  std::vector<ChangeRecord> Records() const {
    // The checks here are EXPECT, because ASSERT cannot be used in a function that returns a
    // value. A failed read is reported and the test goes on, so callers check the number of
    // records before they index them.
    const ChangeHistoryRead read = ReadChangeHistory(history.wstring());
    EXPECT_TRUE(read.ok) << platform::WideToUtf8(read.error);
    EXPECT_TRUE(read.warnings.empty());
    return read.records;
  }
  // A stand-in image of this revision, as the simulated controller takes it.
  std::string Image(const char* revision) const {
    // The header overwrites the start of the 20000 bytes, so the file stays 20000 bytes long and
    // ImageLength counts the header as well as the filler.
    std::vector<char> image(20000, 'Z');
    platform::sim::StandInFirmwareHeader header {};
    std::memcpy(header.Magic, platform::sim::kStandInMagic, sizeof(header.Magic));
    // Copies exactly 8 characters without a terminator, so revision must have at least 8, as
    // "M5A10R04" does.
    std::memcpy(header.Revision, revision, 8);
    header.ImageLength = static_cast<std::uint32_t>(image.size());
    std::memcpy(image.data(), &header, sizeof(header));
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path goes to the program.
    std::ofstream(Out("fw.bin"), std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    return Out("fw.bin");
  }
  std::string Backup() const {
    // The model and serial number are those of drive 0 in kSata. A restore with --yes alone is
    // refused when the serial number is another one, so the two must be kept in step.
    std::string text = "PhyDiskNum,0\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000300\nEraseCounts,8\n";
    // Writes the rows EC,0,7 to EC,7,7; their number has to agree with the EraseCounts,8 line
    // above them.
    for (int i = 0; i < 8; ++i) text += "EC," + std::to_string(i) + ",7\n";
    std::ofstream(Out("backup.csv")) << text;
    return Out("backup.csv");
  }

  // Initialized from program, which as a member of the base class is built first. Only the path is
  // set here: the tests rely on the file not existing until a run leaves a record.
  std::filesystem::path history = program.folder() / "history.jsonl";
};

// Each case runs one confirmed command on a freshly written machine with no earlier history, then
// compares the single record field by field and checks its raw line against the published schema.
TEST_F(ServiceHistory, EveryChangeLeavesOneRecordOfItsOutcome) {
  using Edit = std::function<void(nlohmann::json&)>;
  const Edit asIs = [](nlohmann::json&) {};
  // A drive set up this way takes the image but goes on running the old revision until a reset.
  const Edit deferred = [](nlohmann::json& drive) { drive["nvme"]["activate_without_reset"] = false; };
  // With this entry in the abort list set-serial is expected to fail at the stage "write", while
  // the power-on hours can still be read and recorded.
  const Edit serialRefused = [](nlohmann::json& drive) { drive["vendor"]["abort"] = {0xE002}; };
  // The optional fields say what the record must leave empty as well as what it must hold. A stage
  // stands for a failure and decides the expected exit code, outcome and presence of a reason.
  struct Case {
    const char* machine;
    Edit edit;  // of the drive the command names
    std::vector<std::string> command;
    std::string serial;  // the drive as the command found it
    std::string bus;
    std::optional<std::string> stage;  // none: a success
    std::optional<std::string> target;
    bool running;
    std::optional<std::uint64_t> powerCycles;
    std::optional<std::uint64_t> powerOnHours;
  };
  // Backup() and Image() write their files while this table is built, before the first run. Cases
  // that call the same helper share one file, so both updates have to use the same revision.
  const std::vector<Case> cases {
      {kSata, asIs, {"--drive=0", "set-serial", "NEWSERIAL"}, "VX2110000300", "ata", {}, {}, false, {}, 1200},
      {kSata,
       asIs,
       {"--drive=0", "set-model", "Varnex QX211 SATA 512GB"},
       "VX2110000300",
       "ata",
       {},
       {},
       false,
       {},
       1200},
      {kSata, asIs, {"--drive=0", "restore", Backup()}, "VX2110000300", "ata", {}, {}, false, {}, 1200},
      {kSata, asIs, {"--drive=0", "set-pe-counts", Backup()}, "VX2110000300", "ata", {}, {}, false, {}, 1200},
      // The drive took the change; SMART, read for the counters, is refused.
      {kSata, asIs, {"--drive=1", "set-serial", "NEWSERIAL"}, "VX2110000301", "ata", {}, {}, false, {}, {}},
      {kSata,
       serialRefused,
       {"--drive=0", "set-serial", "NEWSERIAL"},
       "VX2110000300",
       "ata",
       "write",
       {},
       false,
       {},
       1200},
      {kDemo, asIs, {"--drive=8", "nvme-apst", "off"}, "VXM000000108", "nvme", {}, {}, false, 412, 2150},
      {kDemo,
       asIs,
       {"--drive=8", "nvme-update", Image("M5A10R04")},
       "VXM000000108",
       "nvme",
       {},
       "M5A10R04",
       true,
       412,
       2150},
      // Taken for the next reset: the slot log names the revision, which does not run yet.
      {kDemo,
       deferred,
       {"--drive=8", "nvme-update", Image("M5A10R04")},
       "VXM000000108",
       "nvme",
       {},
       "M5A10R04",
       false,
       412,
       2150},
  };
  const nlohmann::json schema = nlohmann::json::parse(std::ifstream(testing::SourcePath("docs/history.schema.json")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[1] + ' ' + c.command[0]);
    // Without this the records of earlier cases could be counted, and the one record found would
    // not be sure to come from this run.
    std::filesystem::remove(history);
    std::vector<std::string> arguments = c.command;
    arguments.insert(arguments.end(), {"--yes", HistoryOption()});
    // The first word of the command must be the drive option: substr(8) skips the 8 characters of
    // "--drive=", so "--drive=8" gives 8, and the edit lands on the drive the command names.
    const ProgramRun run = Service(Machine(c.machine, std::stoi(c.command[0].substr(8)), c.edit), arguments);
    EXPECT_EQ(run.status, c.stage ? 1 : 0) << run.err;

    const std::vector<ChangeRecord> records = Records();
    // ASSERT, since records[0] is read next; a failure here also ends the cases that follow.
    ASSERT_EQ(records.size(), 1u);
    const ChangeRecord& record = records[0];
    EXPECT_EQ(record.program, "flox-service");
    // Written out in full, so it has to be changed together with the version the program reports.
    EXPECT_EQ(record.version, "V1.0.4");
    EXPECT_EQ(record.command, c.command[1]);
    EXPECT_EQ(record.driveNumber, std::stoi(c.command[0].substr(8)));
    EXPECT_EQ(record.serial, c.serial);
    EXPECT_EQ(record.bus, c.bus);
    // The revision that ran before the command, so a successful update still records M5A10R03 here
    // and M5A10R04 as its target.
    EXPECT_EQ(record.revisionBefore, c.bus == "nvme" ? "M5A10R03" : "N1550X07");
    EXPECT_EQ(record.outcome, c.stage ? ChangeOutcome::Failure : ChangeOutcome::Success);
    EXPECT_EQ(record.stage, c.stage);
    // A reason and a stage come together or not at all.
    EXPECT_EQ(record.reason.has_value(), c.stage.has_value());
    EXPECT_EQ(record.targetRevision, c.target);
    EXPECT_EQ(record.imageSha256.has_value(), c.command[1] == "nvme-update");
    EXPECT_EQ(record.newRevisionRunning, c.running);
    EXPECT_EQ(record.powerCycles, c.powerCycles);
    EXPECT_EQ(record.powerOnHours, c.powerOnHours);
    // The file is read again as text because Records() returns parsed records, which would not
    // show a field that is misnamed or superfluous in the JSON itself.
    std::ifstream lines(history);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(testing::SchemaViolations(schema, nlohmann::json::parse(line)), std::vector<std::string> {}) << line;
    }
  }
}

TEST_F(ServiceHistory, AFirmwareImageTheDriveRefusesIsRecordedAsAFailureWithItsDigest) {
  const std::string file = Out("not-an-image.bin");
  std::ofstream(file, std::ios::binary) << std::string(8192, 'J');
  const ProgramRun run = Service(Machine(kDemo), {"--drive=8", "nvme-update", file, "--yes", HistoryOption()});
  EXPECT_EQ(run.status, 1) << run.err;

  const std::vector<ChangeRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const ChangeRecord& record = records[0];
  EXPECT_EQ(record.outcome, ChangeOutcome::Failure);
  EXPECT_EQ(record.stage, "download");
  EXPECT_EQ(record.reason,
            "the firmware update failed: firmware revision still M5A10R03; image SHA-256 " + *record.imageSha256);
  // The expected digest is computed from the bytes on disk, independently of the program.
  const std::string image = Read(file);
  EXPECT_EQ(record.imageSha256,
            platform::Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size())));
  EXPECT_EQ(record.imageLength, 8192u);
  EXPECT_EQ(record.targetRevision, std::nullopt) << "the controller never said what the image holds";
  EXPECT_FALSE(record.newRevisionRunning);
}

// The history is never removed between these runs, so its absence after each one also covers the
// runs before it.
TEST_F(ServiceHistory, CommandsThatChangeNothingLeaveNoRecord) {
  const std::string demo = Machine(kDemo);
  const std::vector<std::vector<std::string>> nothing {
      {},
      {"--drive=8", "nvme-apst"},
      {"--drive=8", "nvme-smart"},
      {"--drive=0", "backup", Out("b.csv")},
      // Refused before the drive hears of it.
      {"--drive=8", "nvme-update", Out("missing.bin"), "--yes"},
      {"--drive=0", "nvme-apst", "off", "--yes"},
  };
  // Taken by value, since the history option is added to each list.
  for (std::vector<std::string> arguments : nothing) {
    SCOPED_TRACE(arguments.empty() ? "listing" : arguments[1]);
    arguments.push_back(HistoryOption());
    // The exit code is left unchecked because the list mixes commands that succeed with commands
    // that are refused.
    Service(demo, arguments);
    EXPECT_FALSE(std::filesystem::exists(history));
  }
  // Not confirmed: nothing was sent.
  const ProgramRun declined = Service(demo, {"--drive=0", "set-serial", "X", HistoryOption()}, "no\n");
  EXPECT_EQ(declined.status, 1);
  EXPECT_FALSE(std::filesystem::exists(history));
}

// The steps build on each other: the runs that must leave no file come before the run that creates
// it, both for the default history and for the named one.
TEST_F(ServiceHistory, TheHistoryIsChosenOrSkippedAsInFloxAndOneThatCannotBeWrittenIsSaid) {
  const std::string sata = Machine(kSata);
  const std::vector<std::string> change {"--drive=0", "set-serial", "NEWSERIAL", "--yes"};
  // A copy of the program of its own, so that its default history is this test's alone.
  const std::filesystem::path bin = program.folder() / "bin";
  std::filesystem::create_directory(bin);
  std::filesystem::copy_file(FLOX_SERVICE_BINARY, bin / "flox-service");
  const testing::FloxProgram copy((bin / "flox-service").string());
  // Without a history option the file is kept in the folder of the program itself, here the
  // copy's.
  const std::filesystem::path beside = bin / "history.jsonl";
  for (const char* skip : {"--no-history", "/no-history"}) {
    std::vector<std::string> arguments {sata, "--fast", LogOption(), skip};
    arguments.insert(arguments.end(), change.begin(), change.end());
    EXPECT_EQ(copy.Run(arguments).status, 0);
    EXPECT_FALSE(std::filesystem::exists(beside)) << skip;
  }
  std::vector<std::string> byDefault {sata, "--fast", LogOption()};
  byDefault.insert(byDefault.end(), change.begin(), change.end());
  EXPECT_EQ(copy.Run(byDefault).status, 0);
  EXPECT_EQ(ReadChangeHistory(beside.wstring()).records.size(), 1u);

  // The contradiction is a mistake on the command line, so it ends with 2 and no history is begun.
  std::vector<std::string> both = change;
  both.insert(both.end(), {"--no-history", HistoryOption()});
  const ProgramRun refused = Service(sata, both);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--no-history and --history-file= contradict each other"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(history));

  // flox's other spelling, before the command or after it.
  std::vector<std::string> slash = change;
  // Puts the option before the command, while the other runs here name it behind.
  slash.insert(slash.begin(), "/history-file=" + history.string());
  EXPECT_EQ(Service(sata, slash).status, 0);
  EXPECT_EQ(Records().size(), 1u);

  // The parent folder does not exist, so the file cannot be opened for writing.
  const std::filesystem::path missing = program.folder() / "no-such-folder" / "history.jsonl";
  std::vector<std::string> lost = change;
  lost.push_back("--history-file=" + missing.string());
  const ProgramRun run = Service(sata, lost);
  EXPECT_EQ(run.status, 0) << "the drive was changed all the same";
  // One change makes one record, hence 1 of 1. The same sentence must reach standard error and the
  // log.
  const std::string said = "the change history " + missing.string() +
                           " could not be written (No such file or directory): 1 of 1 records are lost";
  EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  bool logged = false;
  for (const std::string& message : program.LogMessages(program.folder() / "service.txt")) {
    // Looks for the sentence inside each message, so that a level and program name in front of it
    // do not matter.
    logged = logged || message.find(said) != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// The record flox-service leaves is the one flox --verify judges an NVMe drive by: an image
// taken for the next reset waits for a power cycle, and runs after the machine's restart.
TEST_F(ServiceHistory, AnNvmeUpdateIsVerifiedAfterTheRestart) {
  const std::string machine =
      Machine(kDemo, 8, [](nlohmann::json& drive) { drive["nvme"]["activate_without_reset"] = false; });
  // Saves to the file the machine was loaded from. Update, verification and restart are separate
  // processes, and this file is how the pending firmware passes from one to the next.
  const std::string saved = "--save-machine=" + (program.folder() / "machine.json").string();
  const std::string image = Image("M5A10R04");
  ASSERT_EQ(Service(machine, {saved, "--drive=8", "nvme-update", image, "--yes", HistoryOption()}).status, 0);

  const testing::FloxProgram flox;
  const std::string report = (program.folder() / "verify.json").string();
  // Runs flox --verify and pairs its exit code with the verdict on the updated drive. Both calls
  // write the same report path, and "no row" makes a drive missing from the report show up as a
  // plain mismatch.
  auto verify = [&] {
    const ProgramRun run = flox.Run({machine, saved, "--fast", "/s", "--verify", HistoryOption(), "/report=" + report,
                                     "/log=" + (program.folder() / "verify.txt").string()});
    const nlohmann::json rows = nlohmann::json::parse(std::ifstream(report))["drives"];
    for (const nlohmann::json& row : rows) {
      if (row["serial"] == "VXM000000108") return std::pair(run.status, row["verdict"].get<std::string>());
    }
    return std::pair(run.status, std::string("no row"));
  };
  // Has to come before the restart: exit code 5 goes with the update still waiting, and 0 with the
  // verified one afterwards.
  EXPECT_EQ(verify(), std::pair(5, std::string("waiting_for_power_cycle")));
  // Restarts the machine saved on disk, so that the second verification loads one on which the new
  // revision runs.
  const ProgramRun restart =
      testing::FloxProgram(FLOX_MACHINE_BINARY).Run({"restart", (program.folder() / "machine.json").string()});
  ASSERT_EQ(restart.status, 0) << restart.err;
  EXPECT_EQ(verify(), std::pair(0, std::string("verified")));
}

}  // namespace
}  // namespace flox
