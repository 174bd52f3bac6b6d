#include "app/VerifyVerdict.h"

namespace flox {
namespace {

std::string Count(const std::optional<std::uint64_t>& count) {
  return count ? std::to_string(*count) : std::string("unknown");
}

std::string Cycles(const ChangeRecord& last, const DriveNow& now) {
  return "power cycles " + Count(last.powerCycles) + " then, " + Count(now.powerCycles) + " now";
}

}  // namespace

VerifyResult JudgeDrive(const std::optional<ChangeRecord>& last, const std::optional<DriveNow>& now) {
  if (!last || !last->targetRevision) {
    return {VerifyVerdict::NotInHistory, "no firmware change of this drive is in the history"};
  }
  const std::string& target = *last->targetRevision;
  if (!now) return {VerifyVerdict::Missing, "not found; its last change was to " + target + " on " + last->time};
  if (last->outcome == ChangeOutcome::Failure) {
    std::string why = "the update to " + target + " failed";
    if (last->stage) why += " at " + *last->stage;
    if (last->reason) why += ": " + *last->reason;
    return {VerifyVerdict::Failed, why + "; runs " + now->revision};
  }
  if (now->revision == target) return {VerifyVerdict::Verified, "runs " + target + ", the target"};
  const std::string runs = "runs " + now->revision + ", not " + target + "; " + Cycles(*last, *now);
  // An earlier check already saw the revert, or the run saw the target running: either way
  // the drive has been back on the target once and lost it.
  if (last->outcome == ChangeOutcome::Reverted || last->newRevisionRunning) return {VerifyVerdict::Reverted, runs};
  // A count that moved either way means the drive lost power since (a count that went down
  // was reset, which a power-on does too).
  if (last->powerCycles && now->powerCycles && *now->powerCycles != *last->powerCycles) {
    return {VerifyVerdict::Reverted, runs};
  }
  return {VerifyVerdict::WaitingForPowerCycle, runs};
}

}  // namespace flox
