#pragma once

// A fresh profile folder (TOLM_PROFILE) with its own keychain file for the network stores'
// tests; removed with everything in it when the test ends.

#include "platform/services/Keychain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class StoreProfile {
public:
    StoreProfile() {
        char pattern[] = "/tmp/tolm-netstore-XXXXXX";
        if (!mkdtemp(pattern))
            ADD_FAILURE() << "no temporary folder";
        mPath = pattern;
        if (const char* old = std::getenv("TOLM_PROFILE"))
            mOld = old;
        setenv("TOLM_PROFILE", mPath.c_str(), 1);
        Keychain::SetFilePath(mPath + "/keychain");
    }
    ~StoreProfile() {
        Keychain::SetFilePath("");
        if (mOld.empty())
            unsetenv("TOLM_PROFILE");
        else
            setenv("TOLM_PROFILE", mOld.c_str(), 1);
        std::filesystem::remove_all(mPath);
    }
    StoreProfile(const StoreProfile&) = delete;
    StoreProfile& operator=(const StoreProfile&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
    std::string mOld;
};
