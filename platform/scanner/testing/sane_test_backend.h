// SANE's own test backend as the only scanner, for one test: a private configuration folder
// (dll.conf naming "test", test.conf with the settings given) that SANE_CONFIG_DIR names while
// the object lives. Nothing else is probed, so no real device and no network are touched.
// SANE reads SANE_CONFIG_DIR once per process, at its first start, so the folder is one for the
// whole process and each object writes its configuration into it anew.
#pragma once

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <vector>

#include "scoped_environment.h"
#include "scratch_folder.h"

namespace vexel::platform::testing {

class SaneTestBackend {
  public:
    // settings: lines of test.conf ("test-picture \"Grid\"", "number_of_devices 2" ...), after the
    // defaults below, so they override them.
    explicit SaneTestBackend(const std::vector<std::string>& settings = {}) {
        KeepBackendLoaded();
        std::ofstream(Folder() / "dll.conf", std::ios::trunc) << "test\n";
        Configure(settings);
        environment_.Set("SANE_CONFIG_DIR", Folder().path().string());
    }

    // Rewrites test.conf; the test backend reads it at every start of SANE.
    void Configure(const std::vector<std::string>& settings) {
        std::ofstream conf(Folder() / "test.conf", std::ios::trunc);
        conf << "number_of_devices 1\n"
                "mode Gray\n"
                "depth 8\n"
                "resolution 75\n"
                "test-picture \"Grid\"\n"
                "geometry_min 0.0\n"
                "geometry_max 200.0\n"
                "geometry_quant 0.0\n"
                "tl_x 0.0\n"
                "tl_y 0.0\n"
                "br_x 200.0\n"
                "br_y 200.0\n";
        for (const auto& line : settings) conf << line << "\n";
    }

    // Names no backend at all, as on a machine without scanners.
    void WithoutBackends() { std::ofstream(Folder() / "dll.conf", std::ios::trunc) << "\n"; }

  private:
    // SANE unloads its backends when it stops; keeping the test backend loaded lets the leak
    // checker of the sanitizer build name it (the backend loses a buffer of its own).
    static void KeepBackendLoaded() {
#ifdef VEXEL_SANE_BACKEND_DIR
        static void* const kept =
            ::dlopen(VEXEL_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
        (void)kept;
#endif
    }

    static const ScratchFolder& Folder() {
        static const ScratchFolder folder;
        return folder;
    }

    ScopedEnvironment environment_;
};

}  // namespace vexel::platform::testing
