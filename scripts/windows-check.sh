#!/usr/bin/env bash
# Builds flox.exe and test_windows.exe (the windows preset), runs the tests of the Windows
# platform code under wine, and checks flox.exe under wine on simulated machines:
#   - silent runs whose exit code must arrive whole at a Windows caller: 3000 when one
#     drive fails (the bundled demo machine), 0 when every drive succeeds, 1 when no drive
#     is supported, and 3000 again with /parallel on worker threads; the log lines must be
#     those of the Linux build, each ending in CR LF;
#   - the dialog self-test (flox.exe --self-test=DIR): ticks, Start, the row texts and
#     colours read back from the window's pixels, the progress bar inside its cell; it
#     saves screenshots of the agreement and of the main window before and after the run
#     into screenshots/ (or $1).
# Wine runs in a prefix of its own in a temporary folder, on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
shots="${1:-screenshots}"
[[ "$shots" = /* ]] || shots="$root/$shots"

if [[ -z "${FLOX_WINDOWS_CHECK_DISPLAY:-}" ]]; then
  FLOX_WITH_WINDOWS=1 scripts/install-deps.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target flox test_windows
  # The Linux build's log of the same run is the reference.
  if [[ ! -x build/default/frontends/terminal/flox ]]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target flox
  fi
  # Everything below needs a display: wine's windows live on a virtual one.
  FLOX_WINDOWS_CHECK_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$shots"
fi

exe="$root/build/windows/frontends/win32/flox.exe"
linux_flox="$root/build/default/frontends/terminal/flox"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A program that waits for an answer nobody gives (a window in a silent run) must not hold
# CI until its own limit.
limit=300

start=$SECONDS
timeout "$limit" wineboot -i >/dev/null 2>&1
timeout "$limit" wineserver -w
echo "wine prefix ready in $((SECONDS - start)) s"

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# The platform code's own tests: files, code page, resources, storage stack, WMI.
if timeout "$limit" wine "$root/build/windows/tests/platform/windows/test_windows.exe" >"$work/test_windows.txt" 2>&1; then
  echo "ok: $(grep -a 'PASSED' "$work/test_windows.txt" | tr -d '\r')"
else
  cat "$work/test_windows.txt" >&2
  fail "test_windows.exe"
fi

# A machine where every drive takes the image, and one with no drive the tool serves.
cat >"$work/all-succeed.json" <<'JSON'
{"drives": [
  {"number": 0, "model": "Varnex QX211 SATA 512GB", "serial": "VXOK0001", "firmware": "N1550X07",
   "sectors": 1000215216, "form_factor": 7, "ppid_text": "KR0PN1234567890ABCDEA00 ",
   "scsi": {"port": 0, "bus": 0}},
  {"number": 1, "model": "Varnex QX211 SATA 256GB", "serial": "VXOK0002", "firmware": "N1550X07",
   "sectors": 500118192, "form_factor": 3, "ppid_text": "KR0PN1234567890ABCDFA00 ",
   "scsi": {"port": 0, "bus": 1}}
]}
JSON
cat >"$work/none-supported.json" <<'JSON'
{"drives": [
  {"number": 0, "model": "Kestrel K500 SATA 480GB", "serial": "KS0001", "firmware": "K5R1",
   "sectors": 937703088, "form_factor": 3}
]}
JSON
cp "$root/machines/demo.json" "$work/one-fails.json"

# One silent run of flox.exe through cmd, which hands the whole exit code to %ERRORLEVEL%
# (wine's own exit status keeps only its low 8 bits).
# A third argument adds a tool option (/parallel); the machine is the file of the name
# before the first "-with-" ("one-fails-with-parallel" runs one-fails.json).
silent_run() {
  local name="$1" expected="$2" option="${3:-}"
  local dir="$work/$name"
  mkdir -p "$dir"
  cp "$exe" "$dir/flox.exe"
  cp "$work/${name%%-with-*}.json" "$dir/machine.json"
  cp "$work/${name%%-with-*}.json" "$dir/machine-linux.json"
  (cd "$dir" && timeout "$limit" wine cmd /c "flox.exe /s $option --simulate=machine.json --fast /log=run.txt & echo %ERRORLEVEL% > code.txt" \
    >/dev/null 2>&1) || true
  local code
  code="$(tr -d ' \r\n' <"$dir/code.txt" 2>/dev/null || echo missing)"
  if [[ "$code" != "$expected" ]]; then
    fail "$name: flox.exe /s $option ended with $code, expected $expected"
    return
  fi
  "$linux_flox" /s $option --simulate="$dir/machine-linux.json" --fast /log="$dir/linux.txt" >/dev/null 2>&1 || true
  # A run that finds nothing to update has no line to log: then neither build makes a log.
  if [[ ! -e "$dir/run.txt" && ! -e "$dir/linux.txt" ]]; then
    echo "ok: $name: exit code $code, no log line, as on Linux"
    return
  fi
  # The first 20 characters of a line are its timestamp. Drives updated side by side log in
  # the order they finish, which may differ from run to run: then the lines are compared
  # without their numbers, as sets.
  local as_run=(cat)
  [[ -n "$option" ]] && as_run=(sh -c "sed -E 's/^#[0-9]+, /#, /' | sort")
  if ! diff <(cut -c21- "$dir/run.txt" | "${as_run[@]}") <(cut -c21- "$dir/linux.txt" | "${as_run[@]}") >"$dir/log.diff"; then
    fail "$name: the log differs from the Linux build's:"
    cat "$dir/log.diff" >&2
    return
  fi
  local lines crlf
  lines="$(wc -l <"$dir/run.txt")"
  crlf="$(grep -c $'\r$' "$dir/run.txt" || true)"
  if [[ "$lines" -eq 0 || "$lines" != "$crlf" ]]; then
    fail "$name: $crlf of $lines log lines end in CR LF"
    return
  fi
  echo "ok: $name: exit code $code, $lines log lines as on Linux, CR LF"
}

silent_run one-fails 3000
silent_run all-succeed 0
silent_run none-supported 1
silent_run one-fails-with-parallel 3000 /parallel

# The dialog self-test on the demo machine; its screenshot goes beside the Qt ones.
self_test() {
  local dir="$work/self-test"
  mkdir -p "$dir"
  cp "$exe" "$dir/flox.exe"
  cp "$root/machines/demo.json" "$dir/machine.json"
  (cd "$dir" && timeout "$limit" wine cmd /c \
    "flox.exe --simulate=machine.json --fast /log=run.txt --self-test=. & echo %ERRORLEVEL% > code.txt" \
    >/dev/null 2>&1) || true
  local code
  code="$(tr -d ' \r\n' <"$dir/code.txt" 2>/dev/null || echo missing)"
  if [[ "$code" != 0 ]]; then
    fail "the dialog self-test ended with $code:"
    grep -v '^ok' "$dir/self-test.txt" >&2 || true
    return
  fi
  mkdir -p "$shots"
  local name
  for name in windows-agreement windows-main-window windows-main-window-after-run; do
    convert "$dir/$name.bmp" "$shots/$name.png"
  done
  echo "ok: dialog self-test, $(grep -c '^ok' "$dir/self-test.txt") checks; screenshots windows-*.png in $shots"
}
self_test

if ((failed)); then exit 1; fi
echo "Windows checks passed"
