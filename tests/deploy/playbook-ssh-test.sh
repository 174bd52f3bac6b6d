#!/usr/bin/env bash
# The fleet playbook over real SSH: two sshd servers on loopback addresses (127.0.0.2 and
# 127.0.0.3), each with its own host key, and a throwaway user key; every host works on
# its own simulated machine. Five runs, as an administrator does them:
#   1. a normal run updates every drive of both hosts;
#   2. a second run (--skip-current, the playbook's default) changes nothing: changed=0;
#   3. a check-mode run on fresh machines reports what would change and writes nothing;
#   4. a staged rollout whose canary host fails stops before the next batch;
#   5. the restart stage on drives that start their image only after a restart: both hosts
#      are restarted (flox-machine restarts the host's machine in place of a reboot) and
#      verified; one host's drive reverts, which fails it and the play.
# Skipped (exit 77) with a line saying why when ansible-playbook or sshd is missing or sshd
# cannot start here.
#   playbook-ssh-test.sh FLOX_BINARY FLOX_MACHINE_BINARY SOURCE_DIR
set -euo pipefail
flox=$1
flox_machine=$2
source_dir=$3

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
command -v ansible-playbook >/dev/null || skip "ansible-playbook is not installed (Debian package ansible-core)"
sshd=/usr/sbin/sshd
[[ -x $sshd ]] || skip "sshd is not installed (Debian package openssh-server)"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
user=$(id -un)
# sshd refuses to start without its privilege separation folder when run as root.
if [[ $(id -u) -eq 0 ]]; then mkdir -p /run/sshd; fi

# One free port on both addresses.
port=$(python3 - <<'PORT'
import socket
for _ in range(50):
    a = socket.socket(); a.bind(("127.0.0.2", 0)); port = a.getsockname()[1]
    b = socket.socket()
    try:
        b.bind(("127.0.0.3", port))
    except OSError:
        continue
    finally:
        a.close(); b.close()
    print(port); break
PORT
) || true
[[ -n $port ]] || skip "no port is free on both 127.0.0.2 and 127.0.0.3"

ssh-keygen -q -t ed25519 -N '' -C flox-test-user -f "$work/user-key"
cp "$work/user-key.pub" "$work/authorized_keys"
: >"$work/known_hosts"
declare -A address=([host-a]=127.0.0.2 [host-b]=127.0.0.3)
for host in host-a host-b; do
  ssh-keygen -q -t ed25519 -N '' -C "$host" -f "$work/$host-key"
  cat >"$work/$host-sshd.conf" <<CONF
ListenAddress ${address[$host]}:$port
HostKey $work/$host-key
PidFile $work/$host-sshd.pid
AuthorizedKeysFile $work/authorized_keys
# The test's files lie under the world-writable /tmp.
StrictModes no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $user
UsePAM no
Subsystem sftp internal-sftp
CONF
  "$sshd" -t -f "$work/$host-sshd.conf" 2>"$work/$host-sshd.log" ||
    skip "sshd cannot run here: $(cat "$work/$host-sshd.log")"
  "$sshd" -D -e -f "$work/$host-sshd.conf" 2>>"$work/$host-sshd.log" &
  pids+=($!)
  echo "[${address[$host]}]:$port $(cut -d' ' -f1-2 "$work/$host-key.pub")" >>"$work/known_hosts"
done
# Wait (at most 10 s) until both accept connections.
for host in host-a host-b; do
  for _ in $(seq 100); do
    if python3 -c 'import socket, sys; socket.create_connection((sys.argv[1], int(sys.argv[2])), 1)' \
      "${address[$host]}" "$port" 2>/dev/null; then continue 2; fi
    sleep 0.1
  done
  skip "sshd on ${address[$host]} did not start: $(cat "$work/$host-sshd.log")"
done

# inventory FILE HOST:MACHINE... : the hosts in this order, each on its own copy of the
# machine (under tests/frontends/machines or tests/deploy/machines) and with a new history.
inventory() {
  local file=$1
  shift
  echo "[flox_hosts]" >"$file"
  for pair in "$@"; do
    local host=${pair%%:*} machine=${pair##*:}
    cp "$source_dir/tests/frontends/machines/$machine" "$work/$host-machine.json" 2>/dev/null ||
      cp "$source_dir/tests/deploy/machines/$machine" "$work/$host-machine.json"
    rm -rf "$work/remote-$host"
    echo "$host ansible_host=${address[$host]} flox_remote_dir=$work/remote-$host flox_binary=$work/bin-$host/flox" >>"$file"
  done
  cat >>"$file" <<INVENTORY

[flox_hosts:vars]
ansible_port=$port
ansible_user=$user
ansible_ssh_private_key_file=$work/user-key
ansible_ssh_common_args="-o UserKnownHostsFile=$work/known_hosts -o StrictHostKeyChecking=yes -o IdentitiesOnly=yes"
ansible_python_interpreter=$(command -v python3)
flox_install=binary
flox_binary_source=$flox
flox_extra_args="--simulate=$work/{{ inventory_hostname }}-machine.json --save-machine=$work/{{ inventory_hostname }}-machine.json --history-file=$work/remote-{{ inventory_hostname }}/history.jsonl --journal --fast"
flox_restart_command="$flox_machine restart $work/{{ inventory_hostname }}-machine.json"
flox_fetch_dir=$work/results
INVENTORY
  mkdir -p "$work/bin-host-a" "$work/bin-host-b"
}

# play NAME [ARGS...]: runs the playbook, its output in $work/NAME.txt; sets $status.
play() {
  local name=$1
  shift
  rm -rf "$work/results"
  status=0
  # Pipelining: one SSH session a task instead of several.
  ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=True ANSIBLE_PIPELINING=True \
    ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TEMP="$work/tmp" ANSIBLE_SSH_CONTROL_PATH_DIR="$work/cp" \
    ansible-playbook -i "$work/inventory.ini" "$source_dir/deploy/ansible/site.yml" "$@" >"$work/$name.txt" 2>&1 ||
    status=$?
  echo "=== $name (exit $status)"
  cat "$work/$name.txt"
}
expect_line() { grep -qF -- "$2" "$work/$1.txt" || fail "$1: no line \"$2\""; }
# The journal of every drive of a host's saved machine holds no DOWNLOAD MICROCODE,
# STANDBY IMMEDIATE or WRITE LOG EXT, and every firmware is still the given one.
expect_unwritten() {
  python3 - "$work/$1-machine.json" "$2" <<'CHECK' || fail "$1: a drive was written"
import json, sys
machine = json.load(open(sys.argv[1]))
for drive in machine["drives"]:
    writes = [e for e in drive.get("journal", []) if e["command"] in ("0x92", "0xE0", "0x3F")]
    assert not writes and drive["firmware"] == sys.argv[2], (drive["serial"], writes, drive["firmware"])
CHECK
}
summary_total() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["totals"][sys.argv[2]])' \
    "$work/results/fleet-summary.json" "$1"
}

