#include "app/DriveUpdate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "app/DriveList.h"
#include "app/UpdateRun.h"
#include "ata/AtaCommands.h"
#include "discovery/DiskManager.h"
#include "disk/CommandAddress.h"
#include "disk/Disk.h"
#include "disk/IdentifyFacts.h"
#include "disk/MicrocodeSegments.h"
#include "firmware/DownloadMicrocode.h"
#include "firmware/FirmwareImage.h"
#include "firmware/SupportModelInfo.h"
#include "health/DriveCounters.h"
#include "health/HealthVerdict.h"
#include "health/SmartInfo.h"
#include "health/SmartThresholds.h"
#include "log/Format.h"
#include "log/LogFile.h"
#include "platform/Sha256.h"

namespace flox {
namespace {

// The bytes of a page the disk handed out that its reported length covers.
std::size_t ReportedBytes(const std::vector<std::uint8_t>& page, std::int32_t reportedLength) {
  return std::min(page.size(), static_cast<std::size_t>(std::max(reportedLength, 0)));
}

// Copies a page the disk handed out into a table area; never more than the area holds,
// whatever length the disk reported.
void LoadPage(std::array<std::uint8_t, kSmartPageSize>& area, const std::vector<std::uint8_t>& page,
              std::int32_t reportedLength) {
  const std::size_t length = std::min(area.size(), ReportedBytes(page, reportedLength));
  std::memcpy(area.data(), page.data(), length);
}

// Passes the download's progress on to the row's bar and remembers where it last stood:
// the bar stands at the start block of each segment once that segment has been sent, so
// after a failure it names the segment that failed.
class SegmentTracker final : public platform::IProgressBar {
 public:
  explicit SegmentTracker(platform::IProgressBar& bar) : bar_(bar) {}
  void SetRange(std::uint16_t lower, std::uint16_t upper) override { bar_.SetRange(lower, upper); }
  void SetPos(std::int32_t position) override {
    last_ = position;
    bar_.SetPos(position);
  }
  void RepaintNow() override { bar_.RepaintNow(); }
  // The 1-based segment the bar last stood at; none when the transfer never started.
  std::optional<std::uint32_t> Segment() const {
    if (!last_ || *last_ < 0) return std::nullopt;
    return static_cast<std::uint32_t>(*last_) / kMicrocodeSegmentBlocks + 1;
  }

