// decode-corpus: decodes picture files the way the main window does and prints one line per
// picture and a summary, for measuring decode rates on a corpus of pictures from any source.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "picture_run.h"
#include "scanned_road.h"
#include "sha256.h"

namespace fs = std::filesystem;
using namespace vexel::corpus;

namespace {

// The stream is a parameter because --help prints the text to standard output with status 0, while
// bad usage sends it to standard error with status 2.
void Usage(std::ostream& o) {
    o << "usage: decode-corpus [--road auto|generated|scanned] [--work DIR] PATH...\n"
         "\n"
         "Decodes every picture named, and every .bmp .jpg .jpeg .png .tif .tiff .gif file of\n"
         "every folder named (not recursive, in name order), in the order given. The parts of a\n"
         "document spread over several stamps are joined across pictures, as in the program.\n"
         "\n"
         "  --road auto       the program's choice by CheckSynteticImg (default)\n"
         "  --road generated  DecodeVexel_SynteticImg for every picture\n"
         "  --road scanned    DecodeVexel for every picture\n"
         "  --work DIR        folder for the decoder's log and debug files (default: a new\n"
         "                    temporary folder, removed at the end)\n"
         "\n"
         "One tab-separated line per picture: file, road, result, LastError, customer code,\n"
         "application code, payload length, payload SHA-256 (after decompression; - when none),\n"
         "milliseconds; then a summary line. Exit status 0, 2 on bad usage.\n";
}

// Applied to the entries of a folder only. A file named on the command line is taken whatever its
// extension.
bool IsPictureName(const fs::path& p) {
    std::string ext = p.extension().string();
    // Lower-casing makes ".JPG" match ".jpg". The lambda takes unsigned char because std::tolower
    // is undefined for a negative char other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const kKnown[] = {".bmp", ".jpg", ".jpeg", ".png", ".tif", ".tiff", ".gif"};
    return std::any_of(std::begin(kKnown), std::end(kKnown),
                       [&](const char* k) { return ext == k; });
}

// Expands the arguments into one list of absolute paths. A path that does not exist is no folder,
// so it stays in the list and gets its own output line when loading it fails. A picture named
// twice is listed twice.
std::vector<fs::path> Pictures(const std::vector<std::string>& paths) {
    std::vector<fs::path> files;
    for (const std::string& p : paths) {
        const fs::path path = fs::absolute(p);
        if (!fs::is_directory(path)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> inFolder;
        for (const auto& entry : fs::directory_iterator(path))
            if (entry.is_regular_file() && IsPictureName(entry.path()))
                inFolder.push_back(entry.path());
        // Directory iteration has no defined order. Sorting each folder by itself gives repeatable
        // runs and keeps the order of the arguments, which matters because the parts of a document
        // are joined across successive pictures.
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

// Holds the folder for log and debug files and removes it only when it made it itself, that is
// when no name was given. Copying is disabled because two owners would both delete the same
// folder.
class WorkFolder {
  public:
    explicit WorkFolder(const std::string& given) : path_(given), owned_(given.empty()) {
        if (owned_) {
            std::string pattern = (fs::temp_directory_path() / "decode-corpus-XXXXXX").string();
            // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of
            // a std::string; afterwards pattern holds the real name.
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("no temporary folder");
            path_ = pattern;
        }
        fs::create_directories(path_);
        path_ = fs::absolute(path_);
    }
    ~WorkFolder() {
        // The error_code overload keeps remove_all from throwing on a file system error, which
        // must not escape a destructor.
        std::error_code ignored;
        if (owned_) fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
    bool owned_;
};

// One decimal for the millisecond columns: 12.34 becomes "12.3".
std::string Fixed1(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    RoadChoice choice = RoadChoice::Auto;
    std::string work;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(std::cout);
            return 0;
        }
        // An option that stands last, without its value, fails this test and falls through to the
        // "--" check below, which prints the usage.
        if ((a == "--road" || a == "--work") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--work") {
                work = v;
            } else if (v == "auto" || v == "generated" || v == "scanned") {
                choice = v == "auto"        ? RoadChoice::Auto
                         : v == "generated" ? RoadChoice::Generated
                                            : RoadChoice::Scanned;
            } else {
                Usage(std::cerr);
                return 2;
            }
            continue;
        }
        // Only a double dash marks an unknown option; an argument such as "-x" is taken as a path.
        if (a.starts_with("--")) {
            Usage(std::cerr);
            return 2;
        }
        paths.push_back(a);
    }
    if (paths.empty()) {
        Usage(std::cerr);
        return 2;
    }
    try {
        const std::vector<fs::path> files = Pictures(paths);
        // Lives inside the try block, so a temporary folder is removed on normal end and also when
        // an exception leaves the block.
        WorkFolder folder(work);
        vexel::shell::SetLogPath(folder.Path());
        vexel::shell::InitLog();
        vexel::decoding::decoderState().DebugDir = folder.Path().string();

        // Being a std::map, it puts the results of the summary in alphabetical order, whatever
        // order they occurred in.
        std::map<std::string, int> counts;
        double totalMs = 0;
        std::cout << "# file\troad\tresult\tLastError\tcustomer\tapplication\tlength\tsha256\tms\n";
        for (const fs::path& file : files) {
            // Calls must stay sequential and in list order, since the decoder's global state
            // carries document parts from one picture to the next.
            const PictureOutcome o = RunPicture(file, choice);
            ++counts[o.result];
            totalMs += o.milliseconds;
            // int{} is needed because a uint8_t would print as a character. Length and hash show
            // "-" without a payload, so a decoded but empty payload is still distinct with length
            // 0. The std::endl flushes each line, so finished results survive a later crash.
            std::cout << file.string() << '\t' << o.road << '\t' << o.result << '\t' << o.lastError
                      << '\t' << o.customerCode << '\t' << int{o.applicationCode} << '\t'
                      << (o.hasPayload ? std::to_string(o.payload.size()) : "-") << '\t'
                      << (o.hasPayload ? Sha256Hex(o.payload) : "-") << '\t'
                      << Fixed1(o.milliseconds) << std::endl;
        }
        std::cout << "summary\tpictures=" << files.size();
        for (const auto& [result, n] : counts) std::cout << '\t' << result << '=' << n;
        std::cout << "\tms=" << Fixed1(totalMs) << '\n';
    } catch (const std::exception& e) {
        // Reached when listing folders, preparing the work folder or hashing throws. The picture
        // lines printed so far stand, but no summary follows.
        std::cerr << "decode-corpus: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
