// The run as configuration management needs it: a dry run that writes nothing and says
// what a run would do, a run that leaves drives at their target revision alone, and a
// warning for SMART attributes past their thresholds in every kind of run.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppFixture.h"
#include "app/DriveList.h"
#include "app/LaunchOptions.h"
#include "app/ProcessState.h"
#include "app/RunSummary.h"

namespace flox {
namespace {

using testing::DriveText;
using testing::MachineJson;
using UpdateRunModes = testing::AppTest;

// Attribute 5 has fallen below its threshold; attribute 9 sits at a threshold of 0, which
// means it has none.
constexpr const char* kRetiredBlocksPastThreshold =
    "\"smart\": {\"attributes\": [{\"id\": 1, \"current\": 100, \"threshold\": 6}, "
    "{\"id\": 5, \"current\": 3, \"threshold\": 10}, {\"id\": 9, \"current\": 0, \"threshold\": 0}]}";

// The commands that change a drive: DOWNLOAD MICROCODE, STANDBY IMMEDIATE, WRITE LOG EXT.
constexpr std::uint8_t kWriteCommands[] = {0x92, 0xE0, 0x3F};

// Compares whole lines, so the expected text must carry its "[INFO] " or "[WARNING] " prefix and
// every character after it; a line that merely contains the text does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The three drives cover both outcomes of a check: SN0 and SN1 would be updated, SN1 with an
// attribute past its threshold, while SN2 aborts its SMART read (0xB0:0xD0) and cannot be. That
// split of two to one is what the message box must give.
TEST_F(UpdateRunModes, ADryRunChecksEveryTickedDriveWritesNothingAndSaysWhatWouldHappen) {
  DriveText worn {1, "SN1"};
  worn.extra = kRetiredBlocksPastThreshold;
  DriveText noSmart {2, "SN2"};
  noSmart.extra = "\"faults\": {\"abort\": [\"0xB0:0xD0\"]}";
  Load(MachineJson({DriveText {0, "SN0"}, worn, noSmart}));
  StartUp(L"--dry-run");

  EXPECT_EQ(window->RunUpdate(), 1);

  EXPECT_EQ(Cell(0, kColumnUpdate), L"Would update");
  EXPECT_EQ(Cell(0, kColumnHealth), L"Healthy Drive");
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Would update");
  EXPECT_EQ(Cell(1, kColumnHealth), L"Healthy Drive") << "the verdict does not weigh thresholds";
  EXPECT_EQ(Cell(2, kColumnUpdate), L"Fail");
  // The cell and the simulated drive are checked apart, since a row could show the old revision
  // after a write or a new one without it. The count of each write command must be 0 for the
  // failing drive as well.
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Cell(row, kColumnFw), L"N1550X07");
    EXPECT_EQ(Machine().Drive(row)->firmwareRevision(), "N1550X07");
    for (const std::uint8_t command : kWriteCommands) EXPECT_EQ(CommandsSent(row, command), 0) << row;
  }
  EXPECT_TRUE(window->CanTickRow(0)) << "a checked row may be ticked for the real run";

  const std::vector<std::string> lines = log.Messages();
  // The numbered "#n" lines are kept for drives that were really updated, so a dry run must leave
  // none behind for a script to count.
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_TRUE(HasLine(lines, "[INFO] Dry run: nothing is written to the drives"));
  EXPECT_TRUE(HasLine(lines, "[INFO] Dry run: drive 0 (SN0) would be updated from N1550X07 to N1550X08"));
  // Attribute 5 alone is named, as 3 <= 10. Attribute 1 stands at 100 against 6, and attribute 9,
  // though 0 <= 0 holds for it, is left out because a threshold of 0 is none.
  EXPECT_TRUE(HasLine(lines,
                      "[WARNING] Drive 1 (SN1): SMART attributes at or below their thresholds: "
                      "5 Retired Block Count (3 <= 10)"));

  const RunReport& report = window->Report();
  EXPECT_TRUE(report.dryRun);
  EXPECT_EQ(report.drives[1].thresholdCrossings->size(), 1u);
  EXPECT_EQ(report.drives[2].failureStage, FailureStage::Smart);
  // A SHA-256 digest has 32 bytes, written as 64 hex digits; the dry run must therefore have
  // picked and hashed the image without sending it.
  EXPECT_EQ(report.drives[0].imageSha256.size(), 64u);
  EXPECT_EQ(report.drives[0].imageSha256, report.drives[1].imageSha256) << "both take the 2.5-inch image";

  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text,
            L"Dry run, nothing was written: 2 drive(s) would be updated, 0 already current, 1 cannot be updated.");
  EXPECT_EQ(toolkit.messages[0].buttons, platform::MessageBoxButtons::Ok);
  // One drive that fails its check does not spoil the exit code as long as others could be
  // updated; the next test has none left and ends with 1.
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(UpdateRunModes, ADryRunInWhichNoDriveCanBeCheckedEndsWithOne) {
  DriveText noSmart {0, "SN0"};
  noSmart.extra = "\"faults\": {\"abort\": [\"0xB0:0xD0\"]}";
  Load(MachineJson({noSmart}));
  // Set before StartUp because the start-up does the silent run itself: the cell and the exit code
  // are read below without a call to RunUpdate.
  SilentMode() = 1;
  StartUp(L"/s --dry-run");
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Fail");
  EXPECT_EQ(CommandsSent(0, 0x92), 0);
  EXPECT_EQ(ExitCode(), 1);
}

