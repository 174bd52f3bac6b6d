// The formatter builds every log line and list text; this keeps its cost visible.
#include <benchmark/benchmark.h>

#include <string>

#include "log/Format.h"

namespace {

void FormatRunLogLine(benchmark::State& state) {
  const std::wstring serial = L"VX2110000100";
  const std::wstring ppid = L"KR0PN1234567890ABCDEA02 ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(flox::FormatText(L"#%d, %s, %s, %s", 3, serial, ppid, L"Healthy Drive"));
  }
}

void FormatCommandFailure(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        flox::FormatText(L"CMD(%04x) FAIL!! : ErrorCode(%d),GetLastError(%d)", 0x92, 5, 0));
  }
}

}  // namespace

BENCHMARK(FormatRunLogLine);
BENCHMARK(FormatCommandFailure);
