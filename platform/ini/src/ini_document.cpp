/*
 * Parses settings text into a list of lines, answers lookups from it and writes it back. Parse
 * splits the text and ParseLine marks each line as a section header, a key or plain text, always
 * keeping the stored text. Lookups and SetValue find their range through SectionBody, and Text
 * joins the lines again, so what was not understood is still written out. The free functions at
 * the end add trimming, number parsing and defaults on top of RawValue and SetValue.
 */
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "vexel/IniDocument.h"

namespace vexel::platform {

namespace {

constexpr size_t npos = std::string::npos;

// Folds only A to Z, whatever the locale: "Port" equals "PORT", while letters outside ASCII must
// match byte for byte.
bool EqualNames(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The result points into the argument's characters and must not outlive them.
std::string_view Trim(std::string_view text) {
    const char* blanks = " \t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The whole trimmed text has to be a number: " 42 " gives 42, while "12x", "+5", an empty value
// and one too large for int give nothing, so the callers fall back to their default.
std::optional<int> ParseInteger(const std::optional<std::string>& raw) {
    if (!raw) return std::nullopt;
    const std::string_view text = Trim(*raw);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

IniDocument::Line IniDocument::ParseLine(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view body = Trim(line.text);
    if (body.empty() || body.front() == ';' || body.front() == '#') return line;
    if (body.front() == '[') {
        const size_t close = body.find(']');
        if (close != npos) {
            line.isSection = true;
            // Text after the bracket is ignored, so "[net] x" opens the section "net".
            line.section = std::string(Trim(body.substr(1, close - 1)));
        }
        // A line with "[" but no "]" stays plain text, even if it contains "=".
        return line;
    }
    // Searched in the stored text, not the trimmed one, because valueStart is an offset into the
    // former. For "  a = b=c" the sign is at 4, the key is "a" and the value, from 5 on, is "
    // b=c".
    const size_t equals = line.text.find('=');
    if (equals == npos) return line;
    const std::string_view key = Trim(std::string_view(line.text).substr(0, equals));
    if (key.empty()) return line;
    line.isKey = true;
    line.key = std::string(key);
    line.valueStart = equals + 1;
    return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    // The mark is not kept, so Text() gives the text without it. Left in, it would hide a section
    // header on the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
    // The first line end decides for the whole document; a text that mixes both kinds is written
    // back with one. Without any, the default stays.
    const size_t firstNewline = text.find('\n');
    if (firstNewline != npos)
        doc.lineEnd_ = (firstNewline > 0 && text[firstNewline - 1] == '\r') ? "\r\n" : "\n";
    doc.endsWithLineEnd_ = text.empty() || text.back() == '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        doc.lines_.push_back(ParseLine(std::string(raw)));
        // Steps over the newline, so "a\n" gives one line and not a second empty one;
        // endsWithLineEnd_ remembers the final newline instead.
        start = end + 1;
    }
    return doc;
}

IniDocument IniDocument::Load(const std::filesystem::path& file) {
    // Read through the C library: the settings are read at start, and the stream library would
    // set up its locales for them first.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                             &std::fclose);
    if (!in) {
        // Saved at once, since the check for existence may change errno.
        const int error = errno;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) return {};
        throw std::system_error(error ? error : EIO, std::generic_category(), file.string());
    }
    std::string content;
    char buffer[8192];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) content.append(buffer, n);
    // fread returns 0 both at the end and on an error; without this check a half-read file would
    // pass as the complete settings.
    if (std::ferror(in.get())) throw std::system_error(EIO, std::generic_category(), file.string());
    return Parse(content);
}

std::pair<size_t, size_t> IniDocument::SectionBody(std::string_view section) const {
    size_t i = 0;
    while (i < lines_.size() && !(lines_[i].isSection && EqualNames(lines_[i].section, section)))
        ++i;
    if (i == lines_.size()) return {npos, npos};
    size_t end = i + 1;
    while (end < lines_.size() && !lines_[end].isSection) ++end;
    return {i + 1, end};
}

bool IniDocument::HasSection(std::string_view section) const {
    return SectionBody(section).first != npos;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const auto [first, end] = SectionBody(section);
    if (first == npos) return keys;
    for (size_t i = first; i < end; ++i) {
        if (!lines_[i].isKey) continue;
        bool seen = false;
        // A repeated key is listed once, in the spelling of its first appearance.
        for (const auto& k : keys) seen = seen || EqualNames(k, lines_[i].key);
        if (!seen) keys.push_back(lines_[i].key);
    }
    return keys;
}

std::optional<std::string> IniDocument::RawValue(std::string_view section,
                                                 std::string_view key) const {
    const auto [first, end] = SectionBody(section);
    if (first == npos) return std::nullopt;
    for (size_t i = first; i < end; ++i)
        if (lines_[i].isKey && EqualNames(lines_[i].key, key))
            return lines_[i].text.substr(lines_[i].valueStart);
    return std::nullopt;
}

// Changes the first matching key, the same one RawValue reads, so a value written is the value
// read back.
void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    auto [first, end] = SectionBody(section);
    // A missing section is added at the end of the document with the key as its only line.
    if (first == npos) {
        std::string header = "[";
        header.append(section).append("]");
        lines_.push_back(ParseLine(header));
        lines_.push_back(ParseLine(std::string(key) + "=" + std::string(value)));
        return;
    }
    for (size_t i = first; i < end; ++i) {
        if (lines_[i].isKey && EqualNames(lines_[i].key, key)) {
            // The text up to and including "=" stays, so valueStart remains right. Blanks after
            // the sign belong to the old value: "Port = 80" set to "90" becomes "Port =90".
            lines_[i].text = lines_[i].text.substr(0, lines_[i].valueStart) + std::string(value);
            return;
        }
    }
    // After the section's last key, so trailing comments and blank lines stay below it.
    size_t insertAt = first;
    // With keys at 4 and 5 and a blank line at 6 the new line goes in at 6. A section without keys
    // gets it directly below its header.
    for (size_t i = first; i < end; ++i)
        if (lines_[i].isKey) insertAt = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  ParseLine(std::string(key) + "=" + std::string(value)));
}

