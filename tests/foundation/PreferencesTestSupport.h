#pragma once

// Helpers of the settings-store tests: a fresh profile per test, a record parser that
// knows nothing of the store's tables, and a store filled with one entry per list.

#include <gtest/gtest.h>

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/net/LTLSSession.h"
#include "platform/files/FSSpec.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Endian.h"
#include "tests/platform/PinnedFonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace PreferencesTestSupport {

struct Record {
    OSType key = 0;
    std::string value;
};

// Splits a settings file into its records; a record cut short by the end keeps what is there.
inline std::vector<Record> ParseRecords(std::string_view bytes) {
    std::vector<Record> records;
    size_t at = 0;
    while (at + 6 <= bytes.size()) {
        Record record;
        record.key = ReadBigEndian32(bytes.data() + at);
        const size_t length = ReadBigEndian16(bytes.data() + at + 4);
        at += 6;
        record.value = std::string(bytes.substr(at, length));
        at += length;
        records.push_back(std::move(record));
    }
    return records;
}

inline OSType Key(std::string_view text) { return ReadBigEndian32(text.data()); }

inline std::string KeyText(OSType key) {
    std::string text(4, ' ');
    WriteBigEndian32(text.data(), key);
    return text;
}

inline const Record* FindRecord(const std::vector<Record>& records, std::string_view key) {
    for (const Record& record : records)
        if (record.key == Key(key)) return &record;
    return nullptr;
}

// The records must outlive the answer.
const Record* FindRecord(std::vector<Record>&&, std::string_view) = delete;

inline size_t CountRecords(const std::vector<Record>& records, std::string_view key) {
    size_t n = 0;
    for (const Record& record : records) n += record.key == Key(key);
    return n;
}

// One record's bytes: key, 16-bit length, value.
inline std::string MakeRecord(std::string_view key, std::string_view value) {
    std::string out(key);
    out += char(value.size() >> 8);
    out += char(value.size() & 0xFF);
    out += value;
    return out;
}

inline std::string PString(std::string_view text) { return std::string(1, char(text.size())) + std::string(text); }

inline std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A fresh profile folder for each test (TOLM_PROFILE), with its own keychain file; the
// store's lists and texts are emptied before and after.
class PreferencesProfile : public ::testing::Test {
protected:
    void SetUp() override {
        PinTestFonts();  // the font settings look families up
        char pattern[] = "/tmp/tolm-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mProfile = pattern;
        if (const char* old = std::getenv("TOLM_PROFILE")) mOldProfile = old;
        setenv("TOLM_PROFILE", mProfile.c_str(), 1);
        Keychain::SetFilePath(mProfile + "/keychain");
        Preferences::Finalize();
        Preferences::sUserRootCertTrust.clear();
        Preferences::sBuiltInRootCertTrust.clear();
        ForgetCertificates();
        Preferences::sSearchEngineKeywords.RemoveAll();
        Preferences::sIDNWhiteList.RemoveAll();
        Preferences::sFormSpecialDataLoaded = 0;
        Preferences::sFormSpecialDataDirty = 0;
        ForgetFiles();
    }
    void TearDown() override {
        Preferences::Finalize();
        ForgetFiles();
        ForgetCertificates();
        Keychain::SetFilePath("");
        if (mOldProfile.empty())
            unsetenv("TOLM_PROFILE");
        else
            setenv("TOLM_PROFILE", mOldProfile.c_str(), 1);
        std::filesystem::remove_all(mProfile);
    }

    // No certificate folder loaded: the file's trust bytes are saved as they were read.
    static void ForgetCertificates() {
        Preferences::ForgetCertFiles();
        for (const std::string& fingerprint : LTLSSession::GetDistrustedRoots())
            LTLSSession::SetRootCertDistrusted(fingerprint, false);
    }

    // Loading makes the download folder when it is missing: a folder of an earlier test's
    // profile must not be made again after that profile was removed.
    static void ForgetFiles() {
        Preferences::sDownloadPath = FSSpec();
        Preferences::sCachePath = FSSpec();
        Preferences::sProtocolFilePath = FSSpec();
        Preferences::sEditorPath = FSSpec();
    }

    // A folder inside the profile that exists, for the alias settings.
    FSSpec MakeFolder(const std::string& name) {
        std::filesystem::create_directories(mProfile + "/" + name);
        return FSSpec(mProfile + "/" + name);
    }

    // One entry in every list and a file for every file setting.
    void FillEveryListWithOneEntry() {
        Preferences::sFormStrings.Add("form value");
        Preferences::sFormGeneralStrings.Add("general value");
        Preferences::sInternetSearch.RemoveAll();
        Preferences::sInternetSearch.Add("Engine");
        Preferences::sInternetSearch.Add("https://search.example/?q=");
        Preferences::sInternetSearch.Add("");
        // host:port; user LF password LF (remember); realm
        Preferences::sInternetAuth.Add("www.example.org:8080");
        Preferences::sInternetAuth.Add("alice\nhunter2-secret\n");
        Preferences::sInternetAuth.Add("Staff only");
        Preferences::sSearchEngineKeywords.Add("keyword");
        Preferences::sIDNWhiteList.Add("xn--bcher-kva.example");
        FSSpec folder = MakeFolder("search-folder");
        Preferences::sPaths.Add(&folder);
        FSSpec sheets = MakeFolder("style-sheets");
        Preferences::sCSSPaths.Add(&sheets);
        Preferences::sPlugins.Add("Viewer.so10");
        // The single files: an alias is written only for a file that has one.
        Preferences::sDownloadPath = MakeFolder("downloads");
        Preferences::sCachePath = MakeFolder("cache");
        Preferences::sProtocolFilePath = MakeFolder("log");
        Preferences::sEditorPath = MakeFolder("editor");
        // One user root: its trust is saved from the TLS layer.
        const std::string root = MakeFolder("roots").GetPath() + "/root.pem";
        std::ofstream(root) << "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
        EXPECT_TRUE(Preferences::ImportCertFile(FSSpec(root)));
        Preferences::sBuiltInRootCertTrust = {0};
        LTLSSession::SetRootCertDistrusted(std::string(64, 'A'), true);
    }

    std::string mProfile;
    std::string mOldProfile;
};

}  // namespace PreferencesTestSupport
