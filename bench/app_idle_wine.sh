#!/usr/bin/env bash
# Whole-process figures of the Win32 window under Wine, as bench/app_idle.sh
# takes them of the Qt window:
#   - start-up: from starting the process to the first painted frame (median
#     of several runs of app_start_probe.exe, Wine's session already up, as
#     a user's Windows is);
# each beside its reference, bare_window.exe: the same controls made with
# bare Win32 calls (and, for the start-up, Wine's start of a process).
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
bare="$build/bench/bare_window.exe"
program="$build/vipcheckin.exe"
for f in "$probe" "$bare" "$program"; do
  [ -f "$f" ] || { echo "missing $f (scripts/build-windows.sh builds them)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$probe" "$bare" "$program" "$work/"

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

# A new prefix is made first; the server that made it goes, so that the
# next one can be started to stay (wineserver -p refuses when one runs).
[ -d "$WINEPREFIX" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -k 2>/dev/null || true; }
wineserver -p  # stays up between the runs
wineboot >/dev/null 2>&1 || true

# Start-up, in us, of a program that prints first_frame_ns.
start_us() {
  local start frame
  start=$(date +%s%N)
  frame=$(wine "$@" | tr -d '\r' | awk '/first_frame_ns/ {print $2}')
  echo $(((frame - start) / 1000))
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ms() { printf '%d.%03d ms' $(($1 / 1000)) $(($1 % 1000)); }

# Resident memory and idle CPU of the process running `name`.
idle_figures() {
  local name=$1 pid rss_kib anon_kib file_kib before after t0 t1
  pid=$(pgrep -f "$name" | head -n1)
  rss_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  anon_kib=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
  file_kib=$(awk '/^RssFile:/ {print $2}' "/proc/$pid/status")
  printf '  resident memory when idle: %d.%01d MiB (%d KiB: %d KiB anonymous, %d KiB mapped files such as Wine'"'"'s DLLs and fonts)\n' \
    $((rss_kib / 1024)) $((rss_kib % 1024 * 10 / 1024)) "$rss_kib" "$anon_kib" "$file_kib"
  cpu_ns() { cat /proc/"$pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
  before=$(cpu_ns)
  t0=$(date +%s%N)
  sleep "$idle_seconds"
  after=$(cpu_ns)
  t1=$(date +%s%N)
  awk -v used="$((after - before))" -v elapsed="$((t1 - t0))" 'BEGIN {
    printf "  CPU when idle: %.1f ms in %.1f s = %.4f %% of one core\n", used / 1e6, elapsed / 1e9, 100 * used / elapsed }'
}

# Start-up: fifteen runs of each, in turn, so both see the same load. The
# first runs warm the page cache and Wine's own services. A short pause
# after each run lets Wine finish with the process that ended, so that no
# run starts while the one before it is still being torn down.
# (CK_START_PHASES=1 in the environment makes both programs print when each
# step of their start is done, for comparing them by hand.)
wine "$work/app_start_probe.exe" >/dev/null || true
wine "$work/bare_window.exe" >/dev/null || true
runs=() bare_runs=() process_runs=()
for _ in $(seq 15); do
  runs+=("$(start_us "$work/app_start_probe.exe")")
  sleep 0.3
  bare_runs+=("$(start_us "$work/bare_window.exe")")
  sleep 0.3
  process_runs+=("$(start_us "$work/app_start_probe.exe" --no-window)")
  sleep 0.3
done
ours_us=$(printf '%s\n' "${runs[@]}" | median)
bare_us=$(printf '%s\n' "${bare_runs[@]}" | median)
echo "start-up to first frame (Wine, Xvfb), median of fifteen runs of each in turn:"
echo "  ours: $(ms "$ours_us") (runs in us: ${runs[*]})"
echo "  bare Win32 window of the same controls: $(ms "$bare_us") (runs in us: ${bare_runs[*]})"
echo "  Wine's process start to WinMain: $(ms "$(printf '%s\n' "${process_runs[@]}" | median)")"
awk -v a="$ours_us" -v b="$bare_us" 'BEGIN {printf "  ratio, ours over the bare Win32 window: %.2f\n", a / b}'

# Idle: the real program, left alone, in a folder of its own; then the bare
# window updating its clock the same way.
wine "$work/vipcheckin.exe" >/dev/null 2>&1 &
sleep 8
echo "the program:"
idle_figures 'vipcheckin\.exe'
wine "$work/bare_window.exe" --stay >/dev/null 2>&1 &
sleep 8
echo "the bare Win32 window (same controls, clock written every second):"
idle_figures 'bare_window\.exe'
