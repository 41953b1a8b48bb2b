/*
 * Takes the language from the first locale variable that is not empty: "pt_BR.UTF-8" is cut at the
 * dot to give "pt-BR", and the code is "pt".
 */
#include "platform/services/UserLocale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

std::string UserLanguageTag() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0) continue;
        std::string tag(value, std::strcspn(value, ".@"));
        // Ends the search: a later variable is not asked.
        if (tag.empty() || tag == "C" || tag == "POSIX") break;
        std::replace(tag.begin(), tag.end(), '_', '-');
        return tag;
    }
    return "en";
}

std::string UserLanguageCode() {
    const std::string tag = UserLanguageTag();
    return tag.substr(0, tag.find('-'));
}
