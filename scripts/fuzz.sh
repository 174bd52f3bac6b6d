#!/usr/bin/env bash
# Fuzzes the targets of tests/fuzz for a chosen time each, with clang's libFuzzer:
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS defaults to 60; without targets every target of tests/fuzz/targets runs in turn
# (NamePartsFuzz.cpp is the target name_parts). Each starts from its seed corpus
# (tests/fuzz/corpus/TARGET, read only) and keeps what it finds new in build/fuzz/corpus/TARGET;
# a finding stops that target with a crash-* file there. An input that once broke a target
# belongs in its seed corpus, where the corpus replay of every build keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  # Found, not listed: a new target runs without anyone remembering to add it here.
  for source in tests/fuzz/targets/*Fuzz.cpp; do
    name=$(basename "$source" Fuzz.cpp | sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' | tr '[:upper:]' '[:lower:]')
    targets+=("$name")
  done
fi

FLOX_WITH_FUZZING=1 scripts/install-deps.sh
export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$PWD"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  (cd "$work" && "../../tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 . "../../../../tests/fuzz/corpus/$target")
done
