/*
 * Pins down how addresses are recognised, how a file name is cut out of one and how a query is
 * split into pieces. The table tests print the failing text, so a new case is just one more row.
 * Positions count from 1, and a query position of 0 means that there is no query.
 */
#include <gtest/gtest.h>

#include "UrlRoutines.h"

namespace vexel::shell {
namespace {

TEST(IsValidURL, AcceptsOnlyWhatTheDownloadsCanUse) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The literal with \x7f is split because a hex escape takes in every hex digit after it, and
    // the "a" of "ample" is one.
    const Case cases[] = {
        {"www.a", true},
        {"WWW.A", true},
        {"http://x", true},
        {"see:http://host/a.xsl", true},
        {"https://example.org/a.xsl", true},
        {"https://localhost/file", false},  // no "." at all
        {"https://a.b/cdefgh", true},       // first "." at position 10
        {"ftp://example.org/a", false},
        {"www.example.org/a b", false},
        {"http://example..org", false},
        {"http://example.org.", false},
        {"www.", false},
        {"http://ex\tample", false},
        {"http://ex\x7f"
         "ample",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidURL(c.text), c.valid) << c.text;
}

TEST(IsValidURL, HttpsNeedsTheFirstDotBeyondTheScheme) {
    EXPECT_FALSE(IsValidURL("a.https://hostname"));  // first "." at position 2
    EXPECT_TRUE(IsValidURL("https://h.example"));    // first "." at position 10
    EXPECT_FALSE(IsValidURL("https://h."));          // final "."
    EXPECT_FALSE(IsValidURL("https://.b"));          // not longer than 10
}

TEST(ExtractURLFileName, GivesTheNameAnAddressPointsTo) {
    struct Case {
        const char* url;
        const char* name;
        int namePos;
    };
    // A bare "style.xsl" gives no name, while "style.xsl?sha256=ab" does. After a closing "/" the
    // position lies one past the end: 22 for a text of 21 characters.
    const Case cases[] = {
        {"https://host.example/dir/style.xsl", "style.xsl", 26},
        {"https://host.example/dir/style.xsl.zip?sha1=0123", "style.xsl.zip", 26},
        {"https://host.example/dir/a.xsl?x=1#frag", "a.xsl", 26},
        {"https://host.example/dir/a.xsl#part", "a.xsl", 26},
        {"https://host.example", "host.example", 9},
        {"style.xsl", "", 1},
        {"dir/style.xsl", "style.xsl", 5},
        {"style.xsl?sha256=ab", "style.xsl", 1},
        {"https://host.example/", "", 22},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that left it unset would fail.
        int namePos = -1;
        EXPECT_EQ(ExtractURLFileName(c.url, namePos), c.name) << c.url;
        EXPECT_EQ(namePos, c.namePos) << c.url;
    }
}

TEST(UrlQueries, SplitsEveryPieceAndFindsTheQuery) {
    std::vector<std::string> list{"stale"};
    int queryPos = -1;
    ParseURLQuery("https://h.example/a.xsl?sha1=ab&&x=1&", &list, queryPos);
    EXPECT_EQ(queryPos, 24);
    EXPECT_EQ(list, (std::vector<std::string>{"sha1=ab", "", "x=1", ""}));

    // Without a "?" the list must stay as it was; with one, the old content is replaced, as
    // "stale" shows above.
    list = {"kept"};
    ParseURLQuery("https://h.example/a.xsl", &list, queryPos);
    EXPECT_EQ(queryPos, 0);
    EXPECT_EQ(list, std::vector<std::string>{"kept"});

    SplitQueryParams("a&b", nullptr);  // nothing to fill
    EXPECT_EQ(LastURLSegment("https://h.example/dir/file.txt"), "file.txt");
    EXPECT_EQ(LastURLSegment("file.txt"), "file.txt");
}

}  // namespace
}  // namespace vexel::shell
