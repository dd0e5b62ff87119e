#include "fo_renderer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace ostrinel {

namespace fs = std::filesystem;

namespace {

// The Java options FOP runs with: every proxy of the web protocols points at a closed port of
// the loopback interface, so an FO file that names a remote image or font reaches nobody.
constexpr const char* kJavaArgs =
    "JAVA_ARGS=-Dhttp.proxyHost=127.0.0.1 -Dhttp.proxyPort=9 -Dhttps.proxyHost=127.0.0.1 "
    "-Dhttps.proxyPort=9 -Dftp.proxyHost=127.0.0.1 -Dftp.proxyPort=9 -Dhttp.nonProxyHosts= "
    "-DsocksProxyHost=127.0.0.1 -DsocksProxyPort=9";

std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("JAVA_ARGS=", 0) != 0) env.emplace_back(*e);
    env.emplace_back(kJavaArgs);
    return env;
}

// Runs program with argv and waits; its exit status, or -1 when it could not be started.
int Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv, env = Environment();
    std::vector<char*> argPointers, envPointers;
    for (auto& a : args) argPointers.push_back(a.data());
    argPointers.push_back(nullptr);
    for (auto& e : env) envPointers.push_back(e.data());
    envPointers.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argPointers[0], nullptr, nullptr, argPointers.data(),
                    envPointers.data()) != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

int RenderFoToPdf(const fs::path& foFile, const fs::path& outputFolder, const fs::path& fop) {
    std::error_code ec;
    if (!fs::is_regular_file(foFile, ec) || !fs::is_directory(outputFolder, ec)) return kUsage;
    // Absolute paths, so that no name is ever taken for an option.
    const fs::path fo = fs::absolute(foFile, ec);
    const fs::path folder = fs::absolute(outputFolder, ec);
    const fs::path pdf = folder / (fo.stem().string() + ".pdf");
    const fs::path partial = folder / ("." + fo.stem().string() + ".pdf." + std::to_string(::getpid()));
    fs::remove(pdf, ec);
    fs::remove(partial, ec);

    const int status = Run({fop.string(), "-q", "-fo", fo.string(), "-pdf", partial.string()});
    if (status < 0) return kRendererNotStarted;
    if (status != 0 || !fs::is_regular_file(partial, ec) || fs::file_size(partial, ec) == 0) {
        fs::remove(partial, ec);
        return kRenderingFailed;
    }
    fs::rename(partial, pdf, ec);
    if (ec) {
        fs::remove(partial, ec);
        return kRenderingFailed;
    }
    return kRendered;
}

}  // namespace ostrinel
