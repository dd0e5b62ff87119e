// One row of the payload acceptance table: a stamp of the row's payload made with stampgen,
// decoded through the pipeline as the main window does and handed to CheckWhatInsideTag (or a
// file opened from disk handed to its routine), against a recording main window; then the
// page, the message log, the certificate tree and the files in the work folder are held against
// the row.
//
// usage: payload-acceptance FIXTURES SCRATCH ROW
//   FIXTURES  the folder make-payload-fixtures.sh filled
//   SCRATCH   an empty folder for this row (work, CA and envelope folders)
//   ROW       the row: name | source | setup | page | log lines | files in W | boxes
//             (see rows.txt)
// STAMPGEN names the stamp maker; OSTRINEL_DIR the folder of the XSL-FO renderer. With
// PAYLOAD_ACCEPTANCE_NO_STAMP set (the sanitizer build, where the decoder has a table of its
// own) the payload bytes are handed over as a decode would leave them, without a stamp.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EnvelopeVerification.h"
#include "FilesFromDisk.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "ParseTagExecute.h"
#include "RecordingMainView.h"
#include "picture_run.h"

namespace fs = std::filesystem;
using namespace vexel;

namespace {

// Strips spaces and tabs only; a text of nothing else becomes empty.
std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Cuts a text at each separator and trims the pieces. An empty text gives no pieces at all, so
// loops over an empty row field do nothing.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) pieces.push_back(Trim(piece));
    // getline reports no empty piece after a closing separator, so it is added here: "a|b|" gives
    // "a", "b" and "". Without it a row with an empty last field would come out one field short.
    if (!text.empty() && text.back() == separator) pieces.push_back("");
    return pieces;
}

// Reads name=value lines, cut at the first "=", so a value may itself contain that sign. Lines
// without one are skipped and values are not trimmed. A file that cannot be opened gives an empty
// map, and the at() calls in main then throw.
std::map<std::string, std::string> ReadPins(const fs::path& file) {
    std::map<std::string, std::string> pins;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (const auto at = line.find('='); at != std::string::npos)
            pins[line.substr(0, at)] = line.substr(at + 1);
    return pins;
}

// Copies the files directly inside the folder. Since the recursive option is not given, subfolders
// are left out.
void CopyFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
}

// Lists files at any depth by their path relative to the folder. Main calls it before and after
// the run and reports the difference.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct Row {
    std::string name, source, setup, page, lines, files, boxes;
};

