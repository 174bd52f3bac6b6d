#!/bin/bash
# Inside the guest (run-guest.sh, started by scripts/kernel-test.sh): flox and flox-service
# on the disks of tests/kernel/drives and the emulated drives of emulated.drives,
# deferred.drives and faulty.drives, checked against smartctl, nvme-cli, the emulated drives'
# command logs and the kernel's nvme trace events. One "ok" or "not ok" line a check, "# " lines tell why;
# the exit status is the number of failed checks.
cd /payload || exit 99
export LD_LIBRARY_PATH=/payload/lib
failures=0
ok() { echo "ok - $1"; }
not_ok() {
    echo "not ok - $1"
    failures=$((failures + 1))
    shift
    for detail in "$@"; do printf '%s\n' "$detail" | sed 's/^/# /'; done
}
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected: $2" "got:      $3"; fi
}
trim() { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
smart_field() { smartctl -i -d sat "$1" | sed -n "s/^$2:[[:space:]]*//p" | trim; }

sh tcmu-setup.sh emulated.drives /payload/satdrive > /tmp/tcmu-setup.out 2>&1 ||
    { cat /tmp/tcmu-setup.out; echo "not ok - the emulated drives start"; exit 99; }
# The command logs tell what each emulated drive received from now on.
for log in /tmp/tcmu/drive*.log; do : > "$log"; done
cat /harness/devices | sed 's/^/# device: /'

# ----------------------------------------------------------------- the list --
printf 'accept\nclose\n' | ./flox /log=/tmp/list.txt > /tmp/flox-list.out 2>&1
./flox-service --log=/tmp/service-list.txt > /tmp/service-list.out 2>&1
service_row() { grep -F "$1" /tmp/service-list.out | head -n 1; }
for name in sata0 sata1 tcmu0 tcmu1; do
    node=/dev/harness/$name
    serial=$(smart_field "$node" 'Serial Number')
    row=$(service_row "$serial")
    model=$(smart_field "$node" 'Device Model')
    revision=$(smart_field "$node" 'Firmware Version')
    if [ -n "$row" ] && [ -z "${row##*"$model"*}" ] && [ -z "${row##*"$revision"*}" ]; then
        ok "$name is listed with the model, serial and revision smartctl reads ($model, $serial, $revision)"
    else
        not_ok "$name is listed with the model, serial and revision smartctl reads" \
            "smartctl: $model | $serial | $revision" "flox-service: ${row:-no row}"
    fi
    bytes=$(smartctl -i -d sat "$node" | sed -n 's/^User Capacity:[[:space:]]*\([0-9,]*\) bytes.*/\1/p' | tr -d ,)
    gb="$((bytes / 1000000000)) GB"
    if [ -n "$row" ] && [ -z "${row##*"  $gb"*}" ]; then ok "$name shows the capacity smartctl reads ($gb)"
    else not_ok "$name shows the capacity smartctl reads" "smartctl: $bytes bytes" "flox-service: ${row:-no row}"; fi
done
for name in sata2 tcmu2; do
    serial=$(smart_field "/dev/harness/$name" 'Serial Number')
    if grep -qF "$serial" /tmp/flox-list.out; then
        not_ok "flox does not list another maker's disk ($name)" "$(grep -F "$serial" /tmp/flox-list.out)"
    else ok "flox does not list another maker's disk ($name)"; fi
    row=$(service_row "$serial")
    if [ -n "$row" ] && [ -z "${row##*unknown*}" ]; then ok "flox-service lists another maker's disk ($name) as unknown"
    else not_ok "flox-service lists another maker's disk ($name) as unknown" "row: $row"; fi
done
nvme_serial=$(nvme id-ctrl /dev/harness/nvme0 | sed -n 's/^sn[[:space:]]*:[[:space:]]*//p' | trim)
nvme_model=$(nvme id-ctrl /dev/harness/nvme0 | sed -n 's/^mn[[:space:]]*:[[:space:]]*//p' | trim)
row=$(service_row "$nvme_serial")
if [ -n "$row" ] && [ -z "${row##*"$nvme_model"*}" ] && [ -z "${row##*NVMe*}" ]; then
    ok "the NVMe drive is listed by flox-service as nvme id-ctrl reads it ($nvme_model, $nvme_serial)"
else not_ok "the NVMe drive is listed by flox-service as nvme id-ctrl reads it" "nvme: $nvme_model $nvme_serial" "row: $row"; fi
if grep -qF "$nvme_serial" /tmp/flox-list.out; then not_ok "flox does not list the NVMe drive"
else ok "flox does not list the NVMe drive"; fi
errors=$(cat /tmp/list.txt /tmp/service-list.txt 2>/dev/null | grep '\[ERROR\]')
check "a scan of healthy drives, NVMe included, logs no [ERROR] line" "" "$errors"
sed 's/^/# flox: /' /tmp/flox-list.out | grep -v '^# flox: *$' | head -n 40
sed 's/^/# flox-service: /' /tmp/service-list.out

# ------------------------------------------------------------- the capture --
./flox --capture-machine=/tmp/capture.json /log=/tmp/capture.txt > /tmp/capture.out 2>&1
check "flox --capture-machine ends with exit code 0" 0 $?
# The capture records an NVMe drive as one that answers no ATA command: the replay has the
# SATA rows.
echo "@@ROWS-BEGIN@@"
sed 's/[[:space:]]*$//' /tmp/service-list.out | awk 'NF' | grep -v '^[0-9]* *NVMe '
echo "@@ROWS-END@@"
echo "@@CAPTURE-BEGIN@@"
cat /tmp/capture.json
echo
echo "@@CAPTURE-END@@"

# ------------------------------------------------------ an update of two drives --
for log in /tmp/tcmu/drive*.log; do : > "$log"; done
./flox /s /log=/tmp/update.txt > /tmp/update.out 2>&1
check "flox /s on the two emulated product drives ends with exit code 0" 0 $?
# The PPID as the drive keeps it in log 0x9A: 24 characters in ATA string order.
ppid_of() {
    smartctl -l gplog,0x9a -d sat "$1" | sed -n 's/^00000[01]0: .*|\(.*\)|$/\1/p' | tr -d '\n' |
        sed 's/\(.\)\(.\)/\2\1/g' | cut -c1-24 | trim
}
check "tcmu0 reports the new revision to smartctl" N1550X08 "$(smart_field /dev/harness/tcmu0 'Firmware Version')"
check "tcmu1 reports the new revision to smartctl" N1550X08 "$(smart_field /dev/harness/tcmu1 'Firmware Version')"
check "tcmu0 keeps the PPID with its revision advanced to A02" KR0PN1234567890ABCDEA02 "$(ppid_of /dev/harness/tcmu0)"
check "tcmu1 keeps the PPID with its revision advanced to A02" KR0PN1234567890ABCDFA02 "$(ppid_of /dev/harness/tcmu1)"
sed 's/^/# log: /' /tmp/update.txt
results=$(grep -c -e ', VNXTCMU0000000000001, .*, Healthy Drive' -e ', VNXTCMU0000000000002, .*, Healthy Drive' \
    /tmp/update.txt)
check "the log has a result line for each updated drive" 2 "$results"
order=$(grep -o ' ATA #[0-9]* [0-9A-F][0-9A-F] [A-Z-]*' /tmp/tcmu/drive0.log | awk '{print $4}' | uniq | tr '\n' ' ')
# SMART is read before the download too: the health the history compares with afterwards.
check "the drive received the update run's commands in order" \
    "IDENTIFY READ-LOG-EXT SMART-READ-DATA SMART-READ-THRESHOLDS DOWNLOAD-MICROCODE IDENTIFY SMART-READ-DATA SMART-READ-THRESHOLDS STANDBY-IMMEDIATE \
READ-LOG-EXT WRITE-LOG-EXT READ-LOG-EXT IDENTIFY READ-LOG-EXT " \
    "$order"
other=$(grep -o ' ATA #[0-9]* [0-9A-F][0-9A-F] [A-Z-]*' /tmp/tcmu/drive2.log | awk '{print $4}' | sort -u | tr '\n' ' ')
check "another maker's emulated drive received nothing but IDENTIFY" "IDENTIFY " "$other"

# ------------------------------------------ an image that runs after a power cycle --
sh tcmu-setup.sh deferred.drives /payload/satdrive 3 > /tmp/tcmu-setup3.out 2>&1 ||
    { cat /tmp/tcmu-setup3.out; not_ok "the emulated drive that activates at a power cycle starts"; }
power_cycles_of() { smartctl -A -d sat "$1" | awk '$1 == 12 { print $NF }'; }
# FIELDS of the row of the drive with serial SERIAL in a verify report (two-space JSON, one
# key a line), on one line.
verify_row() {  # verify_row REPORT SERIAL FIELD...
    local report=$1 serial=$2
    shift 2
    awk -v want="$serial" -v fields="$*" '
        match($0, /^ *"[a-z_]+": /) {
            key = $0; sub(/^ *"/, "", key); sub(/".*/, "", key)
            value = substr($0, RLENGTH + 1); sub(/,$/, "", value); gsub(/"/, "", value)
            row[key] = value; next
        }
        /^ *}/ {
            if (row["serial"] == want) {
                n = split(fields, name, " "); line = row[name[1]]
                for (i = 2; i <= n; i++) line = line " " row[name[i]]
                print line
            }
            split("", row)
        }' "$report"
}
deferred=VNXTCMU0000000000006
cycles_before=$(power_cycles_of /dev/harness/tcmu3)
./flox /s --history-file=/tmp/h.jsonl /log=/tmp/deferred.txt > /tmp/deferred.out 2>&1
check "flox /s with a drive that activates at its next power cycle ends with exit code 0" 0 $?
sed 's/^/# log: /' /tmp/deferred.txt
grep -o 'DOWNLOAD-COMPLETE.*' /tmp/tcmu/drive3.log | sed 's/^/# drive3: /'
./flox /s --verify --history-file=/tmp/h.jsonl /report=/tmp/v1.json > /tmp/v1.out 2>&1
check "flox --verify before the power cycle ends with exit code 5 (restart, then verify again)" 5 $?
check "flox --verify: tcmu3 waits for a power cycle, on N1550X07 and the power-cycle count smartctl read" \
    "waiting_for_power_cycle N1550X07 N1550X08 $cycles_before $cycles_before" \
    "$(verify_row /tmp/v1.json $deferred verdict revision_now target_revision power_cycles_then power_cycles_now)"
check "flox --verify: the drives that ran the new image at once are verified" "verified verified" \
    "$(verify_row /tmp/v1.json VNXTCMU0000000000001 verdict) $(verify_row /tmp/v1.json VNXTCMU0000000000002 verdict)"
check "until a power cycle tcmu3 reports its old revision to smartctl" N1550X07 \
    "$(smart_field /dev/harness/tcmu3 'Firmware Version')"
if sh tcmu-restart.sh 3 > /tmp/tcmu-restart.out 2>&1; then ok "tcmu3 comes back from a power cycle"
else not_ok "tcmu3 comes back from a power cycle" "$(cat /tmp/tcmu-restart.out)"; fi
check "after the power cycle tcmu3 reports the new revision to smartctl" N1550X08 \
    "$(smart_field /dev/harness/tcmu3 'Firmware Version')"
check "the power cycle raised tcmu3's power-cycle count (SMART attribute 12) by one" "$((cycles_before + 1))" \
    "$(power_cycles_of /dev/harness/tcmu3)"
check "tcmu3 keeps the PPID the update wrote across the power cycle" KR0PN1234567890ABCDIA02 \
    "$(ppid_of /dev/harness/tcmu3)"
./flox /s --verify --history-file=/tmp/h.jsonl /report=/tmp/v2.json > /tmp/v2.out 2>&1
check "flox --verify after the power cycle ends with exit code 0" 0 $?
check "flox --verify: tcmu3 is verified on N1550X08, one power cycle after the update's count" \
    "verified N1550X08 $cycles_before $(power_cycles_of /dev/harness/tcmu3)" \
    "$(verify_row /tmp/v2.json $deferred verdict revision_now power_cycles_then power_cycles_now)"
echo "# verify before the power cycle: $(verify_row /tmp/v1.json $deferred why)"
echo "# verify after the power cycle: $(verify_row /tmp/v2.json $deferred why)"

# ---------------------------------------------- an aborted segment, a BUSY drive --
sh tcmu-setup.sh faulty.drives /payload/satdrive 4 > /tmp/tcmu-setup2.out 2>&1 ||
    { cat /tmp/tcmu-setup2.out; not_ok "the faulty emulated drives start"; }
./flox /s /log=/tmp/faults.txt > /tmp/faults.out 2>&1
check "flox /s with one aborting and one BUSY drive ends with exit code 3000" $((3000 % 256)) $?
sed 's/^/# log: /' /tmp/faults.txt
for name in tcmu4 tcmu5; do
    check "$name keeps its revision" N1550X07 "$(smart_field "/dev/harness/$name" 'Firmware Version')"
done
# The aborted segment comes back with the drive's error (5); the kernel retries BUSY until the
# request's timeout and then fails it (4, ERROR_NOT_READY).
failed_lines=$(grep -o 'CMD(0092) FAIL!! : .*)' /tmp/faults.txt | tr -d '\r' | sort | tr '\n' ' ')
check "the aborted and the BUSY download each log their failed DOWNLOAD MICROCODE" \
    "CMD(0092) FAIL!! : ErrorCode(4),GetLastError(21) CMD(0092) FAIL!! : ErrorCode(5),GetLastError(0) " "$failed_lines"
sed -n '/DOWNLOAD/p' /tmp/tcmu/drive4.log /tmp/tcmu/drive5.log | tail -n 6 | cut -c1-160 | sed 's/^/# /'

# -------------------------------------------------------------------- NVMe --
./flox-service --log=/tmp/service-list.txt > /tmp/service-list.out 2>&1
drive=$(sed -n "s/^\([0-9][0-9]*\) .*$nvme_serial.*/\1/p" /tmp/service-list.out | head -n 1)
./flox-service --drive="$drive" nvme-identify --log=/tmp/nvme.txt > /tmp/nvme-identify.out 2>&1
check "nvme-identify ends with exit code 0" 0 $?
for field in sn mn fr; do
    want=$(nvme id-ctrl /dev/harness/nvme0 | sed -n "s/^$field[[:space:]]*:[[:space:]]*//p" | trim)
    if grep -qF -- "$want" /tmp/nvme-identify.out; then ok "nvme-identify shows $field as nvme-cli reads it ($want)"
    else not_ok "nvme-identify shows $field as nvme-cli reads it" "nvme-cli: $want" "$(cat /tmp/nvme-identify.out)"; fi
done
./flox-service --drive="$drive" nvme-smart --log=/tmp/nvme.txt > /tmp/nvme-smart.out 2>&1
check "nvme-smart ends with exit code 0" 0 $?
smart_value() { nvme smart-log /dev/harness/nvme0 | sed -n "s/^$1[[:space:]]*:[[:space:]]*\([0-9,]*\).*/\1/p" | tr -d ,; }
for pair in "temperature:Temperature:%s C" "power_cycles:Power cycles:%s" "power_on_hours:Power-on hours:%s" \
            "unsafe_shutdowns:Unsafe shutdowns:%s"; do
    field=${pair%%:*} rest=${pair#*:} label=${rest%%:*} format=${rest#*:}
    want=$(printf "$format" "$(smart_value "$field")")
    got=$(sed -n "s/^$label:[[:space:]]*//p" /tmp/nvme-smart.out)
    if [ -n "$got" ] && [ -z "${got##"$want"*}" ]; then ok "nvme-smart shows $label as nvme-cli reads it ($want)"
    else not_ok "nvme-smart shows $label as nvme-cli reads it" "nvme-cli: $want" "flox-service: $got"; fi
done
sed 's/^/# nvme-smart: /' /tmp/nvme-smart.out
./flox-service --drive="$drive" nvme-fw-slots --log=/tmp/nvme.txt > /tmp/nvme-slots.out 2>&1
check "nvme-fw-slots ends with exit code 0" 0 $?
afi=$(nvme fw-log /dev/harness/nvme0 | sed -n 's/^afi[[:space:]]*:[[:space:]]*0x//p')
frs1=$(nvme fw-log /dev/harness/nvme0 | sed -n 's/^frs1[[:space:]]*:.*(\(.*\))$/\1/p' | sed 's/\.*$//')
check "nvme-fw-slots shows the running slot nvme fw-log reads" "$((afi & 7))" \
    "$(sed -n 's/^Running from slot:[[:space:]]*//p' /tmp/nvme-slots.out)"
check "nvme-fw-slots shows slot 1's revision as nvme fw-log reads it" "$frs1" \
    "$(sed -n 's/^Slot 1:[[:space:]]*//p' /tmp/nvme-slots.out)"

mount -t tracefs tracefs /sys/kernel/tracing 2>/dev/null
echo 1 > /sys/kernel/tracing/events/nvme/nvme_setup_cmd/enable
echo > /sys/kernel/tracing/trace
head -c $((2 * 1024 * 1024 + 4096)) /dev/urandom > /tmp/nvme-fw.bin
./flox-service --drive="$drive" nvme-update /tmp/nvme-fw.bin --yes --log=/tmp/nvme-update.txt \
    > /tmp/nvme-update.out 2>&1
check "nvme-update on QEMU's controller, which refuses firmware commands, ends with exit code 1" 1 $?
echo 0 > /sys/kernel/tracing/events/nvme/nvme_setup_cmd/enable
grep 'download_fw' /sys/kernel/tracing/trace | head -n 4 | sed 's/^/# trace: /'
sed 's/^/# nvme-update: /' /tmp/nvme-update.out
sed 's/^/# log: /' /tmp/nvme-update.txt
# QEMU answers Firmware Image Download with Invalid Command Opcode (SCT 0, SC 1).
if grep -q 'NVMe_DownloadFWFile failed - SCT=0x0, SC=0x1' /tmp/nvme-update.txt; then
    ok "the log names the controller's refusal in NVMe's terms"
else not_ok "the log names the controller's refusal in NVMe's terms" "no 'NVMe_DownloadFWFile failed - SCT=0x0, SC=0x1' line"; fi
if grep -q 'The kernel refused' /tmp/nvme-update.txt; then
    not_ok "the kernel takes every firmware piece" "$(grep 'The kernel refused' /tmp/nvme-update.txt)"
else ok "the kernel takes every firmware piece"; fi
pieces=$(grep -c 'download_fw' /sys/kernel/tracing/trace)
if [ "$pieces" -ge 1 ]; then ok "the firmware piece reaches the controller ($pieces seen by the nvme trace events)"
else not_ok "the firmware piece reaches the controller" "no nvme_setup_cmd event for Firmware Image Download"; fi
# 127 segments of a page: 520192 bytes, 130047 dwords less one in cdw10.
first=$(grep -m 1 -o 'nvme_admin_download_fw cdw10=[0-9a-f]* [0-9a-f]* [0-9a-f]* [0-9a-f]*' /sys/kernel/tracing/trace)
check "the piece is as large as the queue's 127 segments of a page take (508 KiB)" \
    "nvme_admin_download_fw cdw10=ff fb 01 00" "$first"

exit $failures
