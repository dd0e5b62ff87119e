// The command script of a payload archive ("start.qusc"): one command a line, each line's
// result text a ticked line of the message log. A script comes from outside: every path it
// names must stay inside the work folder, downloads keep only files whose digest matches, and
// the two sibling programs it may start run only when their bytes match their pins.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "PayloadContext.h"

namespace vexel::payload {

// What one script run shares between its lines.
struct ScriptState {
    bool ScriptErrorFlag = false;   // set by failed downloads, read by show of an ".fo" file
    std::string ScriptArchiveName;  // the work-folder archive xslcopy takes entries from
};

// Bounds of a script: more lines refuse the whole script, a longer line is not run.
inline constexpr size_t kMaxScriptLines = 10'000;
inline constexpr size_t kMaxScriptLineBytes = 64 * 1024;

inline constexpr std::string_view kCommandNotFound = "COMMAND_NOT_FOUND";
inline constexpr std::string_view kScriptName = "start.qusc";

// Runs the script with archiveName as the archive of xslcopy.
void RunScript(PayloadContext& context, const std::filesystem::path& scriptPath,
               std::string_view archiveName);

// Runs every line of the script. Throws std::system_error when it cannot be opened.
void ExecuteScriptFile(PayloadContext& context, ScriptState& state,
                       const std::filesystem::path& scriptPath);

// The result text of one line.
std::string ExecuteScriptLine(PayloadContext& context, ScriptState& state, std::string_view line);

// The commands; each receives the whole line.
std::string ScriptMessage(PayloadContext& context, std::string_view line);
std::string ScriptDel(PayloadContext& context, std::string_view line);
std::string ScriptDezip(PayloadContext& context, std::string_view line);
std::string ScriptFileExist(PayloadContext& context, std::string_view line);
std::string ScriptMove(PayloadContext& context, std::string_view line);
std::string ScriptMkDir(PayloadContext& context, std::string_view line);
std::string ScriptCopy(PayloadContext& context, std::string_view line);
std::string ScriptSpeech(PayloadContext& context, std::string_view line);
std::string ScriptGraph(PayloadContext& context, std::string_view line);
std::string ScriptDownloadFile(PayloadContext& context, ScriptState& state, std::string_view line);
std::string ScriptXslCopy(PayloadContext& context, const ScriptState& state, std::string_view line);
std::string ScriptRender(PayloadContext& context, std::string_view line);
std::string ScriptShow(PayloadContext& context, const ScriptState& state, std::string_view line);

}  // namespace vexel::payload
