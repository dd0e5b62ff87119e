#include "DecBody.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "DebugUnit.h"
#include "vexeldec.h"

namespace vexel::decoding {

namespace {

BodySampler& installedSampler() {
    static BodySampler sampler = &ZJ_DecodeBodyToStream;
    return sampler;
}

struct SamplingParameters {
    int templates;
    int unitsPerModule;
    int templateRows;
    int radius;
};

std::optional<SamplingParameters> samplingParameters(uint8_t codeType) {
    switch (codeType) {
        case 0:
            return SamplingParameters{4, 3, 12, 1};
        case 1:
        case 5:
        case 6:
        case 7:
            return SamplingParameters{8, 3, 12, 1};
        case 2:
            return SamplingParameters{4, 4, 16, 2};
        default:
            return std::nullopt;
    }
}

constexpr int kHeaderUnits = 4;
constexpr int kSideUnits = 9;
constexpr int kMarginUnits = 9;
constexpr int kTemplateBlock = 144;
// Rows 12..15 of the last template when 16 rows are compared (code type 2).
constexpr int kTemplateTail = 48;

// 144-byte blocks of rows 0..11, then rows 12..15 of the last slot.
std::vector<uint8_t> flattenTemplates(const TemplateBank& bank, int count) {
    std::vector<uint8_t> flat(static_cast<size_t>(count * kTemplateBlock + kTemplateTail), 0);
    for (int t = 0; t < count; ++t)
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                flat.at(t * kTemplateBlock + r * 12 + c) = bank.at(t).at(r).at(c);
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
        std::copy_n(row.begin(), width, flat.begin() + int64_t{r} * width);
    }
    return flat;
}

// Index of the last value packed for a coded size of B bytes.
int64_t lastValueFor(uint8_t codeType, int64_t b) {
    switch (codeType) {
        case 0:
        case 2:
            return CheckedMul(4, b);
        case 1:
        case 5:
            return CheckedMul(8, TruncToInt(static_cast<double>(b) / 3.0 + 0.9));
        case 6:
            return CheckedMul(3, b);
        case 7:
            return TruncToInt(std::ceil(static_cast<double>(CheckedMul(8, b)) / 5.0));
        default:
            return -1;
    }
}

}  // namespace

void SetBodySampler(BodySampler sampler) { installedSampler() = sampler; }

bool PackSymbols(MemoryStream& Stream, MemoryStream& Flags, std::span<const uint8_t> Values,
                 int64_t LastValue, int64_t MaxBytes, uint8_t CodeType) {
    if (LastValue >= static_cast<int64_t>(Values.size())) return false;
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
        if (written >= MaxBytes) continue;
        switch (CodeType) {
            case 0:
            case 2:
                a += v << (2 * p);
                if (p == 3) {
                    writeByte(static_cast<uint8_t>(a));
                    a = 0, p = 0;
                } else {
                    ++p;
                }
                break;
            case 1:
            case 5:
                a += v << (3 * p);
                if (p == 7) {
                    writeGroup(3);
                    a = 0, p = 0;
                } else {
                    ++p;
                }
                break;
            case 6:
                a += v << (3 * p);
                if (p == 2) {
                    const uint8_t byte = static_cast<uint8_t>(a);
                    const uint8_t parity = static_cast<uint8_t>(std::popcount(byte) & 1);
                    const uint8_t flag = parity == ((a >> 8) & 1) ? 0 : 1;
                    writeByte(byte);
                    Flags.Write({&flag, 1});
                    a = 0, p = 0;
                } else {
                    ++p;
                }
                break;
            case 7:
                a += v << (5 * p);
                if (p == 7) {
                    writeGroup(5);
                    a = 0, p = 0;
                } else {
                    ++p;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

int DecBody_DecodeBody(MemoryStream& Stream, MemoryStream& Flags, const T_MatByte& Gray,
                       int32_t GrayHeight, int32_t GrayWidth, const TemplateBank& Templates,
                       const TemplateBank& Centres, int32_t NumCols, int32_t NumLines,
                       int32_t FileSizeCoded, uint8_t CodeType) {
    LogEntry("DecBody_DecodeBody");
    DecoderState& s = decoderState();
    const std::optional<SamplingParameters> parameters = samplingParameters(CodeType);
    if (!parameters) {
        // No templates and no packing exist for this alphabet: no set can read it.
        s.LastError = "Tipo Codice Non riconosciuto";
        s.ErrorRoutine = "DecBody_DecodeBody";
        s.AbortDecoding = true;
        return kBodyAllZero;
    }
    const BodySampler sampler = installedSampler();
    if (!sampler) throw std::logic_error("DecBody_DecodeBody: no module sampler installed");

    const int64_t modules = CheckedMul(CheckedAdd(NumLines, 1), CheckedAdd(NumCols, 1));
    if (modules < 1) throw std::out_of_range("DecBody_DecodeBody: empty body grid");
    std::vector<uint8_t> values(static_cast<size_t>(CheckedAdd(modules, 8)), 0);
    std::fill_n(values.begin(), modules, 255);
    std::vector<int> positions(static_cast<size_t>(CheckedMul(modules, 2)), 0);

    const std::vector<uint8_t> grey = flattenGrey(Gray, GrayHeight, GrayWidth);
    const std::vector<uint8_t> templates = flattenTemplates(Templates, parameters->templates);
    const std::vector<uint8_t> centres = flattenTemplates(Centres, parameters->templates);
    const uint8_t* rgb =
        (CodeType == 7 || CodeType == 8) && !s.ColourImage.empty() ? s.ColourImage.data() : nullptr;
    const int flags = (s.CentreCheck ? 1 : 0) + (s.CentreAllPoints ? 2 : 0);

    int lastIndex = -1;
    const int r =
        sampler(grey.data(), rgb, GrayWidth, GrayHeight, NumCols, NumLines, templates.data(),
                centres.data(), parameters->unitsPerModule, kHeaderUnits, flags,
                parameters->templateRows, parameters->templates - 1, parameters->radius, kSideUnits,
                kMarginUnits, s.CornerTL.x, s.CornerTL.y, s.CornerTR.x, s.CornerTR.y, s.CornerBL.x,
                s.CornerBL.y, s.MarkerBox.Right, s.MarkerBox.Bottom, s.HeaderAnchor.x,
                s.HeaderAnchor.y, CodeType, values.data(), &lastIndex, positions.data());
    if (r != 0) return r;
    if (lastIndex < -1 || lastIndex >= modules)
        throw std::out_of_range("DecBody_DecodeBody: sampler index outside the body");

    const auto sampled = std::span<const uint8_t>(values).first(static_cast<size_t>(lastIndex + 1));
    if (std::none_of(sampled.begin(), sampled.end(), [](uint8_t v) { return v != 0; })) {
        s.AbortDecoding = true;
        return kBodyAllZero;
    }
    if (s.SaveDebugFiles)
        SaveBufferToFile(sampled, static_cast<int64_t>(sampled.size()), "Simboli.out");

    const int64_t lastValue = lastValueFor(CodeType, FileSizeCoded);
    if (lastValue >= static_cast<int64_t>(values.size())) {
        s.LastError = "PackSymbols: coded size beyond the sampled modules";
        return kBodyTooShort;
    }
    Stream.Clear();
    Flags.Clear();
    PackSymbols(Stream, Flags, values, lastValue, FileSizeCoded, CodeType);
    return 0;
}

}  // namespace vexel::decoding
