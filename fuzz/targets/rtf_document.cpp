// The reader of the rich text that payloads carry, on any bytes: paragraphs and runs read
// without a crash, and every run's text can be measured.
#include <string_view>

#include "RtfDocument.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vexel::ui::RtfDocument doc =
        vexel::ui::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t length = 0;
    for (const auto& paragraph : doc.paragraphs)
        for (const auto& run : paragraph.runs) length += run.text.size();
    FUZZ_CHECK(doc.PlainText().size() + 1 >= length, "plain text shorter than its runs");
    return 0;
}
