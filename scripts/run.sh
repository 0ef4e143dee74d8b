#!/usr/bin/env bash
# Builds the program in build/ and starts its window.
#
#   ./scripts/run.sh [-DNAME=VALUE ...]
#
# The -D options go to CMake; they set the service's hosts (and anything else
# CMake accepts), and build/ keeps them for later runs:
#   -DSESSION_REFRESH_ORIGIN=https://...   origin of the session-refresh endpoint
#   -DMEMBERSHIP_TASK_ORIGIN=https://...   origin of the membership task endpoint
#   -DMOBILE_CHECKIN_ORIGIN=http://...     origin of the mobile check-in page
#   -DSERVICE_DOMAIN=...                   domain named in a mobile check-in success
#   -DPUSH_ENDPOINT_BASE=https://.../      push endpoint base, ending in /
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,13s/^# \{0,1\}//p' "$0"; }
for option in "$@"; do
  case "$option" in
    -D?*=*) ;;
    -h | --help) usage; exit 0 ;;
    *)
      usage >&2
      echo "run.sh: not a -DNAME=VALUE option: $option" >&2
      exit 2
      ;;
  esac
done

./scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build --target vipcheckin

# The defaults are placeholders under the reserved .example domain: a
# program built with them reaches no service at all.
placeholders=()
for name in SESSION_REFRESH_ORIGIN MEMBERSHIP_TASK_ORIGIN MOBILE_CHECKIN_ORIGIN SERVICE_DOMAIN PUSH_ENDPOINT_BASE; do
  value=$(sed -n "s/^$name:[A-Z]*=//p" build/CMakeCache.txt)
  host=${value#*://}
  host=${host%%/*}
  host=${host%:*}
  case "$host" in
    "" | example | *.example) placeholders+=("$name=$value") ;;
  esac
done
if [ ${#placeholders[@]} -gt 0 ]; then
  {
    echo
    echo "WARNING: these service hosts are still placeholders, so the program cannot check in:"
    printf '  %s\n' "${placeholders[@]}"
    echo "Give the real ones, for example:"
    echo "  ./scripts/run.sh -DSESSION_REFRESH_ORIGIN=https://<host> -DMEMBERSHIP_TASK_ORIGIN=https://<host> \\"
    echo "      -DMOBILE_CHECKIN_ORIGIN=http://<host> -DSERVICE_DOMAIN=<domain> -DPUSH_ENDPOINT_BASE=https://<host>/"
    echo
  } >&2
fi

exec ./build/app/vipcheckin
