#include "service/ServiceHistory.h"

#include "app/RunReport.h"
#include "app/StringTable.h"
#include "disk/SmartCounters.h"
#include "platform/FileSystem.h"

namespace flox::service {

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
  const DriveCounters counters = ReadDriveCounters(drive);
  record.powerCycles = counters.powerCycles;
  record.powerOnHours = counters.powerOnHours;
  history.Append(record);
}

}  // namespace flox::service
