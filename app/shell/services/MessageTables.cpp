/*
 * Turns the embedded ini texts into the lists of MessageTables. The four message lists are as long
 * as their sections, while tooltips and buttons have a fixed length with a default for each key.
 * LoadLocalize picks the language, parses its table on first use and afterwards copies the kept
 * result.
 */
#include "MessageTables.h"

#include <array>
#include <stdexcept>
#include <string>

#include "vexel/IniDocument.h"

namespace vexel::shell {

namespace embedded {
// extern is needed because a const at namespace scope is otherwise local to its source file; these
// lines only declare the texts.
extern const std::string_view english_table;
extern const std::string_view italian_table;
}  // namespace embedded

namespace {

// Hints and captions when a key of [ToolTips] is missing, by key.
constexpr std::array<std::string_view, 22> kToolTipDefaults = {
    "Preview...",
    "Scan & Decode tag...",
    "Delete...",
    "About...",
    "Print...",
    "Preview",
    "Document Viewer",
    "Document Viewer",
    "Load image...",
    "Help...",
    "Load from Clipboard...",
    "Info && Log",
    "Dati firmati",
    "Scans and decodes digital automatic stamp...",
    "Manual scan",
    "Autoscan",
    "Cancel",
    "Load files",
    "Print",
    "Save file..",
    "Saved decoded content digital stamp...",
    "Options/Help",
};

// The position is the key in [Buttons] and matches kSaveAll, kSaveP7m and kSaveData, so the order
// must stay.
constexpr std::array<std::string_view, 3> kButtonDefaults = {"Save all", "Save p7m", "Save data"};

// The section's key count decides how far the list goes; a key missing inside that range reads
// as the default text.
std::vector<std::string> CountedList(const platform::IniDocument& ini, std::string_view section,
                                     std::string_view missing) {
    // Keys are counted, not read: a section with keys 0, 1 and 5 gives three entries, where entry
    // 2 is the default text and key 5 is never looked up.
    const size_t count = ini.Keys(section).size();
    std::vector<std::string> list;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto value = ini.RawValue(section, std::to_string(i));
        list.emplace_back(value ? *value : std::string(missing));
    }
    return list;
}

// The defaults array sets the length, so keys from N upwards are ignored and a missing section
// still gives a full list. A key that is present but empty keeps its empty value.
template <size_t N>
std::vector<std::string> KeyedList(const platform::IniDocument& ini, std::string_view section,
                                   const std::array<std::string_view, N>& defaults) {
    std::vector<std::string> list;
    for (size_t i = 0; i < N; ++i) {
        const auto value = ini.RawValue(section, std::to_string(i));
        list.emplace_back(value ? *value : std::string(defaults[i]));
    }
    return list;
}

}  // namespace

// The comparison is exact: "it" gets the English table, as does an empty language.
std::string_view EmbeddedTableText(std::string_view lang) {
    return lang == "IT" ? embedded::italian_table : embedded::english_table;
}

MessageTables ParseMessageTables(std::string_view tableText) {
    const auto ini = platform::IniDocument::Parse(tableText);
    MessageTables tables;
    tables.ErrorsList = CountedList(ini, "Errors", "Error 18.");
    tables.InfoList = CountedList(ini, "Info", "Info ??.");
    tables.WarningsList = CountedList(ini, "Warnings", "Warning 10.");
    tables.X509List = CountedList(ini, "X509", "Warning 10.");
    tables.ToolTips = KeyedList(ini, "ToolTips", kToolTipDefaults);
    tables.Buttons = KeyedList(ini, "Buttons", kButtonDefaults);
    return tables;
}

MessageTables LoadLocalize(std::string_view lang) {
    // The embedded tables never change: each is read once, however often the language is set.
    if (lang == "IT") {
        // Initialised once, even with several threads calling; the return by value gives each
        // caller a copy it may change.
        static const MessageTables italian = ParseMessageTables(embedded::italian_table);
        return italian;
    }
    static const MessageTables english = ParseMessageTables(embedded::english_table);
    return english;
}

}  // namespace vexel::shell
