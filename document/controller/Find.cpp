#include "document/controller/Find.h"

#include <vector>

#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"

namespace {

// The keywords of the settings in UTF-16 (the settings hold them in the system encoding).
std::vector<std::u16string> Keywords() {
    std::vector<std::u16string> out;
    std::string keyword;
    for (int index = 1; Find::GetKeyword(Preferences::sSearchKeyword, index, keyword) > 0;)
        out.push_back(UTF8ToUTF16(keyword));
    return out;
}

// The first occurrence of a keyword in text[start, length); -1 when none.
long Occurrence(const UniChar* text, long length, long start, const std::u16string& keyword) {
    if (start >= length || keyword.empty()) return -1;
    const long at = UnicodeText::Contains(text + start, length - start, reinterpret_cast<const UniChar*>(keyword.c_str()),
                                          Preferences::sSearchCase == 0);
    return at < 0 ? -1 : start + at;
}

}  // namespace

int Find::GetKeyword(const unsigned char* keywords, int& index, std::string& keyword) {
    keyword.clear();
    const int length = keywords != nullptr ? keywords[0] : 0;
    int i = index < 1 ? 1 : index;
    while (i <= length && keywords[i] == ' ') ++i;
    if (i > length) {
        index = i;
        return 0;
    }
    const unsigned char quote = keywords[i];
    if (quote == '"' || quote == '\'') {
        ++i;
        while (i <= length && keywords[i] != quote) keyword.push_back(char(keywords[i++]));
        if (i <= length) ++i;  // past the closing quote
    } else {
        while (i <= length && keywords[i] != ' ') keyword.push_back(char(keywords[i++]));
    }
    index = i;
    return int(keyword.size());
}

bool Find::FindNext(const UniChar* text, long length, long start, long& position, long& hitLength) {
    if (text == nullptr || start < 0) return false;
    bool found = false;
    for (const std::u16string& keyword : Keywords()) {
        const long at = Occurrence(text, length, start, keyword);
        if (at >= 0 && (!found || at < position)) {
            position = at;
            hitLength = long(keyword.size());
            found = true;
        }
    }
    return found;
}

bool Find::FindPrev(const UniChar* text, long length, long start, long& position, long& hitLength) {
    if (text == nullptr || start < 0) return false;
    bool found = false;
    for (const std::u16string& keyword : Keywords()) {
        for (long at = Occurrence(text, length, start, keyword); at >= 0;
             at = Occurrence(text, length, at + 1, keyword)) {
            if (!found || at > position) {
                position = at;
                hitLength = long(keyword.size());
                found = true;
            }
        }
    }
    return found;
}
