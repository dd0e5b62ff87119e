// The C face of the library frame and the verification state.
#include <algorithm>
#include <cstring>

#include "heap_text.h"
#include "library_frame.h"
#include "nadrel.h"
#include "padded_copy.h"
#include "verification_state.h"

namespace {
constexpr char kVersionText[9] = "20121029";
constexpr uint32_t kProcessAttach = 1;
}  // namespace

extern "C" {

NADREL_API char* GetVersionWin(char* buf) {
    std::memcpy(buf, kVersionText, sizeof kVersionText);
    return buf;
}

NADREL_API int DllMain(void*, uint32_t reason, void*) {
    if (reason == kProcessAttach) nadrel::resetVerificationState();
    return 1;
}

NADREL_API void** OPENSSL_Applink(void) { return nullptr; }

NADREL_API int kx_ossl_startup(void) {
    nadrel::startOpenSsl();
    return 0;
}

// OpenSSL 3 frees its tables and error strings only in its final, irreversible clean-up, which
// would leave the rest of the process without OpenSSL; a sequence ends without it.
NADREL_API int kx_openssl_finish(void) { return 0; }

NADREL_API void kx_globals_reset(void) { nadrel::resetVerificationState(); }

NADREL_API int kx_cert_last_status(void) { return nadrel::verificationState().status; }
NADREL_API int kx_cert_last_timeval(void) { return nadrel::verificationState().timeval; }
NADREL_API int kx_cert_last_selfsign(void) { return nadrel::verificationState().selfsign; }
NADREL_API int kx_cert_last_glitches(void) { return nadrel::verificationState().glitches; }

NADREL_API int kx_cert_last_error(char* buf, int len) {
    const auto& state = nadrel::verificationState();
    if (buf != nullptr && len > 0)
        nadrel::copyNulPadded(buf, nadrel::errString(),
                              size_t(std::min(len, nadrel::kErrStringLimit)));
    return state.status;
}

NADREL_API char* kx_cert_error_str(void) { return nadrel::heapText(nadrel::errString()); }

NADREL_API int kx_global_set_err_string(const char* text) {
    return nadrel::setErrString(text != nullptr ? text : "");
}

}  // extern "C"
