#include <gtest/gtest.h>

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "tests/foundation/PreferencesTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace PreferencesTestSupport;

namespace {

// Sets LANG (and clears the variables that win over it) for one test.
class Locale {
public:
    explicit Locale(const char* lang) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            mSaved.push_back({name, value ? value : "", value != nullptr});
            unsetenv(name);
        }
        setenv("LANG", lang, 1);
    }
    ~Locale() {
        for (const Saved& saved : mSaved) {
            if (saved.present)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool present;
    };
    std::vector<Saved> mSaved;
};

}  // namespace

TEST(PreferencesDefaults, LanguageFollowsTheSystemLanguage) {
    struct LanguageCase {
        const char* lang;
        UInt8 language;
        UInt16 filterLanguage;
    };
    const LanguageCase cases[] = {
        {"de_DE.UTF-8", 1, 1}, {"en_GB.UTF-8", 2, 0},  {"fr_FR", 3, 2},        {"es_ES.UTF-8", 4, 3},
        {"da_DK", 8, 3},       {"nb_NO.UTF-8", 10, 3}, {"ja_JP.UTF-8", 15, 3}, {"C", 2, 0},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.lang);
        Locale locale(c.lang);
        Preferences::SetDefaultLanguage();
        EXPECT_EQ(Preferences::sLanguage, c.language);
        EXPECT_EQ(Preferences::sFilterManagerDefaultLanguage, c.filterLanguage);
    }
}

TEST_F(PreferencesProfile, InitializeTakesTheProgramsListsAndFolders) {
    Preferences::Initialize();
    EXPECT_STREQ(Preferences::HomePage(), "about:blank");
    ASSERT_NE(Preferences::SearchPage(), nullptr);
    EXPECT_STREQ(Preferences::HelpPage(), "help:introduction");
    // Three strings per engine, read until an empty name.
    EXPECT_EQ(Preferences::sInternetSearch.Count() % 3, 0);
    EXPECT_GE(Preferences::sInternetSearch.Count(), 3);
    for (char* pattern : {Preferences::sDownloadEx1Edit, Preferences::sDownloadEx6Edit}) EXPECT_NE(pattern, nullptr);
    EXPECT_STREQ(Preferences::sSourceFont, "DejaVu Sans Mono");
    EXPECT_NE(Preferences::sFontSIndex, 0);
    EXPECT_NE(Preferences::sFontSIndex, Preferences::sFontTTIndex);
    // The folders stay inside the test profile.
    EXPECT_EQ(Preferences::sDownloadPath.GetPath().rfind(mProfile, 0), 0u);
    EXPECT_TRUE(FSpIsFolder(Preferences::sDownloadPath));
    EXPECT_EQ(Preferences::sCachePath.GetPath().rfind(mProfile, 0), 0u);
    EXPECT_EQ(Preferences::sProtocolFilePath.GetName(), "traffic.log");
    EXPECT_EQ(Preferences::sBrowserIcon[0], 13);

    // The font families survive a save and load by name.
    const SInt16 monospace = Preferences::sFontTTIndex;
    const std::string bytes = Preferences::SaveToBytes();
    Preferences::sFontTTIndex = 0;
    Preferences::LoadFromBytes(bytes);
    EXPECT_EQ(Preferences::sFontTTIndex, monospace);
}

TEST_F(PreferencesProfile, AnUnusableDownloadFolderFallsBackToTheDesktop) {
    // A folder cannot be made below a plain file.
    const std::string file = mProfile + "/plain-file";
    std::ofstream(file) << "x";
    Preferences::sDownloadPath = FSSpec(file + "/downloads");
    Preferences::CheckDownloadFolder();
    EXPECT_EQ(Preferences::sDownloadPath.GetName(), "Desktop");
    EXPECT_TRUE(FSpIsFolder(Preferences::sDownloadPath));
}

TEST_F(PreferencesProfile, PagesAnswerNullForTheSystemsValueAndForEmptyText) {
    std::free(Preferences::sHomePage);
    Preferences::sHomePage = strdup("\x01");  // the system's home page: none on this platform
    EXPECT_EQ(Preferences::HomePage(), nullptr);
    Preferences::LoadFromBytes(MakeRecord("Home", "") + MakeRecord("Srch", PString("https://find.example/")));
    EXPECT_EQ(Preferences::sHomePage, nullptr);  // an empty stored page is absent
    EXPECT_EQ(Preferences::HomePage(), nullptr);
    EXPECT_STREQ(Preferences::SearchPage(), "https://find.example/");
}

TEST_F(PreferencesProfile, OfflineAndTintFollowTheirSwitches) {
    Preferences::sSecureLinkPrefetch = 0;
    Preferences::sPrefetch = 1;
    Preferences::GoOffline(1);
    EXPECT_EQ(Preferences::sOfflineMode, 1);
    EXPECT_EQ(Preferences::sPrefetch, 0);

    Preferences::sToolbarColor = 1;
    Preferences::SetToolbarColor(0);
    // Preset 1 is 102 153 204, each byte doubled into 16 bits, then lightened halfway to white.
    EXPECT_EQ(Preferences::sEasterEggColor,
              (RGBColor{0x6666 + (65535 - 0x6666) / 2, 0x9999 + (65535 - 0x9999) / 2, 0xCCCC + (65535 - 0xCCCC) / 2}));
    const RGBColor before = Preferences::sEasterEggColor;
    Preferences::sToolbarColor = 200;  // beyond the presets: nothing changes
    Preferences::SetToolbarColor(0);
    EXPECT_EQ(Preferences::sEasterEggColor, before);
    Preferences::SetToolbarColor(1);  // asked, but no application runs the colour picker
    EXPECT_EQ(Preferences::sEasterEggColor, before);

    // After loading, the preset is computed and set back to 0; starting offline wins.
    Preferences::LoadFromBytes(MakeRecord("TbCo", "\x01") + MakeRecord("OfSs", "\x01") +
                               MakeRecord("OffM", std::string(1, '\0')));
    EXPECT_EQ(Preferences::sToolbarColor, 0);
    EXPECT_EQ(Preferences::sOfflineMode, 1);
}

TEST(PrefsRecords, APerSiteCopyOfTheNetworkRecordOwnsItsUserAgent) {
    PrefsNetwork global;
    global.mIdentity = 4;
    global.mUserAgent = strdup("Agent/1");
    PrefsNetwork copy;
    CopyPrefsNetwork(global, copy);
    FreePrefsNetwork(global);  // the copy's text stays valid
    EXPECT_EQ(copy.mIdentity, 4);
    EXPECT_STREQ(copy.mUserAgent, "Agent/1");
    CopyPrefsNetwork(copy, copy);  // copying onto itself keeps the text
    EXPECT_STREQ(copy.mUserAgent, "Agent/1");
    FreePrefsNetwork(copy);
    EXPECT_EQ(copy.mUserAgent, nullptr);
}

TEST_F(PreferencesProfile, TheDefaultEncodingGoesToTheDecoderAfterLoading) {
    Preferences::LoadFromBytes(MakeRecord("FenD", "\x05"));
    EXPECT_EQ(UnicodeText::sDefaultEncoding, 5);
    Preferences::LoadFromBytes(MakeRecord("FenD", std::string(1, '\0')));
    EXPECT_EQ(UnicodeText::sDefaultEncoding, 0);  // the Japanese guess reads it: leave it as found
}
