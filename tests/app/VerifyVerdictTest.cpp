// The verdict of a check after the restart, for each way a drive can be found.
#include <gtest/gtest.h>

#include "app/VerifyVerdict.h"

namespace flox {
namespace {

// The running flag says whether the drive already ran the target when the run ended. Stage and
// reason are filled in for a failure only, since they appear in that verdict's text.
ChangeRecord Update(ChangeOutcome outcome, std::optional<std::uint64_t> cycles, bool running = false) {
  ChangeRecord record;
  record.time = "2026-12-18T05:01:02+01:00";
  record.command = "update";
  record.revisionBefore = "N1550X07";
  record.targetRevision = "N1550X08";
  record.outcome = outcome;
  record.powerCycles = cycles;
  record.newRevisionRunning = running;
  if (outcome == ChangeOutcome::Failure) {
    record.stage = "download";
    record.reason = "segment 3 was refused";
  }
  return record;
}

TEST(VerifyVerdict, EachWayADriveCanBeFoundHasItsVerdictAndReason) {
  // This record counts as a success but names no target, so it must be judged like a drive without
  // any record.
  ChangeRecord serialChange = Update(ChangeOutcome::Success, 5);
  serialChange.targetRevision.reset();
  struct Case {
    // An empty last means no record, and an empty now means the drive was not found. The why text
    // is only a fragment that the full reason must contain.
    const char* name;
    std::optional<ChangeRecord> last;
    std::optional<DriveNow> now;
    VerifyVerdict verdict;
    const char* why;
  };
  // With the old revision still running, the power cycle count decides. 5 then and 5 now means the
  // restart is still to come. Any other count means it has happened, even 0 after a reset, so the
  // drive reverted. An unknown count cannot prove a restart, so the verdict stays at waiting. A
  // drive that already ran the target at the end of the run has reverted even at an equal count. A
  // failed update stays failed whatever revision runs now.
  const Case cases[] = {
      {"runs the target", Update(ChangeOutcome::Success, 5), DriveNow {"N1550X08", 6}, VerifyVerdict::Verified,
       "runs N1550X08, the target"},
      {"runs the target without a restart", Update(ChangeOutcome::Success, 5, true), DriveNow {"N1550X08", 5},
       VerifyVerdict::Verified, "runs N1550X08, the target"},
      {"old revision, not restarted", Update(ChangeOutcome::Success, 5), DriveNow {"N1550X07", 5},
       VerifyVerdict::WaitingForPowerCycle, "runs N1550X07, not N1550X08; power cycles 5 then, 5 now"},
      {"old revision after a restart", Update(ChangeOutcome::Success, 5), DriveNow {"N1550X07", 6},
       VerifyVerdict::Reverted, "runs N1550X07, not N1550X08; power cycles 5 then, 6 now"},
      {"a count that was reset", Update(ChangeOutcome::Success, 5), DriveNow {"N1550X07", 0}, VerifyVerdict::Reverted,
       "power cycles 5 then, 0 now"},
      {"ran the target at the end of the run, old again", Update(ChangeOutcome::Success, 5, true),
       DriveNow {"N1550X07", 5}, VerifyVerdict::Reverted, "runs N1550X07"},
      {"an earlier check saw the revert", Update(ChangeOutcome::Reverted, 6), DriveNow {"N1550X07", 6},
       VerifyVerdict::Reverted, "runs N1550X07"},
      {"an earlier check saw it waiting, restarted since", Update(ChangeOutcome::WaitingForPowerCycle, 5),
       DriveNow {"N1550X08", 6}, VerifyVerdict::Verified, "the target"},
      {"no count to tell a restart by", Update(ChangeOutcome::Success, std::nullopt), DriveNow {"N1550X07", 6},
       VerifyVerdict::WaitingForPowerCycle, "power cycles unknown then, 6 now"},
      {"the update failed", Update(ChangeOutcome::Failure, 5), DriveNow {"N1550X07", 5}, VerifyVerdict::Failed,
       "the update to N1550X08 failed at download: segment 3 was refused; runs N1550X07"},
      {"failed, even if the target runs", Update(ChangeOutcome::Failure, 5), DriveNow {"N1550X08", 6},
       VerifyVerdict::Failed, "failed"},
      {"gone", Update(ChangeOutcome::Success, 5), std::nullopt, VerifyVerdict::Missing,
       "not found; its last change was to N1550X08 on 2026-12-18T05:01:02+01:00"},
      {"never updated here", std::nullopt, DriveNow {"N1550X07", 5}, VerifyVerdict::NotInHistory, "no firmware change"},
      {"only a change that sent no firmware", serialChange, DriveNow {"N1550X07", 5}, VerifyVerdict::NotInHistory,
       "no firmware change"},
  };
  for (const Case& c : cases) {
    // The case name is added to each failure message, since all cases share the same two checks.
    SCOPED_TRACE(c.name);
    const VerifyResult result = JudgeDrive(c.last, c.now);
    EXPECT_EQ(result.verdict, c.verdict);
    EXPECT_NE(result.why.find(c.why), std::string::npos) << result.why;
  }
}

}  // namespace
}  // namespace flox
