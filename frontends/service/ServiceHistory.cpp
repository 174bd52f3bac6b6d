#include "service/ServiceHistory.h"

#include <cstdint>
#include <span>
#include <vector>

#include "app/RunReport.h"
#include "app/StringTable.h"
#include "health/DriveCounters.h"
#include "platform/FileSystem.h"

namespace flox::service {
namespace {

// What the drive's SMART data (the Health log on NVMe) says of its power cycles and
// power-on hours; none of either when it cannot be read.
DriveCounters CountersNow(CDisk& drive) {
  std::vector<std::uint8_t> smart;
  std::vector<std::uint8_t> thresholds;
  std::int32_t smartLength = 0;
  std::int32_t thresholdsLength = 0;
  if (!drive.GetSMARTData(smart, smartLength, thresholds, thresholdsLength)) return {};
  if (drive.IsNVMe()) return NvmeDriveCounters(smart);
  if (smart.size() < kSmartPageSize) return {};
  return SataDriveCounters(std::span<const std::uint8_t, kSmartPageSize>(smart.data(), kSmartPageSize));
}

}  // namespace

ChangeRecord DriveAsFound(const ServiceRun& run) {
  ChangeRecord record;
  record.program = "flox-service";
  record.driveNumber = run.driveNumber;
  record.bus = BusRouteName(run.disk.Transport);
  record.model = Utf8(run.disk.GetModelName());
  record.serial = Utf8(run.disk.GetSerialNumber());
  record.revisionBefore = Utf8(run.disk.GetFirmwareRev());
  return record;
}

void RecordChange(HistoryWriter& history, std::wstring_view command, ChangeRecord asFound, const ServiceRun& run,
                  CDisk& drive, int status) {
  if (!run.change || !history.Enabled()) return;
  const ChangeRecord& change = *run.change;
  ChangeRecord record = std::move(asFound);
  record.time = Utf8(ReportTimeNow());
  record.host = Utf8(platform::HostName());
  record.version = Utf8(LoadResourceString(IDS_VERSION));
  record.command = Utf8(command);
  // A firmware change reads the revision from the drive itself just before it sends it.
  if (!change.revisionBefore.empty()) record.revisionBefore = change.revisionBefore;
  record.targetRevision = change.targetRevision;
  record.imageSha256 = change.imageSha256;
  record.imageLength = change.imageLength;
  if (status == kExitDone) {
    record.outcome = ChangeOutcome::Success;
    record.newRevisionRunning = change.newRevisionRunning;
  } else {
    record.outcome = ChangeOutcome::Failure;
    record.stage = change.stage;
    record.reason = change.reason;
  }
  const DriveCounters counters = CountersNow(drive);
  record.powerCycles = counters.powerCycles;
  record.powerOnHours = counters.powerOnHours;
  history.Append(record);
}

}  // namespace flox::service
