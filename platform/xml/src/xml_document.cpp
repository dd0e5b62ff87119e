// The public documents and transformation, over the engine in use (xml_engine.h).
#include "vexel/xml/XmlDocument.h"

#include "vexel/xml/XslTransform.h"
#include "xml_engine.h"

namespace vexel::platform::xml {

// A document exists only once the engine has made it, so this never loads the module.
void Document::Free::operator()(_xmlDoc* doc) const { detail::Engine().freeDocument(doc); }

// A moved-from Document holds null, for which unique_ptr does not call the deleter.
Document::~Document() = default;

// The new Document takes over the tree the engine returns. XmlError can come from parsing or from
// obtaining the engine.
Document Document::ParseFile(const std::filesystem::path& file) {
    return Document(detail::Engine().parseFile(file));
}

Document Document::ParseText(std::string_view text) {
    return Document(detail::Engine().parseText(text));
}

std::string Document::Serialize() const { return detail::Engine().serialize(doc_.get()); }

Element Document::Root() const { return Element(detail::Engine().root(doc_.get())); }

std::string Element::Name() const { return detail::Engine().name(node_); }

std::optional<std::string> Element::Attribute(std::string_view name) const {
    return detail::Engine().attribute(node_, name);
}

std::string Element::Text() const { return detail::Engine().text(node_); }

std::vector<Element> Element::Children() const {
    std::vector<Element> children;
    // The nodes still belong to the Document's tree; the wrappers only point into it.
    for (_xmlNode* child : detail::Engine().children(node_)) children.emplace_back(child);
    return children;
}

TransformResult TransformFile(const std::filesystem::path& xmlFile,
                              const std::filesystem::path& xslFile,
                              const std::filesystem::path& outFile,
                              const std::filesystem::path& readableFolder) {
    const detail::XmlEngine* engine = nullptr;
    try {
        // Engine() may throw when the module cannot be loaded. Callers of a transformation expect
        // a status, so the exception becomes ApplyFailed with its message. In the module-loading
        // variant a failed load leaves the static uninitialised, so a later call tries again.
        engine = &detail::Engine();
    } catch (const XmlError& e) {
        TransformResult result;
        result.status = TransformStatus::ApplyFailed;
        result.errors = e.what();
        return result;
    }
    return engine->transform(xmlFile, xslFile, outFile, readableFolder);
}

}  // namespace vexel::platform::xml
