// The update run and its summary over small simulated machines.
#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"
#include "app/RunSummary.h"
#include "app/UpdateRun.h"
#include "platform/Platform.h"

namespace flox {
namespace {

using platform::MessageBoxButtons;
using testing::AppTest;
using testing::DriveText;
using testing::MachineJson;
using testing::SmartWithVerdictValues;

using UpdateRun = AppTest;

// Four drives take four paths through one run: 0 and 2 succeed with different images, 1 fails
// during the download, 3 succeeds but has worn SMART values. Row, drive number and bar index agree
// here, so Cell(n), Drive(n) and Bar(n) all speak of the same drive.
TEST_F(UpdateRun, EveryTickedDriveIsWrittenCheckedAndLoggedWithNumbersWithoutGaps) {
  // The serial holds printf directives on purpose. It must reach the log as the plain text
  // SN%d%s0, which would break if a serial were ever used as a format string.
  DriveText percent {0, "SN%d%s0"};
  DriveText failing {1, "SN1"};
  failing.extra = "\"faults\": {\"download_fail_at_segment\": 2}";
  DriveText m2 {2, "SN2", "Varnex QX211 SATA 512GB", 1000215216, 7};
  DriveText worn {3, "SN3", "Varnex QX211 SATA 1TB", 2000409264};
  // Wear changes only the health text. The drive still counts as a success, which is why the
  // summary below says Success(3) although one row reads Need to Replace.
  worn.extra = SmartWithVerdictValues(5, 5);
  Load(MachineJson({percent, failing, m2, worn}));
  StartUp();

  // The return value 1 says that a run took place, not that every drive succeeded: one of the four
  // fails here. With nothing ticked RunUpdate returns 0.
  EXPECT_EQ(window->RunUpdate(), 1);

  EXPECT_EQ(Cell(0, kColumnUpdate), L"Success");
  EXPECT_EQ(Cell(0, kColumnFw), L"N1550X08");
  EXPECT_EQ(Cell(0, kColumnHealth), L"Healthy Drive");
  EXPECT_EQ(Cell(0, kColumnPpid), testing::UpdatedPpid(0));
  // A download that fails leaves the old revision in the row and the health cell empty, because
  // the steps after the download are not reached.
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Fail");
  EXPECT_EQ(Cell(1, kColumnFw), L"N1550X07");
  EXPECT_EQ(Cell(1, kColumnHealth), L"");
  EXPECT_EQ(Cell(2, kColumnUpdate), L"Success");
  EXPECT_EQ(Cell(3, kColumnHealth), L"Need to Replace");

  // The number in a result line counts successes, not rows. Drive 1 failed and gets no line, so
  // drive 2 is logged as #2 and drive 3 as #3.
  EXPECT_EQ(ResultLines(), (std::vector<std::string> {"#1, SN%d%s0, KR0PN1234567890ABCDEA02 , Healthy Drive",
                                                      "#2, SN2, KR0PN1234567890ABCDGA02 , Healthy Drive",
                                                      "#3, SN3, KR0PN1234567890ABCDHA02 , Need to Replace"}));

  EXPECT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X08");
  EXPECT_EQ(Machine().Drive(1)->firmwareRevision(), "N1550X07");
  EXPECT_EQ(Machine().Drive(2)->firmwareRevision(), "N1550X08");  // the M.2 image
  // 0xE0 is the standby command and 0x3F the log write that stores the PPID. Neither may reach a
  // drive whose download was refused, or it would carry the new PPID with the old firmware.
  EXPECT_EQ(CommandsSent(1, 0xE0), 0);
  EXPECT_EQ(CommandsSent(1, 0x3F), 0);

  // The bar ends at its upper bound on success and at the failed segment's start.
  ASSERT_NE(List().Bar(0), nullptr);
  EXPECT_EQ(List().Bar(0)->id, 0x1000);
  // The upper bound depends on the image: 4772 for drive 0, but 2849 for drive 2 with its M.2
  // image. A bound shared by all rows would leave one of the bars short of its end or past it.
  EXPECT_EQ(List().Bar(0)->upper, 4772);
  EXPECT_EQ(List().Bar(0)->position, 4772);
  EXPECT_EQ(List().Bar(2)->upper, 2849);
  EXPECT_EQ(List().Bar(1)->position, 128);

  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text, L"Done firmware update : Success(3), Fail(1).");
  EXPECT_EQ(toolkit.messages[0].buttons, MessageBoxButtons::OkCancel);
  // 3000 is the exit code of a mixed run, here three successes and one failure. A run without
  // failures gives 0 and a run without successes gives 1.
  EXPECT_EQ(ExitCode(), 3000);
  EXPECT_TRUE(toolkit.window.IsEnabled(IDC_START));
  EXPECT_TRUE(toolkit.window.IsEnabled(IDC_CLOSE));
  EXPECT_TRUE(toolkit.window.IsEnabled(IDC_SELECT));
  EXPECT_EQ(window->Updating(), 0);
  EXPECT_FALSE(toolkit.window.closeRequested);
}

// The exact count of two lines matters: a run without failures adds no other message to the log.
// The restart notice comes with the summary because at least one drive took new firmware.
TEST_F(UpdateRun, TheLogHoldsOnlyTheRunsLinesWhenEveryDriveSucceeds) {
  Load(MachineJson({DriveText {0, "SN0"}, DriveText {2, "SN2"}}));
  StartUp();
  window->RunUpdate();
  const auto lines = log.Messages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("#1, SN0, "));
  EXPECT_TRUE(lines[1].starts_with("#2, SN2, "));
  EXPECT_EQ(toolkit.messages.at(0).text, L"Done firmware update : Success(2).");
  EXPECT_EQ(toolkit.messages.at(0).note, kRestartNotice);
  EXPECT_EQ(ExitCode(), 0);
}

