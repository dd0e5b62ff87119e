// The C face of the envelope operations.
#include <openssl/err.h>

#include <algorithm>
#include <cstring>

#include "cades_info.h"
#include "certificate_file.h"
#include "certificate_text.h"
#include "chain_check.h"
#include "envelope_content.h"
#include "envelope_file.h"
#include "envelope_signatures.h"
#include "heap_text.h"
#include "nadrel.h"
#include "padded_copy.h"
#include "verification_state.h"

namespace {

// *msg is written only when there is a message, so a caller should set it to NULL beforehand to
// tell success from failure.
int handOver(nadrel::EnvelopeResult result, char** msg) {
    if (msg != nullptr && result.callerMessage != nullptr)
        *msg = nadrel::heapText(result.callerMessage);
    return result.code;
}

}  // namespace

extern "C" {

NADREL_API PKCS7* kx_file2PKCS7(const char* path, int* err, const char* loadtype) {
    int code = 0;
    nadrel::Pkcs7Ptr p7 = nadrel::readEnvelopeFile(path, code, loadtype);
    // Without err the envelope just read is freed again and NULL returned. On success *err is not
    // written, so its former value remains.
    if (err == nullptr) return nullptr;
    if (!p7) *err = code;
    return p7.release();
}

NADREL_API X509* kx_PKCS7_get_signercert(PKCS7* p7, int* err, int n) {
    if (err == nullptr) return nullptr;
    X509* cert = nadrel::signerCertificate(p7, n, *err);
    if (cert == nullptr) return nullptr;
    // The copy belongs to the caller and outlives the envelope, whereas cert is owned by p7.
    X509* copy = X509_dup(cert);
    if (copy == nullptr) {
        *err = 1;
        nadrel::setErrString("_P7_get_scrt: dup error(?!)");
    }
    return copy;
}

// Each step reports through the same err, and the first failure is returned with buf untouched.
NADREL_API int kx_PKCS7_get_signer_info(const char* p7path, char letter, int n, char* buf,
                                        int size) {
    if (buf == nullptr || size < 1) return 8;
    int err = 0;
    nadrel::Pkcs7Ptr p7 = nadrel::readEnvelopeFile(p7path, err, "DER");
    if (!p7) return err;
    X509* cert = nadrel::signerCertificate(p7.get(), n, err);
    if (cert == nullptr) return err;
    std::optional<std::string> text = nadrel::certificateInfo(cert, letter, err);
    if (!text) return err;
    nadrel::copyNulPadded(buf, *text, size_t(size));
    // Ends the text even when it fills the buffer: with size 8, buf[7] becomes 0 and at most 7
    // characters remain.
    buf[size - 1] = 0;
    return 0;
}

NADREL_API int kx_PKCS7_checkSig(PKCS7* p7, int n, char** msg) {
    return handOver(nadrel::checkSignatures(p7, n), msg);
}

NADREL_API int kx_PKCS7_checkSigNoMsg(PKCS7* p7) { return kx_PKCS7_checkSig(p7, -1, nullptr); }

// Runs the chosen stages in order and stops at the first failure. With both switches 0 it only
// proves that the file parses. A negative n checks every signature, but the chain stage needs a
// real index and then returns 1. After a chain check, 0 means that it ran, and the status holds
// its verdict.
NADREL_API int kx_PKCS7_full_verification(const char* p7path, const char* cabundle, int n,
                                          int check_sig, int check_chain) {
    nadrel::resetVerificationState();
    if (p7path == nullptr || cabundle == nullptr) {
        nadrel::setErrString("_P7_full_verif: NULL param[s] passed");
        return 8;
    }
    int err = 0;
    nadrel::Pkcs7Ptr p7 = nadrel::readEnvelopeFile(p7path, err, "DER");
    if (!p7) return err;
    if (check_sig != 0) {
        if (int code = nadrel::checkSignatures(p7.get(), n).code; code != 0) return code;
    }
    if (check_chain == 0) return 0;
    X509* signer = nadrel::signerCertificate(p7.get(), n, err);
    // The chain check takes and frees its certificate, so it gets a copy; the original belongs to
    // p7.
    nadrel::X509Ptr cert(signer != nullptr ? X509_dup(signer) : nullptr);
    if (!cert) {
        nadrel::setErrString("_P7_full_verif: cannot extract n-th signer cert");
        // err is 0 when the signer was found but copying failed, which would otherwise read as
        // success.
        return err != 0 ? err : 1;
    }
    // Clears what the earlier stages recorded, as the chain check expects a fresh state.
    nadrel::resetVerificationState();
    return nadrel::verifyAgainstBundle(cert, cabundle, false);
}

NADREL_API int kx_PKCS7_totSigCerts(PKCS7* p7, char** msg) {
    return handOver(nadrel::countSigners(p7), msg);
}

NADREL_API int kx_PKCS7_totSigCerts_fn(const char* p7path, char** msg) {
    int err = 0;
    nadrel::Pkcs7Ptr p7 = nadrel::readEnvelopeFile(p7path, err, "DER");
    if (!p7) {
        nadrel::setErrString("_totSigCerts_fn: cannot read/parse P7 file");
        // -7 is negative like the other counting errors, so it cannot be mistaken for a number of
        // signers.
        return handOver({-7, "ERROR: cannot read/parse P7 file"}, msg);
    }
    return kx_PKCS7_totSigCerts(p7.get(), msg);
}

// The certificate stored in *cert still belongs to p7 and must not be freed or used after it,
// unlike the copy from kx_PKCS7_get_signercert. A NULL cert returns 8 without a message.
NADREL_API int kx_PKCS7_getSigCert(PKCS7* p7, unsigned n, X509** cert, char** msg) {
    if (cert == nullptr) return 8;
    return handOver(nadrel::signerCertificateOf(p7, n, *cert), msg);
}

NADREL_API int kx_PKCS7_verify_signer_vs_CA(PKCS7* p7, X509* ca) {
    return nadrel::verifySignerAgainstCa(p7, ca);
}

NADREL_API int kx_PKCS7_verifyvsCA_fn(const char* p7path, const char* capath) {
    nadrel::resetVerificationState();
    if (p7path == nullptr || capath == nullptr) {
        nadrel::setErrString("_P7_versvs_CA_fn: NULL file name[s]");
        return 8;
    }
    nadrel::Pkcs7Ptr p7;
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(p7path, "rb"), std::fclose);
        if (!file) {
            nadrel::setErrString("_P7_versvs_CA_fn: cannot access PKCS7 file");
            return 7;
        }
        // Parses DER straight from the stream; the block closes the file before the CA is loaded.
        p7.reset(d2i_PKCS7_fp(file.get(), nullptr));
    }
    if (!p7) {
        ERR_clear_error();
        nadrel::setErrString("_P7_versvs_CA_fn: is it a PKCS7?");
        return 1;
    }
    int err = 0;
    nadrel::X509Ptr ca = nadrel::loadX509File(capath, err, "AUTO");
    // The loader's code in err is dropped, so any unreadable CA file gives 1. From here on the
    // return value is the check's, where 1 means signed by the CA; the status tells the two apart,
    // as only the check sets it to 1.
    if (!ca) return 1;
    return nadrel::verifySignerAgainstCa(p7.get(), ca.get());
}

