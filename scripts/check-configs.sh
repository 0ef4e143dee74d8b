#!/usr/bin/env bash
# Configures and builds every combination of the CK_BUILD_* options, with
# warnings as errors, each in a fresh folder under build-configs/ that is
# removed once it builds (--keep keeps them):
#   g++:     tests x benchmarks x window, the eight combinations;
#   clang++: the same eight with the fuzz targets on (so every source also
#            meets Clang's warnings).
# Nothing is run. The build type and flags are those of scripts/test.sh and
# scripts/fuzz.sh, so with ccache installed most compiles come from its cache.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
[ "${1:-}" = "--keep" ] && keep=1
./scripts/setup-deps.sh

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=${CK_JOBS:-2}
failed=()

build() {  # build NAME CMAKE-ARGUMENT...
  local name=$1 dir=build-configs/$1
  shift
  rm -rf "$dir"
  echo "== $name"
  if cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCK_WERROR=ON "${launcher[@]}" "$@" >"$dir.log" 2>&1 &&
     cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1; then
    ((keep)) || rm -rf "$dir" "$dir.log"
  else
    tail -n 30 "$dir.log"
    failed+=("$name")
  fi
}

mkdir -p build-configs
for tests in ON OFF; do
  for bench in ON OFF; do
    for app in ON OFF; do
      combo=tests-$tests-bench-$bench-app-$app
      build "gcc-$combo" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCK_BUILD_TESTS=$tests -DCK_BUILD_BENCH=$bench -DCK_BUILD_APP=$app -DCK_BUILD_FUZZ=OFF
      build "clang-fuzz-$combo" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCK_BUILD_TESTS=$tests -DCK_BUILD_BENCH=$bench -DCK_BUILD_APP=$app -DCK_BUILD_FUZZ=ON
    done
  done
done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]} (logs in build-configs/)"
  exit 1
fi
echo "all 16 configurations build"
