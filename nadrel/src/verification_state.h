// The process-wide record of the last certificate verification, read back through the
// library's getters. Shared without locks: calls into the library are made one at a time.
#pragma once

#include <array>
#include <string_view>

namespace nadrel {

inline constexpr int kErrStringSize = 1024;
inline constexpr int kErrStringLimit = kErrStringSize - 1;

struct VerificationState {
    int status = -1;
    int timeval = -1;
    int selfsign = -1;
    int glitches = -1;
    std::array<char, kErrStringSize> errString{};
};

VerificationState& verificationState();

// All four fields to -1, the error text emptied, OpenSSL's error queue cleared.
void resetVerificationState();

// Replaces the error text, cut after 1023 characters. Returns the characters stored, or -1
// when the text was cut.
int setErrString(std::string_view text);

// printf-style replacement of the error text, with the same cut.
void setErrStringf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string_view errString();

}  // namespace nadrel
