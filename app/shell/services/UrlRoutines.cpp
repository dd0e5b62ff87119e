/*
 * Decides by plain string searches whether a text counts as a web address, and cuts out its last
 * segment, its query pieces and its file name. ParseURLQuery finds the "?" and hands the rest to
 * SplitQueryParams; the file name is taken from the part before the "?". Positions handed back are
 * 1-based.
 */
#include "UrlRoutines.h"

#include "TextRoutines.h"

namespace vexel::shell {

namespace {
constexpr size_t npos = std::string_view::npos;
}

bool IsValidURL(std::string_view text) {
    const std::string s = LowerAscii(text);
    if (s.size() < 5 || s.back() == '.' || s.find("..") != npos) return false;
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7E) return false;
    if (s.rfind("www.", 0) == 0 || s.find("http://") != npos) return true;
    if (s.find("https://") == npos || s.size() <= 10) return false;
    const size_t firstDot = s.find('.');
    return firstDot != npos && firstDot + 1 > 7;
}

std::string LastURLSegment(std::string_view text) {
    const size_t slash = text.rfind('/');
    return std::string(slash == npos ? text : text.substr(slash + 1));
}

void SplitQueryParams(std::string_view query, std::vector<std::string>* list) {
    if (!list) return;
    SplitString(*list, query, "&");
}

void ParseURLQuery(std::string_view url, std::vector<std::string>* list, int& queryPos) {
    const size_t question = url.find('?');
    queryPos = question == npos ? 0 : static_cast<int>(question) + 1;
    // Without a "?" the list is not touched, so pieces from an earlier call stay in it.
    if (question != npos) SplitQueryParams(url.substr(question + 1), list);
}

std::string ExtractURLFileName(std::string_view url, int& namePos) {
    std::string name;
    const size_t question = url.find('?');
    if (question == npos) {
        const size_t slash = url.rfind('/');
        namePos = slash == npos ? 1 : static_cast<int>(slash) + 2;
        const size_t scheme = url.find("://");
        const int schemeEnd = (scheme == npos ? 0 : static_cast<int>(scheme) + 1) + 3;
        if (namePos < schemeEnd) return name;
        name = url.substr(static_cast<size_t>(namePos - 1));
    } else {
        const size_t slash = url.substr(0, question).rfind('/');
        const size_t start = slash == npos ? 0 : slash + 1;
        namePos = static_cast<int>(start) + 1;
        name = url.substr(start, question - start);
    }
    if (const size_t hash = name.find('#'); hash != npos) name.erase(hash);
    if (const size_t slash = name.find('/'); slash != npos) name.erase(slash, 1);
    return name;
}

std::string ExtractURLFileName(std::string_view url) {
    int namePos = 0;
    return ExtractURLFileName(url, namePos);
}

}  // namespace vexel::shell
