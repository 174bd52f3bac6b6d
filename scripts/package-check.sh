#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, with the same arguments), checks it with
# lintian (no errors; its warnings are listed and explained in docs/fleet.md), installs it
# with apt-get, checks that the installed flox answers --version, runs the bundled machine,
# logs by default into /var/log/flox (made 0750, owned by root) and not beside itself in
# /usr/bin, and removes it again. Needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(scripts/package.sh "$@" | tail -n 1)
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# lintian runs as a normal user where it can; as root it says so and goes on.
lintian_output=$(lintian --fail-on error --allow-root "$deb" 2>&1) || {
  echo "$lintian_output"
  echo "lintian reports errors in $deb"
  exit 1
}
[[ -z "$lintian_output" ]] || echo "$lintian_output"

log_folder=/var/log/flox
folder_was_there=0
[[ -e "$log_folder" ]] && folder_was_there=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$(realpath "$deb")" >/dev/null
work=$(mktemp -d)
cleanup() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq flox >/dev/null
  ((folder_was_there)) || $sudo rm -rf "$log_folder"
  rm -rf "$work"
}
trap cleanup EXIT
/usr/bin/flox --version
for file in copyright changelog.Debian.gz; do
  [[ -f /usr/share/doc/flox/$file ]] || { echo "the package has no /usr/share/doc/flox/$file"; exit 1; }
done
status=0
/usr/bin/flox /s --simulate=/usr/share/flox/machines/demo.json --fast /log="$work/demo.log" /report="$work/report.json" || status=$?
[[ $status -eq 184 ]] || { echo "the demo run ended with $status, expected 184 (3000: one drive refuses)"; exit 1; }
grep -q "Healthy Drive" "$work/demo.log" || { echo "the demo run logged no drive"; exit 1; }
[[ -s "$work/report.json" ]] || { echo "the demo run wrote no report"; exit 1; }
for page in flox flox-gui; do [[ -f /usr/share/man/man1/$page.1.gz ]] || { echo "no man page $page"; exit 1; }; done

# Without /log= the installed program logs into the system's log folder.
log_lines() { { $sudo cat "$log_folder/VARNEX.txt" 2>/dev/null || true; } | wc -l; }
lines_before=$(log_lines)
beside_before=$(stat -c %s /usr/bin/VARNEX.txt 2>/dev/null || echo none)
$sudo /usr/bin/flox /s --simulate=/usr/share/flox/machines/demo.json --fast >/dev/null || true
lines_after=$(log_lines)
((lines_after > lines_before)) || { echo "the installed flox wrote no line to $log_folder/VARNEX.txt"; exit 1; }
[[ $($sudo stat -c '%a %U' "$log_folder") == "750 root" ]] || {
  echo "$log_folder is $($sudo stat -c '%a %U' "$log_folder"), expected 750 root"
  exit 1
}
[[ $(stat -c %s /usr/bin/VARNEX.txt 2>/dev/null || echo none) == "$beside_before" ]] || {
  echo "the installed flox wrote a log into /usr/bin"
  exit 1
}
echo "$deb passes lintian, installs, runs and logs into $log_folder"
