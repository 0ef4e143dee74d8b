#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own prefix.
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# The prefix is made on first use (on the real clock, and settled before any
# program runs in it). The Windows locale comes from CK_WINE_LANG (default
# zh_CN.UTF-8, ANSI code page 936); en_US.UTF-8 gives code page 1252.
set -euo pipefail
prefix=$1
shift

unset LC_ALL LC_CTYPE LC_MESSAGES LC_TIME LC_NUMERIC LC_COLLATE LANGUAGE
export LANG="${CK_WINE_LANG:-zh_CN.UTF-8}"
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.ck-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$prefix/.ck-ready"
  fi
) 9>"$prefix.lock"

exec wine "$@"
