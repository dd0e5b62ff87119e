/*
 * Checks the small text helpers, the string scrambler and the page switching routines, mostly
 * through tables of inputs and expected results. The rows concentrate on the edges, such as empty
 * text, missing fields, numbers that overflow and indexes out of range.
 */
#include <gtest/gtest.h>

#include "PageRoutines.h"
#include "RecordingMainView.h"
#include "Scrambler.h"
#include "TextRoutines.h"

namespace vexel::shell {
namespace {

TEST(CompareVersions, ComparesFieldByFieldAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"4.4.0.10", "4.4.0.9", 1},
        {"4.4.0.9", "4.4.0.10", -1},
        {"4.4", "4.4.0.0", 0},
        {"4.x", "4.0", 0},
        {"1.2", "1.2.0", 0},
        {"2", "10", -1},
        {"", "0.0", 0},
        {"1.0.1", "1", 1},
        {"99999999999999999999", "1", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SplitString, KeepsEmptyPiecesAndReplacesTheList) {
    struct Case {
        const char* text;
        const char* sep;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a|b|", "|", {"a", "b", ""}},      {"", "|", {""}},
        {"a,,b", ",", {"a", "", "b"}},      {"one", ",", {"one"}},
        {"k=1&&k=2", "&&", {"k=1", "k=2"}},
    };
    for (const Case& c : cases) {
        // The old entry must disappear, since the function replaces the list instead of appending.
        std::vector<std::string> list{"stale"};
        SplitString(list, c.text, c.sep);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(TextRoutines, SmallHelpers) {
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("-1"));

    EXPECT_EQ(StripExtension("temp.xml.p7m"), "temp.xml");
    EXPECT_EQ(StripExtension("noext"), "noext");
    // Everything after the last dot is the extension, so nothing remains of this name.
    EXPECT_EQ(StripExtension(".hidden"), "");

    // Matching ignores case and the first match wins, so the answer is 1 although entry 2 is
    // identical.
    EXPECT_EQ(IndexOfText("VER", {"tbv", "ver", "VER"}), 1);
    EXPECT_EQ(IndexOfText("x", {"a"}), -1);

    // Only the full pair #13#10 is expanded; #13#1 stays as it is.
    EXPECT_EQ(ExpandLineBreaks("a#13#10b#13#1c"), "a\r\nb#13#1c");
    EXPECT_EQ(AnsiPCharToString(nullptr), "");
    EXPECT_EQ(WidePCharToString(u"Validit\u00e0 \U0001F600"), "Validit\xC3\xA0 \xF0\x9F\x98\x80");
    // The first argument goes into the lowest byte: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(MakeColor(1, 2, 3), 1u + 2u * 256 + 3u * 65536);
}

TEST(Scrambler, RoundTripsEveryLengthUpTo255AndRefusesLonger) {
    std::string plain;
    for (int length = 0; length <= 255; ++length) {
        const std::string scrambled = ScrambleString(plain, kSettingsScrambleKey);
        ASSERT_EQ(scrambled.size(), plain.size());
        ASSERT_EQ(UnscrambleString(scrambled, kSettingsScrambleKey), plain) << length;
        // Grows the text by one varied byte per round, so each length from 0 to 255 is tried.
        plain += static_cast<char>(length * 37 + 11);
    }
    EXPECT_NE(ScrambleString("password", 1), ScrambleString("password", 2));
    EXPECT_THROW(ScrambleString(std::string(256, 'x'), 1), std::length_error);
    EXPECT_THROW(UnscrambleString(std::string(256, 'x'), 1), std::length_error);
}

TEST(PageRoutines, BadIndexesAreSkippedAndReported) {
    testing::RecordingMainView view;
    ShowOnlyPages(view, {});
    // True reports that some index was bad. Page 99 is skipped and page 2 is still shown.
    EXPECT_TRUE(ShowPages(view, {2, 99}));
    EXPECT_EQ(view.ShownPages(), std::vector<int>{2});

    EXPECT_FALSE(ShowOnlyPages(view, {4}));
    EXPECT_EQ(view.ShownPages(), std::vector<int>{4});

    EXPECT_TRUE(HidePages(view, {-1, 4}));
    EXPECT_TRUE(view.ShownPages().empty());
}

}  // namespace
}  // namespace vexel::shell
