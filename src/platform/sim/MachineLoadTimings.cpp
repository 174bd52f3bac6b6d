/*
 * Turns a device's optional "timings" object into a DeviceTimings, which ReadNvmeController hands
 * to its controller. Without the object the struct keeps its defaults.
 */
#include "platform/sim/MachineFields.h"
#include "platform/sim/MachineSections.h"

namespace flox::platform::sim {
using namespace machine_fields;

// "timings": how long the device takes over each kind of command, in milliseconds.
DeviceTimings ReadTimings(const Json& device, const std::string& where) {
  DeviceTimings timings;
  const Json* node = Find(device, "timings");
  if (node == nullptr) return timings;
  const std::string place = Member(where, "timings");
  CheckKeys(*node, place,
            {"identify_ms", "smart_ms", "segment_ms", "activation_ms", "standby_ms", "log_read_ms", "log_write_ms",
             "comment"});
  constexpr auto kMax = static_cast<std::int64_t>(kMaxDeviceLatencyMs);
  // Applies the same range to each figure, from 0 to kMaxDeviceLatencyMs, with 0 for a missing
  // key. {"smart_ms": 20} therefore sets smartMs to 20 and the other six to 0.
  const auto figure = [&](std::string_view key) {
    return static_cast<std::uint64_t>(Integer(*node, place, key, 0, kMax, 0));
  };
  timings.identifyMs = figure("identify_ms");
  timings.smartMs = figure("smart_ms");
  timings.segmentMs = figure("segment_ms");
  timings.activationMs = figure("activation_ms");
  timings.standbyMs = figure("standby_ms");
  timings.logReadMs = figure("log_read_ms");
  timings.logWriteMs = figure("log_write_ms");
  return timings;
}

}  // namespace flox::platform::sim
