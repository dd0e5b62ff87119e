#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>
#include <string_view>

#include "cryptomsg/certificate.h"
#include "cryptomsg/last_error.h"
#include "file_bytes.h"
#include "openssl_handles.h"

namespace cryptomsg {

using namespace detail;

namespace {

bool looksLikePem(std::span<const uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("-----BEGIN ") != std::string_view::npos;
}

void appendMessageCertificates(CMS_ContentInfo* cms, std::vector<Certificate>& out) {
    X509StackPtr certs(CMS_get1_certs(cms));
    if (!certs) return;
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
    if (kind == "PKCS7" || kind == "CMS" || kind == "PKCS #7 SIGNED DATA") {
        CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &in, length));
        if (!cms) return false;
        appendMessageCertificates(cms.get(), out);
        return true;
    }
    return true;  // other PEM blocks (keys, parameters) carry no certificate
}

bool readPem(std::span<const uint8_t> bytes, std::vector<Certificate>& out) {
    BioPtr bio = memoryBio(bytes);
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (!PEM_read_bio(bio.get(), &name, &header, &data, &length)) break;
        bool ok =
            appendDer(name, std::span<const uint8_t>(data, static_cast<std::size_t>(length)), out);
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
        if (!ok) return false;
    }
    ERR_clear_error();  // the end of the text is reported as a missing start line
    return true;
}

bool readDer(std::span<const uint8_t> bytes, std::vector<Certificate>& out) {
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
