/*
 * Matches the drives found now with the updates the history holds for this host and judges each
 * pair. JudgeFoundDrives makes the rows: first the found drives, then those known only from the
 * history. CountVerdicts and VerifyExitCode sum the rows up, and VerifyRecord turns a row back
 * into a history record. That record is marked as a check's, which keeps it out of the matching in
 * later checks.
 */
#include "app/VerifyRun.h"

#include <algorithm>
#include <map>

namespace flox {
namespace {

// A record an update left: one of this host, of a change that sent firmware, and not a
// check's own.
bool IsUpdateOfHost(const ChangeRecord& record, const std::string& host) {
  // A check's records carry a target revision too; without the command test they would take the
  // place of the update they judged.
  return record.host == host && record.command != "verify" && record.targetRevision.has_value();
}

// The serial must match. The WWN can only rule a match out, and only when both sides have one: a
// record without a WWN still matches by serial.
bool SameDrive(const ChangeRecord& record, const std::string& serial, const std::optional<std::string>& wwn) {
  if (record.serial != serial) return false;
  return !record.wwn || !wwn || *record.wwn == *wwn;
}

// Either side may be absent: without now the current values stay unset, without last the identity
// fields stay empty for the caller to fill.
VerifyRow RowOf(const std::optional<ChangeRecord>& last, const std::optional<DriveNow>& now) {
  VerifyRow row;
  const VerifyResult result = JudgeDrive(last, now);
  row.verdict = result.verdict;
  row.why = result.why;
  if (now) {
    row.revisionNow = now->revision;
    row.powerCyclesNow = now->powerCycles;
  }
  if (last) {
    row.model = last->model;
    row.serial = last->serial;
    row.wwn = last->wwn;
    row.busRoute = last->bus;
    row.revisionBefore = last->revisionBefore;
    row.targetRevision = last->targetRevision;
    row.powerCyclesThen = last->powerCycles;
    row.recordTime = last->time;
  }
  return row;
}

}  // namespace

const char* VerifyVerdictName(VerifyVerdict verdict) {
  switch (verdict) {
    case VerifyVerdict::Verified: return "verified";
    case VerifyVerdict::WaitingForPowerCycle: return "waiting_for_power_cycle";
    case VerifyVerdict::Reverted: return "reverted";
    case VerifyVerdict::Failed: return "failed";
    case VerifyVerdict::Missing: return "missing";
    case VerifyVerdict::NotInHistory: break;
  }
  return "not_in_history";
}

std::vector<VerifyRow> JudgeFoundDrives(const std::vector<ChangeRecord>& history, const std::string& host,
                                        const std::vector<FoundDrive>& found) {
  std::vector<const ChangeRecord*> updates;
  for (const ChangeRecord& record : history) {
    if (IsUpdateOfHost(record, host)) updates.push_back(&record);
  }
  // Marks every update of a found drive, not just its last, so that older ones do not bring the
  // drive up again as not found.
  std::vector<bool> accounted(updates.size(), false);

  std::vector<VerifyRow> rows;
  for (const FoundDrive& drive : found) {
    std::optional<ChangeRecord> last;
    for (std::size_t i = 0; i < updates.size(); ++i) {
      if (!SameDrive(*updates[i], drive.serial, drive.wwn)) continue;
      accounted[i] = true;
      // The loop goes on after a match, so the last one in history order is the update the drive
      // is judged by.
      last = *updates[i];
    }
    // A drive without an update here is listed only if it could be updated.
    if (!last && !drive.updatable) continue;
    VerifyRow row = RowOf(last, DriveNow {drive.revision, drive.powerCycles});
    // The drive as found now, not as the record saw it (a drive may have moved ports).
    row.driveNumber = drive.driveNumber;
    row.model = drive.model;
    row.serial = drive.serial;
    // A drive that reports no WWN keeps the one from its record.
    if (drive.wwn) row.wwn = drive.wwn;
    row.busRoute = drive.busRoute;
    row.powerOnHoursNow = drive.powerOnHours;
    rows.push_back(std::move(row));
  }

  // The drives of the history that were not found, each once, by its last record.
  std::map<std::string, std::size_t> lastOfDrive;  // serial and WWN -> index in updates
  std::vector<std::string> order;
  // order keeps the first appearance of a drive while the map moves on to its latest index:
  // updates A, B, A give the rows A, B, with A judged by index 2.
  for (std::size_t i = 0; i < updates.size(); ++i) {
    if (accounted[i]) continue;
    // The line break keeps the two parts apart: serial "A1" with WWN "2" differs from "A" with
    // "12".
    const std::string key = updates[i]->serial + '\n' + updates[i]->wwn.value_or("");
    if (!lastOfDrive.contains(key)) order.push_back(key);
    lastOfDrive[key] = i;
  }
  for (const std::string& key : order) rows.push_back(RowOf(*updates[lastOfDrive[key]], std::nullopt));
  return rows;
}

// The position in kAllVerifyVerdicts is the index of the count, so that array must hold every
// verdict a row can carry.
std::array<std::size_t, kAllVerifyVerdicts.size()> CountVerdicts(const std::vector<VerifyRow>& rows) {
  std::array<std::size_t, kAllVerifyVerdicts.size()> counts {};
  for (const VerifyRow& row : rows) {
    const auto at = std::find(kAllVerifyVerdicts.begin(), kAllVerifyVerdicts.end(), row.verdict);
    ++counts[static_cast<std::size_t>(at - kAllVerifyVerdicts.begin())];
  }
  return counts;
}

// The most pressing verdict decides: one verified drive and one waiting give
// kExitWaitingForPowerCycle. No rows, or only drives not in the history, give
// kExitNothingToVerify.
std::int32_t VerifyExitCode(const std::vector<VerifyRow>& rows) {
  auto any = [&rows](std::initializer_list<VerifyVerdict> verdicts) {
    return std::any_of(rows.begin(), rows.end(), [&](const VerifyRow& row) {
      return std::find(verdicts.begin(), verdicts.end(), row.verdict) != verdicts.end();
    });
  };
  if (any({VerifyVerdict::Reverted, VerifyVerdict::Failed, VerifyVerdict::Missing})) return kExitNeedsAttention;
  if (any({VerifyVerdict::WaitingForPowerCycle})) return kExitWaitingForPowerCycle;
  if (any({VerifyVerdict::Verified})) return kExitVerified;
  return kExitNothingToVerify;
}

std::optional<ChangeRecord> VerifyRecord(const VerifyRow& row, const std::string& host, const std::string& version,
                                         const std::string& time) {
  ChangeRecord record;
  switch (row.verdict) {
    case VerifyVerdict::Verified: record.outcome = ChangeOutcome::Verified; break;
    case VerifyVerdict::WaitingForPowerCycle: record.outcome = ChangeOutcome::WaitingForPowerCycle; break;
    case VerifyVerdict::Reverted: record.outcome = ChangeOutcome::Reverted; break;
    // Failed, missing and unknown drives leave no record of the check.
    default: return std::nullopt;
  }
  // Both values are dereferenced below, and a record needs a drive that was found and its revision
  // read.
  if (!row.driveNumber || !row.revisionNow) return std::nullopt;
  record.time = time;
  record.host = host;
  record.program = "flox";
  record.version = version;
  record.command = "verify";
  record.driveNumber = *row.driveNumber;
  record.bus = row.busRoute;
  record.model = row.model;
  record.serial = row.serial;
  record.wwn = row.wwn;
  // A check changes nothing: the drive ran this before the check and after it.
  record.revisionBefore = *row.revisionNow;
  record.targetRevision = row.targetRevision;
  // True for a verified drive only; a waiting or reverted one is recorded as not running the
  // target.
  record.newRevisionRunning = row.verdict == VerifyVerdict::Verified;
  record.powerCycles = row.powerCyclesNow;
  record.powerOnHours = row.powerOnHoursNow;
  return record;
}

}  // namespace flox
