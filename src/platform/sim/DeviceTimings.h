#pragma once
// How long a simulated device takes over each kind of command, in milliseconds (the
// "timings" object of a drive, a RAID member or an NVMe controller in the machine file).
// A command costs its figure whenever the device answers it, with success or an error; a
// command it never answers, or answers only after the caller's timeout, costs that timeout
// instead and fails as a timeout.
#include <cstdint>

namespace flox::platform::sim {

struct DeviceTimings {
  std::uint64_t identifyMs = 0;    // IDENTIFY DEVICE; NVMe Identify
  std::uint64_t smartMs = 0;       // SMART READ DATA and READ THRESHOLDS; the NVMe SMART / Health log
  std::uint64_t segmentMs = 0;     // each DOWNLOAD MICROCODE segment; each NVMe image download command
  std::uint64_t activationMs = 0;  // added to the segment that completes the image; the NVMe firmware commit
  std::uint64_t standbyMs = 0;     // STANDBY IMMEDIATE
  std::uint64_t logReadMs = 0;     // READ LOG EXT, vendor reads; other NVMe log pages and reads
  std::uint64_t logWriteMs = 0;    // WRITE LOG EXT, vendor writes; NVMe writes

  bool operator==(const DeviceTimings&) const = default;
};

// The largest figure a machine file may give: 10 minutes. A command waits no longer than
// its timeout (10 s for most ATA commands, 30 s for the NVMe requests, 60 s for a RAID
// adapter's), and a device slower than that times out, so a larger figure could never be
// waited for.
inline constexpr std::uint64_t kMaxDeviceLatencyMs = 10ull * 60 * 1000;

}  // namespace flox::platform::sim
