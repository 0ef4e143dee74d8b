#!/usr/bin/env bash
# Runs every benchmark of bench/ in one go on this machine and writes the
# table of docs/performance.md (ours, the reference, the ratio): the Linux
# benchmarks, the Qt window's figures and the Win32 window's under Wine.
#
# Usage: bench/run_all.sh [output.md]   (default docs/performance.md)
# Builds in build-bench (Release) with the service's origins on loopback, as
# the test build has them, so the whole-run benchmark can reach the fake
# service. That benchmark runs in a network namespace of its own where it
# can (as root, or with unprivileged user namespaces), so the fixed loopback
# ports cannot clash with tests running at the same time. As in the test
# build, the program trusts the tests' own certificate authority.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/performance.md}
./scripts/setup-deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
./scripts/make-test-ca.sh build-bench/test-ca
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCK_BUILD_TESTS=ON "${launcher[@]}" \
  -DCK_TEST_CA_FILE="$PWD/build-bench/test-ca/ca.pem" \
  -DSESSION_REFRESH_ORIGIN=https://127.0.0.1:28311 -DMEMBERSHIP_TASK_ORIGIN=https://127.0.0.1:28311 \
  -DMOBILE_CHECKIN_ORIGIN=http://127.0.0.1:28312 -DSERVICE_DOMAIN=m.video.test \
  -DPUSH_ENDPOINT_BASE=https://127.0.0.1:28313/push/ >/dev/null
cmake --build build-bench -j2 --target text_bench web_bench exchange_bench checkin_bench app_start_probe bare_window \
  vipcheckin
# The Win32 window's figures: the Release build scripts/build-windows.sh
# makes, only the three programs bench/app_idle_wine.sh runs.
./scripts/setup-windows-deps.sh
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-windows -j2 --target vipcheckin app_start_probe bare_window

# A private loopback for one command, when the system allows one.
isolated() {
  if unshare -n true 2>/dev/null; then
    unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
  elif unshare -rn true 2>/dev/null; then
    unshare -rn sh -c 'ip link set lo up && exec "$@"' sh "$@"
  else
    "$@"
  fi
}

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
for b in text web exchange checkin; do
  echo "== ${b}_bench"
  isolated "build-bench/bench/${b}_bench" --benchmark_out="$results/$b.json" --benchmark_out_format=json \
    --benchmark_min_time=0.5 >/dev/null
done
echo "== app_idle.sh"
bench/app_idle.sh build-bench | tee "$results/app.txt"
echo "== app_idle_wine.sh"
bench/app_idle_wine.sh build-windows | tee "$results/wine.txt"
echo "$load_before $(cut -d' ' -f1 /proc/loadavg)" >"$results/load.txt"

python3 bench/report.py "$results" > "$out"
echo "wrote $out"
