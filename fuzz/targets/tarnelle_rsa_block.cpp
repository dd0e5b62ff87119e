// Tarnelle's SHA-1 RSA block checks on data from the input: the certificate's length (2
// bytes), the certificate file, then the data followed by its 128-byte signature.
#include "fuzz_support.h"
#include "tarnelle.h"

using vexel::fuzz::FuzzInput;

namespace {
constexpr size_t kSignatureBytes = 128;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const size_t certificateLength = in.take<uint16_t>();
    const std::string certificate =
        vexel::fuzz::WriteWorkFile("signer.pem", in.bytes(certificateLength)).string();
    const auto blob = in.rest();
    KX_verify_basic_Zebrin_signature(blob.data(), static_cast<int>(blob.size()), certificate.c_str(), 0);
    if (blob.size() >= kSignatureBytes) {
        const size_t dataLength = blob.size() - kSignatureBytes;
        KX_verify_SHA1RSA_signature(blob.data(), static_cast<int>(dataLength), blob.data() + dataLength,
                                    static_cast<int>(kSignatureBytes), certificate.c_str(), 0);
    }
    return 0;
}
