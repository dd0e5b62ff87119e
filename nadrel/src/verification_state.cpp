/*
 * Keeps one verification record per process, which writers and readers reach through
 * verificationState(); -1 in a number means nothing was noted since the last reset.
 */
#include "verification_state.h"

#include <openssl/err.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace nadrel {

VerificationState& verificationState() {
    // Built on first use, so the reset that runs at library load finds it ready.
    static VerificationState state;
    return state;
}

void resetVerificationState() {
    VerificationState& state = verificationState();
    state.status = state.timeval = state.selfsign = state.glitches = -1;
    state.errString.fill(0);
    ERR_clear_error();
}

int setErrString(std::string_view text) {
    auto& field = verificationState().errString;
    const size_t stored = std::min<size_t>(text.size(), kErrStringLimit);
    std::memcpy(field.data(), text.data(), stored);
    field[stored] = 0;
    // A text of 1023 characters returns 1023; one of 1024 is cut and returns -1.
    return stored < text.size() ? -1 : int(stored);
}

void setErrStringf(const char* format, ...) {
    auto& field = verificationState().errString;
    va_list args;
    va_start(args, format);
    std::vsnprintf(field.data(), kErrStringSize, format, args);
    va_end(args);
    field[kErrStringLimit] = 0;
}

std::string_view errString() { return verificationState().errString.data(); }

}  // namespace nadrel
