// Modules of the program: shared objects with a heavy library behind them, loaded when first
// needed so that the program starts without them. A module is looked for beside the executable
// first, then where the build put it, and stays loaded for the rest of the process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexel::platform {

// Where a module or a library of the program is looked for, in order: fileName beside the
// executable (when its folder is known), then builtPath (when not empty).
std::vector<std::string> ProgramModuleCandidates(const std::string& fileName,
                                                 const std::filesystem::path& builtPath);

// The address of entry in the first of fileName beside the executable and builtPath that loads.
// Throws std::runtime_error saying that what cannot be started, and why, when neither does.
void* LoadProgramModule(const std::string& fileName, const std::filesystem::path& builtPath,
                        const char* entry, const std::string& what);

}  // namespace vexel::platform