// Three runs on one machine: the first brings drive 0 alone to the target, the second finds one
// current drive and one old one, the third finds both current.
TEST_F(UpdateRunModes, SkippingCurrentDrivesLeavesThemUnwrittenAndCountsThemAsNeither) {
  Load(MachineJson({DriveText {0, "SN0"}, DriveText {1, "SN1"}}));
  StartUp(L"--skip-current");
  window->OnListClick(1);  // only drive 0 goes to the target revision first
  window->RunUpdate();
  ASSERT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X08");
  // CommandsSent counts from the start of the test, so the downloads of the first run are noted
  // here and the second run must leave the number as it is.
  const int downloadsBefore = CommandsSent(0, 0x92);

  // A click toggles the tick, so this second one brings drive 1 back into the run beside drive 0.
  window->OnListClick(1);
  window->RunUpdate();

  EXPECT_EQ(Cell(0, kColumnUpdate), L"Current");
  EXPECT_EQ(Cell(0, kColumnHealth), L"Healthy Drive");
  EXPECT_EQ(CommandsSent(0, 0x92), downloadsBefore);
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Success");
  EXPECT_TRUE(HasLine(log.Messages(), "[INFO] Drive 0 (SN0) already runs N1550X08: not written"));
  // Numbering starts afresh with each run: SN0 was #1 in the first, and SN1 is #1 here rather than
  // #2.
  EXPECT_EQ(ResultLines().back(), "#1, SN1, KR0PN1234567890ABCDFA02 , Healthy Drive")
      << "the current drive takes no number";
  EXPECT_EQ(toolkit.messages.back().text,
            L"Done firmware update : Success(1).\nAlready at the target revision, not written: 1.");
  EXPECT_EQ(ExitCode(), 0);

  // Nothing left to write: the run changes nothing and still ends with 0.
  window->RunUpdate();
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Current");
  // Drive 0 was written in the first run and drive 1 in the second, so their download counts are
  // equal; writing just one of them again in the third run would part the two.
  EXPECT_EQ(CommandsSent(1, 0x92), CommandsSent(0, 0x92));
  EXPECT_EQ(toolkit.messages.back().text, L"Done firmware update : Current(2).");
  EXPECT_EQ(toolkit.messages.back().buttons, platform::MessageBoxButtons::Ok);
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(UpdateRunModes, ThresholdCrossingsAreWarnedAboutAfterARealUpdateWithTheVerdictUnchanged) {
  DriveText worn {0, "SN0"};
  worn.extra = kRetiredBlocksPastThreshold;
  Load(MachineJson({worn, DriveText {1, "SN1"}}));
  StartUp();
  window->RunUpdate();

  EXPECT_EQ(Cell(0, kColumnUpdate), L"Success");
  EXPECT_EQ(Cell(0, kColumnHealth), L"Healthy Drive");
  // All warnings are gathered and compared as a whole list, which also shows that drive 1, with
  // nothing past a threshold, adds no line of its own.
  std::vector<std::string> warnings;
  for (const std::string& line : log.Messages()) {
    if (line.starts_with("[WARNING]")) warnings.push_back(line);
  }
  EXPECT_EQ(warnings, std::vector<std::string> {"[WARNING] Drive 0 (SN0): SMART attributes at or below their "
                                                "thresholds: 5 Retired Block Count (3 <= 10)"});
  EXPECT_EQ(ResultLines().front(), "#1, SN0, KR0PN1234567890ABCDEA02 , Healthy Drive");
  // Present but empty means that the attributes were read and none had crossed.
  EXPECT_TRUE(window->Report().drives[1].thresholdCrossings->empty());
  EXPECT_EQ(ExitCode(), 0);
}

TEST(RunModeOptions, AreWholeTokensAsWrittenAndKnownToTheLauncher) {
  const struct {
    // The third row holds near misses: other letter case, a value after "=" and a prefix before
    // the dashes. None of them may switch an option on.
    const wchar_t* commandLine;
    bool dryRun;
    bool skipCurrent;
  } cases[] = {
      {L"/s --dry-run", true, false},
      {L"--skip-current /log=a.txt --dry-run", true, true},
      {L"--DRY-RUN --skip-current=1 x--dry-run", false, false},
      {L"", false, false},
  };
  for (const auto& c : cases) {
    const RunMode mode = RunModeFromCommandLine(c.commandLine);
    EXPECT_EQ(mode.dryRun, c.dryRun) << c.commandLine;
    EXPECT_EQ(mode.skipCurrent, c.skipCurrent) << c.commandLine;
  }
  EXPECT_EQ(ParseLaunchOptions({L"/s", L"--dry-run", L"--skip-current"}).Error, L"");
  // RunModeFromCommandLine passes over a token it does not match without complaint, so a mistyped
  // --dry-run would lead to a real run. The launcher's parser has to report the error instead.
  EXPECT_NE(ParseLaunchOptions({L"--dry-run=yes"}).Error, L"") << "a mistyped option is never taken for another";
  const std::wstring help = HelpText(L"flox");
  EXPECT_NE(help.find(L"--dry-run"), std::wstring::npos);
  EXPECT_NE(help.find(L"--skip-current"), std::wstring::npos);
}

}  // namespace
}  // namespace flox
