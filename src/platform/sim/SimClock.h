#pragma once
// The simulated machine's time. Every thread that works on the machine has a virtual time
// of its own, in milliseconds from 0: a drive's latency and a command's timeout move the
// calling thread's time on, so that drives worked on from different threads (VirtualLanes)
// each keep the time they really took.
//
// How a drive's latency is spent depends on the mode:
//   Virtual   the calling thread's time moves on, nothing waits (tests, benchmarks);
//   RealTime  as Virtual, and the thread really sleeps that long, so that a person watching
//             a front end sees the drive take its time;
//   Zero      no latency at all (--fast).
// A timeout is always virtual: the machine answers it at once and moves the time on.
#include <atomic>
#include <cstdint>

#include "platform/PerThreadValue.h"

namespace flox::platform::sim {

enum class TimeMode { Virtual, RealTime, Zero };

class SimClock {
 public:
  explicit SimClock(TimeMode mode = TimeMode::Virtual) : mode_(mode) {}

  TimeMode mode() const { return mode_.load(); }
  void SetMode(TimeMode mode) { mode_.store(mode); }

  // The calling thread's time.
  std::uint64_t Now() const { return times_.Get(); }
  // Sets the calling thread's time (a worker starting from its caller's time).
  void SetNow(std::uint64_t milliseconds) { times_.Set(milliseconds); }
  // The calling thread ends its work on the machine.
  void Forget() { times_.Forget(); }

  // A wait the machine answers at once: the calling thread's time moves on, in any mode.
  void Advance(std::uint64_t milliseconds);

  // What a drive's latency adds to the virtual time in this mode (0 with Zero).
  std::uint64_t Charged(std::uint64_t latency) const { return mode() == TimeMode::Zero ? 0 : latency; }
  // Spends a drive's latency on the calling thread as the mode says. Call it outside any
  // lock, so that drives on other threads go on meanwhile.
  void Spend(std::uint64_t latency);

 private:
  std::atomic<TimeMode> mode_;
  PerThreadValue<std::uint64_t> times_;
};

// When a command that costs `latency` starts and ends on the calling thread's time, as a
// device's trace records it; a device without a clock notes 0 for both.
struct CommandTimes {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
inline CommandTimes TimesOfCommand(const SimClock* clock, std::uint64_t latency) {
  if (clock == nullptr) return {};
  const std::uint64_t start = clock->Now();
  return {start, start + clock->Charged(latency)};
}

}  // namespace flox::platform::sim
