// Programs and tests that link the libraries themselves use them directly.
#include "xml_engine.h"

namespace vexel::platform::xml::detail {

const XmlEngine& Engine() { return LinkedEngine(); }

}  // namespace vexel::platform::xml::detail
