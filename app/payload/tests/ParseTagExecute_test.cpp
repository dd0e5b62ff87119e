/*
 * Checks which handler a customer code and an application code select, and what the dispatcher
 * leaves behind. The table tests call ChooseHandler and HandlerName directly. The fixture tests go
 * through CheckWhatInsideTag with a recording view, then compare message boxes, pages, folders and
 * the global LastApplicationCode. A refused customer and a code without handler give the same box
 * text but differ in whether the application code is recorded. The last test cuts the document out
 * of an RSA payload, apart from the dispatch.
 */
#include "ParseTagExecute.h"

#include <gtest/gtest.h>

#include <set>

#include "GlobalDefinitions.h"
#include "OtherPayloadKinds.h"
#include "PayloadWorkFolder.h"
#include "RecordingMainView.h"

namespace vexel::payload {
namespace {

namespace fs = std::filesystem;
using H = PayloadHandler;

// One row of the table: the two input codes, then the two halves of the expected HandlerChoice.
// Rows are filled by position, so the field order matters.
struct ChoiceCase {
    int32_t customer;
    int32_t application;
    H handler;
    bool isSigned;
};

TEST(ChooseHandler, EveryApplicationCodeOfTheTable) {
    const std::vector<ChoiceCase> cases = {
        {1, 0, H::GenericSigned, false},    {5, 0, H::GenericRaw, false},
        {97, 0, H::GenericRaw, false},      {5, 192, H::Xml192, false},
        {5, 193, H::Xml195, true},          {5, 194, H::Xml195, false},
        {1, 195, H::Xml195, true},          {5, 196, H::RichText, false},
        {5, 197, H::RichText, true},        {5, 198, H::Archive, false},
        {5, 199, H::XmlFo199, false},       {5, 200, H::Html200, false},
        {97, 201, H::RsaPublicKey, false},  {96, 201, H::RsaCertificate, false},
        {1, 201, H::RsaCertificate, false}, {5, 202, H::Pdf202, false},
        {5, 203, H::Fo203, false},          {5, 204, H::Txt204, false},
        {5, 205, H::XmlFo199, false},       {5, 206, H::Fo203, false},
        {5, 207, H::Xml207, true},          {5, 208, H::XmlFo208, false},
        {5, 209, H::Archive, true},         {5, 210, H::Archive, true},
        {5, 212, H::DocumentList, true},    {97, 195, H::Xml195, true},
        // Customer codes 9 and 10 are refused whatever the application code.
        {9, 195, H::Refused, false},        {10, 0, H::Refused, false},
        {10, 201, H::Refused, false},       {9, 255, H::Refused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.customer) + "/" + std::to_string(c.application));
        const HandlerChoice choice = ChooseHandler(c.customer, c.application);
        EXPECT_EQ(choice.handler, c.handler);
        EXPECT_EQ(choice.isSigned, c.isSigned);
    }
    // Codes that have a handler for customer 5. The loop compares two truth values, so a missing
    // handler fails as well as an unexpected one; 211 is the gap between 210 and 212.
    const std::set<int> served = {0,   192, 193, 194, 195, 196, 197, 198, 199, 200, 201,
                                  202, 203, 204, 205, 206, 207, 208, 209, 210, 212};
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(ChooseHandler(5, code).handler == H::NoHandler, served.count(code) == 0) << code;
}

TEST(ChooseHandler, LogNamesOfSharedHandlersAndOfTheRichTextFlag) {
    EXPECT_EQ(HandlerName(ChooseHandler(5, 193)), "CodApp_195_ParserSXMLSXSLPKCS7");
    // The rich text handler is shared by 196 and 197, and its logged number follows isSigned.
    // Other shared handlers log one fixed number: 193 gives 195, and 206 gives 203.
    EXPECT_EQ(HandlerName(ChooseHandler(5, 196)), "CodApp_196_ParserRTFDOCPKCS7");
    EXPECT_EQ(HandlerName(ChooseHandler(5, 197)), "CodApp_197_ParserRTFDOCPKCS7");
    EXPECT_EQ(HandlerName(ChooseHandler(5, 206)), "CodApp_203_ParserFOPKCS7");
    EXPECT_EQ(HandlerName(ChooseHandler(97, 201)), "ParserRSA1024Pelna");
}

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context.XSLDirPath = folder.work();
        context.CertDirPath = folder.root() / "cert";
        context.P7mFileDirectory = (folder.root() / "p7m").string() + "/";
        // NothingWritten calls is_empty, which throws for a folder that does not exist.
        fs::create_directories(folder.root() / "p7m");
        stream.Bytes = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};
        // The position stands at the end, 7 of 7 bytes, so a handler that read on from it would
        // get nothing.
        stream.Position = stream.Size();
        // The decoder state is global and outlives a test. No test dispatches 77, so finding it
        // again proves that nothing was recorded.
        decoding::decoderState().LastApplicationCode = 77;
        // Leaves an unticked last line, so that a tick set by the dispatcher can be seen.
        view.ScriviLog("Decoded", false);
    }
    void Dispatch(int32_t customer, int32_t application) {
        context.InfoCli = customer;
        context.CodApp = application;
        CheckWhatInsideTag(context, stream);
    }
    bool NothingWritten() const {
        return fs::is_empty(folder.work()) && fs::is_empty(folder.root() / "p7m");
    }
    testing::PayloadWorkFolder folder;
    shell::testing::RecordingMainView view;
    // Built from view, which must therefore be declared before it.
    PayloadContext context{view};
    decoding::MemoryStream stream;
};

