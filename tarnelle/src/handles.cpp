/*
 * Copies library values into malloc'd blocks that a C caller can release with free(). A signer
 * identifier travels as an opaque block: heapCertInfo writes a tag, a length and the encoding, and
 * readCertInfo takes the same layout apart again. The two must change together, since they share
 * the offsets and nothing else describes the block.
 */
#include "handles.h"

#include <cstdlib>
#include <cstring>

namespace tarnelle {

// A certificate information block: a 4-byte tag, the 4-byte length of what follows, then
// the signer identifier's own encoding.
namespace {
constexpr unsigned char kInfoTag[4] = {'K', 'X', 'C', 'I'};
constexpr std::size_t kInfoHeader = 8;
}  // namespace

char* heapText(std::string_view text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void* heapBytes(std::span<const uint8_t> bytes) {
    // One byte is asked for when there is nothing to copy, so that nullptr can mean only a failed
    // allocation.
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (copy && !bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

KX_CertInfo* heapCertInfo(const cryptomsg::SignerId& id) {
    const std::vector<uint8_t> encoded = id.encode();
    auto* block = static_cast<unsigned char*>(std::malloc(kInfoHeader + encoded.size()));
    if (!block) return nullptr;
    std::memcpy(block, kInfoTag, sizeof kInfoTag);
    const auto size = static_cast<uint32_t>(encoded.size());
    // The length is stored in the machine's own byte order; a 20-byte encoding makes a 28-byte
    // block with 20 stored at offset 4.
    std::memcpy(block + 4, &size, sizeof size);
    std::memcpy(block + kInfoHeader, encoded.data(), encoded.size());
    return reinterpret_cast<KX_CertInfo*>(block);
}

std::optional<cryptomsg::SignerId> readCertInfo(const KX_CertInfo* info) {
    if (!info) return std::nullopt;
    const auto* block = reinterpret_cast<const unsigned char*>(info);
    if (std::memcmp(block, kInfoTag, sizeof kInfoTag) != 0) return std::nullopt;
    uint32_t size = 0;
    std::memcpy(&size, block + 4, sizeof size);
    return cryptomsg::SignerId::decode(std::span<const uint8_t>(block + kInfoHeader, size));
}

}  // namespace tarnelle
