#pragma once

// A clean bookmark store in a fresh profile for each test.

#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/TimeZone.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/bookmarks/HotlistSaver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// An entry's title in UTF-8 ("(none)" for no entry).
inline std::string Title(const HotlistEntry* item) { return item ? urltext::ToUTF8(item->title) : "(none)"; }

class HotlistTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        mSavedMark = Preferences::sHotlistMark;
        mSavedCheck = Preferences::sHotlistCheck;
    }
    void TearDown() override {
        Reset();
        Preferences::sHotlistMark = mSavedMark;
        Preferences::sHotlistCheck = mSavedCheck;
    }

    static void Reset() {
        GlobalHotlist::Finalize();
        GlobalHotlist::sFavorites = nullptr;
        GlobalHotlist::sDirty = 0;
        GlobalHotlist::sBackup = 1;
        GlobalHotlist::sImportFavorites = 1;
        GlobalHotlist::sImportChooser = nullptr;
        GlobalHotlist::sSaver.StopIdling();
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string StorePath(const char* name) const { return mProfile.GetPath() + "/config/tolm/" + name; }

    TemporaryProfile mProfile;
    StTimeZone mZone{"UTC"};
    UInt16 mSavedMark = 0;
    UInt8 mSavedCheck = 0;
};
