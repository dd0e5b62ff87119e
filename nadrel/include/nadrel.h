/*
 * libnadrel: envelope and certificate verification over OpenSSL.
 *
 * Plain C functions. Conventions a caller must respect:
 *  - Status results are 0 for success and positive codes for failures; the counting and
 *    query functions return a count or value and negative codes for failures. Codes keep one
 *    meaning across the library:
 *       1 operation failed (cannot parse, signature does not verify, object missing)
 *       4 unrecognised load type, information letter or query
 *       6 cannot allocate an OpenSSL memory BIO      7 file cannot be opened
 *       8 NULL (or empty) argument                   11 certificate without extensions
 *      12 envelope is not of type signedData         13 index too high
 *      16 set-up failure (certificate store, lookup, empty read buffer) or no signers
 *      17 certificate is self-signed                 18 malformed certificate: no public key
 *  - Texts and buffers handed back (char *, content of kx_PKCS7_unwrap) are allocated with
 *    malloc and owned by the caller, who releases them with free(). There is no release
 *    function.
 *  - The verification state (status, timeval, selfsign, glitches and an error text) is one
 *    record for the whole process. Every verifying function resets it first; read it back
 *    with the kx_cert_last_* getters right after the call. No function is re-entrant: calls
 *    are made one at a time.
 *  - File names are narrow NUL-terminated strings. Files that are only read are opened for
 *    reading only.
 *  - Signer n is signer info n of an envelope (counted from 0); its certificate is the one
 *    of the envelope's certificate list that matches the signer info's issuer and serial
 *    number, wherever it stands in the list.
 */
#ifndef NADREL_H
#define NADREL_H

#include <openssl/pkcs7.h>
#include <openssl/types.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NADREL_API __attribute__((visibility("default")))

/* ---- Library frame and verification state ---- */

/* Writes "20121029" and its NUL, 9 bytes, into buf (at least 9 bytes); returns buf. */
NADREL_API char* GetVersionWin(char* buf);
/* Loader entry point: reason 1 (process attach) resets the verification state; returns 1.
 * On this platform the reset at load runs by itself; calling this is never needed. */
NADREL_API int DllMain(void* module, uint32_t reason, void* reserved);
/* Kept for callers that look it up; stdio streams need no table here: returns NULL. */
NADREL_API void** OPENSSL_Applink(void);
/* Loads OpenSSL's error strings and algorithms (asking for no configuration file); returns 0. */
NADREL_API int kx_ossl_startup(void);
/* Ends a sequence of calls; OpenSSL stays usable afterwards. Returns 0. */
NADREL_API int kx_openssl_finish(void);
/* status, timeval, selfsign, glitches := -1, error text emptied, OpenSSL's errors cleared. */
NADREL_API void kx_globals_reset(void);
/* -1 nothing checked; 0 the chain check ran and nothing stopped it; else the stopping code. */
NADREL_API int kx_cert_last_status(void);
/* 1 expired, 2 not yet valid, -1 neither met. */
NADREL_API int kx_cert_last_timeval(void);
/* 1 a self-signed certificate was met, else -1. */
NADREL_API int kx_cert_last_selfsign(void);
/* 1 another, non-fatal verification error was met, else -1. */
NADREL_API int kx_cert_last_glitches(void);
/* (buf, len): copies the error text into buf, at most len and never more than 1023
 * characters, NUL-padded up to that count; a text that fills it gets no terminator. Nothing
 * is written for a NULL buf or len < 1. Returns status. */
NADREL_API int kx_cert_last_error(char* buf, int len);
/* A malloc'd copy of the error text (empty when there is none). */
NADREL_API char* kx_cert_error_str(void);
/* (text): stores text, cut after 1023 characters. Returns the characters stored, or -1 when
 * the text was cut. A NULL text stores an empty one. */
NADREL_API int kx_global_set_err_string(const char* text);

/* ---- Certificates ----
 * Load types (first character): "A"/"a" PEM then DER, "P"/"p" PEM, "D"/"d" DER; NULL is
 * automatic. Information letters: A notAfter, B notBefore ("YYYYMMDD hh:mm:ss" and " GMT"
 * for a Z time), E extensions, I issuer and S subject one-line names, N serial in upper-case
 * hexadecimal, T the whole printed certificate. */

/* (cert, letter, &err): malloc'd text, or NULL with err set. cert stays the caller's. */
NADREL_API char* kx_x509_info(X509* cert, char letter, int* err);
/* (certpath, letter, loadtype, &err): the same for a certificate file. */
NADREL_API char* kx_x509_info_fn(const char* certpath, char letter, const char* loadtype, int* err);
/* (cert, cabundle PEM file, skip_selfsigned_check): 0 when the chain check ran, its outcome
 * in the verification state; else 8, 17 self-signed, 18 no key, 1 bundle unusable, 16.
 * cert stays the caller's in every case. */
NADREL_API int kx_x509_verify_vs_CAs(X509* cert, const char* cabundle, int skip_selfsigned_check);
/* (cert, cacert PEM file): the same against that one CA; no self-signed pre-check. cert
 * stays the caller's. */
