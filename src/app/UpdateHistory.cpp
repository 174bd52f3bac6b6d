#include "app/UpdateHistory.h"

#include "app/DriveList.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

bool WasWrittenTo(const DriveReport& drive) { return drive.downloaded || drive.failureStage == FailureStage::Download; }

std::string FailureReason(const DriveReport& drive) {
  if (drive.failureStage == FailureStage::Smart) {
    return "the firmware was written, but the SMART read after the download failed";
  }
  if (drive.failedSegment) {
    return "DOWNLOAD MICROCODE segment " + std::to_string(*drive.failedSegment) + " failed";
  }
  return "the firmware download failed";
}

ChangeRecord DriveRecord(const RunReport& run, const DriveReport& drive, const std::string& time) {
  ChangeRecord record;
  record.time = time;
  record.host = Text(run.host);
  record.program = "flox";
  record.version = Text(run.version);
  record.command = "update";
  record.driveNumber = drive.driveNumber;
  record.bus = BusRouteName(drive.transport);
  record.model = Text(drive.model);
  record.serial = Text(drive.serial);
  record.revisionBefore = Text(drive.firmwareBefore);
  if (drive.firmwareTarget) record.targetRevision = Text(*drive.firmwareTarget);
  if (!drive.imageSha256.empty()) {
    record.imageSha256 = drive.imageSha256;
    record.imageLength = drive.imageLength;
  }
  if (drive.status == kStatusSuccess) {
    record.outcome = ChangeOutcome::Success;
  } else {
    record.outcome = ChangeOutcome::Failure;
    record.stage = FailureStageName(drive.failureStage);
    record.reason = FailureReason(drive);
  }
  record.newRevisionRunning = drive.downloaded && !drive.NotYetActive();
  // The run reads SMART only after the download, so there is no snapshot from before it.
  if (!drive.health.empty()) {
    HealthSnapshot after;
    after.verdict = Text(drive.health);
    for (const SmartThresholdCrossing& crossing :
         drive.thresholdCrossings.value_or(std::vector<SmartThresholdCrossing> {})) {
      after.thresholdCrossings.push_back({crossing.id, crossing.current, crossing.threshold});
    }
    record.healthAfter = std::move(after);
  }
  return record;
}

}  // namespace

std::vector<ChangeRecord> UpdateRunRecords(const RunReport& run, const std::string& time) {
  std::vector<ChangeRecord> records;
  if (run.dryRun) return records;
  for (const DriveReport& drive : run.drives) {
    if (drive.ticked && WasWrittenTo(drive)) records.push_back(DriveRecord(run, drive, time));
  }
  return records;
}

}  // namespace flox
