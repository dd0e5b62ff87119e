// Data blocks checked against a 128-byte SHA-1 RSA signature.
#include <cryptomsg/cryptomsg.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "tarnelle.h"

namespace {

// 128 bytes is a 1024-bit RSA signature; other lengths are refused.
constexpr int kSignatureSize = 128;

void say(int verbose, const char* text) {
    if (verbose) std::fputs(text, stdout);
}

}  // namespace

extern "C" {

int KX_verify_SHA1RSA_signature(const unsigned char* data, int len, const unsigned char* sig,
                                int siglen, const char* certpath, int verbose) {
    if (verbose)
        std::printf("KX_verify_SHA1RSA_signature: IN %p->orig [%d] %p->sig [%d]...\n",
                    static_cast<const void*>(data), len, static_cast<const void*>(sig), siglen);
    // The length must be tested before the copy below, which always reads 128 bytes from sig.
    if (!data || !sig || !certpath || len <= 0 || siglen != kSignatureSize) return -1;
    const std::vector<uint8_t> signature(sig, sig + kSignatureSize);

    auto store = cryptomsg::CertStore::fromFile(certpath);
    if (!store) {
        say(verbose, "error in KX_CertStore_fromFile\n");
        return 18;
    }
    const cryptomsg::Certificate* certificate = store->first();
    if (!certificate) {
        say(verbose, "error in KX_CertStore_getFirstCertContext\n");
        return 100;
    }
    // The key comes from the file's first certificate alone; later ones are not tried.
    auto key = cryptomsg::RsaPublicKey::fromCertificate(*certificate);
    if (!key) {
        say(verbose, "error in CryptImportPublicKeyInfo\n");
        return -1;
    }
    // len is known to be positive here, so the cast to an unsigned size cannot wrap.
    auto digest = cryptomsg::sha1(std::span<const uint8_t>(data, static_cast<std::size_t>(len)));
    if (!digest) {
        say(verbose, "error in CryptHashData\n");
        return -1;
    }

    // The blob is taken first as the platform keeps signatures (little-endian), then reversed.
    auto first = key->verifySha1LittleEndian(*digest, signature);
    if (verbose) std::printf("Verify round 1: %d\n", first == cryptomsg::SignatureCheck::Verified);
    // Failed means the check could not be carried out, which ends the call with -1. Only a plain
    // mismatch goes on to the second byte order.
    if (first == cryptomsg::SignatureCheck::Failed) return -1;
    if (first == cryptomsg::SignatureCheck::Verified) return 0;
    // Bytes 01 02 ... 7f 80 become 80 7f ... 02 01, so a big-endian signature reaches the
    // little-endian check in the order it expects.
    const std::vector<uint8_t> reversed(signature.rbegin(), signature.rend());
    auto second = key->verifySha1LittleEndian(*digest, reversed);
    if (verbose) std::printf("Verify round 2: %d\n", second == cryptomsg::SignatureCheck::Verified);
    if (second == cryptomsg::SignatureCheck::Failed) return -1;
    // 22 is returned only after both byte orders were checked and neither matched.
    return second == cryptomsg::SignatureCheck::Verified ? 0 : 22;
}

int KX_verify_basic_Zebrin_signature(const unsigned char* blob, int len, const char* certpath,
                                     int verbose) {
    // At least one data byte must precede the signature, hence the minimum of 129.
    if (!blob || !certpath || len < kSignatureSize + 1) return -1;
    // The signature is the tail of the blob: with len 200 the data is bytes 0 to 71 and the
    // signature bytes 72 to 199.
    const int dataLength = len - kSignatureSize;
    const std::vector<uint8_t> data(blob, blob + dataLength);
    const std::vector<uint8_t> signature(blob + dataLength, blob + len);
    if (verbose) {
        std::printf("KX_verify_basic_Zebrin_signature: IN %p->orig [%d] and %p->sig [%d]...\n",
                    static_cast<const void*>(data.data()), dataLength,
                    static_cast<const void*>(signature.data()), kSignatureSize);
        // The first line shows the ends of the blob, the second the same places in the two copies,
        // so equal lines confirm the split. With a single data byte, blob[1] is already the first
        // signature byte, which is why signature[0] stands in for data[1].
        std::printf(
            "Bytes in original/copied sequence:\n%02x %02x ... %02x %02x\n"
            "%02x %02x ... %02x %02x\n",
            blob[0], blob[1], blob[len - 2], blob[len - 1], data[0],
            dataLength > 1 ? data[1] : signature[0],  // one data byte: what follows it
            signature[kSignatureSize - 2], signature[kSignatureSize - 1]);
        for (uint8_t byte : data) {
            // Each unprintable byte prints as one star, so the text keeps one character per data
            // byte. The bytes are unsigned, as isprint requires.
            if (std::isprint(byte))
                std::putchar(byte);
            else
                std::fputs("*", stdout);
        }
        std::fputs("\n", stdout);
    }
    // The lengths passed satisfy the callee's own checks, so a -1 from it points to the key or the
    // hash.
    return KX_verify_SHA1RSA_signature(data.data(), dataLength, signature.data(), kSignatureSize,
                                       certpath, verbose);
}

}  // extern "C"
