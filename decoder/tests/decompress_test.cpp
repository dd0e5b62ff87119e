/*
 * Checks lzmaUncompress, zlibUncompress and autoUncompress against payloads from the fixtures and
 * against damaged or relabelled copies of them. Apart from the null-pointer test, calls go through
 * run, which presets the output length to a sentinel, so that a length written by the decoder can
 * be told from one left alone. Two tables set the direct decoder's result and length beside those
 * of autoUncompress, whose codes differ for much of the same input. The closing tests use contents
 * of 64 and 100 MiB to reach the limits that small documents never touch.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "payload_fixtures.h"
#include "vexeldec.h"

namespace {

using vexel::testing::Bytes;
using vexel::testing::lzmaPayload;
using vexel::testing::sampleDocument;
using vexel::testing::zlibPayload;

using Decompressor = int (*)(const uint8_t*, int, uint8_t*, int, int*);

// Differs from each length the tables expect to be written, so finding it after a call shows that
// the decoder left the length alone.
constexpr int kUnchanged = -77;
// Asks run for the full size of the input. The value cannot be -1, because a table passes -1 as a
// real negative length.
constexpr int kWholeInput = INT_MIN;

struct Outcome {
    int result;
    int outLength;
    Bytes out;
};

// Allocates at least one byte, so out.data() points at real storage even for a capacity of 0 or
// -1, while the decoder still receives the capacity as given.
Outcome run(Decompressor decompress, const Bytes& in, int capacity, int inLength = kWholeInput) {
    Bytes out(std::max(capacity, 1));
    int outLength = kUnchanged;
    const int result =
        decompress(in.data(), inLength == kWholeInput ? static_cast<int>(in.size()) : inLength,
                   out.data(), capacity, &outLength);
    // The reported length may be the sentinel or may exceed the capacity: -77 is cut to 0, and
    // 5000 at a capacity of 4999 to 4999, so the resize never grows the buffer. The inner max
    // matters for capacity -1, since std::clamp needs its lower bound not to exceed the upper.
    out.resize(std::clamp(outLength, 0, std::max(capacity, 0)));
    return {result, outLength, out};
}

// Replaces bytes 5 to 8, lowest byte first: 5000 = 0x1388 becomes 0x88, 0x13, 0, 0. The payload
// needs at least 9 bytes; it is taken by value, so the caller's copy stays as it was.
Bytes withUnpackedSize(Bytes payload, uint32_t size) {
    for (int i = 0; i < 4; ++i) payload[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    return payload;
}

Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

TEST(LzmaPayload, DecodesStreamsWithAndWithoutEndMarker) {
    struct Case {
        Bytes data;
        bool endMarker;
    };
    const Case cases[] = {{sampleDocument(1), true},      {sampleDocument(1000), false},
                          {sampleDocument(300000), true}, {sampleDocument(300000), false},
                          {randomBytes(50000, 1), true},  {randomBytes(50000, 2), false}};
    for (const auto& c : cases) {
        const Bytes payload = lzmaPayload(c.data, c.endMarker);
        const int size = static_cast<int>(c.data.size());
        const std::string what =
            std::to_string(size) + (c.endMarker ? " with marker" : " without marker");

        const Outcome direct = run(lzmaUncompress, payload, size);
        EXPECT_EQ(direct.result, 0) << what;
        EXPECT_EQ(direct.out, c.data) << what;

        // The capacity is raised to the payload's length where that is larger, as for the one-byte
        // document: autoUncompress answers 3 to a capacity below the input, as the zlib table
        // shows.
        const Outcome automatic =
            run(autoUncompress, payload, std::max(size, static_cast<int>(payload.size())));
        EXPECT_EQ(automatic.result, 0) << what;
        EXPECT_EQ(automatic.out, c.data) << what;
    }
}

TEST(LzmaPayload, EndMarkerBeforeTheStatedSizeEndsTheOutput) {
    const Bytes data = sampleDocument(1000);
    // The header now claims 5000 bytes while the content ends after 1000. The marker wins: the
    // call succeeds and reports the shorter length.
    const Outcome o = run(lzmaUncompress, withUnpackedSize(lzmaPayload(data), 5000), 5000);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, data);
}

TEST(LzmaPayload, ResultTableOfBothEntryPoints) {
    const Bytes data = sampleDocument(5000);
    const Bytes payload = lzmaPayload(data);
    Bytes badProperties = payload;
    // LZMA packs its properties as (pb * 5 + lp) * 9 + lc, with pb and lp up to 4 and lc up to 8.
    // The highest valid byte is therefore (4 * 5 + 4) * 9 + 8 = 224, and 225 is the first invalid
    // one.
    badProperties[0] = 225;
    Bytes corrupt = payload;
    corrupt[9] = 0x80;  // the range coder's first byte must be 0

    struct Case {
        const char* what;
        Bytes in;
        int capacity;
        int lzmaResult, lzmaOutLength, autoResult, autoOutLength;
    };
    // The rows also fix the order of the checks: a stated size of 6000 together with a bad
    // properties byte gives 4, not 5, from the direct call. A refusal for size still reports the
    // size wanted, limited to INT_MAX where an int cannot hold it.
    const Case cases[] = {
        {"shorter than the header", Bytes(payload.begin(), payload.begin() + 8), 5000, 3,
         kUnchanged, 5, 0},
        {"negative capacity", payload, -1, 3, kUnchanged, 3, kUnchanged},
        {"unpacked size 0", withUnpackedSize(Bytes(payload.begin(), payload.begin() + 9), 0), 5000,
         2, kUnchanged, 4, 0},
        {"exactly the capacity", payload, 5000, 0, 5000, 0, 5000},
        {"one byte above the capacity", payload, 4999, 4, 5000, 6, 5000},
        {"size of 2^31", withUnpackedSize(payload, 0x80000000u), 5000, 4, INT_MAX, 6, INT_MAX},
        {"largest size", withUnpackedSize(payload, 0xFFFFFFFFu), 5000, 4, INT_MAX, 6, INT_MAX},
        {"size checked before properties", withUnpackedSize(badProperties, 6000), 5000, 4, 6000, 5,
         0},
        {"properties byte 225", badProperties, 5000, 5, kUnchanged, 5, 0},
        {"dictionary of 2 MiB", lzmaPayload(data, true, 2 << 20), 5000, 6, kUnchanged, 5, 0},
        {"header without data", Bytes(payload.begin(), payload.begin() + 9), 5000, 1, 0, 4, 0},
        {"truncated stream", Bytes(payload.begin(), payload.begin() + payload.size() / 2), 5000, 1,
         0, 4, 0},
        {"corrupt stream", corrupt, 5000, 1, 0, 4, 0},
    };
    for (const auto& c : cases) {
        const Outcome direct = run(lzmaUncompress, c.in, c.capacity);
        EXPECT_EQ(direct.result, c.lzmaResult) << c.what;
        EXPECT_EQ(direct.outLength, c.lzmaOutLength) << c.what;
        const Outcome automatic = run(autoUncompress, c.in, c.capacity);
        EXPECT_EQ(automatic.result, c.autoResult) << c.what;
        EXPECT_EQ(automatic.outLength, c.autoOutLength) << c.what;
    }
}

TEST(ZlibPayload, ResultTableOfBothEntryPoints) {
    const Bytes data = sampleDocument(20000);
    const Bytes stream = zlibPayload(data);
    Bytes badChecksum = stream;
    // A zlib stream ends with its Adler-32 checksum, so this flips one bit of the check and leaves
    // the compressed data intact.
    badChecksum.back() ^= 1;
    const int size = static_cast<int>(stream.size());

    struct Case {
        const char* what;
        Bytes in;
        int capacity;
        int inLength;
        int zlibResult, zlibOutLength, autoResult, autoOutLength;
    };
    // Unlike the LZMA decoder, this one needs a byte more than the content: 20001 succeeds, 20000
    // gives 4. The capacity must also reach the input's length: size - 1 gives 3 with the length
    // unwritten, while size itself gets as far as 4.
    const Case cases[] = {
        {"a byte to spare", stream, 20001, kWholeInput, 0, 20000, 0, 20000},
        {"exactly the capacity", stream, 20000, kWholeInput, 4, 0, 6, 0},
        {"far too small", stream, size, kWholeInput, 4, 0, 6, 0},
        {"empty input", stream, 0, 0, 0, 0, 0, 0},
        {"empty document", zlibPayload({}), 8, kWholeInput, 0, 0, 0, 0},
        {"capacity below the input", stream, size - 1, kWholeInput, 3, kUnchanged, 3, kUnchanged},
        {"negative length", stream, 20001, -1, 3, kUnchanged, 3, kUnchanged},
        {"bare header", Bytes(stream.begin(), stream.begin() + 2), 20001, kWholeInput, 2, 0, 5, 0},
        {"truncated", Bytes(stream.begin(), stream.begin() + size / 2), 20001, kWholeInput, 2, 0, 5,
         0},
        {"trailer missing", Bytes(stream.begin(), stream.end() - 4), 20001, kWholeInput, 2, 0, 5,
         0},
        {"checksum wrong", badChecksum, 20001, kWholeInput, 2, 0, 5, 0},
        {"not a zlib stream", randomBytes(100, 3), 20001, kWholeInput, 2, 0, 5, 0},
    };
    for (const auto& c : cases) {
        const Outcome direct = run(zlibUncompress, c.in, c.capacity, c.inLength);
        EXPECT_EQ(direct.result, c.zlibResult) << c.what;
        EXPECT_EQ(direct.outLength, c.zlibOutLength) << c.what;
        if (direct.result == 0) {
            EXPECT_EQ(direct.out, Bytes(data.begin(), data.begin() + direct.outLength)) << c.what;
        }
        const Outcome automatic = run(autoUncompress, c.in, c.capacity, c.inLength);
        EXPECT_EQ(automatic.result, c.autoResult) << c.what;
        EXPECT_EQ(automatic.outLength, c.autoOutLength) << c.what;
    }
}

TEST(Decompressors, NullPointersLeaveTheLengthAlone) {
    const Bytes in = zlibPayload(sampleDocument(100));
    Bytes out(200);
    // The sentinel is compared after all three calls, so a write to the length by either of the
    // first two would show.
    for (const Decompressor decompress : {lzmaUncompress, zlibUncompress, autoUncompress}) {
        int outLength = kUnchanged;
        EXPECT_EQ(decompress(nullptr, 10, out.data(), 200, &outLength), -1);
        EXPECT_EQ(decompress(in.data(), 10, nullptr, 200, &outLength), -1);
        EXPECT_EQ(decompress(in.data(), 10, out.data(), 200, nullptr), -1);
        EXPECT_EQ(outLength, kUnchanged);
    }
}

constexpr int kMiB = 1 << 20;

TEST(ZlibPayload, CompressedInputAbove64MiBIsRefused) {
    // Stored blocks: the stream is a little longer than its 64 MiB of content.
    const Bytes stream = zlibPayload(Bytes(64 * kMiB, 0), 0);
    ASSERT_GT(stream.size(), 64u * kMiB);
    // Leaves a byte to spare over both the stream and its content, so neither capacity rule
    // applies and the refusal comes from the input's size.
    const int capacity = static_cast<int>(stream.size()) + 1;
    EXPECT_EQ(run(zlibUncompress, stream, capacity).result, 3);
    const Outcome automatic = run(autoUncompress, stream, capacity);
    EXPECT_EQ(automatic.result, 5);
    EXPECT_EQ(automatic.outLength, 0);
}

// 100 MiB of a pattern whose period does not divide the 64 MiB chunks, deflated on the fly.
Bytes largeStream(int size) {
    // Blocks of 1 MiB are fed one by one, so the plain content is never held whole. The size
    // should be a multiple of 1 MiB, because each round feeds a full block.
    Bytes block(kMiB);
    z_stream z{};
    deflateInit(&z, 1);
    Bytes out;
    Bytes chunk(4 * kMiB);
    for (int offset = 0; offset < size; offset += kMiB) {
        // The pattern runs on across blocks. At 64 MiB it stands at 67108864 % 251 = 249, not 0,
        // so a chunk repeated or misplaced breaks the sequence.
        for (int i = 0; i < kMiB; ++i) block[i] = static_cast<uint8_t>((offset + i) % 251);
        z.next_in = block.data();
        z.avail_in = kMiB;
        const int flush = offset + kMiB >= size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled chunk may mean that more output is pending, so deflate runs again.
        // Once it leaves room, the block has been consumed and can be overwritten.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.insert(out.end(), chunk.data(), z.next_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

TEST(ZlibPayload, OutputBeyondOneChunk) {
    const int size = 100 * kMiB;
    const Bytes stream = largeStream(size);

    // 80 MiB lies between one 64 MiB chunk and the whole content, so the buffer runs out beyond
    // the first chunk; the length must still be 0.
    const Outcome tooSmall = run(zlibUncompress, stream, 80 * kMiB);
    EXPECT_EQ(tooSmall.result, 4);
    EXPECT_EQ(tooSmall.outLength, 0);

    const Outcome whole = run(zlibUncompress, stream, size + 1);
    ASSERT_EQ(whole.result, 0);
    // Has to stop the test on a mismatch, because the loop below reads size bytes of the output.
    ASSERT_EQ(whole.outLength, size);
    bool patternIntact = true;
    for (int i = 0; i < size && patternIntact; ++i) patternIntact = whole.out[i] == i % 251;
    EXPECT_TRUE(patternIntact);
}

}  // namespace
