#!/usr/bin/env bash
# Runs a Windows test program under Wine in a prefix whose system DPI is set
# (LogPixels), under a virtual X display of its own.
#   run_at_dpi.sh FOLDER DPI PROGRAM.exe [ARGS...]
# FOLDER holds that prefix (FOLDER/wineprefix, made by wine-run.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runner="$here/../../../scripts/wine-run.sh"
folder=$1
dpi=$2
shift 2
mkdir -p "$folder/tests"
# wine-run.sh trusts the test certificate in a prefix whose folder holds
# tests/trust_root.exe: the one built beside the test program.
if [ -f "$(dirname "$1")/trust_root.exe" ]; then
  ln -sf "$(cd "$(dirname "$1")" && pwd)/trust_root.exe" "$folder/tests/trust_root.exe"
fi
"$runner" "$folder" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
  /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
WINEPREFIX="$folder/wineprefix" wineserver -w
export CK_EXPECT_DPI="$dpi"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$runner" "$folder" "$@"
