// The exports of the shared library when an allocation of C++ code fails: each ends with a
// result code of its own instead of letting the exception cross the C boundary (which would end
// the calling program). The executable replaces the global operator new, which the library's
// calls reach too, and lets the n-th allocation of a call fail, for every n the call makes.
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "render.h"
#include "stamp_encoder.h"
#include "vexeldec.h"

namespace {
// Allocations left before every further one fails; negative for no limit.
std::atomic<long> allocationsLeft{-1};
std::atomic<long> allocationsMade{0};
}  // namespace

void* operator new(std::size_t size) {
    allocationsMade.fetch_add(1, std::memory_order_relaxed);
    long left = allocationsLeft.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) throw std::bad_alloc();
        if (allocationsLeft.compare_exchange_weak(left, left - 1)) break;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

stampgen::EncodedStamp encode(stampgen::Rules rules) {
    stampgen::StampOptions o;
    o.rules = rules;
    o.headerType = 6;
    o.codeType = 1;
    o.compression = stampgen::Compression::Zlib;
    o.customerCode = 0x123;
    o.applicationCode = 195;
    std::vector<uint8_t> document;
    for (int i = 0; document.size() < 900; ++i)
        for (char ch : "<riga>voce " + std::to_string(i) + "</riga>\n") document.push_back(ch);
    return stampgen::encodeDocument(document, o).at(0);
}

// Runs call once with every allocation allowed (it must succeed) and then once for every n with
// the n-th allocation and all after it failing: every such run must end with a non-zero result,
// or with success and the outputs of the first run (unchanged() tells).
void sweep(const char* what, const std::function<int()>& call, const std::function<void()>& keep,
           const std::function<bool()>& unchanged) {
    allocationsMade = 0;
    ASSERT_EQ(call(), 0) << what;
    keep();
    const long made = allocationsMade;
    ASSERT_GT(made, 0) << what;
    // The results are kept in plain arrays while allocations fail; the checks come after.
    std::vector<int> results(static_cast<size_t>(made), 0);
    std::vector<char> same(static_cast<size_t>(made), 0);
    for (long n = 0; n < made; ++n) {
        allocationsLeft = n;
        results[static_cast<size_t>(n)] = call();
        allocationsLeft = -1;
        same[static_cast<size_t>(n)] = results[static_cast<size_t>(n)] != 0 || unchanged();
    }
    for (long n = 0; n < made; ++n)
        EXPECT_TRUE(same[static_cast<size_t>(n)])
            << what << ": success with other outputs when allocation " << n << " failed";
}

TEST(ExportsWithoutMemory, GeneratedPictureDecode) {
    stampgen::RenderOptions r;
    r.layout = stampgen::Layout::Library;
    const stampgen::Picture picture =
        stampgen::renderStamp(encode(stampgen::Rules::Library), r).picture;
    std::vector<uint8_t> out(1 << 16), first;
    int length = 0, customer = 0;
    uint8_t application = 0;
    sweep(
        "SynthDecodeVexel",
        [&] {
            length = 0;
            return SynthDecodeVexel(picture.pixels().data(), picture.width(), picture.height(), 0,
                                    out.data(), static_cast<int>(out.size()), &length, &customer,
                                    &application, 0);
        },
        [&] { first.assign(out.begin(), out.begin() + length); },
        [&] {
            return std::equal(first.begin(), first.end(), out.begin()) &&
                   length == static_cast<int>(first.size());
        });
}

TEST(ExportsWithoutMemory, TagAndMarkerSearches) {
    stampgen::RenderOptions r;
    r.layout = stampgen::Layout::Printed;
    r.pixelsPerUnit = 2;
    const stampgen::Picture picture =
        stampgen::renderStamp(encode(stampgen::Rules::Program), r).picture;
    const int width = picture.width(), height = picture.height();
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[static_cast<size_t>(y) * width + x] = picture.at(x, y).g;
    std::vector<uint8_t> out(static_cast<size_t>(2 * width + 48) * (2 * height + 48));
    int sampling = 0, rows = 0, cols = 0, scale = 0;
    std::array<int, 8> m{};
    uint8_t ambiguity = 0;
    float angle = 0;
    std::array<int, 8> firstM{};
    int firstRows = 0, firstCols = 0;
    sweep(
        "ZJ_FindTag",
        [&] {
            return ZJ_FindTag(grey.data(), height, width, 1, 0, &sampling, &angle, &m[0], &m[1],
                              &m[2], &m[3]);
        },
        [&] { firstM = m; }, [&] { return m == firstM; });
    sweep(
        "ZJ_ImageProcessFindMarkers",
        [&] {
            return ZJ_ImageProcessFindMarkers(height, width, 1, 2, 0, grey.data(), out.data(),
                                              nullptr, &rows, &cols, &m[0], &m[1], &m[2], &m[3],
                                              &m[4], &m[5], &m[6], &m[7], &ambiguity, &scale);
        },
        [&] { firstM = m, firstRows = rows, firstCols = cols; },
        [&] { return m == firstM && rows == firstRows && cols == firstCols; });
}

}  // namespace
