#pragma once
// The check after a restart, as facts: every drive this computer shows now beside the last
// update the change history holds for it on this host, judged (VerifyVerdict) one row per
// drive, plus the drives of the history that are gone; the exit code a script acts on; and
// the records the check adds to the history, so that the history tells the whole story.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ChangeHistory.h"
#include "app/VerifyVerdict.h"

namespace flox {

// The exit codes of a check (all below 256, so that a POSIX shell sees them unchanged);
// 1 and 4 are the session's own, as in every run.
inline constexpr std::int32_t kExitVerified = 0;              // every updated drive runs its target (at least one)
inline constexpr std::int32_t kExitWaitingForPowerCycle = 5;  // some wait, none reverted, failed or missing
inline constexpr std::int32_t kExitNeedsAttention = 6;        // a drive reverted, failed or is missing
inline constexpr std::int32_t kExitNothingToVerify = 7;       // the history holds no update of a drive here

// A drive as the check found it on this computer.
struct FoundDrive {
  int driveNumber = 0;
  std::string model;
  std::string serial;
  std::optional<std::string> wwn;  // none while the drive does not tell one
  std::string busRoute;            // as the report and the history name it: "ata", "csmi", "nvme", ...
  std::string revision;            // what the drive runs now
  std::optional<std::uint64_t> powerCycles;
  std::optional<std::uint64_t> powerOnHours;
  // A drive of the kind this tool family updates: shown even when the history does not
  // know it. Any other drive is shown only when the history does.
  bool updatable = false;
};

// One judged drive.
struct VerifyRow {
  std::optional<int> driveNumber;  // none for a missing drive
  std::string model;
  std::string serial;
  std::optional<std::string> wwn;  // from the record, when it has one
  std::string busRoute;
  VerifyVerdict verdict = VerifyVerdict::NotInHistory;
  std::string why;
  std::optional<std::string> revisionNow;  // none for a missing drive
  std::optional<std::string> revisionBefore;
  std::optional<std::string> targetRevision;
  std::optional<std::uint64_t> powerCyclesThen;
  std::optional<std::uint64_t> powerCyclesNow;
  std::optional<std::uint64_t> powerOnHoursNow;
  std::optional<std::string> recordTime;  // the time of the record the verdict rests on
};

// The six verdicts in the order the summary counts them.
inline constexpr std::array<VerifyVerdict, 6> kAllVerifyVerdicts {
    VerifyVerdict::Verified, VerifyVerdict::WaitingForPowerCycle, VerifyVerdict::Reverted, VerifyVerdict::Failed,
    VerifyVerdict::Missing,  VerifyVerdict::NotInHistory};

// "verified", "waiting_for_power_cycle", "reverted", "failed", "missing", "not_in_history".
const char* VerifyVerdictName(VerifyVerdict verdict);

// The rows for the drives found, in their order, then one for each drive of the history
// that was not found. A drive's record is the last one of this host whose command is not
// "verify" (a check changes nothing, so an earlier check's record is no update to judge)
// and that has a target revision; it is matched by serial number, and by WWN too when
// both sides have one.
std::vector<VerifyRow> JudgeFoundDrives(const std::vector<ChangeRecord>& history, const std::string& host,
                                        const std::vector<FoundDrive>& found);

// How many rows have each verdict, in the order of kAllVerifyVerdicts.
std::array<std::size_t, kAllVerifyVerdicts.size()> CountVerdicts(const std::vector<VerifyRow>& rows);

// The exit code the verdicts give: kExitNeedsAttention before kExitWaitingForPowerCycle
// before kExitVerified; kExitNothingToVerify when no row rests on an update.
std::int32_t VerifyExitCode(const std::vector<VerifyRow>& rows);

// What the check adds to the history for a row: a "verify" record for a drive found and
// judged against an update (verified, waiting or reverted); none for any other row.
std::optional<ChangeRecord> VerifyRecord(const VerifyRow& row, const std::string& host, const std::string& version,
                                         const std::string& time);

}  // namespace flox
