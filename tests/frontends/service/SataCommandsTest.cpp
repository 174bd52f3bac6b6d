// flox-service's commands for the maker's SATA drives when something goes wrong: every
// refusal or bad input ends with exit code 1, its reason in the log, no file, and the
// drive as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "frontends/service/ServiceFixture.h"

namespace flox {
namespace {

using testing::ProgramRun;

class FloxServiceSata : public testing::ServiceFixture {
 protected:
  // flox-service on a fresh copy of tests/frontends/machines/sata-refusals.json, saved after
  // the run, with a log of its own.
  ProgramRun OnMachine(std::vector<std::string> arguments) {
    std::filesystem::remove(Log());
    program.CopyMachine("sata-refusals.json");
    arguments.insert(arguments.begin(), {"--simulate=" + Machine(), "--save-machine=" + Machine(), "--fast",
                                         "--log=" + Log().string()});
    return program.Run(arguments);
  }
  std::string Machine() const { return (program.folder() / "sata-refusals.json").string(); }
  std::filesystem::path Log() const { return program.folder() / "sata.txt"; }
  nlohmann::json Saved() const { return nlohmann::json::parse(std::ifstream(Machine())); }
  static nlohmann::json Original() {
    return nlohmann::json::parse(std::ifstream(testing::SourcePath("tests/frontends/machines/sata-refusals.json")));
  }
  std::string Write(const char* name, const std::string& text) const {
    std::ofstream(Out(name), std::ios::binary) << text;
    return Out(name);
  }
};

TEST_F(FloxServiceSata, EveryFailureEndsWithOneItsReasonInTheLogNoFileAndTheDriveUnchanged) {
  const std::string identity = "PhyDiskNum,0\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000300\n";
  std::string sevenCounts = "EraseCounts,7\n";
  for (int i = 0; i < 7; ++i) sevenCounts += "EC," + std::to_string(i) + ",50\n";
  const std::string missingFolder = Out("no-such-folder/e.csv");
  const std::string unsupported = "This disk doesn't support this feature!!!";
  const std::string refusedCommand = "CMD(00ff) FAIL!! : ErrorCode(5),GetLastError(0)";
  const std::string refused = ") refused, nothing was written: ";
  struct Case {
    std::vector<std::string> arguments;
    std::string log;     // a line of the log (or its start when it ends in "...")
    std::string output;  // a file that must not exist afterwards
  };
  const std::vector<Case> cases {
      {{"--drive=1", "smart-csv", Out("s1.csv")}, "[ERROR] GetSTDFALog_SMART : GetSMARTInfo retrun FALSE !!!", Out("s1.csv")},
      {{"--drive=2", "smart-csv", Out("s2.csv")}, "[ERROR] GetSTDFALog_SMART : GetSMARTInfo retrun FALSE !!!", Out("s2.csv")},
      {{"--drive=3", "smart-csv", Out("s3.csv")}, refusedCommand, Out("s3.csv")},
      {{"--drive=0", "smart-ext-csv", Out("x.csv")}, "[ERROR][CDiskSataVarnexBase::GetVarnexSMARTLog] " + unsupported,
       Out("x.csv")},
      {{"--drive=0", "smart-ext-bin", Out("x.bin")}, "[ERROR][CDiskSataVarnexBase::GetVarnexSMARTLog] " + unsupported,
       Out("x.bin")},
      {{"--drive=3", "error-log", Out("e.csv")}, "[ERROR]GetSTDFALog_ErrLogs :  GetPEErrorLog() return FALSE !!!",
       Out("e.csv")},
      {{"--drive=3", "pe-count", Out("p.csv")}, refusedCommand, Out("p.csv")},
      {{"--drive=3", "defects", "--type=0", Out("d.csv")}, refusedCommand, Out("d.csv")},
      {{"--drive=3", "dev-info"}, refusedCommand, ""},
      {{"--drive=0", "error-log", missingFolder},
       "[ERROR][flox-service] cannot write " + missingFolder + ": no such folder, or a folder of that name", missingFolder},
      {{"--drive=0", "pe-count", program.folder().string()}, "[ERROR][flox-service] cannot write ...", ""},
      {{"--drive=0", "vth", "--blocks=1-2", "--word-lines=0-3"},
       "[ERROR][flox-service] vth: drive 0 (Varnex QX211 SATA 256GB, VX2110000300) is not a QX301 ...", ""},
      {{"--drive=0", "uart", "0", "1", Out("u.txt")},
       "[ERROR][flox-service] uart: drive 0 (Varnex QX211 SATA 256GB, VX2110000300) is not a QX301 ...", Out("u.txt")},
      {{"--drive=0", "restore", Out("missing.csv"), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo-2211]File(" + Out("missing.csv") + ") opening failed!!!", ""},
      {{"--drive=0", "restore", Write("empty.csv", ""), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("empty.csv") + refused + "the file is empty", ""},
      {{"--drive=0", "set-pe-counts", Write("letters.csv", identity + "EraseCounts,8\nEC,0,x\n"), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("letters.csv") + refused +
           "line 5: the erase count of block 0 is not a number (EC,0,x)",
       ""},
      {{"--drive=0", "restore", Write("negative.csv", "PhyDiskNum,-1\n" + identity.substr(13)), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("negative.csv") + refused +
           "line 1: the drive number is negative (PhyDiskNum,-1)",
       ""},
      {{"--drive=0", "restore", Write("short.csv", identity + "EraseCounts,8\n" + sevenCounts.substr(14)), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("short.csv") + refused +
           "line 11: the file ends after 7 of the 8 erase counts it announces (EC,6,50)",
       ""},
      {{"--drive=0", "restore", Write("seven.csv", identity + sevenCounts), "--yes"},
       "[ERROR][CDiskSataVarnexBase::SetPECounts-411] Check Erasecount(7)", ""},
      {{"--drive=0", "set-pe-counts", Out("seven.csv"), "--yes"},
       "[ERROR][CDiskSataVarnexBase::SetPECounts-411] Check Erasecount(7)", ""},
      {{"--drive=0", "set-pe-counts", Write("identity.csv", identity), "--yes"},
       "[ERROR][flox-service] " + Out("identity.csv") + " holds no erase counts", ""},
  };
  for (const Case& c : cases) {
    const std::string name = c.arguments[1];
    const ProgramRun run = OnMachine(c.arguments);
    EXPECT_EQ(run.status, 1) << name << '\n' << run.err;
    EXPECT_NE(run.err.find("flox-service: "), std::string::npos) << name;
    const std::vector<std::string> log = program.LogMessages(Log());
    const bool prefix = c.log.ends_with("...");
    const std::string wanted = prefix ? c.log.substr(0, c.log.size() - 3) : c.log;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const std::string& line) { return prefix ? line.starts_with(wanted) : line == wanted; }))
        << name << ": no line " << c.log << " in\n" << testing::ReadFile(Log());
    if (!c.output.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.output)) << name;
    }
    EXPECT_EQ(Saved()["drives"], Original()["drives"]) << name;
  }
}

TEST_F(FloxServiceSata, ADriveOfAnotherKindIsRefusedInTheLogToo) {
  const ProgramRun run = program.Run({Demo(), "--fast", LogOption(), "--drive=8", "version"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> log = program.LogMessages(program.folder() / "service.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with("[ERROR][flox-service] version: drive 8 (")) << log.back();
  EXPECT_NE(log.back().find(") is not one of the maker's SATA drives"), std::string::npos) << log.back();
}

TEST_F(FloxServiceSata, ABackupWithCommasInTheSerialNumberGivesTheSameDriveBack) {
  ASSERT_EQ(OnMachine({"--drive=0", "set-serial", "VX,21,00", "--yes"}).status, 0);
  const auto run = [this](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--simulate=" + Machine(), "--save-machine=" + Machine(), "--fast",
                                         "--log=" + Log().string()});
    return program.Run(arguments);
  };
  ProgramRun backup = run({"--drive=0", "backup"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  const std::string path = backup.out.substr(6, backup.out.size() - 7);  // "Wrote PATH\n"
  const std::string copy = Out("backup.csv");
  std::filesystem::copy_file(path, copy);
  std::filesystem::remove(path);
  const nlohmann::json before = Saved()["drives"][0];
  ASSERT_EQ(before["serial"], "VX,21,00");

  ASSERT_EQ(run({"--drive=0", "set-serial", "LOST", "--yes"}).status, 0);
  ASSERT_EQ(run({"--drive=0", "set-pe-counts", Write("worn.csv", "PhyDiskNum,0\nSerialNumber,LOST\nModelName,M\n"
                                                                  "EraseCounts,8\nEC,0,9\nEC,1,9\nEC,2,9\nEC,3,9\n"
                                                                  "EC,4,9\nEC,5,9\nEC,6,9\nEC,7,9\n"),
                 "--yes"})
                .status,
            0);
  const ProgramRun restore = run({"--drive=0", "restore", copy, "--yes", "--replace-identity"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(Saved()["drives"][0], before);
}

}  // namespace
}  // namespace flox
