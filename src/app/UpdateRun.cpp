// The update run: every ticked row, top to bottom, gets its drive's firmware image; a drive
// that took it is checked, put to standby, has its PPID revision rewritten and gets one log
// line.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/DriveList.h"
#include "app/MainWindow.h"
#include "app/UpdateRun.h"
#include "ata/AtaCommands.h"
#include "discovery/DiskManager.h"
#include "disk/CommandAddress.h"
#include "disk/Disk.h"
#include "firmware/DownloadMicrocode.h"
#include "firmware/FirmwareImage.h"
#include "firmware/SupportModelInfo.h"
#include "health/HealthVerdict.h"
#include "health/SmartInfo.h"
#include "log/Format.h"
#include "log/LogFile.h"

namespace flox {
namespace {

// Copies a page the disk handed out into a table area; never more than the area holds,
// whatever length the disk reported.
void LoadPage(std::array<std::uint8_t, kSmartPageSize>& area, const std::vector<std::uint8_t>& page,
              std::int32_t reportedLength) {
  const std::size_t length = std::min<std::size_t>(
      {area.size(), page.size(), static_cast<std::size_t>(std::max(reportedLength, 0))});
  std::memcpy(area.data(), page.data(), length);
}

}  // namespace

bool IsPpidRevisionToWrite(std::wstring_view revision) {
  return !revision.empty() && revision != L"0";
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
  std::int32_t logSequence = 1;
  CDiskManager* manager = CDiskManager::GetInstance();
  CVarnexSupportModelInfo* models = CVarnexSupportModelInfo::GetInstance();

  for (int row = 0; row < rows; ++row) {
    if (!IsTicked(row)) continue;
    auto fail = [&list, row] { list.SetItemText(row, kColumnUpdate, kStatusFail); };

    CDisk* disk = manager->GetDisk(row);
    if (disk == nullptr) {
      fail();
      continue;
    }
    SupportModelRow model;
    if (models->FindModel(disk, model) == -1) {
      fail();
      continue;
    }
    platform::IProgressBarControl* bar = EnsureProgressBar(row);
    std::uint32_t length = 0;
    std::unique_ptr<std::uint8_t[]> image = LoadFirmwareImage(model, length);
    if (!image) {
      fail();
      continue;
    }
    if (DownloadMicrocodeSegmented(manager->GetDisk(row), std::move(image), length, bar) == 0) {
      fail();
      list.RepaintNow();
      continue;
    }
    list.SetItemText(row, kColumnUpdate, kStatusSuccess);
    list.SetItemText(row, kColumnFw, model.TargetFWRev);

    std::vector<std::uint8_t> smart;
    std::vector<std::uint8_t> thresholds;
    std::int32_t smartLength = 0;
    std::int32_t thresholdsLength = 0;
    if (!disk->GetSMARTData(smart, smartLength, thresholds, thresholdsLength)) {
      fail();
      continue;
    }
    CSataSMARTInfo smartInfo;
    LoadPage(smartInfo.Data, smart, smartLength);
    LoadPage(smartInfo.Thresholds, thresholds, thresholdsLength);
    smartInfo.Parse(disk->GetCustomerCode());
    list.SetItemText(row, kColumnHealth, EvaluateHealth(smartInfo.Data));

    CSataStandbyImmediate standby;
    AddressCommand(standby, *disk);
    standby.Execute();

    if (IsPpidRevisionToWrite(model.PpidRevision)) disk->NORDA_Set_ePPID(model.PpidRevision);
    std::wstring ppid;
    disk->NORDA_Get_ePPID(ppid);
    list.SetItemText(row, kColumnPpid, ppid);

    // The finished line goes out literally: a '%' in a serial number or PPID stays as it is.
    WriteLogLine(FormatText(L"#%d, %s, %s, %s", logSequence, disk->GetSerialNumber(), ppid,
                            list.GetItemText(row, kColumnHealth)));
    ++logSequence;
    list.RepaintNow();
  }

  window_->RepaintNow();
  if (ShowRunSummary() == 0) EnableRunButtons(true);
  updating_ = 0;
  return 1;
}

}  // namespace flox
