/*
 * Runs single script lines and whole script files in a scratch folder tree and checks both the
 * returned text and what changed on disk. The fixture hands its context, script state and
 * recording view to the interpreter, so a line's reply, message boxes and log can all be compared.
 * A listing of what lies beside the work folder is taken before a run and compared afterwards,
 * which shows whether a command stayed inside. A test that adds files out there and then compares
 * must take that listing again first. The built-in sibling digests and the path resolver are
 * tested without the fixture.
 */
#include "ScriptingBatInternal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"
#include "ScriptPaths.h"
#include "UrlRoutines.h"
#include "run_tool.h"
#include "scoped_environment.h"
#include "vexel/system/PinnedProgram.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using platform::testing::ListTree;
using platform::testing::RunTool;
using testing::ReadFile;
using testing::WriteFile;

// A work folder with the files a script works on, the context of a run, and a picture of
// everything around the work folder to compare after the run.
class ScriptTest : public ::testing::Test {
  protected:
    ScriptTest() : context(view) {
        // HOME points into the scratch tree, so a change below the home folder shows up in
        // Outside().
        environment.Set("HOME", (folders.root() / "home").string());
        fs::create_directories(folders.root() / "home");
        WriteFile(folders.root() / "home" / "notes.txt", "the user's notes\n");
        fs::create_directories(programFolder());
        context.XSLDirPath = folders.work();
        context.ProgramFolder = programFolder();
        // The lambda reads the member when it is called, so a test can go offline halfway through
        // by setting online to false.
        context.IsInternetAvailable = [this] { return online; };
        WriteFile(Work("a.xsl"), "<xsl/>\n");
        WriteFile(Work("a.txt"), "text\n");
        fs::create_directory(Work("sub"));
        // Taken once the home and program folders exist, or they would count as changes made by
        // the script.
        outsideBefore = Outside();
    }

    fs::path Work(const std::string& name) const { return folders.work() / name; }
    fs::path programFolder() const { return folders.root() / "program"; }

    // Everything but the work folder, with file sizes.
    std::vector<std::string> Outside() const {
        std::vector<std::string> all = ListTree(folders.root());
        // Searching backwards from position 0 can only match at the very start, so this drops the
        // entries that begin with the work folder's name or with "logs".
        std::erase_if(all, [this](const std::string& entry) {
            const std::string work = folders.work().filename().string();
            return entry.rfind(work, 0) == 0 || entry.rfind("logs", 0) == 0;
        });
        return all;
    }

    // One state serves the whole test: an archive name or error flag left by one line is still
    // there for the next.
    std::string Run(std::string_view line) { return ExecuteScriptLine(context, state, line); }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : view.messageLog) texts.push_back(line.text);
        return texts;
    }

    platform::testing::ScopedEnvironment environment;
    testing::PayloadWorkFolder folders;
    shell::testing::RecordingMainView view;
    // Built from view in the constructor's initialiser list, so view has to stay declared above
    // it.
    PayloadContext context;
    ScriptState state;
    bool online = true;
    std::vector<std::string> outsideBefore;
};

// The first word has to match as a whole but in any case: ";" alone is a remark while ";remark" is
// an unknown word. An empty line is unknown too, and fileexist accepts a folder as well as a file.
TEST_F(ScriptTest, LinesSelectTheirCommandByTheFirstWord) {
    const struct {
        const char* line;
        const char* result;
    } rows[] = {
        {"; a remark", "COMMENT - OK"},
        {";", "COMMENT - OK"},
        {";remark", "COMMAND_NOT_FOUND"},
        {"", "COMMAND_NOT_FOUND"},
        {"format c:", "COMMAND_NOT_FOUND"},
        {"FILEEXIST a.txt", "FILE:a.txt - OK"},
        {"fileexist missing.txt", "FILE:missing.txt - not OK"},
        {"FileExist sub", "FILE:sub - OK"},
        {"message Hello there", "MESSAGE - OK"},
    };
    for (const auto& row : rows) EXPECT_EQ(Run(row.line), row.result) << row.line;
    // Exactly one box means the eight rows before the message row opened none. Its text is the
    // rest of the line, with capitals and the inner blank kept.
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Hello there");
}

