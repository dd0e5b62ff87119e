// Tarnelle's signed-message exports on any file: the message, its content, signer and
// certificates, their names and chains, the verification, and the file operations; the same
// file as a certificate store. Handles and texts are released as the header says. The chain
// checks trust the certificates of the input file itself (none when it holds no PEM
// certificates), so a bundle with its root reaches the trusted paths too.
#include <cstdlib>

#include "fuzz_support.h"
#include "tarnelle.h"

namespace {

std::filesystem::path messageFile() { return vexel::fuzz::WorkFolder() / "message.p7m"; }

void exploreCertificate(KX_Cert* cert) {
    int err = 0;
    std::free(KX_Cert_getName(&err, cert));
    uint32_t info = 0, errors = 0;
    int validity = 0;
    KX_Cert_VerifyChain(cert, &info, &validity, &errors);
}

void exploreMessage(KX_Msg* msg) {
    int err = 0;
    uint32_t length = 0;
    std::free(KX_Msg_getContent(&err, msg, &length));
    KX_CertInfo* info = KX_Msg_getCertInfo(&err, msg);
    if (KX_CertStore* store = KX_Msg_getCerts2Store(&err, msg)) {
        if (KX_Cert* first = KX_CertStore_getFirstCertContext(&err, store)) {
            exploreCertificate(first);
            KX_Msg_Verify(msg, first);
            KX_Cert_Free(first);
        }
        if (info) {
            if (KX_Cert* signer = KX_CertStore_getCertContext(&err, store, info)) {
                KX_Msg_Verify(msg, signer);
                KX_Cert_Free(signer);
            }
        }
        KX_CertStore_Close(store);
    }
    std::free(info);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexel::fuzz::UseTrustAnchorsOf(messageFile());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        vexel::fuzz::WriteWorkFile(messageFile().filename().string(), {data, size}).string();
    const std::string out = (vexel::fuzz::WorkFolder() / "content.out").string();
    int err = 0;
    uint32_t length = 0;
    if (KX_Msg* msg = KX_Msg_fromFile(&err, path.c_str(), &length)) {
        exploreMessage(msg);
        KX_Msg_Close(msg);
    }
    void* content = nullptr;
    length = 0;
    KX_Msg_VerifyFile(path.c_str(), &content, &length);
    std::free(content);
    content = nullptr;
    KX_Msg_VerifyFile_vs_CertF(path.c_str(), path.c_str(), &content, &length);
    std::free(content);
    content = nullptr;
    KX_Msg_getContent_fromFile(path.c_str(), &content, &length);
    std::free(content);
    KX_Verify_File(path.c_str());
    KX_Decode_File(path.c_str(), out.c_str());
    if (KX_CertStore* store = KX_CertStore_fromFile(&err, path.c_str())) {
        if (KX_Cert* first = KX_CertStore_getFirstCertContext(&err, store)) {
            exploreCertificate(first);
            KX_Cert_Free(first);
        }
        KX_CertStore_Close(store);
    }
    KX_Cert_GetStatus(path.c_str(), 'C');
    return 0;
}
