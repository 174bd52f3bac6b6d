#!/usr/bin/env bash
# The fleet playbook against simulated hosts on this computer (local connection).
#   1. Without the restart stage (the default): one host whose drives all take the update
#      and one with a failing drive. The play must print a summary of one host ok and one
#      failed, fail only the second host, fetch both reports, and verify nothing.
#   2. With the restart stage, restarts one host at a time (flox-machine restarts the
#      simulated machine in place of a reboot): a host whose drives start their image after
#      the restart is verified; a host with a drive that reverts fails the play, which then
#      restarts no further host; a host whose drives run the new revision at once is not
#      restarted at all.
# Skipped (exit 77) when ansible-playbook is not installed.
#   playbook-test.sh FLOX_BINARY FLOX_MACHINE_BINARY SOURCE_DIR
set -euo pipefail
flox=$1
flox_machine=$2
source_dir=$3
if ! command -v ansible-playbook >/dev/null; then
  echo "skipped: ansible-playbook is not installed (Debian package ansible-core)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$work/bin"

# inventory HOST:MACHINE... : the hosts in this order, each on its own copy of the machine
# (under tests/frontends/machines or tests/deploy/machines), with its own history.
inventory() {
  echo "[flox_hosts]" >"$work/inventory.ini"
  for pair in "$@"; do
    local host=${pair%%:*} machine=${pair##*:}
    cp "$source_dir/tests/frontends/machines/$machine" "$work/$host.json" 2>/dev/null ||
      cp "$source_dir/tests/deploy/machines/$machine" "$work/$host.json"
    echo "$host flox_machine=$work/$host.json flox_remote_dir=$work/remote-$host" >>"$work/inventory.ini"
  done
  cat >>"$work/inventory.ini" <<INVENTORY

[flox_hosts:vars]
ansible_connection=local
ansible_python_interpreter=$(command -v python3)
flox_install=binary
flox_binary_source=$flox
flox_binary=$work/bin/flox
flox_extra_args="--simulate={{ flox_machine }} --save-machine={{ flox_machine }} --history-file={{ flox_remote_dir }}/history.jsonl --fast"
flox_restart_command="$flox_machine restart {{ flox_machine }}"
flox_fetch_dir=$work/results
INVENTORY
}

# play NAME [ARGS...]: runs the playbook, its output in $work/NAME.txt; sets $status.
play() {
  local name=$1
  shift
  rm -rf "$work/results"
  status=0
  ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TEMP="$work/tmp" \
    ansible-playbook -i "$work/inventory.ini" "$source_dir/deploy/ansible/site.yml" "$@" >"$work/$name.txt" 2>&1 ||
    status=$?
  echo "=== $name (exit $status)"
  cat "$work/$name.txt"
}
expect_line() { grep -qF -- "$2" "$work/$1.txt" || fail "$1: no line \"$2\""; }
# json FILE EXPRESSION: the value of a Python expression over the JSON document j.
json() { python3 -c 'import json, sys; j = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"; }

inventory host-ok:all-succeed.json host-failing:some-fail.json
play update
[[ $status -eq 2 ]] || fail "ansible-playbook ended with $status, expected 2 (a host failed)"
expect_line update '"hosts: 2, ok: 1, failed: 1; drives updated: 3, failed: 1, not yet active: 0"'
expect_line update '"host-failing: exit code 3000, updated 1, failed 1, not yet active 0 (FAILED)"'
grep -Eq '^host-ok +: .*failed=0' "$work/update.txt" || fail "host-ok was failed"
grep -Eq '^host-failing +: .*failed=1' "$work/update.txt" || fail "host-failing was not failed"
for host in host-ok:0 host-failing:3000; do
  name=${host%%:*}
  code=${host##*:}
  [[ -s "$work/results/$name/flox.log" ]] || fail "no log fetched from $name"
  [[ $(json "$work/results/$name/report.json" 'j["exit_code"]') -eq $code ]] ||
    fail "the report of $name does not give exit code $code"
done
! ls "$work"/results/*/verify-* 2>/dev/null || fail "the restart stage ran although it is off by default"
[[ $(json "$work/results/fleet-summary.json" 'j["restart"]') == False ]] || fail "the summary says the restart stage ran"

# The restart stage, one host a batch (the update in one batch, to save time):
# host-waits is restarted and verified, host-reverts is restarted and fails, host-late is
# never reached, and host-current needs no restart.
inventory host-waits:waits-for-restart.json host-reverts:reverts-on-restart.json \
  host-late:waits-for-restart.json host-current:all-succeed.json
play restart -e flox_restart=true -e '{"flox_serial": ["100%"], "flox_restart_batch": 1}'
[[ $status -eq 2 ]] || fail "the restart stage ended with $status, expected 2 (a drive reverted)"
expect_line restart '"hosts: 4, ok: 4, failed: 0; drives updated: 8, failed: 0, not yet active: 6"'
expect_line restart '"verify: verified: 5, waiting for a power cycle: 2, reverted: 1, failed: 0, missing: 0; hosts restarted: 2, waiting for their restart: 1"'
expect_line restart '"host-waits: exit code 0, updated 2, failed 0, not yet active 2; verify exit code 0: verified 2, waiting 0, reverted 0, failed 0, missing 0 (restarted)"'
expect_line restart '"host-reverts: exit code 0, updated 2, failed 0, not yet active 2; verify exit code 6: verified 1, waiting 0, reverted 1, failed 0, missing 0 (restarted) (REVERTED: drive 1 (REVERTS1))"'
expect_line restart '"host-late: exit code 0, updated 2, failed 0, not yet active 2; verify exit code 5: verified 0, waiting 2, reverted 0, failed 0, missing 0 (waits for its restart)"'
expect_line restart '"host-current: exit code 0, updated 2, failed 0, not yet active 0; verify exit code 0: verified 2, waiting 0, reverted 0, failed 0, missing 0"'
grep -q 'fatal: \[host-reverts\]: FAILED!.*host-reverts: flox --verify ended with exit code 6; drive 1 (REVERTS1) reverted' \
  "$work/restart.txt" || fail "the play does not name the reverted drive"
grep -Eq '^host-reverts +: .*failed=1' "$work/restart.txt" || fail "host-reverts was not failed"
for host in host-waits host-late host-current; do
  grep -Eq "^$host +: .*failed=0" "$work/restart.txt" || fail "$host was failed"
done
summary=$work/results/fleet-summary.json
[[ $(json "$summary" 'j["totals"]["verify"] == dict(verified=5, waiting_for_power_cycle=2, reverted=1, failed=0,
                                                    missing=0, not_in_history=0)') == True ]] ||
  fail "the fleet summary file counts $(json "$summary" 'j["totals"]["verify"]')"
[[ $(json "$summary" '[h["restart"] for h in j["hosts"]]') == "['done', 'done', 'pending', 'not needed']" ]] ||
  fail "the fleet summary file gives the restarts as $(json "$summary" '[h["restart"] for h in j["hosts"]]')"
# Each restarted host has its reports from before and after the restart, the others only
# the first; host-late's drives still hold the images waiting for a restart.
for host in host-waits:5:0 host-reverts:5:6; do
  IFS=: read -r name before after <<<"$host"
  [[ $(json "$work/results/$name/verify-after-update.json" 'j["exit_code"]') -eq $before &&
    $(json "$work/results/$name/verify-after-restart.json" 'j["exit_code"]') -eq $after ]] ||
    fail "$name: the verify reports do not give exit codes $before and $after"
done
for host in host-late host-current; do
  [[ ! -e $work/results/$host/verify-after-restart.json ]] || fail "$host was verified after a restart"
done
[[ $(json "$work/host-late.json" '[d.get("pending_firmware") for d in j["drives"]]') == "['N1550X08', 'N1550X08']" ]] ||
  fail "host-late was restarted after host-reverts failed"
echo "the playbook works"