NADREL_API int kx_CAdES_info(const char* p7path, char query, int signer) {
    return nadrel::cadesInfo(p7path, query, signer);
}

// flags go to PKCS7_verify unchanged. Neither output is written when unwrapping fails; if the copy
// cannot be allocated, *content is NULL and *length keeps its old value.
NADREL_API int kx_PKCS7_unwrap(int dbg, BIO* errbio, PKCS7* p7, int flags, void** content,
                               int* length) {
    if (content == nullptr || length == nullptr) return 8;
    nadrel::Bytes bytes;
    if (int code = nadrel::unwrapContent(dbg, errbio, p7, flags, bytes); code != 0) return code;
    *content = nadrel::heapBytes(bytes);
    if (*content == nullptr) {
        nadrel::setErrString("cannot allocate. No RAM available(?!)");
        if (dbg > 0) std::fputs("ERROR: cannot allocate RAM!\n", stdout);
        if (errbio != nullptr) BIO_puts(errbio, "ERROR: cannot allocate RAM!\n");
        return 15;
    }
    *length = int(bytes.size());
    return 0;
}

NADREL_API int kx_PKCS7_extract(int dbg, const char* inpath, int opts, const char* outpath) {
    return nadrel::extractContent(dbg, inpath, opts, outpath);
}

}  // extern "C"
