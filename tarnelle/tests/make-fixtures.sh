#!/usr/bin/env bash
# make-fixtures.sh MAKE_PKI OUTDIR
#
# The tarnelle tests' fixtures: the shared test PKI and envelopes (MAKE_PKI, the testkit
# script, into OUTDIR/pki), and in OUTDIR what only these tests need, made from that PKI with
# the openssl command-line tool:
#   noname.pem/.key, noname.p7m   a signer whose subject has no name parts, and its message
#   signed-ber.p7m                signer.pem, streamed: BER with indefinite lengths
#   signed-noattr.p7m             signer.pem, SHA-1, no signed attributes
#   signer-chain.pem, expired-chain.pem, not-yet-chain.pem, other-signer-with-root.pem
#                                 a certificate followed by its issuer
#   ec-cert.pem                   a self-signed certificate with an EC key
#   unit-only.pem, mail-only.pem, country-only.pem
#                                 self-signed, subjects without a common name
#   block-data.bin, block-sig.bin 72 bytes and their SHA-1 RSA signature by rsa.key (128)
#   block1-data.bin, block1-sig.bin   one byte and its signature
#   block-sig2048.bin             the 72 bytes signed by signer.key (256 bytes)
#   signer.p12, p12.pass          signer.key and signer.pem with the intermediate and the
#                                 root, under the passphrase in p12.pass
#   signer-key.der, signer.der    the signer's key (PKCS#8) and certificate in DER
#   root-ca.der                   the root certificate in DER
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 MAKE_PKI OUTDIR" >&2
    exit 2
fi
make_pki=$(readlink -f "$1")
out=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"
"$make_pki" pki
log=$PWD/make-fixtures.log
: >"$log"
trap 'echo "make-fixtures.sh failed; openssl said:" >&2; tail -20 "$log" >&2' ERR
ssl() { openssl "$@" >>"$log" 2>&1; }
p=pki

printf '[leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = digitalSignature\n' >ext.cnf
printf 'subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n' >>ext.cnf
ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out noname.key
ssl req -new -key noname.key -subj "/" -out noname.csr
ssl x509 -req -in noname.csr -CA $p/inter-ca.pem -CAkey $p/inter-ca.key -set_serial 7001 \
    -days 1825 -sha256 -extfile ext.cnf -extensions leaf -out noname.pem

sign() {  # OUT SIGNER KEY [options...]
    local name=$1 cert=$2 key=$3
    shift 3
    ssl smime -sign -binary -nodetach -in $p/content.txt -signer "$cert" -inkey "$key" \
        -outform DER -out "$name" "$@"
}
sign noname.p7m noname.pem noname.key
sign signed-noattr.p7m $p/signer.pem $p/signer.key -md sha1 -noattr
ssl cms -sign -binary -nodetach -stream -in $p/content.txt -signer $p/signer.pem \
    -inkey $p/signer.key -outform DER -out signed-ber.p7m

cat $p/signer.pem $p/inter-ca.pem >signer-chain.pem
cat $p/expired.pem $p/inter-ca.pem >expired-chain.pem
cat $p/not-yet-valid.pem $p/inter-ca.pem >not-yet-chain.pem
cat $p/other-signer.pem $p/other-root.pem >other-signer-with-root.pem
ssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key \
    -subj "/CN=EC Key" -days 365 -out ec-cert.pem
for who in "unit-only:/C=IT/O=Tarnelle Org/OU=Tarnelle Unit" \
    "mail-only:/C=IT/emailAddress=someone@example.test" "country-only:/C=IT"; do
    ssl req -x509 -newkey rsa:2048 -nodes -keyout "${who%%:*}.key" -subj "${who#*:}" -days 365 \
        -out "${who%%:*}.pem"
done

head -c 72 /dev/urandom >block-data.bin
ssl dgst -sha1 -sign $p/rsa.key -out block-sig.bin block-data.bin
printf 'Z' >block1-data.bin
ssl dgst -sha1 -sign $p/rsa.key -out block1-sig.bin block1-data.bin
ssl dgst -sha1 -sign $p/signer.key -out block-sig2048.bin block-data.bin

printf 'p12 test passphrase' >p12.pass
cat $p/inter-ca.pem $p/root-ca.pem >p12-chain.pem
ssl pkcs12 -export -inkey $p/signer.key -in $p/signer.pem -certfile p12-chain.pem \
    -passout file:p12.pass -out signer.p12
ssl pkcs8 -topk8 -nocrypt -in $p/signer.key -outform DER -out signer-key.der
ssl x509 -in $p/signer.pem -outform DER -out signer.der
ssl x509 -in $p/root-ca.pem -outform DER -out root-ca.der
rm -f ./*.csr
trap - ERR
