// Whole silent runs of the program over twenty drives, one after another, in process:
// how much memory a run holds at its peak against the image it sends, and how much CPU the
// process spends against the time the drives themselves take on the simulated machine's
// virtual clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "BenchMachines.h"
#include "memory/LiveHeap.h"
#include "platform/Platform.h"

namespace {

constexpr int kDrives = 20;

double ProcessCpuMilliseconds() {
  timespec now {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Peak live heap of the run above what was live before it (the loaded machine included).
void SilentRunPeakMemory(benchmark::State& state) {
  const auto image =
      static_cast<double>(flox::platform::BuiltInResources().FindResource(134, L"FWBinary").size());
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = flox::bench::LoadMachine(flox::bench::QX211Machine(kDrives));
    if (!machine) {
      state.SkipWithError("the benchmark machine does not load");
      break;
    }
    flox::testing::ResetHeapPeak();
    const std::int64_t before = flox::testing::LiveHeapBytes();
    state.ResumeTiming();
    const bool updated = flox::bench::RunSilently(*machine);
    state.PauseTiming();
    peak = std::max(peak, flox::testing::PeakHeapBytes() - before);
    machine.reset();
    state.ResumeTiming();
    if (!updated) {
      state.SkipWithError("the run did not update every drive");
      break;
    }
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["image_bytes"] = image;
  state.counters["peak_per_image"] = static_cast<double>(peak) / image;
}

// The process's CPU time for a whole run (the simulated drives' own work included, so an
// upper bound of the tool's) against the drive time the run took on the virtual clock.
void SilentRunCpuAgainstDriveTime(benchmark::State& state) {
  double cpu = 0;
  double drive = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = flox::bench::LoadMachine(flox::bench::QX211Machine(kDrives, flox::bench::kDriveTimings));
    if (!machine) {
      state.SkipWithError("the benchmark machine does not load");
      break;
    }
    state.ResumeTiming();
    const std::uint64_t clockBefore = machine->clockMilliseconds();
    const double cpuBefore = ProcessCpuMilliseconds();
    const bool updated = flox::bench::RunSilently(*machine);
    cpu += ProcessCpuMilliseconds() - cpuBefore;
    drive += static_cast<double>(machine->clockMilliseconds() - clockBefore);
    state.PauseTiming();
    machine.reset();
    state.ResumeTiming();
    if (!updated) {
      state.SkipWithError("the run did not update every drive");
      break;
    }
  }
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["tool_cpu_ms"] = cpu / iterations;
  state.counters["drive_ms"] = drive / iterations;
  // Zero while the machine carries no drive latencies: there is no drive time to weigh.
  state.counters["tool_cpu_per_drive_time"] = drive > 0 ? cpu / drive : 0;
}

}  // namespace

BENCHMARK(SilentRunPeakMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(SilentRunCpuAgainstDriveTime)->Unit(benchmark::kMillisecond);
