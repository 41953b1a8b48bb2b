#include "userdata/listwindows/ListSearch.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "document/controller/Find.h"
#include "foundation/settings/Preferences.h"

namespace {

std::vector<std::string> Keywords(const unsigned char* inList) {
    std::vector<std::string> words;
    int index = 1;
    std::string word;
    while (Find::GetKeyword(inList, index, word) > 0) words.push_back(word);
    return words;
}

bool Contains(std::string_view inText, std::string_view inWord) {
    if (inWord.empty()) return true;
    if (Preferences::sSearchCase == 0) return inText.find(inWord) != std::string_view::npos;
    const auto lower = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(inText.begin(), inText.end(), inWord.begin(), inWord.end(), lower) != inText.end();
}

// Every AND word is in the text and no NOT word.
bool KeyMatch(std::string_view inText, const std::vector<std::string>& inAnd, const std::vector<std::string>& inNot) {
    for (const std::string& word : inAnd)
        if (!Contains(inText, word)) return false;
    for (const std::string& word : inNot)
        if (Contains(inText, word)) return false;
    return true;
}

}  // namespace

bool ListRowMatches(std::initializer_list<std::string_view> inTexts) {
    const std::vector<std::string> any = Keywords(Preferences::sSearchKeyword);
    const std::vector<std::string> all = Keywords(Preferences::sSearchKeywordAND);
    const std::vector<std::string> none = Keywords(Preferences::sSearchKeywordNOT);
    if (any.empty() && all.empty() && none.empty()) return false;  // nothing asked for finds nothing
    if (!any.empty()) {
        bool found = false;
        for (std::string_view text : inTexts)
            for (const std::string& word : any) found = found || Contains(text, word);
        if (!found) return false;
    }
    for (std::string_view text : inTexts)
        if (!text.empty() && !KeyMatch(text, all, none)) return false;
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
