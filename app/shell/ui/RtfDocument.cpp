/*
 * Reads rich text into paragraphs of equally formatted runs and writes those into a QTextDocument.
 * ReadRtf sends text that does not start as RTF to PlainLines and the rest to Reader, which walks
 * the input once. Its stack of GroupState holds the formatting and the destination in force:
 * braces push and pop it, control words change the top entry, and Character adds each text
 * character to the last run or starts a new one. Text is kept as UTF-8 until FillTextDocument
 * turns it into Qt strings.
 */
#include "RtfDocument.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cctype>

namespace vexel::ui {

namespace {

// Groups nested deeper than this are read as if they were one level.
constexpr size_t kMaxDepth = 512;

// Characters 0x80 to 0x9F of the Western code page; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kWestern80 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the byte is its own code point, as in Latin-1: 0xE9 stays U+00E9.
char32_t FromCodePage(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kWestern80[byte - 0x80];
    return byte;
}

// Gives one to four bytes by the size of c: U+2014 becomes E2 80 94. It does not check for
// surrogates; UnicodeUnit joins or replaces them before they get here.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Destination { Text, Skip, ColourTable };

struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;
    int colourIndex = 0;
    int unicodeSkip = 1;
};

// These words open groups whose content is not read as body text, such as font tables, headers and
// embedded pictures. Adding a word here hides the whole group, nested groups included.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {
        "fonttbl",  "stylesheet", "info",      "pict",      "header",     "headerl",
        "headerr",  "headerf",    "footer",    "footerl",   "footerr",    "footerf",
        "footnote", "object",     "objdata",   "themedata", "colorschememapping",
        "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "datastore",
        "latentstyles", "filetbl", "revtbl", "pgdsctbl", "private", "field", "fldinst",
        "bkmkstart", "bkmkend", "nonshppict", "shp", "shpinst", "template", "userprops"};
    for (std::string_view skipped : kSkipped)
        if (word == skipped) return true;
    return false;
}

// Good for one Read: pos_ only moves forward and the result is moved out. in_ is a view, so the
// text must outlive the Reader. The stack never gets empty and Read starts with one paragraph,
// which State() and Character() rely on.
class Reader {
  public:
    explicit Reader(std::string_view rtf) : in_(rtf) {}

