#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files/Files.h"
#include "platform/toolbox/PString.h"
#include "tests/support/TemporaryProfile.h"

TEST(FSSpec, PathsAreNormalisedAndSplitIntoFolderAndName) {
    const FSSpec file("/a/./b//c/../d/");
    EXPECT_EQ(file.GetPath(), "/a/b/d");
    EXPECT_EQ(file.GetName(), "d");
    EXPECT_EQ(file.GetParent().GetPath(), "/a/b");
    EXPECT_EQ(file.MakeChild("e/f").GetPath(), "/a/b/d/e/f");
    FSSpec renamed = file;
    renamed.SetName("z");
    EXPECT_EQ(renamed.GetPath(), "/a/b/z");
    EXPECT_EQ(FSSpec("/").GetParent().GetPath(), "/");

    // A name that does not fit a length-prefixed string is cut before the character that
    // would overflow: "é" is two bytes.
    const FSSpec longName("/x/" + std::string(62, 'a') + "é");
    Str63 name;
    longName.GetName(name, 63);
    EXPECT_EQ(PStringView(name), std::string(62, 'a'));
}

TEST(Files, MakeFSSpecTellsExistingMissingAndMissingFolderApart) {
    TemporaryProfile profile;
    const FSSpec root(profile.GetPath());
    FSSpec made;
    EXPECT_EQ(FSMakeFSSpec(root, "file", &made), fnfErr);
    EXPECT_EQ(made.GetPath(), profile.GetPath() + "/file");
    EXPECT_EQ(FSpCreate(&made, kTolmCreator, FOUR_CHAR_CODE("MCPR"), smSystemScript), noErr);
    EXPECT_EQ(FSpCreate(&made, kTolmCreator, FOUR_CHAR_CODE("MCPR"), smSystemScript), dupFNErr);
    EXPECT_EQ(FSMakeFSSpec(root, "file", &made), noErr);
    EXPECT_EQ(FSMakeFSSpec(root, "folder/file", &made), dirNFErr);
    FInfo info;
    ASSERT_EQ(FSpGetFInfo(&made, &info), dirNFErr);

    FSSpec file = root.MakeChild("file");
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    // Extended attributes are not on every file system; where they are, the codes come back.
    if (info.fdCreator != 0) {
        EXPECT_EQ(info.fdCreator, kTolmCreator);
        EXPECT_EQ(info.fdType, FOUR_CHAR_CODE("MCPR"));
    }
}

TEST(Files, CreateRenameAndDeleteReportConflicts) {
    TemporaryProfile profile;
    const FSSpec root(profile.GetPath());
    const FSSpec folder = root.MakeChild("folder");
    EXPECT_EQ(FSpDirCreate(&folder, smSystemScript, nullptr), noErr);
    EXPECT_EQ(FSpDirCreate(&folder, smSystemScript, nullptr), dupFNErr);
    const FSSpec a = folder.MakeChild("a"), b = folder.MakeChild("b");
    ASSERT_EQ(FSpCreate(&a, kTolmCreator, 0, 0), noErr);
    ASSERT_EQ(FSpCreate(&b, kTolmCreator, 0, 0), noErr);
    EXPECT_EQ(FSpRename(&a, "b"), dupFNErr);
    EXPECT_EQ(FSpRename(&a, "x/y"), bdNamErr);
    EXPECT_EQ(FSpRename(&a, "c"), noErr);
    EXPECT_FALSE(FSpExists(a));
    EXPECT_TRUE(FSpExists(folder.MakeChild("c")));
    EXPECT_EQ(FSpDelete(&folder), fBsyErr);  // not empty
    EXPECT_EQ(FSpDelete(&a), fnfErr);
    EXPECT_EQ(FSpDelete(&b), noErr);
    const FSSpec c = folder.MakeChild("c");
    EXPECT_EQ(FSpDelete(&c), noErr);
    EXPECT_EQ(FSpDelete(&folder), noErr);
    EXPECT_EQ(CreateFolderPath(root.MakeChild("p/q/r")), noErr);
    EXPECT_TRUE(FSpIsFolder(root.MakeChild("p/q/r")));
}

TEST(Files, AliasesAreFollowed) {
    TemporaryProfile profile;
    const FSSpec root(profile.GetPath());
    const FSSpec target = root.MakeChild("target");
    ASSERT_EQ(FSpDirCreate(&target, 0, nullptr), noErr);
    const FSSpec alias = root.MakeChild("alias");
    ASSERT_EQ(MakeAliasFile(target, alias), noErr);
    FSSpec file = alias;
    Boolean isFolder = false, wasAliased = false;
    ASSERT_EQ(ResolveAliasFile(&file, true, &isFolder, &wasAliased), noErr);
    EXPECT_EQ(file, target);
    EXPECT_TRUE(isFolder);
    EXPECT_TRUE(wasAliased);

    const FSSpec broken = root.MakeChild("broken");
    ASSERT_EQ(MakeAliasFile(root.MakeChild("gone"), broken), noErr);
    file = broken;
    EXPECT_EQ(ResolveAliasFile(&file, true, nullptr, nullptr), fnfErr);
    EXPECT_EQ(file, broken);
}

