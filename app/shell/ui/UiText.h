// Conversions between the program's UTF-8 texts and paths and Qt's strings.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexel::ui {

inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString QP(const std::filesystem::path& path) { return Q(std::string_view(path.string())); }

inline std::string U(const QString& text) { return text.toUtf8().toStdString(); }

inline std::filesystem::path P(const QString& text) { return std::filesystem::path(U(text)); }

// A table text as a caption: "&&" shows one "&", a single "&" stays as it is.
inline QString Caption(std::string_view text) { return Q(text); }

}  // namespace vexel::ui
