// The update run: every ticked row, top to bottom, gets its drive's firmware image; a drive
// that took it is checked, put to standby, has its PPID revision rewritten and gets one log
// line.
#include <algorithm>
#include <chrono>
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
#include "disk/MicrocodeSegments.h"
#include "discovery/IdentifyText.h"
#include "firmware/DownloadMicrocode.h"
#include "firmware/FirmwareImage.h"
#include "firmware/SupportModelInfo.h"
#include "health/HealthVerdict.h"
#include "health/SmartInfo.h"
#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/wire/Identify.h"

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

// Passes the download's progress on to the row's bar and remembers where it last stood:
// the bar stands at the start block of each segment once that segment has been sent, so
// after a failure it names the segment that failed.
class SegmentTracker final : public platform::IProgressBar {
 public:
  explicit SegmentTracker(platform::IProgressBar* bar) : bar_(bar) {}
  void SetRange(std::uint16_t lower, std::uint16_t upper) override {
    if (bar_ != nullptr) bar_->SetRange(lower, upper);
  }
  void SetPos(std::int32_t position) override {
    last_ = position;
    if (bar_ != nullptr) bar_->SetPos(position);
  }
  void RepaintNow() override {
    if (bar_ != nullptr) bar_->RepaintNow();
  }
  // The 1-based segment the bar last stood at; none when the transfer never started.
  std::optional<std::uint32_t> Segment() const {
    if (!last_ || *last_ < 0) return std::nullopt;
    return static_cast<std::uint32_t>(*last_) / kMicrocodeSegmentBlocks + 1;
  }

 private:
  platform::IProgressBar* bar_;
  std::optional<std::int32_t> last_;
};

// The firmware revision the drive reports now; none when IDENTIFY cannot be read.
std::optional<std::wstring> RevisionNow(CDisk& disk) {
  std::vector<std::uint8_t> page;
  std::int32_t length = 0;
  if (!disk.GetIdentify(page, length) || page.size() < platform::wire::kIdentifyPageSize) return std::nullopt;
  return ExtractIdentifyText(std::span(page).subspan(platform::wire::kIdentifyFirmwareOffset, platform::wire::kIdentifyFirmwareLength),
                             IdentifyTextLayout::AtaSwapped);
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

  report_->ran = true;
  for (int row = 0; row < rows; ++row) {
    DriveReport& facts = RowReport(row);
    facts.StartRun(IsTicked(row));
    // What the row shows now: after an earlier run, the revision and PPID that run left.
    facts.firmwareBefore = list.GetItemText(row, kColumnFw);
    facts.ppidBefore = list.GetItemText(row, kColumnPpid);
  }

  for (int row = 0; row < rows; ++row) {
    if (!IsTicked(row)) continue;
    DriveReport& facts = RowReport(row);
    const auto started = std::chrono::steady_clock::now();
    auto fail = [&](FailureStage stage) {
      list.SetItemText(row, kColumnUpdate, kStatusFail);
      facts.status = kStatusFail;
      facts.failureStage = stage;
      facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };

    CDisk* disk = manager->GetDisk(row);
    if (disk == nullptr) {
      fail(FailureStage::Lookup);
      continue;
    }
    SupportModelRow model;
    if (models->FindModel(disk, model) == -1) {
      fail(FailureStage::Lookup);
      continue;
    }
    facts.firmwareTarget = model.TargetFWRev;
    SegmentTracker bar(EnsureProgressBar(row));
    std::uint32_t length = 0;
    std::unique_ptr<std::uint8_t[]> image = LoadFirmwareImage(model, length);
    if (!image) {
      fail(FailureStage::Image);
      continue;
    }
    if (DownloadMicrocodeSegmented(manager->GetDisk(row), std::move(image), length, &bar) == 0) {
      fail(FailureStage::Download);
      facts.failedSegment = bar.Segment();
      list.RepaintNow();
      continue;
    }
    list.SetItemText(row, kColumnUpdate, kStatusSuccess);
    list.SetItemText(row, kColumnFw, model.TargetFWRev);
    // The download's status is the drive's word; the revision it reports now is the proof.
    facts.downloaded = true;
    facts.firmwareAfter = RevisionNow(*disk);

    std::vector<std::uint8_t> smart;
    std::vector<std::uint8_t> thresholds;
    std::int32_t smartLength = 0;
    std::int32_t thresholdsLength = 0;
    if (!disk->GetSMARTData(smart, smartLength, thresholds, thresholdsLength)) {
      fail(FailureStage::Smart);
      continue;
    }
    CSataSMARTInfo smartInfo;
    LoadPage(smartInfo.Data, smart, smartLength);
    LoadPage(smartInfo.Thresholds, thresholds, thresholdsLength);
    smartInfo.Parse(disk->GetCustomerCode());
    list.SetItemText(row, kColumnHealth, EvaluateHealth(smartInfo.Data));
    facts.health = list.GetItemText(row, kColumnHealth);
    facts.healthInputs = HealthVerdictInputs(smartInfo.Data);

    CSataStandbyImmediate standby;
    AddressCommand(standby, *disk);
    standby.Execute();

    if (IsPpidRevisionToWrite(model.PpidRevision)) disk->NORDA_Set_ePPID(model.PpidRevision);
    std::wstring ppid;
    disk->NORDA_Get_ePPID(ppid);
    list.SetItemText(row, kColumnPpid, ppid);
    facts.ppidAfter = ppid;

    // The finished line goes out literally: a '%' in a serial number or PPID stays as it is.
    WriteLogLine(FormatText(L"#%d, %s, %s, %s", logSequence, disk->GetSerialNumber(), ppid,
                            list.GetItemText(row, kColumnHealth)));
    facts.logSequence = logSequence;
    ++logSequence;
    facts.status = kStatusSuccess;
    facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    list.RepaintNow();
  }

  window_->RepaintNow();
  if (ShowRunSummary() == 0) EnableRunButtons(true);
  updating_ = 0;
  return 1;
}

}  // namespace flox
