#!/usr/bin/env bash
# Refuses an #include against the layer order of the source tree (README, "Layout"): a file
# under src/ or frontends/ may include headers of its own layer and of the layers below it,
# never of a layer above it nor of a peer beside it. Every library has src/ on its include
# path, so without this check only the linker notices a wrong include, and only sometimes.
# Tests (tests/) may include anything.
#
#   scripts/check-layers.sh [ROOT]   ROOT: the tree to check (default: this checkout)
#
# Exit code 0 when every include keeps the order, 1 with one line per include that does not
# (or per folder of src/ that has no place in the order), 2 on wrong use.
set -euo pipefail

root="${1:-$(dirname "$0")/..}"
if [[ $# -gt 1 || ! -d "$root/src" ]]; then
  echo "usage: check-layers.sh [ROOT]  (ROOT must hold src/)" >&2
  exit 2
fi

# Lowest first. Names on one line are peers: neither may include the other. Every front end
# (frontends/*) sits in the top layer, above the whole library.
layers=(
  "platform/wire"
  "platform"
  "log"
  "ata health"
  "disk"
  "nvme"
  "discovery diagnostics"
  "firmware"
  "app"
  "frontends"
)

table=""
order=""
for rank in "${!layers[@]}"; do
  for name in ${layers[$rank]}; do table+="$name $rank"$'\n'; done
  order+="${order:+ → }${layers[$rank]// /, }"
done
# Include paths of the front ends start with their own folder ("terminal/Console.h").
frontends=""
if [[ -d "$root/frontends" ]]; then
  for folder in "$root"/frontends/*/; do frontends+="$(basename "$folder") "; done
fi

cd "$root"
mapfile -d '' files < <(find src $([[ -d frontends ]] && echo frontends) -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) -print0 | sort -z)
[[ ${#files[@]} -gt 0 ]] || exit 0

awk -v table="$table" -v order="$order" -v frontends="$frontends" '
BEGIN {
  n = split(table, rows, "\n")
  for (i = 1; i <= n; i++) if (split(rows[i], f, " ") == 2) rank[f[1]] = f[2] + 0
  n = split(frontends, names, " ")
  for (i = 1; i <= n; i++) frontend[names[i]] = 1
}
# The layer a file of the tree belongs to.
function file_layer(path, parts) {
  split(path, parts, "/")
  if (parts[1] == "frontends") return "frontends"
  if (parts[2] == "platform" && parts[3] == "wire") return "platform/wire"
  return parts[2]
}
# The layer a header named by an include belongs to; "" for headers outside the tree.
function include_layer(header, parts) {
  split(header, parts, "/")
  if (parts[1] == "platform" && parts[2] == "wire") return "platform/wire"
  if (parts[1] in rank && parts[1] != "frontends") return parts[1]
  if (parts[1] in frontend) return "frontends"
  return ""
}
FNR == 1 {
  layer = file_layer(FILENAME)
  if (!(layer in rank)) {
    if (!(layer in unplaced)) {
      printf "src/%s/ has no place in the layer order\n", layer
      unplaced[layer] = 1
      failed = 1
    }
  }
}
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
  if (!(layer in rank)) next
  header = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", header)
  sub(/[">].*$/, "", header)
  target = include_layer(header)
  if (target == "" || target == layer) next
  if (rank[target] > rank[layer]) {
    printf "%s:%d: %s includes %s, of %s above it\n", FILENAME, FNR, layer, header, target
    failed = 1
  } else if (rank[target] == rank[layer]) {
    printf "%s:%d: %s includes %s, of its peer %s\n", FILENAME, FNR, layer, header, target
    failed = 1
  }
}
END {
  if (!failed) exit 0
  printf "The layers, lowest first: %s\n", order
  exit 1
}
' "${files[@]}"