inventory "$work/inventory.ini" host-a:all-succeed.json host-b:all-succeed.json
play first
[[ $status -eq 0 ]] || fail "the first run ended with $status"
expect_line first '"hosts: 2, ok: 2, failed: 0; drives updated: 4, failed: 0, not yet active: 0"'
grep -Eq '^host-a +: .*changed=[1-9]' "$work/first.txt" || fail "host-a was not changed"
[[ $(summary_total updated) -eq 4 ]] || fail "the fleet summary file does not count 4 updated drives"

play again
[[ $status -eq 0 ]] || fail "the second run ended with $status"
expect_line again '"hosts: 2, ok: 2, failed: 0; drives updated: 0, failed: 0, not yet active: 0, current: 4"'
for host in host-a host-b; do
  grep -Eq "^$host +: ok=[0-9]+ +changed=0 .*failed=0" "$work/again.txt" || fail "$host changed in the second run"
  expect_unwritten "$host" N1550X08
done

inventory "$work/inventory.ini" host-a:all-succeed.json host-b:some-fail.json
play check --check
[[ $status -eq 0 ]] || fail "the check-mode run ended with $status"
expect_line check '"check mode, nothing written: hosts: 2, would change: 2; drives that would be updated: 4, current: 0, cannot be checked: 0"'
expect_line check '"host-b: would update 2, current 0, cannot be checked 0"'
for host in host-a host-b; do expect_unwritten "$host" N1550X07; done

# The canary (the first host) fails: the next batch never starts.
inventory "$work/inventory.ini" host-b:some-fail.json host-a:all-succeed.json
play rollout
[[ $status -ne 0 ]] || fail "a rollout whose canary failed ended with 0"
expect_line rollout '"host-b: exit code 3000, updated 1, failed 1, not yet active 0 (FAILED)"'
expect_line rollout '"not run (yet): host-a"'
[[ ! -e $work/results/host-a ]] || fail "host-a ran after the canary failed"
python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["not_run"] != ["host-a"])' \
  "$work/results/fleet-summary.json" || fail "the fleet summary file does not name host-a as not run"
expect_unwritten host-a N1550X07

# The restart stage: host-a (the canary batch) is restarted and its drives verified, then
# host-b, whose drive 1 comes back on the old revision.
inventory "$work/inventory.ini" host-a:waits-for-restart.json host-b:reverts-on-restart.json
play restart -e flox_restart=true
[[ $status -eq 2 ]] || fail "the restart stage ended with $status, expected 2 (a drive reverted)"
expect_line restart '"verify: verified: 3, waiting for a power cycle: 0, reverted: 1, failed: 0, missing: 0; hosts restarted: 2, waiting for their restart: 0"'
expect_line restart '"host-a: exit code 0, updated 2, failed 0, not yet active 2; verify exit code 0: verified 2, waiting 0, reverted 0, failed 0, missing 0 (restarted)"'
expect_line restart '"host-b: exit code 0, updated 2, failed 0, not yet active 2; verify exit code 6: verified 1, waiting 0, reverted 1, failed 0, missing 0 (restarted) (REVERTED: drive 1 (REVERTS1))"'
grep -q 'fatal: \[host-b\]: FAILED!.*host-b: flox --verify ended with exit code 6; drive 1 (REVERTS1) reverted' \
  "$work/restart.txt" || fail "the play does not name the reverted drive"
grep -Eq '^host-a +: .*failed=0' "$work/restart.txt" || fail "host-a was failed"
# Before its restart each host's drives waited for one; the summary file counts the end.
for host in host-a host-b; do
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))["verify_summary"]["waiting_for_power_cycle"] != 2)' \
    "$work/results/$host/verify-after-update.json" || fail "$host: the drives did not wait for the restart"
done
python3 -c 'import json, sys; t = json.load(open(sys.argv[1]))["totals"]
sys.exit(t["verify"] != dict(verified=3, waiting_for_power_cycle=0, reverted=1, failed=0, missing=0, not_in_history=0)
         or int(t["hosts_restarted"]) != 2)' "$work/results/fleet-summary.json" ||
  fail "the fleet summary file does not count 3 verified and 1 reverted drives on 2 restarted hosts"
echo "the playbook works over SSH"
