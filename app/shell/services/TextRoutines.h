// Small text routines shared by every part of the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::shell {

// Every "#13#10" (the message tables' form of a line break) becomes CR LF.
std::string ExpandLineBreaks(std::string_view text);

// Replaces the list with the pieces of text between occurrences of sep, empty pieces kept;
// an empty text gives one empty piece. An empty separator gives the whole text as one piece.
void SplitString(std::vector<std::string>& list, std::string_view text, std::string_view sep);

// Index of the first entry equal to text ignoring ASCII case; -1 when none.
int IndexOfText(std::string_view text, const std::vector<std::string>& list);

// The name without its last extension when it contains a "." at all.
std::string StripExtension(std::string_view fileName);

// True when every character is a decimal digit; true for the empty text.
bool IsAllDigits(std::string_view text);

// Field-by-field numeric comparison of dotted versions; a field that is not a number or is
// missing counts 0. 1 when a is greater, -1 when smaller, 0 when equal.
int CompareVersions(std::string_view a, std::string_view b);

// The text of a zero-terminated 8-bit string; empty for null. Texts are UTF-8 throughout.
std::string AnsiPCharToString(const char* text);

// UTF-8 copy of a zero-terminated UTF-16 string; empty for null.
std::string WidePCharToString(const char16_t* text);

// red + 256 x green + 65536 x blue.
std::uint32_t MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// ASCII lower case of a text.
std::string LowerAscii(std::string_view text);

}  // namespace vexel::shell