 private:
  platform::IProgressBar& bar_;
  std::optional<std::int32_t> last_;
};

// What IDENTIFY reports now, from one read: the running revision (none when the drive does
// not tell it) and the world wide name (none when it has none).
struct IdentifyNow {
  std::optional<std::wstring> revision;
  std::optional<std::string> wwn;
};

IdentifyNow ReadIdentifyNow(CDisk& disk) {
  if (disk.IsNVMe()) {
    std::wstring revision;
    if (!disk.ReadFirmwareRevision(revision)) return {};
    return {revision, std::nullopt};
  }
  std::vector<std::uint8_t> page;
  std::int32_t length = 0;
  if (!disk.GetIdentify(page, length) || page.size() < platform::wire::kIdentifyPageSize) return {};
  const IdentifyPage identify(page.data(), platform::wire::kIdentifyPageSize);
  return {AtaFirmwareRevision(identify), AtaWorldWideName(identify)};
}

// One SMART read: the verdict and the attributes it weighs, the attributes past their
// thresholds, every raw value and the counters.
struct SmartRead {
  SmartSnapshot snapshot;
  std::array<HealthInput, 2> healthInputs {};
  DriveCounters counters;
};

// None when the drive does not give the data.
std::optional<SmartRead> ReadSmart(CDisk& disk) {
  std::vector<std::uint8_t> smart;
  std::vector<std::uint8_t> thresholds;
  std::int32_t smartLength = 0;
  std::int32_t thresholdsLength = 0;
  if (!disk.GetSMARTData(smart, smartLength, thresholds, thresholdsLength)) return std::nullopt;
  CSataSMARTInfo smartInfo;
  LoadPage(smartInfo.Data, smart, smartLength);
  LoadPage(smartInfo.Thresholds, thresholds, thresholdsLength);
  smartInfo.Parse(disk.GetCustomerCode());
  SmartRead read;
  read.snapshot.verdict = EvaluateHealth(smartInfo.Data);
  read.snapshot.thresholdCrossings = SmartThresholdCrossings(smartInfo, disk.GetCustomerCode());
  read.healthInputs = HealthVerdictInputs(smartInfo.Data);
  // An NVMe drive hands out its Health log, which counts by offsets, not attribute ids.
  if (disk.IsNVMe()) {
    read.counters = NvmeDriveCounters(std::span(smart).first(ReportedBytes(smart, smartLength)));
  } else {
    read.snapshot.rawValues = SmartRawValues(smartInfo.Data);
    read.counters = SataDriveCounters(smartInfo.Data);
  }
  return read;
}

// The counters a later read tells replace those of an earlier one.
void KeepCounters(const DriveCounters& counters, DriveReport& facts) {
  if (counters.powerCycles) facts.powerCycles = counters.powerCycles;
  if (counters.powerOnHours) facts.powerOnHours = counters.powerOnHours;
}

// Reads the SMART data and shows the verdict; none when the drive does not give the data.
std::optional<SmartSnapshot> ReadHealth(CDisk& disk, DriveReport& facts, IRowDisplay& display) {
  std::optional<SmartRead> read = ReadSmart(disk);
  if (!read) return std::nullopt;
  display.SetText(kColumnHealth, read->snapshot.verdict);
  facts.health = read->snapshot.verdict;
  facts.healthInputs = read->healthInputs;
  facts.thresholdCrossings = read->snapshot.thresholdCrossings;
  KeepCounters(read->counters, facts);
  return std::move(read->snapshot);
}

// The health before the download, for the comparison after it. A read only: a drive that
// does not give it is updated all the same, without that comparison.
void ReadHealthBefore(CDisk& disk, DriveReport& facts) {
  std::optional<SmartRead> read = ReadSmart(disk);
  if (!read) {
    WriteLog(L"[INFO] Drive %d (%s): SMART could not be read before the download; the update goes on without it",
             facts.driveNumber, facts.serial);
    return;
  }
  KeepCounters(read->counters, facts);
  facts.healthBefore = std::move(read->snapshot);
}

}  // namespace

std::optional<DriveResultLine> UpdateDrive(const CDiskManager& manager, const CVarnexSupportModelInfo& models, int row,
                                           DriveReport& facts, IRowDisplay& display, RunMode mode) {
  const auto started = std::chrono::steady_clock::now();
  auto tookSoFar = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  auto finish = [&](std::wstring_view status) {
    display.SetText(kColumnUpdate, status);
    facts.status = status;
    facts.seconds = tookSoFar();
  };
  auto fail = [&](FailureStage stage) -> std::optional<DriveResultLine> {
    finish(kStatusFail);
    facts.failureStage = stage;
    return std::nullopt;
  };

  CDisk* disk = manager.GetDisk(row);
  if (disk == nullptr) return fail(FailureStage::Lookup);
  SupportModelRow model;
  if (models.FindModel(disk, model) == -1) return fail(FailureStage::Lookup);
  facts.firmwareTarget = model.TargetFWRev;
  if (mode.skipCurrent) {
    // What the drive runs now, not what the scan saw: an earlier run of this window may
    // have changed it. A revision that cannot be read may well be the target one, and
    // writing it would be the very write the user asked to skip.
    const IdentifyNow running = ReadIdentifyNow(*disk);
    facts.wwn = running.wwn;
    if (!running.revision) return fail(FailureStage::Revision);
    if (*running.revision == model.TargetFWRev) {
      // Its health is still worth knowing; a drive that does not give it stays current.
      ReadHealth(*disk, facts, display);
      finish(kStatusCurrent);
      return std::nullopt;
    }
  }
  display.ShowProgressBar();
  SegmentTracker bar(display);
  std::uint32_t length = 0;
  std::unique_ptr<std::uint8_t[]> image = LoadFirmwareImage(model, length);
  if (!image) return fail(FailureStage::Image);
  facts.imageSha256 = platform::Sha256Hex(std::span<const std::uint8_t>(image.get(), length));
  facts.imageLength = length;
  if (mode.dryRun) {
    if (!ReadHealth(*disk, facts, display)) return fail(FailureStage::Smart);
    finish(kStatusWouldUpdate);
    return std::nullopt;
  }
  ReadHealthBefore(*disk, facts);
  if (DownloadMicrocodeSegmented(manager.GetDisk(row), std::move(image), length, &bar) == 0) {
    fail(FailureStage::Download);
    facts.failedSegment = bar.Segment();
    display.RepaintList();
    return std::nullopt;
  }
  display.SetText(kColumnUpdate, kStatusSuccess);
  display.SetText(kColumnFw, model.TargetFWRev);
  // The download's status is the drive's word; the revision it reports now is the proof.
  facts.downloaded = true;
  IdentifyNow after = ReadIdentifyNow(*disk);
  facts.firmwareAfter = std::move(after.revision);
  if (after.wwn) facts.wwn = std::move(after.wwn);

  facts.healthAfter = ReadHealth(*disk, facts, display);
  if (!facts.healthAfter) return fail(FailureStage::Smart);

  CSataStandbyImmediate standby;
  AddressCommand(standby, *disk);
  standby.Execute();

  if (IsPpidRevisionToWrite(model.PpidRevision)) disk->NORDA_Set_ePPID(model.PpidRevision);
  std::wstring ppid;
  disk->NORDA_Get_ePPID(ppid);
  display.SetText(kColumnPpid, ppid);
  facts.ppidAfter = ppid;
  facts.status = kStatusSuccess;
  facts.seconds = tookSoFar();
  return DriveResultLine {disk->GetSerialNumber(), ppid, facts.health};
}

std::wstring ResultLogText(std::int32_t sequence, const DriveResultLine& line) {
  return FormatText(L"#%d, %s, %s, %s", sequence, line.serial, line.ppid, line.health);
}

}  // namespace flox
