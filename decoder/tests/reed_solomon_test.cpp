/*
 * Tests the Reed-Solomon block decoder, the stream de-interleaver and the single-codeword routines
 * against an independent reference codec. A typical test encodes random data with FecCode, damages
 * the word within or beyond what the parity can repair, runs ECCDecode through eccDecode and
 * compares the result with the data sent. The position-based routines keep their syndromes between
 * calls, so rsSyndromes has to run before rsSyndromeWeight or rsDecodeCodeword. Random generators
 * have fixed seeds, so a failing pattern comes back on the next run.
 */
#include "reed_solomon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "fec_reference.h"
#include "vexeldec.h"

namespace {

using vexel::testing::FecCode;
using Bytes = std::vector<uint8_t>;

// A codeword is n bytes long, the first n - nParity of them data and the rest parity.
struct Code {
    int n;
    int nParity;
};

// The header code and body codes of several block lengths and strengths.
const Code kCodes[] = {{24, 12}, {100, 10}, {120, 24}, {160, 41}, {200, 70}, {255, 50}, {255, 127}};

Bytes randomBytes(std::mt19937& rng, size_t count) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(byte(rng));
    return bytes;
}

// An error costs two parity bytes to repair and an erasure one, so a word is repairable while 2 *
// errors + erasures <= nParity.
struct Damage {
    int errors;
    int erasures;
};

// Errors change their byte; erasures are marked and given a random value (possibly the same).
void applyDamage(uint8_t* word, uint8_t* erasureMap, int n, Damage damage, std::mt19937& rng) {
    // Taking damage from a shuffled list of offsets keeps the places distinct, so an error and an
    // erasure cannot fall on the same byte. The sum of both counts must not exceed n.
    std::vector<int> offsets(n);
    std::iota(offsets.begin(), offsets.end(), 0);
    std::shuffle(offsets.begin(), offsets.end(), rng);
    std::uniform_int_distribution<int> nonZero(1, 255);
    // XOR with a non-zero value is certain to change the byte, so the error count is exact.
    for (int i = 0; i < damage.errors; ++i) word[offsets[i]] ^= static_cast<uint8_t>(nonZero(rng));
    for (int i = damage.errors; i < damage.errors + damage.erasures; ++i) {
        // The value runs from 0 to 254 and may equal the old byte, which makes the mark a false
        // alarm the decoder must tolerate.
        word[offsets[i]] = static_cast<uint8_t>(nonZero(rng) - 1);
        erasureMap[offsets[i]] = 1;
    }
}

struct Decoded {
    int result;
    int outLen;
    Bytes out;
};

// Runs ECCDecode on as many whole codewords as the input holds. An empty erasure map means no
// erasure information: the flag is 0 and the map pointer null.
Decoded eccDecode(const Bytes& in, const Bytes& erasureMap, Code code, int padBytes = 0) {
    const int blocks = static_cast<int>(in.size()) / code.n;
    // The -1 values and the 0xEE fill are markers that let a test tell what the decoder left
    // untouched.
    Decoded d{-1, -1, Bytes(blocks * (code.n - code.nParity), 0xEE)};
    d.result =
        ECCDecode(in.data(), static_cast<int>(in.size()), padBytes, static_cast<uint8_t>(code.n),
                  static_cast<uint8_t>(code.nParity), erasureMap.empty() ? 0 : 1,
                  erasureMap.empty() ? nullptr : erasureMap.data(), d.out.data(), &d.outLen);
    return d;
}

// A budget inside 2 * errors + erasures <= nParity: the extremes first, then random ones.
Damage budgetWithinBound(int trial, int nParity, std::mt19937& rng) {
    // Trial 0 spends all parity on erasures. Trial 1 spends it on errors, with one erasure for an
    // odd remainder: 41 parity bytes give 20 errors and 1 erasure, 2 * 20 + 1 = 41.
    if (trial == 0) return {0, nParity};
    if (trial == 1) return {nParity / 2, nParity % 2};
    const int erasures = std::uniform_int_distribution<int>(0, nParity)(rng);
    // With 24 parity bytes and 7 erasures up to (24 - 7) / 2 = 8 errors are drawn, which costs 16
    // + 7 = 23.
    return {std::uniform_int_distribution<int>(0, (nParity - erasures) / 2)(rng), erasures};
}

