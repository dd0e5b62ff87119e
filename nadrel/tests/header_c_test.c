/* The header is usable from C: every export is declared with C linkage. */
#include "nadrel.h"

/* A common type for functions of different signatures. C allows storing them this way, but a call
   needs a cast back to the real type. */
typedef void (*AnyExport)(void);

/* Taking each address makes the linker resolve the plain C name, so a function declared without C
   linkage breaks the build instead of a test. */
const AnyExport nadrel_exports_seen_from_c[] = {
    (AnyExport)GetVersionWin,
    (AnyExport)DllMain,
    (AnyExport)OPENSSL_Applink,
    (AnyExport)kx_ossl_startup,
    (AnyExport)kx_openssl_finish,
    (AnyExport)kx_globals_reset,
    (AnyExport)kx_cert_last_status,
    (AnyExport)kx_cert_last_timeval,
    (AnyExport)kx_cert_last_selfsign,
    (AnyExport)kx_cert_last_glitches,
    (AnyExport)kx_cert_last_error,
    (AnyExport)kx_cert_error_str,
    (AnyExport)kx_global_set_err_string,
    (AnyExport)kx_x509_info,
    (AnyExport)kx_x509_info_fn,
    (AnyExport)kx_x509_verify_vs_CAs,
    (AnyExport)kx_x509_verify_vs_OneCA,
    (AnyExport)kx_cert_full_verification,
    (AnyExport)kx_cert_vs_CA,
    (AnyExport)kx_RSA_verify_fromfile,
    (AnyExport)kx_file2PKCS7,
    (AnyExport)kx_PKCS7_get_signercert,
    (AnyExport)kx_PKCS7_get_signer_info,
    (AnyExport)kx_PKCS7_checkSig,
    (AnyExport)kx_PKCS7_checkSigNoMsg,
    (AnyExport)kx_PKCS7_full_verification,
    (AnyExport)kx_PKCS7_totSigCerts,
    (AnyExport)kx_PKCS7_totSigCerts_fn,
    (AnyExport)kx_PKCS7_getSigCert,
    (AnyExport)kx_PKCS7_verify_signer_vs_CA,
    (AnyExport)kx_PKCS7_verifyvsCA_fn,
    (AnyExport)kx_CAdES_info,
    (AnyExport)kx_PKCS7_unwrap,
    (AnyExport)kx_PKCS7_extract,
};
/* Computed from the table, so it follows each entry added or removed. In C a const object at file
   scope has external linkage, which lets the C++ test read it. */
const int nadrel_export_count_from_c =
    (int)(sizeof nadrel_exports_seen_from_c / sizeof nadrel_exports_seen_from_c[0]);
