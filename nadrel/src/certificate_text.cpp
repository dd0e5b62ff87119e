/*
 * Turns one field of a certificate, chosen by a letter, into text. certificateInfo picks the
 * field. Times and the serial number are formatted here from their raw ASN.1 bytes, while names,
 * extensions and the full print come from OpenSSL and then have their hex escapes turned back into
 * bytes. Helpers that can fail return an empty optional, most with a code in err, and
 * certificateInfo decides which of those codes reach its caller.
 */
#include "certificate_text.h"

#include <openssl/crypto.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "openssl_ptr.h"
#include "verification_state.h"

namespace nadrel {
namespace {

// True for an empty view, so callers check the length first. The cast is needed because isdigit is
// undefined for negative char values.
bool allDigits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Expects digits already checked by the caller. At most four are passed, so the int cannot
// overflow.
int number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Seconds follow the minutes when both characters are digits.
int optionalSeconds(std::string_view text, size_t at) {
    // "2401020304Z" has one character after the minutes and gives 0; "240102030405Z" gives 5.
    if (text.size() < at + 2) return 0;
    const std::string_view seconds = text.substr(at, 2);
    return allDigits(seconds) ? number(seconds) : 0;
}

std::string timeText(std::string_view asn1, int year, int month, int day, int hour, int minute,
                     int second) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    std::string result = text;
    // back() needs a non-empty view, which both callers ensure by their length check. The clock
    // value is printed as it stands, with no zone conversion.
    if (asn1.back() == 'Z') result += " GMT";
    return result;
}

std::optional<std::string> formatUtcTime(std::string_view t, int& err) {
    // The comma expression sets err and then returns the empty optional.
    if (t.size() < 10 || !allDigits(t.substr(0, 10))) return err = 1, std::nullopt;
    const int month = number(t.substr(2, 2));
    if (month < 1 || month > 12) return err = 1, std::nullopt;
    const int yy = number(t.substr(0, 2));
    err = 0;
    // Two-digit years below 50 belong to 20xx, the rest to 19xx: "491231235959Z" gives "20491231
    // 23:59:59 GMT", and a year of 50 gives 1950.
    return timeText(t, yy < 50 ? 2000 + yy : 1900 + yy, month, number(t.substr(4, 2)),
                    number(t.substr(6, 2)), number(t.substr(8, 2)), optionalSeconds(t, 10));
}

std::optional<std::string> formatGeneralizedTime(std::string_view t, int& err) {
    // Four year digits shift each later field by two places compared with UTCTime, so the minutes
    // end at 12 and the seconds start there.
    if (t.size() < 12 || !allDigits(t.substr(0, 12))) return err = 1, std::nullopt;
    const int month = number(t.substr(4, 2));
    if (month < 1 || month > 12) return err = 1, std::nullopt;
    err = 0;
    return timeText(t, number(t.substr(0, 4)), month, number(t.substr(6, 2)),
                    number(t.substr(8, 2)), number(t.substr(10, 2)), optionalSeconds(t, 12));
}

// The view points into the ASN.1 string without copying, so it must not outlive the certificate.
std::string_view asn1Text(const ASN1_STRING* s) {
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), size_t(ASN1_STRING_length(s))};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The two characters of an escape read as a base-16 number the way strtol reads them:
// leading blanks and a sign accepted, reading stops at the first non-digit, no digit is 0.
unsigned char escapedByte(char first, char second) {
    const char window[2] = {first, second};
    size_t i = 0;
    while (i < 2 && std::isspace(static_cast<unsigned char>(window[i]))) ++i;
    bool negative = false;
    if (i < 2 && (window[i] == '+' || window[i] == '-')) negative = window[i++] == '-';
    int value = 0;
    for (; i < 2 && hexDigit(window[i]) >= 0; ++i) value = value * 16 + hexDigit(window[i]);
    // A negative value wraps modulo 256: "-1" gives 255. "4G" gives 4, as reading stops at the G.
    return static_cast<unsigned char>(negative ? -value : value);
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied before the BIO is freed.
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, size_t(length)) : std::string();
}

std::optional<std::string> oneLineName(const X509_NAME* name) {
    // With a NULL buffer OpenSSL allocates the line, which must go back through OPENSSL_free.
    // Bytes outside printable ASCII come out as \xHH, the form unescapeHexEscapes reverses.
    char* line = X509_NAME_oneline(name, nullptr, 0);
    if (line == nullptr) return std::nullopt;
    std::string text = line;
    OPENSSL_free(line);
    return text;
}

