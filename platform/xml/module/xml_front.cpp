// The engine of the program: the XML module's, loaded with the first document or
// transformation, so that the program starts without libxml2, libxslt and libexslt.
#include <stdexcept>

#include "vexel/system/ProgramModule.h"
#include "xml_engine.h"

namespace vexel::platform::xml::detail {

const XmlEngine& Engine() {
    static const XmlEngine* const engine = [] {
        try {
            auto entry = reinterpret_cast<XmlModuleEntry>(
                LoadProgramModule(kXmlModuleFile, VEXEL_XML_MODULE, kXmlModuleEntry, "The XML reader"));
            return entry();
        } catch (const std::runtime_error& e) {
            throw XmlError(e.what());
        }
    }();
    return *engine;
}

}  // namespace vexel::platform::xml::detail
