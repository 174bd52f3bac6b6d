#!/usr/bin/env bash
# Checks the includes against the layer order and the layout against .clang-format, builds
# the given preset (default: "default") and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
# Before the build: an include against the layers, or a source laid out otherwise, fails in
# seconds, not after the build.
scripts/check-layers.sh
scripts/check-format.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
