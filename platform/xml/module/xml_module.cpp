// The XML module: this layer's engine over libxml2, libxslt and libexslt, for the program that
// loads it with its first XML document or transformation.
#include "xml_engine.h"

extern "C" __attribute__((visibility("default"))) const vexel::platform::xml::detail::XmlEngine*
VexelXmlModule() {
    return &vexel::platform::xml::detail::LinkedEngine();
}
