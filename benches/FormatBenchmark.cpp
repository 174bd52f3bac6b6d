// The formatter builds every log line and list text; this keeps its cost visible.
#include <benchmark/benchmark.h>

#include "app/DriveUpdate.h"
#include "log/Format.h"

namespace {

// The finished drive's line, as the update run writes it.
void FormatRunLogLine(benchmark::State& state) {
  const flox::DriveResultLine line {L"VX2110000100", L"KR0PN1234567890ABCDEA02 ", L"Healthy Drive"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(flox::ResultLogText(3, line));
  }
}

void FormatCommandFailure(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(flox::FormatText(L"CMD(%04x) FAIL!! : ErrorCode(%d),GetLastError(%d)", 0x92, 5, 0));
  }
}

}  // namespace

BENCHMARK(FormatRunLogLine);
BENCHMARK(FormatCommandFailure);
