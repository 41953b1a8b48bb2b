#include <gtest/gtest.h>

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/FSSpec.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/DebugOutput.h"
#include "tests/foundation/PreferencesTestSupport.h"
#include "tests/support/StoreReports.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <sys/resource.h>

using namespace PreferencesTestSupport;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Settings away from their defaults in every encoding, so that a round trip shows them.
void ChangeSettingsOfEveryEncoding(const FSSpec& folder) {
    Preferences::sDisplay.mUnderlineLinks = 0;
    Preferences::sCompatibility.mComP = 1;
    Preferences::sScript.mVersionThird = 0x31323334;  // "12.34"
    Preferences::sCacheSize = 1234567;
    Preferences::sLastUpdateCheck = 0xF0000001;
    Preferences::sHTMLLinkCol = {1, 2, 3};
    Preferences::sDPICorrection = 1.25f;
    Preferences::sCookiePathWidth = -42;
    Preferences::sMaxErrors = 65535;
    std::free(Preferences::sAutoProxy);
    Preferences::sAutoProxy = strdup("http://proxy.example/proxy.pac");
    std::free(Preferences::sNetwork.mUserAgent);
    Preferences::sNetwork.mUserAgent = strdup("Custom/1.0");
    Preferences::sURLAutoCompleteFirst[0] = 2;
    Preferences::sURLAutoCompleteFirst[1] = 'w';
    Preferences::sURLAutoCompleteFirst[2] = 'x';
    Preferences::sCachePath = folder;
}

}  // namespace

TEST_F(PreferencesProfile, LoadThenSaveGivesTheSameBytes) {
    FillEveryListWithOneEntry();
    ChangeSettingsOfEveryEncoding(MakeFolder("cache"));
    ASSERT_EQ(Preferences::Save(), noErr);
    const std::string path = mProfile + "/config/tolm/settings";
    const std::string first = ReadFile(path);
    ASSERT_FALSE(first.empty());

    Preferences::Finalize();
    Preferences::sCacheSize = 1;
    Preferences::Load();
    EXPECT_EQ(Preferences::sCacheSize, 1234567);
    ASSERT_EQ(Preferences::Save(), noErr);
    EXPECT_EQ(Hex(ReadFile(path)), Hex(first));
    EXPECT_FALSE(Preferences::IsDirty());
}

TEST_F(PreferencesProfile, RecordsHaveTheirStoredLayout) {
    struct LayoutCase {
        const char* key;
        std::function<void()> set;
        const char* hex;  // the whole record
    };
    const LayoutCase cases[] = {
        {"Tabs", [] { Preferences::sUseTabs = 1; },
         "546162730001"
         "01"},
        {"UauS", [] { std::memcpy(Preferences::sURLAutoCompleteFirst, "\x03www", 4); },
         "556175530004"
         "03777777"},
        {"UauE", [] { Preferences::sURLAutoCompleteLast[0] = 0; }, "556175450000"},  // empty: no value bytes
        {"APrx",
         [] {
             std::free(Preferences::sAutoProxy);
             Preferences::sAutoProxy = nullptr;
         },
         "415072780000"},
        {"ColL",
         [] {
             Preferences::sHTMLLinkCol = {0, 0, 52428};
         },
         "436f6c4c0006"
         "00000000cccc"},
        {"SDPI", [] { Preferences::sDPICorrection = 4.0f / 3.0f; },
         "534450490004"
         "3faaaaab"},
        {"LWCP", [] { Preferences::sCookiePathWidth = -100; },
         "4c5743500002"
         "ff9c"},
        {"CSiz", [] { Preferences::sCacheSize = 31457280; },
         "4353697a0004"
         "01e00000"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.key);
        c.set();
        const std::vector<Record> records = ParseRecords(Preferences::SaveToBytes());
        const Record* record = FindRecord(records, c.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Hex(MakeRecord(c.key, record->value)), c.hex);
    }
}

