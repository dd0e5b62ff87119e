// XML documents from outside, read by the safe reader: parse, walk every element, serialise
// and read again. What it serialises must read back as well-formed XML with the same root.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "vexel/xml/XmlDocument.h"

using namespace vexel::platform::xml;

namespace {

constexpr int kMaxDepth = 64;

size_t walk(const Element& e, int depth) {
    size_t count = 1;
    (void)e.Name();
    (void)e.Text();
    (void)e.Attribute("href");
    if (depth < kMaxDepth) {
        for (const Element& child : e.Children()) count += walk(child, depth + 1);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string serialised, rootName;
    try {
        const Document doc = Document::ParseText(text);
        walk(doc.Root(), 0);
        rootName = doc.Root().Name();
        serialised = doc.Serialize();
    } catch (const XmlError&) {
        return 0;
    }
    try {
        const Document again = Document::ParseText(serialised);
        FUZZ_CHECK(again.Root().Name() == rootName, "root changed when read again");
    } catch (const XmlError& e) {
        FUZZ_CHECK(false, std::string("serialised document does not read again: ") + e.what());
    }
    return 0;
}
