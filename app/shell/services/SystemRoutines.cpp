/*
 * Deals with the system around the program: it runs other programs while the window stays
 * responsive, marks this one as running, names the user's language and registers the script file
 * type. The functions do not depend on each other. Only the running markers are state that
 * outlives a call. Failed markers and registrations are swallowed, while RunAndWait reports
 * failure through its result.
 */
#include "SystemRoutines.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "MainView.h"
#include "vexel/system/FileTypeRegistration.h"
#include "vexel/system/InstanceLock.h"
#include "vexel/system/Process.h"

namespace vexel::shell {
namespace fs = std::filesystem;

// The length counts the name, one blank and the parameters, and the blank counts even without
// parameters: 500 + 1 + 10 = 511 passes, one more character fails. The joined line serves only
// this test; the program is started from its path and split parameters.
bool RunAndWait(const fs::path& exeName, std::string_view params, int /*showCmd*/, MainView* view) {
    const std::string commandLine = exeName.string() + " " + std::string(params);
    if (commandLine.size() > kMaxCommandLine) return false;
    std::error_code ec;
    // Made absolute first, because a bare file name has no parent path to serve as the working
    // folder.
    const fs::path program = fs::absolute(exeName, ec);
    if (ec) return false;
    return platform::RunProcessAndWait(program, platform::SplitParameters(params),
                                       program.parent_path(), [view] {
                                           // Without a view the wait goes on, but no window
                                           // messages are handled.
                                           if (view) view->ProcessMessages();
                                       });
}

void CreateInstanceMutex(std::string_view name) {
    // Kept until the process ends; the kernel lets go of them then.
    static std::vector<platform::InstanceLock> markers;
    for (const std::string& marker : {std::string(name), "Global\\" + std::string(name)}) {
        try {
            if (auto hold = platform::InstanceLock::HoldMarker(marker))
                markers.push_back(std::move(*hold));
        } catch (const std::system_error&) {
            // A marker that cannot be made only goes unmarked.
        }
    }
}

// The first of the three variables that is set and not empty decides, in the usual POSIX order of
// precedence. A locale outside the table is returned as its bare code, and with none set the
// result is empty.
std::string CurrentLanguageName() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // Cuts the encoding and the modifier, so "it_IT.UTF-8" and "it_IT@euro" both become "it_IT".
    // Without either mark the whole text is kept.
    locale = locale.substr(0, locale.find_first_of(".@"));
    struct Known {
        const char* code;
        const char* name;
    };
    static constexpr Known kKnown[] = {
        {"it_IT", "Italiano (Italia)"},       {"it_CH", "Italiano (Svizzera)"},
        {"en_US", "English (United States)"}, {"en_GB", "English (United Kingdom)"},
        {"de_DE", "Deutsch (Deutschland)"},   {"fr_FR", "Français (France)"},
        {"es_ES", "Español (España)"},
    };
    for (const Known& k : kKnown)
        if (locale == k.code) return k.name;
    return locale;
}

void RegisterScriptFileType(const fs::path& exePath) {
    platform::FileTypeRegistration r;
    r.mimeType = "application/x-decodervexel-script";
    r.extension = "qusc";
    r.description = "DecoderVexel Scripting File";
    r.entryName = "decodervexel-script.desktop";
    r.appName = "DecoderVexel";
    r.program = exePath;
    try {
        platform::RegisterFileType(r);
    } catch (const std::exception&) {
        // Without rights the registration simply does not happen.
    }
}

}  // namespace vexel::shell
