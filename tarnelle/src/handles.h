// What the C handles of the interface hold, and the malloc'd blocks handed to callers.
#pragma once

#include <cryptomsg/cryptomsg.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "tarnelle.h"

struct KX_Msg {
    cryptomsg::SignedMessage message;
};

struct KX_CertStore {
    std::shared_ptr<const cryptomsg::CertStore> store;
};

struct KX_Cert {
    cryptomsg::Certificate certificate;
    std::shared_ptr<const cryptomsg::CertStore> origin;  // searched when a chain is built
};

namespace tarnelle {

// malloc'd copies, owned by the caller; nullptr when memory is short.
char* heapText(std::string_view text);
void* heapBytes(std::span<const uint8_t> bytes);

// A signer identifier as one malloc'd block, and back; nullopt for a block that is not one.
KX_CertInfo* heapCertInfo(const cryptomsg::SignerId& id);
std::optional<cryptomsg::SignerId> readCertInfo(const KX_CertInfo* info);

}  // namespace tarnelle
