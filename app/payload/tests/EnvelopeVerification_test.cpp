/*
 * Runs prepared envelopes through VerifyPKCS7 and compares verdict, Message Log and extracted
 * content with what is expected, asking openssl for a second opinion on many of them. Expected
 * logs are put together from the line constants below and compared whole and in order. The clock
 * is passed in, because the question about older signatures depends on the date, and the answer to
 * it comes from the view's queue. The SignedPayload fixture goes one level up, to
 * VerifySignedPayload, which must accept the signed CA list before the envelope is looked at.
 */
#include "EnvelopeVerification.h"

#include <gtest/gtest.h>

#include <ctime>

#include "EnvelopePki.h"
#include "GlobalDefinitions.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using shell::BoxAnswer;
using shell::LogColour;
using shell::testing::LogLine;
using shell::testing::RecordingMainView;
using testing::PkiFile;
using testing::ReadFile;

// Turns a wall-clock time in the machine's own zone into a time point. struct tm counts years from
// 1900 and months from 0, so 2026, 3 is stored as 126, 2.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime work out daylight saving; a fixed 0 would move summer times by an hour where it
    // applies and upset the cases around midnight of 31 May.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The time point is captured by value, so the clock stays valid after the argument is gone.
LocalClock FixedClock(std::chrono::system_clock::time_point when) {
    return [when] { return when; };
}

// Later than May 2011, so a PKCS#7 envelope that is not CAdES gets the question under this clock.
const LocalClock kToday = FixedClock(LocalTime(2026, 3, 2, 10, 0, 0));

// The colour keeps its default here and in Plain, and SameLog compares it too.
LogLine Ticked(std::string text) { return {std::move(text), true}; }
LogLine Plain(std::string text) { return {std::move(text), false}; }

const LogLine kQualified = Ticked("Document signed: QUALIFIED signature.");
// The number is the signer's zero-based position: the second signer's line starts with "(1): ".
LogLine QualifiedBy(int signer) {
    return Ticked("(" + std::to_string(signer) +
                  "): The signing certificate is issued by an accredited certifier listed public "
                  "DigitPA.");
}
const LogLine kNotQualified = Ticked("Document signed: Signature NOT QUALIFIED.");
const LogLine kNotQualifiedBy0 = Ticked(
    "(0): The signing certificate is issued by a certification authority in the list published "
    "by VELMORA.");
const LogLine kPassed = Ticked("Integrity check passed.");
const LogLine kNotValidDocument = Plain("Warning 2: Document is NOT valid!");
const LogLine kCertificateNotValid = Plain("Warning 0: Certificate is not valid!");
const LogLine kExpired = Plain("Warning 1: Certificate is expired!");
// Carries its own colour, so a line with the right words in the default colour does not match.
const LogLine kCaNotFound = {"CA - Error 1: Unable to find CA certificate!", false,
                             LogColour::Blue};
const LogLine kError9 = Plain("Error 9: The file is not a valid PKCS#7 format.");
const LogLine kCades = Ticked("CAdES signature complies with ETSI TS 101 733.");
const LogLine kPkcs7 = Ticked("PKCS#7 signature.");
// Shared first line of the two answer blocks. It has to stay above them, since they copy it while
// the file's globals are initialised from top to bottom.
const LogLine kOlderRules = Plain(
    "La busta crittografica contenuta del karvo digitale risulta conforme alla specifica RFC 2315 "
    "(PKCS7 ver. 1.5):");
// What follows the PKCS#7 line once the user accepts that the signature was made by 30 June 2011.
const std::vector<LogLine> kYesLines = {
    kOlderRules,
    Plain("a)  da indicazione dell'utente la firma digitale risulta generata entro il 30 giugno "
          "2011;"),
    Plain("b)  ne deriva che la busta crittografica risulta conforme a quanto indicato dalla "
          "normativa vigente;"),
};
// The refusal differs from the Yes block in lines a) and b) and adds c), so the two blocks have
// different lengths as well.
const std::vector<LogLine> kNoLines = {
    kOlderRules,
    Plain("a)  da indicazione dell'utente la firma digitale non risulta generata entro il 30 "
          "giugno 2011;"),
    Plain("b)  ne deriva che la busta crittografica non e' conforme a quanto indicato dalla "
          "normativa vigente;"),
    Plain("c)  questa firma digitale non puo' essere verificata;"),
};

