// Whole silent runs of the program over twenty drives, one after another, in process:
// how much memory a run holds at its peak against the image it sends, and how much CPU the
// process spends against the time the drives themselves take on the simulated machine's
// virtual clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "BenchMachines.h"
#include "app/DriveSpan.h"
#include "memory/LiveHeap.h"
#include "platform/Platform.h"

namespace {

constexpr int kDrives = 20;

double ProcessCpuMilliseconds() {
  timespec now {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Every iteration loads a fresh twenty-drive machine (not timed) and hands it to measure
// with the run to time: measure(machine, run) notes what it needs before and after run().
template <typename Measure>
void EachRun(benchmark::State& state, std::string_view timings, std::wstring_view options, Measure measure) {
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = flox::bench::LoadMachine(flox::bench::QX211Machine(kDrives, timings));
    if (!machine) {
      state.SkipWithError("the benchmark machine does not load");
      break;
    }
    bool updated = false;
    measure(*machine, [&] {
      state.ResumeTiming();
      updated = flox::bench::RunSilently(*machine, options);
      state.PauseTiming();
    });
    machine.reset();
    state.ResumeTiming();
    if (!updated) {
      state.SkipWithError("the run did not update every drive");
      break;
    }
  }
}

double PerIteration(const benchmark::State& state, double total) {
  return total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Peak live heap of the run above what was live before it (the loaded machine included).
void SilentRunPeakMemory(benchmark::State& state) {
  const auto image = static_cast<double>(flox::platform::BuiltInResources().FindResource(134, L"FWBinary").size());
  std::int64_t peak = 0;
  EachRun(state, {}, {}, [&](flox::platform::sim::SimMachine&, const auto& run) {
    flox::testing::ResetHeapPeak();
    const std::int64_t before = flox::testing::LiveHeapBytes();
    run();
    peak = std::max(peak, flox::testing::PeakHeapBytes() - before);
  });
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["image_bytes"] = image;
  state.counters["peak_per_image"] = static_cast<double>(peak) / image;
}

// The process's CPU time for a whole run (the simulated drives' own work included, so an
// upper bound of the tool's) against the drive time the run took on the virtual clock.
void SilentRunCpuAgainstDriveTime(benchmark::State& state) {
  double cpu = 0;
  double drive = 0;
  EachRun(state, flox::bench::kEnterpriseDriveTimings, {},
          [&](flox::platform::sim::SimMachine& machine, const auto& run) {
            const std::uint64_t clockBefore = machine.clockMilliseconds();
            const double cpuBefore = ProcessCpuMilliseconds();
            run();
            cpu += ProcessCpuMilliseconds() - cpuBefore;
            drive += static_cast<double>(machine.clockMilliseconds() - clockBefore);
          });
  state.counters["tool_cpu_ms"] = PerIteration(state, cpu);
  state.counters["drive_ms"] = PerIteration(state, drive);
  // Zero when the machine carries no drive latencies: there is no drive time to weigh.
  state.counters["tool_cpu_per_drive_time"] = drive > 0 ? cpu / drive : 0;
}

// The same run with "/parallel": how long it took on the virtual clock against the
// longest time one drive took from its first command of the run to its last.
void SilentRunParallelAgainstSlowestDrive(benchmark::State& state) {
  double wall = 0;
  double slowest = 0;
  EachRun(state, flox::bench::kEnterpriseDriveTimings, L"/parallel",
          [&](flox::platform::sim::SimMachine& machine, const auto& run) {
            const std::uint64_t clockBefore = machine.clockMilliseconds();
            run();
            wall += static_cast<double>(machine.clockMilliseconds() - clockBefore);
            std::uint64_t longest = 0;
            for (int number = 0; number < kDrives; ++number) {
              const auto span = flox::testing::DriveSpanSince(*machine.Drive(number), clockBefore);
              if (!span.empty()) longest = std::max(longest, span.length());
            }
            slowest += static_cast<double>(longest);
          });
  state.counters["wall_ms"] = PerIteration(state, wall);
  state.counters["slowest_drive_ms"] = PerIteration(state, slowest);
  state.counters["wall_per_slowest_drive"] = slowest > 0 ? wall / slowest : 0;
}

}  // namespace

BENCHMARK(SilentRunPeakMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(SilentRunCpuAgainstDriveTime)->Unit(benchmark::kMillisecond);
BENCHMARK(SilentRunParallelAgainstSlowestDrive)->Unit(benchmark::kMillisecond);
