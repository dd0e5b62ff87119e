/*
 * Classifies a file by its name alone, without opening it: LowerExtension cuts out the extension
 * and KindOfFile looks it up in lists that depend on where the file came from.
 */
#include "PictureSourceKinds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string_view>

namespace vexel::ui {

// "A.XML.P7M" gives ".p7m", a name without a dot gives an empty string, and ".bmp" gives ".bmp",
// where path::extension() would give nothing.
std::string LowerExtension(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

FileKind KindOfFile(const std::filesystem::path& file, FileOrigin origin) {
    const std::string ext = LowerExtension(file);
    const auto among = [&](auto const& list) {
        return std::find(list.begin(), list.end(), std::string_view(ext)) != list.end();
    };
    static constexpr std::array<std::string_view, 7> kPictures = {".bmp", ".gif", ".png", ".tif",
                                                                  ".tiff", ".jpg", ".jpeg"};
    // The command line decodes only these three; any other picture kind is an invalid type there.
    static constexpr std::array<std::string_view, 3> kCommandLinePictures = {".jpg", ".tif", ".bmp"};
    static constexpr std::array<std::string_view, 2> kDocuments = {".xml", ".p7m"};
    // The spans give two arrays of different sizes one type for the conditional. The lists must
    // stay lower-case to match ext.
    if (among(origin == FileOrigin::CommandLine ? std::span<const std::string_view>(kCommandLinePictures)
                                                : std::span<const std::string_view>(kPictures)))
        return FileKind::Picture;
    if (origin == FileOrigin::Loaded && ext == ".pdf") return FileKind::Pdf;
    if (among(kDocuments)) return FileKind::Document;
    if (ext == ".qubs" || (origin == FileOrigin::CommandLine && ext == ".qub")) return FileKind::Archive;
    // "a.png" or "a.pdf" from the command line and "a.qub" from a drop end here.
    return FileKind::Unknown;
}

}  // namespace vexel::ui
