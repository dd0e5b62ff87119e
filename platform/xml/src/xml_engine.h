// The libxml2 and libxslt side of this layer, on the libraries' own objects: the public classes
// call it through a table, the one linked into the program or the one of the XML module.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexel/xml/XmlDocument.h"
#include "vexel/xml/XslTransform.h"

namespace vexel::platform::xml::detail {

struct XmlEngine {
    // Both throw XmlError; the document is the caller's, freed with freeDocument.
    _xmlDoc* (*parseFile)(const std::filesystem::path& file);
    _xmlDoc* (*parseText)(std::string_view text);
    void (*freeDocument)(_xmlDoc* doc);
    std::string (*serialize)(_xmlDoc* doc);
    // Throws XmlError when the document has no root element.
    _xmlNode* (*root)(_xmlDoc* doc);
    std::string (*name)(_xmlNode* element);
    std::optional<std::string> (*attribute)(_xmlNode* element, std::string_view name);
    std::string (*text)(_xmlNode* element);
    std::vector<_xmlNode*> (*children)(_xmlNode* element);
    TransformResult (*transform)(const std::filesystem::path& xmlFile,
                                 const std::filesystem::path& xslFile,
                                 const std::filesystem::path& outFile,
                                 const std::filesystem::path& readableFolder);
};

// The engine over the libraries linked with it.
const XmlEngine& LinkedEngine();

// The engine the public classes use: the linked one (linked_engine.cpp), or the XML module's
// (module/xml_front.cpp), loaded with the first call; throws XmlError when that cannot be loaded.
const XmlEngine& Engine();

TransformResult TransformWithLibraries(const std::filesystem::path& xmlFile,
                                       const std::filesystem::path& xslFile,
                                       const std::filesystem::path& outFile,
                                       const std::filesystem::path& readableFolder);

using XmlModuleEntry = const XmlEngine* (*)();
inline constexpr const char* kXmlModuleFile = "libvexel_xml.so";
inline constexpr const char* kXmlModuleEntry = "VexelXmlModule";

}  // namespace vexel::platform::xml::detail
