#!/usr/bin/env bash
# Builds the Windows test programs (folder build-windows-test, service
# origins on loopback: HTTPS as localhost, the name the test certificate
# carries) and runs them under Wine through ctest, with a virtual display
# for the window's tests. Each program runs through scripts/wine-run.sh in
# the build's own prefix.
#
# Usage: scripts/test-windows.sh [CMake -D options] [-- ctest options]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake_args=()
while (($#)) && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
export CK_WINDOWS_BUILD=build-windows-test
./scripts/build-windows.sh \
  -DSESSION_REFRESH_ORIGIN=https://localhost:28311 \
  -DMEMBERSHIP_TASK_ORIGIN=https://localhost:28311 \
  -DMOBILE_CHECKIN_ORIGIN=http://127.0.0.1:28312 \
  -DSERVICE_DOMAIN=m.video.test \
  -DPUSH_ENDPOINT_BASE=https://localhost:28313/push/ "${cmake_args[@]}"
xvfb-run -a ctest --test-dir "$CK_WINDOWS_BUILD" --output-on-failure -j2 "$@"
