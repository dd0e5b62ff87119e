// The program from its entry to its end: the single-instance guard, the windows, the message
// loop and the clean end on SIGTERM and SIGINT.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vexel::ui {

// The warning of a second start, in the user's language (the message tables are not loaded
// yet): Italian only for "Italiano (Italia)".
std::string InstanceWarningText(std::string_view languageName);

class TFormMain;

// beforeLoop, when given, sees the prepared main window just before the message loop starts.
int RunProgram(int argc, char** argv,
               const std::function<void(TFormMain&)>& beforeLoop = nullptr);

}  // namespace vexel::ui
