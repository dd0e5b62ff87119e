// Starting another program and waiting for it, without a shell in between.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::platform {

// Starts program with the arguments (after the program name) in workFolder, passing on only
// standard input, output and error, and waits for it to end, calling whileWaiting about every
// 20 ms. False when it could not be started; the exit status is not looked at.
bool RunProcessAndWait(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& workFolder,
                       const std::function<void()>& whileWaiting);

// Starts program with the arguments in workFolder and returns at once; the program runs on its
// own and is never waited for (nor left behind as a zombie). False when it could not be
// started.
bool StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workFolder);

// Hands a web or mail address, or a file, to the user's desktop ("xdg-open"), without waiting.
bool OpenWithDesktop(std::string_view target);

// Splits a parameter text into arguments: blanks separate them, double quotes group blanks
// into one argument and are removed. Nothing else is interpreted.
std::vector<std::string> SplitParameters(std::string_view parameters);

}  // namespace vexel::platform