std::optional<std::string> printed(X509* cert, char letter, int& err) {
    const STACK_OF(X509_EXTENSION)* extensions = X509_get0_extensions(cert);
    // Missing extensions are an error for E alone; T prints such a certificate without them.
    if (letter == 'E' && extensions == nullptr) {
        err = 11;
        setErrString("kx_x509_info: no extensions");
        return std::nullopt;
    }
    BioPtr memory(BIO_new(BIO_s_mem()));
    if (!memory) {
        err = 6;
        setErrString("kx_x509_info: cannot allocate BIO");
        return std::nullopt;
    }
    const bool ok = letter == 'E'
                        ? X509V3_extensions_print(memory.get(), nullptr, extensions, 0, 0) == 1
                        : X509_print(memory.get(), cert) == 1;
    if (!ok) {
        err = 1;
        setErrString(letter == 'E' ? "kx_x509_info: cannot execute X509_print_ex"
                                   : "kx_x509_info: cannot execute X509_print");
        return std::nullopt;
    }
    return bioText(memory.get());
}

}  // namespace

std::optional<std::string> formatAsn1Time(const ASN1_TIME* time, int& err) {
    if (time == nullptr) return err = 8, std::nullopt;
    const std::string_view text = asn1Text(time);
    // The ASN.1 type decides where the year ends, so the layout is not guessed from the text
    // length.
    switch (ASN1_STRING_type(time)) {
        case V_ASN1_UTCTIME:
            return formatUtcTime(text, err);
        case V_ASN1_GENERALIZEDTIME:
            return formatGeneralizedTime(text, err);
        default:
            err = 4;
            return std::nullopt;
    }
}

std::optional<std::string> serialToHex(const ASN1_INTEGER* serial, int& err) {
    if (serial == nullptr) return err = 8, std::nullopt;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // OpenSSL keeps the magnitude in the bytes and the sign in the type, so -5 becomes "-05".
    std::string text = ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER ? "-" : "";
    const std::string_view bytes = asn1Text(serial);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte gives two digits, high half first, with leading zeros kept: bytes 0A FF become
        // "0AFF".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    if (bytes.empty()) text += "00";
    err = 0;
    return text;
}

std::string unescapeHexEscapes(std::string_view text) {
    // Cuts at the first NUL; without one, find returns npos and min picks the full size.
    const size_t end = std::min(text.size(), text.find('\0'));
    std::string out;
    out.reserve(end);
    size_t at = 0;
    while (at < end) {
        // All four characters must lie before end: "\x41" becomes "A", while a shorter tail such
        // as "\x4" is copied unchanged. A decoded \x00 puts a NUL into the result and the loop
        // goes on.
        if (at + 3 < end && text[at] == '\\' && text[at + 1] == 'x') {
            out += static_cast<char>(escapedByte(text[at + 2], text[at + 3]));
            at += 4;
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::optional<std::string> certificateInfo(X509* cert, char letter, int& err) {
    err = 0;
    if (cert == nullptr) {
        err = 8;
        setErrString("kx_x509_info: NULL crt passed");
        return std::nullopt;
    }
    std::optional<std::string> text;
    switch (letter) {
        case 'A':
            text = formatAsn1Time(X509_get0_notAfter(cert), err);
            break;
        case 'B':
            text = formatAsn1Time(X509_get0_notBefore(cert), err);
            break;
        case 'E':
        case 'T':
            text = printed(cert, letter, err);
            // Returns at once to keep the code set by printed, such as 11 or 6, which the shared
            // check below would replace with 1.
            if (!text) return std::nullopt;
            break;
        case 'I':
            text = oneLineName(X509_get_issuer_name(cert));
            break;
        case 'S':
            text = oneLineName(X509_get_subject_name(cert));
            break;
        case 'N':
            text = serialToHex(X509_get0_serialNumber(cert), err);
            break;
        default:
            err = 4;
            setErrString("kx_x509_info: asked for unknown information type");
            return std::nullopt;
    }
    // Codes from the time and serial helpers, such as 4 for an unexpected time type, all become 1
    // here, and no error text is stored.
    if (!text) {
        err = 1;
        return std::nullopt;
    }
    err = 0;
    // A, B and N are built here from digits and fixed characters, so they hold no escapes to undo.
    if (letter == 'E' || letter == 'I' || letter == 'S' || letter == 'T')
        return unescapeHexEscapes(*text);
    return text;
}

}  // namespace nadrel
