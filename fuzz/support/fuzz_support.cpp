/*
 * Keeps one temporary folder per process for the fuzz targets and puts their input files, log and
 * debug pictures in it. The folder is made by the first call that needs its path and removed when
 * the process exits normally. A failed check ends in abort instead, which skips that removal.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "GlobalDefinitions.h"
#include "LogUtil.h"

namespace vexel::fuzz {

namespace {

constexpr uintmax_t kLogLimitBytes = 4u << 20;

struct Folder {
    std::filesystem::path path;
    Folder() {
        // mkdtemp writes the unique name over the six X's, so it needs a string it may change.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Folder() {
        // With an error code a failed removal is ignored; an exception leaving the destructor
        // would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "==FUZZ CHECK FAILED== %s: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

const std::filesystem::path& WorkFolder() {
    static const Folder folder;
    return folder.path;
}

std::filesystem::path WriteWorkFile(const std::string& name, std::span<const uint8_t> data) {
    const std::filesystem::path file = WorkFolder() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
}

void UseTrustAnchorsOf(const std::filesystem::path& file) {
    ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    ::setenv("SSL_CERT_DIR", WorkFolder().c_str(), 1);
}

void PrepareDecodingRun() {
    static const bool prepared = [] {
        shell::SetLogPath(WorkFolder());
        shell::InitLog();
        return true;
    }();
    (void)prepared;
    decoding::decoderState().DebugDir = WorkFolder().string();
    const std::filesystem::path log = shell::LogDir() / "LOG.LOG";
    std::error_code ec;
    // On failure file_size returns the largest uintmax_t, which passes the size comparison, so ec
    // has to be tested as well.
    if (std::filesystem::file_size(log, ec) > kLogLimitBytes && !ec)
        std::filesystem::resize_file(log, 0, ec);
}

GreyPicture TakeGreyPicture(FuzzInput& in, int maxSide) {
    GreyPicture p;
    p.width = static_cast<int>(in.range(1, maxSide));
    p.height = static_cast<int>(in.range(1, maxSide));
    const auto rest = in.rest();
    // The white fill survives only when no input is left. Otherwise five bytes for a 3 x 4 picture
    // are copied at 0, 5 and 10, the last copy cut to two.
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 255);
    // The rest of the input copied again and again: a picture may have two million pixels.
    for (size_t at = 0; !rest.empty() && at < p.pixels.size(); at += rest.size())
        std::copy_n(rest.begin(), std::min(rest.size(), p.pixels.size() - at), p.pixels.begin() + at);
    return p;
}

}  // namespace vexel::fuzz
