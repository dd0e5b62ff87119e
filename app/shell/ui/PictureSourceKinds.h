// What a file given to the window is, by the extension of its name alone: a picture to decode,
// a PDF to search for stamp pictures, a document for the payload's file readers, an archive,
// or none of those. The extension is the text from the last "." of the file name, compared
// lower-cased; the rest of the path is used as given.
#pragma once

#include <filesystem>
#include <string>

namespace vexel::ui {

enum class FileKind { Picture, Pdf, Document, Archive, Unknown };

// Every picture kind the program reads comes through the load command, drops and the clipboard,
// the command line takes only ".jpg", ".tif" and ".bmp" pictures; PDF files come through the
// load command and drops, ".qub" archives (besides ".qubs") through the command line.
enum class FileOrigin { Loaded, CommandLine };

std::string LowerExtension(const std::filesystem::path& file);
FileKind KindOfFile(const std::filesystem::path& file, FileOrigin origin);

}  // namespace vexel::ui
