// What a document page may load; shared by the window and the web engine module.
#include <QUrl>
#include <filesystem>

#include "SafeWebPage.h"

namespace vexel::ui {
namespace fs = std::filesystem;

namespace {

// Both paths are resolved first, so ".." and symbolic links cannot hide the real place. Comparing
// by path parts matters: for the folder /work, /work2/a gives "../work2/a" and is refused, though
// the text begins alike. An error counts as outside.
bool Inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec || root.empty()) return false;
    const fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;
    const fs::path relative = target.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool PageMayLoad(const QUrl& url, const fs::path& workFolder) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "data") return true;
    if (scheme == "about") return url.path() == "blank";
    if (scheme == "file" || scheme.isEmpty()) {
        const QString local = url.toLocalFile();
        return !local.isEmpty() && Inside(fs::path(local.toUtf8().toStdString()), workFolder);
    }
    // Other schemes, http and https among them, end here and are refused.
    return false;
}

}  // namespace vexel::ui
