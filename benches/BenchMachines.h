#pragma once
// The simulated machines the benchmarks run on, and a whole silent run of the program over
// one of them, in process, as the front ends start it.
#include <memory>
#include <string>
#include <string_view>

#include "platform/sim/SimMachine.h"

namespace flox::bench {

// Drive latencies of a current enterprise drive, in the machine file's words: one
// 128-block segment 54 ms, activation after the last one 4.5 s. The whole-run benchmarks
// give them to every drive.
inline constexpr std::string_view kEnterpriseDriveTimings =
    R"("timings": {"identify_ms": 1, "smart_ms": 2, "segment_ms": 54, "activation_ms": 4500,
                   "standby_ms": 20, "log_read_ms": 1, "log_write_ms": 2})";

// A machine with `drives` QX211 256 GB 2.5-inch drives, numbered from 0, each carrying the
// member text `timings` when it is not empty.
std::string QX211Machine(int drives, std::string_view timings = {});

// Loads a machine file's text; null when it does not load.
std::unique_ptr<platform::sim::SimMachine> LoadMachine(const std::string& json);

// Runs the program with "/s" (and the options given, such as "/parallel") over the
// machine, its log in a scratch file, and leaves nothing process-wide behind. True when
// every drive was updated (exit code 0).
bool RunSilently(platform::sim::SimMachine& machine, std::wstring_view options = {});

}  // namespace flox::bench
