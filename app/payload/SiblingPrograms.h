// The two sibling programs a script may start from the program folder, and the SHA-1 pins of
// their executables, taken from the built programs when the program is built.
#pragma once

#include <string>
#include <string_view>

namespace vexel::payload {

inline constexpr std::string_view kSpeechProgram = "Kelmorith";  // reads a text file aloud
inline constexpr std::string_view kGraphProgram = "Vandrip";     // shows a picture or a chart

struct SiblingPins {
    std::string speech;  // 40 hexadecimal digits; empty: never started
    std::string graph;
};

SiblingPins BuiltInSiblingPins();

}  // namespace vexel::payload
