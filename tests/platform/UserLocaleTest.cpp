/*
 * Checks which locale variable decides the user's language, and how its value becomes a tag such
 * as "pt-BR" and a code such as "pt". Each case sets the process environment through a guard
 * object, asks both functions and lets the guard restore the old values before the next case.
 */
#include "platform/services/UserLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets the three locale variables for one case and puts back what was there.
class LocaleVariables {
public:
    LocaleVariables(const char* all, const char* messages, const char* lang) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied at once, since the pointer from getenv may not survive a later
            // setenv. Presence is kept apart from the text because an empty variable and an unset
            // one must be restored differently.
            mSaved.push_back({name, value ? value : "", value != nullptr});
        }
        Set("LC_ALL", all);
        Set("LC_MESSAGES", messages);
        Set("LANG", lang);
    }
    ~LocaleVariables() {
        for (const Saved& saved : mSaved) Set(saved.name, saved.present ? saved.value.c_str() : nullptr);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    struct Saved {
        // Points at a literal from kNames, so it outlives the record.
        const char* name;
        std::string value;
        bool present;
    };
    std::vector<Saved> mSaved;
};

TEST(UserLocale, TheFirstVariableSetDecidesTheTagAndTheCode) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* tag;
        const char* code;
    };
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr-FR", "fr"},
        {nullptr, nullptr, "pt_BR@euro", "pt-BR", "pt"},
        {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", "de-DE", "de"},
        {"ja_JP.UTF-8", "de_DE", "fr_FR", "ja-JP", "ja"},
        {"", "", "nb", "nb", "nb"},             // an empty variable counts as unset
        {"C", nullptr, "fr_FR.UTF-8", "en", "en"},  // C and POSIX are English, and they decide
        {nullptr, nullptr, "POSIX", "en", "en"},
        {nullptr, nullptr, "C.UTF-8", "en", "en"},
        {nullptr, nullptr, nullptr, "en", "en"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop only; its destructor runs before the next case saves the
        // environment again.
        LocaleVariables set(c.all, c.messages, c.lang);
        EXPECT_EQ(UserLanguageTag(), c.tag) << (c.lang ? c.lang : "(none)");
        EXPECT_EQ(UserLanguageCode(), c.code) << (c.lang ? c.lang : "(none)");
    }
}

}  // namespace
