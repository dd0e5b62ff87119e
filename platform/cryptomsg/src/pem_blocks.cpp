/*
 * Splits PEM text into labelled blocks of decoded bytes and recognises the labels that mark a
 * message; what the blocks contain is not parsed here.
 */
#include "pem_blocks.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <string_view>

#include "openssl_handles.h"

namespace cryptomsg::detail {

bool looksLikePem(std::span<const uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("-----BEGIN ") != std::string_view::npos;
}

std::vector<PemBlock> readPemBlocks(std::span<const uint8_t> text) {
    std::vector<PemBlock> blocks;
    BioPtr bio = memoryBio(text);
    char* label = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    // Each round allocates a new label, header and data, so they are freed before the next one;
    // the copies in blocks remain. Text without a block gives an empty list.
    while (bio && PEM_read_bio(bio.get(), &label, &header, &data, &length)) {
        blocks.push_back({label, std::vector<uint8_t>(data, data + length)});
        OPENSSL_free(label);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    ERR_clear_error();  // the end of the text is reported as a missing start line
    return blocks;
}

bool isMessageLabel(std::string_view label) {
    return label == "PKCS7" || label == "CMS" || label == "PKCS #7 SIGNED DATA";
}

}  // namespace cryptomsg::detail