TEST_F(ScriptTest, FileCommandsWorkInsideTheWorkFolder) {
    // The trailing backslash marks the target as a folder, so the source's name is appended to it:
    // "sub\" becomes "sub\a.xsl" in the reply and sub/a.xsl on disk.
    EXPECT_EQ(Run("copy a.xsl sub\\"), "OK COPY from: a.xsl to: sub\\a.xsl - OK");
    EXPECT_EQ(ReadFile(Work("sub/a.xsl")), "<xsl/>\n");
    EXPECT_EQ(Run("copy missing.xsl sub\\"), "COPY not OK!");

    EXPECT_EQ(Run("move a.txt b.txt"), "MOVE from: a.txt to: b.txt - OK");
    EXPECT_FALSE(fs::exists(Work("a.txt")));
    EXPECT_EQ(ReadFile(Work("b.txt")), "text\n");
    EXPECT_EQ(Run("move b.txt a.xsl"), "MOVE not OK!") << "a move never replaces a file";
    // The refused move above left b.txt in place, so it can be moved now. The reply repeats the
    // path as typed, although sub/../b.txt resolves to b.txt.
    EXPECT_EQ(Run("move sub/../b.txt sub/b.txt"), "MOVE from: sub/../b.txt to: sub/b.txt - OK");

    EXPECT_EQ(Run("mkdir made"), "MKDIR - OK");
    EXPECT_TRUE(fs::is_directory(Work("made")));
    // An existing folder gets the same reply as a refused path in the next test, so the text alone
    // does not tell the two apart.
    EXPECT_EQ(Run("mkdir made"), "MKDIR: Not Needed: made");

    EXPECT_EQ(Run("del a.xsl"), "OK DEL: a.xsl - OK");
    EXPECT_FALSE(fs::exists(Work("a.xsl")));
    EXPECT_EQ(Run("del a.xsl"), "DEL not OK!");
    EXPECT_EQ(Run("del sub\\a.xsl"), "OK DEL: sub\\a.xsl - OK");
    EXPECT_EQ(Outside(), outsideBefore);
}

// Every row names something outside the work folder; nothing there may change.
TEST_F(ScriptTest, PathsOutsideTheWorkFolderAreRefused) {
    const std::string thesis = (folders.outside() / "thesis.odt").string();
    const std::string home = (folders.root() / "home" / "notes.txt").string();
    // Both links sit inside the work folder and lead out of it, one as a folder and one as a file.
    // A check on the text of "escape/thesis.odt" alone would find nothing wrong; the link has to
    // be followed to see where it ends.
    fs::create_directory_symlink(folders.outside(), Work("escape"));
    fs::create_symlink(folders.outside() / "thesis.odt", Work("link.odt"));
    outsideBefore = Outside();
    // The reply to a refusal depends on the command. A move answers with an empty string when its
    // source is refused but with "MOVE not OK!" when its target is, and mkdir says "Not Needed".
    // The rows cover parent steps with both slashes, absolute paths, drive letters and links.
    const struct {
        std::string line;
        std::string result;
    } rows[] = {
        {"del /", "DEL not OK!"},
        {"del ..", "DEL not OK!"},
        {"del .", "DEL not OK!"},
        {"del ../outside/thesis.odt", "DEL not OK!"},
        {"del ..\\outside\\thesis.odt", "DEL not OK!"},
        {"del " + thesis, "DEL not OK!"},
        {"del " + home, "DEL not OK!"},
        {"del C:\\outside\\thesis.odt", "DEL not OK!"},
        {"del escape/thesis.odt", "DEL not OK!"},
        {"del link.odt", "DEL not OK!"},
        {"mkdir ../made", "MKDIR: Not Needed: ../made"},
        {"mkdir C:\\made", "MKDIR: Not Needed: C:\\made"},
        {"mkdir " + (folders.root() / "made").string(),
         "MKDIR: Not Needed: " + (folders.root() / "made").string()},
        {"mkdir escape/made", "MKDIR: Not Needed: escape/made"},
        {"move ../outside/thesis.odt mine.odt", ""},
        {"move link.odt mine.odt", ""},
        {"move a.txt ../stolen.txt", "MOVE not OK!"},
        {"move a.txt ..\\stolen.txt", "MOVE not OK!"},
        {"move a.txt escape/stolen.txt", "MOVE not OK!"},
        {"copy a.txt ../", "COPY not OK!"},
        {"copy a.txt escape/", "COPY not OK!"},
        {"copy ../outside/thesis.odt sub/", "COPY not OK!"},
        {"copy link.odt sub/", "COPY not OK!"},
        {"copy thesis.odt ../outside/", "COPY not OK!"},
        {"fileexist " + home, "FILE:" + home + " - not OK"},
        {"dezip ../outside/thesis.odt", "Dezip ../outside/thesis.odt not OK!"},
        {"show ../outside/page.xml", "SHOW - not OK!"},
        {"render ../outside/page.xml", "COMMAND_NOT_FOUND"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Run(row.line), row.result) << row.line;
        // Compared after each row, so that a failure names the line that caused it.
        EXPECT_EQ(Outside(), outsideBefore) << row.line;
    }
    // The refused moves and copies must also leave their source as it was.
    EXPECT_EQ(ReadFile(Work("a.txt")), "text\n");
}

