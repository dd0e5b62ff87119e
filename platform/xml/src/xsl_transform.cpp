/*
 * Runs one XSL transformation from two input files to one output file. A ScopedPolicy installs the
 * read rules and document loader first, since imports are already fetched while the style sheet is
 * compiled. The style sheet, the source document and a context are then built in turn, and the
 * result is serialised in memory before the output file is opened. The two input files are read
 * directly; the folder limit applies to what the style sheet itself asks for.
 */
#include "vexel/xml/XslTransform.h"

#include <libxml/globals.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <fstream>
#include <memory>

#include "safe_parser.h"
#include "xml_engine.h"

namespace vexel::platform::xml {

namespace fs = std::filesystem;

namespace {

// The folder a running style sheet may read from; set for the length of one transformation.
thread_local const fs::path* readableFolder = nullptr;

// The local path a URI names; empty for any other scheme or an unparsable URI.
fs::path LocalPath(const char* uriText) {
    if (!uriText) return {};
    xmlURIPtr uri = xmlParseURI(uriText);
    if (!uri) return {};
    fs::path path;
    const bool local = !uri->scheme || std::string_view(uri->scheme) == "file";
    if (local && uri->path && (!uri->server || std::string_view(uri->server).empty() ||
                               std::string_view(uri->server) == "localhost"))
        path = uri->path;
    xmlFreeURI(uri);
    return path;
}

bool MayRead(const fs::path& path) {
    // Outside a transformation on this thread the pointer is null and the answer is no.
    return readableFolder && !path.empty() && detail::IsInsideFolder(*readableFolder, path);
}

int CheckRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    // libxslt hands the path part of a local URI, unescaped.
    return value && MayRead(value) ? 1 : 0;
}

// Documents a style sheet asks for: only local files inside the readable folder, parsed as
// every other document is.
xmlDocPtr ConfinedLoader(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType) {
    const fs::path path = LocalPath(reinterpret_cast<const char*>(uri));
    if (!MayRead(path)) return nullptr;
    std::string bytes;
    if (!detail::ReadWholeFile(path, bytes)) return nullptr;
    // The document keeps its URI as base, so relative references inside it resolve from its own
    // place. The dictionary is the one libxslt passes in, so names are shared with the style
    // sheet.
    return detail::ParseMemory(bytes, reinterpret_cast<const char*>(uri), dict);
}

struct PrefsFree {
    void operator()(xsltSecurityPrefs* p) const { xsltFreeSecurityPrefs(p); }
};
struct StyleFree {
    void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextFree {
    void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};

// The policy and the loader in force while it lives; the library's own defaults after.
class ScopedPolicy {
  public:
    explicit ScopedPolicy(const fs::path& folder) : prefs_(xsltNewSecurityPrefs()) {
        // Only the address is kept, so the folder object must outlive this policy.
        readableFolder = &folder;
        if (prefs_) {
            xsltSetSecurityPrefs(prefs_.get(), XSLT_SECPREF_READ_FILE, CheckRead);
            xsltSetSecurityPrefs(prefs_.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
            xsltSetSecurityPrefs(prefs_.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
            xsltSetSecurityPrefs(prefs_.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
            xsltSetSecurityPrefs(prefs_.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        }
        // Imports and includes are checked against the default policy while the style sheet
        // is compiled.
        previous_ = xsltGetDefaultSecurityPrefs();
        xsltSetDefaultSecurityPrefs(prefs_.get());
        xsltSetLoaderFunc(ConfinedLoader);
    }
    ~ScopedPolicy() {
        xsltSetLoaderFunc(nullptr);
        // The previous defaults go back before the member prefs_ is destroyed, so the library is
        // not left pointing at freed preferences.
        xsltSetDefaultSecurityPrefs(previous_);
        readableFolder = nullptr;
    }
    ScopedPolicy(const ScopedPolicy&) = delete;
    ScopedPolicy& operator=(const ScopedPolicy&) = delete;
    bool ok() const { return prefs_ != nullptr; }
    xsltSecurityPrefsPtr get() const { return prefs_.get(); }

  private:
    std::unique_ptr<xsltSecurityPrefs, PrefsFree> prefs_;
    xsltSecurityPrefsPtr previous_ = nullptr;
};

xmlDocPtr ParseFile(const fs::path& file) {
    std::string bytes;
    if (!detail::ReadWholeFile(file, bytes)) return nullptr;
    return detail::ParseMemory(bytes, detail::FileUri(file));
}

}  // namespace

TransformResult detail::TransformWithLibraries(const fs::path& xmlFile, const fs::path& xslFile,
                                              const fs::path& outFile, const fs::path& folder) {
    detail::ErrorCapture errors;
    TransformResult result;
    // Copies the messages while the capture is still alive; each return below goes through here.
    auto finish = [&](TransformStatus status) {
        result.status = status;
        result.errors = errors.Text();
        return result;
    };
    // Declared before the style sheet, documents and context, so it is destroyed after them and
    // stays in force throughout their lives.
    ScopedPolicy policy(folder);
    if (!policy.ok()) return finish(TransformStatus::ApplyFailed);

    xmlDocPtr styleDoc = ParseFile(xslFile);
    if (!styleDoc) return finish(TransformStatus::StyleSheetUnparsable);
    // On success the style sheet owns styleDoc and frees it with itself. On null the ownership has
    // not passed, hence the explicit free below.
    std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDoc));
    if (!style) {
        xmlFreeDoc(styleDoc);
        return finish(TransformStatus::StyleSheetUnparsable);
    }
    // libxslt can return a style sheet object and still have counted compile errors in it.
    if (style->errors > 0) return finish(TransformStatus::StyleSheetUnparsable);

    std::unique_ptr<xmlDoc, DocFree> doc(ParseFile(xmlFile));
    if (!doc) return finish(TransformStatus::DocumentUnparsable);

    // Refers to the style sheet and the document; being declared after both, it is freed before
    // them.
    std::unique_ptr<xsltTransformContext, ContextFree> context(
        xsltNewTransformContext(style.get(), doc.get()));
    if (!context || xsltSetCtxtSecurityPrefs(policy.get(), context.get()) != 0)
        return finish(TransformStatus::ApplyFailed);
    std::unique_ptr<xmlDoc, DocFree> output(
        xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, context.get()));
    // A run that was stopped, for instance by xsl:message with terminate="yes", can still hand
    // back a partial tree, so the context's state is checked as well as the pointer.
    if (!output || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED)
        return finish(TransformStatus::ApplyFailed);

    xmlIndentTreeOutput = 1;
    xmlChar* text = nullptr;
    int size = 0;
    // Serialising to memory first leaves an existing output file untouched if this step fails. An
    // empty result succeeds with null text, and the output is then an empty file.
    if (xsltSaveResultToString(&text, &size, output.get(), style.get()) != 0)
        return finish(TransformStatus::SaveFailed);
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    if (text) out.write(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    // Closing flushes the buffer, so a late write error such as a full disk shows up in the check
    // that follows.
    out.close();
    if (!out) {
        std::error_code ec;
        fs::remove(outFile, ec);
        return finish(TransformStatus::SaveFailed);
    }
    return finish(TransformStatus::Done);
}

}  // namespace vexel::platform::xml
