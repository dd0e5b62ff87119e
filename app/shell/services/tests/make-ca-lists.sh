#!/usr/bin/env bash
# make-ca-lists.sh OUTDIR
#
# Makes signed CA lists like the update site serves them, with the openssl command-line tool,
# at test time. Keys are EC P-256, unencrypted.
#   list-root.pem        "Vexel List Root", self-signed: the root the stand-in checks trust
#   list-signer.pem      "Vexel List Signer", issued by list-root.pem
#   other-root.pem       "Vexel Other Root", self-signed, trusted by no check
#   other-signer.pem     "Vexel Other Signer", issued by other-root.pem
#   list-v1.pem, list-v2.pem   the two contents: a PEM list of CA certificates with a first
#                        line that names the version
#   qualified-v1.p7m, qualified-v2.p7m   PKCS#7 (openssl smime), list-signer, DER, the contents
#   advanced-v2.p7m      CAdES (openssl cms -cades), list-signer, DER, list-v2.pem
#   tampered.p7m         qualified-v2.p7m with one byte of the content changed
#   other-signer.p7m     PKCS#7 of list-v2.pem signed by other-signer.pem
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1.key" 2>/dev/null; }

root() {  # name subject
  key "$1"
  openssl req -x509 -key "$1.key" -out "$1.pem" -days 30 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
}

signer() {  # name issuer subject
  key "$1"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$3" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n' > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" \
    -days 30 -extfile "$1.ext" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

root list-root "Vexel List Root"
signer list-signer list-root "Vexel List Signer"
root other-root "Vexel Other Root"
signer other-signer other-root "Vexel Other Signer"

for v in 1 2; do
  { echo "Vexel CA list version $v"; cat list-root.pem other-root.pem; } > "list-v$v.pem"
  openssl smime -sign -binary -nodetach -outform DER -md sha256 -signer list-signer.pem \
    -inkey list-signer.key -in "list-v$v.pem" -out "qualified-v$v.p7m"
done
openssl cms -sign -cades -binary -nodetach -outform DER -md sha256 -signer list-signer.pem \
  -inkey list-signer.key -in list-v2.pem -out advanced-v2.p7m
openssl smime -sign -binary -nodetach -outform DER -md sha256 -signer other-signer.pem \
  -inkey other-signer.key -in list-v2.pem -out other-signer.p7m
python3 - qualified-v2.p7m tampered.p7m <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
marker = b"Vexel CA list version 2"
assert data.count(marker) == 1
open(sys.argv[2], "wb").write(data.replace(marker, b"Vexel CA list version 9"))
PY
