// The generated-image decoder on pictures drawn by the test kit's encoder in the library's own
// clean layout.
#include "synth_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "compression.h"
#include "library_layout.h"
#include "library_state.h"
#include "render.h"
#include "stamp_encoder.h"
#include "vexeldec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Width of the blank border. It goes to the renderer and is also added to layout coordinates
// whenever a test draws on the finished picture, so both uses must agree.
constexpr int kQuiet = 10;

Bytes textPayload(size_t length, uint32_t seed) {
    // Text-like bytes: compressible, but not trivially.
    static const std::string words[] = {"stamp ", "module ",  "header ", "block ", "<doc>",
                                        "</doc>", "payload ", "0123 ",   "\n"};
    // The raw output of this generator is fixed by the C++ standard, so a given seed yields the
    // same payload on every platform.
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < length) {
        const std::string& w = words[rng() % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
    }
    // The loop may overshoot by part of a word, and the cut brings the payload to the exact
    // length.
    out.resize(length);
    return out;
}

// Draws the 2 x 2 shape of a value in the top-left corner of a d x d cell on paper.
void drawValue(stampgen::Picture& picture, int x, int y, int d, int value) {
    // Indexed by value, row and column. Value 0 is ink at top left and bottom right. No entry is
    // all ink or all paper, which is what lets blotModule make a cell that reads as nothing.
    static constexpr bool ink[8][2][2] = {{{1, 0}, {0, 1}}, {{0, 1}, {1, 0}}, {{0, 0}, {1, 1}},
                                          {{0, 1}, {0, 1}}, {{1, 1}, {1, 0}}, {{1, 1}, {0, 1}},
                                          {{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}};
    // Clearing the whole cell first removes the ink of the value drawn there before; otherwise the
    // two shapes would merge.
    picture.fill(x, y, x + d, y + d, stampgen::kPaper);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            if (ink[value][r][c]) picture.set(x + c, y + r, stampgen::kInk);
}

// An encoded stamp together with its rendered picture. The encoded side stays as made while tests
// draw on the picture, so it remains the reference for what a clean reading would give.
struct Stamp {
    stampgen::EncodedStamp encoded;
    stampgen::Picture picture;

    // The document must fit one stamp, because only the first one is kept. The customer and
    // application codes set here are the ones the round trip expects back.
    static Stamp make(const Bytes& payload, int headerType, int codeType,
                      stampgen::Compression compression, int parityIndex = 3) {
        stampgen::StampOptions o;
        o.rules = stampgen::Rules::Library;
        o.headerType = headerType;
        o.codeType = codeType;
        o.compression = compression;
        o.parityIndex = parityIndex;
        o.customerCode = 0x123;
        o.applicationCode = 195;
        Stamp s;
        s.encoded = stampgen::encodeDocument(payload, o).at(0);
        stampgen::RenderOptions r;
        r.layout = stampgen::Layout::Library;
        r.quietUnits = kQuiet;
        s.picture = stampgen::renderStamp(s.encoded, r).picture;
        return s;
    }

    bool colour() const { return picture.channels() == 3; }
    stampgen::LibraryGeometry geometry() const { return stampgen::LibraryGeometry::of(encoded); }

    // Redraws body module k (row by row) as `value`.
    void redrawModule(int k, int value) {
        // Modules run row by row: with 128 columns, module 130 is column 2 of row 1. The border is
        // added because the geometry counts from the stamp itself.
        const auto g = geometry();
        drawValue(picture, kQuiet + g.cellX(k % encoded.cols), kQuiet + g.cellY(k / encoded.cols),
                  g.cell, value);
    }

    // Damages body module k so that the block code has to correct it.
    void damageModule(int k) {
        // Code type 6 needs gentler damage than a blot. A byte whose parity bit does not match
        // fails the whole decode, as CodeType6ParityBitMustMatch shows, before any correction
        // could help.
        if (encoded.options.codeType == 6) {
            // Two bits of the low module of a byte: its parity bit still matches.
            k -= k % 3;
            // k was moved to the first of the byte's three modules, for example from 17 to 15.
            // Flipping bits 0 and 1 together changes the data but keeps the parity even or odd as
            // it was.
            redrawModule(k, encoded.modules[k] ^ 3);
        } else {
            blotModule(k);
        }
    }

    // Ink over the whole 2 x 2 block of body module k: it matches no cell pattern.
    void blotModule(int k) {
        const auto g = geometry();
        const int x = kQuiet + g.cellX(k % encoded.cols), y = kQuiet + g.cellY(k / encoded.cols);
        picture.fill(x, y, x + 2, y + 2, stampgen::kInk);
    }

    // The 1 MiB buffer is far larger than the test payloads, so capacity does not decide these
    // results. The other outputs are passed through as the caller set them, which lets a test see
    // whether a failed decode changed them.
    int decode(Bytes& out, int& length, int& customer, uint8_t& application, int debug = 0) const {
        out.assign(1 << 20, 0);
        return SynthDecodeVexel(picture.pixels().data(), picture.width(), picture.height(),
                                colour() ? 1 : 0, out.data(), static_cast<int>(out.size()), &length,
                                &customer, &application, debug);
    }
};

struct RoundTrip {
    int headerType;
    int codeType;
    stampgen::Compression compression;
};

std::string describe(const RoundTrip& c) {
    return "header type " + std::to_string(c.headerType) + ", code type " +
           std::to_string(c.codeType) + ", " + stampgen::compressionName(c.compression);
}

// Pairs both header types with code types 0, 1, 6 and 7, adds code type 2 under header type 6, and
// mixes stored with compressed payloads.
const RoundTrip kRoundTrips[] = {
    {6, 0, stampgen::Compression::None}, {6, 0, stampgen::Compression::Lzma},
    {6, 1, stampgen::Compression::None}, {6, 1, stampgen::Compression::Zlib},
    {6, 6, stampgen::Compression::None}, {6, 6, stampgen::Compression::Lzma},
    {7, 0, stampgen::Compression::Lzma}, {7, 0, stampgen::Compression::None},
    {7, 1, stampgen::Compression::None}, {7, 1, stampgen::Compression::Lzma},
    {7, 6, stampgen::Compression::Zlib}, {7, 6, stampgen::Compression::None},
    {6, 2, stampgen::Compression::Lzma}, {6, 7, stampgen::Compression::None},
    {7, 7, stampgen::Compression::Lzma},
};

TEST(SynthDecodeVexel, RoundTripsGeneratedStamps) {
    const Bytes payload = textPayload(1500, 7);
    for (const RoundTrip& c : kRoundTrips) {
        const Stamp s = Stamp::make(payload, c.headerType, c.codeType, c.compression);
        Bytes out;
        int length = -1, customer = -1;
        uint8_t application = 0;
        ASSERT_EQ(s.decode(out, length, customer, application), 0) << describe(c);
        // The length is asserted before the bytes, since the buffer is much longer than the
        // payload and the comparison alone would not notice extra output.
        ASSERT_EQ(length, static_cast<int>(payload.size())) << describe(c);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), out.begin())) << describe(c);
        EXPECT_EQ(customer, 0x123) << describe(c);
        EXPECT_EQ(application, 195) << describe(c);
    }
}

