/*
 * Reads a script, runs it line by line and logs one result text for each line. RunScript sets up
 * the state, ExecuteScriptFile reads the whole file before the first command runs, and
 * ExecuteScriptLine picks the command by its first word in lower case and turns its exceptions
 * into the not-found result, so one failing line does not stop those after it. File and folder
 * arguments are resolved through ScriptPaths. ScriptState is what the lines share: failed
 * downloads set ScriptErrorFlag, which a later "show" of an .fo file reads, and "xslcopy" takes
 * its entries from ScriptArchiveName.
 */
#include "ScriptingBatInternal.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "ConfinedPaths.h"
#include "Digests.h"
#include "FilesFromDisk.h"
#include "HandlerSteps.h"
#include "LogUtil.h"
#include "PagePresentation.h"
#include "Rendering.h"
#include "ScriptPaths.h"
#include "StyleSheetAcquisition.h"
#include "StyleSheetReferences.h"
#include "TextRoutines.h"
#include "Transformation.h"
#include "UrlRoutines.h"
#include "vexel/system/PinnedProgram.h"
#include "vexel/zip/ZipArchive.h"

namespace vexel::payload {

namespace fs = std::filesystem;
using shell::MessageTable;

namespace {

// The text after the first blank; the whole line when it has none.
std::string_view ArgumentText(std::string_view line) {
    // A command without arguments gets its own word back: "del" alone names a file "del".
    const size_t blank = line.find(' ');
    return blank == std::string_view::npos ? line : line.substr(blank + 1);
}

// The argument text up to its first blank, and what follows that blank.
std::string_view FirstWord(std::string_view line) {
    // For "move a.txt sub/b c.txt" this is "a.txt" and the rest "sub/b c.txt": blanks can stand in
    // the last argument, not in the first. Two blanks after the command give an empty word, which
    // ResolveScriptPath refuses.
    const std::string_view argument = ArgumentText(line);
    return argument.substr(0, argument.find(' '));
}
std::string_view RestAfterFirstWord(std::string_view line) {
    const std::string_view argument = ArgumentText(line);
    const size_t blank = argument.find(' ');
    return blank == std::string_view::npos ? std::string_view{} : argument.substr(blank + 1);
}

std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool EndsWithText(std::string_view text, std::string_view end) {
    // Only text is lowered, so end has to be given in lower case.
    return text.size() >= end.size() &&
           shell::LowerAscii(text.substr(text.size() - end.size())) == end;
}

bool StartsWithText(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && shell::LowerAscii(text.substr(0, start.size())) == start;
}

void Detail(std::string_view text) { shell::WriteLog("Msg", shell::kLogDetail, text); }

const fs::path& W(const PayloadContext& context) { return context.XSLDirPath; }

bool IsPlainFile(const fs::path& path) {
    // Links count by themselves, whatever they point to, even nothing; folders do not.
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && (fs::is_regular_file(status) || fs::is_symlink(status));
}

void StartSibling(PayloadContext& context, std::string_view program, const std::string& pin,
                  std::string_view line) {
    // The script chooses only the file; program folder, program name and pin come from the context
    // and the callers. The outcome goes to the detail log alone, so the results of "speech" and
    // "graph" do not depend on it.
    const auto file = ResolveScriptPath(W(context), FirstWord(line));
    if (!file) {
        Detail("sibling not started: the file lies outside the work folder");
        return;
    }
    const fs::path executable = context.ProgramFolder / program;
    const auto outcome = platform::StartPinnedProgram(executable, pin, {file->string()});
    switch (outcome) {
        case platform::PinnedStart::Started: Detail("started " + executable.string()); break;
        case platform::PinnedStart::Missing: Detail("not present: " + executable.string()); break;
        case platform::PinnedStart::Mismatch:
            Detail("not started, its digest differs from the pin: " + executable.string());
            break;
        case platform::PinnedStart::StartFailed: Detail("cannot start " + executable.string()); break;
    }
}

struct ScriptLine {
    std::string text;
    bool tooLong = false;
};

// The lines of the script, CR LF or LF; nullopt when it has more lines than a script may have.
std::optional<std::vector<ScriptLine>> ReadScriptLines(const fs::path& scriptPath) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in)
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                scriptPath.string());
    std::vector<ScriptLine> lines;
    ScriptLine current;
    bool pending = false;
    char c;
    while (in.get(c)) {
        pending = true;
        if (c == '\n') {
            if (!current.text.empty() && current.text.back() == '\r') current.text.pop_back();
            // Tested before the push, so kMaxScriptLines lines pass and one more refuses the whole
            // script. No command has run by then.
            if (lines.size() == kMaxScriptLines) return std::nullopt;
            lines.push_back(std::move(current));
            current = {};
            pending = false;
            continue;
        }
        if (current.tooLong) continue;
        if (current.text.size() >= kMaxScriptLineBytes + 1) {  // room for a final CR
            // From here to the line break the bytes are dropped, so an overlong line takes no
            // further memory and still keeps its place as one entry.
            current.tooLong = true;
            current.text.clear();
            continue;
        }
        current.text += c;
    }
    // A last line without a line break is taken too. After a final line break pending is false, so
    // no empty line is added.
    if (pending) {
        if (!current.text.empty() && current.text.back() == '\r') current.text.pop_back();
        if (current.text.size() > kMaxScriptLineBytes) current = {{}, true};
        if (lines.size() == kMaxScriptLines) return std::nullopt;
        lines.push_back(std::move(current));
    }
    return lines;
}

}  // namespace

