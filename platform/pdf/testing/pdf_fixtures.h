// PDF files for tests, made at test time by real tools: ImageMagick draws the pictures, img2pdf
// wraps them into pages, qpdf encrypts. Paths come from a scratch folder, so quoting them in
// single quotes is safe.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vexel::platform::testing {

inline void RunTool(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("tool failed: " + command);
    }
}

inline std::string Quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

// A white picture of width x height with a black rectangle in its middle half, written by
// ImageMagick in the format the name's extension says.
inline std::filesystem::path MakePicture(const std::filesystem::path& file, int width, int height,
                                         const std::string& extra = "") {
    RunTool("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
            " xc:white -fill black -draw 'rectangle " + std::to_string(width / 4) + "," +
            std::to_string(height / 4) + " " + std::to_string(width * 3 / 4) + "," +
            std::to_string(height * 3 / 4) + "' " + extra + " " + Quoted(file));
    return file;
}

// One page per picture; with a page size ("A4") the pictures are fitted into it.
inline std::filesystem::path MakePdf(const std::filesystem::path& pdf,
                                     const std::vector<std::filesystem::path>& pictures,
                                     const std::string& pageSize = "") {
    std::string command = "img2pdf";
    if (!pageSize.empty()) command += " --pagesize " + pageSize;
    for (const auto& p : pictures) command += " " + Quoted(p);
    RunTool(command + " -o " + Quoted(pdf));
    return pdf;
}

// qpdf's 256-bit encryption with the given user password (empty: opens without one) and
// extraction allowed or forbidden.
inline std::filesystem::path EncryptPdf(const std::filesystem::path& in,
                                        const std::filesystem::path& out,
                                        const std::string& userPassword, bool allowExtract) {
    RunTool("qpdf --encrypt '" + userPassword + "' owner-secret 256 --extract=" +
            (allowExtract ? "y" : "n") + " -- " + Quoted(in) + " " + Quoted(out));
    return out;
}

// qpdf's overlay: the first page of overlay is drawn over the first page of base as a form
// object, so the images of overlay end up inside a form.
inline std::filesystem::path OverlayPdf(const std::filesystem::path& base,
                                        const std::filesystem::path& overlay,
                                        const std::filesystem::path& out) {
    RunTool("qpdf " + Quoted(base) + " --overlay " + Quoted(overlay) + " -- " + Quoted(out));
    return out;
}

// The PDF rewritten through qpdf's JSON form with each text edit applied once (the text must
// occur); lets a test change an image's dictionary or data and still get a well-formed file.
inline std::filesystem::path EditPdf(const std::filesystem::path& in, const std::filesystem::path& out,
                                     const std::vector<std::pair<std::string, std::string>>& edits) {
    const auto json = out.string() + ".json";
    RunTool("qpdf --json-output --json-stream-data=inline " + Quoted(in) + " '" + json + "'");
    std::ifstream inJson(json);
    std::string text((std::istreambuf_iterator<char>(inJson)), {});
    for (const auto& [from, to] : edits) {
        const auto at = text.find(from);
        if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + in.string());
        text.replace(at, from.size(), to);
    }
    std::ofstream("" + json, std::ios::trunc) << text;
    RunTool("qpdf --json-input '" + json + "' " + Quoted(out));
    return out;
}

inline std::vector<char> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The first keep bytes of in, as out.
inline std::filesystem::path TruncatedCopy(const std::filesystem::path& in,
                                           const std::filesystem::path& out, size_t keep) {
    std::vector<char> bytes = ReadAll(in);
    if (bytes.size() > keep) bytes.resize(keep);
    std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out;
}

}  // namespace vexel::platform::testing