// The fault aborts SMART READ DATA (command 0xB0, feature 0xD0), which is needed only once the
// firmware is on the drive. The row therefore shows Fail beside the new revision, and no result
// line is logged although the drive did change.
TEST_F(UpdateRun, ASmartReadFailureAfterTheDownloadFailsTheRowButKeepsTheNewRevisionText) {
  DriveText noSmart {0, "SN0"};
  noSmart.extra = "\"faults\": {\"abort\": [\"0xB0:0xD0\"]}";
  Load(MachineJson({noSmart}));
  StartUp();
  window->RunUpdate();
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Fail");
  EXPECT_EQ(Cell(0, kColumnFw), L"N1550X08");
  EXPECT_EQ(Cell(0, kColumnHealth), L"");
  EXPECT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X08");
  EXPECT_EQ(CommandsSent(0, 0xE0), 0);  // no standby
  EXPECT_EQ(CommandsSent(0, 0x3F), 0);  // no PPID write
  EXPECT_TRUE(ResultLines().empty());
  EXPECT_EQ(toolkit.messages.at(0).text, L"Done firmware update : Fail(1).");
  EXPECT_EQ(toolkit.messages.at(0).buttons, MessageBoxButtons::Ok);
  EXPECT_TRUE(toolkit.messages.at(0).note.empty());
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_TRUE(toolkit.window.IsEnabled(IDC_START));
}

// An empty PPID is no failure. Its field stays in the log line as nothing between two commas, so
// the health text remains the fourth field for whoever splits the line.
TEST_F(UpdateRun, ADriveWithoutAPpidLogIsUpdatedAndLoggedWithAnEmptyPpid) {
  DriveText noLog {0, "SN0"};
  noLog.ppid.clear();
  Load(MachineJson({noLog}));
  StartUp();
  window->RunUpdate();
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Success");
  EXPECT_EQ(Cell(0, kColumnPpid), L"");
  EXPECT_EQ(log.Messages().back(), "#1, SN0, , Healthy Drive");
}