// The first list is taken by value and extended as a copy, so the shared constants are never
// changed.
std::vector<LogLine> Join(std::vector<LogLine> lines, const std::vector<LogLine>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Order counts. The size check comes first because the loop indexes both lists with the same i.
bool SameLog(const std::vector<LogLine>& actual, const std::vector<LogLine>& expected) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i].text != expected[i].text || actual[i].ticked != expected[i].ticked ||
            actual[i].colour != expected[i].colour)
            return false;
    return true;
}

// Renders a log for a failure message; tick and colour are spelled out because two logs can differ
// in nothing else.
std::string Show(const std::vector<LogLine>& lines) {
    std::string text;
    for (const LogLine& l : lines)
        text += std::string(l.ticked ? "[x] " : "[ ] ") +
                (l.colour == LogColour::Blue ? "(blue) " : "") + l.text + "\n";
    return text;
}

// How openssl is asked: with the validity periods, or without them (the program reports an
// expired signer certificate but does not refuse it: a document outlives its certificate).
enum class Oracle { Default, IgnoringTime };

// What the output file holds afterwards.
enum class Content { Signed, Altered, None };

struct EnvelopeCase {
    const char* file;
    // Expected of VerifyPKCS7 and of openssl alike.
    bool verified;
    std::vector<LogLine> log;  // the whole Message Log, the question answered Yes
    Content content;
    // Needs setting only where the two would part over an expired certificate.
    Oracle oracle = Oracle::Default;
};

class EnvelopeVerification : public ::testing::Test {
  protected:
    testing::PayloadWorkFolder folder;
    RecordingMainView view;
    // Initialised from folder, which must therefore be declared first.
    fs::path out = folder.work() / "temp.txt";
};

