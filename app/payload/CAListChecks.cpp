/*
 * Decides whether a signed CA list may be used, and unpacks its PEM content if so. Both public
 * checks run the same gates in order: the file must exist, then its signer must match the pinned
 * SHA-256 digest, and then the signature is verified and the content written. The first failure is
 * reported through the view and ends the check with false. The PKCS#7 check verifies and unpacks
 * in two library calls, the CAdES check in one. The order matters, because the unpacking calls
 * stand behind the signer check.
 */
#include "CAListChecks.h"

#include <nadrel.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <tarnelle.h>

#include <array>
#include <memory>
#include <optional>

#include "LogUtil.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using shell::BoxIcon;
using shell::MessageTable;

using Sha256 = std::array<unsigned char, 32>;

// Lets unique_ptr release the envelope on every return path; a null pointer is not passed to the
// deleter.
struct Pkcs7Free {
    void operator()(PKCS7* p7) const { PKCS7_free(p7); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

// Returns -1 for a character that is no hexadecimal digit, which DecodePin tests before it
// combines two digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts exactly 64 digits, with no separators or blanks. Each pair forms one byte, high digit
// first: "1f" gives 1 * 16 + 15 = 31.
std::optional<Sha256> DecodePin(std::string_view pin) {
    Sha256 digest{};
    if (pin.size() != 2 * digest.size()) return std::nullopt;
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = HexValue(pin[2 * i]);
        const int low = HexValue(pin[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return digest;
}

std::optional<Sha256> CertificateDigest(const X509* cert) {
    Sha256 digest{};
    unsigned int length = 0;
    // OpenSSL returns 1 on success; the length must also fill the whole array before the digest is
    // compared.
    if (X509_digest(cert, EVP_sha256(), digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    return digest;
}

// CRYPTO_memcmp takes a time that does not depend on where the digests differ.
bool SameDigest(const Sha256& a, const Sha256& b) {
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// True when the list carries exactly one signer info, its signer's certificate is the pinned
// one, and no other certificate of the list answers to that signer's issuer and serial number
// (so that every lookup of the signer's certificate, in either library, finds the pinned one).
bool SignerIsPinned(const fs::path& caList, std::string_view pin) {
    // A malformed or empty pin ends the check before the file is opened.
    const std::optional<Sha256> expected = DecodePin(pin);
    if (!expected) return false;
    int err = 0;
    const std::unique_ptr<PKCS7, Pkcs7Free> p7(kx_file2PKCS7(caList.string().c_str(), &err, "D"));
    if (!p7 || kx_PKCS7_totSigCerts(p7.get(), nullptr) != 1) return false;
    const std::unique_ptr<X509, X509Free> signer(kx_PKCS7_get_signercert(p7.get(), &err, 0));
    if (!signer) return false;
    const std::optional<Sha256> actual = CertificateDigest(signer.get());
    if (!actual || !SameDigest(*actual, *expected)) return false;

    // The stack belongs to p7, so its certificates are only borrowed and must not be freed here.
    STACK_OF(X509)* certificates = p7->d.sign->cert;
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        const X509* cert = sk_X509_value(certificates, i);
        // Certificates with another issuer or serial number are passed over. One that shares both
        // must have the pinned digest too, so a repeated copy of the pinned certificate is
        // accepted.
        if (X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_issuer_name(signer.get())) != 0 ||
            ASN1_INTEGER_cmp(X509_get0_serialNumber(cert), X509_get0_serialNumber(signer.get())) !=
                0)
            continue;
        const std::optional<Sha256> other = CertificateDigest(cert);
        if (!other || !SameDigest(*other, *expected)) return false;
    }
    return true;
}

bool ListIsPresent(shell::MainView& view, const fs::path& caList) {
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing; a directory
    // counts as missing as well.
    if (fs::is_regular_file(caList, error)) return true;
    view.MessageBox(BoxIcon::Warning, "CA File: " + view.Text(MessageTable::Errors, 1));
    return false;
}

void LogListNotValid(shell::MainView& view, const fs::path& caList) {
    view.ScriviLog(view.Text(MessageTable::Info, 15) + " " + caList.string() + " : " +
                       view.Text(MessageTable::Warnings, 0),
                   false);
}

// The library is started and its globals are reset before the envelope is read. SignerIsPinned
// frees its envelope and certificate when it returns, so both are gone before kx_openssl_finish().
bool SignerChecked(shell::MainView& view, const fs::path& caList, std::string_view pin) {
    kx_ossl_startup();
    kx_globals_reset();
    const bool pinned = SignerIsPinned(caList, pin);
    kx_openssl_finish();
    if (!pinned) LogListNotValid(view, caList);
    return pinned;
}

}  // namespace

fs::path CaListPemFile(const fs::path& caList) {
    fs::path pem = caList;
    // Only the last extension goes: "list.pem.p7m" becomes "list.pem".
    return pem.replace_extension();
}

bool CheckCAFilePKCS7(shell::MainView& view, const fs::path& caList, std::string_view pin) {
    shell::WriteLog("Msg", shell::kLogEntry, "CheckCAFilePKCS7");
    if (!ListIsPresent(view, caList)) return false;
    if (!SignerChecked(view, caList, pin)) return false;
    const std::string list = caList.string();
    // Zero means success for this call and the next. Verification comes first, so a list with a
    // bad signature returns before anything is unpacked.
    if (KX_Verify_File(list.c_str()) != 0) {
        LogListNotValid(view, caList);
        return false;
    }
    if (KX_Decode_File(list.c_str(), CaListPemFile(caList).string().c_str()) != 0) {
        view.MessageBox(BoxIcon::Warning, "CA File PKCS#7: " + view.Text(MessageTable::Errors, 1));
        return false;
    }
    return true;
}

bool CheckCAFileCAdES(shell::MainView& view, const fs::path& caList, std::string_view pin) {
    shell::WriteLog("Msg", shell::kLogEntry, "CheckCAFileCAdES");
    if (!ListIsPresent(view, caList)) return false;
    if (!SignerChecked(view, caList, pin)) return false;
    // Option 2: the signature is verified, the signer certificate (already pinned) is not.
    if (kx_PKCS7_extract(0, caList.string().c_str(), 2, CaListPemFile(caList).string().c_str()) !=
        0) {
        view.MessageBox(BoxIcon::Warning, "CA File CAdES: " + view.Text(MessageTable::Errors, 1));
        return false;
    }
    return true;
}

}  // namespace vexel::payload
