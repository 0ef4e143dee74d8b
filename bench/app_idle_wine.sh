#!/usr/bin/env bash
# Whole-process figures of the Win32 window under Wine, as bench/app_idle.sh
# takes them of the Qt window:
#   - start-up: from starting the process to the first painted frame (median
#     of several runs of app_start_probe.exe, Wine's session already up, as
#     a user's Windows is);
#   - resident memory of the real program's process, idle, a few seconds
#     after start (Wine's shared services, wineserver and explorer.exe, are
#     not counted, as the X server is not counted on Linux);
#   - CPU time the idle program uses, as a share of one core.
#
# Usage: bench/app_idle_wine.sh [build-folder] [--idle-seconds N]
# (default build-windows, made by scripts/build-windows.sh). It runs under a
# private Xvfb server in a prefix of its own in the build folder.
set -euo pipefail

build=build-windows
idle_seconds=60
while (($#)); do
  case "$1" in
    --idle-seconds) idle_seconds="$2"; shift ;;
    *) build="$1" ;;
  esac
  shift
done

cd "$(dirname "$0")/.."
probe="$build/bench/app_start_probe.exe"
program="$build/vipcheckin.exe"
for f in "$probe" "$program"; do
  [ -f "$f" ] || { echo "missing $f (scripts/build-windows.sh builds both)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$probe" "$program" "$work/"

unset LC_ALL LC_CTYPE LC_MESSAGES LC_TIME
export LANG=zh_CN.UTF-8
export WINEPREFIX="$PWD/$build/wineprefix-bench"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TMPDIR="$work"  # a wineserver of this run's own

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

[ -d "$WINEPREFIX" ] || { wineboot -i >/dev/null 2>&1 || true; }
wineserver -p  # stays up between the runs
wineboot >/dev/null 2>&1 || true

# Start-up. The first run warms the page cache and Wine's own services.
wine "$work/app_start_probe.exe" >/dev/null || true
runs=()
for _ in $(seq 9); do
  start=$(date +%s%N)
  frame=$(wine "$work/app_start_probe.exe" | tr -d '\r' | awk '/first_frame_ns/ {print $2}')
  runs+=($(((frame - start) / 1000)))
done
startup_us=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 5p)
printf 'start-up to first frame (Wine, Xvfb): median %d.%03d ms (runs in us: %s)\n' \
  $((startup_us / 1000)) $((startup_us % 1000)) "${runs[*]}"
# The reference: the same process reaching WinMain, before any window.
runs=()
for _ in $(seq 9); do
  start=$(date +%s%N)
  reached=$(wine "$work/app_start_probe.exe" --no-window | tr -d '\r' | awk '/first_frame_ns/ {print $2}')
  runs+=($(((reached - start) / 1000)))
done
process_us=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 5p)
printf "Wine's process start to WinMain: median %d.%03d ms (runs in us: %s)\n" \
  $((process_us / 1000)) $((process_us % 1000)) "${runs[*]}"

# Idle: the real program, left alone, in a folder of its own.
wine "$work/vipcheckin.exe" >/dev/null 2>&1 &
sleep 8
app_pid=$(pgrep -f 'vipcheckin\.exe' | head -n1)
rss_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")
anon_kib=$(awk '/^RssAnon:/ {print $2}' "/proc/$app_pid/status")
file_kib=$(awk '/^RssFile:/ {print $2}' "/proc/$app_pid/status")
printf 'resident memory when idle: %d.%01d MiB (%d KiB: %d KiB anonymous, %d KiB mapped files such as Wine'"'"'s DLLs and fonts)\n' \
  $((rss_kib / 1024)) $((rss_kib % 1024 * 10 / 1024)) "$rss_kib" "$anon_kib" "$file_kib"

cpu_ns() { cat /proc/"$app_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
before=$(cpu_ns)
t0=$(date +%s%N)
sleep "$idle_seconds"
after=$(cpu_ns)
t1=$(date +%s%N)
awk -v used="$((after - before))" -v elapsed="$((t1 - t0))" 'BEGIN {
  printf "CPU when idle: %.1f ms in %.1f s = %.4f %% of one core\n", used / 1e6, elapsed / 1e9, 100 * used / elapsed }'
