// Assembly of a document printed as several stamps, against a model of the parts: the input is
// a run of parts (a 2-byte length, then the part's bytes). Whenever the assembly reports the
// document complete, it must be the data of the parts it took, in part order.
#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "DecMultiKarvo.h"
#include "GlobalDefinitions.h"
#include "fuzz_support.h"

using namespace vexel::decoding;
using vexel::fuzz::FuzzInput;

namespace {

struct Model {
    bool started = false;
    uint32_t documentId = 0;
    std::map<int, std::vector<uint8_t>> parts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexel::fuzz::PrepareDecodingRun();
    ResetDecoderState();
    ResetMultiKarvo();
    FuzzInput in(data, size);
    Model model;
    while (in.remaining() > 0) {
        const size_t length = in.take<uint16_t>() % 4096;
        const auto bytes = in.bytes(length);
        MemoryStream stream;
        stream.Write(bytes);
        uint16_t customer = 0;
        uint8_t application = 0;
        int r = 0;
        try {
            r = AssembleMultiKarvo(customer, application, stream);
        } catch (const std::exception&) {
            FUZZ_CHECK(false, "the assembly raised on a part");
        }
        if (r == kKarviRefused) {
            model = {};
            continue;
        }
        FUZZ_CHECK(r == kKarviComplete || r == kKarviMissing, "assembly result");
        const KarvoPartHeaderRecord h = ReadKarvoPartHeader(
            std::span<const uint8_t, kKarvoPartHeaderBytes>(bytes.data(), kKarvoPartHeaderBytes));
        if (!model.started) {
            model.started = true;
            model.documentId = h.DocumentId;
        }
        if (h.DocumentId == model.documentId && !model.parts.count(h.PartIndex))
            model.parts[h.PartIndex].assign(bytes.begin() + h.HdrLen, bytes.end());
        if (r == kKarviComplete) {
            std::vector<uint8_t> expected;
            for (const auto& [index, part] : model.parts) expected.insert(expected.end(), part.begin(), part.end());
            FUZZ_CHECK(stream.Bytes == expected, "assembled document differs from its parts");
            FUZZ_CHECK(static_cast<int>(model.parts.size()) == h.PartCount,
                       "document complete with parts missing");
            ResetMultiKarvo();
            model = {};
        }
    }
    return 0;
}
