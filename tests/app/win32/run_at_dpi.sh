#!/usr/bin/env bash
# Runs a Windows test program under Wine in a prefix whose system DPI is set
# (LogPixels), under a virtual X display of its own.
#   run_at_dpi.sh PREFIX DPI PROGRAM.exe [ARGS...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runner="$here/../../../scripts/wine-run.sh"
prefix=$1
dpi=$2
shift 2
"$runner" "$prefix" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
WINEPREFIX="$prefix" wineserver -w
export CK_EXPECT_DPI="$dpi"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$runner" "$prefix" "$@"
