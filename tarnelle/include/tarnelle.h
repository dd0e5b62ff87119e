/*
 * libtarnelle: signed-message verification and decoding, SHA-1 RSA block checks,
 * certificate chain status and its texts, and file signing.
 *
 * Plain C functions. Results are 0 for success; other codes are listed per function below.
 * Conventions a caller must respect:
 *  - Texts, contents and certificate information handed back are allocated with malloc and
 *    belong to the caller, who releases them with free().
 *  - Message, store and certificate handles are released with KX_Msg_Close,
 *    KX_CertStore_Close and KX_Cert_Free.
 *  - File names are narrow strings, passed to the system as they are.
 *  - The last error (KX_LastError2Descr) is kept per thread.
 *
 * Result codes of the message and file operations:
 *   10  a message cannot be opened for decoding
 *   11  the input file cannot be opened (KX_Msg_fromFile and the KX_Msg_* file operations:
 *       also when it is not a signed message)
 *   12  the file is not a signed message
 *   13  the message has no attached content
 *   14  the content cannot be read
 *   15  no signer information; in output steps: the output file cannot be opened
 *   16  no memory for the signer information; in output steps: a short write
 *   17  the signer information cannot be read
 *   18  a certificate store cannot be opened (missing file, or neither certificates nor a
 *       signed message)
 *   19  the signer certificate's display name is empty
 *   20  the signer's certificate is not among the message's certificates
 *   22  the signature does not verify
 *   23  no memory for the content
 *   100 no certificate in a certificate file
 *   -1  bad argument, or a key or hash failure in the SHA-1 RSA check
 * KX_Sign_File numbers its own steps (see there).
 */
#ifndef TARNELLE_H
#define TARNELLE_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARNELLE_API __attribute__((visibility("default")))

typedef struct KX_Msg KX_Msg;             /* a decoded signed message */
typedef struct KX_CertStore KX_CertStore; /* a set of certificates */
typedef struct KX_Cert KX_Cert;           /* one certificate (and the store it came from) */
typedef struct KX_CertInfo KX_CertInfo;   /* a signer's issuer and serial; free() it */

/* Status of a built certificate chain, as KX_certchain_printinfo prints it. */
typedef struct KX_CertChainContext {
    uint32_t size; /* sizeof(KX_CertChainContext) */
    uint32_t simple_chain_count;
    uint32_t error_status; /* trust error bits */
    uint32_t info_status;  /* trust info bits */
} KX_CertChainContext;

/* ---- Library frame ---- */

/* Writes "20090617" and a NUL (9 bytes) into buf, returns buf. */
TARNELLE_API char* GetVersionWin(char* buf);
TARNELLE_API int DllMain(void* module, uint32_t reason, void* reserved); /* 1 */
TARNELLE_API int DllRegisterServer(void);                                /* 0 */

/* The whole stream in one read, its size taken from the file status (allocated with malloc
 * when allocate is not 0). 0, -1 NULL stream or buf, -2 bad descriptor, -3 negative size
 * or one above INT_MAX, -5 short read. */
TARNELLE_API int kx_ram_filecontent(FILE* stream, char** buf, int* len, int allocate);
/* -1 NULL buf, -2 cannot open, else as kx_ram_filecontent with allocation. */
TARNELLE_API int kx_ram_filecontent_fn(const char* path, char** buf, int* len);

/* ---- Messages, stores and certificates ---- */

/* err: 10, 11; len := the file size. */
TARNELLE_API KX_Msg* KX_Msg_fromFile(int* err, const char* path, uint32_t* len);
/* The attached content; err 13, 23, 14. */
TARNELLE_API void* KX_Msg_getContent(int* err, KX_Msg* msg, uint32_t* len);
/* The first signer's issuer and serial; err 15, 16, 17. */
TARNELLE_API KX_CertInfo* KX_Msg_getCertInfo(int* err, KX_Msg* msg);
/* The message's certificates; err 18. */
TARNELLE_API KX_CertStore* KX_Msg_getCerts2Store(int* err, KX_Msg* msg);
/* The certificates of a file (DER or PEM certificates, PKCS#7); err 18. */
TARNELLE_API KX_CertStore* KX_CertStore_fromFile(int* err, const char* path);
/* err 100 when the store is empty. */
TARNELLE_API KX_Cert* KX_CertStore_getFirstCertContext(int* err, KX_CertStore* store);
/* The certificate with the issuer and serial of info; err 20. */
TARNELLE_API KX_Cert* KX_CertStore_getCertContext(int* err, KX_CertStore* store,
                                                  const KX_CertInfo* info);