TEST_F(PreferencesProfile, LongValuesAreCutToTheirFieldAndNoFurther) {
    // A 600-unit UTF-16 keyword is stored as 510 units and the 0 unit.
    std::u16string longKeyword(600, u'k');
    Preferences::sSearchEngineKeywords.Add(reinterpret_cast<UniChar*>(longKeyword.data()), 600);
    // A cstring longer than 255 bytes is cut on a UTF-8 character boundary.
    std::string proxy = "http://" + std::string(247, 'a') + "\xC3\xA9";  // é across bytes 255 and 256
    std::free(Preferences::sAutoProxy);
    Preferences::sAutoProxy = strdup(proxy.c_str());
    const std::vector<Record> records = ParseRecords(Preferences::SaveToBytes());
    EXPECT_EQ(FindRecord(records, "Srck")->value.size(), 1022u);
    EXPECT_EQ(FindRecord(records, "APrx")->value.size(), 255u);  // length byte and 254 bytes
    EXPECT_EQ(uint8_t(FindRecord(records, "APrx")->value[0]), 254);
}

TEST_F(PreferencesProfile, ADamagedRecordInTheMiddleKeepsEveryOtherSetting) {
    FillEveryListWithOneEntry();
    ChangeSettingsOfEveryEncoding(MakeFolder("cache"));
    const std::string good = Preferences::SaveToBytes();
    const std::vector<Record> records = ParseRecords(good);
    const size_t middle = records.size() / 2;

    struct DamageCase {
        const char* name;
        std::string record;
    };
    const DamageCase cases[] = {
        {"a long with a 3-byte value", MakeRecord("CSiz", "\x01\x02\x03")},
        {"a colour with 9 bytes", MakeRecord("ColL", std::string(9, '\x7f'))},
        {"an unknown key of 600 bytes", MakeRecord("Zzzz", std::string(600, 'x'))},
        {"a pstring whose length byte overruns", MakeRecord("UauE",
                                                            "\xff"
                                                            "ab")},
        {"a utf16 value of odd length", MakeRecord("Srck", "\x00\x41\x00")},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged;
        for (size_t i = 0; i < records.size(); ++i) {
            if (i == middle) damaged += c.record;
            damaged += MakeRecord(KeyText(records[i].key), records[i].value);
        }
        Preferences::Finalize();
        Preferences::sCacheSize = 1;
        Preferences::LoadFromBytes(damaged);
        // Every record after the damaged one is read as it was written.
        EXPECT_EQ(Preferences::sCacheSize, 1234567);
        EXPECT_EQ(Preferences::sHTMLLinkCol, (RGBColor{1, 2, 3}));
        EXPECT_EQ(Preferences::sLastUpdateCheck, 0xF0000001u);
        EXPECT_EQ(Preferences::sPlugins.Count(), 1);
        EXPECT_EQ(Preferences::sInternetSearch.Count(), 3);
        EXPECT_EQ(Preferences::sInternetAuth.Count(), 3);
        EXPECT_EQ(Preferences::sCSSPaths.Count(), 1);
        // Saved again, every record but the damaged key's is as it was.
        const OSType damagedKey = ReadBigEndian32(c.record.data());
        std::vector<Record> before, after;
        for (const Record& record : ParseRecords(good))
            if (record.key != damagedKey) before.push_back(record);
        for (const Record& record : ParseRecords(Preferences::SaveToBytes()))
            if (record.key != damagedKey) after.push_back(record);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(KeyText(after[i].key), KeyText(before[i].key));
            EXPECT_EQ(Hex(after[i].value), Hex(before[i].value)) << KeyText(before[i].key);
        }
    }
}

