/*
 * Reads the certificate details of one signer from an envelope and shows them as a tree in the
 * main view. ReadSignerDetails fetches raw texts through the library, TakePrintValues cuts single
 * fields out of a certificate's text print, and ParserCertX509 combines both results into nodes.
 * The parsing works by searching for labels, so it depends on their spelling and, for names, on
 * the issuer standing before the subject. A text that cannot be read or found becomes empty
 * instead of raising an error.
 */
#include "CertificateDetails.h"

#include <nadrel.h>

#include <array>
#include <vector>

#include "LogUtil.h"

namespace vexel::payload {
namespace {

using shell::MessageTable;
using shell::TreeNode;

constexpr std::string_view kBlanks = " \t\r\n";

// Strips blanks, tabs and line ends from both sides; a text of nothing else gives an empty string.
std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

// Strips spaces only, and only in front, so tabs and trailing blanks stay.
std::string TrimLeadingBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// One detail of a signer's certificate, read into a zero-filled buffer of the given size; a
// read that fails gives an empty text.
std::string ReadDetail(const std::string& envelope, char letter, int signer, size_t size) {
    std::vector<char> buffer(size, '\0');
    if (kx_PKCS7_get_signer_info(envelope.c_str(), letter, signer, buffer.data(),
                                 static_cast<int>(size)) != 0)
        return {};
    // Guarantees an end for the string even if the library filled the whole buffer. The size must
    // therefore be at least 1.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

// The text of a name part: from after the key to its end mark or the end of the key's line,
// whichever comes first; the key, the value and the first character of what ended it are then
// taken out of the working copy. The key counts only before the first occurrence of passEnd,
// so that a part missing from the issuer's name is not taken from the subject's.
std::string TakeNamePart(std::string& text, std::string_view key, std::string_view endMark,
                         std::string_view passEnd) {
    const size_t at = text.find(key);
    // If passEnd does not occur, find gives npos, the largest value, so the key is accepted
    // wherever it stands.
    if (at == std::string::npos || at > text.find(passEnd)) return {};
    const size_t from = at + key.size();
    // With key "C=" and end mark ",", the text "C=IT, O=Org" gives the value "IT" and leaves "
    // O=Org". If neither the mark nor a line feed follows, nothing is taken and the text stays
    // unchanged.
    const size_t end = std::min(text.find(endMark, from), text.find('\n', from));
    if (end == std::string::npos) return {};
    // The value is copied out before the erase, which would invalidate a view into the text.
    std::string value = Trim(std::string_view(text).substr(from, end - from));
    text.erase(at, end - at + 1);
    return value;
}

// The text after the first occurrence of label, skipping skip characters, up to the next line
// feed (or the end); empty when the label does not occur.
std::string AfterLabel(std::string_view text, std::string_view label, size_t skip = 0) {
    const size_t at = text.find(label);
    if (at == std::string_view::npos) return {};
    // Clamped because substr throws when the start lies beyond the end, which a skip near the end
    // of the text could cause.
    const size_t from = std::min(text.size(), at + label.size() + skip);
    const size_t end = text.find('\n', from);
    return std::string(text.substr(from, end == std::string_view::npos ? end : end - from));
}

// Removes the label alone and keeps its value, so that the next search for the label finds its
// following occurrence.
void EraseFirst(std::string& text, std::string_view label) {
    const size_t at = text.find(label);
    if (at != std::string::npos) text.erase(at, label.size());
}

bool Holds(std::string_view text, std::string_view label) {
    return text.find(label) != std::string_view::npos;
}

// Keeps a reference to the view, which must outlive the builder. The nodes themselves are created
// by the view; the builder only supplies captions and values.
class TreeBuilder {
  public:
    explicit TreeBuilder(shell::MainView& view) : view_(view) {}

    TreeNode Add(TreeNode parent, std::string caption, std::string value = {}) {
        return view_.AddVSTStructure(parent, {std::move(caption), std::move(value)});
    }
    TreeNode AddX509(TreeNode parent, int entry, std::string value = {}) {
        return Add(parent, view_.Text(MessageTable::X509, entry), std::move(value));
    }
    // Leaves out the node when there is no value, whereas Add creates one regardless.
    void AddWhenSet(TreeNode parent, std::string caption, const std::string& value) {
        if (!value.empty()) Add(parent, std::move(caption), value);
    }

  private:
    shell::MainView& view_;
};

// The policy children of the extensions node: policy, explicit text and practice statement.
void AddPolicy(TreeBuilder& tree, TreeNode parent, std::string_view text) {
    tree.Add(parent, "Policy:", Trim(AfterLabel(text, "Policy:")));
    tree.Add(parent, "Explicit Text:", TrimLeadingBlanks(AfterLabel(text, "Explicit Text:")));
    tree.Add(parent, "CPS:", TrimLeadingBlanks(AfterLabel(text, "CPS:")));
}

// The text is taken by value because labels are erased from it during the search; the caller's
// details stay as they were.
void AddExtensions(TreeBuilder& tree, TreeNode top, std::string text) {
    const bool hasPolicy = Holds(text, "Policy:");
    const TreeNode node = tree.AddX509(top, 7, hasPolicy ? "" : "Not avaible");
    if (hasPolicy && Holds(text, "Explicit Text:")) {
        AddPolicy(tree, node, text);
        // With the first set of labels gone, the same searches reach the second policy. Without
        // these erasures AddPolicy would show the first one twice.
        EraseFirst(text, "Policy:");
        EraseFirst(text, "Explicit Text:");
        EraseFirst(text, "CPS:");
        if (Holds(text, "Policy:")) AddPolicy(tree, node, text);
    }
    // Searches the text as the erasures above left it, so this block has to stay after them.
    if (Holds(text, "X509v3 Certificate Policies:")) {
        const TreeNode policies = tree.Add(node, "X509v3 Certificate Policies:");
        tree.Add(policies, "Policy:", Trim(AfterLabel(text, "Policy:")));
        tree.Add(policies, "CPS:", TrimLeadingBlanks(AfterLabel(text, "CPS:")));
    }
    // The skip is the number of characters passed over after the label. Where a label is followed
    // by a blank and a line feed, 2 moves the start to the next line, and the value is read from
    // there; 0 keeps the rest of the label's own line.
    struct Labelled {
        std::string_view label;
        size_t skip;
    };
    static constexpr std::array<Labelled, 6> kLabels{{
        {"X509v3 Key Usage:", 0},
        {"X509v3 Subject Key Identifier:", 2},
        {"X509v3 CRL Distribution Points:", 2},
        {"X509v3 Subject Alternative Name:", 2},
        {"X509v3 Authority Key Identifier:", 2},
        {"Authority Information Access:", 2},
    }};
    for (const Labelled& l : kLabels) {
        // Labels that do not occur get no node, and the nodes follow the order of the table.
        if (Holds(text, l.label))
            tree.Add(node, std::string(l.label), Trim(AfterLabel(text, l.label, l.skip)));
    }
}

}  // namespace

// Each detail is a separate library call selected by a letter. A failed call leaves just its own
// field empty, so the caller gets a partly filled result and no error.
SignerDetails ReadSignerDetails(const std::filesystem::path& envelope, int signer) {
    const std::string path = envelope.string();
    SignerDetails details;
    details.issuerLine = ReadDetail(path, 'I', signer, 2048);
    details.subjectLine = ReadDetail(path, 'S', signer, 2048);
    // At most 31 characters of the serial number are kept; substr from 0 is also valid on an empty
    // text.
    details.serial = ReadDetail(path, 'N', signer, 1024).substr(0, 31);
    details.notAfter = ReadDetail(path, 'A', signer, 2048);
    details.notBefore = ReadDetail(path, 'B', signer, 2048);
    details.extensions = ReadDetail(path, 'E', signer, 2048);
    // The full text print gets a larger buffer than the single fields.
    details.print = ReadDetail(path, 'T', signer, 16384);
    return details;
}

PrintValues TakePrintValues(std::string_view print) {
    PrintValues values;
    // Two characters are enough for the blank and one digit: "Version: 3 (0x2)" gives "3".
    values.version = Trim(AfterLabel(print, "Version:").substr(0, 2));
    values.algorithm =
        Trim(std::string_view(AfterLabel(print, "Signature Algorithm:")).substr(0, 24));

    // The print writes the issuer's name before "Validity" and the subject's before its public
    // key; each pass takes its parts in order and consumes them.
    std::string s(print);
    // Bounds the issuer pass: a key first found after this word belongs to the subject and is left
    // for the second pass.
    constexpr std::string_view kIssuerEnd = "Validity";
    values.issuerC = TakeNamePart(s, "C=", ",", kIssuerEnd);
    TakeNamePart(s, "ST=", ",", kIssuerEnd);
    TakeNamePart(s, "L=", ",", kIssuerEnd);
    values.issuerO = TakeNamePart(s, "O=", ",", kIssuerEnd);
    values.issuerOU = TakeNamePart(s, "OU=", ",", kIssuerEnd);
    // The end mark is not a comma here, so the name runs to the end of its line and may contain
    // commas: "CN=Test CA, Unit 2" is kept whole.
    values.issuerCN = TakeNamePart(s, "CN=", kIssuerEnd, kIssuerEnd);

    constexpr std::string_view kSubjectEnd = "Subject Public Key Info:";
    // The subject uses the same keys. The issuer's parts have been cut out by now, so the first
    // match is the subject's own; running this pass first would return the issuer's values.
    values.subjectC = TakeNamePart(s, "C=", ",", kSubjectEnd);
    TakeNamePart(s, "ST=", ",", kSubjectEnd);
    TakeNamePart(s, "L=", ",", kSubjectEnd);
    values.subjectO = TakeNamePart(s, "O=", ",", kSubjectEnd);
    values.subjectCN = TakeNamePart(s, "CN=", ",", kSubjectEnd);
    values.subjectOU = TakeNamePart(s, "OU=", ",", kSubjectEnd);
    values.subjectGN = TakeNamePart(s, "GN=", ",", kSubjectEnd);
    // As with the issuer's common name, the value runs to the end of the line.
    values.subjectSN = TakeNamePart(s, "SN=", kSubjectEnd, kSubjectEnd);
    return values;
}

// Expects the slash-separated form: "/C=IT/O=Org/CN=Test CA/OU=Unit" gives "Test CA". Without a
// further slash the rest of the text is taken, and without the key the result is empty.
std::string OneLineCommonName(std::string_view oneLine) {
    constexpr std::string_view kKey = "/CN=";
    const size_t at = oneLine.find(kKey);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = oneLine.substr(at + kKey.size());
    return std::string(rest.substr(0, rest.find('/')));
}

// The common names in the two heading nodes come from the one-line names in details, while the
// parts below them come from values, so one can be filled while the other is empty. Both arguments
// should describe the same signer, since nothing here compares them.
void ParserCertX509(shell::MainView& view, int signer, const SignerDetails& details,
                    const PrintValues& values) {
    shell::WriteLog("Msg", shell::kLogEntry, "ParserCertX509");
    TreeBuilder tree(view);
    const TreeNode top = tree.Add(
        shell::kNoTreeNode, view.Text(MessageTable::X509, 0) + " (" + std::to_string(signer) + ")");
    tree.AddX509(top, 8, values.version);
    tree.AddX509(top, 1, details.serial);
    tree.AddX509(top, 9, values.algorithm);

    tree.AddX509(top, 2, OneLineCommonName(details.issuerLine));
    const TreeNode issuer = tree.Add(top, "Issuer values:");
    tree.AddWhenSet(issuer, "C=", values.issuerC);
    tree.AddWhenSet(issuer, "O=", values.issuerO);
    tree.AddWhenSet(issuer, "OU=", values.issuerOU);
    tree.AddWhenSet(issuer, "CN=", values.issuerCN);

    // The two dates hang below a validity node that has no value of its own.
    const TreeNode validity = tree.AddX509(top, 3);
    tree.AddX509(validity, 4, details.notBefore);
    tree.AddX509(validity, 5, details.notAfter);

    tree.AddX509(top, 6, OneLineCommonName(details.subjectLine));
    const TreeNode subject = tree.Add(top, "Signer values:");
    tree.AddWhenSet(subject, "C=", values.subjectC);
    tree.AddWhenSet(subject, "O=", values.subjectO);
    tree.AddWhenSet(subject, "OU=", values.subjectOU);
    tree.AddWhenSet(subject, "CN=", values.subjectCN);
    tree.AddWhenSet(subject, "GN=", values.subjectGN);
    tree.AddWhenSet(subject, "SN=", values.subjectSN);

    AddExtensions(tree, top, details.extensions);
    // Called last, once all the nodes exist.
    view.ExpandCertificateTree();
}

}  // namespace vexel::payload
