// The payload kinds besides the XML roads: rich text, plain text, HTML, PDF, XSL-FO, XML through
// an XSL-FO style sheet, the RSA-signed document, the signed payload of no declared kind and raw
// bytes. Each writes its name in the log file first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "PayloadContext.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

void CodApp_196_197_ParserRTFDOCPKCS7(PayloadContext& context, decoding::MemoryStream& stream,
                                      bool isSigned);
void CodApp_204_ParserTXTPKCS7(PayloadContext& context, decoding::MemoryStream& stream);
void CodApp_200_ParserHTMLPKCS7(PayloadContext& context, decoding::MemoryStream& stream);
void CodApp_202_ParserPDFPKCS7(PayloadContext& context, decoding::MemoryStream& stream);
// 203 and 206.
void CodApp_203_ParserFOPKCS7(PayloadContext& context, decoding::MemoryStream& stream);
// 199 and 205.
void CodApp_199_ParserXMLXSLFOPKCS7(PayloadContext& context, decoding::MemoryStream& stream);
// Written and verified like the advanced-signature XML of 207, then the XSL-FO road.
void CodApp_208_ParserXMLXSLFOPKCS7NotSignedQualified(PayloadContext& context,
                                                      decoding::MemoryStream& stream);
// 201 for customer 97: W/temp.xml, key file RsaKeys.publicKey.
void ParserRSA1024Pelna(PayloadContext& context, decoding::MemoryStream& stream);
// 201 for every other customer: W/temp.html, key file RsaKeys.certificate.
void ParserRSA1024(PayloadContext& context, decoding::MemoryStream& stream);
// Customer 1 with application code 0.
void ParserGenericStreamPKCS7(PayloadContext& context, decoding::MemoryStream& stream);
// Application code 0: saved where the user says, nothing verified or shown.
void ParserGenericStream(PayloadContext& context, decoding::MemoryStream& stream);

// W/temp.xml through its XSL-FO style sheet, from the style-sheet check on (the road of 199
// once its envelope has been verified).
void ShowXmlThroughFoStyleSheet(PayloadContext& context);

// The RSA-signed payload: the document, 22 signed trailer bytes, and the 128-byte signature
// over both.
inline constexpr size_t kRsaTrailerBytes = 22;
inline constexpr size_t kRsaSignatureBytes = 128;
inline constexpr size_t kRsaTailBytes = kRsaTrailerBytes + kRsaSignatureBytes;

// The document part of an RSA-signed payload, byte for byte; empty when the payload is
// shorter than its tail.
std::span<const uint8_t> RsaDocumentBytes(std::span<const uint8_t> payload);

}  // namespace vexel::payload