TEST_F(PreferencesProfile, RandomAndTruncatedFilesLoadWithoutHarm) {
    FillEveryListWithOneEntry();
    ChangeSettingsOfEveryEncoding(MakeFolder("cache"));
    const std::string good = Preferences::SaveToBytes();
    // Every cut of a good file: a cut inside a record loses that record and what follows,
    // never what came before.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        Preferences::Finalize();
        Preferences::sCacheSize = 1;
        Preferences::LoadFromBytes(std::string_view(good).substr(0, cut));
        const size_t cacheRecord = good.find("CSiz");
        if (cut >= cacheRecord + 10) {
            EXPECT_EQ(Preferences::sCacheSize, 1234567) << "cut at " << cut;
        }
    }
    // Random bytes, and random bytes with real keys in them: loading never crashes, and what
    // was taken is stable: saving and loading it again gives the same file.
    std::mt19937 random(20261214);  // fixed seed: a failure repeats
    const char* keys[] = {"Auth", "InSr", "KiPw", "FrSU", "FrmU", "BIcn", "FntS", "CPat", "Srck", "PlgS"};
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 2048, '\0');
        for (char& c : bytes) c = char(random());
        for (int k = 0; k < 8 && bytes.size() > 8; ++k)
            bytes.replace(random() % (bytes.size() - 4), 4, keys[random() % std::size(keys)]);
        Preferences::Finalize();
        Preferences::LoadFromBytes(bytes);
        const std::string once = Preferences::SaveToBytes();
        Preferences::Finalize();
        Preferences::LoadFromBytes(once);
        ASSERT_EQ(Hex(Preferences::SaveToBytes()), Hex(once)) << "round " << round;
    }
}