NADREL_API int kx_x509_verify_vs_OneCA(X509* cert, const char* cacert);
/* (certpath, cabundle): loads the certificate and checks it against the bundle. */
NADREL_API int kx_cert_full_verification(const char* certpath, const char* cabundle);
/* (certpath, capath): 0 the certificate's signature verifies under the CA's key, 1 it does
 * not, 8 either cannot be used. */
NADREL_API int kx_cert_vs_CA(const char* certpath, const char* capath);
/* (keypath, key_is_cert, datapath, sigpath): SHA-1 RSA signature of the data file with the
 * key of a PEM public key file (key_is_cert 0) or of a certificate file. 0 valid, 1 invalid,
 * or a code. */
NADREL_API int kx_RSA_verify_fromfile(const char* keypath, int key_is_cert, const char* datapath,
                                      const char* sigpath);

/* ---- PKCS#7 and CAdES envelopes ----
 * Envelope load types (first character, upper case): "A" DER when the path's last extension
 * begins with ".der"/".DER", else PEM; "P" PEM; "D" DER. */

/* (path, &err, loadtype): envelope the caller frees with PKCS7_free, or NULL with err set
 * (err is left alone on success). */
NADREL_API PKCS7* kx_file2PKCS7(const char* path, int* err, const char* loadtype);
/* (p7, &err, n): copy of signer n's certificate (caller frees with X509_free), or NULL. */
NADREL_API X509* kx_PKCS7_get_signercert(PKCS7* p7, int* err, int n);
/* (p7path DER file, letter, n, buf, size): information text of signer n's certificate into
 * buf, at most size - 1 characters and a NUL. 0 or a code (8 for size < 1); buf is left
 * alone on failure. */
NADREL_API int kx_PKCS7_get_signer_info(const char* p7path, char letter, int n, char* buf,
                                        int size);
/* (p7, n, &msg): checks the signature of signer n (every signer when n < 0) over the
 * content. 0 or a code; on failure *msg (when msg is not NULL) gets a malloc'd "ERROR:" text. */
NADREL_API int kx_PKCS7_checkSig(PKCS7* p7, int n, char** msg);
/* (p7): kx_PKCS7_checkSig(p7, -1, NULL). */
NADREL_API int kx_PKCS7_checkSigNoMsg(PKCS7* p7);
/* (p7path DER file, cabundle PEM file, n, check_sig, check_chain): the signature of signer n,
 * then signer n's certificate against the bundle. 0 or a code; the chain outcome is in the
 * verification state. */
NADREL_API int kx_PKCS7_full_verification(const char* p7path, const char* cabundle, int n,
                                          int check_sig, int check_chain);
/* (p7, &msg): number of signer infos, or -8, -12, -16 (with *msg as kx_PKCS7_checkSig). */
NADREL_API int kx_PKCS7_totSigCerts(PKCS7* p7, char** msg);
/* (p7path DER file, &msg): the same for a file, or -7. */
NADREL_API int kx_PKCS7_totSigCerts_fn(const char* p7path, char** msg);
/* (p7, n, &cert, &msg): 0 and *cert = signer n's certificate, which belongs to the envelope
 * (valid while it lives, not to be freed), or 1, 13, 16. */
NADREL_API int kx_PKCS7_getSigCert(PKCS7* p7, unsigned n, X509** cert, char** msg);
/* (p7, ca): 1 signer 0's certificate is signed by ca's key, 0 it is not, -1 error (also when
 * ca has no key or the envelope no signer certificate), 8 NULL. The result is the status. */
NADREL_API int kx_PKCS7_verify_signer_vs_CA(PKCS7* p7, X509* ca);
/* (p7path DER file, capath): the same from files, or 7, 8, 1. */
NADREL_API int kx_PKCS7_verifyvsCA_fn(const char* p7path, const char* capath);
/* (p7path DER or PEM file, query, signer): "D"/"d" the signer's digest: 256 SHA-256, 1 SHA-1,
 * -11 another, -16 none; "X"/"x" 1 when the signer has the signing-certificate-v2 signed
 * attribute, else 0; "s" prints the signature value in hexadecimal to standard output, -1.
 * Another query -4; unreadable file: the negated read code; no signer infos -16; signer not
 * in the envelope -13. */
NADREL_API int kx_CAdES_info(const char* p7path, char query, int signer);
/* (dbg, errbio or NULL, p7, OpenSSL PKCS7_* flags, &content, &length): verifies as the flags
 * ask and hands back the content (malloc'd). 0; 5 no BIO, 10 verification failed, 15 no
 * memory; 8 for a NULL content or length pointer. Without PKCS7_NOVERIFY the signer
 * certificates are checked against an empty trust store and so never pass. */
NADREL_API int kx_PKCS7_unwrap(int dbg, BIO* errbio, PKCS7* p7, int flags, void** content,
                               int* length);
/* (dbg, inpath DER file, opts, outpath): opts bit 0 skips the signature check, bit 1 the
 * signer certificate check; the content is written to outpath only after the checks asked
 * for passed. 0; 55 NULL path, 58 input not readable, 65 not an envelope, 75 output cannot
 * be opened, 80 short write, 100 + the code of kx_PKCS7_unwrap. */
NADREL_API int kx_PKCS7_extract(int dbg, const char* inpath, int opts, const char* outpath);

#ifdef __cplusplus
}
#endif

#endif /* NADREL_H */