TEST(SynthDecodeVexel, CorrectsDamagedCells) {
    const Bytes payload = textPayload(1200, 8);
    for (const RoundTrip& c : kRoundTrips) {
        Stamp s = Stamp::make(payload, c.headerType, c.codeType, c.compression);
        // A few damaged modules spread over the body (the interleaving spreads them over the
        // blocks) and two header cells drawn as another value.
        const int modules = s.encoded.dataModules;
        // The step spreads about nine hits over the body: 900 modules give a step of 100 and hits
        // at 5, 105 and so on up to 805. The body needs at least 9 modules, or the step would be 0
        // and the loop endless.
        for (int k = 5; k < modules; k += modules / 9) s.damageModule(k);
        // The header is 24 bytes read as 96 cells of two bits, so cells 3 and 60 lie in different
        // bytes and the header code has two byte errors to repair. Adding 1 modulo 4 gives a valid
        // but different value, for example 3 becomes 0.
        const auto header = stampgen::symbolsOfBytes(s.encoded.word);
        for (const int m : {3, 60})
            drawValue(s.picture, kQuiet + 8 + 4 * m, kQuiet + 8, 4, (header[m] + 1) % 4);
        Bytes out;
        int length = -1, customer = -1;
        uint8_t application = 0;
        ASSERT_EQ(s.decode(out, length, customer, application), 0) << describe(c);
        ASSERT_EQ(length, static_cast<int>(payload.size())) << describe(c);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), out.begin())) << describe(c);
    }
}

