/*
 * Turns a FileDialogRequest into a QFileDialog run and its result into a path. RunFileDialog fills
 * in folder, filter, suffix and preset name, with QtFilter rewriting the filter string, then
 * blocks until the user is done.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "UiText.h"

namespace vexel::ui {
namespace fs = std::filesystem;

QString QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    if (parts.size() < 2) return Q(filter);
    QStringList out;
    // Parts go in label and pattern pairs, and a last label without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ').replace(',', ' ');
        out << parts[i] + " (" + patterns.simplified() + ")";
    }
    return out.join(";;");
}

std::optional<fs::path> RunFileDialog(QWidget* parent, const shell::FileDialogRequest& r,
                                      bool save) {
    // The error code keeps current_path from throwing when the current folder cannot be read.
    std::error_code ec;
    const fs::path folder = r.folder.empty() ? fs::current_path(ec) : r.folder;
    QFileDialog dialog(parent, Q(r.title), QP(folder));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.filter.empty()) dialog.setNameFilter(QtFilter(r.filter));
    QString ext = Q(r.defaultExt);
    // "*.zip" becomes "zip"; "*.*" becomes "*", which sets no suffix.
    ext.remove("*.");
    if (!ext.isEmpty() && ext != "*") dialog.setDefaultSuffix(ext);
    if (!r.fileName.empty()) dialog.selectFile(Q(r.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return P(dialog.selectedFiles().front());
}

}  // namespace vexel::ui
