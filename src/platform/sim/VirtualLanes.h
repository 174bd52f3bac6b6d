#pragma once
// Side-by-side work on a simulated machine: every task runs on a thread of its own that
// starts at the caller's virtual time, and when all have ended the caller goes on from the
// latest time any of them (or the caller itself, meanwhile) reached, as a wall clock would
// show it. Two tasks that each keep a drive busy for T advance the caller by T, not 2T.
#include "platform/Concurrency.h"
#include "platform/sim/SimClock.h"

namespace flox::platform::sim {

class VirtualLanes final : public IConcurrency {
 public:
  explicit VirtualLanes(SimClock& clock) : clock_(clock) {}

  void RunTogether(std::vector<std::function<void()>> tasks, const std::function<void()>& meanwhile) override;

 private:
  SimClock& clock_;
};

}  // namespace flox::platform::sim