void RunScript(PayloadContext& context, const fs::path& scriptPath, std::string_view archiveName) {
    shell::WriteLog("Msg", shell::kLogEntry, "RunScript");
    ScriptState state;
    state.ScriptArchiveName = archiveName;
    ExecuteScriptFile(context, state, scriptPath);
}

void ExecuteScriptFile(PayloadContext& context, ScriptState& state, const fs::path& scriptPath) {
    shell::WriteLog("Msg", shell::kLogEntry, "ExecuteScriptFile");
    // Starts each file without an error from an earlier one; ScriptArchiveName stays as the caller
    // set it.
    state.ScriptErrorFlag = false;
    shell::MainView& view = context.view();
    // An unreadable script throws from here to the caller, before anything is written to the
    // view's log.
    const auto lines = ReadScriptLines(scriptPath);
    view.ScriviLog("Executing: start.qusc", false);
    if (!lines) {
        Detail("script refused: more than " + std::to_string(kMaxScriptLines) + " lines");
        view.ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, 0);
        return;
    }
    for (const ScriptLine& line : *lines) {
        std::string result = line.tooLong ? std::string(kCommandNotFound)
                                          : ExecuteScriptLine(context, state, line.text);
        view.ScriviLog(result, true);
        // Lets the window handle its messages between commands, since the loop holds the calling
        // thread until the script ends.
        view.ProcessMessages();
    }
    view.TickLastLogLine();
}

std::string ExecuteScriptLine(PayloadContext& context, ScriptState& state, std::string_view line) {
    // The word ends at a blank, so "; text" is a comment but ";text" is an unknown command, as is
    // an empty line.
    const std::string word = shell::LowerAscii(line.substr(0, line.find(' ')));
    Detail("script line: " + std::string(line.substr(0, 200)));
    try {
        if (word == ";") return "COMMENT - OK";
        if (word == "message") return ScriptMessage(context, line);
        if (word == "del") return ScriptDel(context, line);
        if (word == "dezip") return ScriptDezip(context, line);
        if (word == "fileexist") return ScriptFileExist(context, line);
        if (word == "move") return ScriptMove(context, line);
        if (word == "mkdir") return ScriptMkDir(context, line);
        if (word == "copy") return ScriptCopy(context, line);
        if (word == "speech") return ScriptSpeech(context, line);
        if (word == "graph") return ScriptGraph(context, line);
        if (word == "downloadfile") return ScriptDownloadFile(context, state, line);
        if (word == "xslcopy") return ScriptXslCopy(context, state, line);
        if (word == "render") return ScriptRender(context, line);
        if (word == "show") return ScriptShow(context, state, line);
    } catch (const std::exception& error) {
        // A command that breaks down mid-way gives no result of its own; the script goes on.
        Detail(std::string("script command failed: ") + error.what());
    }
    // Reached by an unknown word and by a command that threw; only the detail log tells the two
    // apart.
    return std::string(kCommandNotFound);
}