TEST_F(DispatchTest, RefusedCustomerCodes) {
    for (const int customer : {9, 10}) {
        SCOPED_TRACE(customer);
        view.boxes.clear();
        Dispatch(customer, 195);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].text, "Error 35: Unknown VexelTag ApplicationCode! InfoCli: " +
                                          std::to_string(customer) + " InfoApp: 195");
        EXPECT_EQ(decoding::decoderState().LastApplicationCode, 77);
        EXPECT_TRUE(NothingWritten());
        EXPECT_EQ(view.ShownPages(), std::vector<int>{shell::kPageLog});
        EXPECT_EQ(view.activePage, shell::kPageLog);
        EXPECT_TRUE(view.messageLog.back().ticked);
    }
}

TEST_F(DispatchTest, CodesWithoutHandlerAreRecordedAndAnswered) {
    // The values sit at the edges of the unserved ranges: 1 and 191 between 0 and 192, 211 alone,
    // 213 and 255 at the top.
    for (const int application : {100, 211, 213, 255, 1, 191}) {
        SCOPED_TRACE(application);
        view.boxes.clear();
        Dispatch(97, application);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].text, "Error 35: Unknown VexelTag ApplicationCode! InfoCli: 97 InfoApp: " +
                                          std::to_string(application));
        EXPECT_EQ(decoding::decoderState().LastApplicationCode, application);
        EXPECT_TRUE(NothingWritten());
    }
}

TEST_F(DispatchTest, RawPayloadSavedWholeWhateverThePosition) {
    // The answer to the save dialog has to be queued before the dispatch asks for it.
    view.saveAnswers.push_back(folder.work() / "saved.bin");
    Dispatch(5, 0);
    ASSERT_EQ(view.saveRequests.size(), 1u);
    EXPECT_EQ(view.saveRequests[0].folder, folder.work());
    EXPECT_EQ(testing::ReadFile(folder.work() / "saved.bin"), "payload");
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, (folder.work() / "saved.bin").string() + " saved!");
}

TEST(RsaDocumentBytes, TheDocumentIsWhatStandsBeforeTheTrailerAndSignature) {
    std::vector<uint8_t> payload;
    for (int i = 0; i < 200; ++i) payload.push_back(static_cast<uint8_t>(0x80 + i % 32));
    for (const size_t length : {0u, 128u, 149u, 150u, 151u, 200u}) {
        SCOPED_TRACE(length);
        const auto document = RsaDocumentBytes(std::span(payload).first(length));
        // The lengths are unsigned, so 149 - 150 would wrap to a huge number; up to 150 the
        // document is empty, 151 leaves 1 byte and 200 leaves 50.
        EXPECT_EQ(document.size(), length > 150 ? length - 150 : 0);
        EXPECT_TRUE(std::equal(document.begin(), document.end(), payload.begin()));
    }
}

}  // namespace
}  // namespace vexel::payload
