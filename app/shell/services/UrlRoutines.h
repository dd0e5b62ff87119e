// Address routines for downloads and the address dialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexel::shell {

// Accepts what the program treats as a web address: no blank or control character, no "..",
// no final "."; a "www." start or an "http://" anywhere; or an "https://" in a text of more
// than 10 characters whose first "." stands after position 7.
bool IsValidURL(std::string_view text);

// The text after the last "/"; the whole text without one.
std::string LastURLSegment(std::string_view text);

// Replaces *list with the "&"-separated pieces of query; nothing when list is null.
void SplitQueryParams(std::string_view query, std::vector<std::string>* list);

// queryPos := 1-based position of the first "?", 0 when none; the pieces after it go to *list.
void ParseURLQuery(std::string_view url, std::vector<std::string>* list, int& queryPos);

// The file name an address points to, without query and fragment; namePos is the 1-based
// position where it starts. Scheme and host alone give the host; a text without "/" gives "".
std::string ExtractURLFileName(std::string_view url, int& namePos);
std::string ExtractURLFileName(std::string_view url);

}  // namespace vexel::shell