TEST_F(UpdateRun, ARowWhoseImageIsMissingFailsBeforeAnyCommandAndTheRunGoesOn) {
  Load(MachineJson({DriveText {0, "SN0"}, DriveText {1, "SN1", "Varnex QX211 SATA 512GB", 1000215216, 7}}));
  StartUp();
  // Only the M.2 image is there.
  class OnlyM2Image final : public platform::IResources {
   public:
    std::span<const std::uint8_t> FindResource(int id, std::wstring_view type) const override {
      // An empty span stands for an image that is not there. Only 136 is passed on, so drive 0
      // finds no image while drive 1 still gets its own.
      return id == 136 ? platform::BuiltInResources().FindResource(id, type) : std::span<const std::uint8_t> {};
    }
  } resources;
  // The copy of the current services keeps the simulated machine and the rest in place and swaps
  // the resources alone. The resources object is declared before the scope guard, so it outlives
  // the time it is installed.
  platform::Services services = platform::Current();
  services.resources = &resources;
  const platform::ScopedServices installed(services);

  window->RunUpdate();
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Fail");
  // 0x92 is the download command. Zero of them shows that the missing image was noticed before
  // anything was written to the drive.
  EXPECT_EQ(CommandsSent(0, 0x92), 0);
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Success");
  EXPECT_EQ(ResultLines().size(), 1u);
}

TEST_F(UpdateRun, AnUntickedRowBetweenTickedRowsKeepsAllItsTextsAndItsDrive) {
  Load(MachineJson({DriveText {0, "SN0"}, DriveText {1, "SN1"}, DriveText {2, "SN2"}}));
  StartUp();
  // The texts are saved before the run and compared as a whole afterwards, so a change in any
  // column of the row is caught. Rows start ticked, so the single click that follows unticks row
  // 1.
  const std::vector<std::wstring> before = List().rows[1].cells;
  window->OnListClick(1);
  window->RunUpdate();
  EXPECT_EQ(List().rows[1].cells, before);
  EXPECT_EQ(CommandsSent(1, 0x92), 0);
  EXPECT_EQ(Cell(2, kColumnUpdate), L"Success");
}

TEST_F(UpdateRun, NothingTickedShowsSelectOneOrMoreDisksAndChangesNothing) {
  Load(MachineJson({DriveText {0, "SN0"}}));
  StartUp();
  window->OnListClick(0);
  EXPECT_EQ(window->RunUpdate(), 0);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text, L"Select one or more disks.");
  EXPECT_EQ(toolkit.messages[0].buttons, MessageBoxButtons::Ok);
  EXPECT_EQ(CommandsSent(0, 0x92), 0);
  EXPECT_EQ(ExitCode(), 1);

  // In silent mode the same refusal shows no box: the message count stays at the one from the
  // first call.
  SilentMode() = 1;
  EXPECT_EQ(window->RunUpdate(), 0);
  EXPECT_EQ(toolkit.messages.size(), 1u);
}

TEST_F(UpdateRun, ClicksWhileTheRunIsUnderWayChangeNothingAndTheButtonsAreOff) {
  Load(MachineJson({DriveText {0, "SN0"}}));
  StartUp();
  bool checked = false;
  // The hook runs while the summary box is open, which is still part of the run: Updating is 1 and
  // Start, Close and Select are off until the box is closed.
  toolkit.duringMessageBox = [&] {
    EXPECT_EQ(window->Updating(), 1);
    EXPECT_FALSE(toolkit.window.IsEnabled(IDC_START));
    EXPECT_FALSE(toolkit.window.IsEnabled(IDC_CLOSE));
    EXPECT_FALSE(toolkit.window.IsEnabled(IDC_SELECT));
    EXPECT_TRUE(toolkit.window.IsEnabled(IDC_RESCAN));
    // Outside a run this click would untick the row. It must be ignored here, so the row is still
    // ticked. The flag starts as false, so the last check also fails if the hook never ran.
    window->OnListClick(0);
    checked = List().GetCheck(0);
  };
  window->RunUpdate();
  EXPECT_TRUE(checked);
}

