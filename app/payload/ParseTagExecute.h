// The entry of payload handling: the payload of a decoded stamp goes to the handler of its
// application code, or is refused by its customer code.
#pragma once

#include <cstdint>
#include <string_view>

#include "PayloadContext.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

// Customer codes the dispatcher looks at.
inline constexpr int32_t kCustomerGenericSigned = 1;  // with application code 0
inline constexpr int32_t kCustomerRefusedA = 9;
inline constexpr int32_t kCustomerRefusedB = 10;
inline constexpr int32_t kCustomerRsaPublicKey = 97;  // with application code 201

inline constexpr int32_t kAppDocumentList = 212;

enum class PayloadHandler {
    Refused,     // customer code not served
    NoHandler,   // application code without a handler
    GenericSigned,
    GenericRaw,
    Xml192,
    Xml195,
    RichText,    // 196 unsigned, 197 signed
    Archive,     // 198 unsigned, 209 and 210 signed
    XmlFo199,    // 199 and 205
    Html200,
    RsaPublicKey,
    RsaCertificate,
    Pdf202,
    Fo203,       // 203 and 206
    Txt204,
    Xml207,
    XmlFo208,
    DocumentList,
};

struct HandlerChoice {
    PayloadHandler handler = PayloadHandler::NoHandler;
    bool isSigned = false;
};

// The handler of a customer and application code, as the dispatcher chooses it.
HandlerChoice ChooseHandler(int32_t infoCli, int32_t codApp);

// The name a handler writes in the log file.
std::string_view HandlerName(const HandlerChoice& choice);

// Reads context.InfoCli and context.CodApp, prepares the window (last log line ticked, only
// the message log page shown), refuses or records the application code and runs its handler.
// The stream is read, never changed; an error of a handler passes through.
void CheckWhatInsideTag(PayloadContext& context, decoding::MemoryStream& stream);

}  // namespace vexel::payload
