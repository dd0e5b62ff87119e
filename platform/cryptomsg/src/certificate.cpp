/*
 * Implements the shared certificate handle and the lookups in a store. Every Certificate is made
 * through adopt, so copies share one X509 reference that is freed with the last of them. The
 * display name tries a list of sources and cuts the first usable one to length. A store search
 * asks each certificate whether it matches a signer's identifier, either by key or by issuer and
 * serial.
 */
#include "cryptomsg/certificate.h"

#include <openssl/x509v3.h>

#include "cryptomsg/last_error.h"
#include "openssl_handles.h"

namespace cryptomsg {

using namespace detail;

namespace {

// A failed conversion gives an empty string, which simpleDisplayName treats like a missing
// attribute and passes over.
std::string asn1Text(const ASN1_STRING* value) {
    unsigned char* utf8 = nullptr;
    int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) return {};
    std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

std::string firstEntry(const X509_NAME* name, int nid) {
    int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return {};
    return asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

std::string firstEmailAltName(X509* x509) {
    GeneralNamesPtr names(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(x509, NID_subject_alt_name, nullptr, nullptr)));
    if (!names) return {};
    for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names.get(), i);
        if (entry->type == GEN_EMAIL) return asn1Text(entry->d.rfc822Name);
    }
    return {};
}

std::string cutUtf8(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Steps back while the first byte to be dropped is a continuation byte. For "aé" (61 C3 A9)
    // and a limit of 2, text[2] is A9, so end moves to 1 and only "a" remains.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

Certificate Certificate::adopt(X509* owned) {
    return Certificate(std::shared_ptr<X509>(owned, X509_free));
}

Certificate Certificate::share(X509* borrowed) {
    // The extra reference balances the X509_free that adopt installs; the caller keeps its own.
    X509_up_ref(borrowed);
    return adopt(borrowed);
}

std::string Certificate::simpleDisplayName(std::size_t maxBytes) const {
    const X509_NAME* subject = X509_get_subject_name(get());
    std::string name;
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                    NID_pkcs9_emailAddress}) {
        name = firstEntry(subject, nid);
        if (!name.empty()) return cutUtf8(std::move(name), maxBytes);
    }
    name = firstEmailAltName(get());
    if (name.empty() && X509_NAME_entry_count(subject) > 0)
        name = asn1Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, 0)));
    return cutUtf8(std::move(name), maxBytes);
}

SignerId Certificate::issuerAndSerial() const {
    SignerId id;
    id.issuerDer = toDer(X509_get_issuer_name(get()), i2d_X509_NAME);
    id.serialDer = toDer(X509_get0_serialNumber(get()), i2d_ASN1_INTEGER);
    return id;
}

bool Certificate::matches(const SignerId& id) const {
    // A key identifier takes precedence: when present, issuer and serial are not looked at, and a
    // certificate without a subject key identifier cannot match.
    if (!id.keyId.empty()) {
        const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(get());
        return ski && static_cast<std::size_t>(ASN1_STRING_length(ski)) == id.keyId.size() &&
               std::equal(id.keyId.begin(), id.keyId.end(), ASN1_STRING_get0_data(ski));
    }
    const unsigned char* in = id.issuerDer.data();
    X509NamePtr issuer(d2i_X509_NAME(nullptr, &in, static_cast<long>(id.issuerDer.size())));
    // Names are compared through OpenSSL's canonical form, so differences of letter case or
    // spacing do not matter, while the serial must agree byte for byte in DER.
    if (!issuer || X509_NAME_cmp(issuer.get(), X509_get_issuer_name(get())) != 0) return false;
    return toDer(X509_get0_serialNumber(get()), i2d_ASN1_INTEGER) == id.serialDer;
}

TimeValidity Certificate::timeValidity() const {
    // The comparison gives 1 for a later time and -1 for an earlier or equal one, so the exact
    // second of notBefore is already valid and that of notAfter already expired.
    if (X509_cmp_current_time(X509_get0_notBefore(get())) > 0) return TimeValidity::NotYetValid;
    if (X509_cmp_current_time(X509_get0_notAfter(get())) < 0) return TimeValidity::Expired;
    return TimeValidity::Valid;
}

const Certificate* CertStore::first() const {
    if (certificates_.empty()) {
        setLastError(ErrorCode::NotFound);
        return nullptr;
    }
    return &certificates_.front();
}

const Certificate* CertStore::find(const SignerId& id) const {
    // The first match in store order wins; the pointer refers into this store's vector and must
    // not outlive it.
    for (const auto& certificate : certificates_)
        if (certificate.matches(id)) return &certificate;
    setLastError(ErrorCode::NotFound);
    return nullptr;
}

}  // namespace cryptomsg
