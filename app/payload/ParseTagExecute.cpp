/*
 * Routes the payload of a decoded stamp to one handler. ChooseHandler turns the customer and
 * application codes into a handler and a signed flag without touching the window;
 * CheckWhatInsideTag prepares the window, acts on that choice and passes context and stream on.
 * The application code is recorded in the shared decoder state before the handler runs, except for
 * the two outcomes that leave early. A new handler needs a case in ChooseHandler, in HandlerName
 * and in the dispatch.
 */
#include "ParseTagExecute.h"

#include <string>

#include "DocumentList.h"
#include "GlobalDefinitions.h"
#include "LogUtil.h"
#include "OtherPayloadKinds.h"
#include "PageRoutines.h"
#include "PayloadArchive.h"
#include "XmlPayloads.h"

namespace vexel::payload {

namespace {

constexpr int kErrorUnknownApplication = 35;

// The flag matters only to handlers that take it as an argument. For the others false says nothing
// about the payload: GenericSigned, for instance, is returned through here.
HandlerChoice Unsigned(PayloadHandler handler) { return {handler, false}; }
HandlerChoice Signed(PayloadHandler handler) { return {handler, true}; }

// Serves both refusals, the customer code that is not served and the application code without a
// handler, so the text carries both codes.
void ShowRefusal(PayloadContext& context) {
    shell::MainView& view = context.view();
    view.MessageBox(shell::BoxIcon::None,
                    view.Text(shell::MessageTable::Errors, kErrorUnknownApplication) +
                        " InfoCli: " + std::to_string(context.InfoCli) +
                        " InfoApp: " + std::to_string(context.CodApp));
}

// The document list forces the internal viewer on while it shows its XML; the user's choice
// comes back afterwards, also when a handler fails.
class InternalViewerForced {
  public:
    // The user's setting is copied in the initializer list, before the body overwrites it.
    explicit InternalViewerForced(PayloadContext& context)
        : context_(context), saved_(context.UseInternalHTMLViewer) {
        context_.UseInternalHTMLViewer = true;
    }
    ~InternalViewerForced() { context_.UseInternalHTMLViewer = saved_; }
    // Not copyable, because a second object would write the saved value back a second time, at the
    // end of its own life.
    InternalViewerForced(const InternalViewerForced&) = delete;
    InternalViewerForced& operator=(const InternalViewerForced&) = delete;