    RtfDocument Read() {
        doc_.paragraphs.emplace_back();
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                OpenGroup();
            } else if (c == '}') {
                CloseGroup();
            } else if (c == '\\') {
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                continue;
            } else {
                Character(FromCodePage(static_cast<uint8_t>(c)));
            }
        }
        // A trailing empty paragraph made by a last "\par" is not a line of the document.
        if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty())
            doc_.paragraphs.pop_back();
        return std::move(doc_);
    }

  private:
    GroupState& State() { return stack_.back(); }

    void OpenGroup() {
        // Past the limit only a counter grows, and CloseGroup lowers it first, so braces still
        // pair up and the stack stays bounded. Groups down there share the state of the deepest
        // entry.
        if (stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        stack_.push_back(stack_.back());
        ignorableNext_ = false;
    }

    void CloseGroup() {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        // A surplus "}" is ignored, so the bottom state stays.
        if (stack_.size() > 1) stack_.pop_back();
    }

    void ControlWord() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        // A control word is letters, an optional signed number and at most one space that ends it:
        // "\fs24 Hi" gives the word "fs", parameter 24 and text "Hi". A second space would be
        // text.
        const size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        const std::string_view word = in_.substr(start, pos_ - start);
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            hasParameter = true;
            // Once the value reaches 1,000,000,000, further digits are consumed but not added, so
            // they do not end up as text.
            if (parameter < 1'000'000'000) parameter = parameter * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (negative) parameter = -parameter;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        Apply(word, hasParameter, static_cast<int>(parameter));
    }

    void ControlSymbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}':
                Character(static_cast<unsigned char>(c));
                break;
            case '~':
                Character(0x00A0);
                break;
            case '_':
                Character(0x2011);
                break;
            case '-':
                break;  // optional hyphen
            case '*':
                ignorableNext_ = true;
                break;
            case '\r':
            case '\n':
                Paragraph();
                break;
            case '\'': {
                // Two hex digits make one code-page byte: "\'e9" gives 0xE9. With a bad digit
                // nothing more is consumed, and what follows is read as ordinary input.
                if (pos_ + 2 <= in_.size()) {
                    const int high = HexDigit(in_[pos_]), low = HexDigit(in_[pos_ + 1]);
                    if (high >= 0 && low >= 0) {
                        pos_ += 2;
                        Character(FromCodePage(static_cast<uint8_t>(high * 16 + low)));
                    }
                }
                break;
            }
            default:
                break;
        }
    }

    void Apply(std::string_view word, bool hasParameter, int parameter) {
        GroupState& s = State();
        // "\b" and "\b1" switch on, "\b0" switches off.
        const bool on = !hasParameter || parameter != 0;
        if (ignorableNext_) {
            ignorableNext_ = false;
            if (s.destination != Destination::Skip) {
                // A destination marked ignorable that we do not read: skip the whole group.
                s.destination = Destination::Skip;
                return;
            }
        }
        // The destination is set on the current group and no control word leads back to Text; the
        // closing brace does, by popping this state.
        if (IsSkippedDestination(word)) {
            s.destination = Destination::Skip;
        } else if (word == "colortbl") {
            s.destination = Destination::ColourTable;
            colours_.clear();
            pending_ = {};
        } else if (word == "red" || word == "green" || word == "blue") {
            if (s.destination == Destination::ColourTable) {
                const uint32_t v = static_cast<uint32_t>(std::clamp(parameter, 0, 255));
                if (word == "red") pending_.red = v;
                if (word == "green") pending_.green = v;
                if (word == "blue") pending_.blue = v;
                pending_.set = true;
            }
        } else if (word == "par" || word == "sect" || word == "page") {
            Paragraph();
        } else if (word == "line") {
            // U+2028 breaks the line inside the paragraph, where "\par" starts a new one.
            Character(U'\u2028');
        } else if (word == "tab") {
            Character('\t');
        } else if (word == "emdash") {
            Character(0x2014);
        } else if (word == "endash") {
            Character(0x2013);
        } else if (word == "bullet") {
            Character(0x2022);
        } else if (word == "lquote") {
            Character(0x2018);
        } else if (word == "rquote") {
            Character(0x2019);
        } else if (word == "ldblquote") {
            Character(0x201C);
        } else if (word == "rdblquote") {
            Character(0x201D);
        } else if (word == "b") {
            s.bold = on;
        } else if (word == "i") {
            s.italic = on;
        } else if (word == "ul") {
            s.underline = on;
        } else if (word == "ulnone") {
            s.underline = false;
        } else if (word == "fs") {
            // The size is in half points, so "\fs25" is 12.5 points; a value outside 1 to 3276
            // falls back to no size.
            s.halfPoints = hasParameter && parameter > 0 && parameter <= 3276 ? parameter : 0;
        } else if (word == "cf") {
            s.colourIndex = hasParameter && parameter >= 0 ? parameter : 0;
        } else if (word == "plain") {
            s.bold = s.italic = s.underline = false;
            s.halfPoints = 0;
            s.colourIndex = 0;
        } else if (word == "uc") {
            s.unicodeSkip = hasParameter && parameter >= 0 && parameter <= 16 ? parameter : 1;
        } else if (word == "u" && hasParameter) {
            int code = parameter;
            if (code < 0) code += 65536;
            UnicodeUnit(code >= 0 && code <= 0xFFFF ? static_cast<char32_t>(code) : 0xFFFD);
            SkipFallback(s.unicodeSkip);
        }
    }

    // The characters after "\uN" that stand in for it in readers without Unicode.
    void SkipFallback(int count) {
        while (count > 0 && pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{' || c == '}') return;
            if (c == '\\') {
                // A fallback written as "\'hh" counts as one character though it takes four bytes.
                if (pos_ + 3 < in_.size() + 0 && in_[pos_ + 1] == '\'') {
                    pos_ += 4;
                } else {
                    return;  // a control word ends the fallback
                }
            } else if (c == '\r' || c == '\n') {
                ++pos_;
                continue;
            } else {
                ++pos_;
            }
            --count;
        }
    }

    void Paragraph() {
        // Inside a skipped group or the colour table a "\par" must not break the document's text.
        if (State().destination != Destination::Text) return;
        doc_.paragraphs.emplace_back();
    }

    // "\uN" gives UTF-16 units: a character beyond the first plane comes as two halves, which
    // are joined; a half without its partner becomes the replacement character.
    void UnicodeUnit(char32_t unit) {
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            FlushHighSurrogate();
            highSurrogate_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (highSurrogate_ == 0) {
                Character(0xFFFD);
                return;
            }
            // With 0xD83D and 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            // Cleared before Character, which would otherwise see a lone half and add U+FFFD
            // first.
            highSurrogate_ = 0;
            Character(c);
        } else {
            Character(unit);
        }
    }

    void FlushHighSurrogate() {
        if (highSurrogate_ == 0) return;
        // Character calls back into this method, so the half must be cleared first or the two
        // would recurse without end.
        highSurrogate_ = 0;
        Character(0xFFFD);
    }

    void Character(char32_t c) {
        FlushHighSurrogate();
        GroupState& s = State();
        if (s.destination == Destination::ColourTable) {
            // A ";" closes one colour entry; other characters in the table are ignored.
            // "\red255\green128\blue0;" is stored as 0xFF8000.
            if (c == ';') {
                colours_.push_back(pending_.set ? std::optional<uint32_t>((pending_.red << 16) |
                                                                          (pending_.green << 8) |
                                                                          pending_.blue)
                                                : std::nullopt);
                pending_ = {};
            }
            return;
        }
        if (s.destination != Destination::Text) return;
        RtfRun look;
        look.bold = s.bold;
        look.italic = s.italic;
        look.underline = s.underline;
        look.halfPoints = s.halfPoints;
        // Index 0 and an index beyond the table do not set a colour on the run.
        if (s.colourIndex > 0 && static_cast<size_t>(s.colourIndex) < colours_.size())
            look.colour = colours_[static_cast<size_t>(s.colourIndex)];
        auto& runs = doc_.paragraphs.back().runs;
        if (runs.empty() || !runs.back().SameLook(look)) runs.push_back(look);
        AppendUtf8(runs.back().text, c);
    }

    // The set flag tells an empty entry, a lone ";" that stands for the default colour, from a
    // black one given as "\red0\green0\blue0;".
    struct PendingColour {
        uint32_t red = 0, green = 0, blue = 0;
        bool set = false;
    };

    std::string_view in_;
    size_t pos_ = 0;
    std::vector<GroupState> stack_{GroupState{}};
    size_t overflow_ = 0;
    char32_t highSurrogate_ = 0;
    bool ignorableNext_ = false;
    std::vector<std::optional<uint32_t>> colours_;
    PendingColour pending_;
    RtfDocument doc_;
};

bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<uint8_t>(text[i]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3
                                        : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms fail here: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
        // So do surrogates and values past U+10FFFF.
        if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A text file is UTF-8 when it reads as such, else text of the Western code page.
std::string AsUtf8(std::string_view text) {
    if (IsUtf8(text)) return std::string(text);
    std::string out;
    for (const char c : text) AppendUtf8(out, FromCodePage(static_cast<uint8_t>(c)));
    return out;
}

// Makes one paragraph per line, empty lines included, with "\r\n" taken as "\n". The loop also
// runs when start equals the size, so empty text gives one empty paragraph and "a\n" gives two.
// Each line is judged for its encoding on its own by AsUtf8.
RtfDocument PlainLines(std::string_view text) {
    RtfDocument doc;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        RtfParagraph paragraph;
        if (!line.empty()) {
            RtfRun run;
            run.text = AsUtf8(line);
            paragraph.runs.push_back(std::move(run));
        }
        doc.paragraphs.push_back(std::move(paragraph));
        start = end + 1;
    }
    return doc;
}

}  // namespace

std::string RtfParagraph::Text() const {
    std::string text;
    for (const RtfRun& run : runs) text += run.text;
    return text;
}

std::string RtfDocument::PlainText() const {
    std::string text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text += '\n';
        text += paragraphs[i].Text();
    }
    return text;
}

RtfDocument ReadRtf(std::string_view rtf) {
    size_t first = 0;
    while (first < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[first]))) ++first;
    // Leading white space is skipped only for this test; PlainLines gets the text with it. At the
    // end of the text substr gives an empty view, so empty input counts as plain.
    if (rtf.substr(first, 5) != "{\\rtf") return PlainLines(rtf);
    return Reader(rtf.substr(first)).Read();
}

void FillTextDocument(const RtfDocument& rtf, QTextDocument& document) {
    document.clear();
    QTextCursor cursor(&document);
    const QTextCharFormat base = cursor.charFormat();
    for (size_t p = 0; p < rtf.paragraphs.size(); ++p) {
        // A cleared document already has one block, which takes the first paragraph; inserting one
        // for it would leave an empty line on top.
        if (p > 0) cursor.insertBlock(QTextBlockFormat(), base);
        for (const RtfRun& run : rtf.paragraphs[p].runs) {
            // Starting from the base format keeps the look of the previous run from carrying over.
            QTextCharFormat format = base;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            if (run.halfPoints > 0) format.setFontPointSize(run.halfPoints / 2.0);
            if (run.colour)
                format.setForeground(QColor::fromRgb(static_cast<QRgb>(*run.colour | 0xFF000000u)));
            cursor.insertText(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())),
                              format);
        }
    }
}

}  // namespace vexel::ui
