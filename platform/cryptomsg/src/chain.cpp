/*
 * Builds a certificate chain with OpenSSL and translates the outcome into trust error and info
 * bits. ChainEngine::create loads the default anchors once, and each build sets up its own
 * verification context over them. During verification the callback adds error bits to a
 * ChainStatus and lets the walk go on; afterwards the finished chain is read for its length and
 * shared info bits. A chain with errors is therefore still a result, and nullopt is left for
 * failures of setup.
 */
#include "cryptomsg/chain.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "cryptomsg/last_error.h"
#include "openssl_handles.h"

namespace cryptomsg {

using namespace detail;

namespace {

// Many OpenSSL codes fold into one bit, so the caller learns the class of a problem and not its
// exact cause.
uint32_t errorBitsFor(int verifyError) {
    switch (verifyError) {
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            return trust_error::NotTimeValid;
        case X509_V_ERR_CERT_REVOKED:
            return trust_error::Revoked;
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
            return trust_error::NotSignatureValid;
        case X509_V_ERR_INVALID_PURPOSE:
        case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
            return trust_error::NotValidForUsage;
        // Both self-signed cases mean that the chain reached a root that is not among the anchors.
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_REJECTED:
            return trust_error::UntrustedRoot;
        case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
        case X509_V_ERR_INVALID_EXTENSION:
            return trust_error::InvalidExtension;
        case X509_V_ERR_INVALID_POLICY_EXTENSION:
        case X509_V_ERR_NO_EXPLICIT_POLICY:
            return trust_error::InvalidPolicyConstraints;
        case X509_V_ERR_INVALID_CA:
        case X509_V_ERR_PATH_LENGTH_EXCEEDED:
        case X509_V_ERR_INVALID_NON_CA:
            return trust_error::InvalidBasicConstraints;
        case X509_V_ERR_PERMITTED_VIOLATION:
            return trust_error::NotPermittedNameConstraint;
        case X509_V_ERR_EXCLUDED_VIOLATION:
            return trust_error::ExcludedNameConstraint;
        case X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE:
        case X509_V_ERR_UNSUPPORTED_NAME_SYNTAX:
            return trust_error::NotSupportedNameConstraint;
        case X509_V_ERR_SUBTREE_MINMAX:
        case X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX:
            return trust_error::InvalidNameConstraints;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return trust_error::PartialChain;
        default:
            // A code without a case of its own still yields a nonzero bit, so an unlisted failure
            // cannot look like a chain without errors.
            return verifyError == X509_V_OK ? 0 : trust_error::PartialChain;
    }
}

int collectErrors(int ok, X509_STORE_CTX* ctx) {
    if (!ok) {
        auto* status = static_cast<ChainStatus*>(X509_STORE_CTX_get_app_data(ctx));
        // Bits accumulate over calls: an expired certificate whose issuer cannot be found collects
        // 0x1 | 0x10000 = 0x10001.
        status->errorBits |= errorBitsFor(X509_STORE_CTX_get_error(ctx));
    }
    return 1;  // go on: the whole chain is reported, not only the first error
}

bool sameOctets(const ASN1_OCTET_STRING* a, const ASN1_OCTET_STRING* b) {
    return a && b && ASN1_OCTET_STRING_cmp(a, b) == 0;
}

// Gives exactly one bit, the strongest link found. The serial test comes first, so an identifier
// with a matching serial and a matching key reports 0x1, not 0x2. Without a usable identifier the
// link counts as a name match, since the chain builder had already paired the two certificates.
uint32_t issuerMatch(X509* subject, X509* issuer) {
    AuthorityKeyIdPtr aki(static_cast<AUTHORITY_KEYID*>(
        X509_get_ext_d2i(subject, NID_authority_key_identifier, nullptr, nullptr)));
    if (aki && aki->serial && aki->issuer &&
        ASN1_INTEGER_cmp(aki->serial, X509_get0_serialNumber(issuer)) == 0)
        return trust_info::ExactMatchIssuer;
    if (aki && sameOctets(aki->keyid, X509_get0_subject_key_id(issuer)))
        return trust_info::KeyMatchIssuer;
    return trust_info::NameMatchIssuer;
}

// The argument 1 asks for the signature to be verified too, not only the names compared; an error
// result (-1) counts as not self-signed.
bool isSelfSigned(X509* x509) { return X509_self_signed(x509, 1) == 1; }

uint32_t sharedInfoBits(STACK_OF(X509) * chain) {
    const int count = sk_X509_num(chain);
    // Starts with all bits set so that the first element's bits pass through the AND. A lone
    // self-signed certificate gives 8; a leaf matched by key under a self-signed root gives 2 & 8
    // = 0.
    uint32_t shared = ~0u;
    for (int i = 0; i < count; ++i) {
        X509* element = sk_X509_value(chain, i);
        uint32_t bits = 0;
        // The last element has no successor to compare with, so unless it is self-signed it
        // contributes 0 and clears the result.
        if (isSelfSigned(element))
            bits = trust_info::SelfSigned;
        else if (i + 1 < count)
            bits = issuerMatch(element, sk_X509_value(chain, i + 1));
        shared &= bits;
    }
    return count > 0 ? shared : 0;
}

}  // namespace

std::optional<ChainEngine> ChainEngine::create() {
    std::shared_ptr<X509_STORE> anchors(X509_STORE_new(), X509_STORE_free);
    if (!anchors || X509_STORE_set_default_paths(anchors.get()) != 1) {
        ERR_clear_error();
        setLastError(ErrorCode::Fail);
        return std::nullopt;
    }
    return ChainEngine(std::move(anchors));
}

std::optional<ChainStatus> ChainEngine::build(const Certificate& certificate,
                                              std::span<const Certificate> untrusted) const {
    X509StackPtr intermediates(sk_X509_new_null());
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!intermediates || !ctx) {
        setLastError(ErrorCode::OutOfMemory);
        return std::nullopt;
    }
    for (const auto& other : untrusted) {
        // The stack holds a reference of its own to each certificate, apart from the one the
        // caller's Certificate keeps.
        X509_up_ref(other.get());
        sk_X509_push(intermediates.get(), other.get());
    }
    if (X509_STORE_CTX_init(ctx.get(), anchors_.get(), certificate.get(), intermediates.get()) !=
        1) {
        ERR_clear_error();
        setLastError(ErrorCode::Fail);
        return std::nullopt;
    }
    ChainStatus status;
    // The callback finds the status through this pointer, so it must be set before verification
    // starts, and status must stay in place until that ends.
    X509_STORE_CTX_set_app_data(ctx.get(), &status);
    X509_STORE_CTX_set_verify_cb(ctx.get(), collectErrors);
    // The return value is not needed, because the callback has already recorded the errors in
    // status.
    X509_verify_cert(ctx.get());
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    // The chain still belongs to the context, so it is evaluated here, before ctx is released on
    // return.
    status.elementCount = static_cast<uint32_t>(chain ? sk_X509_num(chain) : 0);
    status.infoBits = chain ? sharedInfoBits(chain) : 0;
    ERR_clear_error();
    return status;
}

}  // namespace cryptomsg