TEST_F(ScriptTest, DezipUnpacksOnlyConfinedEntries) {
    const fs::path made = folders.root() / "made";
    // The archives are made outside the work folder, so the listing below has to be taken after
    // this step. Without them the rest proves nothing, hence the assertion that ends the test.
    ASSERT_EQ(RunTool({"python3", VEXEL_HOSTILE_ZIPS_SCRIPT, made.string(),
                       folders.outside().string()}).exitCode, 0);
    outsideBefore = Outside();
    for (const char* name : {"traversal.zip", "absolute.zip", "backslash.zip", "symlink.zip"}) {
        fs::copy_file(made / name, Work(name));
        // The stale text forces each round to replace ok.txt; otherwise the file unpacked by the
        // previous archive would satisfy the check.
        WriteFile(Work("ok.txt"), "stale\n");
        // The reply is OK although the archive holds an entry that must not land outside, so OK
        // does not promise that every entry was unpacked as named.
        EXPECT_EQ(Run(std::string("dezip ") + name), std::string("Dezip ") + name + " OK!");
        EXPECT_EQ(ReadFile(Work("ok.txt")), "ok\n") << name;
        EXPECT_EQ(Outside(), outsideBefore) << name;
        EXPECT_FALSE(fs::is_symlink(Work("link"))) << name;
    }
    EXPECT_EQ(Run("dezip nothing.zip"), "Dezip nothing.zip not OK!");
    fs::copy_file(made / "damaged.zip", Work("damaged.zip"));
    // A damaged archive still gets the OK reply, unlike the missing one above.
    EXPECT_EQ(Run("dezip damaged.zip"), "Dezip damaged.zip OK!");
}

TEST_F(ScriptTest, XslCopyTakesOneEntryOfTheRunsArchive) {
    WriteFile(folders.root() / "style.xsl", "<style/>\n");
    WriteFile(folders.root() / "other.xsl", "<other/>\n");
    // The -j option stores bare file names, so the entries are style.xsl and other.xsl, as xslcopy
    // names them.
    ASSERT_EQ(RunTool({"zip", "-q", "-j", Work("pack.qubs").string(),
                       (folders.root() / "style.xsl").string(),
                       (folders.root() / "other.xsl").string()}).exitCode, 0);
    EXPECT_EQ(Run("xslcopy style.xsl"), "Dezip style.xsl not OK!") << "no archive set";
    state.ScriptArchiveName = "pack.qubs";
    // The extra blanks around the name are dropped before the entry is looked up, as the reply
    // shows.
    EXPECT_EQ(Run("xslcopy  style.xsl "), "Dezip style.xsl OK!");
    EXPECT_EQ(ReadFile(Work("style.xsl")), "<style/>\n");
    EXPECT_FALSE(fs::exists(Work("other.xsl")));
    EXPECT_EQ(Run("xslcopy style.txt"), "File style.txt NOT a .xsl or .xsl.zip!");
    // The archive name from the state is held to the work folder just like a path typed in a line.
    state.ScriptArchiveName = "../outside/thesis.odt";
    EXPECT_EQ(Run("xslcopy style.xsl"), "Dezip style.xsl not OK!");
}

