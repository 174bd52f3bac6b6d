#!/usr/bin/env bash
# Builds flox and runs it on the bundled simulated machine, whose drives take the time real
# ones do. Extra arguments go to flox (for example /s for a silent run, --fast to run without
# the drives' latencies, or --save-machine=FILE to keep the drives' new state).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target flox
exec build/default/frontends/terminal/flox --simulate=machines/demo.json "$@"
