/*
 * Checks how twelve packed header bytes become block, parity and length values, and which headers
 * are refused. Each table row alters a few fields of an accepted type 6 header, headerBytes packs
 * them, and the parameterized test compares the return code, the caller's HeaderValues and the
 * shared decoderState(). Because that state outlives a single parse, each test first resets the
 * parts it depends on. The separate tests at the end parse straight into the shared state, at an
 * offset, with small vertical groups, and repeatedly within one decode to count message boxes.
 */
#include "DecHeaderTool.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "RecordingMainView.h"

namespace vexel::decoding {
namespace {

// The defaults form a header that parses with result 0, so a table row needs to name only what it
// changes. A field left alone still counts: b10 = 5 takes five bytes off the file length unless
// the row sets it to 0.
struct HeaderFields {
    int headerType = 6;
    int codeType = 0;
    int customer = 0x5A3;
    int application = 0xC7;
    int v = 10;
    int lines = 30;
    int cols = 60;
    int b9 = 0x0B;
    int b10 = 5;
    int b11 = 0x01;
};

// Lays the fields out as the byte map of the stamp header places them.
std::array<uint8_t, 12> headerBytes(const HeaderFields& f) {
    std::array<uint8_t, 12> b{};
    b[0] = 2;
    b[1] = uint8_t(f.headerType << 4 | f.codeType);
    // The customer code spans twelve bits and shares this byte with the application code. For
    // 0x5A3 and 0xC7 the low nibble is 5 and the high nibble 7, giving 0x75 = 117; the
    // application's upper nibble 0xC goes into the next byte.
    b[2] = uint8_t(f.customer & 0xFF);
    b[3] = uint8_t((f.customer >> 8 & 15) | (f.application & 15) << 4);
    b[4] = uint8_t((f.application >> 4 & 15) | (f.v & 15) << 4);
    // Bits of v above the twelfth are lost in the cast. A larger block count therefore needs the
    // high nibble of b11 as well: 57405 is written as v = 61 with 14 in that nibble, since 14 *
    // 4096 + 61 = 57405.
    b[5] = uint8_t(f.v >> 4);
    b[6] = uint8_t(f.lines & 0xFF);
    b[7] = uint8_t((f.lines >> 8 & 15) | (f.cols & 15) << 4);
    b[8] = uint8_t(f.cols >> 4);
    b[9] = uint8_t(f.b9);
    b[10] = uint8_t(f.b10);
    b[11] = uint8_t(f.b11);
    return b;
}

struct Expected {
    int numBlocks, eccBlkLen, npar, nparEccV, fileSizeCoded, fileLen;
    bool swCom, multiKarvo;
};

struct Case {
    const char* name;
    HeaderFields fields;
    // Zero means accepted. Otherwise the low byte is the reason and the high byte the refused
    // number: 1 goes with the header type, 2 with the code type. Type 6 with code type 8 gives 8 *
    // 256 + 2, while an impossible type 6 layout gives 6 * 256 + 1.
    uint16_t result;
    std::optional<Expected> values;  // checked when given
    const char* lastError = "";
};

// Takes a plain function pointer, so the lambdas in the table cannot capture anything. Each call
// starts from fresh defaults, which keeps rows independent of one another.
HeaderFields with(void (*change)(HeaderFields&)) {
    HeaderFields f;
    change(f);
    return f;
}

// In the first row, 10 blocks of 120 bytes give 1200 coded bytes; two blocks are vertical parity
// and 30 bytes of each block horizontal parity, so (10 - 2) * 90 - 5 = 715. With b11 = 0x31 the
// high nibble adds 3 * 4096 blocks, making 12298. Types 2 and 5 start from a capacity of 450 bytes
// for the 30 by 60 grid: v = 50 leaves 400, and v = 451 in the type 4 row would leave less than
// nothing.
const Case kCases[] = {
    {"type 6 single compressed stamp", {}, 0, Expected{10, 120, 30, 2, 1200, 715, true, false}},
    {"type 6 multi-stamp not compressed", with([](HeaderFields& f) { f.b9 = 0xCB; }), 0,
     Expected{10, 120, 30, 2, 1200, 715, false, true}},
    {"type 6 block count high bits", with([](HeaderFields& f) { f.b11 = 0x31; }), 0,
     Expected{12298, 120, 30, 2, 1475760, (12298 - 2) * 90 - 5, true, false}},
    {"type 0 code type 7", with([](HeaderFields& f) { f.headerType = 0, f.codeType = 7; }), 0,
     Expected{10, 120, 30, 2, 1200, 715, true, false}},
    {"type 2 zero per cent gives one parity byte",
     with([](HeaderFields& f) { f.headerType = 2, f.v = 0, f.b9 = 3 << 3 | 7, f.b10 = 0; }), 0,
     Expected{11, 40, 1, 0, 450, 39 * 11, true, false}},
    {"type 2 one per cent of 20 bytes is one",
     with([](HeaderFields& f) { f.headerType = 2, f.v = 0, f.b9 = 2 << 3 | 1, f.b10 = 0; }), 0,
     Expected{22, 20, 1, 0, 450, 19 * 22, true, false}},
    {"type 5 vertical parity and unused bytes",
     with([](HeaderFields& f) { f.headerType = 5, f.v = 50, f.b9 = 0x80 | 2 << 3 | 2; }), 0,
     Expected{20, 20, 2, 2, 400, 18 * 20 - 5, false, false}},
    {"type 1 code type 6 counts nine bits a byte", with([](HeaderFields& f) {
         // The 600 coded bytes are 5400 bits at nine bits each, or three for every cell of the 30
         // by 60 grid. Two whole blocks of 255 fit, and 2 * (255 - 20) - 3 gives a file length of
         // 467.
         f.headerType = 1, f.codeType = 6, f.v = 0, f.b9 = 20, f.b10 = 3, f.b11 = 0;
     }),
     0, Expected{2, 255, 20, 0, 600, 235 * 2 - 3, false, false}},
    {"type 1 Npar 127 is the largest accepted",
     with([](HeaderFields& f) { f.headerType = 1, f.codeType = 6, f.v = 0, f.b9 = 127; }), 0,
     Expected{2, 255, 127, 0, 600, 128 * 2 - 5, false, false}},
    {"type 6 padding one below the data bytes",
     with([](HeaderFields& f) { f.b9 = 7, f.b10 = 49, f.b11 = 0; }), 0,
     Expected{10, 100, 50, 0, 1000, 10 * 50 - 49, true, false}},

    // Refused types and code types.
    {"type 7", with([](HeaderFields& f) { f.headerType = 7; }), 7 * 256 + 1, std::nullopt,
     "Tipo Header Non riconosciuto"},
    {"type 15", with([](HeaderFields& f) { f.headerType = 15; }), 15 * 256 + 1, std::nullopt,
     "Tipo Header Non riconosciuto"},
    {"type 0 code type 5 still derives",
     with([](HeaderFields& f) { f.headerType = 0, f.codeType = 5; }), 5 * 256 + 2,
     Expected{10, 120, 30, 2, 1200, 715, true, false}, "Tipo Codice Non riconosciuto"},
    {"type 6 code type 8", with([](HeaderFields& f) { f.codeType = 8; }), 8 * 256 + 2, std::nullopt,
     "Tipo Codice Non riconosciuto"},
    {"type 1 code type 7", with([](HeaderFields& f) { f.headerType = 1, f.codeType = 7; }),
     7 * 256 + 2, std::nullopt},
    {"type 3 code type 8", with([](HeaderFields& f) { f.headerType = 3, f.codeType = 8; }),
     8 * 256 + 2, std::nullopt},

    // Layouts the error correction cannot cut into blocks.
    {"type 6 without blocks", with([](HeaderFields& f) { f.v = 0, f.b11 = 0; }), 6 * 256 + 1,
     std::nullopt, "Tipo Header Non riconosciuto"},
    {"type 2 block-length index 0", with([](HeaderFields& f) { f.headerType = 2, f.b9 = 2; }),
     2 * 256 + 1, std::nullopt, "Tipo Header Non riconosciuto"},
    {"type 4 capacity below 0",
     with([](HeaderFields& f) { f.headerType = 4, f.v = 451, f.b9 = 1 << 3 | 2; }), 4 * 256 + 1,
     std::nullopt, "Tipo Header Non riconosciuto"},
    {"type 6 all blocks vertical parity",
     with([](HeaderFields& f) { f.v = 2, f.b10 = 0, f.b11 = 0x01; }), 6 * 256 + 1, std::nullopt,
     "Tipo Header Non riconosciuto"},
    {"type 6 last vertical group without data",
     with([](HeaderFields& f) { f.v = 57405 - 14 * 4096, f.b11 = 0xEF; }), 6 * 256 + 1,
     std::nullopt, "Tipo Header Non riconosciuto"},
    {"type 6 padding fills the data bytes",
     with([](HeaderFields& f) { f.b9 = 7, f.b10 = 50, f.b11 = 0; }), 6 * 256 + 1, std::nullopt,
     "Tipo Header Non riconosciuto"},
    {"type 1 Npar 0",
     with([](HeaderFields& f) { f.headerType = 1, f.codeType = 6, f.v = 0, f.b9 = 0; }),
     1 * 256 + 1, std::nullopt, "Tipo Header Non riconosciuto"},
    {"type 1 Npar 128",
     with([](HeaderFields& f) { f.headerType = 1, f.codeType = 6, f.v = 0, f.b9 = 128; }),
     1 * 256 + 1, std::nullopt, "Tipo Header Non riconosciuto"},
    {"type 1 Npar 255",
     with([](HeaderFields& f) { f.headerType = 1, f.codeType = 6, f.v = 0, f.b9 = 255; }),
     1 * 256 + 1, Expected{2, 255, 255, 0, 600, 0 * 2 - 5, false, false},
     "Tipo Header Non riconosciuto"},
};

// GoogleTest finds this overload through the namespace of Case and prints the row name on failure
// instead of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeaderParse : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ResetDecoderParameters();
        ResetHeaderGlobals();
        decoderState().LastError = "";
        decoderState().AbortDecoding = true;  // dropped by every parse
    }
};