// Walks the length of the first argument, so the second must be at least as long.
int differingBytes(const Bytes& a, const Bytes& b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST(ECCDecode, CorrectsEveryPatternWithinTheBoundLikeLibfec) {
    std::mt19937 rng(20261221);
    for (const Code code : kCodes) {
        const FecCode fec(code.n, code.nParity);
        const int blocks = 6;
        for (int trial = 0; trial < 8; ++trial) {
            Bytes data, received, erasureMap(blocks * code.n, 0);
            for (int b = 0; b < blocks; ++b) {
                const Bytes blockData = randomBytes(rng, fec.dataLength());
                data.insert(data.end(), blockData.begin(), blockData.end());
                Bytes word = fec.encode(blockData);
                // The running number over trials and blocks means the two extreme budgets hit the
                // first two codewords of trial 0, and the other codewords get random ones.
                const Damage damage = budgetWithinBound(trial * blocks + b, code.nParity, rng);
                applyDamage(word.data(), erasureMap.data() + b * code.n, code.n, damage, rng);
                // The damaged word is stored before the reference decoder repairs it in place
                // below.
                received.insert(received.end(), word.begin(), word.end());

                std::vector<int> erasureOffsets;
                for (int k = 0; k < code.n; ++k) {
                    if (erasureMap[b * code.n + k] != 0) erasureOffsets.push_back(k);
                }
                // The reference must repair the same pattern first. If this fails, the test's own
                // damage is at fault and not ECCDecode.
                ASSERT_GE(fec.decode(word.data(), erasureOffsets), 0);
                ASSERT_TRUE(std::equal(blockData.begin(), blockData.end(), word.begin()));
            }
            const Decoded d = eccDecode(received, erasureMap, code);
            ASSERT_EQ(d.result, 0) << "RS(" << code.n << "," << code.nParity << ") trial " << trial;
            EXPECT_EQ(d.outLen, blocks * fec.dataLength());
            EXPECT_EQ(d.out, data);
        }
    }
}

TEST(ECCDecode, BeyondTheBoundFailsOrLandsOnANearbyCodeword) {
    std::mt19937 rng(7);
    for (const Code code : kCodes) {
        const FecCode fec(code.n, code.nParity);
        int failures = 0;
        for (int trial = 0; trial < 40; ++trial) {
            // Half errors only, half a mix; always more than the parity can repair.
            const int erasures =
                trial % 2 == 0 ? 0 : std::uniform_int_distribution<int>(0, code.nParity)(rng);
            // Always at least one error too many: with 10 parity bytes and 3 erasures the least is
            // 3 + 1 = 4 errors, costing 8 + 3 = 11.
            const int errors =
                (code.nParity - erasures) / 2 + 1 + std::uniform_int_distribution<int>(0, 3)(rng);
            // applyDamage needs that many distinct offsets out of n and would read past its list
            // otherwise.
            if (errors + erasures > code.n) continue;
            const Bytes blockData = randomBytes(rng, fec.dataLength());
            Bytes word = fec.encode(blockData), erasureMap(code.n, 0);
            applyDamage(word.data(), erasureMap.data(), code.n, {errors, erasures}, rng);

            const Decoded d = eccDecode(word, erasureMap, code);
            ASSERT_TRUE(d.result == 0 || d.result == 4) << d.result;
            if (d.result == 4) {
                ++failures;
                // The output length is reported in full even when decoding fails, so a caller has
                // to look at the result code and not at the length.
                EXPECT_EQ(d.outLen, fec.dataLength());
                continue;
            }
            // A miscorrection must still be a codeword no further than nParity bytes away.
            const Bytes decodedWord = fec.encode(d.out);
            // A decoder that fills erasures and corrects errors within the bound changes at most
            // nParity bytes, so a wrong answer further away than that cannot come from a legal
            // correction.
            EXPECT_LE(differingBytes(decodedWord, word), code.nParity);
            // Without erasures a code this strong practically never miscorrects.
            EXPECT_FALSE(erasures == 0 && code.nParity >= 24)
                << "RS(" << code.n << "," << code.nParity << ") " << errors << " errors";
        }
        // Words past the bound must be refused at least sometimes for each code.
        EXPECT_GT(failures, 0);
    }
}

// A shortened received word whose syndromes are those of one error at a position beyond the
// codeword: the tail of a full-length codeword whose only non-zero data byte is there.
Bytes wordWithErrorOutside(Code code, int position, uint8_t magnitude) {
    // Positions count from the end of the word, so position p sits at index 254 - p of the full
    // 255 bytes. The position must be at least n, or the byte would survive the cut: for n = 24,
    // position 24 is index 230 and the kept tail starts at 231. It must also be at least nParity
    // to fall among the data bytes.
    const FecCode full(255, code.nParity);
    Bytes data(full.dataLength(), 0);
    data[254 - position] = magnitude;
    const Bytes codeword = full.encode(data);
    return Bytes(codeword.end() - code.n, codeword.end());
}

TEST(ECCDecode, ErrorLocatedOutsideTheShortenedCodewordFails) {
    struct Case {
        Code code;
        int position;
    };
    // Positions 24 and 200 are the first ones past their codeword and 254 is the last a 255-byte
    // word has, so both edges of the forbidden range are tried.
    const Case cases[] = {{{24, 12}, 24}, {{24, 12}, 254}, {{100, 10}, 180}, {{200, 70}, 200}};
    for (const auto& c : cases) {
        const Bytes word = wordWithErrorOutside(c.code, c.position, 0x5A);
        vexel::rsSyndromes(word, c.code.nParity);
        // A single error contributes a non-zero value to each syndrome, so the full weight
        // confirms the word was built as intended.
        ASSERT_EQ(vexel::rsSyndromeWeight(c.code.nParity), c.code.nParity);
        EXPECT_EQ(eccDecode(word, {}, c.code).result, 4) << c.code.n << " " << c.position;
    }
}

TEST(ECCDecode, FailureInAMiddleCodewordKeepsTheCodewordsBeforeIt) {
    const Code header{24, 12};
    const FecCode fec(header.n, header.nParity);
    enum class Break { TooManyErasures, ErrorOutside };
    for (const Break kind : {Break::TooManyErasures, Break::ErrorOutside}) {
        std::mt19937 rng(3);
        Bytes data, received, erasureMap(10 * header.n, 0);
        for (int b = 0; b < 10; ++b) {
            const Bytes blockData = randomBytes(rng, fec.dataLength());
            data.insert(data.end(), blockData.begin(), blockData.end());
            Bytes word = fec.encode(blockData);
            uint8_t* map = erasureMap.data() + b * header.n;
            // Nine codewords carry repairable damage, 2 * 2 + 3 = 7 of 12 parity bytes. Only
            // codeword 3 is beyond repair.
            if (b != 3) {
                applyDamage(word.data(), map, header.n, {2, 3}, rng);
            } else if (kind == Break::TooManyErasures) {
                // The real error is needed: marks alone on an error-free codeword are ignored, as
                // ErasureMarksOnAnErrorFreeCodewordChangeNothing shows, and this codeword would
                // then decode.
                applyDamage(word.data(), map, header.n, {1, 0}, rng);
                std::fill_n(map, header.nParity + 1, 1);
            } else {
                word = wordWithErrorOutside(header, 100, 0x33);
            }
            received.insert(received.end(), word.begin(), word.end());
        }
        const Decoded d = eccDecode(received, erasureMap, header);
        EXPECT_EQ(d.result, 4);
        EXPECT_EQ(d.outLen, 10 * fec.dataLength());
        // Codewords 0 to 2 give 36 good bytes. Everything after them keeps the fill, including the
        // repairable codewords 4 to 9, so decoding stops at the first failure.
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 3 * fec.dataLength(), d.out.begin()));
        EXPECT_TRUE(std::all_of(d.out.begin() + 3 * fec.dataLength(), d.out.end(),
                                [](uint8_t b) { return b == 0xEE; }));
    }
}

