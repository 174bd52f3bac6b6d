/*
 * Moves the calling thread's virtual time on; Spend charges the time through Advance before any
 * real sleep, and returns early when the mode charges nothing.
 */
#include "platform/sim/SimClock.h"

#include <chrono>
#include <thread>

namespace flox::platform::sim {

void SimClock::Advance(std::uint64_t milliseconds) {
  if (milliseconds != 0) times_.Update([milliseconds](std::uint64_t now) { return now + milliseconds; });
}

void SimClock::Spend(std::uint64_t latency) {
  const std::uint64_t charged = Charged(latency);
  if (charged == 0) return;
  Advance(charged);
  if (mode() == TimeMode::RealTime) std::this_thread::sleep_for(std::chrono::milliseconds(charged));
}

}  // namespace flox::platform::sim
