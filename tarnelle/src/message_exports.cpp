// Messages, certificate stores and certificates as C handles.
#include <cryptomsg/cryptomsg.h>

#include <cstdlib>

#include "handles.h"
#include "message_file.h"
#include "tarnelle.h"

namespace {

constexpr std::size_t kNameLimit = 255;

// Lets each exported function report its code and return a null pointer of its own type in one
// statement; a NULL err is skipped.
template <class T>
T* failWith(int* err, int code) {
    if (err) *err = code;
    return nullptr;
}

// The handle holds its own copy of the certificate and a share of the store, so it stays usable
// after KX_CertStore_Close. The release passes ownership to the caller, who gives it back through
// KX_Cert_Free.
KX_Cert* certHandle(const cryptomsg::Certificate& certificate,
                    std::shared_ptr<const cryptomsg::CertStore> origin) {
    return std::make_unique<KX_Cert>(KX_Cert{certificate, std::move(origin)}).release();
}

// The store goes into a shared pointer because every certificate handle taken from it keeps a
// share.
KX_CertStore* storeHandle(cryptomsg::CertStore store) {
    auto shared = std::make_shared<const cryptomsg::CertStore>(std::move(store));
    return std::make_unique<KX_CertStore>(KX_CertStore{std::move(shared)}).release();
}

}  // namespace

extern "C" {

KX_Msg* KX_Msg_fromFile(int* err, const char* path, uint32_t* len) {
    if (!path) return failWith<KX_Msg>(err, -1);
    std::optional<cryptomsg::SignedMessage> message;
    // len receives the file size as soon as the file is read, so it is set even when decoding then
    // fails with 11.
    if (int code = tarnelle::readMessageFile(path, message, len, 11); code != 0)
        return failWith<KX_Msg>(err, code);
    if (err) *err = 0;
    return std::make_unique<KX_Msg>(KX_Msg{std::move(*message)}).release();
}

void* KX_Msg_getContent(int* err, KX_Msg* msg, uint32_t* len) {
    if (!msg) return failWith<void>(err, -1);
    std::vector<uint8_t> content;
    if (int code = tarnelle::messageContent(msg->message, content); code != 0)
        return failWith<void>(err, code);
    void* copy = tarnelle::heapBytes(content);
    // Empty content still yields a block, so a NULL result is always an error and err tells which
    // one.
    if (!copy) return failWith<void>(err, 23);
    if (len) *len = static_cast<uint32_t>(content.size());
    if (err) *err = 0;
    return copy;
}

KX_CertInfo* KX_Msg_getCertInfo(int* err, KX_Msg* msg) {
    if (!msg) return failWith<KX_CertInfo>(err, -1);
    // Signer 0 is the only one offered; the block made from it is what KX_CertStore_getCertContext
    // expects as info.
    auto id = msg->message.signerId(0);
    if (!id) return failWith<KX_CertInfo>(err, 15);
    KX_CertInfo* info = tarnelle::heapCertInfo(*id);
    if (!info) return failWith<KX_CertInfo>(err, 16);
    if (err) *err = 0;
    return info;
}

KX_CertStore* KX_Msg_getCerts2Store(int* err, KX_Msg* msg) {
    if (!msg) return failWith<KX_CertStore>(err, -1);
    if (err) *err = 0;
    // A message carrying no certificates is not reported here; it shows later, as 100 or 20, when
    // a certificate is looked up.
    return storeHandle(cryptomsg::CertStore(msg->message.certificates()));
}

KX_CertStore* KX_CertStore_fromFile(int* err, const char* path) {
    if (!path) return failWith<KX_CertStore>(err, -1);
    auto store = cryptomsg::CertStore::fromFile(path);
    if (!store) return failWith<KX_CertStore>(err, 18);
    if (err) *err = 0;
    return storeHandle(std::move(*store));
}

KX_Cert* KX_CertStore_getFirstCertContext(int* err, KX_CertStore* store) {
    if (!store) return failWith<KX_Cert>(err, -1);
    const cryptomsg::Certificate* first = store->store->first();
    // An empty store is a valid handle, so emptiness has its own code, apart from the -1 for a
    // NULL store.
    if (!first) return failWith<KX_Cert>(err, 100);
    if (err) *err = 0;
    return certHandle(*first, store->store);
}

KX_Cert* KX_CertStore_getCertContext(int* err, KX_CertStore* store, const KX_CertInfo* info) {
    auto id = tarnelle::readCertInfo(info);
    // A NULL info and a block without the right tag both leave id empty and give -1; 20 is kept
    // for a well-formed identifier that matches no certificate.
    if (!store || !id) return failWith<KX_Cert>(err, -1);
    const cryptomsg::Certificate* found = store->store->find(*id);
    if (!found) return failWith<KX_Cert>(err, 20);
    if (err) *err = 0;
    return certHandle(*found, store->store);
}

char* KX_Cert_getName(int* err, KX_Cert* cert) {
    if (!cert) return failWith<char>(err, -1);
    const std::string name = cert->certificate.simpleDisplayName(kNameLimit);
    if (name.empty()) return failWith<char>(err, 19);
    char* copy = tarnelle::heapText(name);
    // The name exists at this point, so a null copy can only come from a failed allocation,
    // reported as 23.
    if (err) *err = copy ? 0 : 23;
    return copy;
}

int KX_Msg_Verify(KX_Msg* msg, KX_Cert* cert) {
    if (!msg || !cert) return -1;
    // Whatever the reason verifySigner refuses, the caller sees the single code 22.
    return msg->message.verifySigner(cert->certificate) ? 0 : 22;
}

// The temporary owner deletes the handle at the end of the scope; a NULL handle does nothing.
void KX_Msg_Close(KX_Msg* msg) { std::unique_ptr<KX_Msg> owned(msg); }

// Gives up this handle's share only. The certificates themselves are released once the last
// KX_Cert drawn from the store is freed too.
void KX_CertStore_Close(KX_CertStore* store) { std::unique_ptr<KX_CertStore> owned(store); }

void KX_Cert_Free(KX_Cert* cert) { std::unique_ptr<KX_Cert> owned(cert); }

}  // extern "C"
