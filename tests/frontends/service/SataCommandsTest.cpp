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
    arguments.insert(arguments.begin(),
                     {"--simulate=" + Machine(), "--save-machine=" + Machine(), "--fast", "--log=" + Log().string()});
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
  // The same on the machine as it was saved by the run before.
  ProgramRun Again(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"--simulate=" + Machine(), "--save-machine=" + Machine(), "--fast", "--log=" + Log().string()});
    return program.Run(arguments);
  }
  // A fresh copy of the machine whose drive 0 has these vendor settings added.
  nlohmann::json EditDriveZero(const nlohmann::json& vendor) {
    nlohmann::json machine = Original();
    for (const auto& [key, value] : vendor.items()) machine["drives"][0]["vendor"][key] = value;
    std::ofstream(Machine()) << machine.dump(2);
    std::filesystem::remove(Log());
    return machine;
  }
  static std::string EightCounts(int value) {
    std::string text = "EraseCounts,8\n";
    for (int i = 0; i < 8; ++i) text += "EC," + std::to_string(i) + "," + std::to_string(value) + "\n";
    return text;
  }
  bool Logged(const std::string& line) const {
    const std::vector<std::string> log = program.LogMessages(Log());
    return std::find(log.begin(), log.end(), line) != log.end();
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
  std::vector<Case> cases {
      {{"--drive=1", "smart-csv", Out("s1.csv")},
       "[ERROR] GetSTDFALog_SMART : GetSMARTInfo retrun FALSE !!!",
       Out("s1.csv")},
      {{"--drive=2", "smart-csv", Out("s2.csv")},
       "[ERROR] GetSTDFALog_SMART : GetSMARTInfo retrun FALSE !!!",
       Out("s2.csv")},
      {{"--drive=3", "smart-csv", Out("s3.csv")}, refusedCommand, Out("s3.csv")},
      {{"--drive=0", "smart-ext-csv", Out("x.csv")},
       "[ERROR][CDiskSataVarnexBase::GetVarnexSMARTLog] " + unsupported,
       Out("x.csv")},
      {{"--drive=0", "smart-ext-bin", Out("x.bin")},
       "[ERROR][CDiskSataVarnexBase::GetVarnexSMARTLog] " + unsupported,
       Out("x.bin")},
      {{"--drive=3", "error-log", Out("e.csv")},
       "[ERROR]GetSTDFALog_ErrLogs :  GetPEErrorLog() return FALSE !!!",
       Out("e.csv")},
      {{"--drive=3", "pe-count", Out("p.csv")}, refusedCommand, Out("p.csv")},
      {{"--drive=3", "defects", "--type=0", Out("d.csv")}, refusedCommand, Out("d.csv")},
      {{"--drive=3", "dev-info"}, refusedCommand, ""},
      {{"--drive=0", "error-log", missingFolder},
       "[ERROR][flox-service] " + missingFolder + ": its folder does not exist",
       missingFolder},
      {{"--drive=0", "pe-count", program.folder().string()},
       "[ERROR][flox-service] " + program.folder().string() + ": is a folder, not a file",
       ""},
      {{"--drive=0", "backup", missingFolder},
       "[ERROR][flox-service] " + missingFolder + ": its folder does not exist",
       missingFolder},
      {{"--drive=0", "vth", "--blocks=1-2", "--word-lines=0-3"},
       "[ERROR][flox-service] vth: drive 0 (Varnex QX211 SATA 256GB, VX2110000300) is not a QX301 ...",
       ""},
      {{"--drive=0", "uart", "0", "1", Out("u.txt")},
       "[ERROR][flox-service] uart: drive 0 (Varnex QX211 SATA 256GB, VX2110000300) is not a QX301 ...",
       Out("u.txt")},
      {{"--drive=0", "restore", Out("missing.csv"), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo-2211]File(" + Out("missing.csv") + ") opening failed!!!",
       ""},
      {{"--drive=0", "restore", Write("empty.csv", ""), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("empty.csv") + refused + "the file is empty",
       ""},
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
       "[ERROR][CDiskSataVarnexBase::SetPECounts-411] Check Erasecount(7)",
       ""},
      {{"--drive=0", "set-pe-counts", Out("seven.csv"), "--yes"},
       "[ERROR][CDiskSataVarnexBase::SetPECounts-411] Check Erasecount(7)",
       ""},
      // A backup is whole, as the backup writes it, or it is not written at all.
      {{"--drive=0", "restore", Write("identity.csv", identity), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("identity.csv") + refused +
           "line 3: the file ends here, without the EraseCounts line that every backup holds "
           "(SerialNumber,VX2110000300)",
       ""},
      {{"--drive=0", "set-pe-counts",
        Write("nomodel.csv", "PhyDiskNum,0\nSerialNumber,VX2110000300\n" + EightCounts(9)), "--yes"},
       "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out("nomodel.csv") + refused +
           "line 11: the file ends here, without the ModelName line that every backup holds (EC,7,9)",
       ""},
      {{"--drive=0", "restore", Write("zero.csv", identity + "EraseCounts,0\n"), "--yes"},
       "[ERROR][flox-service] " + Out("zero.csv") +
           " holds no erase counts (EraseCounts,0: the drive refused them when "
           "the backup was taken). Add --identity-only to write its serial number and model alone.",
       ""},
      {{"--drive=0", "set-pe-counts", Out("zero.csv"), "--yes"},
       "[ERROR][flox-service] " + Out("zero.csv") + " holds no erase counts",
       ""},
      {{"--drive=0", "restore", Write("counts.csv", identity + EightCounts(9)), "--identity-only", "--yes"},
       "[ERROR][flox-service] " + Out("counts.csv") +
           " holds erase counts, and a backup is written whole: "
           "--identity-only is only for a backup without them (EraseCounts,0)",
       ""},
  };
  // Serial numbers and models that the drive would store otherwise than the backup says.
  const struct {
    const char* file;
    std::string line;
    std::string reason;
  } stored[] = {
      {"blanks.csv", "SerialNumber,   ", "the serial number is only blanks, which the drive would store as none"},
      {"nul.csv", std::string("SerialNumber,VX\0X", 17),
       "the serial number holds a NUL byte at position 3, which ends it on the drive"},
      {"leading.csv", "SerialNumber, VX2110000300",
       "the serial number begins or ends with a blank, which the drive would not give back"},
      {"trailing.csv", "ModelName,Varnex QX211 SATA 256GB ",
       "the model name begins or ends with a blank, which the drive would not give back"},
      {"tick.csv", "SerialNumber,AB\u2713\u2713",
       "the serial number holds byte 0xE2 at position 3, which is not printable ASCII and would not be stored as it "
       "is"},
  };
  for (const auto& c : stored) {
    const bool serial = c.line.starts_with("Serial");
    const std::string text = "PhyDiskNum,0\n" +
                             (serial ? std::string("ModelName,Varnex QX211 SATA 256GB\n") : c.line + "\n") +
                             (serial ? c.line + "\n" : std::string("SerialNumber,VX2110000300\n")) + EightCounts(9);
    std::string shown = c.line;
    if (const std::size_t nul = shown.find('\0'); nul != std::string::npos) shown.replace(nul, 1, "\\x00");
    cases.push_back({{"--drive=0", "restore", Write(c.file, text), "--yes", "--replace-identity"},
                     "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Backup(" + Out(c.file) + refused + "line " +
                         (serial ? "3" : "2") + ": " + c.reason + " (" + shown + ")",
                     ""});
  }
  for (const Case& c : cases) {
    const std::string name = c.arguments[1];
    const ProgramRun run = OnMachine(c.arguments);
    EXPECT_EQ(run.status, 1) << name << '\n' << run.err;
    EXPECT_NE(run.err.find("flox-service: "), std::string::npos) << name;
    const std::vector<std::string> log = program.LogMessages(Log());
    const bool prefix = c.log.ends_with("...");
    const std::string wanted = prefix ? c.log.substr(0, c.log.size() - 3) : c.log;
    EXPECT_TRUE(
        std::any_of(log.begin(), log.end(),
                    [&](const std::string& line) { return prefix ? line.starts_with(wanted) : line == wanted; }))
        << name << ": no line " << c.log << " in\n"
        << testing::ReadFile(Log());
    if (!c.output.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.output)) << name;
    }
    EXPECT_EQ(Saved()["drives"], Original()["drives"]) << name;
  }
}

