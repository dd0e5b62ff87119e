#!/usr/bin/env bash
# make-pki.sh OUTDIR
#
# Builds a small test PKI and signed envelopes in OUTDIR (created when missing; files of the
# names below are overwritten, nothing else is touched) with the openssl command-line tool. Run it at test time; nothing it makes is kept in the source tree.
# Callers: nadrel/tests/CMakeLists.txt (a CTest fixture run once per test run).
#
# Keys (PEM, unencrypted, RSA 2048 unless noted) sit beside their certificates as NAME.key.
# Certificates (PEM):
#   root-ca.pem          "Test Root CA", self-signed, CA
#   inter-ca.pem         "Test Intermediate CA", issued by the root, CA
#   signer.pem           "Test Signer", issued by the intermediate (digitalSignature,
#                        nonRepudiation, no extended key usage)
#   signer2.pem          "Second Signer", issued by the intermediate
#   signer-utf8.pem      UTF-8 subject: CN "Zoë Šimić Ærø", O "Società Ñandú", issued by the intermediate
#   expired.pem          issued by the intermediate, valid 2015-01-01 .. 2016-01-01 (UTCTime)
#   not-yet-valid.pem    issued by the intermediate, valid 2045-01-01 .. 2046-01-01 (UTCTime)
#   gentime.pem          issued by the intermediate, valid until 2055-06-30 12:34:56Z
#                        (notAfter is a GeneralizedTime)
#   self-signed.pem      "Self Signed Signer", self-signed, not a CA
#   forged.pem           "Forged Signer" as both subject and issuer, no authority key
#                        identifier, signed by the key of forger-ca.pem and not by its own
#                        (a forged self-issued certificate)
#   forger-ca.pem        a CA of the same name that signed forged.pem (not in any bundle)
#   other-root.pem       "Other Root CA", self-signed, not in the bundles
#   other-signer.pem     "Other Signer", issued by the other root
#   no-ext.pem           self-signed version 1 certificate without extensions
#   critical-ext.pem     issued by the intermediate, with a critical extension of a private
#                        type that no verifier knows
#   by-non-ca.pem        "Issued By A Signer", issued by signer.pem, which is not a CA
#   signer.der, inter-ca.der  signer.pem and inter-ca.pem in DER
# Bundles:
#   bundle.pem           root-ca.pem followed by inter-ca.pem (the CA bundle of the tests)
#   bundle-root.pem      root-ca.pem only
#   bundle-empty.pem     a text file that holds no certificate
#   bundle-with-signer.pem  bundle.pem followed by signer.pem
# Signed content and envelopes (attached content, taken as binary):
#   content.txt          the signed text; its first line is "Signed test document"
#   p7-sha256.der        PKCS#7, signer.pem, SHA-256, DER
#   p7-sha256.pem        the same envelope in PEM ("-----BEGIN PKCS7-----")
#   p7-sha1.der          PKCS#7, signer.pem, SHA-1, DER
#   p7-sha1.pem          the same in PEM
#   p7-two-signers.der   PKCS#7, signer infos signer.pem then signer2.pem, SHA-256
#   p7-ca-first.der      PKCS#7, two signer infos (signer.pem, signer2.pem); certificate list
#                        inter-ca.pem, signer.pem, signer2.pem (a CA certificate first)
#   p7-substituted.der   PKCS#7 signed by other-signer.key whose certificate list holds
#                        signer.pem first and other-signer.pem second
#   p7-no-certs.der      PKCS#7, signer.pem, no certificate list
#   p7-utf8.der, p7-expired.der, p7-not-yet-valid.der, p7-gentime.der, p7-self-signed.der,
#   p7-forged.der, p7-other-root.der
#                        PKCS#7, SHA-256, signed by the certificate of the same name
#   p7-certs-only.der    signedData with signer.pem and inter-ca.pem and no signer info
#                        (openssl crl2pkcs7)
#   p7-enveloped.der     envelopedData (not signed) for signer.pem (openssl smime -encrypt)
#   cades.der            CAdES-BES (openssl cms -sign -cades), signer.pem, SHA-256, DER
#   cades.pem            the same in PEM ("-----BEGIN PKCS7-----")
#   p7-tampered-content.der   p7-sha256.der with one byte of the content changed
#   p7-tampered-sig.der       p7-sha256.der with one byte of the signature value changed
#   cades-tampered-content.der cades.der with one byte of the content changed
# RSA SHA-1 signature (RSA 1024, so the signature is 128 bytes):
#   rsa.key, rsa-pub.pem, rsa-cert.pem   the key, its public key, a self-signed certificate
#   rsa-data.bin         the signed data
#   rsa-data.sig         PKCS #1 v1.5 SHA-1 signature of rsa-data.bin (128 bytes)
#   rsa-block.bin        rsa-data.bin followed by rsa-data.sig
#   rsa-data-tampered.bin rsa-data.bin with one byte changed
#   empty.bin            an empty file
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
mkdir -p "$1"
cd "$1"

