// The disk manager's scan of a machine with twenty product drives: every drive number
// opened, its bus type and WMI entry asked for, IDENTIFY read and a disk object made.
#include <benchmark/benchmark.h>

#include "BenchMachines.h"
#include "discovery/DiskManager.h"
#include "platform/Platform.h"

namespace {

void ScanTwentyDrives(benchmark::State& state) {
  constexpr int kDrives = 20;
  const auto machine = flox::bench::LoadMachine(flox::bench::QX211Machine(kDrives));
  if (!machine) {
    state.SkipWithError("the benchmark machine does not load");
    return;
  }
  const flox::platform::ScopedServices installed({&machine->storage(), &machine->wmi(), nullptr, nullptr, nullptr});
  flox::CDiskManager* manager = flox::CDiskManager::GetInstance();
  for (auto _ : state) {
    manager->ScanDisks();
    if (manager->GetCount() != kDrives) {
      state.SkipWithError("the scan did not find every drive");
      break;
    }
  }
  flox::CDiskManager::DestroyInstance();
  state.counters["drives_per_second"] = benchmark::Counter(kDrives, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(ScanTwentyDrives)->Unit(benchmark::kMillisecond);
