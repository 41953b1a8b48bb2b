/*
 * Checks where the profile's folders resolve and which error comes back when they cannot be used.
 * While a TemporaryProfile has TOLM_PROFILE set, each kind of folder is a fixed subfolder of the
 * scratch folder; without it the XDG variables decide, and then HOME. The tests change the
 * environment of the whole process, so settings left behind would reach later ones.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "tests/support/TemporaryProfile.h"

TEST(ProfileFolders, ProfileVariablePutsEverythingUnderOneFolder) {
    TemporaryProfile profile;
    struct Case {
        ProfileFolder folder;
        const char* below;
    };
    const Case cases[] = {
        {ProfileFolder::Preferences, "/config"},
        {ProfileFolder::Cache, "/cache"},
        {ProfileFolder::ApplicationSupport, "/data"},
        {ProfileFolder::Temporary, "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        FSSpec folder;
        ASSERT_EQ(FindProfileFolder(c.folder, true, &folder), noErr);
        EXPECT_EQ(folder.GetPath(), profile.GetPath() + c.below);
        EXPECT_TRUE(FSpIsFolder(folder));
    }
    struct stat info {};
    ASSERT_EQ(stat((profile.GetPath() + "/tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(UsesSingleProfileFolder());
}

TEST(ProfileFolders, TemporaryFolderThatIsALinkIsRefused) {
    TemporaryProfile profile;
    const FSSpec elsewhere(profile.GetPath() + "/elsewhere");
    ASSERT_EQ(FSpDirCreate(&elsewhere, 0, nullptr), noErr);
    ASSERT_EQ(MakeAliasFile(elsewhere, FSSpec(profile.GetPath() + "/tmp")), noErr);
    FSSpec folder;
    // The link leads to a real folder, so following it would succeed; the link itself is the
    // ground for refusal.
    EXPECT_EQ(FindProfileFolder(ProfileFolder::Temporary, true, &folder), permErr);
}

TEST(ProfileFolders, WithoutProfileTheXDGFoldersAreUsed) {
    TemporaryProfile scratch;
    unsetenv("TOLM_PROFILE");  // put back by the profile's destructor
    const char* oldHome = getenv("HOME");
    // Copied because the pointer from getenv may not survive the setenv below.
    const std::string home = oldHome != nullptr ? oldHome : "";
    setenv("XDG_CONFIG_HOME", (scratch.GetPath() + "/xdg-config").c_str(), 1);
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);  // only absolute paths count
    setenv("HOME", scratch.GetPath().c_str(), 1);
    FSSpec folder;
    // Without creation a missing folder is an error, yet its path is still filled in.
    EXPECT_EQ(FindProfileFolder(ProfileFolder::Preferences, false, &folder), fnfErr);
    EXPECT_EQ(folder.GetPath(), scratch.GetPath() + "/xdg-config");
    EXPECT_EQ(FindProfileFolder(ProfileFolder::Cache, true, &folder), noErr);
    EXPECT_EQ(folder.GetPath(), scratch.GetPath() + "/.cache");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    if (oldHome != nullptr)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");
}