  private:
    // Held by reference, so the context must outlive this object.
    PayloadContext& context_;
    bool saved_;
};

}  // namespace

HandlerChoice ChooseHandler(int32_t infoCli, int32_t codApp) {
    using H = PayloadHandler;
    // The customer checks come before the application code and their order decides. Customer 1
    // with code 0 gives GenericSigned, but customer 1 with 195 falls through to the switch and
    // gives Xml195, signed. Customer 9 is refused whatever its application code, 0 included.
    if (infoCli == kCustomerGenericSigned && codApp == 0) return Unsigned(H::GenericSigned);
    if (infoCli == kCustomerRefusedA || infoCli == kCustomerRefusedB) return Unsigned(H::Refused);
    switch (codApp) {
        case 0: return Unsigned(H::GenericRaw);
        case 192: return Unsigned(H::Xml192);
        // 193 and 195 lead to the same signed handler; 194 is its unsigned form.
        case 193: return Signed(H::Xml195);
        case 194: return Unsigned(H::Xml195);
        case 195: return Signed(H::Xml195);
        case 196: return Unsigned(H::RichText);
        case 197: return Signed(H::RichText);
        case 198: return Unsigned(H::Archive);
        case 199: return Unsigned(H::XmlFo199);
        case 200: return Unsigned(H::Html200);
        case 201:
            return Unsigned(infoCli == kCustomerRsaPublicKey ? H::RsaPublicKey : H::RsaCertificate);
        case 202: return Unsigned(H::Pdf202);
        case 203: return Unsigned(H::Fo203);
        case 204: return Unsigned(H::Txt204);
        case 205: return Unsigned(H::XmlFo199);
        case 206: return Unsigned(H::Fo203);
        case 207: return Signed(H::Xml207);
        case 208: return Unsigned(H::XmlFo208);
        case 209: return Signed(H::Archive);
        case 210: return Signed(H::Archive);
        case kAppDocumentList: return Signed(H::DocumentList);
        default: return Unsigned(H::NoHandler);
    }
}

// The names are string literals, so the returned view stays valid. It is empty for the two choices
// that run no handler.
std::string_view HandlerName(const HandlerChoice& choice) {
    using H = PayloadHandler;
    switch (choice.handler) {
        case H::Refused: return "";
        case H::NoHandler: return "";
        case H::GenericSigned: return "ParserGenericStreamPKCS7";
        case H::GenericRaw: return "ParserGenericStream";
        case H::Xml192: return "CodApp_192_ParserSXMLSXSL";
        case H::Xml195: return "CodApp_195_ParserSXMLSXSLPKCS7";
        case H::RichText:
            return choice.isSigned ? "CodApp_197_ParserRTFDOCPKCS7" : "CodApp_196_ParserRTFDOCPKCS7";
        // One name for 198, 209 and 210, whatever the flag, unlike rich text, whose name depends
        // on it.
        case H::Archive: return "CodApp_198_209_210_Parser2DQUBSZipPKCS7";
        case H::XmlFo199: return "CodApp_199_ParserXMLXSLFOPKCS7";
        case H::Html200: return "CodApp_200_ParserHTMLPKCS7";
        case H::RsaPublicKey: return "ParserRSA1024Pelna";
        case H::RsaCertificate: return "ParserRSA1024";
        case H::Pdf202: return "CodApp_202_ParserPDFPKCS7";
        case H::Fo203: return "CodApp_203_ParserFOPKCS7";
        case H::Txt204: return "CodApp_204_ParserTXTPKCS7";
        case H::Xml207: return "CodApp_207_ParserSXMLSXSLPKCS7NotSignedQualified";
        case H::XmlFo208: return "CodApp_208_ParserXMLXSLFOPKCS7NotSignedQualified";
        // The document list is shown by the handler of 195, hence that name.
        case H::DocumentList: return "CodApp_195_ParserSXMLSXSLPKCS7";
    }
    // Reached only with a value outside the enumeration. The switch has no default, so a compiler
    // can warn about an enumerator that was left out.
    return "";
}

void CheckWhatInsideTag(PayloadContext& context, decoding::MemoryStream& stream) {
    shell::WriteLog("Msg", shell::kLogEntry, "CheckWhatInsideTag");
    shell::MainView& view = context.view();
    view.TickLastLogLine();
    shell::ShowOnlyPages(view, {shell::kPageLog});
    // The page shown is also the one displayed, not a hidden page that was selected before.
    view.SelectPage(shell::kPageLog);

    const HandlerChoice choice = ChooseHandler(context.InfoCli, context.CodApp);
    // This branch and the next return before LastApplicationCode is written, so it keeps the code
    // of an earlier stamp.
    if (choice.handler == PayloadHandler::GenericSigned) {
        ParserGenericStreamPKCS7(context, stream);
        return;
    }
    if (choice.handler == PayloadHandler::Refused) {
        ShowRefusal(context);
        return;
    }
    // Recorded before the handler runs, and also for a code without a handler: 300 is stored first
    // and then refused.
    decoding::decoderState().LastApplicationCode = context.CodApp;

    using H = PayloadHandler;
    switch (choice.handler) {
        case H::Refused:
        case H::GenericSigned: break;  // handled above
        case H::NoHandler: ShowRefusal(context); break;
        case H::GenericRaw: ParserGenericStream(context, stream); break;
        case H::Xml192: CodApp_192_ParserSXMLSXSL(context, stream); break;
        case H::Xml195: CodApp_195_ParserSXMLSXSLPKCS7(context, stream, choice.isSigned); break;
        case H::RichText: CodApp_196_197_ParserRTFDOCPKCS7(context, stream, choice.isSigned); break;
        case H::Archive:
            CodApp_198_209_210_Parser2DQUBSZipPKCS7(context, stream, choice.isSigned);
            break;
        case H::XmlFo199: CodApp_199_ParserXMLXSLFOPKCS7(context, stream); break;
        case H::Html200: CodApp_200_ParserHTMLPKCS7(context, stream); break;
        case H::RsaPublicKey: ParserRSA1024Pelna(context, stream); break;
        case H::RsaCertificate: ParserRSA1024(context, stream); break;
        case H::Pdf202: CodApp_202_ParserPDFPKCS7(context, stream); break;
        case H::Fo203: CodApp_203_ParserFOPKCS7(context, stream); break;
        case H::Txt204: CodApp_204_ParserTXTPKCS7(context, stream); break;
        case H::Xml207:
            CodApp_207_ParserSXMLSXSLPKCS7NotSignedQualified(context, stream, choice.isSigned);
            break;
        case H::XmlFo208: CodApp_208_ParserXMLXSLFOPKCS7NotSignedQualified(context, stream); break;
        // The braces end the life of the forced setting with this case, so it covers both the
        // display of the list and the check of its documents.
        case H::DocumentList: {
            // A list whose envelope failed is not offered for checking.
            InternalViewerForced forced(context);
            if (CodApp_195_ParserSXMLSXSLPKCS7(context, stream, true))
                CodApp_212_Verifica_Docs(context);
            break;
        }
    }
}

}  // namespace vexel::payload
