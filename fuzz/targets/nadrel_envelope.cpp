// Nadrel's envelope exports on any file: loading as DER and as PEM, the signer count, each
// signer's certificate and texts, the signature check, the content, and the file-based
// information, CAdES and extraction exports. Handles and texts are released as the header says.
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdlib>

#include "fuzz_support.h"
#include "nadrel.h"

namespace {

// Caps the work per input: with 10 signers reported, only indexes 0 to 3 are explored.
constexpr int kMaxSigners = 4;
const char kLetters[] = {'A', 'B', 'E', 'I', 'N', 'S', 'T'};

void freeText(char* text) { std::free(text); }

// Borrows the envelope: the caller keeps ownership and frees it once this returns, so nothing here
// may release it.
void exploreEnvelope(PKCS7* p7) {
    char* msg = nullptr;
    const int signers = kx_PKCS7_totSigCerts(p7, &msg);
    freeText(msg);
    // A negative signer count gives a negative bound, so the loop is skipped just as for zero.
    for (int n = 0; n < std::min(signers, kMaxSigners); ++n) {
        int err = 0;
        if (X509* copy = kx_PKCS7_get_signercert(p7, &err, n)) {
            for (const char letter : kLetters) freeText(kx_x509_info(copy, letter, &err));
            X509_free(copy);
        }
        // Unlike the copy above, this certificate is not freed here.
        X509* own = nullptr;
        msg = nullptr;
        if (kx_PKCS7_getSigCert(p7, static_cast<unsigned>(n), &own, &msg) == 0 && own)
            kx_PKCS7_verify_signer_vs_CA(p7, own);
        freeText(msg);
        // Cleared again because the text was just freed: if the next call left the pointer
        // untouched, the old text would be freed twice.
        msg = nullptr;
        kx_PKCS7_checkSig(p7, n, &msg);
        freeText(msg);
    }
    kx_PKCS7_checkSigNoMsg(p7);
    // Starts null so that the free below, which runs whatever the result, is harmless when no
    // content was handed out.
    void* content = nullptr;
    int length = 0;
    if (kx_PKCS7_unwrap(0, nullptr, p7, PKCS7_NOVERIFY, &content, &length) == 0)
        FUZZ_CHECK(length >= 0, "content length");
    std::free(content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process, so later inputs skip the startup.
    static const int started = kx_ossl_startup();
    (void)started;
    kx_globals_reset();
    const auto file = vexel::fuzz::WriteWorkFile("envelope.der", {data, size});
    const std::string path = file.string();
    for (const char* loadType : {"D", "P", "A"}) {
        int err = 0;
        if (PKCS7* p7 = kx_file2PKCS7(path.c_str(), &err, loadType)) {
            exploreEnvelope(p7);
            PKCS7_free(p7);
        }
    }
    char buf[256];
    kx_PKCS7_get_signer_info(path.c_str(), 'S', 0, buf, sizeof buf);
    kx_CAdES_info(path.c_str(), 'D', 0);
    kx_CAdES_info(path.c_str(), 'X', 0);
    char* msg = nullptr;
    kx_PKCS7_totSigCerts_fn(path.c_str(), &msg);
    std::free(msg);
    // The input doubles as its own CA file.
    kx_PKCS7_verifyvsCA_fn(path.c_str(), path.c_str());
    kx_PKCS7_full_verification(path.c_str(), path.c_str(), 0, 1, 1);
    const std::string out = (vexel::fuzz::WorkFolder() / "content.out").string();
    kx_PKCS7_extract(0, path.c_str(), 3, out.c_str());
    kx_openssl_finish();
    return 0;
}
