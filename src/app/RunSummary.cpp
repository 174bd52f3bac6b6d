/*
 * Turns the end of a run into a text, buttons and an exit code. ShowRunSummary counts the ticked
 * rows by the status text in their cells, has SummarizeDryRun or SummarizeRun word the result, and
 * stores the exit code before it closes the window or shows the box. The restart note takes its
 * drive lines from the report's records instead of the cells.
 */
#include "app/RunSummary.h"

#include "app/DriveList.h"
#include "app/MainWindow.h"
#include "app/ProcessState.h"
#include "app/StringTable.h"
#include "log/Format.h"

namespace flox {

RunSummary SummarizeRun(int successes, int failures, int current) {
  RunSummary summary;
  // Tested first because a run of current drives alone has no successes and would otherwise end in
  // the failure branch below.
  if (successes == 0 && failures == 0 && current >= 1) {
    summary.text = FormatText(L"Done firmware update : Current(%d).", current);
    summary.exitCode = kExitAllUpdated;
    return summary;
  }
  if (successes >= 1 && failures == 0) {
    summary.text = FormatText(LoadResourceString(IDS_DONE_SUCCESS), successes);
    summary.exitCode = kExitAllUpdated;
  } else if (successes >= 1) {
    summary.text = FormatText(LoadResourceString(IDS_DONE_SUCCESS_FAIL), successes, failures);
    summary.exitCode = kExitSomeUpdated;
  } else {
    summary.text = FormatText(LoadResourceString(IDS_DONE_FAIL), failures);
    summary.exitCode = kExitNoneUpdated;
  }
  summary.buttons = successes >= 1 ? platform::MessageBoxButtons::OkCancel : platform::MessageBoxButtons::Ok;
  // Current drives do not alter the code: 2 successes, 1 failure and 3 current still give
  // kExitSomeUpdated, with this line added.
  if (current >= 1) summary.text += FormatText(L"\nAlready at the target revision, not written: %d.", current);
  return summary;
}

RunSummary SummarizeDryRun(int wouldUpdate, int current, int failures) {
  RunSummary summary;
  summary.text = FormatText(
      L"Dry run, nothing was written: %d drive(s) would be updated, %d already current, %d cannot be updated.",
      wouldUpdate, current, failures);
  // Failures do not count against the code while one drive could be checked: 0 to update, 2
  // current and 3 failures give kExitAllUpdated.
  summary.exitCode = wouldUpdate + current >= 1 ? kExitAllUpdated : kExitNoneUpdated;
  return summary;
}

std::wstring NotYetActiveText(const std::vector<DriveReport>& drives) {
  std::wstring text;
  for (const DriveReport& drive : drives) {
    if (!drive.ticked || drive.status != kStatusSuccess || !drive.NotYetActive()) continue;
    if (!text.empty()) text += L'\n';
    text += FormatText(L"Drive %d (%s): not yet active (restart needed), it reports %s", drive.driveNumber,
                       drive.serial, drive.firmwareAfter ? *drive.firmwareAfter : std::wstring(L"no revision"));
  }
  return text;
}

std::int32_t CFLOX_WindowsDlg::ShowRunSummary() {
  int successes = 0;
  int failures = 0;
  int current = 0;
  int wouldUpdate = 0;
  for (int row = 0; row < List().GetItemCount(); ++row) {
    if (!IsTicked(row)) continue;
    // Exactly "Success", letter case included.
    const std::wstring status = List().GetItemText(row, kColumnUpdate);
    if (status == kStatusSuccess) {
      ++successes;
    } else if (status == kStatusCurrent) {
      ++current;
    } else if (status == kStatusWouldUpdate) {
      ++wouldUpdate;
    } else {
      // A ticked row with any other text, even an empty cell, is a failure.
      ++failures;
    }
  }
  const RunSummary summary =
      report_->dryRun ? SummarizeDryRun(wouldUpdate, current, failures) : SummarizeRun(successes, failures, current);
  // Set before the silent branch, so that both ways out leave the code behind.
  ExitCode() = summary.exitCode;

  if (SilentMode() != 0) {
    window_->RequestClose();
    return 0;
  }
  platform::MessageBoxRequest request {summary.text, {}, summary.buttons};
  if (successes >= 1) {
    request.note = kRestartNotice;
    if (const std::wstring waiting = NotYetActiveText(report_->drives); !waiting.empty()) {
      request.note += L"\n" + waiting;
    }
  }
  // Neither answer leads anywhere: the tool never restarts the system.
  toolkit_.ShowMessageBox(request);
  return 0;
}

}  // namespace flox
