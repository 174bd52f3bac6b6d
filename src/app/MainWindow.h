#pragma once
// The main window: the drive list, Start, Rescan and Close (plus the hidden Select and STBI
// buttons), the start-up sequence, the update run and its summary. Written against the
// toolkit interface, so every front end runs the same logic.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/AgreementDialog.h"
#include "app/CommandLine.h"
#include "app/RunMode.h"
#include "app/RunReport.h"
#include "platform/DialogToolkit.h"
#include "platform/Machine.h"

namespace flox {

// What Start and STBI say when no row is ticked.
inline constexpr std::wstring_view kNoDiskSelected = L"Select one or more disks.";

// Hears each ticked drive of an update run as soon as the run has finished with it, with
// what the run learnt about it: once per drive and run, on the window's thread, while the
// run goes on. A record of the drive written here survives a run stopped after it.
using DriveFinished = std::function<void(const DriveReport& drive)>;

class CFLOX_WindowsDlg : public platform::IMainWindowEvents {
 public:
  // machine: what Rescan looks at again before it scans; null when nothing can change.
  // report: where the rows and what the runs did to them are recorded; null keeps them in
  // the window only. driveFinished: may be empty.
  CFLOX_WindowsDlg(platform::IDialogToolkit& toolkit, CommandLineTokens commandLine,
                   platform::IMachine* machine = nullptr, RunReport* report = nullptr,
                   DriveFinished driveFinished = {});

  // Runs the window modally; returns when it has closed.
  void DoModal();

  // Toolkit events.
  const platform::DialogTemplate& Template() const override;
  void OnInitDialog(platform::IMainWindow& window) override;
  bool MayShowWindow() const override;
  bool PreTranslateKey(const platform::KeyEvent& key) override;
  void OnCommand(int controlId) override;
  void OnListClick(int row) override;
  platform::CellStyle OnCustomDrawCell(int row, int column) override;
  void OnSysCommand(int command) override;
  void OnDestroy() override;

  // Rebuilds the list from the disk manager: row r shows the disk in slot r.
  void FillDriveList();
  // Ticks every row CanTickRow allows; true when at least one row was ticked.
  bool TickSupportedRows();
  // A row may be ticked when its status is "Ready", "Fail" or "Success".
  bool CanTickRow(int row) const;
  // The update run over the ticked rows: 1 when it took place, 0 when nothing was ticked.
  std::int32_t RunUpdate();
  // Counts the run's results, sets ExitCode and reports; always 0.
  std::int32_t ShowRunSummary();

  void OnStart();
  void OnClose();
  void OnRescan();
  void OnSelect();
  void OnStbi();
  void OnAbout();

  const CommandLineTokens& CommandLine() const { return commandLine_; }
  const std::wstring& SelectedFile() const { return selectedFile_; }
  std::int32_t Updating() const { return updating_; }
  const RunReport& Report() const { return *report_; }

 private:
  platform::IListView& List() const;
  bool IsTicked(int row) const;
  // The ticked rows among the first rows of the list, top to bottom, one at a time.
  void UpdateRowsInTurn(int rows, RunMode mode);
  // The same rows side by side ("/parallel"), grouped as ParallelUpdateGroups says.
  void UpdateRowsTogether(int rows, RunMode mode);
  void EnableRunButtons(bool enabled);
  void ShowMessage(std::wstring text);
  // The report's record of a row; a spare one for a row it does not have.
  DriveReport& RowReport(int row);

  platform::IDialogToolkit& toolkit_;
  platform::IMachine* machine_;
  RunReport ownReport_;
  RunReport* report_;
  DriveReport spareRowReport_;
  DriveFinished driveFinished_;
  platform::IMainWindow* window_ = nullptr;
  CDiagLicense license_;
  CommandLineTokens commandLine_;
  std::wstring selectedFile_;
  std::int32_t updating_ = 0;
};

}  // namespace flox
