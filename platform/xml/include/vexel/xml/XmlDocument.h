// XML documents from outside, read safely: no network access, no external DTD, no external
// entity of any kind (every attempt to load one is refused), internal entities substituted
// within libxml2's amplification limits, and a bounded file size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace vexel::platform::xml {

// A file that cannot be read, is too large or is not well-formed XML.
class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest XML file read.
inline constexpr std::uint64_t kMaxDocumentBytes = 256ull << 20;

// An element of a Document; valid while its Document lives.
class Element {
  public:
    explicit Element(_xmlNode* node) : node_(node) {}
    // The name as written, with its prefix ("KV:orig").
    std::string Name() const;
    std::optional<std::string> Attribute(std::string_view name) const;
    // The text of the element and all its descendants.
    std::string Text() const;
    // Every element child, in document order.
    std::vector<Element> Children() const;

  private:
    _xmlNode* node_;
};

class Document {
  public:
    // Throws XmlError.
    static Document ParseFile(const std::filesystem::path& file);
    static Document ParseText(std::string_view text);

    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    ~Document();

    // The document written back as UTF-8 text, with its XML declaration.
    std::string Serialize() const;
    Element Root() const;

  private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    explicit Document(_xmlDoc* doc) : doc_(doc) {}
    std::unique_ptr<_xmlDoc, Free> doc_;
};

}  // namespace vexel::platform::xml
