// Which record a check judges each drive by, which drives it shows, and the one exit code
// the verdicts give.
#include <gtest/gtest.h>

#include "app/VerifyRun.h"

namespace flox {
namespace {

// The time is made from serial and power cycles, such as A@3. A test can then tell from a row's
// recordTime which of several records for the same serial was chosen.
ChangeRecord Record(const std::string& serial, const std::string& target, std::uint64_t cycles,
                    const std::string& host = "here", const std::string& command = "update") {
  ChangeRecord record;
  record.host = host;
  record.command = command;
  record.serial = serial;
  record.revisionBefore = "N1550X07";
  record.targetRevision = target;
  record.powerCycles = cycles;
  record.time = serial + "@" + std::to_string(cycles);
  return record;
}

// The updatable flag decides whether a drive that has no record is listed at all, so a drive the
// tool cannot update has to pass false.
FoundDrive Found(int number, const std::string& serial, const std::string& revision, std::uint64_t cycles,
                 bool updatable = true) {
  FoundDrive drive;
  drive.driveNumber = number;
  drive.serial = serial;
  drive.revision = revision;
  drive.powerCycles = cycles;
  drive.updatable = updatable;
  return drive;
}

// The order of the rows is kept, so comparing the pairs also checks that found drives come first
// and missing ones after them.
std::vector<std::pair<std::string, VerifyVerdict>> Verdicts(const std::vector<VerifyRow>& rows) {
  std::vector<std::pair<std::string, VerifyVerdict>> verdicts;
  for (const VerifyRow& row : rows) verdicts.emplace_back(row.serial, row.verdict);
  return verdicts;
}

// Drive A shows the choice of record: the verify record at 4 cycles and the serial change at 9 are
// both later, yet A@3 is used because it is the last one of this host that sent firmware.
TEST(VerifyRun, EachDriveIsJudgedByTheLastUpdateOfThisHostAndAGoneDriveOnce) {
  ChangeRecord serialChange = Record("A", "", 9);
  serialChange.targetRevision.reset();  // set-serial and the like send no firmware
  ChangeRecord otherWwn = Record("B", "N1550X08", 2);
  otherWwn.wwn = "5000000000000001";
  const std::vector<ChangeRecord> history {
      Record("A", "N1550X06", 1),
      Record("A", "N1550X08", 3),                    // A's last update: judged by it
      Record("A", "N1550X08", 4, "here", "verify"),  // a check's own record changes nothing
      serialChange,                                  // nor does a change without firmware
      Record("C", "N1550X08", 1, "elsewhere"),       // another computer's drive
      Record("GONE", "N1550X08", 1),
      Record("GONE", "N1550X08", 2),
      otherWwn,
  };
  FoundDrive b = Found(2, "B", "N1550X07", 2);
  b.wwn = "5000000000000002";  // the same serial on another drive is not B's record
  // OTHER is not updatable and has no record, so it gets no row. C is updatable and gets one, but
  // its only record belongs to another host and does not count.
  const std::vector<VerifyRow> rows = JudgeFoundDrives(
      history, "here",
      {Found(0, "A", "N1550X07", 4), b, Found(3, "C", "N1550X08", 1), Found(4, "OTHER", "1.0", 1, false)});

  // B appears twice: the drive found has a different WWN from the recorded one, so it has no
  // history, and the recorded one is missing.
  EXPECT_EQ(Verdicts(rows), (std::vector<std::pair<std::string, VerifyVerdict>> {
                                {"A", VerifyVerdict::Reverted},
                                {"B", VerifyVerdict::NotInHistory},
                                {"C", VerifyVerdict::NotInHistory},
                                {"GONE", VerifyVerdict::Missing},
                                {"B", VerifyVerdict::Missing},
                            }));
  // Three cycles then and four now mean a restart took place, and A still runs the old revision,
  // hence Reverted.
  EXPECT_EQ(rows[0].recordTime, "A@3");
  EXPECT_EQ(rows[0].powerCyclesThen, 3u);
  EXPECT_EQ(rows[0].powerCyclesNow, 4u);
  // The two GONE records give one row, taken from the later one. It has no drive number because no
  // drive was found.
  EXPECT_EQ(rows[3].recordTime, "GONE@2");
  EXPECT_EQ(rows[3].driveNumber, std::nullopt);
  EXPECT_EQ(rows[4].wwn, "5000000000000001");
}

TEST(VerifyRun, TheExitCodeTellsTheWorstVerdictAndNothingToVerifyApart) {
  auto code = [](std::initializer_list<VerifyVerdict> verdicts) {
    std::vector<VerifyRow> rows;
    for (VerifyVerdict verdict : verdicts) {
      VerifyRow row;
      row.verdict = verdict;
      rows.push_back(row);
    }
    return VerifyExitCode(rows);
  };
  using V = VerifyVerdict;
  // The worst verdict wins: one that needs attention outranks waiting, and waiting outranks
  // verified. NotInHistory does not lower a verified result, but alone it counts like an empty
  // list.
  EXPECT_EQ(code({V::Verified, V::NotInHistory}), kExitVerified);
  EXPECT_EQ(code({V::Verified, V::WaitingForPowerCycle}), kExitWaitingForPowerCycle);
  EXPECT_EQ(code({V::WaitingForPowerCycle, V::Reverted}), kExitNeedsAttention);
  EXPECT_EQ(code({V::Verified, V::Failed}), kExitNeedsAttention);
  EXPECT_EQ(code({V::Missing}), kExitNeedsAttention);
  EXPECT_EQ(code({V::NotInHistory}), kExitNothingToVerify);
  EXPECT_EQ(code({}), kExitNothingToVerify);
}

}  // namespace
}  // namespace flox