// The count must be exact, so a "|" inside a field makes the row invalid rather than shifting its
// fields.
Row ParseRow(const std::string& line) {
    const auto fields = Split(line, '|');
    if (fields.size() != 7) throw std::runtime_error("a row has 7 fields: " + line);
    return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

// Prints each failed expectation and carries on, so one run shows everything wrong with a row.
// Once set, the failure mark stays.
class Checker {
  public:
    void Expect(bool holds, const std::string& what) {
        if (!holds) {
            std::cout << "FAIL " << what << "\n";
            failed_ = true;
        }
    }
    bool failed() const { return failed_; }

  private:
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: payload-acceptance FIXTURES SCRATCH ROW\n";
        return 2;
    }
    // Made absolute now because the working directory changes to the work folder further down,
    // where relative arguments would no longer resolve.
    const fs::path fixtures = fs::absolute(argv[1]);
    const fs::path scratch = fs::absolute(argv[2]);
    const Row row = ParseRow(argv[3]);
    const char* stampgen = std::getenv("STAMPGEN");
    const char* ostrinel = std::getenv("OSTRINEL_DIR");

    // Deletes whatever the scratch folder held, so that nothing from an earlier row can satisfy a
    // check.
    fs::remove_all(scratch);
    const fs::path work = scratch / "work";
    const fs::path cert = scratch / "cert";
    const fs::path envelopes = scratch / "p7m";
    const fs::path user = scratch / "user";
    // The cert folder is absent from this list because CopyFolder creates it. Logs and debug files
    // get folders beside work, which keeps them out of the list of files the row produced.
    for (const auto& folder : {work, envelopes, user, scratch / "logs", scratch / "debug"})
        fs::create_directories(folder);
    decoding::decoderState().DebugDir = (scratch / "debug").string();
    CopyFolder(fixtures / "cert", cert);
    shell::SetLogPath(scratch / "logs");
    shell::InitLog();

    shell::testing::RecordingMainView view;
    payload::PayloadContext context(view);
    context.XSLDirPath = work;
    context.CertDirPath = cert;
    // A string with its closing slash, unlike the path fields around it.
    context.P7mFileDirectory = envelopes.string() + "/";
    context.ProgramFolder = ostrinel ? fs::path(ostrinel) : fs::path();
    context.URLDownloadXSL = "https://files.example.test/default/";
    // A fixed answer keeps the row independent of the machine's network; the offline option
    // replaces it.
    context.IsInternetAvailable = [] { return true; };
    const auto pins = ReadPins(fixtures / "pins.txt");
    context.Trust.pins.qualified = pins.at("qualified");
    context.Trust.pins.advanced = pins.at("advanced");
    context.RsaKeys = {{"rsa-public.pem", pins.at("rsa-public")},
                       {"rsa-cert.pem.crt", pins.at("rsa-cert")}};

    // The download stand-in serves the files of serve/ by the address's last segment.
    const fs::path served = fixtures / "serve";
    // Takes what follows the last "/" as a file name: an address ending in "/style.xsl.zip" copies
    // that file from serve. An address that ends in a slash gives an empty name and, like an
    // unknown file, counts as a failed download.
    view.downloader = [&](std::string_view url, const fs::path& destination) {
        const std::string name(url.substr(url.rfind('/') + 1));
        if (name.empty() || !fs::exists(served / name)) return false;
        fs::copy_file(served / name, destination, fs::copy_options::overwrite_existing);
        return true;
    };

    // Options apply from left to right. Those that queue dialog answers append to a list, so their
    // order in the row is the order of the answers.
    for (const std::string& option : Split(row.setup, ',')) {
        if (option.empty() || option == "-") continue;
        const auto at = option.find('=');
        const std::string key = option.substr(0, at);
        const std::string value = at == std::string::npos ? "" : option.substr(at + 1);
        if (key == "seed") {
            CopyFolder(fixtures / "seed", work);
        } else if (key == "seedzip") {
            fs::copy_file(served / "style.xsl.zip", work / "style.xsl.zip");
        } else if (key == "seedfo") {
            fs::copy_file(served / "fo-style.xsl.zip", work / "fo-style.xsl.zip");
        } else if (key == "stale") {
            // Puts files under the names temp.xml and temp.pdf in place before the run. They enter
            // the first listing, so the report does not count them as new.
            fs::copy_file(fixtures / "disk" / "plain-fo.xml", work / "temp.xml");
            fs::copy_file(served / "listed.pdf", work / "temp.pdf");
        } else if (key == "internal") {
            context.UseInternalHTMLViewer = true;
        } else if (key == "offline") {
            context.IsInternetAvailable = [] { return false; };
        } else if (key == "style") {  // the style-sheet dialog: OK with the proposed address
            // The number is how many times the dialog is answered: "style=2" queues two answers.
            // Plain "style" has an empty value, which atoi turns into 0 and max raises to 1.
            for (int i = 0; i < std::max(1, std::atoi(value.c_str())); ++i)
                view.styleSheetAnswers.push_back({true, "", ""});
        } else if (key == "style-address") {
            view.styleSheetAnswers.push_back({true, value, ""});
        } else if (key == "yes") {
            view.boxAnswers.push_back(shell::BoxAnswer::Yes);
        } else if (key == "save") {
            // Only the answer is queued; the file itself is not created here.
            view.saveAnswers.push_back(user / value);
        } else if (key == "rsakey") {
            // "bare" replaces the public key's file name and pin. "swapped" keeps the
            // certificate's file name but pairs it with the public key's pin. "missing" deletes
            // the certificate from this row's copy of the folder, leaving the fixtures whole.
            if (value == "bare") context.RsaKeys.publicKey = {"rsa-bare.pem", pins.at("rsa-bare")};
            if (value == "swapped")
                context.RsaKeys.certificate = {"rsa-cert.pem.crt", pins.at("rsa-public")};
            if (value == "missing") fs::remove(cert / "rsa-cert.pem.crt");
        } else {
            // A misspelt option ends the run with status 2, so it cannot pass as a row without
            // that setup.
            std::cerr << "unknown setup option " << option << "\n";
            return 2;
        }
    }
    // Taken after the setup, so that seeded files are not reported as output.
    const auto before = FilesIn(work);
    // Files written under a relative name now land in the work folder, where the second listing
    // finds them.
    fs::current_path(work);

    // Any other value by the end fails the row.
    std::string outcome = "handled";
    // For example "stamp 7 2 a.xml none" means customer 7, application 2, payload a.xml, no
    // compression. Without the fifth word the compression is lzma. A missing earlier word makes
    // at() throw inside the try block and becomes an error outcome.
    const auto source = Split(row.source, ' ');
    try {
        // The variable only has to exist; its value is not looked at.
        if (source.at(0) == "stamp" && std::getenv("PAYLOAD_ACCEPTANCE_NO_STAMP")) {
            std::ifstream in(fixtures / "payloads" / source.at(3), std::ios::binary);
            decoding::MemoryStream stream;
            stream.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const std::string compression = source.size() > 4 ? source[4] : "lzma";
            stream.Position = compression == "none" ? 0 : stream.Size();
            context.InfoCli = std::stoi(source.at(1));
            context.CodApp = std::stoi(source.at(2));
            decoding::decoderState().LastApplicationCode = -1;
            payload::CheckWhatInsideTag(context, stream);
        } else if (source.at(0) == "stamp") {
            // Tested here and not at the start, so rows with a disk source run without a stamp
            // maker.
            if (!stampgen) throw std::runtime_error("STAMPGEN is not set");
            const fs::path picture = scratch / "stamp.png";
            const std::string compression = source.size() > 4 ? source[4] : "lzma";
            // The paths stand in single quotes so that spaces survive the shell, while STAMPGEN is
            // unquoted and may therefore carry arguments of its own. Standard output is discarded
            // to keep it out of the report.
            const std::string command = std::string(stampgen) + " --layout generated --payload '" +
                                        (fixtures / "payloads" / source.at(3)).string() +
                                        "' --customer " + source.at(1) + " --application " +
                                        source.at(2) + " --compression " + compression + " --out '" +
                                        picture.string() + "' >/dev/null";
            if (std::system(command.c_str()) != 0) throw std::runtime_error("stampgen failed");
            // The road is left to the decoder's own check although the stamp is made with the
            // generated layout. A stamp holding just one part of a larger document yields no
            // payload and ends in the exception below.
            const auto decoded = corpus::RunPicture(picture, corpus::RoadChoice::Auto);
            if (!decoded.hasPayload) throw std::runtime_error("not decoded: " + decoded.result);
            decoding::MemoryStream stream;
            stream.Bytes = decoded.payload;
            // After a decompression the stream stands at its end.
            stream.Position = compression == "none" ? 0 : stream.Size();
            context.InfoCli = decoded.customerCode;
            context.CodApp = decoded.applicationCode;
            // No application code of a stamp, 0 to 255, equals -1, so a "lastapp" check can tell
            // whether the handling stored one.
            decoding::decoderState().LastApplicationCode = -1;
            payload::CheckWhatInsideTag(context, stream);
        } else if (source.at(0) == "disk") {
            // The file is opened from a copy in the user folder, so anything written beside it
            // stays in scratch.
            const fs::path file = user / source.at(1);
            fs::copy_file(fixtures / "disk" / source.at(1), file);
            if (!payload::OpenDocumentFile(context, file)) outcome = "not a document file";
        } else {
            throw std::runtime_error("unknown source " + row.source);
        }
    } catch (const std::exception& error) {
        // The exception becomes the outcome instead of ending the program, so the report is still
        // printed and the other checks still run.
        outcome = std::string("error: ") + error.what();
    }

    // The report.
    std::cout << "row " << row.name << "\n" << "outcome " << outcome << "\n";
    std::cout << "page " << view.activePage << "\nshown";
    for (int page : view.ShownPages()) std::cout << " " << page;
    std::cout << "\n";
    for (const auto& line : view.messageLog)
        std::cout << "log " << (line.ticked ? "[x] " : "[ ] ") << line.text << "\n";
    for (const auto& box : view.boxes) std::cout << "box " << box.text << "\n";
    std::cout << "tree nodes " << view.certificateTree.size() << "\n";
    // Only names that are new since the first listing are printed; a file that was overwritten or
    // deleted does not show.
    const auto after = FilesIn(work);
    std::cout << "work";
    for (const auto& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end()) std::cout << " " << name;
    std::cout << "\nviewer browser=" << Quoted(view.browserTarget)
              << " html=" << Quoted(view.htmlViewerFile.string())
              << " rich=" << Quoted(view.richEditFile.string())
              << " pdf=" << Quoted(view.pdfFile.string())
              << " memo=" << Quoted(view.signedDataFile.string()) << "\n";
    std::cout << "LastApplicationCode " << decoding::decoderState().LastApplicationCode << "\n";

    // The checks.
    Checker check;
    check.Expect(outcome == "handled", "outcome " + outcome);
    // "-" leaves the page unchecked.
    if (row.page != "-") check.Expect(std::to_string(view.activePage) == row.page, "page " + row.page);
    // Start of the search for the next expected line. With the log A, B, C the row "A;C" passes
    // and "C;A" fails: after C is found the search for A starts behind it. A line that is not
    // found leaves the position where it was.
    size_t from = 0;
    for (const std::string& expected : Split(row.lines, ';')) {
        if (expected.empty() || expected == "-") continue;
        // A leading "!" demands that no line of the whole log contains the text, whatever position
        // the ordered search has reached.
        if (expected[0] == '!') {
            const std::string absent = expected.substr(1);
            for (const auto& line : view.messageLog)
                check.Expect(line.text.find(absent) == std::string::npos, "no log line " + Quoted(absent));
            continue;
        }
        bool found = false;
        for (size_t i = from; i < view.messageLog.size() && !found; ++i)
            if (view.messageLog[i].text.find(expected) != std::string::npos) {
                found = true;
                from = i + 1;
            }
        check.Expect(found, "log line in order " + Quoted(expected));
    }
    for (const std::string& expected : Split(row.files, ',')) {
        if (expected.empty() || expected == "-") continue;
        const bool absent = expected[0] == '!';
        const std::string name = absent ? expected.substr(1) : expected;
        // A prefix picks the folder: "p7m/a.p7m" is a.p7m among the envelopes and "user/b.pdf" is
        // b.pdf in the user folder. Other names belong to the work folder.
        const fs::path file = name.rfind("p7m/", 0) == 0 ? envelopes / name.substr(4)
                              : name.rfind("user/", 0) == 0 ? user / name.substr(5)
                                                            : work / name;
        // The comparison covers both cases: a plain name passes when the file exists, one with "!"
        // when it does not.
        check.Expect(fs::exists(file) != absent, (absent ? "no file " : "file ") + name);
    }
    // An entry is first tried as one of the keywords below. What matches none of them is taken as
    // text that some message box must contain.
    for (const std::string& expected : Split(row.boxes, ';')) {
        if (expected.empty() || expected == "-") continue;
        if (expected == "tree") {
            check.Expect(!view.certificateTree.empty(), "certificate tree");
            continue;
        }
        if (expected == "notree") {
            check.Expect(view.certificateTree.empty(), "no certificate tree");
            continue;
        }
        if (expected == "nobox") {
            check.Expect(view.boxes.empty(), "no message box");
            continue;
        }
        // The first ":" or "=" ends the key: "rows:3" gives "rows" and "3", and "same:a.pdf=b.pdf"
        // keeps "a.pdf=b.pdf" as its value. Without either sign the key is empty, so the entry
        // reaches the box search at the end. So does a box text with a colon whose beginning is no
        // keyword.
        const auto at = expected.find_first_of(":=");
        const std::string key = expected.substr(0, at == std::string::npos ? 0 : at);
        const std::string value = at == std::string::npos ? "" : expected.substr(at + 1);
        if (key == "same") {
            // The left name is the produced file, in the work or user folder; the right one is a
            // path below the fixtures.
            const auto equals = value.find('=');
            const auto inRow = [&](const std::string& name) {
                return name.rfind("user/", 0) == 0 ? user / name.substr(5) : work / name;
            };
            const fs::path produced = inRow(value.substr(0, equals));
            const fs::path fixture = fixtures / value.substr(equals + 1);
            const auto read = [](const fs::path& file) {
                std::ifstream in(file, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            // The existence test is needed because a missing file reads as an empty string, which
            // would equal an empty fixture.
            check.Expect(fs::exists(produced) && read(produced) == read(fixture),
                         "same bytes " + Quoted(value));
            continue;
        }
        if (key == "rows") {
            check.Expect(std::to_string(view.GridRowCount()) == value, "grid rows " + value);
            continue;
        }
        if (key == "grid") {
            // "grid:0=abc" expects the text abc at GridCell(2, 0). The row is held against the row
            // count first, so a grid that is too short fails without the cell being read.
            const auto equals = value.find('=');
            const int gridRow = std::atoi(value.substr(0, equals).c_str());
            check.Expect(gridRow < view.GridRowCount() &&
                             view.GridCell(2, gridRow) == value.substr(equals + 1),
                         "grid row " + value);
            continue;
        }
        if (key == "option") {
            // Reads the option as it stands after the run, so it also shows a change made during
            // the handling.
            check.Expect((context.UseInternalHTMLViewer ? "1" : "0") == value,
                         "internal viewer option " + value);
            continue;
        }
        if (key == "lastapp") {
            check.Expect(std::to_string(decoding::decoderState().LastApplicationCode) == value,
                         "LastApplicationCode " + value);
            continue;
        }
        // "shown:pdf=temp.pdf" passes when the PDF viewer's target ends in temp.pdf, which leaves
        // the scratch path out of the row. "shown:pdf" without a name passes only when that viewer
        // was given nothing.
        if (expected.rfind("shown:", 0) == 0) {
            const std::string viewer = expected.substr(6);
            const std::map<std::string, std::string> targets = {
                {"browser", view.browserTarget}, {"html", view.htmlViewerFile.string()},
                {"rich", view.richEditFile.string()}, {"pdf", view.pdfFile.string()},
                {"memo", view.signedDataFile.string()}};
            const auto at = viewer.find('=');
            const std::string which = viewer.substr(0, at);
            const std::string wanted = at == std::string::npos ? "" : viewer.substr(at + 1);
            check.Expect(targets.count(which) != 0, "viewer " + which);
            // The failure is already recorded; going on would make targets.at throw, and no try
            // block surrounds the checks.
            if (targets.count(which) == 0) continue;
            const std::string& target = targets.at(which);
            // The length is compared first because the subtraction is unsigned and would wrap
            // round for a target shorter than the wanted ending.
            check.Expect(wanted.empty() ? target.empty()
                                        : target.size() >= wanted.size() &&
                                              target.compare(target.size() - wanted.size(),
                                                             wanted.size(), wanted) == 0,
                         "viewer " + which + " shows " + Quoted(wanted));
            continue;
        }
        // Any box may hold the text; unlike the log lines, boxes are not checked for order.
        bool found = false;
        for (const auto& box : view.boxes) found = found || box.text.find(expected) != std::string::npos;
        check.Expect(found, "box " + Quoted(expected));
    }
    // The status repeats the verdict, 0 for a pass and 1 for a failure, while 2 is kept for bad
    // usage or an unknown setup option.
    std::cout << (check.failed() ? "result FAIL" : "result pass") << "\n";
    return check.failed() ? 1 : 0;
}
