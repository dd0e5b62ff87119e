// PEM text split into its blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cryptomsg::detail {

struct PemBlock {
    std::string label;  // "CERTIFICATE", "PKCS7", ...
    std::vector<uint8_t> der;
};

bool looksLikePem(std::span<const uint8_t> bytes);

// Every block up to the first one that cannot be read.
std::vector<PemBlock> readPemBlocks(std::span<const uint8_t> text);

bool isMessageLabel(std::string_view label);

}  // namespace cryptomsg::detail
