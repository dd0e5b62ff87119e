/*
 * Holds the common ground of XML reading: one-time library set-up, per-thread collection of error
 * messages, bounded file reading, parsing with fixed options, and the test for a path lying inside
 * a folder. Constructing an ErrorCapture also runs the set-up, which ParseMemory does not do
 * itself, so a capture has to exist before parsing starts. Messages then flow through CollectError
 * into a thread-local string until the outermost capture ends.
 */
#include "safe_parser.h"

#include <libexslt/exslt.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "vexel/xml/XmlDocument.h"

namespace vexel::platform::xml::detail {

namespace fs = std::filesystem;

namespace {

thread_local std::string* capturedErrors = nullptr;
thread_local int captureDepth = 0;

void CollectError(void*, const char* format, ...) {
    if (!capturedErrors) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The limit is tested before appending, so the text can pass 64 KiB by one message of at most
    // 1023 characters.
    if (capturedErrors->size() < 64 * 1024) *capturedErrors += text;
}

void IgnoreError(void*, const char*, ...) {}

thread_local std::string errorStore;

xmlParserInputPtr RefuseExternalEntity(const char* url, const char*, xmlParserCtxtPtr) {
    // Returning null tells libxml2 that the entity could not be loaded; the refused URL is kept in
    // the error text.
    CollectError(nullptr, "refused to load external entity \"%s\"\n", url ? url : "");
    return nullptr;
}

}  // namespace

void EnsureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
        exsltRegisterAll();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
    // Error handlers are kept per thread by libxml2.
    if (captureDepth == 0) {
        xmlSetGenericErrorFunc(nullptr, IgnoreError);
        xsltSetGenericErrorFunc(nullptr, IgnoreError);
    }
}

ErrorCapture::ErrorCapture() {
    EnsureInitialised();
    // Captures may nest on a thread: the outermost one clears the store and installs the handlers,
    // and an inner one adds to the same text.
    if (captureDepth++ == 0) {
        errorStore.clear();
        capturedErrors = &errorStore;
        xmlSetGenericErrorFunc(nullptr, CollectError);
        xsltSetGenericErrorFunc(nullptr, CollectError);
    }
}

ErrorCapture::~ErrorCapture() {
    if (--captureDepth == 0) {
        capturedErrors = nullptr;
        xmlSetGenericErrorFunc(nullptr, IgnoreError);
        xsltSetGenericErrorFunc(nullptr, IgnoreError);
    }
}

std::string ErrorCapture::Text() const { return errorStore; }

bool ReadWholeFile(const fs::path& file, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxDocumentBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken yields fewer bytes, so the buffer is cut to what
    // was read.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

std::string FileUri(const fs::path& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec) absolute = file;
    xmlChar* escaped = xmlPathToURI(reinterpret_cast<const xmlChar*>(absolute.c_str()));
    if (!escaped) return absolute.string();
    std::string uri(reinterpret_cast<const char*>(escaped));
    xmlFree(escaped);
    return uri;
}

xmlDocPtr ParseMemory(std::string_view bytes, const std::string& uri, xmlDictPtr dict) {
    if (bytes.size() > kMaxDocumentBytes) return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return nullptr;
    if (dict) {
        // The context holds one reference to its dictionary and gives it up in xmlFreeParserCtxt.
        // Its own is released before the swap, and the shared one gains a reference so that the
        // caller's stays valid.
        if (ctxt->dict) xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                      uri.empty() ? nullptr : uri.c_str(), nullptr,
                                      kSafeParseOptions);
    xmlFreeParserCtxt(ctxt);
    return doc;
}

bool IsInsideFolder(const fs::path& folder, const fs::path& path) {
    if (folder.empty() || path.empty()) return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path resolved = fs::weakly_canonical(path.is_absolute() ? path : fs::current_path() / path, ec);
    if (ec) return false;
    // Comparing whole components keeps /data/xsl2/a.xsl out of /data/xsl, which a string prefix
    // test would let in. The folder itself does not count as inside, because nothing is left of
    // the path after the loop.
    auto p = resolved.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;
        if (p == resolved.end() || *r != *p) return false;
    }
    return p != resolved.end();
}

}  // namespace vexel::platform::xml::detail
