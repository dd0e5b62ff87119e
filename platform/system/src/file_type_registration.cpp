/*
 * Registers a file type by writing two files under the data folder, a MIME package and a desktop
 * entry, and then running the desktop's tools over them. RegisterFileType drives it: it builds
 * both texts in memory, escaping each for its own format, and writes them before any tool runs,
 * because the tools work from the written files. A missing data folder or a failed write makes it
 * return false; the tools' outcome is ignored.
 */
#include <fstream>
#include <system_error>

#include "vexel/system/FileTypeRegistration.h"
#include "vexel/system/Process.h"
#include "vexel/system/UserFolders.h"

namespace vexel::platform {
namespace fs = std::filesystem;

namespace {

// Text for XML character data and attribute values.
std::string XmlEscaped(std::string_view text) {
    // The apostrophe is left as it is, so attribute values built with this must stand in double
    // quotes.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Desktop entry values may not hold line breaks.
std::string SingleLine(std::string_view text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

bool WriteFile(const fs::path& file, const std::string& content) {
    // The error is dropped because a folder that could not be made shows up as a stream that fails
    // to open.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << content;
    // Closing flushes the buffer, so a late error such as a full disk is part of the state
    // returned below.
    out.close();
    return static_cast<bool>(out);
}

void RunQuietly(const fs::path& program, const std::vector<std::string>& arguments) {
    RunProcessAndWait(program, arguments, {}, {});
}

}  // namespace

// Two passes whose order matters: a folder named a$b becomes a\$b by quoting and then a\\$b by the
// string rule. The %f, which stands for the opened file, stays outside the quotes, where field
// codes are expanded.
std::string DesktopExecLine(const fs::path& program) {
    // Quoting rule first: inside double quotes '"', '`', '$' and '\' take a backslash, and
    // '%' is doubled. Then the string rule of every value: each backslash is doubled.
    std::string quoted = "\"";
    for (char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return SingleLine(value) + " %f";
}

bool RegisterFileType(const FileTypeRegistration& r) {
    const fs::path data = SpecialFolderPath(SpecialFolder::Data);
    if (data.empty()) return false;
    const fs::path mimeRoot = data / "mime";
    const fs::path applications = data / "applications";

    std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    package += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    package += "  <mime-type type=\"" + XmlEscaped(r.mimeType) + "\">\n";
    package += "    <comment>" + XmlEscaped(r.description) + "</comment>\n";
    package += "    <glob pattern=\"*." + XmlEscaped(r.extension) + "\"/>\n";
    package += "  </mime-type>\n</mime-info>\n";

    std::string entry = "[Desktop Entry]\nType=Application\n";
    entry += "Name=" + SingleLine(r.appName) + "\n";
    entry += "Comment=" + SingleLine(r.description) + "\n";
    entry += "Exec=" + DesktopExecLine(r.program) + "\n";
    if (!r.icon.empty()) entry += "Icon=" + SingleLine(r.icon.string()) + "\n";
    entry += "MimeType=" + SingleLine(r.mimeType) + ";\n";
    entry += "NoDisplay=true\nTerminal=false\n";

    // vexel.desktop gives vexel.xml; a name without a dot is kept whole, as substr then gets npos.
    const std::string packageName = r.entryName.substr(0, r.entryName.rfind('.')) + ".xml";
    if (!WriteFile(mimeRoot / "packages" / packageName, package)) return false;
    if (!WriteFile(applications / r.entryName, entry)) return false;

    RunQuietly("/usr/bin/update-mime-database", {mimeRoot.string()});
    RunQuietly("/usr/bin/update-desktop-database", {applications.string()});
    RunQuietly("/usr/bin/xdg-mime", {"default", r.entryName, r.mimeType});
    return true;
}

}  // namespace vexel::platform
