#!/usr/bin/env bash
# Cross-builds the Windows program and its test programs with mingw-w64 into
# build-windows/ (vipcheckin.exe, *_tests.exe), and leaves the portable
# download in dist/: vipcheckin-<version>-win64.zip, whose one folder
# vipcheckin\ holds vipcheckin.exe and the user's readme.txt. Extra
# arguments go to CMake,
# e.g. the service origins: -DSESSION_REFRESH_ORIGIN=https://localhost:28311.
# Installs what is missing with apt-get, as the other scripts do.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-windows-deps.sh

build="${CK_WINDOWS_BUILD:-build-windows}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build "$build" -j2
mkdir -p dist
cp "$build"/dist/vipcheckin-*-win64.zip dist/
echo "Portable download: $(ls "$build"/dist/vipcheckin-*-win64.zip | sed 's|.*/|dist/|')"