# openssl quietly; its messages are shown only when it fails.
ssl() {
  local messages
  if ! messages=$(openssl "$@" 2>&1 >/dev/null); then
    echo "make-pki.sh: openssl $*" >&2
    echo "$messages" >&2
    return 1
  fi
}

cat >ext.cnf <<'EOF'
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always

[leaf]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer
certificatePolicies = @policy

# A certificate that names itself as its issuer: no authority key identifier and no key usage,
# so that nothing but its signature tells it from a genuinely self-signed one.
[self_issued]
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash

[critical_ext]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
1.3.6.1.4.1.99999.2.1 = critical, ASN1:UTF8String:must be understood

[policy]
policyIdentifier = 1.3.6.1.4.1.99999.1.1
CPS.1 = "http://ca.example.test/cps"
userNotice.1 = @notice

[notice]
explicitText = "Test certificate policy"
EOF

serial=4096
new_key() { ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:"${2:-2048}" -out "$1.key"; }

# self_signed NAME SUBJECT EXTENSIONS
self_signed() {
  new_key "$1"
  ssl req -new -x509 -utf8 -key "$1.key" -subj "$2" -days 3650 -sha256 \
    -config ext.cnf -extensions "$3" -set_serial $((serial++)) -out "$1.pem"
}

# issue NAME SUBJECT ISSUER EXTENSIONS
issue() {
  new_key "$1"
  ssl req -new -utf8 -key "$1.key" -subj "$2" -out "$1.csr"
  ssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -set_serial $((serial++)) \
    -days 1825 -sha256 -extfile ext.cnf -extensions "$4" -out "$1.pem"
}

# issue_dated NAME SUBJECT STARTDATE ENDDATE: issued by the intermediate with fixed dates.
rm -rf ca
mkdir -p ca/new
: >ca/index.txt
echo 2000 >ca/serial
cat >ca.cnf <<'EOF'
[ca]
default_ca = intermediate
[intermediate]
database = ca/index.txt
new_certs_dir = ca/new
serial = ca/serial
certificate = inter-ca.pem
private_key = inter-ca.key
default_md = sha256
policy = anything
unique_subject = no
preserve = yes
email_in_dn = no
[anything]
countryName = optional
organizationName = optional
commonName = supplied
EOF
issue_dated() {
  new_key "$1"
  ssl req -new -utf8 -key "$1.key" -subj "$2" -out "$1.csr"
  ssl ca -batch -config ca.cnf -notext -utf8 -in "$1.csr" -startdate "$3" -enddate "$4" \
    -extfile ext.cnf -extensions leaf -out "$1.pem"
}

self_signed root-ca "/C=IT/O=Test Trust Services/CN=Test Root CA" ca
issue inter-ca "/C=IT/O=Test Trust Services/OU=Signing/CN=Test Intermediate CA" root-ca ca
issue signer "/C=IT/O=Test Company/OU=Legal Office/CN=Test Signer" inter-ca leaf
issue signer2 "/C=IT/O=Test Company/CN=Second Signer" inter-ca leaf
issue signer-utf8 "/C=IT/O=Società Ñandú/CN=Zoë Šimić Ærø" inter-ca leaf
issue_dated expired "/C=IT/O=Test Company/CN=Expired Signer" 150101000000Z 160101000000Z
issue_dated not-yet-valid "/C=IT/O=Test Company/CN=Future Signer" 450101000000Z 460101000000Z
issue_dated gentime "/C=IT/O=Test Company/CN=Long Lived Signer" \
  "$(date -u +%y%m%d%H%M%SZ)" 20550630123456Z
