/*
 * Tests a list row against the find settings, read afresh from Preferences on each call. The plain
 * keywords are tried over the row's texts together, and the AND and NOT words then on each text by
 * itself.
 */
#include "userdata/listwindows/ListSearch.h"

#include <cctype>
#include <string>

#include "document/controller/Find.h"
#include "foundation/settings/Preferences.h"

namespace {

// One successful read from the start of the list is enough to show that it holds a keyword.
bool HasKeyword(const unsigned char* inList) {
    std::string word;
    int index = 1;
    return Find::GetKeyword(inList, index, word) > 0;
}

}  // namespace

bool ListRowMatches(std::initializer_list<std::string_view> inTexts) {
    const bool exact = Preferences::sSearchCase != 0;
    const bool any = HasKeyword(Preferences::sSearchKeyword);
    if (!any && !HasKeyword(Preferences::sSearchKeywordAND) && !HasKeyword(Preferences::sSearchKeywordNOT))
        return false;  // nothing asked for finds nothing
    const Str255 none = {0};
    if (any) {
        bool found = false;
        for (std::string_view text : inTexts)
            found = found || Find::KeyMatch(text, Preferences::sSearchKeyword, none, none, exact);
        if (!found) return false;
    }
    // Empty texts are passed over, since one could hold no AND word and would fail the whole row.
    for (std::string_view text : inTexts)
        if (!text.empty() &&
            !Find::KeyMatch(text, none, Preferences::sSearchKeywordAND, Preferences::sSearchKeywordNOT, exact))
            return false;
    return true;
}

bool IsFileURL(std::string_view inURL) {
    constexpr std::string_view kFile = "file:";
    if (inURL.size() < kFile.size()) return false;
    for (size_t i = 0; i < kFile.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(inURL[i])) != kFile[i]) return false;
    return true;
}

bool ListSearchHasWordLists() {
    return Preferences::sSearchKeywordAND[0] != 0 || Preferences::sSearchKeywordNOT[0] != 0;
}
