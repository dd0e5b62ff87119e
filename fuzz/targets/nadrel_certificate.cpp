// Nadrel's certificate exports on any file: every information text under each load type, and
// the checks of the certificate against itself as CA and as bundle.
#include <cstdlib>

#include "fuzz_support.h"
#include "nadrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int started = kx_ossl_startup();
    (void)started;
    kx_globals_reset();
    const std::string path = vexel::fuzz::WriteWorkFile("certificate.pem", {data, size}).string();
    for (const char* loadType : {"A", "P", "D"}) {
        for (const char letter : {'A', 'B', 'E', 'I', 'N', 'S', 'T'}) {
            int err = 0;
            std::free(kx_x509_info_fn(path.c_str(), letter, loadType, &err));
        }
    }
    kx_cert_full_verification(path.c_str(), path.c_str());
    kx_cert_vs_CA(path.c_str(), path.c_str());
    char text[64];
    kx_cert_last_error(text, sizeof text);
    std::free(kx_cert_error_str());
    return 0;
}
