/*
 * Turns a signer's identity into a flat byte string and back. encode and decode go through issuer,
 * serial and key identifier in the same order, and an empty field still takes its four length
 * bytes. A change to the layout has to be made on both sides.
 */
#include <algorithm>

#include "cryptomsg/certificate.h"

namespace cryptomsg {

// Layout: a 4-byte tag, then three fields, each a 4-byte little-endian length and its bytes.
namespace {

constexpr uint8_t kTag[4] = {'S', 'I', 'D', '1'};
constexpr std::size_t kMaxField = 1 << 20;

void appendField(std::vector<uint8_t>& out, const std::vector<uint8_t>& field) {
    const auto size = static_cast<uint32_t>(field.size());
    // Lowest byte first: a size of 300, which is 0x12C, is written as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(size >> shift));
    out.insert(out.end(), field.begin(), field.end());
}

bool readField(std::span<const uint8_t>& in, std::vector<uint8_t>& field) {
    if (in.size() < 4) return false;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t(in[i]) << (8 * i);
    in = in.subspan(4);
    // The size comes from the input, so it is compared with the bytes that remain before anything
    // is copied.
    if (size > kMaxField || size > in.size()) return false;
    field.assign(in.begin(), in.begin() + size);
    in = in.subspan(size);
    return true;
}

}  // namespace

std::vector<uint8_t> SignerId::encode() const {
    std::vector<uint8_t> out(std::begin(kTag), std::end(kTag));
    appendField(out, issuerDer);
    appendField(out, serialDer);
    appendField(out, keyId);
    return out;
}

std::optional<SignerId> SignerId::decode(std::span<const uint8_t> bytes) {
    if (bytes.size() < sizeof kTag || !std::equal(std::begin(kTag), std::end(kTag), bytes.begin()))
        return std::nullopt;
    bytes = bytes.subspan(sizeof kTag);
    SignerId id;
    // Each call moves bytes past the field it read, so the order of the calls decides which field
    // is which.
    if (!readField(bytes, id.issuerDer) || !readField(bytes, id.serialDer) ||
        !readField(bytes, id.keyId))
        return std::nullopt;
    return id;
}

}  // namespace cryptomsg
