#!/usr/bin/env bash
# Formats the C++ sources with the committed .clang-format.
#   scripts/format.sh           rewrite every tracked .cpp and .h in place
#   scripts/format.sh --check   change nothing; fail and name the files that
#                               are not formatted (CI runs this)
#   scripts/format.sh FILE...   format only these files
# Debian 12's clang-format (14) is the one the tree is formatted with; other
# versions may break lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh clang-format >&2

format=clang-format
command -v clang-format-14 >/dev/null && format=clang-format-14

check=0
if [ "${1-}" = --check ]; then
  check=1
  shift
fi
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!fuzz/corpus')
fi

if ((check)); then
  bad=()
  for f in "${files[@]}"; do
    "$format" --style=file "$f" | cmp -s - "$f" || bad+=("$f")
  done
  if ((${#bad[@]})); then
    echo "Not formatted (run scripts/format.sh):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "All ${#files[@]} C++ files are formatted."
else
  "$format" --style=file -i "${files[@]}"
fi
