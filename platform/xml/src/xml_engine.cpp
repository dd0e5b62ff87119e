/*
 * Implements the engine table directly on libxml2 trees. Parsing goes through the shared bounded
 * reader and fixed options, and a failure becomes an XmlError carrying the captured messages.
 * Strings handed out are copies, while nodes are borrowed from the document, which the caller
 * frees through the table.
 */
#include "xml_engine.h"

#include <libxml/tree.h>

#include "safe_parser.h"

namespace vexel::platform::xml::detail {

namespace {

std::string Owned(xmlChar* text) {
    if (!text) return {};
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

xmlDocPtr ParseFile(const std::filesystem::path& file) {
    // Comes first because its constructor sets up the libraries and starts collecting the messages
    // used in the exception below.
    ErrorCapture errors;
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) throw XmlError(file.string() + ": cannot be read");
    xmlDocPtr doc = ParseMemory(bytes, FileUri(file));
    if (!doc) throw XmlError(file.string() + ": " + errors.Text());
    return doc;
}

xmlDocPtr ParseText(std::string_view text) {
    ErrorCapture errors;
    xmlDocPtr doc = ParseMemory(text, {});
    if (!doc) throw XmlError(errors.Text());
    return doc;
}

std::string Serialize(xmlDocPtr doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    if (!text) return {};
    std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return result;
}

xmlNodePtr Root(xmlDocPtr doc) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) throw XmlError("document without a root element");
    return root;
}

std::string Name(xmlNodePtr node) {
    std::string name;
    // libxml2 stores prefix and local name apart. An element in a default namespace has a
    // namespace without a prefix and keeps its bare name.
    if (node->ns && node->ns->prefix) {
        name = reinterpret_cast<const char*>(node->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(node->name);
    return name;
}

std::optional<std::string> Attribute(xmlNodePtr node, std::string_view name) {
    const std::string key(name);
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        std::string qualified;
        if (a->ns && a->ns->prefix) qualified = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":";
        qualified += reinterpret_cast<const char*>(a->name);
        // The match is on the written name: "orig" does not find KV:orig. An attribute that is
        // present but empty gives an empty string, not nullopt.
        if (qualified == key) return Owned(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
    }
    return std::nullopt;
}

std::string Text(xmlNodePtr node) { return Owned(xmlNodeGetContent(node)); }

std::vector<xmlNodePtr> Children(xmlNodePtr node) {
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) children.push_back(child);
    return children;
}

// The entries are positional and must follow the field order of XmlEngine. Name and Text have the
// same signature, so swapping them would still compile.
const XmlEngine kLinkedEngine{
    ParseFile, ParseText, [](xmlDocPtr doc) { xmlFreeDoc(doc); }, Serialize, Root,
    Name,      Attribute, Text, Children, TransformWithLibraries,
};

}  // namespace

const XmlEngine& LinkedEngine() { return kLinkedEngine; }

}  // namespace vexel::platform::xml::detail