TEST(ECCDecode, ErasureMarksOnAnErrorFreeCodewordChangeNothing) {
    const Code code{24, 12};
    const FecCode fec(code.n, code.nParity);
    std::mt19937 rng(11);
    const Bytes data = randomBytes(rng, fec.dataLength());
    const Bytes word = fec.encode(data);
    // The last count, 17 marks, exceeds the 12 parity bytes and still succeeds, because a word
    // with zero syndromes needs no repair.
    for (int marks : {1, code.nParity, code.nParity + 5}) {
        Bytes erasureMap(code.n, 0);
        std::fill_n(erasureMap.begin() + 2, marks, 1);
        const Decoded d = eccDecode(word, erasureMap, code);
        EXPECT_EQ(d.result, 0) << marks;
        EXPECT_EQ(d.out, data) << marks;
    }
}

TEST(ECCDecode, BlockCountingAndFillerBytes) {
    std::mt19937 rng(5);
    {  // No parity: every codeword is data; the bytes after the last whole block are ignored.
        const Bytes in = randomBytes(rng, 35);
        // 35 bytes hold three whole blocks of 10. The reported length is 30 - 4 = 26, yet all 30
        // bytes are written, so the output buffer must have room for the filler as well.
        const Decoded d = eccDecode(in, {}, {10, 0}, 4);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.outLen, 26);
        EXPECT_EQ(d.out, Bytes(in.begin(), in.begin() + 30));
    }
    {  // Header codewords with a damaged trailing fragment and filler bytes.
        const Code code{24, 12};
        const FecCode fec(code.n, code.nParity);
        Bytes in, data;
        for (int b = 0; b < 3; ++b) {
            const Bytes blockData = randomBytes(rng, 12);
            data.insert(data.end(), blockData.begin(), blockData.end());
            const Bytes word = fec.encode(blockData);
            in.insert(in.end(), word.begin(), word.end());
        }
        // 23 bytes are one short of a codeword, so the fragment must be dropped instead of decoded
        // or refused.
        in.resize(in.size() + 23, 0x77);
        in[5] ^= 0x40;
        const Decoded d = eccDecode(in, {}, code, 5);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.outLen, 3 * 12 - 5);
        EXPECT_EQ(d.out, data);
    }
}