TEST_F(PreferencesProfile, SecretsGoToTheKeychainAndNeverIntoTheFile) {
    FillEveryListWithOneEntry();  // the credential's password is "hunter2-secret"
    // A credential not marked to be remembered (no LF after the password) is not written.
    Preferences::sInternetAuth.Add("once.example");
    Preferences::sInternetAuth.Add("carol\nforget-me");
    Preferences::sInternetAuth.Add("Realm");
    ASSERT_EQ(Preferences::SetKioskPassword("kiosk-secret"), noErr);
    Preferences::FormSpecialDataLoad();
    Preferences::sFormSpecialData = std::string("\0\0\0\x10", 4) + "formpass-secret" + std::string(70000, 'f');
    Preferences::sFormSpecialDataDirty = 1;
    ASSERT_EQ(Preferences::Save(), noErr);

    const std::string file = ReadFile(mProfile + "/config/tolm/settings");
    EXPECT_EQ(file.find("once.example"), std::string::npos);
    for (const char* secret : {"hunter2", "kiosk-secret", "formpass", "pbkdf2", "forget-me"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    const std::vector<Record> records = ParseRecords(file);
    EXPECT_EQ(FindRecord(records, "KiPw")->value, "");  // the record stays, empty
    EXPECT_EQ(FindRecord(records, "FrSU"), nullptr);

    // Read back: the password, the kiosk hash and the whole form contents come from the keychain.
    Preferences::Finalize();
    Preferences::sFormSpecialDataLoaded = 0;
    Preferences::Load();
    ASSERT_EQ(Preferences::sInternetAuth.Count(), 3);
    EXPECT_STREQ(Preferences::sInternetAuth.Get(2), "alice\nhunter2-secret\n");
    EXPECT_TRUE(Preferences::CheckKioskPassword("kiosk-secret"));
    EXPECT_FALSE(Preferences::CheckKioskPassword("kiosk-secreT"));
    EXPECT_FALSE(Preferences::CheckKioskPassword(""));
    Preferences::FormSpecialDataLoad();
    EXPECT_EQ(Preferences::sFormSpecialData.size(), 4u + 15 + 70000);  // whole, not cut at 65000
}

// A keychain that cannot take the secrets: the settings file is saved all the same, the user is
// told once for the same error (the settings are saved after every change), and the secret,
// kept, reaches the keychain at the first save after the way is free.
TEST_F(PreferencesProfile, AKeychainThatTakesNoSecretIsToldOnceAndTheSecretIsKept) {
    StoreReportRecorder told;
    ASSERT_EQ(Preferences::Save(), noErr);
    const std::string keychain = Keychain::GetFilePath();
    std::filesystem::remove_all(keychain);
    std::filesystem::create_directories(keychain + "/in the way");
    Preferences::sInternetAuth.Add("kept.example");
    Preferences::sInternetAuth.Add("dave\nkept-secret\n");
    Preferences::sInternetAuth.Add("Realm");
    EXPECT_NE(Preferences::Save(), noErr);
    const std::string path = mProfile + "/config/tolm/settings";
    EXPECT_NE(ReadFile(path).find("kept.example"), std::string::npos);  // the file went on
    ASSERT_EQ(told.reports.size(), 1u);
    EXPECT_EQ(told.reports[0].kind, StoreReport::Kind::kSecretsNotKept);
    EXPECT_NE(told.texts[0].find("settings were saved in \u201c" + path + "\u201d"), std::string::npos)
        << told.texts[0];
    EXPECT_NE(told.texts[0].find("could not be put in the keychain"), std::string::npos) << told.texts[0];
    EXPECT_NE(Preferences::Save(), noErr);
    EXPECT_EQ(told.reports.size(), 1u) << "the same failure told twice";

    std::filesystem::remove_all(keychain);
    EXPECT_EQ(Preferences::Save(), noErr);
    Preferences::Finalize();
    Preferences::Load();
    ASSERT_EQ(Preferences::sInternetAuth.Count(), 3);
    EXPECT_STREQ(Preferences::sInternetAuth.Get(2), "dave\nkept-secret\n");
    // Once it went through, a new failure is told again.
    std::filesystem::remove_all(keychain);
    std::filesystem::create_directories(keychain + "/in the way");
    EXPECT_NE(Preferences::Save(), noErr);
    EXPECT_EQ(told.Count(StoreReport::Kind::kSecretsNotKept), 2u);
    EXPECT_EQ(told.Count(StoreReport::Kind::kSaveFailed), 0u);
}

TEST_F(PreferencesProfile, ScrambledSecretsOfOlderFilesMoveToTheKeychain) {
    unsigned char password[256], kiosk[256];
    ASSERT_TRUE(Crypt("old-password", password));
    ASSERT_TRUE(Crypt("old-kiosk", kiosk));
    const std::string scrambledPassword(reinterpret_cast<char*>(password + 1), password[0]);
    std::string old = MakeRecord("Auth", PString("ftp.example.org")) + MakeRecord("Auth", PString("bob")) +
                      MakeRecord("Auth", PString(scrambledPassword)) +
                      MakeRecord("Auth", PString("Files")) +  // older files: realm under 'Auth', port 0
                      MakeRecord("KiPw", PString(std::string(reinterpret_cast<char*>(kiosk + 1), kiosk[0])));
    Preferences::LoadFromBytes(old);
    EXPECT_STREQ(Preferences::sInternetAuth.Get(1), "ftp.example.org");
    EXPECT_STREQ(Preferences::sInternetAuth.Get(2), "bob\nold-password\n");
    EXPECT_TRUE(Preferences::CheckKioskPassword("old-kiosk"));

    const std::string saved = Preferences::SaveToBytes();
    EXPECT_EQ(saved.find(scrambledPassword), std::string::npos);
    EXPECT_EQ(saved.find("old-password"), std::string::npos);
    std::string inKeychain;
    EXPECT_EQ(Keychain::FindGenericPassword("Tolm Kiosk Password", "Tolm", inKeychain), noErr);
    EXPECT_EQ(inKeychain.find("old-kiosk"), std::string::npos);  // a hash, not the password
}

TEST_F(PreferencesProfile, AFailedSaveKeepsTheOldFileAndStaysDirty) {
    Preferences::sCacheSize = 111;
    ASSERT_EQ(Preferences::Save(), noErr);
    const std::string path = mProfile + "/config/tolm/settings";
    const std::string before = ReadFile(path);

    // A file-size limit below the file's size fails the write as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Preferences::sCacheSize = 222;
    const OSErr err = Preferences::Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_NE(err, noErr);
    EXPECT_TRUE(Preferences::IsDirty());
    EXPECT_EQ(Preferences::GetLastSaveError(), err);
    EXPECT_EQ(Hex(ReadFile(path)), Hex(before));
    ASSERT_EQ(Preferences::Save(), noErr);  // the retry succeeds and clears the state
    EXPECT_FALSE(Preferences::IsDirty());
}

TEST_F(PreferencesProfile, ReadingRulesOfSingleKeys) {
    Preferences::sScript.mVersion = 1;
    Preferences::sHotlistTime = 5;
    std::memcpy(Preferences::sBrowserIcon, "\x0d\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d", 14);
    const std::string order12 = "\x0c\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c";
    const std::string repeated = "\x0d\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0c";
    const std::string reversed = "\x0d\x0d\x0c\x0b\x0a\x09\x08\x07\x06\x05\x04\x03\x02\x01";
    Preferences::LoadFromBytes(
        MakeRecord("JSVi", "\xff\xff\xff\xff") + MakeRecord("HLTi", std::string(2, '\0')) +
        MakeRecord("BIcn", order12) + MakeRecord("BIcn", repeated) + MakeRecord("FntS", PString("DejaVu Sans Mono")) +
        MakeRecord("FntS", PString("DejaVu Serif")) + MakeRecord("FnSS", PString("No Such Family Installed")) +
        MakeRecord("IcnS", std::string("\x00\x01", 2)) + MakeRecord("LgIc", std::string(1, '\0')));
    EXPECT_EQ(Preferences::sScript.mVersion, Preferences::GetJSVersion());  // -1: the own version
    EXPECT_EQ(Preferences::sHotlistTime, 1);                                // 0 reads as 1
    EXPECT_EQ(Preferences::sBrowserIcon[0], 13);                            // 12 entries or a repeat: the order stays
    EXPECT_EQ(Preferences::sBrowserIcon[1], 0x81);
    EXPECT_EQ(Preferences::sLargeIcons, 1);  // forced by an icon set of 1 or more
    const std::vector<Record> saved = ParseRecords(Preferences::SaveToBytes());
    EXPECT_EQ(FindRecord(saved, "FntS")->value, PString("DejaVu Sans Mono"));  // the second record is skipped
    EXPECT_EQ(Preferences::sFontSSIndex, 0);                                   // not installed: number 0, and no error
    EXPECT_EQ(FindRecord(saved, "JSVi")->value, "\xff\xff\xff\xff");

    Preferences::LoadFromBytes(MakeRecord("BIcn", reversed));
    EXPECT_EQ(Preferences::sBrowserIcon[1], 0x0d);
}

TEST_F(PreferencesProfile, ListsAndGroupsReadAsTheyWereWritten) {
    Preferences::SetDefaultSearchEngines();
    const UInt16 defaultEngines = Preferences::sInternetSearch.Count();
    ASSERT_GE(defaultEngines, 3);
    Preferences::LoadFromBytes(MakeRecord("Tabs", "\x01"));
    EXPECT_EQ(Preferences::sInternetSearch.Count(), defaultEngines);  // no engine: the defaults stay

    const std::string engines = MakeRecord("InSr", PString("One")) + MakeRecord("InSr", PString("u1")) +
                                MakeRecord("InSr", "") + MakeRecord("InSr", PString("Two")) +
                                MakeRecord("InSr", PString("u2")) + MakeRecord("InSr", PString("p2"));
    // Form strings: the length-prefixed copies are ignored once UTF-16 ones were seen.
    const std::string forms = MakeRecord("FrmU", std::string("\0a\0b\0\0", 6)) + MakeRecord("FrmS", PString("ab")) +
                              MakeRecord("FrmS", PString("cd"));
    std::string certs;
    for (int i = 0; i < 3; ++i) certs += MakeRecord("BCrt", std::string(1, char(i == 1)));
    Preferences::LoadFromBytes(engines + forms + certs + MakeRecord("SrcK", PString("old")) + MakeRecord("IDNw", "") +
                               MakeRecord("Zzzz", std::string(600, 'z')) + MakeRecord("Tabs", "\x01"));
    ASSERT_EQ(Preferences::sInternetSearch.Count(), 6);
    EXPECT_STREQ(Preferences::sInternetSearch.Get(4), "Two");
    EXPECT_STREQ(Preferences::sInternetSearch.Get(6), "p2");
    EXPECT_EQ(Preferences::sFormStrings.Count(), 1);
    EXPECT_EQ(Preferences::sBuiltInRootCertTrust, (std::vector<UInt8>{0, 1, 0}));
    EXPECT_EQ(Preferences::sSearchEngineKeywords.Count(), 1);  // 'SrcK' read, empty 'IDNw' dropped
    EXPECT_EQ(Preferences::sIDNWhiteList.Count(), 0);
    EXPECT_EQ(Preferences::sUseTabs, 1);  // read after the 600-byte unknown record

    const std::vector<Record> saved = ParseRecords(Preferences::SaveToBytes());
    EXPECT_EQ(CountRecords(saved, "FrmU"), 1u);
    EXPECT_EQ(CountRecords(saved, "FrmS"), 1u);
    EXPECT_EQ(CountRecords(saved, "SrcK"), 0u);  // read only; written as 'Srck'
    EXPECT_EQ(CountRecords(saved, "Srck"), 1u);
}

TEST_F(PreferencesProfile, OlderFilesKeepTheMinimumFontSizeAndMissingFilesChangeNothing) {
    // Item 1 names the store folder; an older settings file of that name sits inside it.
    std::filesystem::create_directories(mProfile + "/config/tolm");
    Preferences::sFontMinSize = 9;
    Preferences::sCacheSize = 1;
    Preferences::LoadFromBytes(MakeRecord("FnSI", "\x0e") + MakeRecord("CSiz", std::string("\0\0\0\x05", 4)), true);
    EXPECT_EQ(Preferences::sFontMinSize, 9);  // not taken from the older file
    EXPECT_EQ(Preferences::sCacheSize, 5);
    Preferences::LoadFromBytes(MakeRecord("FnSI", "\x0e"));
    EXPECT_EQ(Preferences::sFontMinSize, 14);

    Preferences::sCacheSize = 77;
    Preferences::Load();  // no file at all: the settings stay
    EXPECT_EQ(Preferences::sCacheSize, 77);
    Preferences::LoadFromBytes("");
    EXPECT_EQ(Preferences::sCacheSize, 77);
}

TEST_F(PreferencesProfile, AliasesThatDoNotResolveKeepTheFolderSetBefore) {
    const FSSpec cache = MakeFolder("cache");
    Preferences::sCachePath = cache;
    FSSpec gone = MakeFolder("gone");
    Preferences::sCSSPaths.Add(&gone);
    FSSpec kept = MakeFolder("kept");
    Preferences::sCSSPaths.Add(&kept);
    Preferences::sCachePath = gone;
    const std::string bytes = Preferences::SaveToBytes();
    std::filesystem::remove_all(mProfile + "/gone");
    Preferences::Finalize();
    Preferences::sCachePath = cache;
    Preferences::LoadFromBytes(bytes);
    EXPECT_EQ(Preferences::sCachePath, cache);
    ASSERT_EQ(Preferences::sCSSPaths.Count(), 1);
    EXPECT_EQ(*static_cast<FSSpec*>(Preferences::sCSSPaths.Get(1)), kept);
}

TEST(PreferencesVersion, PacksAndSplitsScriptVersions) {
    struct VersionCase {
        UInt32 packed;
        const char* major;
        const char* minor;
    };
    const VersionCase cases[] = {
        {0x31323334, "12", "34"},
        {0x00350030, "5", "0"},
        {0x00360030, "6", "0"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.major);
        unsigned char major[4], minor[4];
        Preferences::GetJSVersion(c.packed, major, minor);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(major + 1), major[0]), c.major);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(minor + 1), minor[0]), c.minor);
        EXPECT_EQ(Preferences::GetJSVersion(major, minor), c.packed);
    }
}

