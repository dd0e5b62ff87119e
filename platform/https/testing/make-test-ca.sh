#!/usr/bin/env bash
# make-test-ca.sh OUTDIR
#
# Makes the certificates of the loopback test servers with the openssl command-line tool, at
# test time; nothing it makes is kept in the source tree. Keys are EC P-256, unencrypted.
#   ca.pem, ca.key                 "Vexel Download Test CA", self-signed, the root the tests trust
#   server.pem, server.key         issued by ca.pem for 127.0.0.1 and localhost
#   wrong-host.pem, wrong-host.key issued by ca.pem for wrong-host.invalid only
#   other-ca.pem, other-ca.key     "Vexel Untrusted CA", self-signed, trusted by nobody
#   untrusted.pem, untrusted.key   issued by other-ca.pem for 127.0.0.1 and localhost
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

make_ca() {  # name subject
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$1.key" -out "$1.pem" -days 30 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

make_server() {  # name ca subjectAltName
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
    "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
    -out "$1.pem" -days 30 -extfile "$1.ext" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

make_ca ca "Vexel Download Test CA"
make_ca other-ca "Vexel Untrusted CA"
make_server server ca "IP:127.0.0.1,DNS:localhost"
make_server wrong-host ca "DNS:wrong-host.invalid"
make_server untrusted other-ca "IP:127.0.0.1,DNS:localhost"