TEST(Files, AtomicWriteReplacesWholeFilesAndLeavesNothingBehind) {
    TemporaryProfile profile;
    const FSSpec root(profile.GetPath());
    const FSSpec file = root.MakeChild("store");
    ASSERT_EQ(WriteFileAtomically(file, std::string_view("first version, rather long")), noErr);
    struct stat info {};
    ASSERT_EQ(stat(file.GetPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // a new store is private to the user

    chmod(file.GetPath().c_str(), 0640);
    ASSERT_EQ(WriteFileAtomically(file, std::string_view("second")), noErr);
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    EXPECT_EQ(bytes, "second");
    ASSERT_EQ(stat(file.GetPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the old file's permissions are kept

    // Written through an alias, the target changes and the alias stays an alias.
    const FSSpec alias = root.MakeChild("alias");
    ASSERT_EQ(MakeAliasFile(file, alias), noErr);
    ASSERT_EQ(WriteFileAtomically(alias, std::string_view("third")), noErr);
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    EXPECT_EQ(bytes, "third");
    EXPECT_TRUE(std::filesystem::is_symlink(alias.GetPath()));

    // A folder in the way and a missing folder fail without touching anything.
    const FSSpec folder = root.MakeChild("folder");
    ASSERT_EQ(FSpDirCreate(&folder, 0, nullptr), noErr);
    EXPECT_EQ(WriteFileAtomically(folder, std::string_view("x")), bdNamErr);
    EXPECT_EQ(WriteFileAtomically(root.MakeChild("none/file"), std::string_view("x")), dirNFErr);
    EXPECT_EQ(ReadWholeFile(root.MakeChild("none"), bytes), fnfErr);

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(profile.GetPath())) ++entries;
    EXPECT_EQ(entries, 3);  // store, alias, folder: no temporary file is left
}

TEST(Files, AtomicWriterCommitsOnlyWholeContent) {
    TemporaryProfile profile;
    const FSSpec root(profile.GetPath());
    const FSSpec file = root.MakeChild("store");
    ASSERT_EQ(WriteFileAtomically(file, std::string_view("the old content, longer than the new")), noErr);
    std::string bytes;
    {
        // Written in pieces but never committed: the old file stays, no temporary file is left.
        AtomicFileWriter writer(file);
        ASSERT_EQ(writer.Write(std::string_view("half")), noErr);
    }
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    EXPECT_EQ(bytes, "the old content, longer than the new");

    {
        AtomicFileWriter writer(file);
        ASSERT_EQ(writer.Write(std::string_view("new ")), noErr);
        ASSERT_EQ(writer.Write(std::string_view("content")), noErr);
        ASSERT_EQ(writer.Commit(), noErr);
        EXPECT_EQ(writer.Commit(), fnOpnErr);  // once only
    }
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    EXPECT_EQ(bytes, "new content");

    // A file for secrets is private whatever the old one allowed.
    chmod(file.GetPath().c_str(), 0644);
    {
        AtomicFileWriter writer(file, FOUR_CHAR_CODE("TEXT"), AtomicFileWriter::kPrivate);
        ASSERT_EQ(writer.Write(std::string_view("secret")), noErr);
        ASSERT_EQ(writer.Commit(), noErr);
    }
    struct stat info {};
    ASSERT_EQ(stat(file.GetPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A writer that could not start answers its error at every step and changes nothing.
    AtomicFileWriter nowhere(root.MakeChild("none/file"));
    EXPECT_EQ(nowhere.Write(std::string_view("x")), dirNFErr);
    EXPECT_EQ(nowhere.Commit(), dirNFErr);

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(profile.GetPath())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, KeepAsideGivesASecondNameThatNeverReplacesAnother) {
    TemporaryProfile profile;
    const FSSpec root(profile.GetPath());
    const FSSpec file = root.MakeChild("store");
    ASSERT_EQ(WriteFileAtomically(file, std::string_view("first")), noErr);
    FSSpec kept;
    ASSERT_EQ(KeepAside(file, ".damaged", &kept), noErr);
    EXPECT_EQ(kept.GetPath(), file.GetPath() + ".damaged");
    ASSERT_EQ(WriteFileAtomically(file, std::string_view("second")), noErr);
    ASSERT_EQ(KeepAside(file, ".damaged", &kept), noErr);
    EXPECT_EQ(kept.GetPath(), file.GetPath() + ".damaged.1");
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(FSSpec(file.GetPath() + ".damaged"), bytes), noErr);
    EXPECT_EQ(bytes, "first");
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    EXPECT_EQ(bytes, "second");  // a hard link: the file is still there until replaced

    // A folder where the file should be cannot be linked: it moves to the second name.
    const FSSpec folder = root.MakeChild("folder");
    ASSERT_EQ(FSpDirCreate(&folder, 0, nullptr), noErr);
    ASSERT_EQ(KeepAside(folder, ".unreadable", &kept), noErr);
    EXPECT_TRUE(std::filesystem::is_directory(folder.GetPath() + ".unreadable"));
    EXPECT_FALSE(std::filesystem::exists(folder.GetPath()));

    // Moved, the file leaves its name, also past a second name that is taken.
    ASSERT_EQ(KeepAside(file, ".damaged", &kept, KeepAsideMode::kMove), noErr);
    EXPECT_EQ(kept.GetPath(), file.GetPath() + ".damaged.2");
    EXPECT_FALSE(FSpExists(file));
    ASSERT_EQ(ReadWholeFile(kept, bytes), noErr);
    EXPECT_EQ(bytes, "second");
    EXPECT_EQ(KeepAside(root.MakeChild("missing"), ".damaged", &kept), fnfErr);
}
