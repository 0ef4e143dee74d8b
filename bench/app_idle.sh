#!/usr/bin/env bash
# Whole-process figures of the window:
#   - start-up: from starting the process to the first painted frame
#     (median of several runs of app_start_probe);
#   - resident memory of the real program, idle, a few seconds after start;
#   - CPU time the idle program uses over 60 seconds, as a share of one core.
# The first two beside their reference, bench/bare_window_qt.cpp: the same
# controls and CJK texts made with bare Qt Widgets. Ours and the reference
# run in turn on the same X server, so both see the same load and fonts.
#
# Usage: bench/app_idle.sh [build-folder] [--offscreen] [--idle-seconds N]
# By default it runs under a private Xvfb server; --offscreen uses Qt's
# offscreen platform instead. The program runs from a copy in a temporary
# folder, so no settings file beside it is read or written.
set -euo pipefail

build=build
platform=xvfb
idle_seconds=60
while (($#)); do
  case "$1" in
    --offscreen) platform=offscreen ;;
    --idle-seconds) idle_seconds="$2"; shift ;;
    *) build="$1" ;;
  esac
  shift
done

cd "$(dirname "$0")/.."
probe="$build/bench/app_start_probe"
bare="$build/bench/bare_window"
program="$build/app/vipcheckin"
for f in "$probe" "$bare" "$program"; do
  [ -x "$f" ] || { echo "missing $f (build the targets app_start_probe, bare_window and vipcheckin)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$probe" "$bare" "$program" "$work/"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

if [ "$platform" = xvfb ]; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ms() { printf '%d.%03d ms' $(($1 / 1000)) $(($1 % 1000)); }
mib() { printf '%d.%01d MiB' $(($1 / 1024)) $(($1 % 1024 * 10 / 1024)); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# Start-up, in us, of a program that prints first_frame_ns.
start_us() {
  local start frame
  start=$(date +%s%N)
  frame=$("$@" | awk '/first_frame_ns/ {print $2}')
  echo $(((frame - start) / 1000))
}

# Start-up: fifteen runs of each, in turn. The first runs warm the page cache
# and the font cache.
"$work/app_start_probe" >/dev/null
"$work/bare_window" >/dev/null
runs=() bare_runs=()
for _ in $(seq 15); do
  runs+=("$(start_us "$work/app_start_probe")")
  bare_runs+=("$(start_us "$work/bare_window")")
done
startup_us=$(printf '%s\n' "${runs[@]}" | median)
bare_startup_us=$(printf '%s\n' "${bare_runs[@]}" | median)
printf 'start-up to first frame (%s): median %s (runs in us: %s)\n' "$platform" "$(ms "$startup_us")" "${runs[*]}"
printf 'start-up to first frame of the bare Qt window (%s): median %s (runs in us: %s)\n' \
  "$platform" "$(ms "$bare_startup_us")" "${bare_runs[*]}"
printf 'start-up ratio, ours over the bare Qt window: %s\n' "$(ratio "$startup_us" "$bare_startup_us")"

# Resident memory (VmRSS, KiB) of a process started from `$@`, five seconds
# after its start, left alone; the process ends after.
idle_rss_kib() {
  "$@" >/dev/null 2>&1 &
  app_pid=$!
  sleep 5
  awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# Idle: the real program and the bare window (updating its clock every
# second as ours does), three times each, in turn.
rss=() bare_rss=()
for _ in 1 2 3; do
  rss+=("$(idle_rss_kib "$work/vipcheckin")")
  bare_rss+=("$(idle_rss_kib "$work/bare_window" --stay)")
done
rss_kib=$(printf '%s\n' "${rss[@]}" | median)
bare_rss_kib=$(printf '%s\n' "${bare_rss[@]}" | median)
printf 'resident memory when idle: %s (median of %s KiB)\n' "$(mib "$rss_kib")" "${rss[*]}"
printf 'resident memory of the bare Qt window when idle: %s (median of %s KiB)\n' \
  "$(mib "$bare_rss_kib")" "${bare_rss[*]}"
printf 'resident memory ratio, ours over the bare Qt window: %s\n' "$(ratio "$rss_kib" "$bare_rss_kib")"

# The idle program again, for what its memory is made of and its CPU time.
"$work/vipcheckin" >/dev/null 2>&1 &
app_pid=$!
sleep 5
anon_kib=$(awk '/^RssAnon:/ {print $2}' "/proc/$app_pid/status")
file_kib=$(awk '/^RssFile:/ {print $2}' "/proc/$app_pid/status")
printf 'of which: %d KiB anonymous, %d KiB mapped files such as libraries and fonts\n' "$anon_kib" "$file_kib"

# CPU time of every thread of the process, in ns (schedstat has no tick
# granularity; each of Qt's threads counts).
cpu_ns() { cat /proc/"$app_pid"/task/*/schedstat | awk '{sum += $1} END {printf "%d", sum}'; }
before=$(cpu_ns)
t0=$(date +%s%N)
sleep "$idle_seconds"
after=$(cpu_ns)
t1=$(date +%s%N)
awk -v used="$((after - before))" -v elapsed="$((t1 - t0))" 'BEGIN {
  printf "CPU when idle: %.1f ms in %.1f s = %.4f %% of one core\n", used / 1e6, elapsed / 1e9, 100 * used / elapsed }'
