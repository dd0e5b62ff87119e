// The surroundings of a payload routine in a test: a work folder W (the current folder while
// the test runs, its path holding a blank, a quote and a semicolon), a sibling folder beside it
// holding a file of the user's that must never change, and a log folder whose lines the test
// can read back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "LogUtil.h"
#include "run_tool.h"
#include "scratch_folder.h"

namespace vexel::payload::testing {

struct WrittenLogLine {
    int kind = 0;
    std::string text;
    bool operator==(const WrittenLogLine&) const = default;
};

// The digest coreutils' sha1sum or sha256sum prints for a file, in upper case.
inline std::string ToolDigest(const char* tool, const std::filesystem::path& file) {
    const auto result = platform::testing::RunTool({tool, "-b", file.string()});
    std::string digest = result.exitCode == 0 ? result.output.substr(0, result.output.find(' ')) : "";
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digest;
}

// Writes bytes to a file, replacing it.
inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PayloadWorkFolder {
  public:
    PayloadWorkFolder() {
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(outside());
        std::ofstream(outside() / "thesis.odt") << "the user's own file\n";
        shell::SetLogPath(root_.path() / "logs");
        shell::InitLog();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(work());
    }
    ~PayloadWorkFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }
    PayloadWorkFolder(const PayloadWorkFolder&) = delete;
    PayloadWorkFolder& operator=(const PayloadWorkFolder&) = delete;

    std::filesystem::path root() const { return root_.path(); }
    std::filesystem::path work() const { return root_.path() / "work folder; \"W\""; }
    std::filesystem::path outside() const { return root_.path() / "outside"; }

    // The kind-1 and kind-2 lines written so far, without their time and version prefix.
    std::vector<WrittenLogLine> LogLines() const {
        std::vector<WrittenLogLine> lines;
        std::ifstream in(shell::LogDir() / "LOG.LOG", std::ios::binary);
        const auto now = std::chrono::system_clock::now();
        const size_t entry = shell::FormatLogLine("Msg", shell::kLogEntry, "", now).size();
        const size_t detail = shell::FormatLogLine("Msg", shell::kLogDetail, "", now).size();
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() < entry) continue;
            if (line.size() >= detail && line.compare(entry, detail - entry, "  ") == 0)
                lines.push_back({shell::kLogDetail, line.substr(detail)});
            else
                lines.push_back({shell::kLogEntry, line.substr(entry)});
        }
        return lines;
    }

    // The texts of the log lines, kind 1 and 2 alike.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& l : LogLines()) texts.push_back(l.text);
        return texts;
    }

  private:
    platform::testing::ScratchFolder root_;
    std::filesystem::path previous_;
};

}  // namespace vexel::payload::testing
