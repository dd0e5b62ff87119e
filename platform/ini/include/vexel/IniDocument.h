// A profile-style settings text: "[section]" lines, "key=value" lines, anything else kept as it
// stands. Section and key names compare without regard to ASCII case; the first of duplicate
// keys counts. Writing a value changes only its own line (or adds one), so comments, order and
// unknown keys survive a round trip.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexel::platform {

class IniDocument {
  public:
    IniDocument() = default;

    static IniDocument Parse(std::string_view text);
    // The document of a file; an empty document when the file does not exist.
    // Throws std::system_error when an existing file cannot be read.
    static IniDocument Load(const std::filesystem::path& file);

    bool HasSection(std::string_view section) const;
    // Key names of a section in file order, duplicates once.
    std::vector<std::string> Keys(std::string_view section) const;
    // The text after the first "=" exactly as stored (no blanks removed).
    std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;

    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The whole text, lines ended as the original's first line end (CR LF for a new document).
    std::string Text() const;
    // Writes Text() over the file; throws std::system_error on failure.
    void Save(const std::filesystem::path& file) const;

  private:
    struct Line {
        std::string text;       // the line as stored, without its line end
        std::string section;    // for a section header: its name
        std::string key;        // for a key line: its name (blanks removed)
        size_t valueStart = 0;  // for a key line: offset of the value in text
        bool isSection = false;
        bool isKey = false;
    };
    static Line ParseLine(std::string text);
    // Index range [first, end) of a section's body lines; first == npos when missing.
    std::pair<size_t, size_t> SectionBody(std::string_view section) const;

    std::vector<Line> lines_;
    std::string lineEnd_ = "\r\n";
    bool endsWithLineEnd_ = true;
};

// Profile reads: blanks around the value are dropped; a missing key gives the default.
std::string ReadString(const IniDocument& ini, std::string_view section, std::string_view key,
                       std::string_view defaultValue);
// A decimal integer; a missing or non-numeric value gives the default.
int ReadInteger(const IniDocument& ini, std::string_view section, std::string_view key,
                int defaultValue);
// Stored as "1"/"0": any non-zero integer reads true; a non-numeric value gives the default.
bool ReadBool(const IniDocument& ini, std::string_view section, std::string_view key,
              bool defaultValue);

void WriteString(IniDocument& ini, std::string_view section, std::string_view key,
                 std::string_view value);
void WriteInteger(IniDocument& ini, std::string_view section, std::string_view key, int value);
void WriteBool(IniDocument& ini, std::string_view section, std::string_view key, bool value);

}  // namespace vexel::platform
