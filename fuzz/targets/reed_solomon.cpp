// Reed-Solomon decoding against libfec, the independent oracle.
// Mode 0: a codeword that libfec encodes from the input, with errors and erasures within the
// correction capacity (2 x errors + erasures <= parity bytes): the decoder must return the
// message. Mode 1: any bytes as a run of codewords: whatever the decoder calls corrected must be
// a codeword within the correction capacity of what it was given, and the counts it reports
// must fit the buffer.
// libfec's header declares no C linkage of its own.
extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "vexeldec.h"

using vexel::fuzz::FuzzInput;

namespace {

// libfec's code of the same field and generator: polynomial 0x11D, roots alpha^1 ...
void* codecFor(int n, int parity) {
    static std::map<std::pair<int, int>, void*> codecs;
    auto& c = codecs[{n, parity}];
    if (!c) c = init_rs_char(8, 0x11D, 1, 1, parity, 255 - n);
    return c;
}

std::vector<uint8_t> encode(int n, int parity, std::span<const uint8_t> message) {
    std::vector<uint8_t> word(message.begin(), message.end());
    word.resize(static_cast<size_t>(n), 0);
    if (parity > 0) encode_rs_char(codecFor(n, parity), word.data(), word.data() + n - parity);
    return word;
}

int distance(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
    return d;
}

void withinCapacity(FuzzInput& in, int n, int parity) {
    const int k = n - parity;
    std::vector<uint8_t> message(static_cast<size_t>(k), 0);
    const auto given = in.bytes(static_cast<size_t>(k));
    std::copy(given.begin(), given.end(), message.begin());
    std::vector<uint8_t> word = encode(n, parity, message);

    const int erasures = static_cast<int>(in.range(0, parity));
    const int errors = static_cast<int>(in.range(0, (parity - erasures) / 2));
    std::vector<int> positions(static_cast<size_t>(n));
    std::iota(positions.begin(), positions.end(), 0);
    for (int i = 0; i < erasures + errors; ++i)
        std::swap(positions[static_cast<size_t>(i)],
                  positions[static_cast<size_t>(in.range(i, n - 1))]);
    std::vector<uint8_t> map(static_cast<size_t>(n), 0);
    for (int i = 0; i < erasures + errors; ++i) {
        const auto at = static_cast<size_t>(positions[static_cast<size_t>(i)]);
        const uint8_t flip = in.take<uint8_t>();
        if (i < erasures) {
            map[at] = 1;
            word[at] ^= flip;  // an erased byte may or may not be wrong
        } else {
            word[at] ^= flip == 0 ? 1 : flip;
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(k) + 1, 0xA5);
    int outLen = -1;
    const int r = ECCDecode(word.data(), n, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(parity),
                            erasures > 0, map.data(), out.data(), &outLen);
    FUZZ_CHECK(r == 0, "a word within the correction capacity is not corrected");
    FUZZ_CHECK(outLen == k, "data length of a corrected word");
    FUZZ_CHECK(std::equal(message.begin(), message.end(), out.begin()),
               "corrected data differs from the message");
}

void anyBytes(FuzzInput& in, int n, int parity) {
    const int padBytes = static_cast<int>(in.range(0, n - 1));
    const bool useErasures = in.take<uint8_t>() & 1;
    const auto rest = in.rest();
    const auto words = rest.size() / 2 / static_cast<size_t>(n);
    if (words == 0) return;
    const size_t inLen = words * static_cast<size_t>(n);
    const auto input = rest.first(inLen);
    const auto map = rest.subspan(inLen, inLen);
    std::vector<uint8_t> out(words * static_cast<size_t>(n - parity));
    int outLen = -1;
    const int r = ECCDecode(input.data(), static_cast<int>(inLen), padBytes, static_cast<uint8_t>(n),
                            static_cast<uint8_t>(parity), useErasures, map.data(), out.data(),
                            &outLen);
    if (r != 0 && r != 4) return;
    FUZZ_CHECK(outLen >= -padBytes && outLen <= static_cast<int>(out.size()) - padBytes,
               "reported data length outside the buffer");
    if (r != 0 || useErasures) return;
    // Every word called corrected is a codeword within the capacity of the word given.
    const size_t k = static_cast<size_t>(n - parity);
    for (size_t w = 0; w < words; ++w) {
        const auto data = std::span<const uint8_t>(out).subspan(w * k, k);
        const std::vector<uint8_t> word = encode(n, parity, data);
        FUZZ_CHECK(distance(word, input.subspan(w * static_cast<size_t>(n), static_cast<size_t>(n))) <=
                       parity / 2,
                   "a corrected word lies beyond the correction capacity");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.take<uint8_t>() & 1;
    const int n = static_cast<int>(in.range(2, 255));
    const int parity = static_cast<int>(in.range(0, std::min(127, n - 1)));
    if (mode == 0)
        withinCapacity(in, n, parity);
    else
        anyBytes(in, n, parity);
    return 0;
}
