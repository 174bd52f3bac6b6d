#!/usr/bin/env bash
# Builds flox-gui and saves PNG screenshots of its windows on the bundled simulated machine
# into screenshots/ (or the folder given as the first argument): the agreement, the main
# window after start-up, the main window after a run (also made wider, every text whole),
# and the run's summary box. Needs no
# display: the windows are drawn on Qt's offscreen platform. Then the same of flox.exe's main
# window after a run, under wine (scripts/windows-check.sh). The demo machine file is not
# changed (the run works on a copy).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-screenshots}"
scripts/install-deps.sh
cmake --preset default -DFLOX_BUILD_QT=ON >/dev/null
cmake --build --preset default --target flox-gui

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp machines/demo.json "$work/demo.json"
mkdir -p "$out"
for name in agreement main-window main-window-after-run main-window-wider-after-run run-summary; do rm -f "$out/$name.png"; done
# The exit code is the run's outcome (the demo machine fails one drive on purpose); what
# matters here is the pictures.
QT_QPA_PLATFORM=offscreen build/default/frontends/qt/flox-gui \
  --simulate="$work/demo.json" --fast /log="$work/VARNEX.txt" --screenshots="$out" >/dev/null || true
for name in agreement main-window main-window-after-run main-window-wider-after-run run-summary; do
  [[ -s "$out/$name.png" ]] || { echo "missing $out/$name.png" >&2; exit 1; }
done
# The Windows program's main window after a run, drawn under wine.
scripts/windows-check.sh "$out"
echo "Screenshots in $out/"
