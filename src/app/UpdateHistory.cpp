/*
 * Turns what an update run learned about one drive into a change history record. UpdateDriveRecord
 * decides whether the drive gets a record at all, and DriveRecord then fills it, converting wide
 * texts to UTF-8. Values the run did not obtain stay unset.
 */
#include "app/UpdateHistory.h"

#include "app/DriveList.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

bool WasWrittenTo(const DriveReport& drive) { return drive.downloaded || drive.failureStage == FailureStage::Download; }

// Meant for a drive without success status. The SMART stage is tested first because there the
// firmware did go in; a known segment, say 3, gives "DOWNLOAD MICROCODE segment 3 failed".
std::string FailureReason(const DriveReport& drive) {
  if (drive.failureStage == FailureStage::Smart) {
    return "the firmware was written, but the SMART read after the download failed";
  }
  if (drive.failedSegment) {
    return "DOWNLOAD MICROCODE segment " + std::to_string(*drive.failedSegment) + " failed";
  }
  return "the firmware download failed";
}

// A snapshot that was not taken stays absent, which keeps it distinct from one taken without
// threshold crossings.
std::optional<HealthSnapshot> Snapshot(const std::optional<SmartSnapshot>& snapshot) {
  if (!snapshot) return std::nullopt;
  HealthSnapshot health;
  health.verdict = Text(snapshot->verdict);
  for (const SmartThresholdCrossing& crossing : snapshot->thresholdCrossings) {
    health.thresholdCrossings.push_back({crossing.id, crossing.current, crossing.threshold});
  }
  return health;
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
  // Without a hash the length is left out too, so the record names an image by both or by neither.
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
  // Independent of the outcome: a drive whose SMART read failed after the download can still count
  // as running the new revision.
  record.newRevisionRunning = drive.downloaded && !drive.NotYetActive();
  record.wwn = drive.wwn;
  record.powerCycles = drive.powerCycles;
  record.powerOnHours = drive.powerOnHours;
  record.healthBefore = Snapshot(drive.healthBefore);
  record.healthAfter = Snapshot(drive.healthAfter);
  // A comparison needs both snapshots; with one missing, changedAttributes keeps its initial
  // value.
  if (drive.healthBefore && drive.healthAfter) {
    record.changedAttributes = ChangedAttributes(*drive.healthBefore, *drive.healthAfter);
  }
  return record;
}

}  // namespace

std::optional<ChangeRecord> UpdateDriveRecord(const RunReport& run, const DriveReport& drive, const std::string& time) {
  if (run.dryRun || !drive.ticked || !WasWrittenTo(drive)) return std::nullopt;
  return DriveRecord(run, drive, time);
}

}  // namespace flox
