// Compressed payloads made by the real libraries: LZMA by liblzma, reframed behind the
// stamps' 9-byte header (properties, dictionary size, 4-byte unpacked size), and zlib streams.
#pragma once

#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace vexel::testing {

using Bytes = std::vector<uint8_t>;

inline void appendLittleEndian32(Bytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline Bytes runLzmaEncoder(lzma_stream& stream, std::span<const uint8_t> data) {
    Bytes out(data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
    lzma_end(&stream);
    if (status != LZMA_STREAM_END) throw std::runtime_error("liblzma could not compress");
    out.resize(stream.total_out);
    return out;
}

// The payload for data; the stream ends with an end marker or, without it, at the size.
inline Bytes lzmaPayload(std::span<const uint8_t> data, bool endMarker = true,
                         uint32_t dictionarySize = 1 << 20) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = dictionarySize;
    lzma_stream stream = LZMA_STREAM_INIT;
    Bytes payload;
    if (endMarker) {
        // The LZMA-alone format: 5 property bytes, an 8-byte size, the raw stream.
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
            throw std::runtime_error("lzma_alone_encoder");
        const Bytes alone = runLzmaEncoder(stream, data);
        payload.assign(alone.begin(), alone.begin() + 5);
        appendLittleEndian32(payload, static_cast<uint32_t>(data.size()));
        payload.insert(payload.end(), alone.begin() + 13, alone.end());
    } else {
        options.ext_flags = 0;  // no end marker
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        payload.resize(5);
        if (lzma_properties_encode(filters, payload.data()) != LZMA_OK) {
            throw std::runtime_error("lzma_properties_encode");
        }
        appendLittleEndian32(payload, static_cast<uint32_t>(data.size()));
        if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
            throw std::runtime_error("lzma_raw_encoder");
        const Bytes raw = runLzmaEncoder(stream, data);
        payload.insert(payload.end(), raw.begin(), raw.end());
    }
    return payload;
}

inline Bytes zlibPayload(std::span<const uint8_t> data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), data.size(), level) != Z_OK) {
        throw std::runtime_error("compress2");
    }
    out.resize(size);
    return out;
}

// Compressible text-like bytes: words from a small vocabulary, chosen pseudo-randomly.
inline Bytes sampleDocument(size_t size, uint32_t seed = 1) {
    static const char* const kWords[] = {"<firma>",   "documento ", "certificato ", "0123456789",
                                         "valore=\"", "\"/>\n",     "Rossi ",       "stamp ",
                                         "verifica ", "; "};
    Bytes text;
    text.reserve(size + 16);
    uint32_t state = seed;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        for (const char* c = kWords[(state >> 16) % 10]; *c != 0; ++c)
            text.push_back(static_cast<uint8_t>(*c));
        text.push_back(static_cast<uint8_t>('a' + (state >> 8) % 26));
    }
    text.resize(size);
    return text;
}

}  // namespace vexel::testing