TEST(SynthDecodeVexel, TooMuchDamageFails) {
    const Bytes payload = textPayload(600, 9);
    Stamp s = Stamp::make(payload, 6, 1, stampgen::Compression::None, 0);
    // Every second module is unreadable, spread evenly so that no block is spared, and far more
    // than the parity chosen by index 0 can repair.
    for (int k = 0; k < s.encoded.dataModules; k += 2) s.blotModule(k);
    Bytes out;
    int length = -1, customer = -1;
    uint8_t application = 0;
    EXPECT_EQ(s.decode(out, length, customer, application), 2);
    // A failed decode leaves the length as the caller set it.
    EXPECT_EQ(length, -1);
}

TEST(SynthDecodeVexel, CodeType6ParityBitMustMatch) {
    const Bytes payload = textPayload(500, 10);
    Stamp s = Stamp::make(payload, 6, 6, stampgen::Compression::None);
    // Bit 2 of the third module of a byte is the byte's parity bit alone.
    s.redrawModule(3 * 17 + 2, s.encoded.modules[3 * 17 + 2] ^ 4);
    Bytes out;
    int length = -1, customer = -1;
    uint8_t application = 0;
    EXPECT_EQ(s.decode(out, length, customer, application), 2);
}

TEST(SynthDecodeVexel, InflationCaps) {
    // A compressed payload may expand to 50 times its length, and on the retry to 250 times.
    struct Case {
        size_t zeros;
        double minimumRatio;
        int expected;
    };
    // The first document exceeds 50 times its compressed size and so succeeds only through the
    // retry. The second exceeds 250 times as well and must end in 8.
    for (const Case c : {Case{3000, 50, 0}, Case{30000, 250, 8}}) {
        Bytes document(c.zeros, 0);
        document.insert(document.end(), {'e', 'n', 'd'});
        const Stamp s = Stamp::make(document, 6, 1, stampgen::Compression::Lzma);
        const double ratio = static_cast<double>(document.size()) / s.encoded.payload.size();
        // Guards the test itself, as the outcome depends on how well the compressor did. For 3003
        // bytes the compressed payload must be at most 60 bytes, since 3003 / 60 is just over 50.
        ASSERT_GT(ratio, c.minimumRatio) << c.zeros;
        Bytes out(1 << 20, 0);
        int length = -1, customer = -1;
        uint8_t application = 0;
        // The buffer holds either document in full, so a refusal comes from the expansion limit
        // and not from the capacity.
        const int r = SynthDecodeVexel(
            s.picture.pixels().data(), s.picture.width(), s.picture.height(), 0, out.data(),
            static_cast<int>(out.size()), &length, &customer, &application, 0);
        EXPECT_EQ(r, c.expected) << c.zeros << " zeros, ratio " << ratio;
        if (c.expected == 0) {
            EXPECT_EQ(length, static_cast<int>(document.size()));
        }
    }
}

TEST(SynthDecodeVexel, ArgumentsAndPictureChecks) {
    const Bytes payload = textPayload(300, 11);
    const Stamp s = Stamp::make(payload, 6, 0, stampgen::Compression::None);
    const uint8_t* pic = s.picture.pixels().data();
    const int w = s.picture.width(), h = s.picture.height();
    Bytes out(4096, 0xAB);
    int length = -5, customer = -5;
    uint8_t application = 7;
    struct Case {
        const char* name;
        const uint8_t* picture;
        int width, height;
        uint8_t type;
        uint8_t* out;
        int capacity;
        int expected;
    };
    // Null pointers give -1 and values out of range give 3, while a payload that does not fit is
    // found during decoding and gives 2. With a capacity of 299 the 300-byte payload misses by a
    // single byte.
    const Case cases[] = {
        {"picture null", nullptr, w, h, 0, out.data(), 4096, -1},
        {"out null", pic, w, h, 0, nullptr, 4096, -1},
        {"narrow", pic, 27, h, 0, out.data(), 4096, 3},
        {"low", pic, w, 27, 0, out.data(), 4096, 3},
        {"no capacity", pic, w, h, 0, out.data(), 0, 3},
        {"type 3", pic, w, h, 3, out.data(), 4096, 3},
        {"type 2 does nothing", pic, w, h, 2, out.data(), 4096, 0},
        {"payload longer than out", pic, w, h, 0, out.data(), 299, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SynthDecodeVexel(c.picture, c.width, c.height, c.type, c.out, c.capacity, &length,
                                   &customer, &application, 0),
                  c.expected)
            << c.name;
    }
    // Holds for all the cases above, including type 2, which returns 0 without producing anything.
    // A result of 0 alone therefore does not prove that the outputs were set.
    EXPECT_EQ(length, -5);
    EXPECT_EQ(customer, -5);
    EXPECT_EQ(application, 7);
    EXPECT_EQ(out, Bytes(4096, 0xAB));
    EXPECT_EQ(SynthDecodeVexel(pic, w, h, 0, out.data(), 4096, nullptr, &customer, &application, 0),
              -1);

    // A 30 x 30 picture: too small for the corner search.
    Bytes small(900, 255);
    // Some dark pixels are needed, or the picture would be refused for being blank, which is the
    // next case.
    for (int i = 0; i < 900; i += 7) small[i] = 0;
    EXPECT_EQ(SynthDecodeVexel(small.data(), 30, 30, 0, out.data(), 4096, &length, &customer,
                               &application, 0),
              2);
    // Nothing dark at all.
    Bytes blank(static_cast<size_t>(w) * h, 255);
    EXPECT_EQ(SynthDecodeVexel(blank.data(), w, h, 0, out.data(), 4096, &length, &customer,
                               &application, 0),
              2);
}

