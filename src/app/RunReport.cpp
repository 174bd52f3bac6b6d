/*
 * Builds the run's JSON from the drive records and puts it on disk. RunReportJson opens the frame,
 * adds one object per drive through DriveJson, counts the ticked drives into the summary and lets
 * ReportFrameText close the document. Keys come out in the order they are assigned, because
 * ReportJson is an ordered_json. Optional values that are absent are written as null instead of
 * being left out, so every drive object has the same keys. StartRun resets a record between runs,
 * and NotYetActive decides both firmware_active and the not_yet_active count.
 */
#include "app/RunReport.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "app/DriveList.h"
#include "app/ReportFrameJson.h"
#include "ata/CommandErrors.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace flox {
namespace {

using Json = ReportJson;

std::string Text(std::wstring_view text) { return platform::WideToUtf8(text); }

// convert is called only when there is a value. Both arms are spelled as Json because the
// conditional operator needs a common type.
template <typename T, typename Convert>
Json OrNull(const std::optional<T>& value, Convert convert) {
  return value ? Json(convert(*value)) : Json(nullptr);
}

Json TextOrNull(const std::optional<std::wstring>& value) {
  return OrNull(value, [](const std::wstring& text) { return Text(text); });
}

// Values other than 3 and 7, 0 included, become "other"; the raw number stays readable in
// form_factor beside this name.
const char* FormFactorName(std::int32_t formFactor) {
  switch (formFactor) {
    case 3: return "2.5-inch";
    case 7: return "M.2";
    default: return "other";
  }
}

Json HealthJson(const DriveReport& drive) {
  // An empty verdict means no judgement was made, so the default attribute inputs are not reported
  // as if they had been read.
  if (drive.health.empty()) return nullptr;
  Json attributes = Json::array();
  for (const HealthInput& input : drive.healthInputs) {
    attributes.push_back({{"position", input.position}, {"id", input.id}, {"raw", input.raw}});
  }
  // Each inner pair starts with a string, which makes the JSON library build an object from the
  // braces rather than an array.
  return {{"verdict", Text(drive.health)}, {"attributes", std::move(attributes)}};
}

Json CrossingsJson(const std::vector<SmartThresholdCrossing>& crossings) {
  Json json = Json::array();
  for (const SmartThresholdCrossing& crossing : crossings) {
    json.push_back({{"id", crossing.id},
                    {"name", Text(crossing.name)},
                    {"current", crossing.current},
                    {"threshold", crossing.threshold}});
  }
  return json;
}

// Null says that no SMART data was read; an empty array says that it was read and no attribute had
// reached its threshold.
Json ThresholdsJson(const DriveReport& drive) {
  return drive.thresholdCrossings ? CrossingsJson(*drive.thresholdCrossings) : Json(nullptr);
}

Json SnapshotJson(const std::optional<SmartSnapshot>& snapshot) {
  if (!snapshot) return nullptr;
  return {{"verdict", Text(snapshot->verdict)}, {"threshold_crossings", CrossingsJson(snapshot->thresholdCrossings)}};
}

// Null unless both snapshots were taken: without one there is nothing to compare.
Json ChangedAttributesJson(const DriveReport& drive) {
  if (!drive.healthBefore || !drive.healthAfter) return nullptr;
  Json changes = Json::array();
  for (const AttributeChange& change : ChangedAttributes(*drive.healthBefore, *drive.healthAfter)) {
    changes.push_back({{"id", change.id}, {"before", change.before}, {"after", change.after}});
  }
  return changes;
}

// What the run set out to do with the drive.
const char* PlannedAction(const DriveReport& drive) {
  // The order of the tests matters: an unticked drive is "none" whatever else its record holds.
  // Failures in the Download and Smart stages fall through to "update", since the plan stood and
  // only carrying it out failed.
  if (!drive.ticked) return "none";
  if (drive.status == kStatusCurrent) return "keep-current";
  if (drive.failureStage == FailureStage::Lookup || drive.failureStage == FailureStage::Revision ||
      drive.failureStage == FailureStage::Image) {
    return "cannot-update";
  }
  return "update";
}

Json DriveJson(const DriveReport& drive) {
  Json json;
  json["drive_number"] = drive.driveNumber;
  json["device_node"] = drive.deviceNode.empty() ? Json(nullptr) : Json(Text(drive.deviceNode));
  json["model"] = Text(drive.model);
  json["serial"] = Text(drive.serial);
  json["capacity_gb"] = drive.capacityGb;
  json["form_factor"] = drive.formFactor;
  json["form_factor_name"] = FormFactorName(drive.formFactor);
  json["bus_route"] = BusRouteName(drive.transport);
  json["supported"] = drive.supported;
  json["ticked"] = drive.ticked;
  json["status"] = drive.status.empty() ? std::string("untouched") : Text(drive.status);
  json["planned_action"] = PlannedAction(drive);
  json["failure_stage"] = OrNull(FailureStageName(drive.failureStage), [](const std::string& name) { return name; });
  json["failed_segment"] = OrNull(drive.failedSegment, [](std::uint32_t k) { return k; });
  json["firmware_before"] = Text(drive.firmwareBefore);
  json["firmware_target"] = TextOrNull(drive.firmwareTarget);
  json["firmware_after"] = TextOrNull(drive.firmwareAfter);
  // Three answers: null when nothing was downloaded, true when the drive reports the target
  // revision, false when it reports another or its revision could not be read.
  json["firmware_active"] = drive.downloaded ? Json(!drive.NotYetActive()) : Json(nullptr);
  json["health"] = HealthJson(drive);
  json["smart_thresholds_exceeded"] = ThresholdsJson(drive);
  json["health_before"] = SnapshotJson(drive.healthBefore);
  json["health_after"] = SnapshotJson(drive.healthAfter);
  json["changed_attributes"] = ChangedAttributesJson(drive);
  json["power_cycles"] = OrNull(drive.powerCycles, [](std::uint64_t n) { return n; });
  json["power_on_hours"] = OrNull(drive.powerOnHours, [](std::uint64_t n) { return n; });
  json["wwn"] = OrNull(drive.wwn, [](const std::string& name) { return name; });
  json["image_sha256"] = drive.imageSha256.empty() ? Json(nullptr) : Json(drive.imageSha256);
  json["ppid_before"] = Text(drive.ppidBefore);
  json["ppid_after"] = TextOrNull(drive.ppidAfter);
  json["log_sequence"] = OrNull(drive.logSequence, [](std::int32_t n) { return n; });
  // Rounded to milliseconds: 12.34567 becomes 12346 after scaling and rounding, and is written as
  // 12.346.
  json["seconds"] = OrNull(drive.seconds, [](double s) { return std::round(s * 1000.0) / 1000.0; });
  return json;
}

}  // namespace

