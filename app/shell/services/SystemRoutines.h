// Starting another program, the running-program markers, the user's language and the
// registration of the script file type.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vexel::shell {

class MainView;

// The longest command line RunAndWait accepts (program, blank, parameters).
inline constexpr size_t kMaxCommandLine = 511;

// Runs exeName with the parameters (split at blanks outside double quotes; no shell) in the
// folder of exeName and waits for it, letting the window's message loop run meanwhile.
// False when it could not be started or the command line is too long; the exit code is not
// looked at. showCmd is accepted for the callers' sake; programs here have no show mode.
bool RunAndWait(const std::filesystem::path& exeName, std::string_view params, int showCmd,
                MainView* view);

// Marks the program as running under name and under "Global\" + name, for as long as the
// process lives. Per user; nothing is open to other users.
void CreateInstanceMutex(std::string_view name);

// The display name of the user's language, such as "Italiano (Italia)" for it_IT.
std::string CurrentLanguageName();

// Opens ".qusc" files with the program, for this user only. Failures change nothing visible.
void RegisterScriptFileType(const std::filesystem::path& exePath);

}  // namespace vexel::shell