// tests/fixtures/settings/full.settings is a whole settings file as this program writes it,
// kept so that a change of the format shows. Its aliases name folders every machine has.
// TOLM_WRITE_FIXTURES=1 writes it anew from the settings below.
TEST_F(PreferencesProfile, TheStoredFixtureLoadsAndSavesUnchanged) {
    const char* source = std::getenv("TOLM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string path = std::string(source) + "/tests/fixtures/settings/full.settings";
    if (std::getenv("TOLM_WRITE_FIXTURES")) {
        FillEveryListWithOneEntry();
        ChangeSettingsOfEveryEncoding(FSSpec("/tmp"));
        Preferences::sPaths.RemoveAll();
        Preferences::sCSSPaths.RemoveAll();
        for (const char* folder : {"/usr", "/tmp"}) {
            FSSpec file(folder);
            Preferences::sPaths.Add(&file);
            Preferences::sCSSPaths.Add(&file);
        }
        Preferences::sDownloadPath = Preferences::sEditorPath = Preferences::sProtocolFilePath = FSSpec("/tmp");
        Preferences::SetDefaultFonts();
        std::ofstream(path, std::ios::binary) << Preferences::SaveToBytes();
    }
    const std::string fixture = ReadFile(path);
    ASSERT_GT(fixture.size(), 3000u);
    Preferences::Finalize();
    Preferences::LoadFromBytes(fixture);
    EXPECT_EQ(Preferences::sCacheSize, 1234567);
    EXPECT_EQ(Preferences::sDPICorrection, 1.25f);
    EXPECT_STREQ(Preferences::sNetwork.mUserAgent, "Custom/1.0");
    EXPECT_EQ(Preferences::sPaths.Count(), 2);
    EXPECT_EQ(Hex(Preferences::SaveToBytes()), Hex(fixture));
}

// A settings file that Load could not read completely is kept under a second name, not
// overwritten, by the next Save, and the user is told once.
TEST_F(PreferencesProfile, AFileThatDidNotLoadCleanlyIsKeptBesideTheNewOne) {
    ChangeSettingsOfEveryEncoding(MakeFolder("cache"));
    const std::string good = Preferences::SaveToBytes();
    const std::string path = mProfile + "/config/tolm/settings";
    ASSERT_EQ(Preferences::Save(), noErr);
    StoreReportRecorder recorder;

    // Loaded cleanly: saved over, nothing kept.
    Preferences::Finalize();
    Preferences::Load();
    ASSERT_EQ(Preferences::Save(), noErr);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));

    // Cut inside its last record, then in its middle (inside the key of the first record that
    // starts past the middle: records are a 4-byte key, a 2-byte big-endian length and the
    // data, so a cut at a fixed byte may fall between two as the settings change): what was
    // read is kept, the file too, each under a name of its own.
    size_t middle = 0;
    while (middle < good.size() / 2 && middle + 6 <= good.size())
        middle += 6 + ((size_t(static_cast<unsigned char>(good[middle + 4])) << 8) |
                       static_cast<unsigned char>(good[middle + 5]));
    ASSERT_LT(middle + 3, good.size());
    int n = 0;
    for (const size_t cut : {good.size() - 3, middle + 3}) {
        SCOPED_TRACE(cut);
        const std::string kept = path + ".damaged" + (n++ ? ".1" : "");
        const std::string damaged = good.substr(0, cut);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        Preferences::Finalize();
        Preferences::Load();
        ASSERT_EQ(Preferences::Save(), noErr);
        EXPECT_EQ(Hex(ReadFile(kept)), Hex(damaged));
        EXPECT_FALSE(ReadFile(path).empty());
        ASSERT_EQ(Preferences::Save(), noErr);  // later saves write over the new file only
        EXPECT_EQ(Hex(ReadFile(kept)), Hex(damaged));
    }
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[0].kind, StoreReport::Kind::kKeptDamaged);
    EXPECT_NE(recorder.texts[0].find(path + ".damaged"), std::string::npos) << recorder.texts[0];

    // A settings file that cannot be read at all (here a folder in its place) moves aside.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::ofstream(path + "/inside", std::ios::binary) << "x";
    Preferences::Finalize();
    Preferences::Load();
    ASSERT_EQ(Preferences::Save(), noErr);
    EXPECT_EQ(ReadFile(path + ".unreadable/inside"), "x");
    EXPECT_FALSE(ReadFile(path).empty());
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.reports[2].kind, StoreReport::Kind::kKeptUnreadable);
}

// A file loaded over the settings it came from (the program reads its file again) keeps each
// stored password once: before, every load appended the file's credentials to the list.
TEST_F(PreferencesProfile, StoredPasswordsReadAgainAreKeptOnce) {
    FillEveryListWithOneEntry();
    Preferences::sInternetAuth.Add("www.example.org:8080");
    Preferences::sInternetAuth.Add("bob\nother-secret\n");
    Preferences::sInternetAuth.Add("Staff only");
    const std::string saved = Preferences::SaveToBytes();
    for (int load = 0; load < 2; ++load) Preferences::LoadFromBytes(saved);
    ASSERT_EQ(Preferences::sInternetAuth.Count(), 6);
    EXPECT_STREQ(Preferences::sInternetAuth.Get(2), "alice\nhunter2-secret\n");
    EXPECT_STREQ(Preferences::sInternetAuth.Get(5), "bob\nother-secret\n");
}