std::string ScriptMessage(PayloadContext& context, std::string_view line) {
    context.view().MessageBox(shell::BoxIcon::None, ArgumentText(line));
    return "MESSAGE - OK";
}

std::string ScriptDel(PayloadContext& context, std::string_view line) {
    const std::string name(FirstWord(line));
    const auto file = ResolveScriptPath(W(context), name);
    std::error_code ec;
    // fs::remove would delete an empty folder as well, so IsPlainFile keeps folders out. For a
    // link the link goes, not its target.
    if (file && IsPlainFile(*file) && fs::remove(*file, ec) && !ec) return "OK DEL: " + name + " - OK";
    return "DEL not OK!";
}

std::string ScriptDezip(PayloadContext& context, std::string_view line) {
    const std::string name(ArgumentText(line));
    const auto archive = ResolveScriptPath(W(context), name);
    std::error_code ec;
    if (!archive || !fs::is_regular_file(*archive, ec)) return "Dezip " + name + " not OK!";
    try {
        // Files and links standing where an entry will be written are cleared first; folders stay,
        // and an entry whose name gives no confined path is passed over.
        for (const auto& entry : platform::zip::ListEntries(*archive)) {
            const auto target = platform::zip::ConfinedEntryPath(W(context), entry.name);
            if (target && !entry.isFolder && IsPlainFile(*target)) DiscardStale(*target);
        }
        platform::zip::ExtractAll(*archive, W(context));
    } catch (const std::exception& error) {
        Detail(std::string("dezip: ") + error.what());
    }
    return "Dezip " + name + " OK!";
}

std::string ScriptFileExist(PayloadContext& context, std::string_view line) {
    const std::string name(ArgumentText(line));
    const auto file = ResolveScriptPath(W(context), name);
    std::error_code ec;
    // Unlike "del", this counts folders too, and a link only when its target exists.
    const bool exists = file && fs::exists(*file, ec);
    return "FILE:" + name + (exists ? " - OK" : " - not OK");
}

std::string ScriptMove(PayloadContext& context, std::string_view line) {
    const std::string from(FirstWord(line));
    const std::string to(RestAfterFirstWord(line));
    const auto source = ResolveScriptPath(W(context), from);
    std::error_code ec;
    // symlink_status makes a link with no target count as existing, here as a source and below as
    // something not to be replaced. A source that is refused or missing gives an empty result, not
    // the "not OK" text.
    if (!source || !fs::exists(fs::symlink_status(*source, ec))) return {};
    const auto destination = ResolveScriptPath(W(context), to);
    // A move never replaces what is already there.
    if (!destination || fs::exists(fs::symlink_status(*destination, ec))) return "MOVE not OK!";
    fs::rename(*source, *destination, ec);
    if (ec) return "MOVE not OK!";
    return "MOVE from: " + from + " to: " + to + " - OK";
}

std::string ScriptMkDir(PayloadContext& context, std::string_view line) {
    const std::string name(FirstWord(line));
    const auto folder = ResolveScriptPath(W(context), name);
    std::error_code ec;
    // create_directory makes one level: "a/b" needs "a" to be there. An existing folder and a
    // failure give the same "Not Needed" result.
    if (folder && fs::create_directory(*folder, ec) && !ec) return "MKDIR - OK";
    return "MKDIR: Not Needed: " + name;
}

std::string ScriptCopy(PayloadContext& context, std::string_view line) {
    const std::string from(FirstWord(line));
    // The second argument is put in front of the name as it stands: "copy a.txt sub/" writes
    // "sub/a.txt", and without the slash "suba.txt". With no second argument source and
    // destination are the same file, which copy_file reports as an error.
    const std::string to = std::string(RestAfterFirstWord(line)) + from;
    const auto source = ResolveScriptPath(W(context), from);
    const auto destination = ResolveScriptPath(W(context), to);
    std::error_code ec;
    if (!source || !destination || !fs::is_regular_file(*source, ec)) return "COPY not OK!";
    fs::copy_file(*source, *destination, fs::copy_options::overwrite_existing, ec);
    if (ec) return "COPY not OK!";
    return "OK COPY from: " + from + " to: " + to + " - OK";
}

std::string ScriptSpeech(PayloadContext& context, std::string_view line) {
    StartSibling(context, kSpeechProgram, context.Siblings.speech, line);
    return "SPEECH - OK";
}

