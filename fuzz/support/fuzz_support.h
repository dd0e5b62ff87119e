// Helpers shared by the fuzz targets: reading structured values off the input, failing loudly
// when a target's own check does not hold, files for exports that take paths, and a quiet,
// bounded log for the decoding pipeline.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Each target defines this one entry point, and may define the set-up done once before the runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace vexel::fuzz {

// Reads values off the front of the input; past its end every value reads as 0.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        T value{};
        const size_t n = std::min(sizeof(T), size_ - pos_);
        if (n > 0) std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }
    // A value from lo to hi (inclusive), lo <= hi.
    int64_t range(int64_t lo, int64_t hi) {
        const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        const uint64_t raw = take<uint32_t>();
        return lo + static_cast<int64_t>(span == 0 ? raw : raw % span);
    }
    std::span<const uint8_t> bytes(size_t n) {
        n = std::min(n, size_ - pos_);
        std::span<const uint8_t> s(data_ + pos_, n);
        pos_ += n;
        return s;
    }
    std::span<const uint8_t> rest() { return bytes(size_ - pos_); }
    size_t remaining() const { return size_ - pos_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Ends the run with a report when a target's check fails: the fuzzer keeps the input.
[[noreturn]] void Fail(const char* target, const std::string& what);
#define FUZZ_CHECK(cond, what)                                         \
    do {                                                                \
        if (!(cond)) ::vexel::fuzz::Fail(__FILE__, std::string(what)); \
    } while (0)

// A folder of this process, removed at exit.
const std::filesystem::path& WorkFolder();

// Writes data to WorkFolder()/name and returns the path.
std::filesystem::path WriteWorkFile(const std::string& name, std::span<const uint8_t> data);

// Points OpenSSL's default trust anchors (the file and the folder of the system's store) at the
// certificates of file, read again at every chain build: the chain code runs against
// certificates of the input instead of parsing the whole system store on every call.
void UseTrustAnchorsOf(const std::filesystem::path& file);

// The decoding pipeline logs every step to a file: point it into the work folder once and keep
// the file small, so long runs neither slow down nor fill the disk; debug pictures go to the
// work folder too. Call in every run of a target that decodes, after resetting the decoder
// state.
void PrepareDecodingRun();

// A grey picture from the input: width and height (1 to maxSide each) from four bytes, then the
// pixels, the rest of the input repeated (or white when there is none).
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
GreyPicture TakeGreyPicture(FuzzInput& in, int maxSide);

}  // namespace vexel::fuzz
