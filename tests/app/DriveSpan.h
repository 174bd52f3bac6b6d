#pragma once
// How long a simulated drive worked on the virtual clock: from the start of the first
// command it took since a moment to the end of the last.
#include <algorithm>
#include <cstdint>

#include "platform/sim/SimSataDrive.h"

namespace flox::testing {

struct DriveSpan {
  std::uint64_t start = UINT64_MAX;  // no command: start after end
  std::uint64_t end = 0;
  bool empty() const { return end <= start; }
  std::uint64_t length() const { return end - start; }
  bool Overlaps(const DriveSpan& other) const { return start < other.end && other.start < end; }
};

inline DriveSpan DriveSpanSince(const platform::sim::SimSataDrive& drive, std::uint64_t since) {
  DriveSpan span;
  for (const auto& entry : drive.trace()) {
    if (entry.startMs < since) continue;
    span.start = std::min(span.start, entry.startMs);
    span.end = std::max(span.end, entry.endMs);
  }
  return span;
}

}  // namespace flox::testing
