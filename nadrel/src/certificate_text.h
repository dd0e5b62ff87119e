// Certificates described as text by information letter.
#pragma once

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <optional>
#include <string>
#include <string_view>

namespace nadrel {

// "YYYYMMDD hh:mm:ss", and " GMT" when the ASN.1 text ends with Z. err 8 NULL time, 4 not a
// UTCTime or GeneralizedTime, 1 malformed.
std::optional<std::string> formatAsn1Time(const ASN1_TIME* time, int& err);

// Upper-case hexadecimal, two digits a byte, "-" first when negative, "00" without bytes.
std::optional<std::string> serialToHex(const ASN1_INTEGER* serial, int& err);

// Turns the "\xHH" escapes that OpenSSL prints for non-ASCII name bytes back into the bytes.
// Stops at the end of the text or at a NUL; an escape must fit inside the text.
std::string unescapeHexEscapes(std::string_view text);

// The text of an information letter (A, B, E, I, N, S, T) of cert. err 8 NULL cert, 4 unknown
// letter, 11 no extensions, 6 no BIO, 1 cannot print or convert; the error text is set.
std::optional<std::string> certificateInfo(X509* cert, char letter, int& err);

}  // namespace nadrel
