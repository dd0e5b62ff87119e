#!/usr/bin/env bash
# make-payload-fixtures.sh OUTDIR
#
# Builds the payloads of every kind, their envelopes, style sheets, CA lists and key files in
# OUTDIR with real tools (openssl, zip, ImageMagick, img2pdf, sha1sum). Run at test time as a CTest
# fixture; nothing it makes is kept in the source tree.
#
#   pki/           the test PKI of testkit/pki/make-pki.sh
#   cert/          the CA folder: CA_FQA_IT.pem.p7m (PKCS#7) and CA_FEA_IT.pem.p7m (CAdES) over
#                  the test bundle, signed by list-signer.pem; the RSA key files
#                  rsa-public.pem (the key's PUBLIC KEY block and its certificate) and
#                  rsa-cert.pem.crt (the certificate), and rsa-bare.pem (the public key alone)
#   pins.txt       key=value: qualified, advanced (SHA-256 of the list signer in DER),
#                  rsa-public, rsa-cert, rsa-bare (SHA-1 of the key files)
#   serve/         what the download stand-in serves: style.xsl.zip, fo-style.xsl.zip,
#                  listed.pdf (a document of the list)
#   seed/          style sheets an earlier document left in the work folder: style.xsl,
#                  logo.png (pinned by style.xsl)
#   payloads/      one file per payload (see the list below), envelopes as DER
#   disk/          files opened from disk: report.xml.p7m, report.rtf.p7m, report.txt.p7m,
#                  report.pdf.p7m, report.fo.p7m, contract.p7m, plain.xml, archive.qubs
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
here=$(dirname "$(readlink -f "$0")")
root=$(readlink -f "$here/../..")
mkdir -p "$1"
out=$(readlink -f "$1")
rm -rf "$out/cert" "$out/serve" "$out/seed" "$out/payloads" "$out/disk" "$out/work"
mkdir -p "$out/cert" "$out/serve" "$out/seed" "$out/payloads" "$out/disk" "$out/work"
"$root/testkit/pki/make-pki.sh" "$out/pki" >/dev/null
pki=$out/pki

ssl() {
  local messages
  if ! messages=$(openssl "$@" 2>&1 >/dev/null); then
    echo "make-payload-fixtures.sh: openssl $*" >&2
    echo "$messages" >&2
    return 1
  fi
}
upper() { tr 'a-f' 'A-F'; }
sha1of() { sha1sum -b "$1" | cut -d' ' -f1 | upper; }
sha256of() { sha256sum -b "$1" | cut -d' ' -f1 | upper; }

# CA lists: the test bundle signed by a list signer of the test root.
cd "$pki"
ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out list-signer.key
ssl req -new -key list-signer.key -subj "/C=IT/O=Test Trust Services/CN=CA List Signer" \
  -out list-signer.csr
ssl x509 -req -in list-signer.csr -CA root-ca.pem -CAkey root-ca.key -set_serial 9001 \
  -days 1825 -sha256 -out list-signer.pem
ssl smime -sign -in bundle.pem -signer list-signer.pem -inkey list-signer.key -nodetach \
  -binary -md sha256 -outform DER -out "$out/cert/CA_FQA_IT.pem.p7m"
ssl cms -sign -cades -in bundle.pem -signer list-signer.pem -inkey list-signer.key -nodetach \
  -binary -md sha256 -outform DER -out "$out/cert/CA_FEA_IT.pem.p7m"
list_pin=$(openssl x509 -in list-signer.pem -outform DER | sha256sum | cut -d' ' -f1 | upper)

# RSA key files.
cat rsa-pub.pem rsa-cert.pem >"$out/cert/rsa-public.pem"
cp rsa-cert.pem "$out/cert/rsa-cert.pem.crt"
cp rsa-pub.pem "$out/cert/rsa-bare.pem"
{
  echo "qualified=$list_pin"
  echo "advanced=$list_pin"
  echo "rsa-public=$(sha1of "$out/cert/rsa-public.pem")"
  echo "rsa-cert=$(sha1of "$out/cert/rsa-cert.pem.crt")"
  echo "rsa-bare=$(sha1of "$out/cert/rsa-bare.pem")"
} >"$out/pins.txt"

