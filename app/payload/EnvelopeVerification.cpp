#include "EnvelopeVerification.h"

#include <nadrel.h>
#include <tarnelle.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "CertificateDetails.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "PagePresentation.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using shell::BoxAnswer;
using shell::LogColour;
using shell::MainView;
using shell::MessageTable;

constexpr std::string_view kQualifiedCaList = "CA_FQA_IT.pem.p7m";

// Signer issuers whose signatures are reported as not qualified (exact issuer common names).
constexpr std::array<std::string_view, 3> kNotQualifiedIssuers = {
    "Velmora CA 2012",
    "Morvane ROOT CA",
    "Velmora Global Root CA/emailAddress=info@velmora.example",
};

constexpr std::string_view kOlderRulesQuestion =
    "Attenzione: La busta crittografica contenente il documento informatico sottoscritto, "
    "risulta essere conforme alla specifica RFC 2315 (PKCS7 ver. 1.5). L'applicazione della "
    "Deliberazione CNIPA N.45 del 21 maggio 2009 e successive modifiche, consente la "
    "possibilita' di verifica positiva anche per questa firma digitale, purche' essa risulti "
    "generata entro il 30 giugno 2011.\r\n"
    "Si considera questa firma digitale generata entro il 30 giugno 2011 ?";

constexpr std::string_view kOlderRulesHeading =
    "La busta crittografica contenuta del karvo digitale risulta conforme alla specifica RFC 2315 "
    "(PKCS7 ver. 1.5):";

const std::string& Text(MainView& view, MessageTable table, int index) {
    return view.Text(table, index);
}

// The envelope library's error text, released after copying.
std::string LastErrorText() {
    std::unique_ptr<char, decltype(&std::free)> text(kx_cert_error_str(), &std::free);
    return text ? std::string(text.get()) : std::string();
}

void LogEnvelopeError(MainView& view) {
    view.ScriviLog(Text(view, MessageTable::Errors, 9), false);
    view.ScriviLog(LastErrorText(), false);
}

bool IsNotQualifiedIssuer(std::string_view issuerCN) {
    for (std::string_view name : kNotQualifiedIssuers)
        if (issuerCN == name) return true;
    return false;
}

void LogChainStatus(MainView& view, int status, int signer, const PrintValues& values) {
    const std::string index = "(" + std::to_string(signer) + "): ";
    switch (status) {
        case 0:
            if (IsNotQualifiedIssuer(values.issuerCN)) {
                view.ScriviLog(Text(view, MessageTable::Info, 39), true);
                view.ScriviLog(index + Text(view, MessageTable::Info, 40), true);
            } else {
                view.ScriviLog(Text(view, MessageTable::Info, 37), true);
                view.ScriviLog(index + Text(view, MessageTable::Info, 38), true);
            }
            break;
        case 2:
            view.ScriviLog(Text(view, MessageTable::Warnings, 0), false);
            break;
        case 20:
            view.SetMessageLogColour(LogColour::Blue);
            view.ScriviLog("CA - " + Text(view, MessageTable::Errors, 1), false);
            view.SetMessageLogColour(LogColour::Black);
            break;
        default:
            break;
    }
}

// Time validity of the signer's certificate as the envelope library found it.
constexpr int kExpired = 1;
constexpr int kNotYetValid = 2;

void LogTimeValidity(MainView& view, int timeValidity) {
    if (timeValidity == kExpired) view.ScriviLog(Text(view, MessageTable::Warnings, 1), false);
    if (timeValidity == kNotYetValid) view.ScriviLog(Text(view, MessageTable::Warnings, 0), false);
}

// The end of the period in which envelopes of the older rules could still be made: local
// midnight starting 31 May 2011.
std::chrono::system_clock::time_point OlderRulesDeadline() {
    std::tm deadline{};
    deadline.tm_year = 2011 - 1900;
    deadline.tm_mon = 4;
    deadline.tm_mday = 31;
    deadline.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&deadline));
}

// Asks whether the envelope of the older rules was made in time; true for Yes. Closing the
// box counts as No.
bool AskOlderRules(MainView& view) {
    const bool yes = view.MessageBox(shell::BoxIcon::Warning, kOlderRulesQuestion,
                                     shell::BoxButtons::YesNo, BoxAnswer::No) == BoxAnswer::Yes;
    view.ScriviLog(kOlderRulesHeading, false);
    if (yes) {
        view.ScriviLog(
            "a)  da indicazione dell'utente la firma digitale risulta generata entro il 30 giugno "
            "2011;",
            false);
        view.ScriviLog(
            "b)  ne deriva che la busta crittografica risulta conforme a quanto indicato dalla "
            "normativa vigente;",
            false);
    } else {
        view.ScriviLog(
            "a)  da indicazione dell'utente la firma digitale non risulta generata entro il 30 "
            "giugno 2011;",
            false);
        view.ScriviLog(
            "b)  ne deriva che la busta crittografica non e' conforme a quanto indicato dalla "
            "normativa vigente;",
            false);
        view.ScriviLog("c)  questa firma digitale non puo' essere verificata;", false);
    }
    return yes;
}