TEST_F(ScriptTest, DownloadsAreKeptOnlyWithTheirDigest) {
    const fs::path served = folders.root() / "served";
    fs::create_directory(served);
    WriteFile(served / "doc.xsl", "<served/>\n");
    const std::string sha1 = testing::ToolDigest("sha1sum", served / "doc.xsl");
    const std::string sha256 = testing::ToolDigest("sha256sum", served / "doc.xsl");
    std::vector<std::string> requested;
    // Notes each address asked for, then copies the served file whose name is the last part of
    // that address. The error code overload turns a missing file into a false return instead of an
    // exception.
    view.downloader = [&](std::string_view url, const fs::path& destination) {
        requested.emplace_back(url);
        const fs::path file = served / shell::LastURLSegment(url);
        std::error_code ec;
        fs::copy_file(file, destination, fs::copy_options::overwrite_existing, ec);
        return !ec;
    };
    // Taken again because the served folder was added after the fixture's own listing.
    outsideBefore = Outside();

    // The fields are split by semicolons: address, algorithm with digest, target folder. The
    // algorithm's name is accepted in either case, as this line and the next show.
    EXPECT_EQ(Run("downloadfile https://example.test/x/doc.xsl;SHA1=" + sha1 + ";sub"),
              "DOWNLOAD FILE doc.xsl - OKAY Integrety Check: OKAY");
    EXPECT_EQ(ReadFile(Work("sub/doc.xsl")), "<served/>\n");
    EXPECT_FALSE(state.ScriptErrorFlag);
    EXPECT_EQ(Run("downloadfile https://example.test/x/doc.xsl;sha1=" + sha1 + ";sub"),
              "File: doc.xsl Integrety Check: OKAY");
    EXPECT_EQ(requested.size(), 1u) << "a present file is checked, not fetched again";
    // An empty last field means the work folder itself. No doc.xsl lies there yet, so this is the
    // second fetch.
    EXPECT_EQ(Run("downloadfile http://example.test/doc.xsl;sha256=" + sha256 + ";"),
              "DOWNLOAD FILE doc.xsl - OKAY Integrety Check: OKAY");
    EXPECT_FALSE(state.ScriptErrorFlag);

    // Forty hex digits is the length of a SHA-1 digest, so only the value is wrong and not its
    // form.
    const std::string wrong(40, 'A');
    // Leaving out the last field is an error, unlike leaving it empty as above. Other failures
    // come from an unknown algorithm, a target outside the work folder, ".." as the file name and
    // a scheme other than http or https.
    const struct {
        std::string line;
        std::string result;
    } failures[] = {
        {"downloadfile https://example.test/doc.xsl;sha1=" + wrong + ";made",
         "DOWNLOAD FILE doc.xsl - OKAY Integrity Check: *** ERROR ***"},
        {"downloadfile https://example.test/doc.xsl;md5=00;made",
         "NO \"sha1=\" or \"sha256=\" COMMAND PRESENT! - NO!"},
        {"downloadfile https://example.test/doc.xsl;sha1=" + sha1,
         "DOWNLOAD FILE doc.xsl - *** ERROR *** "},
        {"downloadfile", "DOWNLOAD FILE downloadfile - *** ERROR *** "},
        {"downloadfile https://example.test/doc.xsl;sha1=" + sha1 + ";../",
         "DOWNLOAD FILE doc.xsl - *** ERROR *** "},
        {"downloadfile https://example.test/doc.xsl;sha1=" + sha1 + ";C:\\made",
         "DOWNLOAD FILE doc.xsl - *** ERROR *** "},
        {"downloadfile https://example.test/..;sha1=" + sha1 + ";",
         "DOWNLOAD FILE .. - *** ERROR *** "},
        {"downloadfile ftp://example.test/doc.xsl;sha1=" + sha1 + ";made",
         "DOWNLOAD FILE doc.xsl - *** ERROR ***  Integrity Check: *** ERROR ***"},
        {"downloadfile file:///etc/doc.xsl;sha1=" + sha1 + ";made",
         "DOWNLOAD FILE doc.xsl - *** ERROR ***  Integrity Check: *** ERROR ***"},
    };
    // Must exist before the loop, since is_empty throws for a missing folder. It staying empty
    // shows that a download with the wrong digest is not kept.
    fs::create_directory(Work("made"));
    for (const auto& row : failures) {
        // Reset for each row, or the flag set by an earlier failure would make the check below
        // pass by itself.
        state.ScriptErrorFlag = false;
        EXPECT_EQ(Run(row.line), row.result) << row.line;
        EXPECT_TRUE(state.ScriptErrorFlag) << row.line;
        EXPECT_TRUE(fs::is_empty(Work("made"))) << row.line;
        EXPECT_EQ(Outside(), outsideBefore) << row.line;
    }
    // The three are the two good downloads and the first failing row, whose digest can only be
    // compared after fetching.
    EXPECT_EQ(requested.size(), 3u) << "only http and https addresses are fetched";

    online = false;
    EXPECT_EQ(Run("downloadfile https://example.test/doc.xsl;sha1=" + sha1 + ";made"),
              "NO CONNECTION!");
}

