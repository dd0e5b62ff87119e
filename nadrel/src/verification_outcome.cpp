// The sorting of OpenSSL's certificate-verification errors: a fatal error stops the check
// and becomes the status; validity-period, self-signed and other findings are noted and the
// check goes on. Self-signed findings are fatal too: a certificate that merely names itself
// as its issuer must not pass.
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <array>

#include "chain_check.h"
#include "verification_state.h"

namespace nadrel {
namespace {

// Codes missing from this list do not stop the check: error 34, an unknown critical extension,
// falls through to glitches. The two self-signed codes are absent because verifyCallback stops on
// them itself.
constexpr std::array kFatalErrors = {
    X509_V_ERR_UNSPECIFIED,
    X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT,
    X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE,
    X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY,
    X509_V_ERR_CERT_SIGNATURE_FAILURE,
    X509_V_ERR_OUT_OF_MEM,
    X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY,
    X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE,
    X509_V_ERR_CERT_CHAIN_TOO_LONG,
    X509_V_ERR_CERT_REVOKED,
    X509_V_ERR_NO_ISSUER_PUBLIC_KEY,
    X509_V_ERR_INVALID_CA,
    X509_V_ERR_PATH_LENGTH_EXCEEDED,
    X509_V_ERR_INVALID_PURPOSE,
    X509_V_ERR_CERT_UNTRUSTED,
    X509_V_ERR_CERT_REJECTED,
    X509_V_ERR_SUBJECT_ISSUER_MISMATCH,
    X509_V_ERR_AKID_SKID_MISMATCH,
    X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH,
    X509_V_ERR_KEYUSAGE_NO_CERTSIGN,
    X509_V_ERR_INVALID_NON_CA,
    X509_V_ERR_APPLICATION_VERIFICATION,
    X509_V_ERR_PATH_LOOP,
    X509_V_ERR_UNSUPPORTED_SIGNATURE_ALGORITHM,
    X509_V_ERR_SIGNATURE_ALGORITHM_MISMATCH,
    X509_V_ERR_PATHLEN_INVALID_FOR_NON_CA,
    X509_V_ERR_PATHLEN_WITHOUT_KU_KEY_CERT_SIGN,
    X509_V_ERR_KU_KEY_CERT_SIGN_INVALID_FOR_NON_CA,
    X509_V_ERR_CA_CERT_MISSING_KEY_USAGE,
};

bool isFatal(int error) {
    return std::find(kFatalErrors.begin(), kFatalErrors.end(), error) != kFatalErrors.end();
}

}  // namespace

// OpenSSL calls this during the chain check; returning 1 lets the check go on past an error and 0
// ends it. Several findings may come in one run, and each overwrites the error text, so the text
// belongs to the last one.
int verifyCallback(int ok, X509_STORE_CTX* context) {
    if (ok) return ok;
    const int error = X509_STORE_CTX_get_error(context);
    // An expired certificate at depth 0 gives 10:0:certificate has expired.
    setErrStringf("%d:%d:%s", error, X509_STORE_CTX_get_error_depth(context),
                  X509_verify_cert_error_string(error));
    VerificationState& state = verificationState();
    // timeval tells the two ends of the validity period apart: 2 for not yet valid, 1 for expired.
    // These cases leave status alone, so a later fatal error can still set it.
    switch (error) {
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
            state.timeval = 2;
            return 1;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            state.timeval = 1;
            return 1;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            // Set besides status, so that this cause can be told from other fatal errors.
            state.selfsign = 1;
            state.status = error;
            return 0;
        default:
            break;
    }
    if (isFatal(error)) {
        state.status = error;
        return 0;
    }
    state.glitches = 1;
    return 1;
}

}  // namespace nadrel