TEST_P(HeaderParse, DerivesOrRefuses) {
    const Case& c = GetParam();
    const auto bytes = headerBytes(c.fields);
    HeaderValues values;
    const uint16_t result = Decode_Header_Decode_Header(bytes, 0, values);
    DecoderState& s = decoderState();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(s.HeaderType, c.fields.headerType);
    EXPECT_EQ(s.AbortDecoding, c.result != 0);
    EXPECT_EQ(s.LastError, c.lastError);
    // Some code type refusals expect LastError to stay empty, and for those rows the routine name
    // is not checked.
    if (c.result != 0 && std::string(c.lastError).size() > 0) {
        EXPECT_EQ(s.ErrorRoutine, "DecHeaderTool_DecodeHeader");
    }
    // Unknown header types are refused before any field is stored, so the output must still hold
    // its zeros.
    if (c.fields.headerType > 6) {
        EXPECT_EQ(values.CodeType, 0);
        EXPECT_EQ(values.NumBlocks, 0);
        EXPECT_EQ(values.CustomerCode, 0);
        return;
    }
    EXPECT_EQ(values.CodeType, c.fields.codeType);
    EXPECT_EQ(values.CustomerCode, c.fields.customer);
    EXPECT_EQ(values.ApplicationCode, c.fields.application);
    // A refused row may still carry values: type 0 with code type 5 and type 1 with Npar 255 are
    // derived in full despite the error code.
    if (!c.values) return;
    const Expected& e = *c.values;
    EXPECT_EQ(values.NumBlocks, e.numBlocks);
    EXPECT_EQ(values.ECCBlkLen, e.eccBlkLen);
    EXPECT_EQ(values.Npar, e.npar);
    EXPECT_EQ(values.NparEccV, e.nparEccV);
    EXPECT_EQ(values.FileSizeCoded, e.fileSizeCoded);
    EXPECT_EQ(values.FileLen, e.fileLen);
    EXPECT_EQ(values.SwCom, e.swCom);
    EXPECT_EQ(values.MultiKarvo, e.multiKarvo);
    EXPECT_EQ(values.NumLines, c.fields.lines - 1);
    EXPECT_EQ(values.NumCols, c.fields.cols - 1);
    // Header types 0 and 6 also store their values in the decoder state.
    const bool storesGlobals = c.fields.headerType == 0 || c.fields.headerType == 6;
    // The zero expected for other types relies on ResetHeaderGlobals in SetUp; otherwise a size
    // from an earlier row could remain. HeaderType, by contrast, is stored for every type.
    EXPECT_EQ(s.FileSizeCoded, storesGlobals ? e.fileSizeCoded : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderParse, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // Test names may hold only letters, digits and underscores. Two row names that differ only in
    // punctuation would become the same name and be rejected.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(HeaderParseState, ParsesIntoTheDecoderStateItselfAndLogsBytes) {
    ResetHeaderGlobals();
    const auto bytes = headerBytes({});
    // The output and the shared state are the same object here, so a type 6 parse writes its
    // results to one place by both routes.
    EXPECT_EQ(Decode_Header_Decode_Header(bytes, 0, decoderState()), 0);
    EXPECT_EQ(decoderState().NumBlocks, 10);
    EXPECT_EQ(HeaderBytesText(bytes),
              "Byte Header = 2  96  163  117  172  0  30  192  3  11  5  1");

    std::array<uint8_t, 20> longer{};
    std::copy(bytes.begin(), bytes.end(), longer.begin() + 8);
    HeaderValues values;
    EXPECT_EQ(Decode_Header_Decode_Header(longer, 8, values), 0);
    EXPECT_EQ(values.FileLen, 715);
    // Twelve bytes from offset 8 end exactly at the array's 20; from offset 9 the last one would
    // be index 20, past the end.
    EXPECT_THROW(Decode_Header_Decode_Header(longer, 9, values), std::out_of_range);
}

TEST(HeaderParseState, SmallVerticalGroupsRefuseAGroupWithoutData) {
    ResetDecoderParameters();
    HeaderFields f;
    f.v = 5;                               // 5 blocks, 2 vertical parity per group
    decoderState().VerticalGroupSize = 4;  // two groups: 3 blocks and 2 blocks
    HeaderValues values;
    EXPECT_EQ(Decode_Header_Decode_Header(headerBytes(f), 0, values), 6 * 256 + 1);
    // With 255 blocks allowed per group, all five fall into one group, leaving three data blocks
    // beside the two parity blocks.
    decoderState().VerticalGroupSize = 255;
    EXPECT_EQ(Decode_Header_Decode_Header(headerBytes(f), 0, values), 0);
}

TEST(HeaderParseMessages, EachBoxAppearsOncePerDecode) {
    shell::testing::RecordingMainView view;
    decoderState().View = &view;
    HeaderFields badNpar;
    badNpar.headerType = 1, badNpar.codeType = 6, badNpar.v = 0, badNpar.b9 = 0;
    HeaderFields badCode;
    badCode.headerType = 2, badCode.codeType = 8;

    // The reset forgets which boxes were shown but keeps the view assigned above, as the boxes
    // recorded afterwards prove.
    ResetDecoderParameters();  // start of a decode
    HeaderValues values;
    for (int templateSet = 0; templateSet < 6; ++templateSet) {
        Decode_Header_Decode_Header(headerBytes(badNpar), 0, values);
        Decode_Header_Decode_Header(headerBytes(badCode), 0, values);
        EXPECT_TRUE(decoderState().AbortDecoding);
    }
    // Twelve refused parses leave two boxes, one per kind of message, yet AbortDecoding is set
    // again each time.
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[0].text, "Valore NPAR non Valido!         ");
    EXPECT_EQ(view.boxes[0].icon, shell::BoxIcon::Error);
    EXPECT_EQ(view.boxes[1].text, "Tipo codice = 8 non gestito!         ");

    ResetDecoderParameters();  // the next decode shows them again
    Decode_Header_Decode_Header(headerBytes(badNpar), 0, values);
    EXPECT_EQ(view.boxes.size(), 3u);
    // The view is local to this test, so the shared state must let go of its address before it is
    // destroyed.
    decoderState().View = nullptr;
}

}  // namespace
}  // namespace vexel::decoding
