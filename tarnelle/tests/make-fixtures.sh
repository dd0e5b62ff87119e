#!/usr/bin/env bash
# make-fixtures.sh OUTDIR: the test PKI, signed messages and RSA blocks of the tarnelle tests,
# all made with the openssl command-line tool.
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/issued"
cd "$out"
log=$PWD/make-fixtures.log
: >"$log"
trap 'echo "make-fixtures.sh failed; openssl said:" >&2; tail -20 "$log" >&2' ERR
run() { "$@" >>"$log" 2>&1; }

cat >ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = ca.db
new_certs_dir = issued
serial = ca.serial
default_md = sha256
policy = any
unique_subject = no
x509_extensions = leaf
[any]
commonName = optional
[leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
: >ca.db
echo 1000 >ca.serial

root() {  # name subject
    run openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -subj "$2" -days 3650 \
        -sha256 -out "$1.crt"
}
# issue name subject ca [bits [startdate enddate]]
issue() {
    local dates=(-days 3650)
    [ $# -ge 6 ] && dates=(-startdate "$5" -enddate "$6")
    run openssl req -new -newkey "rsa:${4:-2048}" -nodes -keyout "$1.key" -subj "$2" -out "$1.csr"
    run openssl ca -batch -config ca.cnf -cert "$3.crt" -keyfile "$3.key" -in "$1.csr" \
        -out "$1.crt" -notext "${dates[@]}"
}

root root "/C=IT/O=Tarnelle Test/CN=Tarnelle Test Root"
root otherroot "/C=IT/O=Elsewhere/CN=Elsewhere Root"
root selfsigned "/C=IT/O=Tarnelle Test/CN=Tarnelle Self Signed"
issue signer "/C=IT/O=Tarnelle Test/CN=Tarnelle Signer" root
issue second "/C=IT/O=Tarnelle Test/CN=Tarnelle Second Signer" root
issue blocksigner "/C=IT/O=Tarnelle Test/CN=Tarnelle Block Signer" root 1024
issue noname "/" root
issue expired "/C=IT/O=Tarnelle Test/CN=Tarnelle Expired" root 2048 20200101000000Z 20210101000000Z
issue notyet "/C=IT/O=Tarnelle Test/CN=Tarnelle Not Yet" root 2048 20400101000000Z 20410101000000Z
issue stranger "/C=IT/O=Elsewhere/CN=Elsewhere Signer" otherroot
cat stranger.crt otherroot.crt >stranger-with-root.pem
openssl x509 -in signer.crt -outform DER -out signer.der
openssl rsa -in blocksigner.key -pubout -out blocksigner.pub 2>>"$log"

# Signed messages.
printf 'A signed document for the tarnelle tests.\nSecond line.\n' >content.txt
sign() {  # out [options...]
    local out=$1
    shift
    run openssl smime -sign -binary -nodetach -in content.txt -outform DER -out "$out" "$@"
}
sign signed.p7m -signer signer.crt -inkey signer.key
sign signed-sha1.p7m -signer signer.crt -inkey signer.key -md sha1
sign signed-noattr.p7m -signer signer.crt -inkey signer.key -md sha1 -noattr
sign nocerts.p7m -signer signer.crt -inkey signer.key -nocerts
sign noname.p7m -signer noname.crt -inkey noname.key
sign two-signers.p7m -signer second.crt -inkey second.key -signer signer.crt -inkey signer.key
sign other-cert-first.p7m -signer signer.crt -inkey signer.key -certfile stranger.crt
sign expired-signer.p7m -signer expired.crt -inkey expired.key
run openssl smime -sign -binary -nodetach -in content.txt -outform PEM -out signed.pem \
    -signer signer.crt -inkey signer.key
run openssl cms -sign -binary -nodetach -stream -in content.txt -outform DER -out signed-ber.p7m \
    -signer signer.crt -inkey signer.key
perl -0777 -pe 's/signed document/signed dOcument/' signed.p7m >tampered.p7m
cp content.txt not-a-message.bin

# Data blocks followed by a SHA-1 RSA signature (big-endian, as the tool writes it).
openssl rand -out block-data.bin 72
run openssl dgst -sha1 -sign blocksigner.key -out block-sig.bin block-data.bin
printf 'Z' >block1-data.bin
run openssl dgst -sha1 -sign blocksigner.key -out block1-sig.bin block1-data.bin
run openssl dgst -sha1 -sign signer.key -out block-sig2048.bin block-data.bin

# Signing identities.
printf 'p12-secret-phrase' >p12.pass
run openssl pkcs12 -export -inkey signer.key -in signer.crt -certfile root.crt \
    -passout file:p12.pass -out signer.p12
run openssl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.key.p8
trap - ERR
