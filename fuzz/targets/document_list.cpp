// The document list (a signed XML naming further documents with their digests and addresses)
// read off any file.
#include "DocumentList.h"
#include "fuzz_support.h"
#include "vexel/xml/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexel::fuzz::PrepareDecodingRun();
    const auto file = vexel::fuzz::WriteWorkFile("list.xml", {data, size});
    try {
        (void)vexel::payload::ReadDocumentList(file);
    } catch (const vexel::platform::xml::XmlError&) {
    }
    return 0;
}
