/*
 * Covers saving a received document: which files belong in the archive, how files are copied to a
 * place the user chose, and how the save dialogs are filled in. SaveAllMembers starts from an
 * envelope or a plain document, follows its style sheet reference and returns the members, which
 * CreateArchive then packs with the text of SavedArchiveComment. The results are read back with
 * unzip and cmp. The copy tests look at what remains after a failure, and the dialog tests at
 * which fields are left untouched.
 */
#include "SavedDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"
#include "scoped_environment.h"
#include "vexel/zip/ZipArchive.h"

namespace vexel::payload {
namespace {
namespace fs = std::filesystem;
using platform::testing::RunTool;
using testing::ReadFile;
using testing::ToolDigest;
using testing::WriteFile;

// A received envelope in its own folder and the work folder its content was extracted into:
// the document, its style sheet (and the variants beside it) and the shortcut file.
class SaveAllTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(p7m());
        // The two sheets differ in content, so the byte comparison after unpacking would notice if
        // they were swapped.
        WriteFile(W() / "style.xsl", "<xsl:stylesheet version=\"1.0\"/>\n");
        WriteFile(W() / "style.xslt", "<xsl:stylesheet version=\"1.0\"><!-- t --></xsl:stylesheet>\n");
        WriteFile(W() / "DecoderVexel.url", "[InternetShortcut]\r\nURL=https://www.decodervexel.example/\r\n");
    }
    fs::path W() const { return folder.work(); }
    fs::path p7m() const { return folder.work().parent_path() / "p7m"; }

