// The program's front of the cryptographic library: the functions the program calls itself,
// loading the library with the first digest, cipher or certificate it works on. A function
// the program begins to call is added here; until it is, the program does not link.
#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/pkcs7.h>
#include <openssl/rand.h>
#include <openssl/safestack.h>
#include <openssl/x509.h>

#include "vexel/system/LibraryFront.h"

namespace {

// The # operator quotes its argument without expanding it, so VEXEL_TEXT used directly on
// OPENSSL_VERSION_MAJOR would give that name as text. Going through VEXEL_SONAME expands the macro
// to its number first.
#define VEXEL_TEXT(x) #x
// Adjacent literals join, so a major of 3 gives "libcrypto.so.3". Taking the number from the
// headers keeps the loaded library at the major version whose declarations were compiled in.
#define VEXEL_SONAME(major) "libcrypto.so." VEXEL_TEXT(major)

// All functions below share this one front, and with it one library handle. As a local static it
// is built on first use, even when threads race for it, and does not depend on the order in which
// other statics are initialised.
vexel::platform::LibraryFront& Crypto() {
    // There is a single candidate, without a path, so the system's loader searches for it. The
    // second text begins the message of the exception when loading fails.
    static vexel::platform::LibraryFront front({VEXEL_SONAME(OPENSSL_VERSION_MAJOR)},
                                               "The cryptographic library");
    return front;
}

}  // namespace

// The parameters and arguments are each wrapped in parentheses so that their commas do not split
// them into further macro arguments. The names in args must repeat those in params in the same
// order, since args is pasted as the call itself.
#define VEXEL_CRYPTO(ret, name, params, args) \
    VEXEL_LIBRARY_FRONT_FUNCTION(Crypto(), ret, name, params, args)

// Return and parameter types must agree with the OpenSSL headers included above, which declare the
// same C functions. Each function keeps its own address after its first successful lookup; if the
// lookup throws, the static stays unset and the next call tries again. The OPENSSL_sk_ functions
// are in the list because the typed stack helpers of the headers are built on them.
VEXEL_CRYPTO(int, ASN1_INTEGER_cmp, (const ASN1_INTEGER* x, const ASN1_INTEGER* y), (x, y))
VEXEL_CRYPTO(int, CRYPTO_memcmp, (const void* a, const void* b, size_t len), (a, b, len))
VEXEL_CRYPTO(int, RAND_bytes, (unsigned char* buf, int num), (buf, num))

VEXEL_CRYPTO(EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
VEXEL_CRYPTO(void, EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))
VEXEL_CRYPTO(int, EVP_DigestInit_ex, (EVP_MD_CTX * ctx, const EVP_MD* type, ENGINE* impl),
             (ctx, type, impl))
VEXEL_CRYPTO(int, EVP_DigestUpdate, (EVP_MD_CTX * ctx, const void* d, size_t count), (ctx, d, count))
VEXEL_CRYPTO(int, EVP_DigestFinal_ex, (EVP_MD_CTX * ctx, unsigned char* md, unsigned int* size),
             (ctx, md, size))
VEXEL_CRYPTO(const EVP_MD*, EVP_md5, (void), ())
VEXEL_CRYPTO(const EVP_MD*, EVP_sha1, (void), ())
VEXEL_CRYPTO(const EVP_MD*, EVP_sha256, (void), ())

VEXEL_CRYPTO(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
VEXEL_CRYPTO(void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * ctx), (ctx))
VEXEL_CRYPTO(int, EVP_CIPHER_CTX_ctrl, (EVP_CIPHER_CTX * ctx, int type, int arg, void* ptr),
             (ctx, type, arg, ptr))
VEXEL_CRYPTO(const EVP_CIPHER*, EVP_aes_256_gcm, (void), ())
VEXEL_CRYPTO(int, EVP_EncryptInit_ex,
             (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
              const unsigned char* iv),
             (ctx, cipher, impl, key, iv))
VEXEL_CRYPTO(int, EVP_EncryptUpdate,
             (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
             (ctx, out, outl, in, inl))
VEXEL_CRYPTO(int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl),
             (ctx, out, outl))
VEXEL_CRYPTO(int, EVP_DecryptInit_ex,
             (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
              const unsigned char* iv),
             (ctx, cipher, impl, key, iv))
VEXEL_CRYPTO(int, EVP_DecryptUpdate,
             (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
             (ctx, out, outl, in, inl))
VEXEL_CRYPTO(int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl),
             (ctx, out, outl))
VEXEL_CRYPTO(int, EVP_EncodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))
VEXEL_CRYPTO(int, EVP_DecodeBlock, (unsigned char* t, const unsigned char* f, int n), (t, f, n))

VEXEL_CRYPTO(int, OPENSSL_sk_num, (const OPENSSL_STACK* stack), (stack))
VEXEL_CRYPTO(void*, OPENSSL_sk_value, (const OPENSSL_STACK* stack, int i), (stack, i))
VEXEL_CRYPTO(void, PKCS7_free, (PKCS7 * p7), (p7))
VEXEL_CRYPTO(void, X509_free, (X509 * cert), (cert))
VEXEL_CRYPTO(int, X509_NAME_cmp, (const X509_NAME* a, const X509_NAME* b), (a, b))
VEXEL_CRYPTO(int, X509_digest,
             (const X509* cert, const EVP_MD* type, unsigned char* md, unsigned int* len),
             (cert, type, md, len))
VEXEL_CRYPTO(const ASN1_INTEGER*, X509_get0_serialNumber, (const X509* cert), (cert))
VEXEL_CRYPTO(X509_NAME*, X509_get_issuer_name, (const X509* cert), (cert))
