#!/usr/bin/env bash
# scripts/check-layers.sh refuses an include against the layer order and keeps the ones
# that follow it: first the real tree with one include from platform/ into app/ planted in
# it, then a table of single includes in a small tree of empty layers.
#
#   tests/scripts/check-layers-test.sh ROOT   ROOT: the checkout whose script and tree to use
set -uo pipefail

root="$1"
check="$root/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "not ok: $*"
  failures=$((failures + 1))
}

# The real tree, with the platform's own code reaching into the application.
mkdir "$work/tree"
cp -r "$root/src" "$root/frontends" "$work/tree/"
planted="$work/tree/src/platform/Platform.cpp"
sed -i '1a #include "app/MainWindow.h"' "$planted"
output="$("$check" "$work/tree" 2>&1)"
status=$?
[[ $status -eq 1 ]] || fail "a planted include from platform/ into app/ ends with 1, not $status"
grep -qx 'src/platform/Platform.cpp:2: platform includes app/MainWindow.h, of app above it' <<<"$output" ||
  fail "the planted include is named with its file and line: $output"
[[ $(grep -c ':[0-9]*: ' <<<"$output") -eq 1 ]] || fail "only the planted include is refused: $output"

# One file with one include in a tree of empty layers: the file, the line, and whether the
# check keeps it (0) or refuses it (1).
cases=(
  "src/platform/sim/SimMachine.cpp|#include \"app/Launch.h\"|1"
  "src/platform/wire/Ata.h|#include \"platform/StorageStack.h\"|1"
  "src/platform/StorageStack.h|#include \"platform/wire/Ata.h\"|0"
  "src/log/LogFile.cpp|#include \"platform/Platform.h\"|0"
  "src/ata/AtaCommands.cpp|#include \"health/SmartInfo.h\"|1"
  "src/health/SmartInfo.cpp|#include \"ata/SataCmd.h\"|1"
  "src/disk/Disk.cpp|#include \"nvme/DiskNVMeBase.h\"|1"
  "src/nvme/DiskNVMeBase.cpp|#include \"diagnostics/ExportFile.h\"|1"
  "src/diagnostics/ExportFile.cpp|#include \"discovery/DiskManager.h\"|1"
  "src/diagnostics/TalvexSmartExports.cpp|#include \"nvme/DiskNVMeVarnex.h\"|0"
  "src/firmware/SupportModelInfo.cpp|#include \"discovery/DriveCatalog.h\"|0"
  "src/app/DriveUpdate.cpp|#  include <firmware/FirmwareImage.h>|0"
  "src/app/DriveUpdate.cpp|#  include <terminal/Console.h>|1"
  "src/app/DriveUpdate.cpp|// #include \"terminal/Console.h\" (a comment, not an include)|0"
  "frontends/service/main.cpp|#include \"terminal/RunSignalShield.h\"|0"
  "frontends/terminal/main.cpp|#include \"platform/linux/LinuxMachine.h\"|0"
  "src/widgets/Widget.cpp|#include \"log/LogFile.h\"|1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  tree="$work/fixture"
  rm -rf "$tree"
  for layer in platform/wire log ata health disk nvme discovery diagnostics firmware app; do mkdir -p "$tree/src/$layer"; done
  mkdir -p "$tree/frontends/terminal" "$tree/frontends/service"
  mkdir -p "$(dirname "$tree/$file")"
  printf '// fixture\n%s\n' "$line" >"$tree/$file"
  output="$("$check" "$tree" 2>&1)"
  status=$?
  [[ $status -eq $expected ]] || fail "$file with '$line' ends with $status, not $expected: $output"
done

[[ $failures -eq 0 ]] && echo "ok: the layer check refuses what it must and keeps the rest"
exit $((failures > 0))
