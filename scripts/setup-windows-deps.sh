#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need, only what is
# missing, and generates the two locales Wine takes its Windows locale from
# (without them Wine falls back to code page 1252 and cannot make files with
# Chinese names). Safe to run again; uses sudo when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh wine wine64 g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest locales

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

have_locales=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
if ! grep -qx 'zh_cn.utf8' <<<"$have_locales" || ! grep -qx 'en_us.utf8' <<<"$have_locales"; then
  for l in zh_CN.UTF-8 en_US.UTF-8; do
    if grep -q "^# *$l UTF-8" /etc/locale.gen; then
      $sudo sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
      echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  done
  $sudo locale-gen
fi
