// The restart after an update, through the programs a person runs: flox updates drives
// that start their new firmware only after a restart, flox-machine restarts the machine,
// and the next flox run sees the new revision (or, on a drive whose image fails at boot,
// the old one) with the power cycle counted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>

#include "FloxProgram.h"

namespace flox {
namespace {

using testing::FloxProgram;
using testing::ProgramRun;

// Drive 0 waits for the restart, drive 1 too but its image fails at boot, and the member
// of the RAID set behind drive 9 waits as well.
constexpr const char* kMachine = R"({
  "drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "WAITS", "firmware": "N1550X07",
     "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDEA00 ",
     "smart": {"attributes": [{"id": 9, "raw": 100}, {"id": 12, "raw": 5}]},
     "faults": {"activation_deferred": true}},
    {"number": 1, "model": "Varnex QX211 SATA 512GB", "serial": "REVERTS", "firmware": "N1550X07",
     "sectors": 1000215216, "form_factor": 7, "ppid_text": "KR0PN1234567890ABCDFA00 ",
     "smart": {"attributes": [{"id": 12, "raw": 7}]},
     "faults": {"activation_deferred": true, "reverts_on_restart": true}},
    {"number": 9, "bus_type": 8, "routes": [], "sectors": 250069680, "scsi": {"port": 2, "bus": 0}}
  ],
  "scsi_ports": [
    {"port": 2, "raid_type": 2, "drives": [
      {"sas_address": "5000c500a1b2c301", "model": "Varnex QX211 SATA 128GB", "serial": "MEMBER",
       "firmware": "N1550X07", "sectors": 250069680, "form_factor": 3,
       "smart": {"attributes": [{"id": 12, "raw": 3}]}, "faults": {"activation_deferred": true}}]}
  ]
})";

nlohmann::json ReadJson(const std::filesystem::path& path) { return nlohmann::json::parse(std::ifstream(path)); }

class MachineRestart : public ::testing::Test {
 protected:
  MachineRestart() { std::ofstream(machine) << kMachine; }

  // A run of flox on the machine that keeps what the drives now hold; its report.
  nlohmann::json Flox(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments {"/s",
                                        "--simulate=" + machine.string(),
                                        "--save-machine=" + machine.string(),
                                        "--fast",
                                        "/log=" + (program.folder() / "run.txt").string(),
                                        "/report=" + report.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    last = program.Run(arguments);
    return ReadJson(report);
  }

  // The revision IDENTIFY reported to the run, by serial number.
  static std::map<std::string, std::string> RevisionsBefore(const nlohmann::json& report) {
    std::map<std::string, std::string> revisions;
    for (const auto& drive : report["drives"]) revisions[drive["serial"]] = drive["firmware_before"];
    return revisions;
  }

  FloxProgram program;
  FloxProgram restarter {FLOX_MACHINE_BINARY};
  std::filesystem::path machine = program.folder() / "machine.json";
  std::filesystem::path report = program.folder() / "report.json";
  ProgramRun last;
};

TEST_F(MachineRestart, TheNewRevisionRunsAfterTheRestartAndAReverterComesBackOnTheOldOne) {
  const nlohmann::json updated = Flox({});
  ASSERT_EQ(last.status, 0) << last.out << last.err;
  ASSERT_EQ(updated["drives"].size(), 3u);
  for (const auto& drive : updated["drives"]) {
    EXPECT_EQ(drive["status"], "Success") << drive["serial"];
    EXPECT_EQ(drive["firmware_active"], false) << drive["serial"] << " runs the image only after a restart";
  }

  const ProgramRun restart = restarter.Run({"restart", machine.string()});
  ASSERT_EQ(restart.status, 0) << restart.err;
  EXPECT_EQ(restart.out,
            "drive 0: runs N1550X08 (was N1550X07), power cycles 6\n"
            "drive 1: runs N1550X07 (the new image N1550X08 failed its check at boot), power cycles 8\n"
            "port 2 member 5000c500a1b2c301: runs N1550X08 (was N1550X07), power cycles 4\n");

  // The next run sees through IDENTIFY what each drive runs now; it writes nothing.
  const nlohmann::json after = Flox({"--dry-run"});
  std::map<std::string, std::string> revisions = RevisionsBefore(after);
  EXPECT_EQ(revisions["WAITS"], "N1550X08");
  EXPECT_EQ(revisions["REVERTS"], "N1550X07");
  EXPECT_EQ(revisions["MEMBER"], "N1550X08");

  // The counts rose in the drives themselves, as the saved machine keeps them.
  const nlohmann::json saved = ReadJson(machine);
  EXPECT_EQ(saved["drives"][0]["smart"]["attributes"][1]["raw"], 6);
  EXPECT_EQ(saved["drives"][0]["smart"]["attributes"][0]["raw"], 100) << "a restart takes no hour";
  EXPECT_EQ(saved["drives"][1]["smart"]["attributes"][0]["raw"], 8);
  EXPECT_EQ(saved["scsi_ports"][0]["drives"][0]["smart"]["attributes"][0]["raw"], 4);
  EXPECT_FALSE(saved["drives"][0].contains("pending_firmware"));
}

TEST_F(MachineRestart, ABadFileOrAMachineInUseChangesNothing) {
  std::ofstream(program.folder() / "bad.json")
      << R"({"drives": [{"number": 0, "faults": {"reverts_on_restart": true}}]})";
  const ProgramRun bad = restarter.Run({"restart", (program.folder() / "bad.json").string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("drives[0].faults.reverts_on_restart: needs \"activation_deferred\": true"), std::string::npos)
      << bad.err;

  const ProgramRun usage = restarter.Run({"reboot", machine.string()});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("Usage: flox-machine restart FILE"), std::string::npos);

  // A flox run holds the machine (stopped in the middle of a download): the restart waits
  // for nobody and touches nothing.
  nlohmann::json stopping = nlohmann::json::parse(kMachine);
  stopping["drives"][0]["faults"]["stop_process_at_segment"] = 2;
  std::ofstream(machine) << stopping.dump();
  const std::string before = testing::ReadFile(machine);
  const pid_t run = program.Start({"/s", "--simulate=" + machine.string(), "--save-machine=" + machine.string(),
                                   "--fast", "/log=" + (program.folder() / "run.txt").string()});
  ASSERT_NE(run, 0);
  ASSERT_TRUE(FloxProgram::WaitUntilStopped(run));
  const ProgramRun held = restarter.Run({"restart", machine.string()});
  EXPECT_EQ(held.status, 1) << held.out << held.err;
  EXPECT_EQ(testing::ReadFile(machine), before);
  ::kill(run, SIGKILL);
  program.Finish(run);
}

}  // namespace
}  // namespace flox
