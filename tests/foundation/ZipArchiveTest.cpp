#include "foundation/ZipArchive.h"
#include "tests/support/TemporaryProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// An archive written over another replaces it whole: the old entries are gone, the file keeps
// the permissions its owner gave it, and nothing else is left beside it (no half-written copy).
TEST(ZipArchive, ReplacesAnArchiveWholeKeepingItsPermissions) {
    TemporaryProfile profile;
    const std::string path = profile.GetPath() + "/saved.zip";
    ASSERT_EQ(ZipArchive::Create(path, {{"first", "one", 0}, {"old", "gone soon", 0}}), noErr);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Stored and deflated entries both: a picture is kept as it is, text is compressed.
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'p');
    const std::string text(5000, 't');
    ASSERT_EQ(ZipArchive::Create(path, {{"first", "", 0}, {"picture.png", picture, 0}, {"text", text, 0}}), noErr);

    EXPECT_EQ(ZipArchive::List(path), (std::vector<std::string>{"first", "picture.png", "text"}));
    EXPECT_EQ(ZipArchive::Read(path, "picture.png"), picture);
    EXPECT_EQ(ZipArchive::Read(path, "text"), text);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(profile.GetPath()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"saved.zip"});
}
