// Rendering one XSL-FO file to PDF with the system's FOP, started with an argument vector (no
// shell in between), its network reach cut off.
#pragma once

#include <filesystem>

namespace ostrinel {

inline constexpr int kRendered = 0;
inline constexpr int kUsage = 1;
inline constexpr int kRendererNotStarted = 2;
inline constexpr int kRenderingFailed = 3;

// The FOP the renderer runs.
inline constexpr const char* kFopProgram = "/usr/bin/fop";

// Writes outputFolder / (base name of foFile + ".pdf"). The PDF is written under a temporary
// name and renamed only when FOP succeeded, so a failure leaves no PDF of that name (an
// earlier one is removed). Returns one of the codes above.
int RenderFoToPdf(const std::filesystem::path& foFile, const std::filesystem::path& outputFolder,
                  const std::filesystem::path& fop = kFopProgram);

}  // namespace ostrinel