TEST(SynthDecodeVexel, GreyHeaderCellsAreRefused) {
    // Header cells in grey 128 match no pattern: the header reads as 24 zero bytes, a valid
    // codeword without the format mark.
    const Bytes payload = textPayload(300, 12);
    Stamp s = Stamp::make(payload, 6, 0, stampgen::Compression::None);
    const stampgen::Rgb grey{128, 128, 128};
    // The header strip starts 8 pixels inside the stamp and is 96 cells of 4 x 4 pixels. Only ink
    // turns grey; the paper between stays as it is.
    for (int y = kQuiet + 8; y < kQuiet + 12; ++y)
        for (int x = kQuiet + 8; x < kQuiet + 8 + 4 * 96; ++x)
            if (s.picture.at(x, y).r == 0) s.picture.set(x, y, grey);
    Bytes out;
    int length = -1, customer = -1;
    uint8_t application = 0;
    EXPECT_EQ(s.decode(out, length, customer, application), 2);

    // The full decoder reports just 2, so the stages are run one by one to show that the picture
    // and its corners are fine and the header is what gets refused. Each stage needs the result of
    // the one before it.
    vexel::synth::WorkingPicture working;
    ASSERT_EQ(vexel::synth::prepareSyntheticImage(s.picture.pixels().data(), s.picture.width(),
                                                  s.picture.height(), false, &working),
              0);
    vexel::MarkerSet corners{};
    ASSERT_EQ(vexel::synth::findSyntheticBounds(working, &corners), 0);
    // The corners go round from the top left: right edge at index 1, bottom at 2, left edge at 3.
    // They span the whole working picture although the input has a border.
    EXPECT_EQ(corners[0].x, 0);
    EXPECT_EQ(corners[0].y, 0);
    EXPECT_EQ(corners[1].x, working.width - 1);
    EXPECT_EQ(corners[2].y, working.height - 1);
    EXPECT_EQ(corners[3].x, 0);
    vexel::synth::SyntheticHeader header;
    EXPECT_EQ(vexel::synth::readSyntheticHeader(working, corners, 0, &header), 5);
}

TEST(SynthDecodeVexel, HeaderTooLargeForThePictureIsRefusedBeforeTheBody) {
    // The header of a stamp with four times the payload pasted onto a small stamp.
    const Stamp small = Stamp::make(textPayload(300, 13), 6, 1, stampgen::Compression::None);
    const Stamp large = Stamp::make(textPayload(1200, 13), 6, 1, stampgen::Compression::None);
    // The header strip is copied pixel for pixel, which works only if it starts and ends at the
    // same places in both pictures.
    ASSERT_EQ(small.picture.width(), large.picture.width());
    stampgen::Picture mixed = small.picture;
    for (int y = kQuiet + 8; y < kQuiet + 12; ++y)
        for (int x = kQuiet + 8; x < kQuiet + 8 + 4 * 96; ++x)
            mixed.set(x, y, large.picture.at(x, y));

    vexel::synth::WorkingPicture working;
    ASSERT_EQ(vexel::synth::prepareSyntheticImage(mixed.pixels().data(), mixed.width(),
                                                  mixed.height(), false, &working),
              0);
    vexel::MarkerSet corners{};
    ASSERT_EQ(vexel::synth::findSyntheticBounds(working, &corners), 0);
    vexel::synth::SyntheticHeader header;
    // The pasted header is undamaged and passes its own error correction. What fails is its claim
    // of more modules than this picture can hold.
    EXPECT_EQ(vexel::synth::readSyntheticHeader(working, corners, 0, &header), 5);

    // The small stamp's own header passes.
    ASSERT_EQ(
        vexel::synth::prepareSyntheticImage(small.picture.pixels().data(), small.picture.width(),
                                            small.picture.height(), false, &working),
        0);
    ASSERT_EQ(vexel::synth::findSyntheticBounds(working, &corners), 0);
    EXPECT_EQ(vexel::synth::readSyntheticHeader(working, corners, 0, &header), 0);
    EXPECT_EQ(header.moduleCount, small.encoded.dataModules);
}

