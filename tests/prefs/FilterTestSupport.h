/*
 * Gives tests helpers to fill the static GlobalFilterManager store, read its order back as one
 * string, and handle files as raw bytes. The store outlives each fixture object, so SetUp and
 * TearDown both finalize it. SetUp must run before a test changes the four saved Preferences
 * globals, since TearDown writes those copies back.
 */
#pragma once

// A clean site-settings store in a fresh profile for each test, with the global records put
// back afterwards.

#include "foundation/settings/Preferences.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/support/TemporaryProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using GFM = GlobalFilterManager;

class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        GFM::Finalize();
        GFM::sModified = false;
        mEmbed = Preferences::sEmbed;
        mScript = Preferences::sScript;
        mManager = Preferences::sFilterManager;
        mCache = Preferences::sImageDisplayCache;
    }
    void TearDown() override {
        GFM::Finalize();
        GFM::sModified = false;
        GFM::SetUI(nullptr);
        Preferences::sEmbed = mEmbed;
        Preferences::sScript = mScript;
        Preferences::sFilterManager = mManager;
        Preferences::sImageDisplayCache = mCache;
    }

    // Panels 1 to 6 start enabled, so a test about a disabled panel must switch it off itself.
    static Configuration* Config(const char* name, UInt8 priority = 2) {
        Configuration* config = GFM::AddConfig(name, "author", nullptr, 256, priority, 0, 1);
        for (UInt16 panel = 1; panel <= 6; ++panel) GFM::SetPrefsPanelEnabled(config, panel, true);
        return config;
    }
    // Follows the links from sFirst, so the string shows store order: A at priority 2, then B at
    // 1, gives "B,A". An unnamed configuration appears as "-".
    static std::string Names() {
        std::string names;
        for (Configuration* c = GFM::sFirst; c; c = c->mNext)
            names += std::string(names.empty() ? "" : ",") + (GFM::GetConfigName(c) ? GFM::GetConfigName(c) : "-");
        return names;
    }
    // A file that can't be opened gives an empty string, just like an empty file.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        // The temporary stream closes when this statement ends, so the bytes are flushed before a
        // test reloads the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string StorePath(const char* name) const { return mProfile.GetPath() + "/config/tolm/" + name; }

    TemporaryProfile mProfile;
    PrefsEmbed mEmbed;
    PrefsScript mScript;
    UInt8 mManager = 1;
    UInt8 mCache = 0;
};
