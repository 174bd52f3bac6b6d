#!/usr/bin/env bash
# Builds the Debian package flox_<version>_<arch>.deb from this tree and prints its path.
#   scripts/package.sh            a release build in build/package/
#   scripts/package.sh BUILD_DIR  packages an existing build (CI reuses its test build)
set -euo pipefail
cd "$(dirname "$0")/.."
FLOX_WITH_PACKAGE=1 scripts/install-deps.sh
build=${1:-build/package}
if [[ $# -eq 0 ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLOX_BUILD_TESTS=OFF -DFLOX_BUILD_PACKAGE=ON >/dev/null
else
  cmake -S . -B "$build" -DFLOX_BUILD_PACKAGE=ON >/dev/null
fi
cmake --build "$build" --parallel 2 >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/flox_*.deb
