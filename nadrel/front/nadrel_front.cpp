// The program's front of this library: the routines the program calls, loading the library
// (beside the executable, else where the build put it) with the first envelope or certificate
// it verifies. A routine the program begins to call is added here; until it is, the program
// does not link.
#include "nadrel.h"
#include "vexel/system/LibraryFront.h"
#include "vexel/system/ProgramModule.h"

namespace {

vexel::platform::LibraryFront& Nadrel() {
    static vexel::platform::LibraryFront front(
        vexel::platform::ProgramModuleCandidates(VEXEL_NADREL_FILE, VEXEL_NADREL_LIBRARY),
        "The envelope library");
    return front;
}

}  // namespace

#define VEXEL_NADREL(ret, name, params, args) \
    VEXEL_LIBRARY_FRONT_FUNCTION(Nadrel(), ret, name, params, args)

VEXEL_NADREL(int, kx_ossl_startup, (void), ())
VEXEL_NADREL(int, kx_openssl_finish, (void), ())
VEXEL_NADREL(void, kx_globals_reset, (void), ())
VEXEL_NADREL(int, kx_cert_last_status, (void), ())
VEXEL_NADREL(int, kx_cert_last_timeval, (void), ())
VEXEL_NADREL(int, kx_cert_last_glitches, (void), ())
VEXEL_NADREL(char*, kx_cert_error_str, (void), ())
VEXEL_NADREL(PKCS7*, kx_file2PKCS7, (const char* path, int* err, const char* loadtype),
             (path, err, loadtype))
VEXEL_NADREL(X509*, kx_PKCS7_get_signercert, (PKCS7 * p7, int* err, int n), (p7, err, n))
VEXEL_NADREL(int, kx_PKCS7_get_signer_info,
             (const char* p7path, char letter, int n, char* buf, int size),
             (p7path, letter, n, buf, size))
VEXEL_NADREL(int, kx_PKCS7_full_verification,
             (const char* p7path, const char* cabundle, int n, int check_sig, int check_chain),
             (p7path, cabundle, n, check_sig, check_chain))
VEXEL_NADREL(int, kx_PKCS7_totSigCerts, (PKCS7 * p7, char** msg), (p7, msg))
VEXEL_NADREL(int, kx_PKCS7_totSigCerts_fn, (const char* p7path, char** msg), (p7path, msg))
VEXEL_NADREL(int, kx_CAdES_info, (const char* p7path, char query, int signer),
             (p7path, query, signer))
VEXEL_NADREL(int, kx_PKCS7_extract, (int dbg, const char* inpath, int opts, const char* outpath),
             (dbg, inpath, opts, outpath))