cd "$out"
# Style sheets: one for the HTML road, one for the XSL-FO road.
mkdir -p build && cd build
convert -size 16x16 xc:navy logo.png
cat >style.xsl <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/">
<html><body><h1><xsl:value-of select="/document/title"/></h1>
<img src="logo.png?sha1=$(sha1of logo.png)"/>
<p><xsl:value-of select="/document/body"/></p></body></html>
</xsl:template>
</xsl:stylesheet>
EOF
cat >fo-style.xsl <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:fo="http://www.w3.org/1999/XSL/Format">
<xsl:template match="/">
<fo:root>
<fo:layout-master-set><fo:simple-page-master master-name="A4" page-width="210mm"
  page-height="297mm" margin="20mm"><fo:region-body/></fo:simple-page-master>
</fo:layout-master-set>
<fo:page-sequence master-reference="A4"><fo:flow flow-name="xsl-region-body">
<fo:block><xsl:value-of select="/document/title"/></fo:block>
<fo:block><xsl:value-of select="/document/body"/></fo:block>
</fo:flow></fo:page-sequence>
</fo:root>
</xsl:template>
</xsl:stylesheet>
EOF
zip -qX style.xsl.zip style.xsl
zip -qX fo-style.xsl.zip fo-style.xsl
cp style.xsl.zip fo-style.xsl.zip "$out/serve/"
cp style.xsl logo.png "$out/seed/"
style_zip_sha1=$(sha1of style.xsl.zip)
fo_zip_sha1=$(sha1of fo-style.xsl.zip)
style_sha1=$(sha1of style.xsl)
wrong_sha1=0000000000000000000000000000000000000000

# xml NAME HREF [KV elements]: an XML document naming its style sheet.
xml() {
  cat >"$1" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="$2"?>
<document xmlns:KV="urn:x-kv">$3
<title>Acceptance document</title>
<body>CONTENT-MARKER of the signed document</body>
</document>
EOF
}
kv() { echo "<KV:orig>https://files.example.test/xsl/</KV:orig><KV:hashtype>$1</KV:hashtype><KV:hashvalue>$2</KV:hashvalue>"; }

xml kv-style.xml style.xsl "$(kv sha1 "$style_zip_sha1")"
xml kv-style-wrong.xml style.xsl "$(kv SHA1 "$wrong_sha1")"
xml kv-style-md5.xml style.xsl "$(kv md5 "$style_zip_sha1")"
xml pinned-style.xml "style.xsl?sha1=$style_sha1" ""
xml plain-style.xml style.xsl ""
xml href-zip-digest.xml "style.xsl?sha1=$style_zip_sha1" ""
xml fo-kv.xml fo-style.xsl "$(kv sha1 "$fo_zip_sha1")"
xml fo-kv-wrong.xml fo-style.xsl "$(kv sha1 "$wrong_sha1")"
xml fo-href.xml "fo-style.xsl?sha1=$fo_zip_sha1" ""
logo_ref="<logo>logo.png?sha1=$(sha1of logo.png)</logo>"
xml sxml-kv.xml style.xsl "$(kv sha1 "$style_zip_sha1")$logo_ref"
xml sxml-kv-wrong.xml style.xsl "$(kv sha1 "$wrong_sha1")$logo_ref"

# The document list: the XML of the 195 road whose doc elements name listed.pdf.
convert -size 60x40 xc:white -fill black -draw "rectangle 10,10 50,30" listed.png
img2pdf -o "$out/serve/listed.pdf" listed.png
cat >list.xml <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="style.xsl"?>
<list xmlns:KV="urn:x-kv">$(kv sha1 "$style_zip_sha1")
<title>CONTENT-MARKER list</title>
<doc><nf>listed.pdf</nf><da>SHA-1</da><dv>$(sha1of "$out/serve/listed.pdf")</dv><uc>https://files.example.test/docs/</uc><ea>a</ea><ek>k</ek></doc>
<doc><nf>../../escape.pdf</nf><dv>$(sha1of "$out/serve/listed.pdf")</dv></doc>
</list>
EOF