TEST_F(ScriptTest, SiblingsStartOnlyWhenTheirBytesMatchThePin) {
    const fs::path probe = VEXEL_SIBLING_PROBE;
    fs::copy_file(probe, programFolder() / "Kelmorith");
    fs::copy_file(probe, programFolder() / "Vandrip");
    // Appending keeps the file in place but changes its digest, so graph finds a sibling that no
    // longer matches its pin.
    std::ofstream(programFolder() / "Vandrip", std::ios::app) << "changed";
    // Both pins come from the untouched probe, speech first and graph second, so the Kelmorith
    // copy matches and the altered Vandrip does not.
    context.Siblings = {platform::FileSHA1Upper(probe), platform::FileSHA1Upper(probe)};

    // All four lines get an OK reply whether or not a sibling starts. The real evidence is the
    // file the probe writes, named after its argument with ".started" added.
    EXPECT_EQ(Run("speech a.txt"), "SPEECH - OK");
    EXPECT_EQ(Run("graph a.xsl"), "GRAPH - OK");
    EXPECT_EQ(Run("speech ../outside/thesis.odt"), "SPEECH - OK");
    fs::remove(programFolder() / "Kelmorith");
    EXPECT_EQ(Run("speech a.xsl"), "SPEECH - OK");

    const fs::path started = Work("a.txt.started");
    // The sibling runs on its own after the reply, so its marker is awaited for up to 500 times 10
    // ms, about five seconds.
    for (int i = 0; i < 500 && !fs::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(started), Work("a.txt").string());
    // Gives a wrongly started sibling time to leave its marker. The altered Vandrip and the
    // removed Kelmorith were both given a.xsl, so one marker covers both.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(Work("a.xsl.started"))) << "a changed or missing sibling never starts";
    EXPECT_FALSE(fs::exists(folders.outside() / "thesis.odt.started"));
}

