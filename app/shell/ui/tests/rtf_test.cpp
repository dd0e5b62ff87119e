// The rich-text reader against documents as word processors write them: text and paragraphs,
// character formatting, the colour table, Unicode escapes with their fallbacks, code-page
// bytes, and destinations that must not reach the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfDocument.h"

namespace vexel::ui {
namespace {

// Feeds short rich-text strings to ReadRtf and compares what comes back. The table cases look only
// at PlainText(), where paragraphs are joined by line feeds, so a lost or doubled paragraph shows
// as a text difference. The formatting tests walk the paragraphs and their runs instead, because
// bold, italic, underline, size and colour are kept per run. The last test passes extreme nesting,
// input cut off inside an escape and a number out of range.
struct TextCase {
    const char* name;
    const char* rtf;
    const char* text;  // paragraphs joined with "\n", UTF-8
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ReadsTheText) {
    EXPECT_EQ(ReadRtf(GetParam().rtf).PlainText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfText,
    ::testing::Values(
        TextCase{"plain", R"({\rtf1\ansi Hello world})", "Hello world"},
        TextCase{"paragraphs", R"({\rtf1\ansi First\par Second\par Third})", "First\nSecond\nThird"},
        TextCase{"trailing_par", "{\\rtf1 One\\par\r\nTwo\\par\r\n}", "One\nTwo"},
        TextCase{"line_breaks_ignored", "{\\rtf1 Al\r\npha}", "Alpha"},
        TextCase{"escaped_symbols", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
        TextCase{"code_page_bytes", R"({\rtf1\ansi\ansicpg1252 caff\'e8 \'80 5})", "caffè € 5"},
        TextCase{"unicode_with_fallback", R"({\rtf1 \u8364?uro \u-3937?})",
                 "€uro \xEF\x82\x9F"},
        TextCase{"unicode_skip_two", R"({\rtf1\uc2 \u233\'65\'65 x})", "é x"},
        TextCase{"unicode_skip_zero", R"({\rtf1\uc0 \u233 x})", "éx"},
        TextCase{"font_table_skipped",
                 R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1 Times;}}\f0 Text})", "Text"},
        TextCase{"colour_table_skipped", R"({\rtf1{\colortbl;\red255\green0\blue0;}Text})", "Text"},
        TextCase{"info_and_stylesheet_skipped",
                 R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title Secret}{\author X}}Body})", "Body"},
        TextCase{"unknown_ignorable_destination", R"({\rtf1{\*\generator Writer 1.0;}{\*\xyz q}Kept})",
                 "Kept"},
        TextCase{"picture_skipped", R"({\rtf1 a{\pict\pngblip 89504e47}b})", "ab"},
        TextCase{"unknown_word_ignored", R"({\rtf1\foo12 bar})", "bar"},
        TextCase{"tab_and_specials", R"({\rtf1 a\tab b\~c\emdash d})", "a\tb\xC2\xA0" "c—d"},
        TextCase{"unbalanced_groups", R"({\rtf1 {{{x}})", "x"},
        TextCase{"surrogate_pair_joined", R"({\rtf1 \u-10179?\u-8704? ok})", "\xF0\x9F\x98\x80 ok"},
        TextCase{"lone_surrogates_replaced", R"({\rtf1 \u-10179?x\u-8704?})",
                 "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        TextCase{"not_rich_text", "line one\r\nline two", "line one\nline two"},
        TextCase{"not_rich_text_utf8_kept", "caff\xC3\xA8", "caff\xC3\xA8"},
        TextCase{"not_rich_text_code_page", "caff\xE8 \x80", "caff\xC3\xA8 \xE2\x82\xAC"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(RtfFormatting, CharacterFormattingAndColours) {
    const RtfDocument doc = ReadRtf(
        R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(Plain {\b Bold} {\i\ul Both\ulnone  not}\par)"
        R"(\fs32\cf1 Red big\cf2  blue\plain  reset})");
    ASSERT_EQ(doc.paragraphs.size(), 2u);
    const auto& first = doc.paragraphs[0].runs;
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0].text, "Plain ");
    EXPECT_FALSE(first[0].bold);
    EXPECT_EQ(first[1].text, "Bold");
    EXPECT_TRUE(first[1].bold);
    // Index 3 and not 2, because the plain space between the two groups forms a run of its own.
    EXPECT_EQ(first[3].text, "Both");
    EXPECT_TRUE(first[3].italic);
    EXPECT_TRUE(first[3].underline);
    EXPECT_EQ(first[4].text, " not");
    EXPECT_TRUE(first[4].italic);
    EXPECT_FALSE(first[4].underline);
    const auto& second = doc.paragraphs[1].runs;
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].text, "Red big");
    // Sizes stay in half points as \fs gives them, so 32 means 16 point.
    EXPECT_EQ(second[0].halfPoints, 32);
    // The colour table starts with an empty entry before its first semicolon, so \cf1 is the red
    // one and \cf2 the blue one; the value is packed as 0xRRGGBB.
    EXPECT_EQ(second[0].colour, 0xFF0000u);
    EXPECT_EQ(second[1].colour, 0x0000FFu);
    EXPECT_EQ(second[2].text, " reset");
    // After \plain the size is 0 and the colour has no value, which keeps "not set" apart from
    // black.
    EXPECT_EQ(second[2].halfPoints, 0);
    EXPECT_FALSE(second[2].colour.has_value());
}

TEST(RtfFormatting, GroupsRestoreFormatting) {
    const RtfDocument doc = ReadRtf(R"({\rtf1 a{\b b{\i c}d}e})");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    const auto& runs = doc.paragraphs[0].runs;
    // One run per change of formatting: a, b, c, d, e. The closing brace after c drops italic but
    // keeps the bold of the outer group, and the next one drops bold too.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_TRUE(runs[1].bold);
    EXPECT_TRUE(runs[2].bold && runs[2].italic);
    EXPECT_TRUE(runs[3].bold && !runs[3].italic);
    EXPECT_FALSE(runs[4].bold);
}

TEST(RtfHostile, DeepNestingAndTruncationAreHarmless) {
    std::string deep = "{\\rtf1 ";
    // None of these groups is closed, so the reader must cope with both the depth and the missing
    // ends; one call frame per group could exhaust the stack here.
    for (int i = 0; i < 100000; ++i) deep += "{\\b ";
    deep += "x";
    EXPECT_EQ(ReadRtf(deep).PlainText(), "x");
    EXPECT_EQ(ReadRtf("{\\rtf1 abc\\'").PlainText(), "abc");
    EXPECT_EQ(ReadRtf("{\\rtf1 abc\\u").PlainText(), "abc");
    // The number does not fit 32 bits and yields one U+FFFD; the question mark is still swallowed
    // as its fallback, and z follows.
    EXPECT_EQ(ReadRtf("{\\rtf1 \\u99999999999?z").PlainText(), "\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace vexel::ui
