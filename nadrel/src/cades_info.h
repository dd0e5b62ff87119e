// Signer-attribute queries that tell a CAdES envelope from a plain one.
#pragma once

namespace nadrel {

// query "D"/"d": the signer's digest (256 SHA-256, 1 SHA-1, -11 other, -16 none); "X"/"x": 1
// when the signing-certificate-v2 signed attribute is present, else 0; "s": prints the
// signature value to standard output, -1; another query -4. -8 NULL path, the negated read
// code of an unreadable file, -16 no signer infos, -13 no such signer.
int cadesInfo(const char* p7path, char query, int signer);

}  // namespace nadrel