# Documents of the other kinds.
printf '{\\rtf1\\ansi {\\b Acceptance} CONTENT-MARKER rich text document.\\par}\n' >doc.rtf
printf 'Acceptance plain text document\nCONTENT-MARKER\n' >doc.txt
printf '<html><body><h1>Acceptance</h1><p>CONTENT-MARKER</p></body></html>\n' >doc.html
convert -size 200x100 xc:white -fill black -draw "rectangle 20,20 180,80" doc.png
img2pdf --title CONTENT-MARKER -o doc.pdf doc.png
cat >doc.fo <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
<fo:layout-master-set><fo:simple-page-master master-name="A4" page-width="210mm"
  page-height="297mm" margin="20mm"><fo:region-body/></fo:simple-page-master>
</fo:layout-master-set>
<fo:page-sequence master-reference="A4"><fo:flow flow-name="xsl-region-body">
<fo:block>CONTENT-MARKER of the FO document</fo:block>
</fo:flow></fo:page-sequence>
</fo:root>
EOF

# sign IN OUT: PKCS#7 with a SHA-256 signer digest (the envelope verification treats it as
# CAdES); sign1: SHA-1 (plain PKCS#7, with the question about the older rules); cades: CAdES-BES.
sign() { ssl smime -sign -in "$1" -signer "$pki/signer.pem" -inkey "$pki/signer.key" -nodetach \
  -binary -md sha256 -outform DER -out "$2"; }
sign1() { ssl smime -sign -in "$1" -signer "$pki/signer.pem" -inkey "$pki/signer.key" -nodetach \
  -binary -md sha1 -outform DER -out "$2"; }
cades() { ssl cms -sign -cades -in "$1" -signer "$pki/signer.pem" -inkey "$pki/signer.key" \
  -nodetach -binary -md sha256 -outform DER -out "$2"; }
other() { ssl smime -sign -in "$1" -signer "$pki/other-signer.pem" -inkey "$pki/other-signer.key" \
  -nodetach -binary -md sha256 -outform DER -out "$2"; }
tamper() {
  cp "$1" "$2"
  local at byte
  at=$(grep -obUa 'CONTENT-MARKER' "$1" | head -n1 | cut -d: -f1)
  [ -n "$at" ] || { echo "make-payload-fixtures.sh: no marker in $1" >&2; return 1; }
  byte=$(od -An -tu1 -j "$at" -N1 "$1" | tr -d ' ')
  printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$2" bs=1 seek="$at" conv=notrunc 2>/dev/null
}

