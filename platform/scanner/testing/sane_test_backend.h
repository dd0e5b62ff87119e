// SANE's own test backend as the only scanner, for one test: a private configuration folder
// (dll.conf naming "test", test.conf with the settings given) that SANE_CONFIG_DIR names while
// the object lives. Nothing else is probed, so no real device and no network are touched.
// SANE reads SANE_CONFIG_DIR once per process, at its first start: use one such object per test
// (each test runs in a process of its own) and Configure it anew for different settings.
#pragma once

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
        std::ofstream(folder_ / "dll.conf") << "test\n";
        Configure(settings);
        environment_.Set("SANE_CONFIG_DIR", folder_.path().string());
    }

    // Rewrites test.conf; the test backend reads it at every start of SANE.
    void Configure(const std::vector<std::string>& settings) {
        std::ofstream conf(folder_ / "test.conf", std::ios::trunc);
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
    void WithoutBackends() { std::ofstream(folder_ / "dll.conf", std::ios::trunc) << "\n"; }

  private:
    ScratchFolder folder_;
    ScopedEnvironment environment_;
};

}  // namespace vexel::platform::testing
