// Documents opened from disk (load command, dropped files, the command line, the script's show
// command): signed envelopes verified in place and shown like the matching payload, and XML
// files handed to the XML payload handlers.
#pragma once

#include <filesystem>

#include "PayloadContext.h"

namespace vexel::payload {

// *.xml.p7m: the href read from the content, then the payload road of its kind.
void ParserFileXMLXSLPKCS7(PayloadContext& context, const std::filesystem::path& file);
// *.rtf.p7m, *.txt.p7m, *.pdf.p7m, *.fo.p7m: content into W/temp.<kind>.
void ParserFileRTFDOCPKCS7(PayloadContext& context, const std::filesystem::path& file);
void ParserFileTXTPKCS7(PayloadContext& context, const std::filesystem::path& file);
void ParserFilePDFPKCS7(PayloadContext& context, const std::filesystem::path& file);
void ParserFileFOPKCS7(PayloadContext& context, const std::filesystem::path& file);
// Any other *.p7m: the content goes to a file the user chooses.
void ParserFileGenericPKCS7(PayloadContext& context, const std::filesystem::path& file);
// *.xml: shown through its style sheet, unsigned.
void ParserFileXMLXSL(PayloadContext& context, const std::filesystem::path& file);
// The script's show command.
void ParserFileRTFDOC(PayloadContext& context, const std::filesystem::path& file);
// An FO file of the work folder (a relative name is taken there); skipRender shows its
// source only.
void ParserFileFO(PayloadContext& context, const std::filesystem::path& file, bool skipRender);

// The routine of a document file by its extension (".xml", ".qubs", and for ".p7m" the one
// before it): false when the file is not one of those (pictures and unknown kinds are the
// caller's).
bool OpenDocumentFile(PayloadContext& context, const std::filesystem::path& file);

}  // namespace vexel::payload
