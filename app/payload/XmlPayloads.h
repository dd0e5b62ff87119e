// The XML payloads that name their XSL style sheet by a href and may pin its digest and those of
// further files: written to the work folder, verified, their style sheet obtained, the digest
// references walked, and shown in the browser page or the internal HTML viewer with the XML
// source in the signed-data memo.
#pragma once

#include "PayloadContext.h"

namespace vexel::decoding {
struct MemoryStream;
}

namespace vexel::payload {

// 193 and 195 signed, 194 unsigned, the display half of the document list, XML files from disk.
// True when the XML reached the style-sheet check: unsigned, or its envelope verified.
bool CodApp_195_ParserSXMLSXSLPKCS7(PayloadContext& context, decoding::MemoryStream& stream,
                                    bool isSigned);
// 192: unsigned XML whose style sheet is checked for the XSL-FO road.
void CodApp_192_ParserSXMLSXSL(PayloadContext& context, decoding::MemoryStream& stream);
// 207: XML in an envelope with an advanced signature.
void CodApp_207_ParserSXMLSXSLPKCS7NotSignedQualified(PayloadContext& context,
                                                      decoding::MemoryStream& stream,
                                                      bool isSigned);

}  // namespace vexel::payload
