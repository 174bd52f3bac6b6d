/*
 * Runs the drive list window through callbacks from a dialog toolkit. Start-up scans the disks,
 * fills the list and ticks the rows that may be updated; then a silent run starts the update at
 * once, while otherwise the licence dialog appears. The status text in a row is itself state: it
 * is written when the list is filled and read back to decide whether the row can be ticked and how
 * its cells are drawn. Row numbers also index the run report, so list and report are rebuilt
 * together.
 */
#include "app/MainWindow.h"

#include <utility>

#include "app/BatteryWarning.h"
#include "app/CommandLine.h"
#include "app/DialogTemplates.h"
#include "app/DriveList.h"
#include "app/ProcessState.h"
#include "app/RowDisplay.h"
#include "app/StringTable.h"
#include "ata/AtaCommands.h"
#include "discovery/DiskManager.h"
#include "disk/CommandAddress.h"
#include "disk/Disk.h"
#include "firmware/SupportModelInfo.h"
#include "log/Format.h"
#include "log/LogFile.h"

namespace flox {
namespace {

constexpr std::wstring_view kNotSelected = L"Not selected";
constexpr std::wstring_view kAboutText = L"FLOX_Windows, Version 1.0";
constexpr std::wstring_view kSelectTitle = L"Select a *.bin File...";
constexpr std::wstring_view kSelectFilter = L"FW Files (*.bin)|*.bin|All Files (*.*)|*.*|";
constexpr std::wstring_view kStbiSuccess = L"STBI sending success";
constexpr std::wstring_view kStbiFail = L"STBI sending fail!";

}  // namespace

// Without a caller's report the window records into its own, so report_ is never null and is used
// unchecked elsewhere. A report or machine passed in is held by plain pointer and must outlive the
// window's use of it.
CFLOX_WindowsDlg::CFLOX_WindowsDlg(platform::IDialogToolkit& toolkit, CommandLineTokens commandLine,
                                   platform::IMachine* machine, RunReport* report, DriveFinished driveFinished)
    : toolkit_(toolkit),
      machine_(machine),
      report_(report != nullptr ? report : &ownReport_),
      driveFinished_(std::move(driveFinished)),
      license_(toolkit),
      commandLine_(std::move(commandLine)) {}

void CFLOX_WindowsDlg::DoModal() { toolkit_.RunMainWindow(*this); }

const platform::DialogTemplate& CFLOX_WindowsDlg::Template() const { return MainWindowTemplate(); }

// window_ must be set first, because List() dereferences it. The columns must exist before
// FillDriveList writes cell texts into them.
void CFLOX_WindowsDlg::OnInitDialog(platform::IMainWindow& window) {
  window_ = &window;
  const std::wstring about = LoadResourceString(IDS_ABOUTBOX);
  if (!about.empty()) window.AddSystemMenuItem(IDM_ABOUTBOX, about);
  window.SetTitle(FormatText(L"%s %s", LoadResourceString(IDS_TITLE), LoadResourceString(IDS_VERSION)));

  LogFilePath() = LogFilePathFromCommandLine(commandLine_, DefaultLogFilePath());

  window.SetControlText(IDC_SELECTED_FILE, kNotSelected);
  const auto columns = DriveListColumns();
  for (std::size_t column = 0; column < columns.size(); ++column) {
    List().InsertColumn(static_cast<int>(column), columns[column].header, columns[column].width,
                        columns[column].alignment);
  }

  // A nonzero result means the scan failed: the list stays empty and no licence dialog is shown.
  // In silent mode the window is asked to close, since no user is there to do it.
  if (CDiskManager::GetInstance()->ScanDisks() != 0) {
    if (SilentMode() != 0) window.RequestClose();
    return;
  }
  FillDriveList();
  TickSupportedRows();

  if (SilentMode() != 0) {
    // RunUpdate returns 0 when no row was ticked. No run took place then, so the close is
    // requested here and the exit code keeps its starting value of 1.
    if (RunUpdate() == 0) window.RequestClose();
    return;
  }
  license_.DoModal();
}

bool CFLOX_WindowsDlg::MayShowWindow() const { return SilentMode() == 0; }

bool CFLOX_WindowsDlg::PreTranslateKey(const platform::KeyEvent& key) {
  // Neither key may press a button or close the window.
  return !key.system && (key.key == platform::Key::Enter || key.key == platform::Key::Escape);
}

void CFLOX_WindowsDlg::OnCommand(int controlId) {
  switch (controlId) {
    case IDC_START: OnStart(); break;
    case IDC_CLOSE: OnClose(); break;
    case IDC_RESCAN: OnRescan(); break;
    case IDC_SELECT: OnSelect(); break;
    case IDC_STBI: OnStbi(); break;
    default: break;
  }
}

void CFLOX_WindowsDlg::OnSysCommand(int command) {
  if (command == IDM_ABOUTBOX) OnAbout();
}

// The progress bars go first, while window_ still gives access to the list, and window_ is cleared
// last. Disk pointers taken from the disk manager must not be used after this.
void CFLOX_WindowsDlg::OnDestroy() {
  if (window_ != nullptr) {
    for (int row = 0; row < List().GetItemCount(); ++row) List().DestroyProgressBar(row);
  }
  CVarnexSupportModelInfo::DestroyInstance();
  CDiskManager::DestroyInstance();
  window_ = nullptr;
}

// Progress bars are destroyed before the rows, since they are found by row number. Each inserted
// row adds exactly one entry to report_->drives, which keeps row 3 of the list at index 3 of the
// report; a new early exit between the two steps would break that.
void CFLOX_WindowsDlg::FillDriveList() {
  platform::IListView& list = List();
  for (int row = 0; row < list.GetItemCount(); ++row) list.DestroyProgressBar(row);
  list.DeleteAllItems();
  report_->drives.clear();
  report_->ran = false;

  const CVarnexSupportModelInfo* models = CVarnexSupportModelInfo::GetInstance();
  CDiskManager* manager = CDiskManager::GetInstance();
  for (std::int32_t slot = 0; slot < manager->GetCount(); ++slot) {
    CDisk* disk = manager->GetDisk(slot);
    if (disk == nullptr) continue;
    const int row = list.InsertItem(list.GetItemCount(), L"");
    list.SetItemText(row, kColumnNo, FormatText(L"%d", disk->PhysicalDriveNo));
    list.SetCheck(row, false);
    // This text is what CanTickRow later reads, so it decides whether the row can be updated and
    // is more than a label.
    list.SetItemText(row, kColumnUpdate, models->IsSupported(disk) != 0 ? kStatusReady : kStatusNotSupport);
    const std::wstring& volume = disk->GetVolumeText();
    list.SetItemText(row, kColumnVolume, volume.empty() ? std::wstring(kNoVolumeText) : volume);
    list.SetItemText(row, kColumnName, disk->GetModelName());
    list.SetItemText(row, kColumnSerial, disk->GetSerialNumber());
    std::wstring ppid;
    disk->NORDA_Get_ePPID(ppid);
    list.SetItemText(row, kColumnPpid, ppid);
    list.SetItemText(row, kColumnFw, disk->GetFirmwareRev());
    list.SetItemText(row, kColumnCap, FormatText(L"%u GB", disk->CapacityGB));

    DriveReport facts;
    facts.driveNumber = disk->PhysicalDriveNo;
    facts.model = disk->GetModelName();
    facts.serial = disk->GetSerialNumber();
    facts.capacityGb = disk->CapacityGB;
    facts.formFactor = disk->FormFactor;
    facts.transport = disk->Transport;
    facts.supported = models->IsSupported(disk) != 0;
    SupportModelRow model;
    // FindModel answers -1 when no table row matches the disk; the target revision then stays
    // empty.
    if (models->FindModel(disk, model) != -1) facts.firmwareTarget = model.TargetFWRev;
    facts.firmwareBefore = disk->GetFirmwareRev();
    facts.ppidBefore = ppid;
    report_->drives.push_back(std::move(facts));
  }
}

bool CFLOX_WindowsDlg::TickSupportedRows() {
  platform::IListView& list = List();
  bool ticked = false;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (CanTickRow(row)) {
      list.SetCheck(row, true);
      ticked = true;
    }
  }
  list.RepaintNow();
  return ticked;
}