// The expected digests come from the sha1sum tool run on the built programs, so pins that no
// longer fit a rebuilt sibling fail here.
TEST(SiblingPins, AreTheDigestsOfTheBuiltSiblings) {
    const SiblingPins pins = BuiltInSiblingPins();
    EXPECT_EQ(pins.speech, testing::ToolDigest("sha1sum", VEXEL_BUILT_SPEECH));
    EXPECT_EQ(pins.graph, testing::ToolDigest("sha1sum", VEXEL_BUILT_GRAPH));
}

TEST_F(ScriptTest, ScriptFilesRunLineByLineWithinTheirBounds) {
    // Mixes CRLF line ends with a last line that has none; neither may leak into an argument or
    // lose the final command.
    WriteFile(Work("start.qusc"), "; a script\r\nmkdir out\r\ncopy a.txt out/\r\nbogus\r\nfileexist out/a.txt");
    RunScript(context, Work("start.qusc"), "");
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Executing: start.qusc", "COMMENT - OK",
                                                    "MKDIR - OK",
                                                    "OK COPY from: a.txt to: out/a.txt - OK",
                                                    "COMMAND_NOT_FOUND", "FILE:out/a.txt - OK"}));
    // The opening line is not ticked, while the successful reply at the end is.
    EXPECT_FALSE(view.messageLog.front().ticked);
    EXPECT_TRUE(view.messageLog.back().ticked);

    // A line over the bound is not run; a script over the line bound runs nothing at all.
    view.messageLog.clear();
    // The line is ten bytes over the bound, the length of "mkdir long". It is answered like an
    // unknown command and the script goes on with the next line.
    WriteFile(Work("start.qusc"), "mkdir long" + std::string(kMaxScriptLineBytes, 'x') + "\nmkdir after\n");
    RunScript(context, Work("start.qusc"), "");
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Executing: start.qusc", "COMMAND_NOT_FOUND",
                                                    "MKDIR - OK"}));
    view.messageLog.clear();
    std::string many;
    // The <= makes one line more than kMaxScriptLines, the smallest script that is too long.
    for (size_t i = 0; i <= kMaxScriptLines; ++i) many += "mkdir many\n";
    WriteFile(Work("start.qusc"), many);
    RunScript(context, Work("start.qusc"), "");
    // Not even the first line ran, so the length is judged before anything is executed.
    EXPECT_FALSE(fs::exists(Work("many")));
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"Executing: start.qusc"});
    // The boxes were not cleared between the runs, so this also shows that the two earlier scripts
    // opened none.
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].icon, shell::BoxIcon::Error);

    // A script that cannot be opened is reported by an exception and not by a box or a log line.
    EXPECT_THROW(RunScript(context, Work("none.qusc"), ""), std::system_error);
}

TEST(ScriptPaths, ResolveOnlyInsideTheWorkFolder) {
    platform::testing::ScratchFolder scratch;
    const fs::path w = scratch.path() / "w";
    fs::create_directories(w / "sub");
    // Accepted paths come back joined to the folder and with parent steps folded. An absolute path
    // passes too if it lies below the folder.
    EXPECT_EQ(ResolveScriptPath(w, "sub\\x.txt"), w / "sub/x.txt");
    EXPECT_EQ(ResolveScriptPath(w, "sub/../x.txt"), w / "x.txt");
    EXPECT_EQ(ResolveScriptPath(w, (w / "x").string()), w / "x");
    // "../w2/x" guards against comparing plain text, since "w2" begins with "w". "sub/../../x"
    // first returns to w and then leaves it. Empty text and "." name no file below the folder.
    for (const char* text : {"", ".", "..", "../w2/x", "/etc/passwd", "C:\\x", "c:x", "sub/../../x"})
        EXPECT_FALSE(ResolveScriptPath(w, text)) << text;
    // For a folder, unlike for a file, empty text is valid and means the work folder itself. The
    // trailing separator of the next case is kept in the result.
    EXPECT_EQ(ResolveScriptFolder(w, ""), w);
    EXPECT_EQ(ResolveScriptFolder(w, "sub\\"), w / "sub/");
    EXPECT_FALSE(ResolveScriptFolder(w, ".."));
}

}  // namespace
}  // namespace vexel::payload
