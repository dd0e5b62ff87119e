// The reader of the rich text that payloads carry, on any bytes: paragraphs and runs read
// without a crash, every run's text can be measured, and every run is valid UTF-8 (the window
// hands the runs to Qt as UTF-8).
#include <string_view>

#include "RtfDocument.h"
#include "fuzz_support.h"

namespace {

bool ValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF             ? 3
                              : lead >= 0xF0 && lead <= 0xF4             ? 4
                                                                         : 0;
        if (length == 0 || i + length > text.size()) return false;
        unsigned long c = lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vexel::ui::RtfDocument doc =
        vexel::ui::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t length = 0;
    for (const auto& paragraph : doc.paragraphs)
        for (const auto& run : paragraph.runs) {
            length += run.text.size();
            FUZZ_CHECK(ValidUtf8(run.text), "a run that is not UTF-8");
        }
    FUZZ_CHECK(doc.PlainText().size() + 1 >= length, "plain text shorter than its runs");
    return 0;
}
