#!/usr/bin/env bash
# The real-kernel lane: flox and flox-service inside Debian's kernel under QEMU (TCG, no
# network), on QEMU's AHCI and NVMe disks and on SATA drives emulated behind SAT through
# the kernel's target_core_user and tcm_loop (tests/kernel/). The guest's checks are
# tests/kernel/guest-checks.sh; a capture made in the guest is replayed here on the host.
#
#   scripts/kernel-test.sh [BUILD_DIR]        (default build/default; needs root to install)
#
# Prints one "ok"/"not ok" line a check and a summary line; exit 0 when every check passed.
# Where QEMU cannot run (no root to install it, no kernel image) it prints a line starting
# with "kernel-test: SKIPPED" and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-build/default}
KERNEL_DIR=$ROOT/tests/kernel
START=$(date +%s)

skip() { echo "kernel-test: SKIPPED: $*"; exit 0; }
say() { echo "kernel-test: $*"; }

# ------------------------------------------------------------ host packages --
PACKAGES=(qemu-system-x86 linux-image-amd64 busybox-static smartmontools hdparm nvme-cli sg3-utils cpio kmod
          xz-utils zstd gcc libc6-dev)
missing=()
for package in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || skip "not root, cannot install ${missing[*]}"
    command -v apt-get >/dev/null || skip "no apt-get to install ${missing[*]}"
    say "installing ${missing[*]}"
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
ls /boot/vmlinuz-* >/dev/null 2>&1 || skip "no kernel image in /boot"
[ -r "$(ls /boot/vmlinuz-* | sort -V | tail -n 1)" ] || skip "the kernel image in /boot is not readable"

# ---------------------------------------------------------------- programs --
if [ ! -f "$BUILD/CMakeCache.txt" ]; then cmake --preset default >/dev/null; fi
cmake --build "$BUILD" --target flox flox-service >/dev/null
WORK=$(mktemp -d /tmp/flox-kernel-test.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PAYLOAD=$WORK/payload
mkdir -p "$PAYLOAD/lib"
cp "$BUILD/frontends/terminal/flox" "$BUILD/frontends/service/flox-service" "$PAYLOAD/"
# The guest has the host's C library and loader (its tools come with their libraries); the
# programs' own libraries travel beside them.
for program in "$PAYLOAD/flox" "$PAYLOAD/flox-service"; do
    ldd "$program" | grep -o '/[^ ]*' | grep -v '^/lib64/ld-linux' | while read -r library; do
        cp -L "$library" "$PAYLOAD/lib/"
    done
done
gcc -static -O2 -Wall -o "$PAYLOAD/satdrive" "$KERNEL_DIR/satdrive.c"
cp "$KERNEL_DIR/tcmu-setup.sh" "$KERNEL_DIR/tcmu-restart.sh" "$KERNEL_DIR/emulated.drives" \
    "$KERNEL_DIR/deferred.drives" "$KERNEL_DIR/faulty.drives" "$PAYLOAD/"
cp "$KERNEL_DIR/guest-checks.sh" "$PAYLOAD/"

# ------------------------------------------------------------------- guest --
export HARNESS_MODULES_EXTRA="configfs target_core_user tcm_loop"
export HARNESS_CACHE=${HARNESS_CACHE:-/tmp/flox-kernel-cache}
export HARNESS_TIMEOUT=${HARNESS_TIMEOUT:-900}
set +e
nice -n 10 "$KERNEL_DIR/run-guest.sh" -d "$KERNEL_DIR/drives" -f "$PAYLOAD" -l "$WORK/console.log" \
    "$KERNEL_DIR/guest-checks.sh" > "$WORK/guest.out" 2> "$WORK/guest.err"
status=$?
set -e
if [ $status -eq 125 ] && grep -q 'qemu stderr' "$WORK/guest.err" && ! [ -e /dev/kvm ] &&
   grep -qi 'could not\|failed to initialize' "$WORK/guest.err"; then
    cat "$WORK/guest.err" >&2
    skip "QEMU cannot start on this machine"
fi

# The guest's own lines, without the capture it hands over.
sed '/^@@CAPTURE-BEGIN@@$/,/^@@CAPTURE-END@@$/d; /^@@ROWS-BEGIN@@$/,/^@@ROWS-END@@$/d' "$WORK/guest.out"
[ $status -le 124 ] || { cat "$WORK/guest.err" >&2; }

# ---------------------------------------------------------- capture replay --
sed -n '/^@@CAPTURE-BEGIN@@$/,/^@@CAPTURE-END@@$/p' "$WORK/guest.out" | sed '1d;$d' > "$WORK/capture.json"
sed -n '/^@@ROWS-BEGIN@@$/,/^@@ROWS-END@@$/p' "$WORK/guest.out" | sed '1d;$d' > "$WORK/guest-rows.txt"
host_failed=0
if [ -s "$WORK/capture.json" ]; then
    "$BUILD/frontends/service/flox-service" --simulate="$WORK/capture.json" --fast --log="$WORK/replay.log" |
        sed 's/[[:space:]]*$//' | awk 'NF' > "$WORK/host-rows.txt" || true
    if [ -s "$WORK/guest-rows.txt" ] && diff <(cut -c1-60 "$WORK/guest-rows.txt") <(cut -c1-60 "$WORK/host-rows.txt") \
        > "$WORK/rows.diff"; then
        echo "ok - the capture made in the guest replays on the host with the same rows"
    else
        echo "not ok - the capture made in the guest replays on the host with the same rows"
        sed 's/^/# /' "$WORK/rows.diff"
        host_failed=1
    fi
else
    echo "not ok - the guest handed over a capture"
    host_failed=1
fi

passed=$(grep -c '^ok ' <(sed '/^@@/d' "$WORK/guest.out"; [ $host_failed -eq 0 ] && echo ok) || true)
failed=$(grep -c '^not ok ' "$WORK/guest.out" || true)
failed=$((failed + host_failed))
say "$passed checks passed, $failed failed, guest status $status, $(( $(date +%s) - START )) s"
[ $status -eq 0 ] && [ $failed -eq 0 ]