self_signed self-signed "/C=IT/O=Test Company/CN=Self Signed Signer" leaf
self_signed forger-ca "/C=IT/O=Test Company/CN=Forged Signer" ca
issue forged "/C=IT/O=Test Company/CN=Forged Signer" forger-ca self_issued
self_signed other-root "/C=IT/O=Other Trust/CN=Other Root CA" ca
issue other-signer "/C=IT/O=Other Company/CN=Other Signer" other-root leaf
new_key no-ext
ssl req -new -key no-ext.key -subj "/CN=No Extensions" -out no-ext.csr
ssl x509 -req -in no-ext.csr -signkey no-ext.key -days 3650 -set_serial $((serial++)) \
  -out no-ext.pem

issue critical-ext "/C=IT/O=Test Company/CN=Critical Extension Signer" inter-ca critical_ext
issue by-non-ca "/C=IT/O=Test Company/CN=Issued By A Signer" signer leaf
ssl x509 -in signer.pem -outform DER -out signer.der
ssl x509 -in inter-ca.pem -outform DER -out inter-ca.der

cat root-ca.pem inter-ca.pem >bundle.pem
cp root-ca.pem bundle-root.pem
echo "no certificates here" >bundle-empty.pem
cat bundle.pem signer.pem >bundle-with-signer.pem

printf 'Signed test document\nSecond line, with a marker: CONTENT-MARKER.\n' >content.txt

# p7 OUT SIGNER [extra smime arguments...]
p7() {
  local name=$1 who=$2
  shift 2
  ssl smime -sign -in content.txt -signer "$who.pem" -inkey "$who.key" -nodetach -binary \
    -md sha256 -outform DER "$@" -out "$name"
}

p7 p7-sha256.der signer
ssl pkcs7 -inform DER -in p7-sha256.der -outform PEM -out p7-sha256.pem
p7 p7-sha1.der signer -md sha1
ssl pkcs7 -inform DER -in p7-sha1.der -outform PEM -out p7-sha1.pem
p7 p7-two-signers.der signer -signer signer2.pem -inkey signer2.key
p7 p7-ca-first.der signer -signer signer2.pem -inkey signer2.key -certfile inter-ca.pem
p7 p7-substituted.der other-signer -nocerts -certfile <(cat signer.pem other-signer.pem)
p7 p7-no-certs.der signer -nocerts
for who in signer-utf8 expired not-yet-valid gentime self-signed forged; do
  p7 "p7-$who.der" "$who"
done
# The other root signs with the other signer's certificate.
p7 p7-other-root.der other-signer
ssl crl2pkcs7 -nocrl -certfile signer.pem -certfile inter-ca.pem -outform DER \
  -out p7-certs-only.der
ssl smime -encrypt -aes256 -in content.txt -binary -outform DER -out p7-enveloped.der signer.pem

ssl cms -sign -cades -in content.txt -signer signer.pem -inkey signer.key -nodetach -binary \
  -md sha256 -outform DER -out cades.der
ssl pkcs7 -inform DER -in cades.der -outform PEM -out cades.pem

# tamper_at IN OUT OFFSET: copy IN to OUT with the byte at OFFSET inverted.
tamper_at() {
  cp "$1" "$2"
  local byte
  byte=$(od -An -tu1 -j "$3" -N1 "$1" | tr -d ' ')
  printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$2" bs=1 seek="$3" conv=notrunc 2>/dev/null
}
marker_offset() { grep -obUa 'CONTENT-MARKER' "$1" | head -n1 | cut -d: -f1; }

tamper_at p7-sha256.der p7-tampered-content.der "$(marker_offset p7-sha256.der)"
# Without unsigned attributes the signature value is the last field of the envelope.
tamper_at p7-sha256.der p7-tampered-sig.der $(($(stat -c %s p7-sha256.der) - 20))
tamper_at cades.der cades-tampered-content.der "$(marker_offset cades.der)"

new_key rsa 1024
ssl pkey -in rsa.key -pubout -out rsa-pub.pem
ssl req -new -x509 -key rsa.key -subj "/CN=RSA Signature Key" -days 3650 -sha256 \
  -set_serial $((serial++)) -out rsa-cert.pem
head -c 3000 /dev/urandom >rsa-data.bin
ssl dgst -sha1 -sign rsa.key -out rsa-data.sig rsa-data.bin
cat rsa-data.bin rsa-data.sig >rsa-block.bin
tamper_at rsa-data.bin rsa-data-tampered.bin 100
: >empty.bin

rm -rf ca ca.cnf ext.cnf ./*.csr
