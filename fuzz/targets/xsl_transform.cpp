// XSL style sheets from outside, applied to a fixed document: the input is the style sheet.
// It may read only inside its folder and write nothing: after the transformation the folder
// holds the document, the style sheet and at most the result.
#include <filesystem>
#include <set>

#include "fuzz_support.h"
#include "vexel/xml/XslTransform.h"

namespace fs = std::filesystem;
using namespace vexel::platform::xml;

namespace {
constexpr char kDocument[] =
    "<?xml version=\"1.0\"?><doc><title>Stamp</title><line n=\"1\">one</line>"
    "<line n=\"2\">two</line></doc>";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = vexel::fuzz::WorkFolder() / "xsl";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directory(folder);
    const fs::path xml = folder / "doc.xml", xsl = folder / "style.xsl", out = folder / "out.html";
    vexel::fuzz::WriteWorkFile("xsl/doc.xml",
                               {reinterpret_cast<const uint8_t*>(kDocument), sizeof kDocument - 1});
    vexel::fuzz::WriteWorkFile("xsl/style.xsl", {data, size});
    const TransformResult r = TransformFile(xml, xsl, out, folder);
    if (r.status != TransformStatus::Done) FUZZ_CHECK(!fs::exists(out), "a result of a failed run");
    const std::set<fs::path> allowed{xml, xsl, out};
    for (const auto& e : fs::recursive_directory_iterator(folder))
        FUZZ_CHECK(allowed.count(e.path()) == 1, "the style sheet wrote " + e.path().string());
    return 0;
}