/* The simple display name (at most 255 bytes of UTF-8); err 19 when it is empty. */
TARNELLE_API char* KX_Cert_getName(int* err, KX_Cert* cert);
/* 0 when the signer that cert names verifies with cert's key, else 22 (-1 NULL argument). */
TARNELLE_API int KX_Msg_Verify(KX_Msg* msg, KX_Cert* cert);

TARNELLE_API void KX_Msg_Close(KX_Msg* msg);
TARNELLE_API void KX_CertStore_Close(KX_CertStore* store);
TARNELLE_API void KX_Cert_Free(KX_Cert* cert);

/* ---- File operations ---- */

/* Verifies the first signer with the certificate the message carries for it. The content
 * buffer belongs to the caller whenever it was read, also when a later step fails. */
TARNELLE_API int KX_Msg_VerifyFile(const char* path, void** content, uint32_t* len);
/* Verifies the signer named by the first certificate of certpath; content may be NULL. */
TARNELLE_API int KX_Msg_VerifyFile_vs_CertF(const char* path, const char* certpath, void** content,
                                            uint32_t* len);
TARNELLE_API int KX_Msg_VerifyFile_vs_CertF_2File(const char* path, const char* certpath,
                                                  const char* outpath);
TARNELLE_API int KX_Msg_getContent_fromFile(const char* path, void** content, uint32_t* len);
TARNELLE_API int KX_Verify_File(const char* path);
TARNELLE_API int KX_Decode_File(const char* inpath, const char* outpath);

/* Signs inpath into an attached SHA-1 signed message at outpath with the configured
 * signing identity, using the certificate whose private key it holds. The identity:
 *   TARNELLE_SIGN_PKCS12=file.p12, or
 *   TARNELLE_SIGN_PKCS11_MODULE=module.so with TARNELLE_SIGN_TOKEN_LABEL=label and
 *   optionally TARNELLE_SIGN_KEY_ID=hex.
 * Its passphrase or PIN: the prompt set with KX_Sign_SetSecretPrompt; else the first line
 * of the file TARNELLE_SIGN_PIN_FILE names (mode 0600, owned by the user); else the
 * variable TARNELLE_SIGN_PIN.
 * 0, 10 input unreadable, 11 identity unavailable, 12 its certificates unavailable,
 * 13 empty display name, 14 no certificate with its private key, 17 output unwritable,
 * 18 signing failed. */
TARNELLE_API int KX_Sign_File(const char* inpath, const char* outpath);

/* Asked for the passphrase or PIN; writes at most size - 1 bytes and a NUL into buf and
 * returns their count, or a negative value to cancel. */
typedef int (*KX_SecretPrompt)(const char* what, char* buf, int size, void* context);
/* NULL removes the prompt. */
TARNELLE_API void KX_Sign_SetSecretPrompt(KX_SecretPrompt prompt, void* context);

/* ---- SHA-1 RSA blocks ---- */

/* sig: the 128-byte SHA-1 RSA signature of data, little-endian or big-endian; the key is
 * that of certpath's first certificate. 0, 22, 18, 100 or -1. */
TARNELLE_API int KX_verify_SHA1RSA_signature(const unsigned char* data, int len,
                                             const unsigned char* sig, int siglen,
                                             const char* certpath, int verbose);
/* blob: the data followed by its 128-byte signature; len at least 129. */
TARNELLE_API int KX_verify_basic_Zebrin_signature(const unsigned char* blob, int len,
                                                  const char* certpath, int verbose);

/* ---- Certificate status and texts ---- */

/* -1 NULL certificate, 1 no chain could be built (the time validity is still stored),
 * 0 with the chain's info and error bits. Time validity: -1 not yet valid, 0 valid,
 * 1 expired. NULL outputs are skipped. */
TARNELLE_API int KX_Cert_VerifyChain(KX_Cert* cert, uint32_t* info_status, int* time_validity,
                                     uint32_t* error_status);
/* kind 'C' info bits, 'T' error bits, 'V' time validity of certpath's first certificate;
 * -1 for another kind, a missing file or certificate, or no chain. */
TARNELLE_API int KX_Cert_GetStatus(const char* certpath, char kind);
TARNELLE_API char* KX_Status2Descr(unsigned value, char kind);
TARNELLE_API char* KX_Error2Descr(int code);
TARNELLE_API char* KX_LastError2Descr(void);
TARNELLE_API int KX_certchain_printinfo(const KX_CertChainContext* chain);
/* Prints the chain status of every certificate of the signing identity. */
TARNELLE_API void KX_test_certchain(void);

#ifdef __cplusplus
}
#endif

#endif /* TARNELLE_H */