bool CFLOX_WindowsDlg::CanTickRow(int row) const { return IsTickableStatus(List().GetItemText(row, kColumnUpdate)); }

void CFLOX_WindowsDlg::OnListClick(int row) {
  // Only rows that exist; a click during a run changes nothing.
  if (row < 0 || row >= List().GetItemCount() || updating_ != 0) return;
  // An allowed row toggles, and any other row ends up unticked: a ticked "Ready" row gives true &&
  // !true, so the tick goes, while a row that is not supported gives false whatever it held
  // before.
  List().SetCheck(row, CanTickRow(row) && !IsTicked(row));
}

platform::CellStyle CFLOX_WindowsDlg::OnCustomDrawCell(int row, int column) {
  const platform::CellStyle style =
      DriveListCellStyle(List().GetItemText(row, kColumnUpdate), column, List().GetItemText(row, column));
  // The bar is made when its row is first drawn and moved to the cell at every draw, so it follows
  // the cell when the list scrolls or a column changes width. No bar may be available, hence the
  // null check.
  if (style.skipDefaultDrawing) {
    if (platform::IProgressBarControl* bar = EnsureProgressBar(List(), row)) {
      bar->Move(List().GetCellRect(row, kColumnProgress));
      bar->RepaintNow();
    }
  }
  return style;
}

