/*
 * Checks where store files, the cache folder and program files are looked up, and what the lookup
 * creates, using real folders inside a temporary profile. Each test first arranges the
 * surroundings (profile, environment variable, application folder, alias), then asks for a file
 * and compares its path, and in some tests its type codes. The surroundings are process-wide, so
 * they must be set before the lookup and undone before the next test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "foundation/StoreFiles.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/toolbox/PString.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// Spelled out by hand and not asked of the code under test, so a wrong location cannot confirm
// itself.
FSSpec StoreFolder(const TemporaryProfile& inProfile) { return FSSpec(inProfile.GetPath() + "/config/tolm"); }

// Lets a test put a store folder beside "the program" without a profile variable.
class StApplicationFolder {
public:
    explicit StApplicationFolder(const FSSpec& inFolder) { SetApplicationFolder(&inFolder); }
    // Runs even when a failed ASSERT leaves the test early, so the folder does not stay set for
    // later tests. Declare the object after the folder it is given, as the tests do, so that the
    // folder outlives it.
    ~StApplicationFolder() { SetApplicationFolder(nullptr); }
};

}  // namespace

TEST(StoreFiles, FirstUseMakesTheFolderAndTheFileInATemporaryProfile) {
    TemporaryProfile profile;
    FSSpec file;
    ASSERT_EQ(GetPrefsFile(&file, kSettingsItem, true), noErr);
    EXPECT_EQ(file.GetPath(), StoreFolder(profile).GetPath() + "/settings");
    EXPECT_TRUE(FSpExists(file));
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    if (info.fdCreator != 0) {  // where the file system keeps the codes
        EXPECT_EQ(info.fdCreator, FOUR_CHAR_CODE("TOLM"));
        EXPECT_EQ(info.fdType, FOUR_CHAR_CODE("MCPR"));
    }
    // Found again without making anything.
    FSSpec again;
    EXPECT_EQ(GetPrefsFile(&again, kSettingsItem, false), noErr);
    EXPECT_EQ(again, file);
}

TEST(StoreFiles, MissingFileWithoutCreateIsFnfErrButTheFolderIsMade) {
    TemporaryProfile profile;
    FSSpec file;
    EXPECT_EQ(GetPrefsFile(&file, kCookiesItem, false), fnfErr);
    // The location is filled in even though the call returns fnfErr.
    EXPECT_EQ(file.GetPath(), StoreFolder(profile).GetPath() + "/cookies");
    EXPECT_FALSE(FSpExists(file));
    EXPECT_TRUE(FSpIsFolder(StoreFolder(profile)));
}

TEST(StoreFiles, NamesEndingInADotAndFourCharactersAreText) {
    TemporaryProfile profile;
    struct Case {
        const char* name;
        OSType type;
    };
    // Pascal strings: the first byte is the length, so 0x0E stands for the 14 characters of
    // bookmarks.html. It is a literal of its own because the 'b' after it would be read as part of
    // the hex escape.
    const Case cases[] = {
        {"\x0E"
         "bookmarks.html",
         FOUR_CHAR_CODE("TEXT")},
        {"\x05"
         ".html",
         FOUR_CHAR_CODE("MCPR")},  // five characters: never text
        {"\x0B"
         "traffic.log",
         FOUR_CHAR_CODE("MCPR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + 1);
        FSSpec file;
        // Each name is passed with the same kStoreFileType, so a TEXT code can only come from the
        // name.
        ASSERT_EQ(GetPrefsFile(reinterpret_cast<ConstStr255Param>(c.name), &file, kStoreFileType, true), noErr);
        FInfo info;
        ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
        if (info.fdCreator != 0) {
            EXPECT_EQ(info.fdType, c.type);
        }
    }
    FSSpec file;
    EXPECT_EQ(GetPrefsFile(reinterpret_cast<ConstStr255Param>("\x05../x"), &file, kStoreFileType, true), bdNamErr);
}

TEST(StoreFiles, AliasedStoreFolderIsFollowed) {
    TemporaryProfile profile;
    const FSSpec elsewhere(profile.GetPath() + "/elsewhere");
    ASSERT_EQ(CreateFolderPath(elsewhere), noErr);
    // Only the parent is made, because the alias itself takes the place of the store folder.
    ASSERT_EQ(CreateFolderPath(FSSpec(profile.GetPath() + "/config")), noErr);
    ASSERT_EQ(MakeAliasFile(elsewhere, StoreFolder(profile)), noErr);
    FSSpec file;
    ASSERT_EQ(GetPrefsFile(&file, kHistoryItem, true), noErr);
    EXPECT_EQ(file.GetPath(), elsewhere.GetPath() + "/history");
}

TEST(StoreFiles, StoreFolderBesideTheProgramWinsOverThePreferencesFolder) {
    TemporaryProfile scratch;  // only a place for the folders: no profile variable here
    unsetenv("TOLM_PROFILE");
    // Points the preferences folder into the scratch area, so the test does not depend on the
    // user's own. Both candidate folders are then made, which leaves precedence alone to decide
    // the result.
    setenv("XDG_CONFIG_HOME", (scratch.GetPath() + "/config").c_str(), 1);
    const FSSpec program(scratch.GetPath() + "/program");
    ASSERT_EQ(CreateFolderPath(program.MakeChild("tolm")), noErr);
    ASSERT_EQ(CreateFolderPath(FSSpec(scratch.GetPath() + "/config/tolm")), noErr);
    StApplicationFolder beside(program);
    FSSpec file;
    // The result is kept and checked only after the variable is removed, since a failing ASSERT
    // returns at once and would leave it set.
    const OSErr err = GetPrefsFile(&file, kDownloadListItem, true);
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(err, noErr);
    EXPECT_EQ(file.GetPath(), program.GetPath() + "/tolm/downloads");
}

TEST(StoreFiles, CacheFolderAndProgramFolderFiles) {
    TemporaryProfile profile;
    FSSpec cache;
    ASSERT_EQ(GetCacheFolder(&cache), noErr);
    EXPECT_EQ(cache.GetPath(), profile.GetPath() + "/cache/tolm/cache");
    EXPECT_TRUE(FSpIsFolder(cache));
    ASSERT_EQ(GetCacheFolder(&cache), noErr);  // an existing folder is success

    const FSSpec program(profile.GetPath() + "/program");
    StApplicationFolder beside(program);
    Str255 name;
    SetPString(name, "pages");
    FSSpec file;
    // Success does not mean that the file exists: nothing in this test has made the program folder
    // or a file in it.
    ASSERT_EQ(GetFSSpecInTolmFolder(name, file), noErr);
    EXPECT_EQ(file.GetPath(), program.GetPath() + "/pages");  // not in the Tolm folder: beside the program
    const FSSpec inFolder(profile.GetPath() + "/data/Tolm/pages");
    ASSERT_EQ(FSpCreate(&inFolder, kTolmCreator, 0, 0), noErr);
    // The same name now gives another place, so the answer follows what is on disk at each call.
    ASSERT_EQ(GetFSSpecInTolmFolder(name, file), noErr);
    EXPECT_EQ(file, inFolder);
}