    // doc.xml referencing the style sheet (with its digest when pinned), signed into
    // p7m/doc.xml.p7m with openssl.
    fs::path Envelope(bool pinned, const std::string& digest = {}) {
        const std::string reference =
            pinned ? "style.xsl?sha1=" + (digest.empty() ? ToolDigest("sha1sum", W() / "style.xsl") : digest)
                   : "style.xsl";
        WriteFile(W() / "doc.xml", "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                                       reference + "\"?>\r\n<doc>text</doc>\r\n");
        const fs::path key = folder.work().parent_path() / "key.pem";
        const fs::path cert = folder.work().parent_path() / "cert.pem";
        // Creating an RSA key is slow, so key and self-signed certificate are made once and used
        // again when a test asks for a second envelope.
        if (!fs::exists(cert)) {
            EXPECT_EQ(RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               key.string(), "-out", cert.string(), "-subj", "/CN=Save Test", "-days", "2"})
                          .exitCode,
                      0);
        }
        const fs::path envelope = p7m() / "doc.xml.p7m";
        EXPECT_EQ(RunTool({"openssl", "cms", "-sign", "-nodetach", "-binary", "-in", (W() / "doc.xml").string(),
                           "-signer", cert.string(), "-inkey", key.string(), "-outform", "DER", "-out",
                           envelope.string()})
                      .exitCode,
                  0);
        return envelope;
    }

    // The entry names of an archive as unzip lists them.
    static std::vector<std::string> Listed(const fs::path& archive) {
        const auto listed = RunTool({"unzip", "-Z1", archive.string()});
        EXPECT_EQ(listed.exitCode, 0);
        std::vector<std::string> names;
        std::string line;
        // A name is complete at its line end; characters after the last line end would be dropped.
        // The names are sorted because the order inside the archive is not part of the check.
        for (char c : listed.output) {
            if (c == '\n') {
                names.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Sorted like Listed, so that the two results can be compared directly.
    static std::vector<std::string> Names(const std::vector<platform::zip::ArchiveMember>& members) {
        std::vector<std::string> names;
        for (const auto& m : members) names.push_back(m.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
};

TEST_F(SaveAllTest, EnvelopeWithVerifiedStyleSheetAndItsVariants) {
    // The content is no zip at all, which shows that this variant is taken by its name and not
    // opened.
    WriteFile(W() / "style.xsl.zip", "not looked into");
    const fs::path envelope = Envelope(true);
    const auto members = SaveAllMembers(view, W(), envelope);
    // The extracted doc.xml is not a member: the envelope that contains it is saved instead.
    EXPECT_EQ(Names(members), (std::vector<std::string>{"DecoderVexel.url", "doc.xml.p7m", "style.xsl",
                                                        "style.xsl.zip", "style.xslt"}));

    const fs::path archive = folder.work().parent_path() / "saved.zip";
    // The address is given with https, but the comment is expected to carry http and to have the
    // page and its query added at the end.
    const std::string comment = SavedArchiveComment("EN", "1.2.3.4", "26/12/2026",
                                                    "https://www.decodervexel.example/DecoderVexel");
    platform::zip::CreateArchive(archive, members, comment);
    EXPECT_EQ(Listed(archive), Names(members));
    // The comment as unzip shows it (with its own line ends), and byte for byte.
    const auto shown = RunTool({"unzip", "-z", archive.string()});
    EXPECT_NE(shown.output.find("File created by DecoderVexel 1.2.3.4 26/12/2026\n"
                                "The files in the zip can be properly viewed through the software "
                                "downloadable at the following address: \n"
                                "http://www.decodervexel.example/DecoderVexel/hp.php?section=407"),
              std::string::npos)
        << shown.output;
    EXPECT_EQ(platform::zip::ArchiveComment(archive), comment);
    // Two line feeds make three lines. The first CR LF starts one place before the first LF, so no
    // bare LF comes earlier.
    EXPECT_EQ(std::count(comment.begin(), comment.end(), '\n'), 2);
    EXPECT_EQ(comment.find("\r\n"), comment.find('\n') - 1);
    // Each entry holds its file's bytes.
    const fs::path out = folder.work().parent_path() / "out";
    fs::create_directories(out);
    // Unpacked by a foreign tool, so the archive is proved readable beyond the project's own zip
    // code.
    ASSERT_EQ(RunTool({"unzip", "-q", archive.string(), "-d", out.string()}).exitCode, 0);
    for (const auto& m : members)
        EXPECT_EQ(RunTool({"cmp", m.source.string(), (out / m.name).string()}).exitCode, 0) << m.name;
}

TEST_F(SaveAllTest, UnpinnedOrMismatchedStyleSheetFallsBackToTheReference) {
    // Without a digest the reference names the sheet; only the variants that exist come along.
    fs::remove(W() / "style.xslt");
    EXPECT_EQ(Names(SaveAllMembers(view, W(), Envelope(false))),
              (std::vector<std::string>{"DecoderVexel.url", "doc.xml.p7m", "style.xsl"}));
    // A digest that does not match: the sheet is deleted by the check and so not saved.
    EXPECT_EQ(Names(SaveAllMembers(view, W(), Envelope(true, std::string(40, 'A')))),
              (std::vector<std::string>{"DecoderVexel.url", "doc.xml.p7m"}));
    EXPECT_FALSE(fs::exists(W() / "style.xsl"));
}

TEST_F(SaveAllTest, PlainDocumentsNamesWithFoldersAndLinks) {
    struct Case {
        const char* href;
        std::vector<std::string> expected;
    };
    fs::create_directories(W() / "sub");
    // This file does exist, so its absence from the members comes from the folder in the reference
    // and not from a missing file.
    WriteFile(W() / "sub" / "inner.xsl", "inner");
    // The link has a plain name inside the work folder but points outside it; saving it would pack
    // a file that does not belong to the document.
    fs::create_symlink(folder.outside() / "thesis.odt", W() / "linked.xsl");
    // The shortcut and the document are expected in each row; the sheet joins them just in the
    // first, where the reference is a bare name of an ordinary file.
    const Case cases[] = {
        {"style.xsl", {"DecoderVexel.url", "style.xsl", "temp.sxml"}},
        {"sub/inner.xsl", {"DecoderVexel.url", "temp.sxml"}},
        {"../outside/thesis.odt.xsl", {"DecoderVexel.url", "temp.sxml"}},
        {"linked.xsl", {"DecoderVexel.url", "temp.sxml"}},
        {"", {"DecoderVexel.url", "temp.sxml"}},
    };
    for (const Case& c : cases) {
        // An empty href in the table leaves the attribute out altogether.
        const std::string reference = *c.href ? std::string("href=\"") + c.href + "\"" : "";
        WriteFile(W() / "temp.sxml",
                  "<?xml version=\"1.0\"?>\n<?xml-stylesheet " + reference + "?>\n<doc/>\n");
        EXPECT_EQ(Names(SaveAllMembers(view, W(), W() / "temp.sxml")), c.expected) << c.href;
    }
    // A document that is no XML ends the command with the reader's error.
    WriteFile(W() / "temp.sxml", "not xml <");
    EXPECT_ANY_THROW(SaveAllMembers(view, W(), W() / "temp.sxml"));
}

TEST(SavedArchive, NameAndItalianComment) {
    EXPECT_EQ(SavedArchiveName("2026-12-26"), "SavedData2026-12-26.zip");
    const std::string it = SavedArchiveComment("IT", "1.0.0.7", "26/12/26", "https://host.example/P");
    // The Italian text has the same three parts as the English one, and https again becomes http.
    EXPECT_EQ(it, "File dati creato dal DecoderVexel 1.0.0.7 26/12/26\r\nI file contenuti nello zip possono "
                  "essere correttamente visualizzati tramite il software scaricabile al seguente "
                  "indirizzo: \r\nhttp://host.example/P/hp.php?section=407");
}

TEST(SavedCopies, ReplaceKeepsTheOldFileWholeOnFailureAndLeavesNothingBehind) {
    platform::testing::ScratchFolder scratch;
    const fs::path source = scratch / "new.p7m";
    const fs::path target = scratch / "chosen.p7m";
    WriteFile(source, "new content");
    WriteFile(target, "old content");
    EXPECT_TRUE(ReplaceFileWith(source, target));
    EXPECT_EQ(RunTool({"cmp", source.string(), target.string()}).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask covers the read bits of group and others, and one of them is enough. This presumes
    // a umask that leaves such a bit, for instance 022, which turns 0666 into 0644.
    EXPECT_NE(st.st_mode & 0044, 0u) << "an ordinary file of the user, not a private temporary";

    // The successful call above replaced the content, so it is put back before the failures are
    // tried.
    WriteFile(target, "old content");
    EXPECT_FALSE(ReplaceFileWith(scratch / "missing", target));
    EXPECT_FALSE(ReplaceFileWith(scratch.path(), target));  // a folder is no source
    EXPECT_EQ(ReadFile(target), "old content");
    // The listing gives names and sizes, and both texts are 11 bytes long. It therefore proves
    // that no temporary file stayed, while the line above proves which content survived.
    EXPECT_EQ(platform::testing::ListTree(scratch.path()),
              (std::vector<std::string>{"chosen.p7m 11", "new.p7m 11"}));
    // A folder that cannot be written: nothing changes there.
    const fs::path locked = scratch / "locked";
    fs::create_directories(locked);
    WriteFile(locked / "chosen.p7m", "old content");
    // The folder can be listed and entered, but no file can be created in it. The old file itself
    // stays writable, so an overwrite in place would succeed here and fail the check.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by permission bits, so the check would mean nothing for it.
    if (::geteuid() != 0) {
        EXPECT_FALSE(ReplaceFileWith(source, locked / "chosen.p7m"));
        EXPECT_EQ(ReadFile(locked / "chosen.p7m"), "old content");
    }
    // Gives the write permission back, without which the folder's content could not be deleted
    // afterwards.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(SavedCopies, CopyWithoutReplacingIsExclusive) {
    platform::testing::ScratchFolder scratch;
    WriteFile(scratch / "temp.rtf", "{\\rtf1 text}");
    WriteFile(scratch / "taken.rtf", "mine");
    // The link's target does not exist, so a plain existence test would call the name free, and a
    // copy that followed the link would create elsewhere.rtf.
    fs::create_symlink(scratch / "elsewhere.rtf", scratch / "dangling.rtf");
    EXPECT_FALSE(CopyWithoutReplacing(scratch / "temp.rtf", scratch / "taken.rtf"));
    EXPECT_EQ(ReadFile(scratch / "taken.rtf"), "mine");
    EXPECT_FALSE(CopyWithoutReplacing(scratch / "temp.rtf", scratch / "dangling.rtf"));
    EXPECT_FALSE(fs::exists(scratch / "elsewhere.rtf"));
    // A missing source must not leave an empty new.rtf behind; the successful copy below needs
    // that name to be free.
    EXPECT_FALSE(CopyWithoutReplacing(scratch / "missing.rtf", scratch / "new.rtf"));
    EXPECT_FALSE(fs::exists(scratch / "new.rtf"));
    EXPECT_TRUE(CopyWithoutReplacing(scratch / "temp.rtf", scratch / "new.rtf"));
    EXPECT_EQ(ReadFile(scratch / "new.rtf"), "{\\rtf1 text}");
}

TEST(SavedCopies, PrivateFolderAndRemoval) {
    platform::testing::ScratchFolder scratch;
    platform::testing::ScopedEnvironment cache;
    // Has to be set before PrivateSaveFolder is called, so that the folder is made below the
    // scratch folder and not in the user's real cache.
    cache.Set("XDG_CACHE_HOME", scratch.path().string());
    const fs::path folder = PrivateSaveFolder();
    EXPECT_EQ(folder.string().rfind(scratch.path().string(), 0), 0u);
    // Compares the permission bits exactly: full rights for the owner and none for group or
    // others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    {
        // The file is written after the guard is made, and the end of the block destroys the
        // guard; the file must be gone by then.
        RemoveOnExit guard(folder / "SavedData.zip");
        WriteFile(guard.file(), "x");
    }
    EXPECT_FALSE(fs::exists(folder / "SavedData.zip"));
}

TEST(SaveDialogs, SaveP7mByExtension) {
    struct Case {
        const char* document;
        bool handled;
        const char* fileName;
        const char* filter;
        const char* defaultExt;
        const char* title;
    };
    // Extensions are matched without regard to case. Doc.XML.p7m has an inner extension, so it
    // suggests the name doc and the filter for .xml.p7m; a.p7m has none and leaves the previous
    // name alone. A PDF is not handled, and its dialog stays as it was.
    const Case cases[] = {
        {"/in/Doc.XML.p7m", true, "doc", ".xml p7m file|*.xml.p7m", "xml.p7m", "Saving p7m file..."},
        {"/in/a.p7m", true, "previous", "p7m file|*.p7m", "p7m", "Saving p7m file..."},
        {"/in/temp.xml", true, "previous", "XML file|*.xml", "xml", "XML file..."},
        {"/w/temp.SXML", true, "previous", "SXML file|*.sxml", "sxml", "SXML file..."},
        {"/w/temp.pdf", false, "previous", "old", "old", "old"},
    };
    for (const Case& c : cases) {
        // The starting values are markers: wherever old or previous is still found afterwards, the
        // field was not touched.
        shell::FileDialogRequest dialog{"old", "/old", "previous", "old", "old"};
        std::string caption;
        EXPECT_EQ(SetSaveP7mDialog(dialog, c.document, "/p7m/", "Saving p7m file...", caption), c.handled);
        EXPECT_EQ(dialog.fileName, c.fileName) << c.document;
        EXPECT_EQ(dialog.filter, c.filter) << c.document;
        EXPECT_EQ(dialog.defaultExt, c.defaultExt) << c.document;
        EXPECT_EQ(dialog.title, c.title) << c.document;
        EXPECT_EQ(dialog.folder, c.handled ? "/p7m/" : "/old");
        // For a document that is not handled, the content of caption is left open.
        if (c.handled) {
            EXPECT_EQ(caption, c.title);
        }
    }
}

TEST(SaveDialogs, SaveDataByExtension) {
    struct Case {
        const char* document;
        SaveDataKind kind;
        bool warning;
        const char* fileName;
        const char* filter;
    };
    // Taking .p7m off temp.xml.p7m leaves temp.xml, whose extension builds the filter. For a.p7m
    // nothing is left to build it from, so the filter begins with a blank and the warning is set.
    // An RTF file is copied under its bare name, and a plain XML file leaves name and filter
    // unchanged.
    const Case cases[] = {
        {"/p7m/temp.xml.p7m", SaveDataKind::Extract, false, "/p7m/temp.xml", ".XML file|*.xml"},
        {"/p7m/a.p7m", SaveDataKind::Extract, true, "/p7m/a", " file|*"},
        {"/w/temp.rtf", SaveDataKind::Copy, false, "temp.rtf", ".RTF file|*.rtf"},
        {"/w/temp.xml", SaveDataKind::Nothing, false, "previous", "old"},
    };
    for (const Case& c : cases) {
        shell::FileDialogRequest dialog{"old", "/old", "previous", "old", "keep"};
        const SaveDataPlan plan = SetSaveDataDialog(dialog, c.document, "/p7m/");
        EXPECT_EQ(plan.kind, c.kind) << c.document;
        EXPECT_EQ(plan.noInnerExtension, c.warning) << c.document;
        EXPECT_EQ(dialog.fileName, c.fileName) << c.document;
        EXPECT_EQ(dialog.filter, c.filter) << c.document;
        // The default extension is expected to stay as the caller set it, in all four cases.
        EXPECT_EQ(dialog.defaultExt, "keep");
        if (c.kind != SaveDataKind::Nothing) {
            EXPECT_EQ(dialog.title, "Salva contenuto...");
        }
    }
}

}  // namespace
}  // namespace vexel::payload
