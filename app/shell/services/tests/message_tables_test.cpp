/*
 * Checks the English and Italian message tables at two levels: the embedded text as an INI
 * document, and the lists that LoadLocalize and ParseMessageTables make of it. Messages are looked
 * up by number, so both languages need the same keys and lengths, and some numbers are tied to
 * exact texts. The last two tests feed in small tables of their own to show what happens when keys
 * are missing.
 */
#include <gtest/gtest.h>

#include "MessageTables.h"
#include "vexel/IniDocument.h"

namespace vexel::shell {
namespace {

constexpr const char* kSections[] = {"Errors", "Warnings", "Info", "ToolTips", "X509", "Buttons"};

// The keys must be exactly 0 to count - 1 in that order, so a gap, a duplicate or a swapped entry
// fails at its position. A message added to one language needs its twin in the other and a new
// count here.
TEST(MessageTables, BothTablesHaveTheSameKeysWithoutGapsOrEmptyTexts) {
    const auto english = platform::IniDocument::Parse(EmbeddedTableText("EN"));
    const auto italian = platform::IniDocument::Parse(EmbeddedTableText("IT"));
    const std::pair<const char*, size_t> counts[] = {{"Errors", 36}, {"Warnings", 14},
                                                     {"Info", 62},   {"ToolTips", 22},
                                                     {"X509", 10},   {"Buttons", 3}};
    for (const auto& [section, count] : counts) {
        for (const auto* table : {&english, &italian}) {
            const auto keys = table->Keys(section);
            // Stops the test on a wrong count, as the loop below would index past the end of a
            // shorter list.
            ASSERT_EQ(keys.size(), count) << section;
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(keys[i], std::to_string(i)) << section;
                const auto text = table->RawValue(section, keys[i]);
                ASSERT_TRUE(text);
                EXPECT_FALSE(text->empty()) << section << " " << i;
                // A carriage return found here would mean that a CR LF line end had become part of
                // the message.
                EXPECT_EQ(text->find('\r'), std::string::npos);
            }
        }
    }
    for (const char* section : kSections) EXPECT_TRUE(english.HasSection(section));
}

TEST(MessageTables, EnglishAndItalianListsHaveEqualLengths) {
    const MessageTables en = LoadLocalize("EN");
    const MessageTables it = LoadLocalize("IT");
    EXPECT_EQ(en.ErrorsList.size(), 36u);
    EXPECT_EQ(en.InfoList.size(), 62u);
    EXPECT_EQ(en.WarningsList.size(), 14u);
    EXPECT_EQ(en.X509List.size(), 10u);
    EXPECT_EQ(it.ErrorsList.size(), en.ErrorsList.size());
    EXPECT_EQ(it.InfoList.size(), en.InfoList.size());
    EXPECT_EQ(it.WarningsList.size(), en.WarningsList.size());
    EXPECT_EQ(it.X509List.size(), en.X509List.size());
    EXPECT_EQ(it.ToolTips.size(), 22u);
    EXPECT_EQ(it.Buttons.size(), 3u);
}

// Nothing is trimmed or unescaped: closing spaces, doubled ampersands and doubled apostrophes stay
// as they are in the table.
TEST(MessageTables, TextsAreTakenAsTheyStand) {
    const MessageTables en = LoadLocalize("EN");
    EXPECT_EQ(en.ErrorsList[33], "Error 33: CodeType = ");
    EXPECT_EQ(en.InfoList[46], "Chosen directory = ");
    EXPECT_EQ(en.InfoList[28], "Info && Certificate Details");
    EXPECT_EQ(en.WarningsList[12],
              "Warning 12: Are you using a WIA driver, the 'application may not function "
              "correctly!");
    EXPECT_EQ(en.X509List[9], "Digital signature algorithm:");
    EXPECT_EQ(en.ToolTips[11], "Operational information");
    EXPECT_EQ(en.Buttons, (std::vector<std::string>{"Save all", "Save p7m", "Save data"}));
    // #13#10 is kept as six plain characters; the loader does not turn it into a line break.
    EXPECT_NE(en.InfoList[47].find("deprecated.#13#10Download"), std::string::npos);

    const MessageTables it = LoadLocalize("IT");
    EXPECT_EQ(it.ErrorsList[3],
              "Errore 3: Errore nella decodifica Vexel tag. Ritentare l'acquisizione!");
    // The escapes are the UTF-8 bytes of an accented letter. A hex escape swallows any hex digits
    // right after it, so split the literal if a letter from a to f would follow directly.
    EXPECT_EQ(it.ErrorsList[19],
              "Errore 19: Fattore di campionamento errato. L'immagine \xC3\xA8 stata campionata "
              "a x");
    EXPECT_EQ(it.WarningsList[10],
              "Attenzione 10: Attenzione! E''gi\xC3\xA0 attiva un''istanza del DecoderVexel.");
    EXPECT_EQ(it.InfoList[3], "Decodifica del karvo...");
    EXPECT_EQ(it.InfoList[8], "Il karvo digitale \xC3\xA9 stato decodificato con successo.");
    EXPECT_EQ(it.InfoList[51], "Acquisiti N ");
    EXPECT_EQ(it.InfoList[52], "Su un totale di");
    // The leading space belongs to the text and must survive loading.
    EXPECT_EQ(it.InfoList[53], " karvi");
    EXPECT_EQ(it.InfoList[54], "Karvi acquisiti");
    EXPECT_EQ(it.InfoList[55], "Acquisire il successivo Karvo.");
    EXPECT_EQ(it.ToolTips[12], "Dati firmati");
    EXPECT_EQ(it.Buttons, (std::vector<std::string>{"Salva tutto", "Salva p7m", "Salva dati"}));
    // rfind with position 0 can match only at the start, so each message has to begin with its own
    // index.
    for (size_t i = 0; i < it.ErrorsList.size(); ++i)
        EXPECT_EQ(it.ErrorsList[i].rfind("Errore " + std::to_string(i) + ":", 0), 0u) << i;
    for (size_t i = 0; i < it.WarningsList.size(); ++i)
        EXPECT_EQ(it.WarningsList[i].rfind("Attenzione " + std::to_string(i) + ":", 0), 0u) << i;
}

// Any other value, even lower-case "it", falls back to English. The last check makes sure that the
// two tables differ, without which the first two would prove nothing.
TEST(MessageTables, OnlyExactlyITSelectsItalian) {
    EXPECT_EQ(LoadLocalize("it").ErrorsList[0], LoadLocalize("EN").ErrorsList[0]);
    EXPECT_EQ(LoadLocalize("").ErrorsList[0], LoadLocalize("EN").ErrorsList[0]);
    EXPECT_NE(LoadLocalize("IT").ErrorsList[0], LoadLocalize("EN").ErrorsList[0]);
}

// The loop writes keys 0 to 62 without 5, which is 62 keys, so the list covers 0 to 61. Number 5
// gets the filler text, and key 62 exists but is never reached.
TEST(MessageTables, TheKeyCountDecidesHowFarAListGoes) {
    std::string info = "[Info]\n";
    for (int i = 0; i <= 62; ++i)
        if (i != 5) info += std::to_string(i) + "=text " + std::to_string(i) + "\n";
    const MessageTables tables = ParseMessageTables(info + "[Errors]\n1=only one\n");
    ASSERT_EQ(tables.InfoList.size(), 62u);
    EXPECT_EQ(tables.InfoList[4], "text 4");
    EXPECT_EQ(tables.InfoList[5], "Info ??.");
    EXPECT_EQ(tables.InfoList[61], "text 61");
    // One key gives a list of length 1, so only key 0 is asked for; it is missing, and the entry
    // "1" is not used.
    EXPECT_EQ(tables.ErrorsList, std::vector<std::string>{"Error 18."});
    EXPECT_TRUE(tables.WarningsList.empty());
    // A missing section leaves an empty list, and Text throws instead of returning a filler.
    EXPECT_THROW(tables.Text(MessageTable::Warnings, 0), std::out_of_range);
}

// Unlike the message lists, these two do not shrink with the number of keys: one given caption
// still leaves number 19 filled, and one given button still leaves three.
TEST(MessageTables, MissingCaptionsAndButtonsTakeTheirDefaults) {
    const MessageTables tables =
        ParseMessageTables("[ToolTips]\n0=Mine\n[Buttons]\n1=Keep envelope\n");
    EXPECT_EQ(tables.ToolTips[0], "Mine");
    EXPECT_EQ(tables.ToolTips[1], "Scan & Decode tag...");
    EXPECT_EQ(tables.ToolTips[11], "Info && Log");
    EXPECT_EQ(tables.ToolTips[19], "Save file..");
    EXPECT_EQ(tables.Buttons, (std::vector<std::string>{"Save all", "Keep envelope", "Save data"}));
}

}  // namespace
}  // namespace vexel::shell
