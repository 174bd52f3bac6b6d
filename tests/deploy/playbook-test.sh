#!/usr/bin/env bash
# The fleet playbook against two simulated hosts on this computer (local connection): one
# whose drives all take the update and one with a failing drive. The play must print a
# summary of one host ok and one failed, fail only the second host, and fetch both
# reports. Skipped (exit 77) when ansible-playbook is not installed.
#   playbook-test.sh FLOX_BINARY SOURCE_DIR
set -euo pipefail
flox=$1
source_dir=$2
if ! command -v ansible-playbook >/dev/null; then
  echo "skipped: ansible-playbook is not installed (Debian package ansible-core)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/tests/frontends/machines/all-succeed.json" "$source_dir/tests/frontends/machines/some-fail.json" "$work/"
cat >"$work/inventory.ini" <<INVENTORY
[flox_hosts]
host-ok flox_machine=$work/all-succeed.json flox_remote_dir=$work/remote-ok
host-failing flox_machine=$work/some-fail.json flox_remote_dir=$work/remote-failing

[flox_hosts:vars]
ansible_connection=local
ansible_python_interpreter=$(command -v python3)
flox_install=binary
flox_binary_source=$flox
flox_binary=$work/bin/flox
flox_extra_args="--simulate={{ flox_machine }} --fast"
flox_fetch_dir=$work/results
INVENTORY
mkdir -p "$work/bin"

status=0
ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TEMP="$work/tmp" \
  ansible-playbook -i "$work/inventory.ini" "$source_dir/deploy/ansible/site.yml" >"$work/play.txt" 2>&1 || status=$?
cat "$work/play.txt"

fail() { echo "FAILED: $*"; exit 1; }
[[ $status -eq 2 ]] || fail "ansible-playbook ended with $status, expected 2 (a host failed)"
grep -q '"hosts: 2, ok: 1, failed: 1; drives updated: 3, failed: 1, not yet active: 0"' "$work/play.txt" ||
  fail "no fleet summary of one host ok and one failed"
grep -q '"host-failing: exit code 3000, updated 1, failed 1, not yet active 0 (FAILED)"' "$work/play.txt" ||
  fail "the failing host's line is missing"
grep -Eq '^host-ok +: .*failed=0' "$work/play.txt" || fail "host-ok was failed"
grep -Eq '^host-failing +: .*failed=1' "$work/play.txt" || fail "host-failing was not failed"
for host in host-ok:0 host-failing:3000; do
  name=${host%%:*}
  code=${host##*:}
  report="$work/results/$name/report.json"
  [[ -s "$work/results/$name/flox.log" ]] || fail "no log fetched from $name"
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["exit_code"] != int(sys.argv[2]))' \
    "$report" "$code" || fail "the report of $name does not give exit code $code"
done
echo "the playbook works"
