// The stamp header: its repair from the bytes read off both edges, and its parse into the body
// layout. A header the parser accepts must describe a layout the error correction can cut.
#include <algorithm>
#include <exception>

#include "DecHeaderTool.h"
#include "GlobalDefinitions.h"
#include "fuzz_support.h"

using namespace vexel::decoding;
using vexel::fuzz::FuzzInput;

namespace {

constexpr int kMaxHalves = 40;

void checkAccepted(const HeaderValues& v) {
    FUZZ_CHECK(v.NumBlocks >= 1, "accepted header without blocks");
    FUZZ_CHECK(v.ECCBlkLen >= 1 && v.ECCBlkLen <= 255, "accepted block length");
    FUZZ_CHECK(v.Npar < v.ECCBlkLen, "accepted parity not below the block length");
    FUZZ_CHECK(v.Padding < v.ECCBlkLen - v.Npar, "accepted padding beyond a block's data");
    FUZZ_CHECK(v.NumCols >= -1 && v.NumCols < 4095 && v.NumLines >= -1 && v.NumLines < 4095,
               "accepted grid outside the 12-bit fields");
}

void parse(std::span<const uint8_t> bytes) {
    ResetDecoderState();
    HeaderValues v;
    try {
        const uint16_t r = Decode_Header_Decode_Header(bytes, 0, v);
        if (r == kHeaderAccepted && !decoderState().AbortDecoding) checkAccepted(v);
    } catch (const std::exception&) {
        // Checked arithmetic refusing a value: the decode driver reports it as a failure.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexel::fuzz::PrepareDecodingRun();
    FuzzInput in(data, size);
    // The repair tries every pair of the words read, so its time grows with the square of the
    // halves; up to 40 of them reach every path it has and keep the runs fast.
    const int halves = static_cast<int>(in.range(0, kMaxHalves));
    const auto rest = in.rest();
    if (rest.size() >= kStampHeaderBytes) parse(rest.first(kStampHeaderBytes));

    HeaderReadBytes bytes{};
    std::copy_n(rest.begin(), std::min(rest.size(), bytes.size()), bytes.begin());
    bool ok = false;
    Decode_Header_CorreggiHeader(halves, bytes, ok);
    if (ok) parse(bytes);
    return 0;
}
