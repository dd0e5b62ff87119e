// Nadrel's SHA-1 RSA check on files from the input: a flags byte (bit 0: the key is a
// certificate), the key's and the signature's lengths (2 bytes each), the key, the signature,
// then the signed data.
#include "fuzz_support.h"
#include "nadrel.h"

using vexel::fuzz::FuzzInput;
using vexel::fuzz::WriteWorkFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int started = kx_ossl_startup();
    (void)started;
    kx_globals_reset();
    FuzzInput in(data, size);
    const bool keyIsCertificate = in.take<uint8_t>() & 1;
    const size_t keyLength = in.take<uint16_t>();
    const size_t signatureLength = in.take<uint16_t>();
    const std::string key = WriteWorkFile("key.pem", in.bytes(keyLength)).string();
    const std::string signature = WriteWorkFile("signature.bin", in.bytes(signatureLength)).string();
    const std::string signedData = WriteWorkFile("data.bin", in.rest()).string();
    const int r = kx_RSA_verify_fromfile(key.c_str(), keyIsCertificate, signedData.c_str(),
                                         signature.c_str());
    (void)r;
    return 0;
}
