#!/usr/bin/env bash
# Refuses C++ sources whose layout is not the one .clang-format gives, naming each file, so
# that a change is about what it changes and never about where its lines break.
#
#   scripts/check-format.sh [ROOT]   ROOT: the tree to check (default: this checkout)
#   scripts/check-format.sh --fix    lays out every source as .clang-format says
#
# Exit code 0 when every source is laid out, 1 naming those that are not, 77 when
# clang-format is not installed (scripts/install-deps.sh installs it).
set -euo pipefail

fix=0
if [[ "${1:-}" == "--fix" ]]; then fix=1; shift; fi
root="${1:-$(dirname "$0")/..}"
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed" >&2
  exit 77
fi

# The C++ sources of the tree; the emulated drive of the kernel lane (C) keeps its own layout.
mapfile -d '' sources < <(find src frontends tests tools benches -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if ((fix)); then
  clang-format -i --style=file "${sources[@]}"
  exit 0
fi
# One clang-format for all of them; it names each line it would change as "FILE:LINE:COL: error".
if ! report=$(clang-format --style=file --dry-run --Werror "${sources[@]}" 2>&1); then
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u |
    sed 's/$/: not laid out as .clang-format says/'
  echo "scripts/check-format.sh --fix lays them out" >&2
  exit 1
fi
