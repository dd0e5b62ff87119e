/*
 * Tests how AssembleMultiKarvo joins the parts of a split document, fed to it one stream at a
 * time. A Part describes one piece, partStream turns it into header and data bytes, and the
 * fixture's add passes them in and keeps the stream, which holds the joined document once every
 * part has arrived. Progress lives in the global decoder state between calls, so ResetMultiKarvo
 * must run before each independent document. Message boxes go to a recording view, where the tests
 * read their text and script the answers.
 */
#include "DecMultiKarvo.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordingMainView.h"

namespace vexel::decoding {
namespace {

struct Part {
    int index;
    int count;
    int length;
    // Parts sharing this default belong together; a test changes it to make a foreign part.
    uint32_t documentId = 0x01020304;
    int hdrLen = kKarvoPartHeaderBytes;
};

// Part data: every byte tells its part and offset, so misplaced bytes show.
uint8_t dataByte(int part, int offset) { return uint8_t(part * 37 + offset); }

MemoryStream partStream(const Part& p) {
    MemoryStream s;
    s.Bytes.assign(kKarvoPartHeaderBytes, 0);
    // Byte 0 tells where the data starts, so hdrLen 70 puts the data at offset 70.
    s.Bytes[0] = uint8_t(p.hdrLen);
    s.Bytes[1] = uint8_t(p.index);
    s.Bytes[2] = uint8_t(p.count);
    // The value takes four bytes, most significant first: 0xAA and three zeros come back as
    // 0xAA000000.
    s.Bytes[3] = 0xAA;  // the stored value
    s.Bytes[7] = 1;     // compressed
    for (int i = 0; i < 4; ++i) s.Bytes[8 + i] = uint8_t(p.documentId >> (24 - 8 * i));
    s.Bytes[12] = 'd';
    // Pads with zeros up to the data offset, so that the data pushed next begins exactly at
    // hdrLen.
    s.Bytes.resize(size_t(p.hdrLen), 0);
    for (int i = 0; i < p.length; ++i) s.Bytes.push_back(dataByte(p.index, i));
    return s;
}

std::vector<uint8_t> documentOf(std::initializer_list<std::pair<int, int>> parts) {
    std::vector<uint8_t> d;
    for (auto [index, length] : parts)
        for (int i = 0; i < length; ++i) d.push_back(dataByte(index, i));
    return d;
}

class MultiStamp : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetMultiKarvo();
        decoderState().View = &view;
        decoderState().SuppressKarviMessage = false;
    }
    void TearDown() override { decoderState().View = nullptr; }

    // Works on the member and not on a local stream, because the assembly replaces its bytes with
    // the whole document on completion. The two codes must come back untouched whatever the
    // outcome.
    int add(const Part& p) {
        last = partStream(p);
        uint16_t customer = 0x123;
        uint8_t application = 0x45;
        const int r = AssembleMultiKarvo(customer, application, last);
        EXPECT_EQ(customer, 0x123);
        EXPECT_EQ(application, 0x45);
        return r;
    }

    shell::testing::RecordingMainView view;
    MemoryStream last;
};

TEST_F(MultiStamp, PartsInAnyOrderMakeTheDocument) {
    struct Order {
        std::vector<Part> parts;
        std::vector<uint8_t> document;
    };
    // Parts stand in order of arrival, documents in index order. The last part may be shorter (40
    // bytes against 100) or even empty, and an empty one still counts among the parts received.
    const Order orders[] = {
        {{{2, 3, 40}, {0, 3, 100}, {1, 3, 100}}, documentOf({{0, 100}, {1, 100}, {2, 40}})},
        {{{1, 3, 100}, {0, 3, 100}, {2, 3, 100}}, documentOf({{0, 100}, {1, 100}, {2, 100}})},
        {{{1, 2, 30}, {0, 2, 80}}, documentOf({{0, 80}, {1, 30}})},
        {{{0, 1, 55}}, documentOf({{0, 55}})},
        {{{0, 3, 10}, {2, 3, 0}, {1, 3, 10}}, documentOf({{0, 10}, {1, 10}})},
    };
    for (const Order& order : orders) {
        ResetMultiKarvo();
        for (size_t i = 0; i < order.parts.size(); ++i) {
            const bool lastIn = i + 1 == order.parts.size();
            ASSERT_EQ(add(order.parts[i]), lastIn ? kKarviComplete : kKarviMissing) << i;
            EXPECT_EQ(decoderState().MultiKarvoComplete, lastIn);
        }
        EXPECT_EQ(last.Bytes, order.document);
        EXPECT_EQ(decoderState().KarviReceived, order.parts.size());
        EXPECT_FALSE(decoderState().MultiKarvo);
        // The first part's header governs the document.
        EXPECT_EQ(decoderState().KarvoPartHeader.PartIndex, order.parts[0].index);
        EXPECT_EQ(decoderState().KarvoPartHeader.Flags, 1);
        EXPECT_EQ(decoderState().KarvoPartHeader.DocumentId, 0x01020304u);
        EXPECT_EQ(decoderState().KarvoPartHeader.Value, 0xAA000000u);
    }
}

