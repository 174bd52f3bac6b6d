#!/usr/bin/env bash
# Checks the includes against the layer order, builds the given preset (default: "default")
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
# Before the build: an include against the layers fails in a second, not after the build.
scripts/check-layers.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
