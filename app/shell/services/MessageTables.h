// The message tables of the chosen language: every text the program shows, by table and index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexel::shell {

enum class MessageTable { Errors, Info, Warnings, X509 };

struct MessageTables {
    std::vector<std::string> ErrorsList;
    std::vector<std::string> InfoList;
    std::vector<std::string> WarningsList;
    std::vector<std::string> X509List;
    // Hints and captions of the main window by key 0 to 21, defaults filled in for missing keys.
    std::vector<std::string> ToolTips;
    // The three save modes, in their order.
    std::vector<std::string> Buttons;

    const std::vector<std::string>& List(MessageTable table) const;
    // Entry index of a table; throws std::out_of_range beyond the loaded entries.
    const std::string& Text(MessageTable table, int index) const;
};

// Builds the tables from the embedded table of the language: "IT" exactly selects Italian,
// anything else English.
MessageTables LoadLocalize(std::string_view lang);

// Builds the tables from the text of a table in ini syntax.
MessageTables ParseMessageTables(std::string_view tableText);

// The embedded tables as they are stored (UTF-8, ini syntax).
std::string_view EmbeddedTableText(std::string_view lang);

}  // namespace vexel::shell
