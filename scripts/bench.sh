#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs them; arguments go to the
# benchmark program (--benchmark_filter=Download, --benchmark_format=json...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh  # Google Benchmark is among the default packages
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DFLOX_BUILD_BENCHMARKS=ON \
      -DFLOX_BUILD_TESTS=OFF -DFLOX_BUILD_QT=OFF >/dev/null
cmake --build build/bench --target flox_benchmarks -j2
build/bench/benches/flox_benchmarks "$@"
