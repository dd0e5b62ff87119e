#include "library_frame.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "verification_state.h"

namespace nadrel {
namespace {

void* allocate(size_t size, const char*, int) { return std::malloc(size); }
void* reallocate(void* block, size_t size, const char*, int) { return std::realloc(block, size); }
void release(void* block, const char*, int) { std::free(block); }

// The verification state starts out reset as soon as the library is loaded.
__attribute__((constructor)) void resetAtLoad() { resetVerificationState(); }

}  // namespace

void startOpenSsl() {
    // Refused once OpenSSL has allocated anything; its own default is the same allocator.
    CRYPTO_set_mem_functions(allocate, reallocate, release);
    // Asking for no configuration here would also deny it to everyone else in the process
    // (OpenSSL settles that once); not asking for one reads none on our account.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                            OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
}

}  // namespace nadrel
