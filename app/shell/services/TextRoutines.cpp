/*
 * Plain text helpers without shared state, working on bytes and independent of the locale. The
 * list search compares through LowerAscii, version comparison splits with SplitString and reads
 * each piece as a number, and the UTF-16 conversion joins surrogate pairs before encoding them as
 * UTF-8.
 */
#include "TextRoutines.h"

#include <algorithm>
#include <charconv>

namespace vexel::shell {

namespace {

// Bytes above 0x7F pass unchanged, so UTF-8 sequences stay whole, and accented letters keep their
// case.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A field's integer value; 0 when the field is not a whole decimal number (or overflows).
long long VersionField(std::string_view field) {
    long long value = 0;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // The test of ptr refuses a number with a tail: "3b" parses as 3 but leaves "b", so it counts
    // 0.
    if (field.empty() || ec != std::errc() || ptr != end) return 0;
    return value;
}

// The first byte carries the length mark and the top bits, each further byte six more bits. For
// 0xE8 that gives 0xC0 | 3 = 0xC3 and 0x80 | 0x28 = 0xA8. The code point must be no higher than
// 0x10FFFF, which WidePCharToString ensures.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

std::string ExpandLineBreaks(std::string_view text) {
    constexpr std::string_view marker = "#13#10";
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at; (at = text.find(marker, start)) != std::string_view::npos;) {
        out.append(text.substr(start, at - start));
        out += "\r\n";
        start = at + marker.size();
    }
    out.append(text.substr(start));
    return out;
}

void SplitString(std::vector<std::string>& list, std::string_view text, std::string_view sep) {
    // The list is emptied before text is read, so text and sep must not point into its strings.
    list.clear();
    // An empty separator is found at every position without moving start on, so the loop below
    // would never end.
    if (sep.empty()) {
        list.emplace_back(text);
        return;
    }
    size_t start = 0;
    for (size_t at; (at = text.find(sep, start)) != std::string_view::npos;) {
        list.emplace_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    list.emplace_back(text.substr(start));
}

int IndexOfText(std::string_view text, const std::vector<std::string>& list) {
    const std::string wanted = LowerAscii(text);
    for (size_t i = 0; i < list.size(); ++i)
        if (LowerAscii(list[i]) == wanted) return static_cast<int>(i);
    return -1;
}

// Only the last dot counts: "a.tar.gz" gives "a.tar", and ".ini" gives an empty name.
std::string StripExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

bool IsAllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The first differing field decides, compared as numbers: "1.10" is greater than "1.9" because 10
// > 9. The shorter version is filled up with zeros, so "1.2" equals "1.2.0".
int CompareVersions(std::string_view a, std::string_view b) {
    std::vector<std::string> fieldsA, fieldsB;
    SplitString(fieldsA, a, ".");
    SplitString(fieldsB, b, ".");
    const size_t count = std::max(fieldsA.size(), fieldsB.size());
    for (size_t i = 0; i < count; ++i) {
        const long long x = i < fieldsA.size() ? VersionField(fieldsA[i]) : 0;
        const long long y = i < fieldsB.size() ? VersionField(fieldsB[i]) : 0;
        if (x > y) return 1;
        if (x < y) return -1;
    }
    return 0;
}

std::string AnsiPCharToString(const char* text) { return text ? std::string(text) : std::string(); }

std::string WidePCharToString(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (const char16_t* p = text; *p; ++p) {
        char32_t cp = *p;
        // Reading p[1] stays inside the string: *p is not the terminator, so p[1] is at worst the
        // terminator itself, which is no low surrogate.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // Each half gives ten bits: 0xD83D and 0xDE00 make 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of p passes over the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::uint32_t MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return red + 256u * green + 65536u * blue;
}

}  // namespace vexel::shell