std::string IniDocument::Text() const {
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i].text;
        // Only the last line depends on the flag, so a text that came without a final newline is
        // returned without one.
        if (i + 1 < lines_.size() || endsWithLineEnd_) text += lineEnd_;
    }
    return text;
}

void IniDocument::Save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(errno ? errno : EIO, std::generic_category(), file.string());
    const std::string text = Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered data may reach the file only here, so the stream is checked after closing.
    out.close();
    if (!out) throw std::system_error(EIO, std::generic_category(), file.string());
}

std::string ReadString(const IniDocument& ini, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
    const auto raw = ini.RawValue(section, key);
    // A key that is present but empty gives an empty string, not the default. The copy is needed
    // because the trimmed view points into raw.
    return std::string(raw ? Trim(*raw) : defaultValue);
}

int ReadInteger(const IniDocument& ini, std::string_view section, std::string_view key,
                int defaultValue) {
    return ParseInteger(ini.RawValue(section, key)).value_or(defaultValue);
}

bool ReadBool(const IniDocument& ini, std::string_view section, std::string_view key,
              bool defaultValue) {
    const auto value = ParseInteger(ini.RawValue(section, key));
    return value ? *value != 0 : defaultValue;
}

// The value is stored as given, but ReadString trims it, so blanks at its ends do not come back.
void WriteString(IniDocument& ini, std::string_view section, std::string_view key,
                 std::string_view value) {
    ini.SetValue(section, key, value);
}

void WriteInteger(IniDocument& ini, std::string_view section, std::string_view key, int value) {
    ini.SetValue(section, key, std::to_string(value));
}

void WriteBool(IniDocument& ini, std::string_view section, std::string_view key, bool value) {
    ini.SetValue(section, key, value ? "1" : "0");
}

}  // namespace vexel::platform
