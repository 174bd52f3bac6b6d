#!/bin/sh
# Guest side: a power cycle of emulated drive K (made by tcmu-setup.sh). Its satdrive process
# is the drive's power: it is stopped and started again on the same TCMU device, and the drive
# comes back with what its state file kept (an image waiting for activation now runs, the
# power-cycle count has risen by one). The kernel keeps the SCSI device meanwhile, as it does
# while a disk's power is briefly gone.
#
#   tcmu-restart.sh K [SATDRIVE_BINARY]   (busybox sh, as root, in the guest)
set -u
K=${1:?usage: tcmu-restart.sh K [SATDRIVE_BINARY]}
SATDRIVE=${2:-/payload/satdrive}
name=drive$K
pidfile=/tmp/tcmu/$name.pid
log=$(sed -n 's/^log=//p' "/tmp/tcmu/$name.conf" | tail -n 1)
say() { echo "tcmu-restart: $*"; }
[ -r "$pidfile" ] && [ -n "$log" ] || { say "no emulated drive $K"; exit 1; }

pid=$(cat "$pidfile")
kill "$pid" 2>/dev/null || { say "satdrive for $name (pid $pid) was not running"; exit 1; }
# Gone once it has no /proc entry or is a zombie: either way the uio device is closed again.
i=0
while [ -d "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 50 ] || { say "satdrive for $name (pid $pid) did not stop"; exit 1; }
    usleep 100000
done

served=$(grep -c serving "$log")
"$SATDRIVE" -n "$name" > "/tmp/tcmu/$name.err" 2>&1 &
echo $! > "$pidfile"
i=0
while [ "$(grep -c serving "$log")" -le "$served" ]; do
    i=$((i + 1))
    if [ $i -gt 50 ] || ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
        say "satdrive for $name did not start again:"; cat "/tmp/tcmu/$name.err"; exit 1
    fi
    usleep 100000
done
say "$name power-cycled: $(grep 'power cycle:' "$log" | tail -n 1 | sed 's/^ *[0-9.]* power cycle: //')"
exit 0