// Verifies signer i; false when the walk must stop (the envelope, the signature or the
// certificate could not be checked at all). passed tells the signer's verdict.
bool VerifySigner(MainView& view, const fs::path& envelope, const std::string& caBundle, int i,
                  bool& cades, bool& passed) {
    view.SetMessageLogColour(LogColour::Black);
    const SignerDetails details = ReadSignerDetails(envelope, i);
    const PrintValues values = TakePrintValues(details.print);
    ParserCertX509(view, i, details, values);
    view.SetPageCaption(shell::kPageLog, Text(view, MessageTable::Info, 28));

    cades = false;
    kx_globals_reset();
    const std::string path = envelope.string();
    int rc = kx_PKCS7_full_verification(path.c_str(), caBundle.c_str(), i, 1, 1);
    const int status = kx_cert_last_status();
    const int timeValidity = kx_cert_last_timeval();
    const bool otherFindings = kx_cert_last_glitches() == 1;
    if (status == -1) {
        LogEnvelopeError(view);
        passed = false;
        return false;
    }
    LogChainStatus(view, status, i, values);
    LogTimeValidity(view, timeValidity);
    if (otherFindings) view.ScriviLog(Text(view, MessageTable::Warnings, 0), false);

    cades = IsCAdESSignature(envelope, 0);
    if (!cades && KX_Verify_File(path.c_str()) != 0) rc = -1;

    // A certificate that is not valid yet cannot have made a signature anyone may rely on, nor
    // one whose chain check met a finding the check let pass (an unknown critical extension, a
    // name outside the issuer's constraints); an expired one may have been valid when it
    // signed, and is only reported.
    passed = rc == 0 && status == 0 && timeValidity != kNotYetValid && !otherFindings;
    if (passed)
        view.ScriviLog(Text(view, MessageTable::Info, 0), true);
    else
        view.ScriviLog(Text(view, MessageTable::Warnings, 2), false);
    return true;
}

void ExtractContent(const fs::path& envelope, const fs::path& out, bool cades) {
    // Whatever an earlier document left under the output name must not pass for this one.
    std::error_code error;
    if (!fs::equivalent(envelope, out, error)) fs::remove(out, error);
    const std::string in = envelope.string();
    const std::string to = out.string();
    if (cades)
        kx_PKCS7_extract(0, in.c_str(), 2, to.c_str());
    else
        KX_Decode_File(in.c_str(), to.c_str());
}

// A stream that cannot be written leaves no file behind.
void WriteEnvelope(const decoding::MemoryStream& stream, const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.Bytes.data()),
              static_cast<std::streamsize>(stream.Bytes.size()));
    out.close();
    if (!out) fs::remove(file, error);
}

}  // namespace

LocalClock SystemLocalClock() {
    return [] { return std::chrono::system_clock::now(); };
}

bool IsCAdESSignature(const fs::path& envelope, int signer) {
    return kx_CAdES_info(envelope.string().c_str(), 'D', signer) == 256;
}

bool VerifyPKCS7(MainView& view, const fs::path& envelope, const fs::path& caBundle,
                 const fs::path& out, const LocalClock& clock) {
    shell::WriteLog("Msg", shell::kLogEntry, "VerifyPKCS7");
    bool result = false;
    bool cades = false;
    kx_ossl_startup();
    kx_globals_reset();

    // An envelope without signer infos is refused like one that cannot be read: there is
    // nobody whose signature could have passed.
    const int signers = kx_PKCS7_totSigCerts_fn(envelope.string().c_str(), nullptr);
    if (signers < 1) {
        LogEnvelopeError(view);
    } else {
        const std::string bundle = caBundle.string();
        bool everySignerPassed = true;
        bool walked = true;
        for (int i = 0; i < signers && walked; ++i) {
            bool passed = false;
            walked = VerifySigner(view, envelope, bundle, i, cades, passed);
            everySignerPassed = everySignerPassed && passed;
        }
        if (walked) {
            view.ScriviLog(Text(view, MessageTable::Info, cades ? 35 : 36), true);
            bool answeredNo = false;
            if (!cades && clock() > OlderRulesDeadline()) answeredNo = !AskOlderRules(view);
            // The answer can only take a pass away, never make one.
            result = everySignerPassed && !answeredNo;
        }
    }

    ExtractContent(envelope, out, cades);
    kx_openssl_finish();
    return result;
}

SignedPayloadResult VerifySignedPayload(MainView& view, const EnvelopeFolders& folders,
                                        const decoding::MemoryStream& stream, std::string_view name,
                                        std::string& currentDocFile, const EnvelopeTrust& trust) {
    shell::WriteLog("Msg", shell::kLogEntry, "VerifySignedPayload");
    const fs::path envelope = folders.envelopeFolder + std::string(name) + ".p7m";
    // An envelope that could not be written is missing, and its verification below fails.
    WriteEnvelope(stream, envelope);
    currentDocFile = envelope.string();

    const fs::path caList = folders.certFolder / kQualifiedCaList;
    if (!CheckCAFilePKCS7(view, caList, trust.pins.qualified)) return kSignedPayloadCaListFailed;
    if (VerifyPKCS7(view, envelope, CaListPemFile(caList), folders.workFolder / name, trust.clock))
        return kSignedPayloadVerified;
    ShowLogSelectPdfPage(view);
    return kSignedPayloadNotVerified;
}

}  // namespace vexel::payload
