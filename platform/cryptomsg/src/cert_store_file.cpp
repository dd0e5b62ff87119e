/*
 * Loads a certificate store from a file. CertStore::fromFile reads the bytes and picks the PEM or
 * DER path by their look; both paths end in appendDer, which decodes one DER item according to its
 * label. Certificates gather in one vector in the order they are met, and that vector becomes the
 * store only if the chosen path succeeds.
 */
#include <openssl/err.h>

#include <cstring>
#include <string_view>

#include "cryptomsg/certificate.h"
#include "cryptomsg/last_error.h"
#include "file_bytes.h"
#include "openssl_handles.h"
#include "pem_blocks.h"

namespace cryptomsg {

using namespace detail;

namespace {

void appendMessageCertificates(CMS_ContentInfo* cms, std::vector<Certificate>& out) {
    X509StackPtr certs(CMS_get1_certs(cms));
    if (!certs) return;
    // Shifting hands the stack's own reference to adopt, so no extra count is needed and the
    // stack's order is kept.
    while (sk_X509_num(certs.get()) > 0)
        out.push_back(Certificate::adopt(sk_X509_shift(certs.get())));
}

bool appendDer(std::string_view kind, std::span<const uint8_t> der, std::vector<Certificate>& out) {
    const unsigned char* in = der.data();
    const long length = static_cast<long>(der.size());
    if (kind == "CERTIFICATE" || kind == "X509 CERTIFICATE") {
        X509* x509 = d2i_X509(nullptr, &in, length);
        if (!x509) return false;
        out.push_back(Certificate::adopt(x509));
        return true;
    }
    if (kind == "TRUSTED CERTIFICATE") {
        X509* x509 = d2i_X509_AUX(nullptr, &in, length);
        if (!x509) return false;
        out.push_back(Certificate::adopt(x509));
        return true;
    }
    if (isMessageLabel(kind)) {
        CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &in, length));
        if (!cms) return false;
        appendMessageCertificates(cms.get(), out);
        return true;
    }
    return true;  // other PEM blocks (keys, parameters) carry no certificate
}

bool readPem(std::span<const uint8_t> bytes, std::vector<Certificate>& out) {
    // One undecodable block fails the whole file; fromFile then drops the certificates already
    // appended.
    for (const auto& block : readPemBlocks(bytes))
        if (!appendDer(block.label, block.der, out)) return false;
    return true;
}

bool readDer(std::span<const uint8_t> bytes, std::vector<Certificate>& out) {
    // Bare DER has no label, so the kinds are tried in turn, clearing the OpenSSL errors of each
    // failed try.
    for (std::string_view kind : {"CERTIFICATE", "PKCS7"}) {
        if (appendDer(kind, bytes, out)) return true;
        ERR_clear_error();
    }
    return false;
}

}  // namespace

std::optional<CertStore> CertStore::fromFile(const std::filesystem::path& path) {
    auto bytes = readFileBytes(path);
    if (!bytes) return std::nullopt;
    std::vector<Certificate> certificates;
    // An empty file skips decoding and gives an empty store, not an error.
    if (!bytes->empty()) {
        bool ok =
            looksLikePem(*bytes) ? readPem(*bytes, certificates) : readDer(*bytes, certificates);
        if (!ok) {
            setLastError(ErrorCode::BadEncode);
            return std::nullopt;
        }
    }
    return CertStore(std::move(certificates));
}

}  // namespace cryptomsg
