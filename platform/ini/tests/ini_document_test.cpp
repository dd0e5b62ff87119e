/*
 * Checks the INI reader and writer on small texts: lookups, typed reads with a default, and the
 * exact text left after writes. Comparing whole texts shows that a write touches nothing but its
 * own line. The disk is used only at the end, under a file name holding the process id, so
 * parallel runs do not share a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "vexel/IniDocument.h"

namespace vexel::platform {
namespace {

TEST(IniDocument, NamesIgnoreCaseAndTheFirstDuplicateCounts) {
    const auto ini = IniDocument::Parse(
        "; comment\r\n[Application]\r\n  DPI = 200 \r\nzip=1\r\nDPI=300\r\nnoequals\r\n"
        "[tag]\r\nXSLDirPath=/w=x\r\n");
    EXPECT_TRUE(ini.HasSection("APPLICATION"));
    EXPECT_EQ(ini.Keys("application"), (std::vector<std::string>{"DPI", "zip"}));
    // The raw value keeps the spaces around 200, while the typed readers drop them.
    EXPECT_EQ(ini.RawValue("Application", "dpi"), " 200 ");
    EXPECT_EQ(ReadString(ini, "Application", "dpi", ""), "200");
    EXPECT_EQ(ReadInteger(ini, "Application", "DPI", 0), 200);
    // Only the first equals sign splits a line, so a value may contain others.
    EXPECT_EQ(ReadString(ini, "Tag", "xsldirpath", ""), "/w=x");
    EXPECT_FALSE(ini.RawValue("Tag", "DPI"));
    EXPECT_FALSE(ini.RawValue("Missing", "DPI"));
}

TEST(IniDocument, NumbersAndBooleans) {
    const auto ini = IniDocument::Parse("[s]\na=1\nb=0\nc=-3\nd=yes\ne=12x\nf=\n");
    EXPECT_TRUE(ReadBool(ini, "s", "a", false));
    EXPECT_FALSE(ReadBool(ini, "s", "b", true));
    EXPECT_TRUE(ReadBool(ini, "s", "c", false));
    EXPECT_TRUE(ReadBool(ini, "s", "d", true));
    EXPECT_FALSE(ReadBool(ini, "s", "d", false));
    EXPECT_EQ(ReadInteger(ini, "s", "c", 0), -3);
    // Trailing characters spoil the whole number: 12x gives the default, not 12.
    EXPECT_EQ(ReadInteger(ini, "s", "e", 7), 7);
    EXPECT_EQ(ReadInteger(ini, "s", "f", 7), 7);
    EXPECT_EQ(ReadInteger(ini, "s", "missing", 7), 7);
    // An empty value still counts as present, so the string default is not used.
    EXPECT_EQ(ReadString(ini, "s", "f", "default"), "");
}

TEST(IniDocument, WritingChangesOnlyItsLine) {
    const std::string original =
        "; head\r\n[A]\r\nKey=old ; not a comment\r\n\r\n; tail of A\r\n[B]\r\nx=1\r\n";
    auto ini = IniDocument::Parse(original);
    EXPECT_EQ(ini.Text(), original);

    WriteString(ini, "a", "KEY", "new");
    WriteInteger(ini, "A", "Added", 5);
    WriteBool(ini, "C", "flag", true);
    // Key keeps its spelling although it was written as KEY. Added follows the last key of its
    // section, ahead of the blank line, and the new section C goes at the end.
    EXPECT_EQ(ini.Text(),
              "; head\r\n[A]\r\nKey=new\r\nAdded=5\r\n\r\n; tail of A\r\n[B]\r\nx=1\r\n"
              "[C]\r\nflag=1\r\n");
}

TEST(IniDocument, KeepsUnixLineEndsAndAMissingFinalLineEnd) {
    auto ini = IniDocument::Parse("[A]\nx=1");
    WriteString(ini, "A", "y", "2");
    EXPECT_EQ(ini.Text(), "[A]\nx=1\ny=2");
    EXPECT_EQ(IniDocument::Parse("\xEF\xBB\xBF[A]\nx=1\n").RawValue("A", "x"), "1");
}

TEST(IniDocument, FilesLoadAndSave) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("vexel-ini-" + std::to_string(::getpid()) + ".ini");
    // Loading a missing file gives an empty document and does not create the file.
    EXPECT_TRUE(IniDocument::Load(file).Keys("A").empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    auto ini = IniDocument::Parse("[A]\r\nx=1\r\n");
    WriteString(ini, "A", "x", "2");
    ini.Save(file);
    EXPECT_EQ(IniDocument::Load(file).RawValue("A", "x"), "2");
    std::filesystem::remove(file);
    EXPECT_THROW(ini.Save("/nonexistent-folder/x.ini"), std::system_error);
}

}  // namespace
}  // namespace vexel::platform
