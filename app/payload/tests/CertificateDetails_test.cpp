/*
 * Checks how a signer's certificate inside an envelope becomes the tree of captions and values
 * shown to the user. ReadSignerDetails yields openssl-style text, TakePrintValues cuts the fields
 * out of it, and ParserCertX509 adds them as nodes to a view that records them. The helpers then
 * read the nodes back by parent and caption. Expected values come from running openssl on the same
 * certificate or are written out, and the later tests feed handwritten text straight to the
 * parsing functions to reach shapes the fixtures do not have.
 */
#include "CertificateDetails.h"

#include <gtest/gtest.h>

#include <map>

#include "EnvelopePki.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

using shell::kNoTreeNode;
using shell::TreeNode;
using shell::testing::RecordingMainView;
using testing::PkiFile;

// What openssl itself prints for a certificate file.
std::string OpensslField(const std::string& certificate, const std::string& option) {
    const auto result = platform::testing::RunTool(
        {"openssl", "x509", "-in", PkiFile(certificate).string(), "-noout", option});
    // Keeps what follows the first equals sign, so "serial=1000" gives "1000". Without such a sign
    // find returns npos, npos + 1 wraps to 0, and the whole output is kept.
    std::string text = result.output.substr(result.output.find('=') + 1);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The first value line openssl prints for an extension of a certificate file.
std::string OpensslExtensionValue(const std::string& certificate, const std::string& extension) {
    const auto result = platform::testing::RunTool(
        {"openssl", "x509", "-in", PkiFile(certificate).string(), "-noout", "-ext", extension});
    // The first line is the extension's heading, so the value starts on the second, after its
    // indentation: a heading followed by "    AB:CD" gives "AB:CD".
    const size_t line = result.output.find('\n') + 1;
    const size_t from = result.output.find_first_not_of(' ', line);
    return result.output.substr(from, result.output.find('\n', from) - from);
}

// The children of a node as caption -> value, in order of appearance (later ones of the same
// caption are ignored).
std::vector<std::pair<std::string, std::string>> Children(const RecordingMainView& view,
                                                          TreeNode parent) {
    std::vector<std::pair<std::string, std::string>> children;
    // The view keeps all nodes in one flat vector and a node's index is its handle. Only direct
    // children match, since a grandchild carries another parent.
    for (size_t i = 0; i < view.certificateTree.size(); ++i)
        if (view.certificateTree[i].parent == parent)
            children.emplace_back(view.certificateTree[i].data.FCaption,
                                  view.certificateTree[i].data.FColumn1);
    return children;
}

// Returns the first match among the direct children. The -2 for no match is not an index into the
// tree, so a result used as a subscript relies on the caption being there.
TreeNode Find(const RecordingMainView& view, TreeNode parent, const std::string& caption) {
    for (size_t i = 0; i < view.certificateTree.size(); ++i)
        if (view.certificateTree[i].parent == parent &&
            view.certificateTree[i].data.FCaption == caption)
            return static_cast<TreeNode>(i);
    return -2;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

class CertificateDetails : public ::testing::Test {
  protected:
    // Runs the whole path from envelope to tree. The signer number both selects the signer to read
    // and is handed on to the tree, where the root caption shows it, as in "Certificate: (0)".
    void Describe(const std::string& envelope, int signer = 0) {
        const SignerDetails details = ReadSignerDetails(PkiFile(envelope), signer);
        ParserCertX509(view, signer, details, TakePrintValues(details.print));
    }
    testing::PayloadWorkFolder folder;
    RecordingMainView view;
};

TEST_F(CertificateDetails, TheTreeShowsTheSignersCertificateAsOpensslReadsIt) {
    Describe("p7-sha256.der");
    // Stops the test here if nothing was added, because the next lines read element 0.
    ASSERT_FALSE(view.certificateTree.empty());
    EXPECT_EQ(view.certificateTree[0].parent, kNoTreeNode);
    EXPECT_EQ(view.certificateTree[0].data.FCaption, "Certificate: (0)");
    const Pairs top = Children(view, 0);
    // Comparing whole vectors fixes the order of the rows as well as their content. Rows with an
    // empty value are headings whose details hang below them as children.
    const Pairs expectedTop = {
        {"Version:", "3"},
        {"Serial Number:", OpensslField("signer.pem", "-serial")},
        {"Digital signature algorithm:", "sha256WithRSAEncryption"},
        {"Issuer:", "Test Intermediate CA"},
        {"Issuer values:", ""},
        {"Validity:", ""},
        {"Signer:", "Test Signer"},
        {"Signer values:", ""},
        {"Extensions:", ""},
    };
    EXPECT_EQ(top, expectedTop);
    EXPECT_EQ(Children(view, Find(view, 0, "Issuer values:")),
              (Pairs{{"C=", "IT"},
                     {"O=", "Test Trust Services"},
                     {"OU=", "Signing"},
                     {"CN=", "Test Intermediate CA"}}));
    EXPECT_EQ(Children(view, Find(view, 0, "Signer values:")), (Pairs{{"C=", "IT"},
                                                                      {"O=", "Test Company"},
                                                                      {"OU=", "Legal Office"},
                                                                      {"CN=", "Test Signer"}}));
    const Pairs validity = Children(view, Find(view, 0, "Validity:"));
    // A fatal check, since both elements are read by index below.
    ASSERT_EQ(validity.size(), 2u);
    EXPECT_EQ(validity[0].first, "Not Before:");
    EXPECT_EQ(validity[1].first, "Not After:");
    EXPECT_NE(validity[1].second.find(" GMT"), std::string::npos);

    const TreeNode extensions = Find(view, 0, "Extensions:");
    const Pairs ext = Children(view, extensions);
    const std::map<std::string, std::string> first(ext.rbegin(), ext.rend());
    // Lookups go through at(), which throws on an absent caption, so a missing row fails the test
    // instead of comparing as an empty string.
    EXPECT_EQ(first.at("Policy:"), "1.3.6.1.4.1.99999.1.1");
    EXPECT_EQ(first.at("Explicit Text:"), "Test certificate policy");
    EXPECT_EQ(first.at("CPS:"), "http://ca.example.test/cps");
    // For this extension the row shows the word that follows the heading, not the list of usages.
    EXPECT_EQ(first.at("X509v3 Key Usage:"), "critical");
    EXPECT_EQ(first.at("X509v3 Subject Key Identifier:"),
              OpensslExtensionValue("signer.pem", "subjectKeyIdentifier"));
    // Only the presence of this row is checked here. The handwritten policies further down also
    // fix its empty value.
    EXPECT_TRUE(first.count("X509v3 Certificate Policies:"));
    // One described signer expands the tree exactly once, however many nodes were added.
    EXPECT_EQ(view.treeExpandCount, 1);
}

TEST_F(CertificateDetails, NamePartsAndOddFieldsComeOutWhole) {
    struct Case {
        const char* envelope;
        std::string issuerCN, signer;
        Pairs signerValues;
        std::string serial;
    };
    const std::vector<Case> cases = {
        // An e-mail address inside the issuer's common name stays part of it.
        {"p7-velmora.der",
         "Velmora Global Root CA/emailAddress=info@velmora.example",
         "Velmora Signer",
         {{"C=", "IT"}, {"O=", "Test Company"}, {"CN=", "Velmora Signer"}},
         OpensslField("velmora-signer.pem", "-serial")},
        // A serial number of 20 bytes keeps its first 31 hexadecimal digits.
        {"p7-long-serial.der",
         "Test Intermediate CA",
         "Long Serial Signer",
         {{"C=", "IT"}, {"O=", "Test Company"}, {"CN=", "Long Serial Signer"}},
         "7EDCBA9876543210FEDCBA987654321"},
        {"p7-signer-utf8.der",
         "Test Intermediate CA",
         "Zoë Šimić Ærø",
         {{"C=", "IT"}, {"O=", "Società Ñandú"}, {"CN=", "Zoë Šimić Ærø"}},
         OpensslField("signer-utf8.pem", "-serial")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.envelope);
        // A new view for each envelope: nodes left from the one before would keep index 0, and the
        // lookups below would read the old certificate.
        view = RecordingMainView();
        Describe(c.envelope);
        // Describe keeps no details, so they are read again. This lets the issuer's name be
        // checked on the parsed values, while the signer's parts are checked on the tree.
        const SignerDetails details = ReadSignerDetails(PkiFile(c.envelope), 0);
        const PrintValues values = TakePrintValues(details.print);
        EXPECT_EQ(values.issuerCN, c.issuerCN);
        EXPECT_EQ(Children(view, Find(view, 0, "Signer values:")), c.signerValues);
        // The rows right below the root, keyed by caption. Turning them into a map loses nothing,
        // as their captions do not repeat.
        const std::map<std::string, std::string> top = [&] {
            const Pairs p = Children(view, 0);
            return std::map<std::string, std::string>(p.begin(), p.end());
        }();
        EXPECT_EQ(top.at("Signer:"), c.signer);
        EXPECT_EQ(top.at("Serial Number:"), c.serial);
    }
}

TEST(PrintValues, EachNamePartEndsAtItsCommaOrItsLine) {
    const std::string print =
        "Certificate:\n"
        "    Data:\n"
        "        Version: 3 (0x2)\n"
        "        Serial Number: 4096 (0x1000)\n"
        "        Signature Algorithm: ecdsa-with-SHA256\n"
        "        Issuer: C=IT, ST=Lazio, L=Roma, O=Issuing Org, OU=Unit, CN=Issuing CA\n"
        "        Validity\n"
        "            Not Before: Jan  1 00:00:00 2025 GMT\n"
        "        Subject: C=DE, O=Firm, OU=Sales, CN=Mario Rossi, GN=Mario, SN=Rossi\n"
        "        Subject Public Key Info:\n"
        "            Public Key Algorithm: id-ecPublicKey\n"
        "                ASN1 OID: prime256v1, NIST CURVE: P-256\n";
    // The version ends at the blank before the bracket, so "3 (0x2)" gives "3".
    const PrintValues v = TakePrintValues(print);
    EXPECT_EQ(v.version, "3");
    EXPECT_EQ(v.algorithm, "ecdsa-with-SHA256");
    // The issuer line also has ST and L between C and O. They have no field of their own and must
    // not run into their neighbours.
    EXPECT_EQ((std::vector<std::string>{v.issuerC, v.issuerO, v.issuerOU, v.issuerCN}),
              (std::vector<std::string>{"IT", "Issuing Org", "Unit", "Issuing CA"}));
    // SN is the last part of its line, and the next comma comes only in the curve line. A cut at
    // commas alone would return "Rossi" together with the public key text up to "prime256v1".
    EXPECT_EQ((std::vector<std::string>{v.subjectC, v.subjectO, v.subjectOU, v.subjectCN,
                                        v.subjectGN, v.subjectSN}),
              (std::vector<std::string>{"DE", "Firm", "Sales", "Mario Rossi", "Mario", "Rossi"}));

    // A common name at the end of the subject stops at its line, not at the next comma; a part
    // the issuer's name lacks is not taken from the subject's.
    const PrintValues last = TakePrintValues(
        "        Issuer: C=IT, CN=Root\n        Validity\n"
        "        Subject: O=Firm, OU=Sales, CN=Last Part\n"
        "        Subject Public Key Info:\n            X509v3 Key Usage: Digital Signature, Non "
        "Repudiation\n");
    EXPECT_EQ(last.subjectCN, "Last Part");
    EXPECT_EQ(last.subjectOU, "Sales");
    EXPECT_EQ(last.issuerCN, "Root");
    // Empty text gives empty fields and no exception.
    EXPECT_TRUE(TakePrintValues("").issuerCN.empty());
}

TEST(OneLineCommonName, TakesTheTextAfterTheFirstCnUpToTheNextPart) {
    // This form separates the parts by slashes, so the name ends at the one before SN. With no CN
    // at all the result is empty, as it is for an empty string.
    EXPECT_EQ(OneLineCommonName("/C=IT/O=Firm/CN=Mario Rossi/SN=Rossi"), "Mario Rossi");
    EXPECT_EQ(OneLineCommonName("/C=IT/CN=Last Part"), "Last Part");
    EXPECT_EQ(OneLineCommonName("/C=IT/O=Firm"), "");
    EXPECT_EQ(OneLineCommonName(""), "");
}

TEST(Extensions, WithoutAPolicyTheNodeSaysSoAndASecondPolicyGetsItsOwnChildren) {
    // Builds the tree from extension text alone, with all print values empty, and returns the
    // value of the Extensions node together with its children. The node's handle is used as a
    // subscript, so the parser has to add that node even when no policy is found.
    const auto extensionsOf = [](const std::string& text) {
        RecordingMainView view;
        SignerDetails details;
        details.extensions = text;
        ParserCertX509(view, 0, details, {});
        const TreeNode node = Find(view, 0, "Extensions:");
        return std::make_pair(view.certificateTree[static_cast<size_t>(node)].data.FColumn1,
                              Children(view, node));
    };
    const auto [noPolicy, noPolicyChildren] = extensionsOf(
        "X509v3 Basic Constraints: critical\n    CA:FALSE\n"
        "X509v3 Subject Alternative Name: \n    email:a@b.example\n");
    EXPECT_EQ(noPolicy, "Not avaible");
    // The value is taken from the line below the heading, without its indentation. Basic
    // Constraints is in the text but gets no row.
    EXPECT_EQ(noPolicyChildren, (Pairs{{"X509v3 Subject Alternative Name:", "email:a@b.example"}}));

    const auto [twoPolicies, children] = extensionsOf(
        "X509v3 Certificate Policies: \n"
        "    Policy: 1.1\n      CPS: http://one.example\n      User Notice:\n"
        "        Explicit Text: First\n"
        "    Policy: 2.2\n      CPS: http://two.example\n      User Notice:\n"
        "        Explicit Text: Second\n");
    EXPECT_EQ(twoPolicies, "");
    // Each policy gives three rows in a fixed order, Policy, Explicit Text, CPS, although the text
    // has the CPS before the notice. The extension's own heading follows after both groups, so a
    // reader can tell which text belongs to which policy by position.
    const Pairs expected = {{"Policy:", "1.1"},
                            {"Explicit Text:", "First"},
                            {"CPS:", "http://one.example"},
                            {"Policy:", "2.2"},
                            {"Explicit Text:", "Second"},
                            {"CPS:", "http://two.example"},
                            {"X509v3 Certificate Policies:", ""}};
    EXPECT_EQ(children, expected);
}

}  // namespace
}  // namespace vexel::payload