// The silent start-up runs without asking; only Start warns about a low battery.
void CFLOX_WindowsDlg::OnStart() {
  if (ConfirmStartOnBattery(toolkit_, machine_)) RunUpdate();
}

void CFLOX_WindowsDlg::OnClose() {
  if (window_ != nullptr) window_->RequestClose();
}

// A successful rescan starts from fresh rows: ticks the user had removed come back on every row
// that allows one, and the results of earlier runs leave the report.
void CFLOX_WindowsDlg::OnRescan() {
  // Disks may have been plugged in or removed since start-up: the scan must walk the
  // drives of now, not the map the machine was set up with.
  if (machine_ != nullptr) machine_->Refresh();
  if (CDiskManager::GetInstance()->ScanDisks() != 0) return;
  FillDriveList();
  TickSupportedRows();
}

void CFLOX_WindowsDlg::OnSelect() {
  const std::optional<std::wstring> path = toolkit_.ChooseFileToOpen(kSelectTitle, kSelectFilter);
  // Cancelling the file dialog keeps the earlier selection and its text.
  if (!path) return;
  selectedFile_ = *path;
  if (window_ != nullptr) window_->SetControlText(IDC_SELECTED_FILE, selectedFile_);
}

void CFLOX_WindowsDlg::OnStbi() {
  platform::IListView& list = List();
  CDiskManager* manager = CDiskManager::GetInstance();
  bool anyTicked = false;
  bool lastSucceeded = true;  // also the answer when no command could be sent
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (!IsTicked(row)) continue;
    anyTicked = true;
    CDisk* disk = manager->GetDisk(row);
    if (disk == nullptr) continue;
    CSataStandbyImmediate command;
    AddressCommand(command, *disk);
    // Each command overwrites the result, so the message tells only how the last one sent went: if
    // the first ticked drive fails and the second succeeds, it reports success.
    lastSucceeded = command.Execute() != 0;
  }
  if (!anyTicked) {
    ShowMessage(std::wstring(kNoDiskSelected));
    return;
  }
  ShowMessage(FormatText(L"%s", lastSucceeded ? kStbiSuccess : kStbiFail));
}

void CFLOX_WindowsDlg::OnAbout() { toolkit_.ShowAbout(kAboutText); }

// A row outside the report gets a blank spare record, so callers can write without checking and
// nothing reaches the real report. The reference lasts only until FillDriveList clears the drives.
DriveReport& CFLOX_WindowsDlg::RowReport(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= report_->drives.size()) {
    spareRowReport_ = {};
    return spareRowReport_;
  }
  return report_->drives[static_cast<std::size_t>(row)];
}

// Valid only between OnInitDialog and OnDestroy, while window_ is set; callers that may run
// outside that span must test window_ first.
platform::IListView& CFLOX_WindowsDlg::List() const { return window_->DriveList(); }

bool CFLOX_WindowsDlg::IsTicked(int row) const { return List().GetCheck(row); }

void CFLOX_WindowsDlg::EnableRunButtons(bool enabled) {
  window_->EnableControl(IDC_START, enabled);
  window_->EnableControl(IDC_CLOSE, enabled);
  window_->EnableControl(IDC_SELECT, enabled);
}

// A message box would hold up an unattended run until someone clicked it, so silent mode drops the
// text.
void CFLOX_WindowsDlg::ShowMessage(std::wstring text) {
  if (SilentMode() != 0) return;
  toolkit_.ShowMessageBox({std::move(text), {}, platform::MessageBoxButtons::Ok});
}

}  // namespace flox
