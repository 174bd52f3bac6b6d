// The update run: every ticked row gets its drive's firmware image; a drive that took it
// is checked, put to standby, has its PPID revision rewritten and gets one log line. Rows
// go top to bottom, or with "/parallel" side by side where the drives are independent.
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/DriveList.h"
#include "app/DriveUpdate.h"
#include "app/MainWindow.h"
#include "app/RowDisplay.h"
#include "app/RunMailbox.h"
#include "app/RunMode.h"
#include "app/UpdateRun.h"
#include "ata/CommandErrors.h"
#include "discovery/DiskManager.h"
#include "disk/Disk.h"
#include "firmware/SupportModelInfo.h"
#include "health/SmartThresholds.h"
#include "log/LogFile.h"
#include "platform/Platform.h"

namespace flox {
namespace {

// What the window does when a drive is done: a warning for attributes past their
// thresholds, what a dry run found or that a current drive was left alone, the log line of
// a drive that went through, numbered in the order drives finish, and the repaint that
// shows the finished row.
void FinishDrive(platform::IListView& list, DriveReport& facts, const std::optional<DriveResultLine>& line,
                 std::int32_t& logSequence) {
  if (facts.thresholdCrossings && !facts.thresholdCrossings->empty()) {
    WriteLog(L"[WARNING] Drive %d (%s): SMART attributes at or below their thresholds: %s", facts.driveNumber,
             facts.serial, SmartThresholdCrossingsText(*facts.thresholdCrossings));
  }
  const std::wstring target = facts.firmwareTarget.value_or(L"");
  if (facts.status == kStatusWouldUpdate && facts.firmwareBefore == target) {
    // Without --skip-current a drive that shows the target revision is written again.
    WriteLog(L"[INFO] Dry run: drive %d (%s) would be written again with %s, the revision it shows already",
             facts.driveNumber, facts.serial, target);
  } else if (facts.status == kStatusWouldUpdate) {
    WriteLog(L"[INFO] Dry run: drive %d (%s) would be updated from %s to %s", facts.driveNumber, facts.serial,
             facts.firmwareBefore, target);
  } else if (facts.status == kStatusCurrent) {
    WriteLog(L"[INFO] Drive %d (%s) already runs %s: not written", facts.driveNumber, facts.serial, target);
  } else if (facts.failureStage == FailureStage::Revision) {
    WriteLog(
        L"[ERROR] Drive %d (%s): its running revision cannot be read (IDENTIFY failed), so it may already run "
        L"%s: not written",
        facts.driveNumber, facts.serial, target);
    return;  // the row shows "Fail" already
  } else if (line) {
    // The finished line goes out literally: a '%' in a serial number or PPID stays as it is.
    WriteLogLine(ResultLogText(logSequence, *line));
    facts.logSequence = logSequence;
    ++logSequence;
  } else {
    return;  // a failed drive has shown its row already
  }
  list.RepaintNow();
}

}  // namespace

bool IsPpidRevisionToWrite(std::wstring_view revision) { return !revision.empty() && revision != L"0"; }

std::vector<std::vector<int>> ParallelUpdateGroups(std::span<const int> rows, const CDiskManager& manager) {
  std::vector<std::vector<int>> groups;
  // The disk record does not say which RAID set a member belongs to; the port it sits
  // behind is the safe superset: members of different sets on one port wait for each
  // other too.
  std::map<std::int32_t, std::size_t> groupOfPort;
  for (const int row : rows) {
    const CDisk* disk = manager.GetDisk(row);
    if (disk != nullptr && disk->Transport == TRANSPORT_CSMI) {
      const auto [at, isNew] = groupOfPort.try_emplace(disk->ScsiPort, groups.size());
      if (!isNew) {
        groups[at->second].push_back(row);
        continue;
      }
    }
    groups.push_back({row});
  }
  return groups;
}

std::int32_t CFLOX_WindowsDlg::RunUpdate() {
  platform::IListView& list = List();
  const int rows = list.GetItemCount();
  int ticked = 0;
  for (int row = 0; row < rows; ++row) {
    if (!IsTicked(row)) continue;
    list.SetItemText(row, kColumnUpdate, kStatusReady);
    ++ticked;
  }
  if (ticked == 0) {
    ShowMessage(std::wstring(kNoDiskSelected));
    return 0;
  }

  updating_ = 1;
  EnableRunButtons(false);
  const RunMode mode = RunModeFromCommandLine(commandLine_);
  report_->ran = true;
  report_->dryRun = mode.dryRun;
  report_->skipCurrent = mode.skipCurrent;
  if (mode.dryRun) WriteLog(L"[INFO] Dry run: nothing is written to the drives");
  for (int row = 0; row < rows; ++row) {
    DriveReport& facts = RowReport(row);
    facts.StartRun(IsTicked(row));
    // What the row shows now: after an earlier run, the revision and PPID that run left.
    facts.firmwareBefore = list.GetItemText(row, kColumnFw);
    facts.ppidBefore = list.GetItemText(row, kColumnPpid);
  }
  if (HasParallelOption(commandLine_)) {
    UpdateRowsTogether(rows, mode);
  } else {
    UpdateRowsInTurn(rows, mode);
  }

  window_->RepaintNow();
  if (ShowRunSummary() == 0) EnableRunButtons(true);
  updating_ = 0;
  return 1;
}

void CFLOX_WindowsDlg::UpdateRowsInTurn(int rows, RunMode mode) {
  const CDiskManager& manager = *CDiskManager::GetInstance();
  const CVarnexSupportModelInfo& models = *CVarnexSupportModelInfo::GetInstance();
  std::int32_t logSequence = 1;
  for (int row = 0; row < rows; ++row) {
    if (!IsTicked(row)) continue;
    ListRowDisplay display(List(), row);
    DriveReport& facts = RowReport(row);
    const std::optional<DriveResultLine> line = UpdateDrive(manager, models, row, facts, display, mode);
    FinishDrive(List(), facts, line, logSequence);
    if (driveFinished_) driveFinished_(facts);
  }
}

void CFLOX_WindowsDlg::UpdateRowsTogether(int rows, RunMode mode) {
  // Both are created here, on the window's thread: the workers only read them.
  const CDiskManager& manager = *CDiskManager::GetInstance();
  const CVarnexSupportModelInfo& models = *CVarnexSupportModelInfo::GetInstance();
  std::vector<int> ticked;
  for (int row = 0; row < rows; ++row) {
    if (IsTicked(row)) ticked.push_back(row);
  }
  const std::vector<std::vector<int>> groups = ParallelUpdateGroups(ticked, manager);
  // One group alone (a single row, or one RAID set) has nothing to go side by side with.
  if (groups.size() < 2) {
    UpdateRowsInTurn(rows, mode);
    return;
  }

  // Each worker fills its rows' own copies of the report; the window's thread takes them
  // back as the drives finish.
  std::vector<DriveReport> working(static_cast<std::size_t>(rows));
  for (const int row : ticked) working[static_cast<std::size_t>(row)] = RowReport(row);
  platform::IListView& list = List();
  RunMailbox mailbox(groups.size());
  std::int32_t logSequence = 1;
  std::vector<std::function<void()>> tasks;
  for (const std::vector<int>& group : groups) {
    tasks.emplace_back([&, group] {
      for (const int row : group) {
        DriveReport& facts = working[static_cast<std::size_t>(row)];
        PostedRowDisplay display(mailbox, ListRowDisplay(list, row));
        std::optional<DriveResultLine> line = UpdateDrive(manager, models, row, facts, display, mode);
        mailbox.Post([&, row, line = std::move(line)] {
          DriveReport& finished = RowReport(row);
          finished = std::move(working[static_cast<std::size_t>(row)]);
          FinishDrive(list, finished, line, logSequence);
          if (driveFinished_) driveFinished_(finished);
        });
      }
      mailbox.WorkerFinished();
    });
  }
  platform::Concurrency().RunTogether(std::move(tasks), [&] { mailbox.ApplyUntilAllFinished(); });
}

}  // namespace flox