std::string ScriptGraph(PayloadContext& context, std::string_view line) {
    StartSibling(context, kGraphProgram, context.Siblings.graph, line);
    return "GRAPH - OK";
}

std::string ScriptDownloadFile(PayloadContext& context, ScriptState& state, std::string_view line) {
    std::vector<std::string> fields;
    // Three fields are needed, as in "address;sha1=digits;folder"; the file name is the last
    // segment of the address.
    shell::SplitString(fields, ArgumentText(line), ";");
    const std::string address = fields.empty() ? std::string() : fields[0];
    const std::string name = shell::LastURLSegment(address);
    const std::string failed = "DOWNLOAD FILE " + name + " - *** ERROR *** ";
    if (fields.size() < 3) {
        state.ScriptErrorFlag = true;
        return failed;
    }
    const std::string& digestSpec = fields[1];
    const std::string lowered = shell::LowerAscii(digestSpec);
    std::string digest;
    // The mark may be in either case but has to open the field, because a fixed count is cut off:
    // "sha1=ab12" less 5 characters is "ab12".
    if (lowered.find("sha1=") != std::string::npos) {
        digest = digestSpec.substr(std::min<size_t>(5, digestSpec.size()));
    } else if (lowered.find("sha256=") != std::string::npos) {
        digest = digestSpec.substr(std::min<size_t>(7, digestSpec.size()));
    } else {
        state.ScriptErrorFlag = true;
        return "NO \"sha1=\" or \"sha256=\" COMMAND PRESENT! - NO!";
    }

    const auto folder = ResolveScriptFolder(W(context), fields[2]);
    // The folder can lie inside the work folder while the name in it is a link leading out, so the
    // joined path is tested again.
    if (!folder || !IsPlainFileName(name) || !IsInsideWorkFolder(W(context), *folder / name)) {
        Detail("download refused: the target lies outside the work folder");
        state.ScriptErrorFlag = true;
        return failed;
    }
    const fs::path target = *folder / name;
    shell::MainView& view = context.view();
    std::error_code ec;
    // A file already there settles the command by its digest, without a download, so a script
    // needs no connection for files that are in place.
    if (fs::exists(fs::symlink_status(target, ec))) {
        if (CompareSHAExist(view, target, digest) != kDigestMatches) {
            state.ScriptErrorFlag = true;
            return "File: " + name + " Integrity Check: *** ERROR ***";
        }
        return "File: " + name + " Integrety Check: OKAY";
    }
    if (!InternetAvailable(context)) {
        state.ScriptErrorFlag = true;
        return "NO CONNECTION!";
    }

    // The download is kept under its name only once its digest matched.
    const fs::path partial = *folder / ("." + name + ".part");
    // Leftovers of an earlier run have to go, or the digest test below could judge them instead of
    // this download.
    DiscardStale(partial);
    std::string result;
    const bool webAddress = StartsWithText(address, "http://") || StartsWithText(address, "https://");
    if (webAddress && view.DownloadSecureBlackBox(address, partial)) {
        result = "DOWNLOAD FILE " + name + " - OKAY";
    } else {
        if (!webAddress) Detail("download refused: not an http or https address");
        result = failed;
        state.ScriptErrorFlag = true;
    }
    // Renaming within one folder puts the finished file in place in one step. A missing download,
    // a wrong digest and a failed rename all fall through to the cleanup and the error result.
    if (fs::exists(partial, ec) && CompareSHAExist(view, partial, digest) == kDigestMatches) {
        fs::rename(partial, target, ec);
        if (!ec) return result + " Integrety Check: OKAY";
    }
    DiscardStale(partial);
    state.ScriptErrorFlag = true;
    return result + " Integrity Check: *** ERROR ***";
}

std::string ScriptXslCopy(PayloadContext& context, const ScriptState& state, std::string_view line) {
    const std::string name = Trim(ArgumentText(line));
    if (!EndsWithText(name, ".zip") && !EndsWithText(name, ".xsl"))
        return "File " + name + " NOT a .xsl or .xsl.zip!";
    // The entry comes from the archive the script was started with, not from one the line names; a
    // run without an archive name ends in the "not OK" result.
    const auto archive = state.ScriptArchiveName.empty()
                             ? std::nullopt
                             : ResolveScriptPath(W(context), state.ScriptArchiveName);
    std::error_code ec;
    if (!archive || !fs::is_regular_file(*archive, ec)) return "Dezip " + name + " not OK!";
    try {
        platform::zip::ExtractEntry(*archive, W(context), name);
    } catch (const std::exception& error) {
        Detail(std::string("xslcopy: ") + error.what());
    }
    return "Dezip " + name + " OK!";
}

