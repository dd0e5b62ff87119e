/*
 * Samples the body once with one template set and packs the module values into coded bytes.
 * DecBody_DecodeBody takes the sampling parameters from the code type's rules, flattens the image
 * and both template banks into contiguous arrays, and calls the installed sampler with the corner
 * and anchor positions held in the decoder state. The values then go through PackSymbols into the
 * two streams, which are cleared only after sampling and the size check have succeeded. The
 * sampler pointer is process-wide, so replacing it affects every later attempt.
 */
#include "DecBody.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "CodeTypes.h"
#include "DebugUnit.h"
#include "vexeldec.h"

namespace vexel::decoding {

namespace {

// Returning a reference lets SetBodySampler overwrite the pointer; as a function-local static it
// is initialised on first use.
BodySampler& installedSampler() {
    static BodySampler sampler = &ZJ_DecodeBodyToStream;
    return sampler;
}

constexpr int kHeaderUnits = 4;
constexpr int kSideUnits = 9;
constexpr int kMarginUnits = 9;
constexpr int kTemplateBlock = 144;
// Rows 12..15 of the last template when 16 rows are compared (code type 2).
constexpr int kTemplateTail = 48;

// 144-byte blocks of rows 0..11, then rows 12..15 of the last slot.
std::vector<uint8_t> flattenTemplates(const TemplateBank& bank, int count) {
    // Eight templates take 8 * 144 + 48 = 1200 bytes.
    std::vector<uint8_t> flat(static_cast<size_t>(count * kTemplateBlock + kTemplateTail), 0);
    for (int t = 0; t < count; ++t)
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                flat.at(t * kTemplateBlock + r * 12 + c) = bank.at(t).at(r).at(c);
    // The tail directly follows the last block, so with 4 templates the last one lies contiguous
    // in bytes 432 to 623, all 16 rows of it. The other templates pass on rows 0 to 11 only. count
    // must be at least 1.
    for (int r = 12; r < 16; ++r)
        for (int c = 0; c < 12; ++c)
            flat.at(count * kTemplateBlock + (r - 12) * 12 + c) = bank.at(count - 1).at(r).at(c);
    return flat;
}

std::vector<uint8_t> flattenGrey(const T_MatByte& gray, int32_t height, int32_t width) {
    std::vector<uint8_t> flat(static_cast<size_t>(CheckedMul(height, width)));
    for (int32_t r = 0; r < height; ++r) {
        const auto& row = gray.at(r);
        if (row.size() < static_cast<size_t>(width))
            throw std::out_of_range("DecBody_DecodeBody: grey row shorter than its width");
        // Rows are stored without padding, so pixel (r, c) is at r * width + c; what a row holds
        // beyond width is dropped.
        std::copy_n(row.begin(), width, flat.begin() + int64_t{r} * width);
    }
    return flat;
}

}  // namespace

void SetBodySampler(BodySampler sampler) { installedSampler() = sampler; }

// Collects values in the accumulator a, with p as the position inside the group, and emits bytes
// only when a group is full. MaxBytes can cut the last group short.
bool PackSymbols(MemoryStream& Stream, MemoryStream& Flags, std::span<const uint8_t> Values,
                 int64_t LastValue, int64_t MaxBytes, uint8_t CodeType) {
    // A LastValue of -1 passes and packs nothing.
    if (LastValue >= static_cast<int64_t>(Values.size())) return false;
    const CodeTypeRules* rules = CodeTypeRulesOf(CodeType);
    if (!rules || rules->bitsPerValue == 0) return true;  // not packed
    const int bits = rules->bitsPerValue;
    const int lastInGroup = rules->valuesPerGroup - 1;
    uint64_t a = 0;
    int p = 0;
    int64_t written = 0;
    auto writeByte = [&](uint8_t byte) {
        Stream.Write({&byte, 1});
        ++written;
    };
    // Bytes of a full group, lowest first, until the group or the byte budget ends.
    auto writeGroup = [&](int bytes) {
        for (int i = 0; i < bytes && written < MaxBytes; ++i)
            writeByte(static_cast<uint8_t>(a >> (8 * i)));
    };
    for (int64_t i = 0; i <= LastValue; ++i) {
        const uint64_t v = Values[static_cast<size_t>(i)];
        // LastValue can point past the last full group: 2 coded bytes of code type 0 give 8, so
        // values 0 to 8 are visited and the ninth is dropped here.
        if (written >= MaxBytes) continue;
        // The first value takes the lowest bits: 2-bit values 1, 2, 3, 0 give 1 + 8 + 48 + 0 = 57.
        a += v << (bits * p);
        if (p < lastInGroup) {
            ++p;
            continue;
        }
        if (rules->parityFlags) {
            // The ninth bit of the group is the parity of its byte.
            const uint8_t byte = static_cast<uint8_t>(a);
            const uint8_t parity = static_cast<uint8_t>(std::popcount(byte) & 1);
            // Values 5, 3, 4 give 5 + 24 + 256 = 285: the byte is 29 with four set bits, parity 0,
            // but the ninth bit is 1, so the byte is flagged as unreliable.
            const uint8_t flag = parity == ((a >> 8) & 1) ? 0 : 1;
            writeByte(byte);
            Flags.Write({&flag, 1});
        } else {
            writeGroup(rules->bytesPerGroup);
        }
        a = 0, p = 0;
    }
    return true;
}

int DecBody_DecodeBody(MemoryStream& Stream, MemoryStream& Flags, const T_MatByte& Gray,
                       int32_t GrayHeight, int32_t GrayWidth, const TemplateBank& Templates,
                       const TemplateBank& Centres, int32_t NumCols, int32_t NumLines,
                       int32_t FileSizeCoded, uint8_t CodeType) {
    LogEntry("DecBody_DecodeBody");
    DecoderState& s = decoderState();
    const CodeTypeRules* parameters = CodeTypeRulesOf(CodeType);
    if (!parameters || parameters->templates == BodyTemplates::None) {
        // No templates and no packing exist for this alphabet: no set can read it.
        s.LastError = "Tipo Codice Non riconosciuto";
        s.ErrorRoutine = "DecBody_DecodeBody";
        s.AbortDecoding = true;
        return kBodyAllZero;
    }
    const BodySampler sampler = installedSampler();
    if (!sampler) throw std::logic_error("DecBody_DecodeBody: no module sampler installed");

    // NumLines and NumCols are last indexes, not counts: 49 and 99 mean 50 x 100 = 5000 modules.
    const int64_t modules = CheckedMul(CheckedAdd(NumLines, 1), CheckedAdd(NumCols, 1));
    if (modules < 1) throw std::out_of_range("DecBody_DecodeBody: empty body grid");
    std::vector<uint8_t> values(static_cast<size_t>(CheckedAdd(modules, 8)), 0);
    // Modules are preset to 255, so one the sampler leaves unwritten does not look like a sampled
    // 0; the 8 spare bytes behind them stay 0.
    std::fill_n(values.begin(), modules, 255);
    std::vector<int> positions(static_cast<size_t>(CheckedMul(modules, 2)), 0);

    const std::vector<uint8_t> grey = flattenGrey(Gray, GrayHeight, GrayWidth);
    const std::vector<uint8_t> templates = flattenTemplates(Templates, parameters->templateCount);
    const std::vector<uint8_t> centres = flattenTemplates(Centres, parameters->templateCount);
    const uint8_t* rgb =
        parameters->colour && !s.ColourImage.empty() ? s.ColourImage.data() : nullptr;
    const int flags = (s.CentreCheck ? 1 : 0) + (s.CentreAllPoints ? 2 : 0);

    int lastIndex = -1;
    const int r =
        sampler(grey.data(), rgb, GrayWidth, GrayHeight, NumCols, NumLines, templates.data(),
                centres.data(), parameters->unitsPerModule, kHeaderUnits, flags,
                parameters->templateRows, parameters->templateCount - 1, parameters->radius, kSideUnits,
                kMarginUnits, s.CornerTL.x, s.CornerTL.y, s.CornerTR.x, s.CornerTR.y, s.CornerBL.x,
                s.CornerBL.y, s.MarkerBox.Right, s.MarkerBox.Bottom, s.HeaderAnchor.x,
                s.HeaderAnchor.y, CodeType, values.data(), &lastIndex, positions.data());
    if (r != 0) return r;
    if (lastIndex < -1 || lastIndex >= modules)
        throw std::out_of_range("DecBody_DecodeBody: sampler index outside the body");

    const auto sampled = std::span<const uint8_t>(values).first(static_cast<size_t>(lastIndex + 1));
    // Also true for an empty range, so a lastIndex of -1 ends here as well.
    if (std::none_of(sampled.begin(), sampled.end(), [](uint8_t v) { return v != 0; })) {
        s.AbortDecoding = true;
        return kBodyAllZero;
    }
    if (s.SaveDebugFiles)
        SaveBufferToFile(sampled, static_cast<int64_t>(sampled.size()), "Simboli.out");

    const int64_t lastValue = LastValueIndex(CodeType, FileSizeCoded);
    // The size includes the 8 spare bytes, which lets an exact fit through: 5000 modules hold 1250
    // bytes of code type 0, whose bound is 5000.
    if (lastValue >= static_cast<int64_t>(values.size())) {
        s.LastError = "PackSymbols: coded size beyond the sampled modules";
        return kBodyTooShort;
    }
    // PackSymbols appends, so both streams must be empty for byte i and flag i to belong together.
    Stream.Clear();
    Flags.Clear();
    PackSymbols(Stream, Flags, values, lastValue, FileSizeCoded, CodeType);
    return 0;
}

}  // namespace vexel::decoding