TEST(ECCDecode, RejectsArgumentsOutsideTheContractWithoutWriting) {
    const Bytes in(48, 0), map(48, 0);
    struct Case {
        const char* what;
        bool inNull, outNull, outLenNull, mapNull;
        uint8_t useErasures;
        int inLen, padBytes, n, nParity, expected;
    };
    // Missing pointers give 1 and numbers out of range give 3. A null erasure map counts as
    // missing only while the erasure flag is set. The limits are tight: parity 127 is accepted in
    // kCodes and 128 is refused here.
    const Case cases[] = {
        {"in null", true, false, false, false, 0, 48, 0, 24, 12, 1},
        {"out null", false, true, false, false, 0, 48, 0, 24, 12, 1},
        {"outLen null", false, false, true, false, 0, 48, 0, 24, 12, 1},
        {"erasures without map", false, false, false, true, 1, 48, 0, 24, 12, 1},
        {"n 0", false, false, false, false, 0, 48, 0, 0, 0, 3},
        {"parity equal to n", false, false, false, false, 0, 48, 0, 24, 24, 3},
        {"parity above 127", false, false, false, false, 0, 48, 0, 255, 128, 3},
        {"input shorter than n", false, false, false, false, 0, 23, 0, 24, 12, 3},
        {"filler reaching n", false, false, false, false, 0, 48, 24, 24, 12, 3},
        {"negative filler", false, false, false, false, 0, 48, -1, 24, 12, 3},
    };
    for (const auto& c : cases) {
        Bytes out(256, 0xEE);
        // An impossible length and the 0xEE fill show below that a refused call leaves both
        // outputs alone.
        int outLen = -77;
        const int result = ECCDecode(
            c.inNull ? nullptr : in.data(), c.inLen, c.padBytes, static_cast<uint8_t>(c.n),
            static_cast<uint8_t>(c.nParity), c.useErasures, c.mapNull ? nullptr : map.data(),
            c.outNull ? nullptr : out.data(), c.outLenNull ? nullptr : &outLen);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(outLen, -77) << c.what;
        EXPECT_EQ(out, Bytes(256, 0xEE)) << c.what;
    }
}

