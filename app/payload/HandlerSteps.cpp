#include "HandlerSteps.h"

#include <fstream>
#include <system_error>

#include "GlobalDefinitions.h"
#include "LogUtil.h"

namespace vexel::payload {

namespace fs = std::filesystem;

void LogHandler(std::string_view name) { shell::WriteLog("Msg", shell::kLogEntry, name); }

void SaveStream(const decoding::MemoryStream& stream, const fs::path& file) {
    DiscardStale(file);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.Bytes.data()),
              static_cast<std::streamsize>(stream.Bytes.size()));
    out.close();
    if (!out)
        throw fs::filesystem_error("cannot write the payload", file,
                                   std::make_error_code(std::errc::io_error));
}

void DiscardStale(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) return;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove(file, error);
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool InternetAvailable(PayloadContext& context) {
    return context.IsInternetAvailable && context.IsInternetAvailable();
}

}  // namespace vexel::payload
