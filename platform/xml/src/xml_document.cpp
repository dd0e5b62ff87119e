#include "vexel/xml/XmlDocument.h"

#include <libxml/tree.h>

#include "safe_parser.h"

namespace vexel::platform::xml {

namespace {

std::string Owned(xmlChar* text) {
    if (!text) return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

}  // namespace

void Document::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

Document::~Document() = default;

Document Document::ParseFile(const std::filesystem::path& file) {
    detail::ErrorCapture errors;
    std::string bytes;
    if (!detail::ReadWholeFile(file, bytes)) throw XmlError(file.string() + ": cannot be read");
    xmlDocPtr doc = detail::ParseMemory(bytes, detail::FileUri(file));
    if (!doc) throw XmlError(file.string() + ": " + errors.Text());
    return Document(doc);
}

Document Document::ParseText(std::string_view text) {
    detail::ErrorCapture errors;
    xmlDocPtr doc = detail::ParseMemory(text, {});
    if (!doc) throw XmlError(errors.Text());
    return Document(doc);
}

std::string Document::Serialize() const {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_.get(), &text, &size, "UTF-8");
    if (!text) return {};
    std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return result;
}

Element Document::Root() const {
    xmlNodePtr root = xmlDocGetRootElement(doc_.get());
    if (!root) throw XmlError("document without a root element");
    return Element(root);
}

std::string Element::Name() const {
    std::string name;
    if (node_->ns && node_->ns->prefix) {
        name = reinterpret_cast<const char*>(node_->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(node_->name);
    return name;
}

std::optional<std::string> Element::Attribute(std::string_view name) const {
    const std::string key(name);
    for (xmlAttrPtr a = node_->properties; a; a = a->next) {
        std::string qualified;
        if (a->ns && a->ns->prefix) qualified = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":";
        qualified += reinterpret_cast<const char*>(a->name);
        if (qualified == key) return Owned(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
    }
    return std::nullopt;
}

std::string Element::Text() const { return Owned(xmlNodeGetContent(node_)); }

std::vector<Element> Element::Children() const {
    std::vector<Element> children;
    for (xmlNodePtr child = node_->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) children.emplace_back(child);
    return children;
}

}  // namespace vexel::platform::xml