// Builds the 12 header data bytes by hand, without error correction, so parseHeader can be tested
// on values the encoder might not produce. Customer code, application code, lines and columns are
// fixed, and the test expects the same numbers in each good case.
std::array<uint8_t, 12> headerBytes(int headerType, int codeType, int numBlocks, int b9,
                                    int padding, int b11Low) {
    std::array<uint8_t, 12> b{};
    b[0] = 2;
    b[1] = static_cast<uint8_t>(headerType << 4 | codeType);
    b[2] = 0x45;
    b[3] = 0x93;  // customer 0x345, application low nibble 9
    // The block count is split over three bytes: its low four bits here, the next eight in byte 5
    // and the top four in byte 11. A count of 20 (0x14) gives 0x4C here and 0x01 in byte 5. The C
    // is the high nibble of application code 0xC9.
    b[4] = static_cast<uint8_t>((numBlocks & 0x0F) << 4 | 0x0C);
    b[5] = static_cast<uint8_t>((numBlocks >> 4) & 0xFF);
    b[6] = 40;    // lines
    b[7] = 0x00;  // lines high, columns low
    b[8] = 8;     // columns 128
    b[9] = static_cast<uint8_t>(b9);
    b[10] = static_cast<uint8_t>(padding);
    b[11] = static_cast<uint8_t>(((numBlocks >> 12) << 4) | b11Low);
    return b;
}

