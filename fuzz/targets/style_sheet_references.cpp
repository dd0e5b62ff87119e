// The style-sheet references of an XML payload (href, download base, digest of the zipped
// style sheet) read off any file.
#include <exception>
#include <string>

#include "StyleSheetReferences.h"
#include "fuzz_support.h"
#include "vexel/xml/XmlDocument.h"

using namespace vexel::payload;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexel::fuzz::PrepareDecodingRun();
    const auto file = vexel::fuzz::WriteWorkFile("payload.xml", {data, size});
    try {
        std::string orig, href, type, value, name;
        bool present = false;
        ParserXMLforXslFileName(file, orig, href);
        ParseXMLFileKVHash(file, type, value, present);
        if (present) FUZZ_CHECK(!type.empty() && !value.empty(), "digest reference present but empty");
        ParserSXMLforSXSLFileName(file, name);
        ParserSXMLforSXSLTFileName(file, name);
        FUZZ_CHECK(name.find('/') == std::string::npos, "file name keeps a folder");
    } catch (const vexel::platform::xml::XmlError&) {
    }
    return 0;
}