std::string ScriptRender(PayloadContext& context, std::string_view line) {
    shell::MainView& view = context.view();
    const auto xml = ResolveScriptPath(W(context), ArgumentText(line));
    if (!xml) return std::string(kCommandNotFound);
    const int check = CheckSXSL(context, *xml);
    // A failed check still ends in "SHOW - OK": the XML is loaded as it is and no rendering is
    // tried.
    if (check == kSxslFailed) {
        view.ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, 0);
        EnableSaveOptionsAll(view);
        view.SetPageTabVisible(shell::kPageDocumentViewer, true);
        view.LoadSignedDataMemo(*xml);
        return "SHOW - OK";
    }
    // Any other value ends the command here, so only verified style sheets and those without a
    // digest reach the transformation.
    if (check != kSxslVerified && check != kSxslNoDigest) return std::string(kCommandNotFound);

    ShowRenderPages(view);
    view.SelectPage(shell::kPagePdf);
    view.ScriviLog(view.Text(MessageTable::Info, 26) + " FO...", true);
    view.ProcessMessages();
    const fs::path fo = W(context) / "temp.fo";
    try {
        std::string styleSheet;
        ParserSXMLforSXSLTFileName(*xml, styleSheet);
        // The name comes from the document, so it is resolved under the same rule as a script's
        // own path. Throwing sends a refusal down the same way as a failed transformation: one box
        // and no rendering.
        const auto xsl = ResolveScriptPath(W(context), styleSheet + ".xsl");
        if (!xsl) throw std::runtime_error("the style sheet lies outside the work folder");
        CheckXSLXMLXSL2FO(W(context), *xml, *xsl, fo);
    } catch (const std::exception& error) {
        Detail(std::string("render: ") + error.what());
        view.MessageBox(shell::BoxIcon::Error,
                        "libxslt.dll " + view.Text(MessageTable::Errors, 0));
        return std::string(kCommandNotFound);
    }
    FoRendering rendering;
    rendering.foFile = fo;
    rendering.startErrorEntry = 32;
    rendering.pages = PdfPages::WithSource;
    rendering.programFolder = context.ProgramFolder;
    if (!RenderFOToPDF(view, W(context), rendering)) return std::string(kCommandNotFound);
    view.LoadSignedDataMemo(*xml);
    EnableSaveOptionsDefault(view);
    return "SHOW - OK";
}

std::string ScriptShow(PayloadContext& context, const ScriptState& state, std::string_view line) {
    shell::MainView& view = context.view();
    const std::string name(ArgumentText(line));
    const auto file = ResolveScriptPath(W(context), name);
    if (!file) return "SHOW - not OK!";
    if (EndsWithText(name, ".xml")) {
        const int check = CheckXSL(context, *file);
        if (check == kXslFailed) {
            view.ShowTableMessage(shell::BoxIcon::Error, MessageTable::Errors, 0);
            return "SHOW - not OK!";
        }
        NavigateDocument(view, context.UseInternalHTMLViewer, *file);
        // A style sheet that is present but unverified does not stop the display; the document is
        // shown first and the log then carries this notice.
        if (check == kXslPresentUnverified)
            view.ScriviLog("XSL non verificabile per mancanza di Message Digest!", true);
        view.LoadSignedDataMemo(*file);
        return "SHOW - OK";
    }
    if (EndsWithText(name, ".rtf")) {
        ParserFileRTFDOC(context, *file);
        return "SHOW - OK";
    }
    if (EndsWithText(name, ".fo")) {
        // The flag comes from the downloads earlier in this script: one that failed makes a later
        // "show" of an .fo file report "not OK", and a good download in between does not clear it.
        ParserFileFO(context, *file, state.ScriptErrorFlag);
        return state.ScriptErrorFlag ? "SHOW - not OK!" : "SHOW - OK";
    }
    return "SHOW - not OK!";
}

}  // namespace vexel::payload