TEST_F(UpdateRun, AFailedRowCanBeRunAgainAndADriveAtTheTargetRevisionIsWrittenAgain) {
  DriveText failing {0, "SN0"};
  failing.extra = "\"faults\": {\"download_fail_at_segment\": 1}";
  Load(MachineJson({failing, DriveText {1, "SN1"}}));
  StartUp();
  window->RunUpdate();
  ASSERT_EQ(Cell(0, kColumnUpdate), L"Fail");
  ASSERT_EQ(ExitCode(), 3000);
  // The number of download commands for one full image serves as the measure. The total must be
  // exactly twice that after the third run, since the second run leaves drive 1 out.
  const int firstRunSegments = CommandsSent(1, 0x92);

  window->OnListClick(0);
  window->OnListClick(0);  // a "Fail" row can be ticked again
  ASSERT_TRUE(List().GetCheck(0));
  window->OnListClick(1);  // only the failing drive this time
  window->RunUpdate();
  EXPECT_EQ(Cell(0, kColumnUpdate), L"Fail");
  EXPECT_EQ(Cell(1, kColumnUpdate), L"Success");  // untouched by the second run
  EXPECT_EQ(ExitCode(), 1);                       // the last run counts

  // Both rows are ticked in this third run. Drive 0 fails again and takes no number, so drive 1 is
  // logged as #1.
  window->OnListClick(1);
  window->RunUpdate();
  EXPECT_EQ(CommandsSent(1, 0x92), 2 * firstRunSegments);
  EXPECT_EQ(ResultLines().back().substr(0, 8), "#1, SN1,");  // numbers start again
}

// The machine has no drives and the rows are added by hand, so the summary is tested without a
// run. It counts from the texts in the list: three rows, two ticked, one of them exactly Success,
// which gives 1 and 1.
TEST_F(UpdateRun, TheSummaryCountsOnlyTickedRowsAndExactlySuccess) {
  Load("{}");
  StartUp();
  List().AddRow(L"Success", true);
  List().AddRow(L"Success", false);  // not ticked: not counted
  List().AddRow(L"SUCCESS", true);   // not exactly "Success": a failure
  EXPECT_EQ(window->ShowRunSummary(), 0);
  EXPECT_EQ(toolkit.messages.at(0).text, L"Done firmware update : Success(1), Fail(1).");
  EXPECT_EQ(ExitCode(), 3000);
}

// Nobody is there to answer a box in silent mode, so the summary asks the window to close instead.
// The exit code is still set: two failures and no success give 1.
TEST_F(UpdateRun, ASilentSummaryClosesTheWindowAndShowsNothing) {
  Load("{}");
  StartUp();
  SilentMode() = 1;
  List().AddRow(L"Fail", true);
  List().AddRow(L"Fail", true);
  window->ShowRunSummary();
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_TRUE(toolkit.window.closeRequested);
  EXPECT_EQ(ExitCode(), 1);
}

struct SummaryCase {
  int successes;
  int failures;
  const wchar_t* text;
  // Ok and Cancel are offered as soon as one drive succeeded, even beside failures. With failures
  // alone there is only Ok.
  MessageBoxButtons buttons;
  std::int32_t exitCode;
};

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, TextButtonsAndExitCodeFollowTheCounts) {
  const SummaryCase& expected = GetParam();
  const RunSummary summary = SummarizeRun(expected.successes, expected.failures);
  EXPECT_EQ(summary.text, expected.text);
  EXPECT_EQ(summary.buttons, expected.buttons);
  EXPECT_EQ(summary.exitCode, expected.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Summaries,
    ::testing::Values(SummaryCase {1, 0, L"Done firmware update : Success(1).", MessageBoxButtons::OkCancel, 0},
                      SummaryCase {2, 1, L"Done firmware update : Success(2), Fail(1).", MessageBoxButtons::OkCancel,
                                   3000},
                      SummaryCase {0, 2, L"Done firmware update : Fail(2).", MessageBoxButtons::Ok, 1}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores and must differ, so the counts
      // are spelled out, as in Success2Fail1.
      return "Success" + std::to_string(info.param.successes) + "Fail" + std::to_string(info.param.failures);
    });

// The comparison is by text, not by number: 00 is written although its value is zero, and only the
// single character 0 or an empty text is refused.
TEST(PpidRevision, IsWrittenUnlessEmptyOrZero) {
  EXPECT_TRUE(IsPpidRevisionToWrite(L"A02"));
  EXPECT_TRUE(IsPpidRevisionToWrite(L"00"));
  EXPECT_FALSE(IsPpidRevisionToWrite(L"0"));
  EXPECT_FALSE(IsPpidRevisionToWrite(L""));
}

}  // namespace
}  // namespace flox