TEST_F(MultiStamp, MissingPartsAreListedInTheMessage) {
    EXPECT_EQ(add({0, 3, 20}), kKarviMissing);
    EXPECT_EQ(add({2, 3, 5}), kKarviMissing);
    ASSERT_EQ(view.boxes.size(), 2u);
    // Part indices count from 0 but the message counts from 1, so indices 0 and 2 are listed as 1
    // and 3.
    EXPECT_EQ(view.boxes[1].text,
              "Acquired N 2 stamp\r\nOf a total of 3 stamp\r\nStamps acquired  1 3\r\n"
              "Acquire the next stamp.");
    // Silences the progress message and outlasts the reset below: the box count stays at 2.
    decoderState().SuppressKarviMessage = true;
    ResetMultiKarvo();
    EXPECT_EQ(add({0, 3, 20}), kKarviMissing);
    EXPECT_EQ(view.boxes.size(), 2u);
}

TEST_F(MultiStamp, DuplicatesAndForeignPartsAreDroppedOrAbandonTheDocument) {
    // Only progress messages are suppressed. Error boxes still appear, so the boxes counted below
    // are errors alone.
    decoderState().SuppressKarviMessage = true;
    EXPECT_EQ(add({0, 3, 20}), kKarviMissing);
    EXPECT_EQ(add({0, 3, 20}), kKarviMissing);  // duplicate
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Error 34: Error Stamp Read. Acquire the next.");
    EXPECT_EQ(decoderState().KarviReceived, 1);

    view.boxAnswers = {shell::BoxAnswer::Ok};  // keep collecting: the foreign part is dropped
    Part foreign{1, 3, 20};
    foreign.documentId = 99;
    EXPECT_EQ(add(foreign), kKarviMissing);
    EXPECT_EQ(view.boxes.back().text, "Error 27: Error Stamp not belonging to the document.");
    EXPECT_EQ(view.boxes.back().icon, shell::BoxIcon::Warning);
    EXPECT_EQ(decoderState().KarviReceived, 1);

    // Unlike Ok, this answer also discards part 0, which was already held.
    view.boxAnswers = {shell::BoxAnswer::Cancel};  // abandon the document
    EXPECT_EQ(add(foreign), kKarviRefused);
    EXPECT_EQ(decoderState().KarviReceived, 0);
    // A fresh document starts after the reset.
    EXPECT_EQ(add({0, 1, 4}), kKarviComplete);
}

TEST_F(MultiStamp, InconsistentPartsAreRefusedAndResetTheAssembly) {
    struct Case {
        const char* name;
        std::vector<Part> before;
        Part refused;
        int truncateTo = -1;  // stream size of the refused part, when cut
    };
    Part shortHeader{0, 2, 10};
    Part hdrPastStream{0, 2, 0};
    hdrPastStream.hdrLen = 70;
    // With a first part of 10 bytes, a middle part must have exactly 10 and the last at most 10.
    // The rule holds in any order of arrival: a held last part of 11 bytes clashes with a later
    // part of 10.
    const Case cases[] = {
        {"stream shorter than the part header", {}, shortHeader, 62},
        {"data offset past the stream", {}, hdrPastStream, 66},
        {"part count 0", {}, {0, 0, 10}},
        {"index not below the count", {}, {3, 3, 10}},
        {"index not below the count, later part", {{0, 3, 10}}, {3, 3, 10}},
        {"count differs from the first part", {{0, 3, 10}}, {1, 4, 10}},
        {"middle part of another size", {{0, 3, 10}}, {1, 3, 11}},
        {"shorter middle part", {{2, 3, 4}, {0, 3, 10}}, {1, 3, 9}},
        {"last part larger", {{0, 3, 10}}, {2, 3, 11}},
        {"held last part larger than the next", {{2, 3, 11}}, {0, 3, 10}},
    };
    decoderState().SuppressKarviMessage = true;
    for (const Case& c : cases) {
        ResetMultiKarvo();
        for (const Part& p : c.before) ASSERT_EQ(add(p), kKarviMissing) << c.name;
        MemoryStream stream = partStream(c.refused);
        // Cut only after building, so the header bytes keep their claims: with hdrLen 70 and 66
        // bytes left, the data offset lies 4 bytes past the end.
        if (c.truncateTo >= 0) stream.Bytes.resize(size_t(c.truncateTo));
        uint16_t customer = 1;
        uint8_t application = 2;
        EXPECT_EQ(AssembleMultiKarvo(customer, application, stream), kKarviRefused) << c.name;
        EXPECT_EQ(decoderState().KarviReceived, 0) << c.name;
        EXPECT_FALSE(decoderState().MultiKarvoComplete) << c.name;
        // A zero count shows that the header kept from an earlier part is gone too.
        EXPECT_EQ(decoderState().KarvoPartHeader.PartCount, 0) << c.name;
        // The refused part leaves nothing behind: a new document assembles cleanly.
        EXPECT_EQ(add({0, 1, 3}), kKarviComplete) << c.name;
        EXPECT_EQ(last.Bytes, documentOf({{0, 3}})) << c.name;
    }
}

}  // namespace
}  // namespace vexel::decoding
