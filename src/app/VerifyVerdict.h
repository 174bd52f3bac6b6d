#pragma once
// What a check after the restart concludes about one drive, from the drive's last change
// record and what the drive shows now; a pure judgement, so that every front end and the
// report tell the same verdict for the same facts.
#include <cstdint>
#include <optional>
#include <string>

#include "app/ChangeHistory.h"

namespace flox {

enum class VerifyVerdict {
  Verified,              // runs the target revision
  WaitingForPowerCycle,  // runs another revision and has not been power-cycled since the record
  Reverted,              // has been power-cycled (or ran the target already) and runs another revision
  Failed,                // the record says the update failed
  Missing,               // in the history, but no longer found on this computer
  NotInHistory,          // found, but never updated here
};

// What the drive shows now.
struct DriveNow {
  std::string revision;
  std::optional<std::uint64_t> powerCycles;  // none when the drive does not tell
};

struct VerifyResult {
  VerifyVerdict verdict = VerifyVerdict::NotInHistory;
  std::string why;  // the revisions and power cycles the verdict rests on, for a person
};

// last: the drive's last record that wrote firmware (one with a target revision), none when
// the history has none for it; now: none when the drive was not found. A drive whose
// power-cycle count is unknown then or now cannot show a restart: it counts as waiting,
// unless the record says the new revision already ran, whose loss can only be a revert.
VerifyResult JudgeDrive(const std::optional<ChangeRecord>& last, const std::optional<DriveNow>& now);

}  // namespace flox
