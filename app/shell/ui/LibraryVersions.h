// The versions of the program and of its three libraries, as the options dialog lists them.
#pragma once

#include <string>
#include <vector>

namespace vexel::ui {

struct LibraryVersion {
    std::string name;
    std::string version;
};

// The program, LibVexelDec, Nadrel and Tarnelle, in that order. The two signature libraries
// export their version under the same name, so each is asked through its own handle.
std::vector<LibraryVersion> ProgramLibraryVersions();

}  // namespace vexel::ui
