// Chain and time status of certificates, and the texts of status bits and error codes.
#include <cryptomsg/cryptomsg.h>

#include <cstdio>

#include "handles.h"
#include "signing_config.h"
#include "texts.h"

namespace {

// Candidate issuers for a chain build: the certificates of the store the handle came from. A
// handle without a store yields an empty span, so the engine then gets the certificate with no
// companions.
std::span<const cryptomsg::Certificate> originOf(const KX_Cert& cert) {
    if (!cert.origin) return {};
    return cert.origin->certificates();
}

KX_CertChainContext chainContext(const cryptomsg::ChainStatus& status) {
    return {sizeof(KX_CertChainContext), status.simpleChainCount, status.errorBits,
            status.infoBits};
}

// An empty optional becomes a null pointer; otherwise the caller receives a heap copy that it must
// release.
char* heapTextOrNull(std::optional<std::string_view> text) {
    return text ? tarnelle::heapText(*text) : nullptr;
}

const char* timeValidityLine(cryptomsg::TimeValidity validity) {
    switch (validity) {
        case cryptomsg::TimeValidity::NotYetValid:
            return "certificate is not valid yet.\n";
        case cryptomsg::TimeValidity::Valid:
            return "certificate's time is valid.\n";
        case cryptomsg::TimeValidity::Expired:
            return "certificate is expired.\n";
    }
    // Reached only when the value is none of the three enumerators, since each case returns.
    return "ODD! Cannot determine certificate's time is valid.\n";
}

// The personal store: the certificates of the configured signing identity.
std::unique_ptr<cryptomsg::SigningSession> openPersonalStore() {
    auto identity = tarnelle::configuredIdentity();
    // No identity and a failed open both end as null. The error value is dropped because the
    // caller tests only the pointer.
    if (!identity) return nullptr;
    cryptomsg::SigningError error{};
    return cryptomsg::SigningSession::open(*identity, tarnelle::configuredSecret(), error);
}

// Prints every certificate of the personal store with its chain; false on a failure.
bool demonstrateChains(const cryptomsg::ChainEngine& engine) {
    auto personal = openPersonalStore();
    if (!personal) return false;
    std::fputs("The MY Store is open.\n", stdout);
    for (const auto& certificate : personal->certificates()) {
        const std::string name = certificate.simpleDisplayName(127);
        // An empty display name counts as a failure and ends the listing, but the lines already
        // printed for earlier certificates stay.
        if (name.empty()) return false;
        std::printf("---\nCert CN: %s : ", name.c_str());
        std::fputs(timeValidityLine(certificate.timeValidity()), stdout);
        // The personal store also serves as the pool of issuer candidates for its own
        // certificates.
        auto status = engine.build(certificate, personal->certificates());
        if (!status) return false;
        const KX_CertChainContext chain = chainContext(*status);
        KX_certchain_printinfo(&chain);
        std::fputs("Duplicated the chain.\n", stdout);  // a plain copy of the status
        std::fputs("---\n", stdout);
    }
    std::fputs("\nThere are no more certificates in the store. \n", stdout);
    return true;
}

}  // namespace

extern "C" {

// Returns -1 for a null handle, 1 when no engine or chain could be made and 0 once a chain was
// built. A 0 is no verdict on trust: an expired certificate can still return 0, with the problem
// in error_status. Each output pointer may be null.
int KX_Cert_VerifyChain(KX_Cert* cert, uint32_t* info_status, int* time_validity,
                        uint32_t* error_status) {
    if (!cert) return -1;
    // Written before the engine is created, so the time verdict is set even when the function goes
    // on to return 1.
    if (time_validity) *time_validity = static_cast<int>(cert->certificate.timeValidity());
    auto engine = cryptomsg::ChainEngine::create();
    if (!engine) return 1;
    auto status = engine->build(cert->certificate, originOf(*cert));
    if (!status) return 1;
    if (info_status) *info_status = status->infoBits;
    if (error_status) *error_status = status->errorBits;
    return 0;
}

int KX_Cert_GetStatus(const char* certpath, char kind) {
    int info = -1;
    int validity = -1;
    int error = -1;
    KX_CertStore* store = KX_CertStore_fromFile(nullptr, certpath);
    KX_Cert* cert = store ? KX_CertStore_getFirstCertContext(nullptr, store) : nullptr;
    if (cert) {
        uint32_t infoBits = 0;
        uint32_t errorBits = 0;
        // If the chain cannot be built, info and error stay -1, yet validity already holds the
        // real time verdict, so kind 'V' still answers.
        if (KX_Cert_VerifyChain(cert, &infoBits, &validity, &errorBits) == 0) {
            info = static_cast<int>(infoBits);
            error = static_cast<int>(errorBits);
        }
    }
    // Reached with null pointers when the file did not open or held no certificate, so both calls
    // have to accept null.
    KX_Cert_Free(cert);
    KX_CertStore_Close(store);
    switch (kind) {
        case 'C':
            return info;
        case 'T':
            return error;
        case 'V':
            return validity;
        default:
            return -1;
    }
}

char* KX_Status2Descr(unsigned value, char kind) {
    return heapTextOrNull(tarnelle::statusText(value, kind));
}

// The cast restores the unsigned form the table uses: -2146893818 becomes 0x80090006, the bad
// signature entry.
char* KX_Error2Descr(int code) {
    return heapTextOrNull(tarnelle::errorText(static_cast<uint32_t>(code)));
}

// Gives null when the last error is 0, because errorText has no text for that value.
char* KX_LastError2Descr(void) { return KX_Error2Descr(static_cast<int>(cryptomsg::lastError())); }

int KX_certchain_printinfo(const KX_CertChainContext* chain) {
    if (!chain) return -1;
    std::printf("The size of the chain context is %d. \n", static_cast<int>(chain->size));
    std::printf("%d simple chains found.\n", static_cast<int>(chain->simple_chain_count));
    std::fputs("\nError status for the chain:\n", stdout);
    // fputs needs a terminating zero, which a string_view does not promise. It holds here because
    // the line functions return views of whole string literals; a view of part of a string would
    // print too much.
    std::fputs(tarnelle::chainErrorLine(chain->error_status).data(), stdout);
    std::fputs("Info status for the chain: ", stdout);
    std::fputs(tarnelle::chainInfoLine(chain->info_status).data(), stdout);
    return 0;
}

// The platform's demonstration ended the process on a failure; here it only stops early.
void KX_test_certchain(void) {
    auto engine = cryptomsg::ChainEngine::create();
    if (!engine) return;
    std::fputs("A chain engine has been created.\n", stdout);
    const bool completed = demonstrateChains(*engine);
    // Flushed before the result is tested, so the partial output of a run that stopped early also
    // appears.
    std::fflush(stdout);
    if (!completed) return;
    std::fputs("The chain engine has been released.\n", stdout);
    std::fputs("the cert chain demo ran to completion\n", stdout);
    std::fflush(stdout);
}

}  // extern "C"
