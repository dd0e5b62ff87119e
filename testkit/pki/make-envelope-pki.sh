#!/usr/bin/env bash
# make-envelope-pki.sh OUTDIR
#
# The CA lists and payload envelopes of the payload verification tests, made with the openssl
# command-line tool at test time. It first runs make-pki.sh OUTDIR (its certificates, bundle
# and envelopes are used as they are; see there), then adds the files below. Nothing it makes
# is kept in the source tree.
# Callers: app/payload/tests/CMakeLists.txt (a CTest fixture run once per test run).
#
# CA-list signers (PEM, keys beside them as NAME.key):
#   list-ca.pem            "Test List Authority", self-signed, CA; issues the list signers
#   list-qualified.pem     the signer of the qualified list (its DER's SHA-256 is the pin)
#   list-advanced.pem      the signer of the advanced list (pinned too)
#   list-other.pem         another signer certificate of the same authority, not pinned
#   list-twin.pem          issuer and serial number of list-qualified.pem, another key,
#                          signed by a look-alike of the authority
#   pin-qualified.txt, pin-advanced.txt   the two pins, 64 lower-case hexadecimal digits
# Further payload CAs and signers:
#   morvane-ca.pem         "Morvane ROOT CA", self-signed CA, in the lists' bundle
#   velmora-ca.pem         "Velmora Global Root CA" with an e-mail address, in the bundle
#   notq-signer.pem, velmora-signer.pem   issued by those two
#   fake-inter-ca.pem      a CA with the very name of inter-ca.pem, another key (not in any
#                          bundle)
#   forged-inter.pem       self-issued under inter-ca.pem's name, signed by fake-inter-ca
#   impostor.pem           "Test Signer", issued in inter-ca.pem's name by fake-inter-ca
# The bundle inside the lists:
#   list-content.pem       root-ca, inter-ca, morvane-ca and velmora-ca, with a marker line
# Qualified list (PKCS#7, DER) and its variants:
#   fqa.p7m                signed by list-qualified
#   fqa-tampered.p7m       one byte of the content changed
#   fqa-resigned.p7m       signed by list-other
#   fqa-two-signers.p7m    signed by list-qualified and list-other
#   fqa-no-signers.p7m     certificates only (list-qualified), no signer info
#   fqa-extra-cert.p7m     signed by list-other, list-qualified among the certificates
#   fqa-twin.p7m           signed by list-twin; certificates list-twin then list-qualified
#   fqa-twin-behind.p7m    signed by list-twin; certificates list-qualified then list-twin
# Advanced list (CAdES-BES, DER): fea.p7m signed by list-advanced, and fea-tampered.p7m,
#   fea-resigned.p7m, fea-two-signers.p7m, fea-no-signers.p7m, fea-extra-cert.p7m as above.
# Payload envelopes (content.txt, PKCS#7, SHA-256, DER) beside those of make-pki.sh:
#   p7-not-qualified.der   signed by notq-signer
#   p7-velmora.der         signed by velmora-signer
#   p7-forged-inter.der    signed by forged-inter
#   p7-impostor.der        signed by impostor
#   p7-first-fails.der     signer infos other-signer (issuer not in the bundle), then signer
#   p7-stops-walk.der      signer infos self-signed, then signer
#   p7-critical-ext.der    signed by critical-ext.pem (an unknown critical extension)
#   p7-long-serial.der     signed by long-serial.pem, issued by the intermediate with a
#                          20-byte serial number
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
bash "$(dirname "$0")/make-pki.sh" "$1"
cd "$1"

ssl() {
  local messages
  if ! messages=$(openssl "$@" 2>&1 >/dev/null); then
    echo "make-envelope-pki.sh: openssl $*" >&2
    echo "$messages" >&2
    return 1
  fi
}

cat >envelope-ext.cnf <<'EOF'
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[leaf]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer

[self_issued]
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
EOF

