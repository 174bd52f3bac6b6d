#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh, with the same arguments), installs it with
# apt-get, checks that the installed flox answers --version and runs the bundled machine,
# and removes it again. Needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(scripts/package.sh "$@" | tail -n 1)
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$(realpath "$deb")" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq flox >/dev/null' EXIT
work=$(mktemp -d)
/usr/bin/flox --version
status=0
/usr/bin/flox /s --simulate=/usr/share/flox/machines/demo.json --fast /log="$work/demo.log" /report="$work/report.json" || status=$?
[[ $status -eq 184 ]] || { echo "the demo run ended with $status, expected 184 (3000: one drive refuses)"; exit 1; }
grep -q "Healthy Drive" "$work/demo.log" || { echo "the demo run logged no drive"; exit 1; }
[[ -s "$work/report.json" ]] || { echo "the demo run wrote no report"; exit 1; }
for page in flox flox-gui; do [[ -f /usr/share/man/man1/$page.1.gz ]] || { echo "no man page $page"; exit 1; }; done
rm -rf "$work"
echo "$deb installs and runs"
