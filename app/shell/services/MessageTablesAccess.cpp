/*
 * Gives checked access to the message lists: Text picks a list through List and then tests the
 * index.
 */
#include <stdexcept>
#include <string>

#include "MessageTables.h"

namespace vexel::shell {

const std::vector<std::string>& MessageTables::List(MessageTable table) const {
    switch (table) {
        case MessageTable::Errors:
            return ErrorsList;
        case MessageTable::Info:
            return InfoList;
        case MessageTable::Warnings:
            return WarningsList;
        case MessageTable::X509:
            return X509List;
    }
    // Reached only by a value cast from outside the enumerators.
    throw std::invalid_argument("unknown message table");
}

const std::string& MessageTables::Text(MessageTable table, int index) const {
    const auto& list = List(table);
    // With 5 entries, 0 to 4 pass and 5 throws; an empty list throws for every index.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("message table index " + std::to_string(index));
    return list[static_cast<size_t>(index)];
}

}  // namespace vexel::shell