TEST_F(EnvelopeVerification, EveryEnvelopeGetsItsVerdictAndOpensslAgrees) {
    const std::string signatureBad = "_checkSig: signature is bad, check failed";
    // One failed signer makes the verdict false even if a later one passes: p7-first-fails logs
    // the CA error for signer 0, then a full pass for signer 1. Error 9 ends the walk instead, so
    // p7-stops-walk shows that line and its reason and no closing CAdES or PKCS#7 line. Validity
    // dates are not treated alike: an expired certificate brings a warning and still passes, while
    // one not yet valid fails.
    const std::vector<EnvelopeCase> cases = {
        // SHA-256 signers count as CAdES: no second check and no question.
        {"p7-sha256.der", true, {kQualified, QualifiedBy(0), kPassed, kCades}, Content::Signed},
        {"cades.der", true, {kQualified, QualifiedBy(0), kPassed, kCades}, Content::Signed},
        {"p7-sha1.der", true, Join({kQualified, QualifiedBy(0), kPassed, kPkcs7}, kYesLines),
         Content::Signed},
        {"p7-expired.der",
         true,
         {kQualified, QualifiedBy(0), kExpired, kPassed, kCades},
         Content::Signed,
         Oracle::IgnoringTime},
        {"p7-not-yet-valid.der",
         false,
         {kQualified, QualifiedBy(0), kCertificateNotValid, kNotValidDocument, kCades},
         Content::Signed},
        {"p7-critical-ext.der",
         false,
         {kQualified, QualifiedBy(0), kCertificateNotValid, kNotValidDocument, kCades},
         Content::Signed},
        {"p7-other-root.der", false, {kCaNotFound, kNotValidDocument, kCades}, Content::Signed},
        {"p7-self-signed.der",
         false,
         {kError9, Plain("certificate is self-signed")},
         Content::Signed},
        {"p7-forged.der", false, {kCaNotFound, kNotValidDocument, kCades}, Content::Signed},
        {"p7-forged-inter.der", false, {kCaNotFound, kNotValidDocument, kCades}, Content::Signed},
        {"p7-impostor.der", false, {kCaNotFound, kNotValidDocument, kCades}, Content::Signed},
        {"p7-not-qualified.der",
         true,
         {kNotQualified, kNotQualifiedBy0, kPassed, kCades},
         Content::Signed},
        {"p7-velmora.der",
         true,
         {kNotQualified, kNotQualifiedBy0, kPassed, kCades},
         Content::Signed},
        {"p7-first-fails.der",
         false,
         {kCaNotFound, kNotValidDocument, kQualified, QualifiedBy(1), kPassed, kCades},
         Content::Signed},
        {"p7-stops-walk.der",
         false,
         {kError9, Plain("certificate is self-signed")},
         Content::Signed},
        {"p7-two-signers.der",
         true,
         {kQualified, QualifiedBy(0), kPassed, kQualified, QualifiedBy(1), kPassed, kCades},
         Content::Signed},
        {"p7-ca-first.der",
         true,
         {kQualified, QualifiedBy(0), kPassed, kQualified, QualifiedBy(1), kPassed, kCades},
         Content::Signed},
        {"p7-substituted.der", false, {kCaNotFound, kNotValidDocument, kCades}, Content::Signed},
        {"p7-tampered-content.der", false, {kError9, Plain(signatureBad)}, Content::Altered},
        {"p7-tampered-sig.der", false, {kError9, Plain(signatureBad)}, Content::Signed},
        {"cades-tampered-content.der", false, {kError9, Plain(signatureBad)}, Content::Altered},
        {"p7-certs-only.der",
         false,
         {kError9, Plain("_totSigCerts: PKCS7 without signer info(?!)")},
         Content::None},
        {"p7-enveloped.der",
         false,
         {kError9, Plain("_totSigCerts: PKCS7 not of signed type")},
         Content::None},
        {"empty.bin",
         false,
         {kError9, Plain("_totSigCerts_fn: cannot read/parse P7 file")},
         Content::None},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh view, so the log compared below holds the lines of this envelope alone.
        view = RecordingMainView();
        // Only p7-sha1.der should use this answer; in the other cases a question would show up as
        // extra lines in the log.
        view.boxAnswers = {BoxAnswer::Yes};
        // Planted so that output left over from an earlier run can be told from content written by
        // this call.
        testing::WriteFile(out, "an earlier document\n");

        const fs::path envelope = PkiFile(c.file);
        EXPECT_EQ(VerifyPKCS7(view, envelope, testing::TestPkiBundle(), out, kToday), c.verified);
        // Both verdicts are held to the same expected value, so a wrong expectation in the table
        // fails here as well.
        EXPECT_EQ(testing::OpensslVerifiesEnvelope(envelope, testing::TestPkiBundle(),
                                                   c.oracle == Oracle::IgnoringTime),
                  c.verified);
        EXPECT_TRUE(SameLog(view.messageLog, c.log)) << Show(view.messageLog);
        // The content goes out in every case; nothing of the earlier document stays behind.
        if (c.content == Content::Signed) {
            // A failed verdict does not hold the content back: p7-tampered-sig.der is refused and
            // still yields the signed text.
            EXPECT_EQ(ReadFile(out), ReadFile(PkiFile("content.txt")));
        }
        if (c.content == Content::Altered) {
            // The tampered bytes are written out as they are, so the file must differ from the
            // genuine content and from the planted text too.
            EXPECT_TRUE(fs::exists(out));
            EXPECT_NE(ReadFile(out), ReadFile(PkiFile("content.txt")));
            EXPECT_NE(ReadFile(out), "an earlier document\n");
        }
        if (c.content == Content::None) {
            // These envelopes give no signed content, and the planted file must be gone, or it
            // could pass for theirs.
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST_F(EnvelopeVerification, AMissingBundleVerifiesNobody) {
    EXPECT_FALSE(
        VerifyPKCS7(view, PkiFile("p7-sha256.der"), folder.root() / "missing.pem", out, kToday));
    // The reason follows the general Error 9 line, as it does for an envelope that cannot be
    // parsed.
    EXPECT_TRUE(SameLog(view.messageLog, {kError9, Plain("x_v_vs_CAs: cannot use CA CRT file")}))
        << Show(view.messageLog);
    // Extraction does not depend on the bundle: the content is there although no signer could be
    // checked.
    EXPECT_EQ(ReadFile(out), ReadFile(PkiFile("content.txt")));
}

// The same envelope is verified three times and only the answer changes, so any difference in
// verdict or log comes from the question.
TEST_F(EnvelopeVerification, TheOlderRulesQuestionCanOnlyTakeAPassAway) {
    struct Answer {
        const char* name;
        std::deque<BoxAnswer> answers;  // empty: the box was closed
        bool verified;
        std::vector<LogLine> tail;
    };
    // Closing the box must end exactly like No, with the same refusal lines and a false verdict.
    const std::vector<Answer> answers = {
        {"yes", {BoxAnswer::Yes}, true, kYesLines},
        {"no", {BoxAnswer::No}, false, kNoLines},
        {"closed", {}, false, kNoLines},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        view = RecordingMainView();
        view.boxAnswers = a.answers;
        EXPECT_EQ(VerifyPKCS7(view, PkiFile("p7-sha1.der"), testing::TestPkiBundle(), out, kToday),
                  a.verified);
        // Stops the test here if no box was shown, since boxes[0] is read next.
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].icon, shell::BoxIcon::Warning);
        EXPECT_EQ(view.boxes[0].buttons, shell::BoxButtons::YesNo);
        EXPECT_NE(view.boxes[0].text.find("RFC 2315 (PKCS7 ver. 1.5)"), std::string::npos);
        EXPECT_NE(view.boxes[0].text.find("\r\nSi considera questa firma digitale generata entro "
                                          "il 30 giugno 2011 ?"),
                  std::string::npos);
        // The first four lines do not depend on the answer: the signer has passed before the
        // question is put, and No takes that away afterwards.
        EXPECT_TRUE(
            SameLog(view.messageLog, Join({kQualified, QualifiedBy(0), kPassed, kPkcs7}, a.tail)))
            << Show(view.messageLog);
        EXPECT_EQ(ReadFile(out), ReadFile(PkiFile("content.txt")));
    }
}

TEST_F(EnvelopeVerification, YesNeverTurnsAFailedSignerIntoAPass) {
    // A SHA-1 envelope whose signer's issuer is not in the bundle: the question is still
    // asked, and Yes leaves the verdict false.
    view.boxAnswers = {BoxAnswer::Yes};
    // The envelope that passes with the full test bundle fails here, so the bundle alone makes the
    // difference.
    EXPECT_FALSE(
        VerifyPKCS7(view, PkiFile("p7-sha1.der"), PkiFile("bundle-root.pem"), out, kToday));
    EXPECT_EQ(view.boxes.size(), 1u);
    EXPECT_TRUE(SameLog(view.messageLog, Join({{"CA - Error 1: Unable to find CA certificate!",
                                                false, LogColour::Blue},
                                               kNotValidDocument,
                                               kPkcs7},
                                              kYesLines)))
        << Show(view.messageLog);
    EXPECT_FALSE(
        testing::OpensslVerifiesEnvelope(PkiFile("p7-sha1.der"), PkiFile("bundle-root.pem")));
}

TEST_F(EnvelopeVerification, TheQuestionComesOnlyAfterTheEndOfMay2011OnTheLocalClock) {
    struct Moment {
        std::chrono::system_clock::time_point when;
        bool asked;
    };
    // The limit itself is excluded: at 00:00:00 on 31 May nothing is asked, one second later the
    // question comes.
    const std::vector<Moment> moments = {
        {LocalTime(2011, 5, 30, 23, 59, 59), false},
        {LocalTime(2011, 5, 31, 0, 0, 0), false},
        {LocalTime(2011, 5, 31, 0, 0, 1), true},
        {LocalTime(2011, 6, 30, 12, 0, 0), true},
    };
    for (const Moment& m : moments) {
        view = RecordingMainView();
        // With no answer queued the verdict shows whether the question was put: unasked, the
        // envelope passes; asked, it counts as refused.
        EXPECT_EQ(VerifyPKCS7(view, PkiFile("p7-sha1.der"), testing::TestPkiBundle(), out,
                              FixedClock(m.when)),
                  !m.asked);  // unanswered, the question counts as No
        EXPECT_EQ(view.boxes.size(), m.asked ? 1u : 0u);
    }
    // CAdES envelopes are never asked about.
    view = RecordingMainView();
    EXPECT_TRUE(VerifyPKCS7(view, PkiFile("cades.der"), testing::TestPkiBundle(), out, kToday));
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(EnvelopeVerification, EachSignerIsDescribedFromItsOwnCertificate) {
    // The certificate list of this envelope starts with a CA certificate.
    EXPECT_TRUE(
        VerifyPKCS7(view, PkiFile("p7-ca-first.der"), testing::TestPkiBundle(), out, kToday));
    std::vector<std::string> signers;
    // Collects the names in tree order. Taking certificates by their position in the envelope
    // would put the CA in place of the first signer.
    for (size_t i = 0; i < view.certificateTree.size(); ++i)
        if (view.certificateTree[i].data.FCaption == "Signer:")
            signers.push_back(view.certificateTree[i].data.FColumn1);
    EXPECT_EQ(signers, (std::vector<std::string>{"Test Signer", "Second Signer"}));
    EXPECT_EQ(view.certificateTree[0].data.FCaption, "Certificate: (0)");
    EXPECT_EQ(view.pageCaptions[shell::kPageLog], "Info && Certificate Details");
}

TEST_F(EnvelopeVerification, AWalkStoppedByAnUncheckableSignerDescribesNoFurtherSigner) {
    EXPECT_FALSE(
        VerifyPKCS7(view, PkiFile("p7-stops-walk.der"), testing::TestPkiBundle(), out, kToday));
    size_t tops = 0;
    // Adds 1 for each node without a parent. Each described signer has one such node, so a count
    // of 1 means the walk ended with the first.
    for (const auto& node : view.certificateTree) tops += node.parent == shell::kNoTreeNode;
    EXPECT_EQ(tops, 1u);
}

TEST_F(EnvelopeVerification, IsCAdESSignatureTellsTheSignersDigest) {
    EXPECT_TRUE(IsCAdESSignature(PkiFile("cades.der"), 0));
    EXPECT_TRUE(IsCAdESSignature(PkiFile("p7-sha256.der"), 0));
    EXPECT_FALSE(IsCAdESSignature(PkiFile("p7-sha1.der"), 0));
    // This envelope has one signer, so index 1 is past the end; that gives false, as do the two
    // files without signers below.
    EXPECT_FALSE(IsCAdESSignature(PkiFile("p7-sha256.der"), 1));
    EXPECT_FALSE(IsCAdESSignature(PkiFile("p7-certs-only.der"), 0));
    EXPECT_FALSE(IsCAdESSignature(PkiFile("empty.bin"), 0));
}

// Adds what VerifySignedPayload needs around the envelope: a certificate folder with the signed CA
// list, a folder for received envelopes, and the pins and clock to trust. A test must call
// PlaceList before verifying.
class SignedPayload : public EnvelopeVerification {
  protected:
    SignedPayload() {
        fs::create_directories(folders.certFolder);
        fs::create_directories(envelopes);
        // The test lists are accepted under these pins only; the call further down that leaves out
        // trust is refused.
        trust.pins = testing::TestPkiPins();
        trust.clock = kToday;
    }
    void PlaceList(const std::string& file) {
        // The list is looked for under this fixed name. Overwriting lets one test put a second
        // list in place of the first.
        fs::copy_file(PkiFile(file), folders.certFolder / "CA_FQA_IT.pem.p7m",
                      fs::copy_options::overwrite_existing);
    }
    decoding::MemoryStream Stream(const std::string& file) {
        decoding::MemoryStream stream;
        const std::string bytes = ReadFile(PkiFile(file));
        stream.Bytes.assign(bytes.begin(), bytes.end());
        // Leaves the position at the end, so code that read on from there would save an empty
        // envelope.
        stream.Position = stream.Size();  // as after decompression
        return stream;
    }

    fs::path envelopes = folder.root() / "received";
    // The last path names the same folder as envelopes, but as a string with a closing slash.
    EnvelopeFolders folders{folder.work(), folder.root() / "certificati",
                            (folder.root() / "received").string() + "/"};
    EnvelopeTrust trust;
    // Filled by VerifySignedPayload with the path of the saved envelope.
    std::string currentDocFile;
};

TEST_F(SignedPayload, AVerifiedPayloadIsSavedCheckedAndExtracted) {
    PlaceList("fqa.p7m");
    EXPECT_EQ(VerifySignedPayload(view, folders, Stream("p7-sha256.der"), "temp.txt",
                                  currentDocFile, trust),
              kSignedPayloadVerified);
    EXPECT_EQ(currentDocFile, (envelopes / "temp.txt.p7m").string());
    // The whole envelope is saved although the stream was handed over positioned at its end.
    EXPECT_EQ(ReadFile(envelopes / "temp.txt.p7m"), ReadFile(PkiFile("p7-sha256.der")));
    EXPECT_EQ(ReadFile(folder.work() / "temp.txt"), ReadFile(PkiFile("content.txt")));
    // The checked list is unpacked beside its signed form, under the same name without .p7m, and
    // holds the bundle used for the envelope.
    EXPECT_EQ(ReadFile(folders.certFolder / "CA_FQA_IT.pem"), ReadFile(testing::TestPkiBundle()));
    EXPECT_TRUE(SameLog(view.messageLog, {kQualified, QualifiedBy(0), kPassed, kCades}))
        << Show(view.messageLog);
    EXPECT_EQ(view.activePage, 0);
    // The trace fixes the order: the CA list is checked before the envelope is verified against
    // it.
    EXPECT_EQ(folder.LogTexts(),
              (std::vector<std::string>{"VerifySignedPayload", "CheckCAFilePKCS7", "VerifyPKCS7",
                                        "ParserCertX509"}));
}

TEST_F(SignedPayload, AListThatFailsStopsBeforeTheEnvelope) {
    PlaceList("fqa-resigned.p7m");
    EXPECT_EQ(VerifySignedPayload(view, folders, Stream("p7-sha256.der"), "temp.txt",
                                  currentDocFile, trust),
              kSignedPayloadCaListFailed);
    // The path is reported even though the call stopped at the CA list.
    EXPECT_EQ(currentDocFile, (envelopes / "temp.txt.p7m").string());
    EXPECT_TRUE(view.certificateTree.empty());
    // With the list refused, the envelope is not opened, so there is no content and no certificate
    // tree.
    EXPECT_FALSE(fs::exists(folder.work() / "temp.txt"));
    ASSERT_EQ(view.messageLog.size(), 1u);
    EXPECT_NE(view.messageLog[0].text.find("Warning 0: Certificate is not valid!"),
              std::string::npos);
    // Without the test pins the genuine-looking list is refused as well.
    PlaceList("fqa.p7m");
    // Uses the default trust, so the list that passed under the test pins must fail.
    EXPECT_EQ(
        VerifySignedPayload(view, folders, Stream("p7-sha256.der"), "temp.txt", currentDocFile),
        kSignedPayloadCaListFailed);
}

TEST_F(SignedPayload, AnEnvelopeThatFailsShowsTheLogPageAndIsNotVerified) {
    PlaceList("fqa.p7m");
    // A good envelope already stands under the name to be used. If it were not replaced, the call
    // would verify the old one and report success.
    testing::WriteFile(envelopes / "temp.txt.p7m", ReadFile(PkiFile("p7-sha256.der")));
    EXPECT_EQ(VerifySignedPayload(view, folders, Stream("p7-other-root.der"), "temp.txt",
                                  currentDocFile, trust),
              kSignedPayloadNotVerified);
    // The envelope of this payload replaced the earlier one, and its verdict lines say so.
    EXPECT_EQ(ReadFile(envelopes / "temp.txt.p7m"), ReadFile(PkiFile("p7-other-root.der")));
    EXPECT_TRUE(SameLog(view.messageLog, {kCaNotFound, kNotValidDocument, kCades}))
        << Show(view.messageLog);
    EXPECT_TRUE(view.PageTabVisible(shell::kPageLog));
    // The log tab is shown but the PDF page is the one selected, the same pair that
    // ShowLogSelectPdfPage gives.
    EXPECT_EQ(view.activePage, shell::kPagePdf);
}

}  // namespace
}  // namespace vexel::payload