// A restore is three vendor writes (erase counts, serial number, model). Refused at any of
// them, it puts back what the drive had taken, and says what the drive holds now; when
// the put-back is refused too, the log names each field as it now is.
TEST_F(FloxServiceSata, ARestoreRefusedAtAnyWriteLeavesTheDriveAsItWasOrSaysWhatItNowHolds) {
  constexpr int kCounts = 0xF018, kSerial = 0xE002, kModel = 0xE004;
  const std::string backup =
      Write("other.csv", "PhyDiskNum,0\nModelName,Varnex QX211 SATA 512GB\nSerialNumber,NEWSERIAL\n" + EightCounts(77));
  const std::string holds = "[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] The restore stopped at the ";
  const std::string before =
      "the drive holds what it held before: the erase counts it had (as before), serial number "
      "\"VX2110000300\" (as before), model name \"Varnex QX211 SATA 256GB\" (as before)";
  struct Case {
    const char* name;
    nlohmann::json vendor;    // added to drive 0's vendor settings
    std::string refused;      // the write that failed
    std::string state;        // what the drive holds afterwards, in the log and on stderr
    std::string describedAs;  // the drive as the failure names it
    nlohmann::json changed;   // what the saved drive 0 holds that it did not before
  };
  const std::vector<Case> cases {
      {"erase counts refused",
       {{"abort", {kCounts}}},
       "erase counts",
       before,
       "VX2110000300",
       nlohmann::json::object()},
      {"serial refused", {{"abort", {kSerial}}}, "serial number", before, "VX2110000300", nlohmann::json::object()},
      {"model refused", {{"abort", {kModel}}}, "model name", before, "VX2110000300", nlohmann::json::object()},
      {"model refused, then the serial put-back",
       {{"abort", {kModel}}, {"abort_after", {{{"code", kSerial}, {"accepted", 1}}}}},
       "model name",
       "the drive now holds the erase counts it had (as before), serial number \"NEWSERIAL\" (new, from the backup), "
       "model name \"Varnex QX211 SATA 256GB\" (as before)",
       "NEWSERIAL",
       {{"serial", "NEWSERIAL"}}},
      {"model refused, then the erase-count put-back",
       {{"abort", {kModel}}, {"abort_after", {{{"code", kCounts}, {"accepted", 1}}}}},
       "model name",
       "the drive now holds the erase counts of the backup (new), serial number \"VX2110000300\" (as before), model "
       "name \"Varnex QX211 SATA 256GB\" (as before)",
       "VX2110000300",
       {{"vendor", {{"erase_counts", std::vector<int>(8, 77)}}}}},
  };
  for (const Case& c : cases) {
    nlohmann::json expected = EditDriveZero(c.vendor);
    expected["drives"][0].merge_patch(c.changed);
    const ProgramRun run = Again({"--drive=0", "restore", backup, "--yes", "--replace-identity"});
    EXPECT_EQ(run.status, 1) << c.name << '\n' << run.err;
    EXPECT_NE(run.err.find("restoring the backup failed on drive 0 (Varnex QX211 SATA 256GB, " + c.describedAs +
                           "): writing the " + c.refused + " failed; " + c.state + " (details in the log)"),
              std::string::npos)
        << c.name << '\n'
        << run.err;
    EXPECT_TRUE(Logged(holds + c.refused + "; " + c.state)) << c.name << '\n' << testing::ReadFile(Log());
    EXPECT_EQ(Saved(), expected) << c.name;
  }
  // The put-backs are logged one by one.
  EXPECT_TRUE(
      Logged("[ERROR][CDiskSataVarnexBase::RestoreDiskInfo] Putting back the erase counts failed: the drive "
             "keeps those of the backup"));
  EXPECT_TRUE(
      Logged("[INFO][CDiskSataVarnexBase::ChangeSerialNumber-2332] Disks serial number(NEWSERIAL) will be "
             "changed to (VX2110000300)"));
  EXPECT_TRUE(Logged("[INFO][CDiskSataVarnexBase::RestoreDiskInfo] The serial number was put back (VX2110000300)"));

  // set-pe-counts is one write: refused, the drive keeps its counts.
  const nlohmann::json machine = EditDriveZero({{"abort", {kCounts}}});
  const ProgramRun run = Again({"--drive=0", "set-pe-counts",
                                Write("mine.csv",
                                      "PhyDiskNum,0\nModelName,Varnex QX211 "
                                      "SATA 256GB\nSerialNumber,VX2110000300\n" +
                                          EightCounts(77)),
                                "--yes"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("writing the erase counts failed on drive 0 (Varnex QX211 SATA 256GB, VX2110000300): writing "
                         "the erase counts failed; the drive holds what it held before: the erase counts it had (as "
                         "before)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Saved(), machine);
}

// A restore that would take the drive out of the drive catalog asks for the option that
// set-model asks for; and a drive the tool made unknown is still reached, by its serial
// number, by restore and set-model, so that the mistake can be undone.
TEST_F(FloxServiceSata, ARestoreThatWouldMakeTheDriveUnknownNeedsTheOptionAndCanBeUndone) {
  program.CopyMachine("sata-refusals.json");
  const nlohmann::json original = Saved();
  const std::string own =
      "PhyDiskNum,0\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000300\n"
      "EraseCounts,8\nEC,0,3\nEC,1,1\nEC,2,4\nEC,3,1\nEC,4,5\nEC,5,9\nEC,6,2\nEC,7,6\n";
  const std::string good = Write("good.csv", own);
  const std::string unknown = Write("unknown.csv",
                                    "PhyDiskNum,0\nModelName,Other Maker 1TB\nSerialNumber,VX2110000300\n"
                                    "EraseCounts,8\nEC,0,3\nEC,1,1\nEC,2,4\nEC,3,1\nEC,4,5\nEC,5,9\n"
                                    "EC,6,2\nEC,7,6\n");
  ProgramRun run = Again({"--drive=0", "restore", unknown, "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the drive catalog does not know the model name \"Other Maker 1TB\""), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Add --allow-unknown-model if that is meant; nothing was sent"), std::string::npos) << run.err;
  EXPECT_EQ(Saved(), original);

  run = Again({"--drive=0", "restore", unknown, "--allow-unknown-model", "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Saved()["drives"][0]["model"], "Other Maker 1TB");

  // Named by number, the unknown drive is out of the maker commands' reach; by its serial
  // number, restore and set-model give it back a name the catalog knows, and nothing else.
  run = Again({"--drive=0", "restore", good, "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is not one of the maker's SATA drives"), std::string::npos) << run.err;
  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } refused[] = {
      {{"set-model", "Still Unknown", "--allow-unknown-model"}, "takes back only a model name the catalog knows"},
      {{"restore", unknown, "--allow-unknown-model"}, "does not give it back a model name the catalog knows"},
      {{"restore",
        Write("other.csv",
              "PhyDiskNum,1\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000301\n" + EightCounts(1)),
        "--replace-identity"},
       "only a backup of its own gives it back its identity"},
      {{"version"}, "is not one of the maker's SATA drives"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> arguments {"--serial=VX2110000300"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back("--yes");
    run = Again(arguments);
    EXPECT_EQ(run.status, 1) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(Saved()["drives"][0]["model"], "Other Maker 1TB") << c.reason;
  }
  run = Again({"--serial=VX2110000300", "restore", good, "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("is not in the drive catalog; named by its serial number, restore treats it as one of the "
                         "maker's SATA drives"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Saved(), original);

  ASSERT_EQ(Again({"--drive=0", "set-model", "Other Maker 1TB", "--allow-unknown-model", "--yes"}).status, 0);
  run = Again({"--serial=VX2110000300", "set-model", "Varnex QX211 SATA 256GB", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Saved(), original);
}

// The backup of a drive that refused its erase counts holds "EraseCounts,0": its identity is
// written back only when asked for by name, and the drive's erase counts stay.
TEST_F(FloxServiceSata, ABackupWithoutEraseCountsGivesBackTheIdentityOnlyWhenAskedFor) {
  program.CopyMachine("sata-refusals.json");
  ASSERT_EQ(Again({"--drive=0", "set-serial", "LOST", "--yes"}).status, 0);
  const std::string zero = Write("zero.csv",
                                 "PhyDiskNum,0\nModelName,Varnex QX211 SATA 256GB\nSerialNumber,VX2110000300\n"
                                 "EraseCounts,0\n");
  const ProgramRun run = Again({"--drive=0", "restore", zero, "--identity-only", "--replace-identity", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Saved(), Original());
}

// A drive in boot mode has no customer code to read: it keeps the factory's, and the
// exports that name attributes by it run.
TEST_F(FloxServiceSata, ADriveInBootModeKeepsTheFactoryCustomerCodeAndExports) {
  nlohmann::json machine = Original();
  machine["drives"][0]["model"] = "VARNEX SATABOOT";
  std::ofstream(Machine()) << machine.dump(2);
  ProgramRun run = Again({"--drive=0", "smart-csv", Out("boot.csv")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Read(Out("boot.csv")).starts_with("id,name,value,normalized,worst,flag,threshold\r\n9,"))
      << Read(Out("boot.csv"));
  run = Again({"--drive=0", "dev-info"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.out.starts_with("Wrote ")) << run.out;
  const std::string path = run.out.substr(6, run.out.size() - 7);
  EXPECT_NE(Read(path).find("4,VU_OEM_CUSTOMER,NORDA\r\n"), std::string::npos);
  std::filesystem::remove(path);
  const std::vector<std::string> log = program.LogMessages(Log());
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("CustomerCode") != std::string::npos;
  })) << testing::ReadFile(Log());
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
    arguments.insert(arguments.begin(),
                     {"--simulate=" + Machine(), "--save-machine=" + Machine(), "--fast", "--log=" + Log().string()});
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
  ASSERT_EQ(run({"--drive=0", "set-pe-counts",
                 Write("worn.csv",
                       "PhyDiskNum,0\nSerialNumber,LOST\nModelName,M\n"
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