TEST(SyntheticHeader, FieldsAndDerivedLengths) {
    struct Case {
        const char* name;
        std::array<uint8_t, 12> bytes;
        int result;
        int blockLength, parity;
        int64_t payloadLength;
    };
    // Payload length is data blocks times data bytes per block, less the padding. For 255-byte
    // blocks half is 127.5, cut to 127 parity bytes, leaving 128 for data. Header type 7 gives up
    // another 24 bytes: 10 * 90 - 24 - 3 = 873. With vertical parity 2 of the 20 blocks hold no
    // payload: 18 * 90 - 5 = 1615.
    const Case cases[] = {
        {"255-byte blocks at 50 per cent", headerBytes(6, 1, 3, 0x3F, 0, 0), 0, 255, 127, 3 * 128},
        {"100-byte blocks at 10 per cent", headerBytes(6, 1, 3, 0x00, 0, 0), 0, 100, 10, 270},
        {"type 6 without vertical parity", headerBytes(6, 0, 12, 0x0B, 7, 0), 0, 120, 36,
         84 * 12 - 7},
        {"type 7, ten blocks, padding 3", headerBytes(7, 1, 10, 0x00, 3, 0), 0, 100, 10, 873},
        {"type 6, vertical parity in one group", headerBytes(6, 1, 20, 0x00, 5, 1), 0, 100, 10,
         18 * 90 - 5},
        {"payload below one byte", headerBytes(6, 1, 1, 0x00, 90, 0), 5, 0, 0, 0},
        {"type 7 payload below one byte", headerBytes(7, 1, 1, 0x00, 84, 0), 5, 0, 0, 0},
        {"header type 5", headerBytes(5, 1, 3, 0x00, 0, 0), 3, 0, 0, 0},
        {"code type 9", headerBytes(6, 9, 3, 0x00, 0, 0), 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        vexel::synth::SyntheticHeader h;
        ASSERT_EQ(vexel::synth::parseHeader(c.bytes, &h), c.result) << c.name;
        // The remaining fields are checked only for headers that parsed.
        if (c.result != 0) continue;
        EXPECT_EQ(h.blockLength, c.blockLength) << c.name;
        EXPECT_EQ(h.parity, c.parity) << c.name;
        EXPECT_EQ(h.payloadLength, c.payloadLength) << c.name;
        EXPECT_EQ(h.customerCode, 0x345) << c.name;
        EXPECT_EQ(h.applicationCode, 0xC9) << c.name;
        EXPECT_EQ(h.lines, 40) << c.name;
        EXPECT_EQ(h.columns, 128) << c.name;
        EXPECT_EQ(h.eccScheme, 2) << c.name;
    }
    auto bytes = headerBytes(6, 1, 3, 0, 0, 0);
    // The first byte must be 2; a different value is refused with its own code, 1.
    bytes[0] = 3;
    vexel::synth::SyntheticHeader h;
    EXPECT_EQ(vexel::synth::parseHeader(bytes, &h), 1);
    // Code type 1 over 100 coded bytes: 267 modules.
    EXPECT_EQ(vexel::synth::parseHeader(headerBytes(6, 1, 1, 0x00, 0, 0), &h), 0);
    EXPECT_EQ(h.moduleCount, 267);
    // Code type 6 spends three modules on each coded byte, so 100 bytes need 300, against 267 at
    // three bits a module.
    EXPECT_EQ(vexel::synth::parseHeader(headerBytes(6, 6, 1, 0x00, 0, 0), &h), 0);
    EXPECT_EQ(h.moduleCount, 300);
    // The most blocks a header can name, counted in 64 bits.
    EXPECT_EQ(vexel::synth::parseHeader(headerBytes(6, 0, 65535, 0x38, 0, 0), &h), 0);
    // Each block is 255 bytes here, and code type 0 uses four modules of two bits for a byte,
    // hence the factor 4 in the module count.
    EXPECT_EQ(h.codedSize, int64_t{65535} * 255);
    EXPECT_EQ(h.moduleCount, int64_t{65535} * 255 * 4);
}

TEST(SyntheticHeader, PackingOfTheModuleBits) {
    vexel::synth::SyntheticHeader h;
    h.codeType = 1;
    h.codedSize = 100;
    // Module 266 of code type 1 holds bits 798 and 799; its third bit lies beyond the stream.
    Bytes values(267, 0);
    values[266] = 7;
    // A 5 in the first module must come out as 5 in the first byte, which shows that modules fill
    // a byte from its lowest bit upwards.
    values[0] = 5;
    Bytes coded;
    ASSERT_EQ(vexel::synth::packModuleBits(values, h, 0, &coded), 0);
    ASSERT_EQ(coded.size(), 100u);
    EXPECT_EQ(coded[0], 5);
    // Byte 99 starts at bit 792, so bits 798 and 799 are its two highest, 0xC0. The third bit
    // would be bit 800, and it must be dropped without making the result longer than 100 bytes.
    EXPECT_EQ(coded[99], 0xC0);
    h.codeType = 5;
    EXPECT_EQ(vexel::synth::packModuleBits(values, h, 0, &coded), 3);
}

// Moves the process into a folder of its own, because the debug files are written under fixed
// relative names and would otherwise land wherever the tests were started.
class WorkingDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("synth-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Leave the folder before deleting it, so the tests that follow have a valid current
        // directory.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    fs::path previous_, dir_;
};

TEST_F(WorkingDirectory, DebugWritesHeaderModulesAndCodedBytes) {
    const Bytes payload = textPayload(300, 14);
    const Stamp s = Stamp::make(payload, 6, 0, stampgen::Compression::None);
    Bytes out;
    int length = 0, customer = 0;
    uint8_t application = 0;
    ASSERT_EQ(s.decode(out, length, customer, application, 1), 0);
    std::ifstream text(dir_ / "headerbytes-ch0.txt");
    std::string line;
    std::getline(text, line);
    // The first header byte is the 2 that parseHeader insists on, so the dump shows the header
    // after it was read correctly.
    EXPECT_EQ(line, "Byte array 0 = 2");
    // The symbol dump holds one byte for each module, while the raw dump holds the packed bytes,
    // still including their parity.
    EXPECT_EQ(fs::file_size(dir_ / "symbols-ch0.dat"),
              static_cast<uintmax_t>(s.encoded.dataModules));
    EXPECT_EQ(fs::file_size(dir_ / "rawdata-ch0.dat"),
              static_cast<uintmax_t>(s.encoded.fileSizeCoded));
    // A plane number of 0 matches the ch0 in the file names above.
    EXPECT_EQ(vexel::libraryState().currentPlaneNumber, 0);
}

}  // namespace
