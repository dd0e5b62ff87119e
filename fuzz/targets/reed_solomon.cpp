// Reed-Solomon decoding against libfec, the independent oracle.
// Mode 0: a codeword that libfec encodes from the input, with errors and erasures within the
// correction capacity (2 x errors + erasures <= parity bytes): the decoder must return the
// message. Mode 1: any bytes as a run of codewords: the counts it reports must fit the buffer,
// and word by word it must agree with libfec's decoder.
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

// libfec's code of the same field and generator: polynomial 0x11D, roots alpha^1 ... The
// codecs live as long as the process (never destroyed, so still reachable at exit).
void* codecFor(int n, int parity) {
    static auto* codecs = new std::map<std::pair<int, int>, void*>;
    auto& c = (*codecs)[{n, parity}];
    if (!c) c = init_rs_char(8, 0x11D, 1, 1, parity, 255 - n);
    return c;
}

std::vector<uint8_t> encode(int n, int parity, std::span<const uint8_t> message) {
    std::vector<uint8_t> word(message.begin(), message.end());
    word.resize(static_cast<size_t>(n), 0);
    if (parity > 0) encode_rs_char(codecFor(n, parity), word.data(), word.data() + n - parity);
    return word;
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
    FUZZ_CHECK(outLen == static_cast<int>(out.size()) - padBytes, "reported data length");
    if (useErasures) return;
    // Word by word against libfec: a word libfec corrects within the capacity is corrected
    // alike, and a word the decoder calls corrected is one libfec corrects to the same data.
    const size_t k = static_cast<size_t>(n - parity);
    for (size_t w = 0; w < words; ++w) {
        std::vector<uint8_t> word(input.begin() + w * n, input.begin() + (w + 1) * n);
        std::vector<uint8_t> data(k);
        int dataLength = -1;
        const int own = ECCDecode(word.data(), n, 0, static_cast<uint8_t>(n),
                                  static_cast<uint8_t>(parity), 0, nullptr, data.data(), &dataLength);
        const int corrections =
            parity == 0 ? 0 : decode_rs_char(codecFor(n, parity), word.data(), nullptr, 0);
        if (own == 0) {
            FUZZ_CHECK(corrections >= 0, "a word libfec refuses is called corrected");
            FUZZ_CHECK(std::equal(data.begin(), data.end(), word.begin()),
                       "corrected data differs from libfec's");
        } else {
            FUZZ_CHECK(corrections < 0 || corrections > parity / 2,
                       "a word libfec corrects within the capacity is refused");
        }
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