p=$out/payloads
sign kv-style.xml "$p/xml-kv.p7m"
tamper "$p/xml-kv.p7m" "$p/xml-kv-tampered.p7m"
sign pinned-style.xml "$p/xml-pinned.p7m"
sign kv-style-wrong.xml "$p/xml-kv-wrong.p7m"
sign kv-style-md5.xml "$p/xml-kv-md5.p7m"
sign1 href-zip-digest.xml "$p/xml-href-sha1.p7m"
cp plain-style.xml "$p/xml-plain.xml"
cp sxml-kv.xml "$p/sxml-kv.xml"
cp sxml-kv-wrong.xml "$p/sxml-kv-wrong.xml"
cades kv-style.xml "$p/xml-kv-cades.p7m"
tamper "$p/xml-kv-cades.p7m" "$p/xml-kv-cades-tampered.p7m"
other kv-style.xml "$p/xml-kv-other.p7m"
cp doc.rtf "$p/doc.rtf"
sign doc.rtf "$p/rtf.p7m"
tamper "$p/rtf.p7m" "$p/rtf-tampered.p7m"
sign doc.txt "$p/txt.p7m"
tamper "$p/txt.p7m" "$p/txt-tampered.p7m"
sign doc.html "$p/html.p7m"
tamper "$p/html.p7m" "$p/html-tampered.p7m"
sign doc.pdf "$p/pdf.p7m"
tamper "$p/pdf.p7m" "$p/pdf-tampered.p7m"
sign doc.fo "$p/fo.p7m"
tamper "$p/fo.p7m" "$p/fo-tampered.p7m"
sign fo-kv.xml "$p/xmlfo-kv.p7m"
sign fo-kv-wrong.xml "$p/xmlfo-kv-wrong.p7m"
tamper "$p/xmlfo-kv.p7m" "$p/xmlfo-kv-tampered.p7m"
cades fo-kv.xml "$p/xmlfo-kv-cades.p7m"
tamper "$p/xmlfo-kv-cades.p7m" "$p/xmlfo-kv-cades-tampered.p7m"
sign list.xml "$p/list.p7m"
tamper "$p/list.p7m" "$p/list-tampered.p7m"
sign doc.rtf "$p/generic.p7m"
tamper "$p/generic.p7m" "$p/generic-tampered.p7m"
sign pinned-style.xml "$p/xml-pinned.p7m"
tamper "$p/xml-pinned.p7m" "$p/xml-pinned-tampered.p7m"
cades kv-style-wrong.xml "$p/xml-kv-wrong-cades.p7m"
cades fo-kv-wrong.xml "$p/xmlfo-kv-wrong-cades.p7m"
printf 'raw bytes of no declared kind\n' >"$p/raw.bin"
: >"$p/empty"

# Payload archives: start.qusc and the files it names, stored (not deflated) by zip itself so
# the script's marker can be tampered with inside the envelope.
mkdir -p qubs
printf '; CONTENT-MARKER of the script\r\nfileexist doc.txt\r\nmkdir kept\r\ncopy doc.txt kept/\r\nshow doc.rtf\r\n' >qubs/start.qusc
cp doc.txt doc.rtf qubs/
(cd qubs && zip -q -X -0 "$p/archive.qubs" start.qusc doc.txt doc.rtf)
sign "$p/archive.qubs" "$p/archive.p7m"
tamper "$p/archive.p7m" "$p/archive-tampered.p7m"
cp style.xsl qubs/
(cd qubs && printf 'xslcopy style.xsl\r\ndezip package.qubs\r\nshow doc.rtf\r\n' >start.qusc &&
  zip -q -X "$out/disk/package.qubs" start.qusc style.xsl doc.rtf)

# RSA-signed payloads: the document (with bytes 0x80-0x9F kept as they are), 22 trailer bytes,
# and the SHA-1 RSA signature of both.
rsa_payload() {
  printf 'RSA signed document CONTENT-MARKER \x80\x85\x9f end\n' >rsa-doc.bin
  head -c 22 /dev/zero | tr '\0' 'T' >rsa-trailer.bin
  cat rsa-doc.bin rsa-trailer.bin >rsa-signed.bin
  ssl dgst -sha1 -sign "$pki/rsa.key" -out rsa-signature.bin rsa-signed.bin
  cat rsa-signed.bin rsa-signature.bin >"$1"
}
rsa_payload "$p/rsa.bin"
cp rsa-doc.bin "$p/rsa-doc.bin"
tamper "$p/rsa.bin" "$p/rsa-tampered.bin"
head -c 100 "$p/rsa.bin" >"$p/rsa-short.bin"

# Files opened from disk.
d=$out/disk
sign pinned-style.xml "$d/report.xml.p7m"
cades fo-href.xml "$d/report-fo.xml.p7m"
sign doc.rtf "$d/report.rtf.p7m"
sign doc.txt "$d/report.txt.p7m"
sign doc.pdf "$d/report.pdf.p7m"
sign doc.fo "$d/report.fo.p7m"
tamper "$d/report.fo.p7m" "$d/tampered.fo.p7m"
sign doc.rtf "$d/contract.p7m"
cp pinned-style.xml "$d/plain.xml"
cp fo-href.xml "$d/plain-fo.xml"
cd "$out"
rm -rf build
