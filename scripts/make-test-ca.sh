#!/usr/bin/env bash
# Makes the test build's own certificate authority, once per build folder:
#   make-test-ca.sh DIR
# leaves DIR/ca.pem (the authority, which the test build's program trusts
# through -DCK_TEST_CA_FILE=DIR/ca.pem) and DIR/server.pem with
# DIR/server-key.pem (a certificate it signed for 127.0.0.1 and localhost,
# which the tests' HTTPS servers present). The authority's key is thrown
# away once it has signed, so nothing else can ever chain to it. Both are
# valid from 400 days back for ten years, so a program under a faked clock
# still accepts them. Does nothing when DIR/server.pem exists.
set -euo pipefail
dir=$1
[ -f "$dir/server.pem" ] && [ -f "$dir/server-key.pem" ] && [ -f "$dir/ca.pem" ] && exit 0
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
faketime -f "-400d" openssl req -x509 "${ec[@]}" -days 3650 -subj "/CN=vipcheckin test authority" \
  -keyout "$work/ca-key.pem" -out "$work/ca.pem" >/dev/null 2>&1
faketime -f "-400d" openssl req "${ec[@]}" -subj /CN=localhost \
  -keyout "$work/server-key.pem" -out "$work/server.csr" >/dev/null 2>&1
printf '%s\n' 'subjectAltName=IP:127.0.0.1,DNS:localhost' 'basicConstraints=critical,CA:FALSE' \
  'keyUsage=critical,digitalSignature' 'extendedKeyUsage=serverAuth' >"$work/server.ext"
faketime -f "-400d" openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca-key.pem" \
  -CAcreateserial -days 3650 -extfile "$work/server.ext" -out "$work/server.pem" >/dev/null 2>&1
openssl verify -CAfile "$work/ca.pem" "$work/server.pem" >/dev/null
chmod 600 "$work/server-key.pem"
mv "$work/ca.pem" "$work/server-key.pem" "$dir/"
mv "$work/server.pem" "$dir/"  # last: its presence means the folder is complete
