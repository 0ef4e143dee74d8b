#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own prefix.
#   wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
# On first use it makes the prefix BUILD_DIR/wineprefix on the real clock
# and settles it, and puts the test certificate (BUILD_DIR/test-tls, made
# here, naming localhost) among the prefix's trusted roots; a second one of
# the same name stays untrusted. Beside the
# program it runs tests/windows/host_helper.py, which gives the Windows
# tests TLS fronts and tinyproxy, and names its port in CK_HOST_HELPER_PORT.
# The Windows locale comes from CK_WINE_LANG (default zh_CN.UTF-8, ANSI
# code page 936); en_US.UTF-8 gives code page 1252. CK_WINE_NO_VBSCRIPT=1
# switches Wine's VBScript off, as on a Windows without it.
set -euo pipefail

build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")/.." && pwd)

unset LC_ALL LC_CTYPE LC_MESSAGES LC_TIME LC_NUMERIC LC_COLLATE LANGUAGE
export LANG="${CK_WINE_LANG:-zh_CN.UTF-8}"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml${CK_WINE_NO_VBSCRIPT:+,vbscript}="

# Wine's sockets are made by the prefix's wineserver, in the network of the
# process that started it, and every Wine process of the prefix finds and
# shares that server through a folder under TMPDIR. The tests run in
# networks of their own (tests/support/netns-run), so a server started by
# one test would carry the next test's listeners and connections into the
# first one's network, away from that test's helper and clashing on the
# fixed ports. Each run therefore gets a wineserver of its own.
server_tmp=$(mktemp -d)
export TMPDIR="$server_tmp"

tls="$build/test-tls"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.ck-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.ck-ready"
  fi
  if [ ! -f "$tls/key.pem" ]; then
    # Valid from 400 days ago for ten years, so a program under a faked
    # clock still accepts it.
    mkdir -p "$tls"
    faketime -f "-400d" openssl req -x509 -newkey rsa:2048 -nodes -days 3650 \
      -subj /CN=localhost -addext subjectAltName=DNS:localhost \
      -keyout "$tls/key.pem" -out "$tls/cert.pem" >/dev/null 2>&1
    openssl x509 -in "$tls/cert.pem" -outform DER -out "$tls/cert.der"
  fi
  if [ ! -f "$tls/untrusted-key.pem" ]; then
    # The same name and dates, but never trusted: the server a program that
    # checks certificates must refuse.
    faketime -f "-400d" openssl req -x509 -newkey rsa:2048 -nodes -days 3650 \
      -subj /CN=localhost -addext subjectAltName=DNS:localhost \
      -keyout "$tls/untrusted-key.pem" -out "$tls/untrusted-cert.pem" >/dev/null 2>&1
  fi
  if [ ! -f "$WINEPREFIX/.ck-trusted" ] && [ -f "$build/tests/trust_root.exe" ]; then
    wine "$build/tests/trust_root.exe" "Z:${tls//\//\\}\\cert.der"
    wineserver -w
    touch "$WINEPREFIX/.ck-trusted"
  fi
) 9>"$build/wineprefix.lock"

helper_dir=$(mktemp -d)
python3 "$here/tests/windows/host_helper.py" "$tls/cert.pem" "$tls/key.pem" "$helper_dir/port" \
  "$tls/untrusted-cert.pem" "$tls/untrusted-key.pem" &
helper=$!
cleanup() {
  # The run's own server goes with it (it would linger a few seconds).
  wineserver -k 2>/dev/null || true
  kill "$helper" 2>/dev/null || true
  wait "$helper" 2>/dev/null || true
  rm -rf "$helper_dir" "$server_tmp"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -f "$helper_dir/port" ] && break
  sleep 0.05
done
CK_HOST_HELPER_PORT=$(cat "$helper_dir/port")
export CK_HOST_HELPER_PORT

rc=0
wine "$@" || rc=$?
exit $rc