const char* BusRouteName(std::int32_t transport) {
  switch (transport) {
    case TRANSPORT_ATA_PT: return "ata";
    case TRANSPORT_SCSI_SAT: return "sat";
    case TRANSPORT_CSMI: return "csmi";
    case TRANSPORT_NVME_INBOX: return "nvme";
    case TRANSPORT_NVME_IRST: return "nvme-rst";
    case TRANSPORT_NVME_RAID: return "nvme-raid";
    default: return "unknown";
  }
}

std::optional<std::string> FailureStageName(FailureStage stage) {
  // With no default label, a compiler that checks switches over enums can point out a stage added
  // without a name.
  switch (stage) {
    case FailureStage::Lookup: return "lookup";
    case FailureStage::Revision: return "revision";
    case FailureStage::Image: return "image";
    case FailureStage::Download: return "download";
    case FailureStage::Smart: return "smart";
    case FailureStage::None: break;
  }
  return std::nullopt;
}

std::vector<AttributeChange> ChangedAttributes(const SmartSnapshot& before, const SmartSnapshot& after) {
  std::vector<AttributeChange> changes;
  // Walking the map gives the id order. With before {5: 0, 9: 100} and after {5: 2, 12: 7} the
  // result is the single change {5, 0, 2}: 9 is gone afterwards and 12 was not there before.
  for (const auto& [id, was] : before.rawValues) {
    const auto now = after.rawValues.find(id);
    if (now != after.rawValues.end() && now->second != was) changes.push_back({id, was, now->second});
  }
  return changes;
}

// Copies the listing facts into a fresh record and moves that over this one, so everything not
// named here returns to its default. A new field that describes the drive rather than the run must
// be added to this list, or it is lost when a run starts.
void DriveReport::StartRun(bool isTicked) {
  DriveReport fresh;
  fresh.driveNumber = driveNumber;
  fresh.deviceNode = std::move(deviceNode);
  fresh.model = std::move(model);
  fresh.serial = std::move(serial);
  fresh.capacityGb = capacityGb;
  fresh.formFactor = formFactor;
  fresh.transport = transport;
  fresh.supported = supported;
  fresh.firmwareBefore = std::move(firmwareBefore);
  fresh.firmwareTarget = std::move(firmwareTarget);
  fresh.ppidBefore = std::move(ppidBefore);
  fresh.ticked = isTicked;
  *this = std::move(fresh);
}

bool DriveReport::NotYetActive() const {
  // A missing revision on either side counts as not active, so a failed IDENTIFY read after the
  // download is not taken for success.
  return downloaded && (!firmwareAfter || !firmwareTarget || *firmwareAfter != *firmwareTarget);
}

std::wstring ReportTimeNow() { return platform::LocalTimeText("%Y-%m-%dT%H:%M:%S%z"); }

std::string RunReportJson(const RunReport& report) {
  // A verify run writes its own report in the same frame; a script tells them by mode.
  Json json = ReportFrameHead(report, "update");
  json["ran"] = report.ran;
  json["dry_run"] = report.dryRun;
  json["skip_current"] = report.skipCurrent;
  json["drives"] = Json::array();
  int ticked = 0, succeeded = 0, failed = 0, notYetActive = 0, wouldUpdate = 0, current = 0;
  for (const DriveReport& drive : report.drives) {
    json["drives"].push_back(DriveJson(drive));
    // Drives are listed even when no run took place, but then all the counts stay 0.
    if (!report.ran || !drive.ticked) continue;
    ++ticked;
    if (drive.status == kStatusSuccess) {
      ++succeeded;
      if (drive.NotYetActive()) ++notYetActive;
    } else if (drive.status == kStatusWouldUpdate) {
      ++wouldUpdate;
    } else if (drive.status == kStatusCurrent) {
      ++current;  // neither a success nor a failure
    } else {
      // Any other status lands here, an empty one included, so ticked equals succeeded + failed +
      // would_update + current. not_yet_active is a part of succeeded: three successes, one of
      // them awaiting a restart, one current and one failed drive give ticked 5, succeeded 3,
      // not_yet_active 1.
      ++failed;
    }
  }
  json["summary"] = {{"ticked", ticked},
                     {"succeeded", succeeded},
                     {"failed", failed},
                     {"not_yet_active", notYetActive},
                     {"would_update", wouldUpdate},
                     {"current", current}};
  return ReportFrameText(json, report);
}

bool WriteRunReport(std::wstring_view path, const RunReport& report) {
  return platform::ReplaceFile(path, RunReportJson(report));
}

}  // namespace flox