serial=8192
new_key() { ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key"; }

# self_signed NAME SUBJECT EXTENSIONS
self_signed() {
  new_key "$1"
  ssl req -new -x509 -utf8 -key "$1.key" -subj "$2" -days 3650 -sha256 \
    -config envelope-ext.cnf -extensions "$3" -set_serial $((serial++)) -out "$1.pem"
}

# issue NAME SUBJECT ISSUER EXTENSIONS [SERIAL]
issue() {
  new_key "$1"
  ssl req -new -utf8 -key "$1.key" -subj "$2" -out "$1.csr"
  ssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial "${5:-$((serial++))}" \
    -days 1825 -sha256 -extfile envelope-ext.cnf -extensions "$4" -out "$1.pem"
}

inter_name="/C=IT/O=Test Trust Services/OU=Signing/CN=Test Intermediate CA"

self_signed list-ca "/C=IT/O=Test List Services/CN=Test List Authority" ca
issue list-qualified "/C=IT/O=Test List Services/CN=Qualified List Signer" list-ca leaf
issue list-advanced "/C=IT/O=Test List Services/CN=Advanced List Signer" list-ca leaf
issue list-other "/C=IT/O=Test List Services/CN=Other List Signer" list-ca leaf
self_signed list-ca-lookalike "/C=IT/O=Test List Services/CN=Test List Authority" ca
twin_serial=$(openssl x509 -in list-qualified.pem -noout -serial | cut -d= -f2)
issue list-twin "/C=IT/O=Test List Services/CN=Qualified List Signer" list-ca-lookalike leaf \
  "0x$twin_serial"

pin() { openssl x509 -in "$1" -outform DER | openssl dgst -sha256 -r | cut -d' ' -f1; }
pin list-qualified.pem >pin-qualified.txt
pin list-advanced.pem >pin-advanced.txt

self_signed morvane-ca "/C=IT/O=Morvane/CN=Morvane ROOT CA" ca
self_signed velmora-ca \
  "/C=IT/O=Velmora/CN=Velmora Global Root CA/emailAddress=info@velmora.example" ca
issue notq-signer "/C=IT/O=Test Company/CN=Not Qualified Signer" morvane-ca leaf
issue velmora-signer "/C=IT/O=Test Company/CN=Velmora Signer" velmora-ca leaf

self_signed fake-inter-ca "$inter_name" ca
issue forged-inter "$inter_name" fake-inter-ca self_issued
issue impostor "/C=IT/O=Test Company/OU=Legal Office/CN=Test Signer" fake-inter-ca leaf

{
  echo "# Certification authorities of the test lists. LIST-MARKER"
  cat root-ca.pem inter-ca.pem morvane-ca.pem velmora-ca.pem
} >list-content.pem

# list_p7 OUT SIGNER [extra smime arguments...]
list_p7() {
  local name=$1 who=$2
  shift 2
  ssl smime -sign -in list-content.pem -signer "$who.pem" -inkey "$who.key" -nodetach -binary \
    -md sha256 -outform DER "$@" -out "$name"
}
# list_cades OUT SIGNER [extra cms arguments...]
list_cades() {
  local name=$1 who=$2
  shift 2
  ssl cms -sign -cades -in list-content.pem -signer "$who.pem" -inkey "$who.key" -nodetach \
    -binary -md sha256 -outform DER "$@" -out "$name"
}

tamper_at() {
  cp "$1" "$2"
  local byte
  byte=$(od -An -tu1 -j "$3" -N1 "$1" | tr -d ' ')
  printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$2" bs=1 seek="$3" conv=notrunc 2>/dev/null
}
marker_offset() { grep -obUa "$2" "$1" | head -n1 | cut -d: -f1; }

list_p7 fqa.p7m list-qualified
list_p7 fqa-resigned.p7m list-other
list_p7 fqa-two-signers.p7m list-qualified -signer list-other.pem -inkey list-other.key
list_p7 fqa-extra-cert.p7m list-other -certfile list-qualified.pem
list_p7 fqa-twin.p7m list-twin -nocerts -certfile <(cat list-twin.pem list-qualified.pem)
list_p7 fqa-twin-behind.p7m list-twin -nocerts -certfile <(cat list-qualified.pem list-twin.pem)
tamper_at fqa.p7m fqa-tampered.p7m "$(marker_offset fqa.p7m LIST-MARKER)"
ssl crl2pkcs7 -nocrl -certfile list-qualified.pem -outform DER -out fqa-no-signers.p7m

list_cades fea.p7m list-advanced
list_cades fea-resigned.p7m list-other
list_cades fea-two-signers.p7m list-advanced -signer list-other.pem -inkey list-other.key
list_cades fea-extra-cert.p7m list-other -certfile list-advanced.pem
tamper_at fea.p7m fea-tampered.p7m "$(marker_offset fea.p7m LIST-MARKER)"
ssl crl2pkcs7 -nocrl -certfile list-advanced.pem -outform DER -out fea-no-signers.p7m

p7() {
  local name=$1 who=$2
  shift 2
  ssl smime -sign -in content.txt -signer "$who.pem" -inkey "$who.key" -nodetach -binary \
    -md sha256 -outform DER "$@" -out "$name"
}
p7 p7-not-qualified.der notq-signer
p7 p7-velmora.der velmora-signer
p7 p7-forged-inter.der forged-inter
p7 p7-impostor.der impostor
p7 p7-first-fails.der other-signer -signer signer.pem -inkey signer.key
p7 p7-stops-walk.der self-signed -signer signer.pem -inkey signer.key
p7 p7-critical-ext.der critical-ext
issue long-serial "/C=IT/O=Test Company/CN=Long Serial Signer" inter-ca leaf \
  0x7EDCBA9876543210FEDCBA9876543210FEDCBA98
p7 p7-long-serial.der long-serial

rm -f envelope-ext.cnf ./*.csr ./*.srl
