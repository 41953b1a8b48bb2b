#pragma once

// A fresh, empty profile folder for one test: TOLM_PROFILE points at it while the object
// lives, and the folder and everything in it are removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

class TemporaryProfile {
public:
    TemporaryProfile() {
        const char* previous = getenv("TOLM_PROFILE");
        if (previous != nullptr) mPrevious = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        mPath = pattern;
        setenv("TOLM_PROFILE", mPath.c_str(), 1);
        // Stores that keep secrets use the profile's keychain file, never the desktop keyring
        // of whoever runs the tests.
        setenv("TOLM_KEYCHAIN", "file", 1);
    }
    ~TemporaryProfile() {
        if (mPrevious)
            setenv("TOLM_PROFILE", mPrevious->c_str(), 1);
        else
            unsetenv("TOLM_PROFILE");
        std::error_code ignored;  // a folder a test already removed is fine
        std::filesystem::remove_all(mPath, ignored);
    }
    TemporaryProfile(const TemporaryProfile&) = delete;
    TemporaryProfile& operator=(const TemporaryProfile&) = delete;

    const std::string& GetPath() const { return mPath; }

private:
    std::string mPath;
    std::optional<std::string> mPrevious;
};