TEST(ECCDeInterleave, GathersCodewordsFromTheStream) {
    const Bytes stream{1, 2, 3, 4, 5, 6, 7};
    // Both totals hold two whole codewords of 3, so codeword 0 takes bytes 0, 2, 4 and codeword 1
    // takes bytes 1, 3, 5. With a total of 7 the last byte is left out.
    for (int total : {6, 7}) {
        Bytes out(7, 0xEE);
        EXPECT_EQ(ECCDeInterleave(stream.data(), total, 3, out.data()), 0);
        EXPECT_EQ(out, (Bytes{1, 3, 5, 2, 4, 6, 0xEE})) << total;
    }
    Bytes out(7, 0xEE);
    EXPECT_EQ(ECCDeInterleave(nullptr, 6, 3, out.data()), 1);
    EXPECT_EQ(ECCDeInterleave(stream.data(), 6, 3, nullptr), 1);
    EXPECT_EQ(ECCDeInterleave(stream.data(), 6, 0, out.data()), 1);
    EXPECT_EQ(out, Bytes(7, 0xEE));
}

TEST(ECCDeInterleave, SpreadsABurstOverTheBodyCodewords) {
    const Code code{100, 10};
    const FecCode fec(code.n, code.nParity);
    const int blocks = 8;
    std::mt19937 rng(9);
    Bytes data, codewords;
    for (int b = 0; b < blocks; ++b) {
        const Bytes blockData = randomBytes(rng, fec.dataLength());
        data.insert(data.end(), blockData.begin(), blockData.end());
        const Bytes word = fec.encode(blockData);
        codewords.insert(codewords.end(), word.begin(), word.end());
    }
    Bytes stream(codewords.size());
    for (int i = 0; i < blocks; ++i) {
        // The inverse of the gathering under test: byte j of codeword i goes to place i + j *
        // blocks, so neighbours in the stream belong to different codewords.
        for (int j = 0; j < code.n; ++j) stream[i + j * blocks] = codewords[i * code.n + j];
    }
    // 40 bytes over 8 codewords is the most that 10 parity bytes can repair without erasures, 2 *
    // 5 = 10.
    for (int k = 300; k < 340; ++k) stream[k] ^= 0xA5;  // five bytes of every codeword

    Bytes gathered(stream.size());
    ASSERT_EQ(
        ECCDeInterleave(stream.data(), static_cast<int>(stream.size()), code.n, gathered.data()),
        0);
    const Decoded d = eccDecode(gathered, {}, code);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.out, data);
}

TEST(CodewordDecoder, WorksOnPositionsWithTheCallerCheckingAgain) {
    const Code code{120, 24};
    const FecCode fec(code.n, code.nParity);
    std::mt19937 rng(13);
    const Bytes sent = fec.encode(randomBytes(rng, fec.dataLength()));

    vexel::rsSyndromes(sent, code.nParity);
    EXPECT_EQ(vexel::rsSyndromeWeight(code.nParity), 0);

    Bytes word = sent;
    word[0] ^= 1;       // position 119
    word[50] = 0;       // position 69, erased
    word[119] ^= 0xFF;  // position 0
    // The syndromes have to be computed again after each change to the word, because the weight
    // and the decoder work from the stored ones.
    vexel::rsSyndromes(word, code.nParity);
    EXPECT_GT(vexel::rsSyndromeWeight(code.nParity), 0);
    const std::vector<int> erasedPositions{69};
    // Positions count from the last byte, so index 50 of 120 is position 119 - 50 = 69. Repair
    // happens in place, and two errors with one erasure cost 5 of 24.
    ASSERT_EQ(vexel::rsDecodeCodeword(word, code.nParity, erasedPositions), 0);
    EXPECT_EQ(word, sent);
    // A result of 0 is not taken as proof: the caller recomputes the syndromes and expects them
    // all to vanish.
    vexel::rsSyndromes(word, code.nParity);
    EXPECT_EQ(vexel::rsSyndromeWeight(code.nParity), 0);

    word = sent;
    word[3] ^= 9;
    vexel::rsSyndromes(word, code.nParity);
    std::vector<int> tooMany(code.nParity + 1);
    // Positions 10 to 34 are 25 erasures, one more than the parity can fill.
    std::iota(tooMany.begin(), tooMany.end(), 10);
    EXPECT_EQ(vexel::rsDecodeCodeword(word, code.nParity, tooMany), 1);
}

}  // namespace
