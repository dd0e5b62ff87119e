// Our reader of the rich text that payloads carry: paragraphs of runs with bold, italic,
// underline, font size and colour, from the colour table, "\uN" escapes and code-page bytes.
// Font tables, style sheets, pictures, document information and every destination it does not
// know are skipped. Input that is not rich text reads as plain lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace vexel::ui {

struct RtfRun {
    std::string text;  // UTF-8
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;              // font size in half points; 0 for the default
    std::optional<uint32_t> colour;  // 0xRRGGBB; none for the automatic colour

    bool SameLook(const RtfRun& other) const {
        return bold == other.bold && italic == other.italic && underline == other.underline &&
               halfPoints == other.halfPoints && colour == other.colour;
    }
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
    std::string Text() const;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    // The paragraphs' texts joined with line feeds.
    std::string PlainText() const;
};

RtfDocument ReadRtf(std::string_view rtf);

// Replaces the content of the Qt document with the paragraphs and runs.
void FillTextDocument(const RtfDocument& rtf, QTextDocument& document);

}  // namespace vexel::ui
