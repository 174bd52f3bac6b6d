#!/bin/sh
# Guest side: turns each line of a drive list into a TCMU device served by satdrive and
# shown to the SCSI midlayer through tcm_loop, configured by hand through configfs.
#
#   tcmu-setup.sh DRIVE_LIST [SATDRIVE_BINARY [FIRST]]   (busybox sh, as root, in the guest)
#
# FIRST (default 0) numbers the first drive of the list, so that a second list adds drives
# beside those of the first.
# DRIVE_LIST: one emulated drive a line, its satdrive configuration as key=value pairs
# separated by ';' (the keys of satdrive.c). Drive K (0, 1, ... in list order) becomes:
#   configfs  target/core/user_0/driveK  (dev_config = "satdrive/<the line>", or
#             "satdrive/conf=/tmp/tcmu/driveK.conf" when the line is long or has a ',')
#             target/loopback/naa.50014050000000K/tpgt_1/lun/lun_0 -> driveK
#   handler   satdrive -n driveK, log /tmp/tcmu/driveK.log (unless the line sets log=), what
#             outlives a power cycle in /tmp/tcmu/driveK.state (unless the line sets state=);
#             tcmu-restart.sh K power-cycles it
#   nodes     /dev/harness/tcmuK, /dev/harness/tcmuK.sg; a line "tcmuK /dev/sdX /dev/sgN serial"
#             in /harness/devices
# Needs the modules configfs, target_core_mod, target_core_user, tcm_loop (run-guest.sh with
# HARNESS_MODULES_EXTRA="configfs target_core_user tcm_loop"; run-tcmu.sh sets it).
set -u
LIST=${1:?usage: tcmu-setup.sh DRIVE_LIST [SATDRIVE_BINARY [FIRST]]}
SATDRIVE=${2:-/payload/satdrive}
FIRST=${3:-0}
CFS=/sys/kernel/config
say() { echo "tcmu-setup: $*"; }

grep -q " $CFS " /proc/mounts || mount -t configfs configfs $CFS || { say "cannot mount configfs"; exit 1; }
[ -d $CFS/target/core ] || { say "no $CFS/target/core: target_core_mod not loaded"; exit 1; }
mkdir -p /tmp/tcmu /dev/harness /run/lock
[ -e /harness/devices ] || : > /harness/devices

k=$FIRST
while IFS= read -r line || [ -n "$line" ]; do
    case $line in ''|'#'*) continue ;; esac
    name=drive$k
    conf=/tmp/tcmu/$name.conf
    printf '%s\n' "$line" | tr ';' '\n' > "$conf"
    case $line in *log=*) ;; *) echo "log=/tmp/tcmu/$name.log" >> "$conf"; line="$line;log=/tmp/tcmu/$name.log" ;; esac
    case $line in *state=*) ;; *) echo "state=/tmp/tcmu/$name.state" >> "$conf"; line="$line;state=/tmp/tcmu/$name.state" ;; esac
    sectors=$(sed -n 's/^sectors=//p' "$conf" | tail -n 1)
    [ -n "$sectors" ] || sectors=1000215216

    dev=$CFS/target/core/user_0/$name
    mkdir -p "$dev" || { say "mkdir $dev failed"; exit 1; }
    case $line in
        *,*) dc="satdrive/conf=$conf" ;;
        *) if [ ${#line} -le 230 ]; then dc="satdrive/$line"; else dc="satdrive/conf=$conf"; fi ;;
    esac
    printf 'dev_config=%s' "$dc" > "$dev/control" || { say "dev_config refused"; exit 1; }
    printf 'dev_size=%s' $((sectors * 512)) > "$dev/control" || { say "dev_size refused"; exit 1; }
    printf 'max_data_area_mb=32' > "$dev/control" 2>/dev/null || true
    echo 1 > "$dev/enable" || { say "enable $name failed"; exit 1; }

    "$SATDRIVE" -n "$name" > "/tmp/tcmu/$name.err" 2>&1 &
    echo $! > "/tmp/tcmu/$name.pid"
    i=0
    while ! grep -q serving "/tmp/tcmu/$name.log" 2>/dev/null; do
        i=$((i + 1))
        if [ $i -gt 50 ] || ! kill -0 "$(cat /tmp/tcmu/$name.pid)" 2>/dev/null; then
            say "satdrive for $name did not start:"; cat "/tmp/tcmu/$name.err"; exit 1
        fi
        usleep 100000
    done

    wwn=naa.$(printf '50014050%08x' $k)
    tpg=$CFS/target/loopback/$wwn/tpgt_1
    mkdir -p "$tpg/lun/lun_0" || { say "tcm_loop: mkdir $tpg failed"; exit 1; }
    printf '%s' "$wwn" > "$tpg/nexus" || { say "tcm_loop: nexus failed"; exit 1; }
    ln -s "$dev" "$tpg/lun/lun_0/$name" || { say "tcm_loop: lun link failed"; exit 1; }

    # host:0:target from tcm_loop, then the disk and sg node of LUN 0
    addr=$(cat "$tpg/address" 2>/dev/null)
    i=0 sd= sg=
    while :; do
        d=/sys/bus/scsi/devices/$addr:0
        sd=$(ls "$d/block" 2>/dev/null | head -n 1)
        sg=$(ls "$d/scsi_generic" 2>/dev/null | head -n 1)
        [ -n "$sd" ] && [ -n "$sg" ] && [ -e "/dev/$sd" ] && break
        i=$((i + 1))
        [ $i -le 300 ] || { say "no disk for $name at $addr after 30 s"; exit 1; }
        usleep 100000
    done
    serial=$(dd if="$d/vpd_pg80" bs=1 skip=4 2>/dev/null | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//')
    ln -sf "/dev/$sd" "/dev/harness/tcmu$k"
    ln -sf "/dev/$sg" "/dev/harness/tcmu$k.sg"
    echo "tcmu$k /dev/$sd /dev/$sg $serial" >> /harness/devices
    say "tcmu$k = /dev/$sd /dev/$sg ($addr:0) serial '$serial', log /tmp/tcmu/$name.log"
    k=$((k + 1))
done < "$LIST"
[ $k -gt "$FIRST" ] || { say "no drive in $LIST"; exit 1; }
exit 0
