/*
 * Builds one item of each kind in a temporary folder, then checks the icon kind chosen for it and
 * the icon data delivered. The data comes in a handle that the caller must dispose of.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/FileIcons.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Memory.h"
#include "tests/support/TemporaryProfile.h"

TEST(FileIcons, AnIconByKindFromTheResources) {
    TemporaryProfile profile;
    const FSSpec folder(profile.GetPath());
    const FSSpec page = folder.MakeChild("page.html");
    ASSERT_EQ(WriteFileAtomically(page, "<p>"), noErr);
    const FSSpec notes = folder.MakeChild("notes.txt");
    ASSERT_EQ(WriteFileAtomically(notes, "x"), noErr);
    // The content is no image and the extension is in capitals, so the kind must come from the
    // name, whatever its case.
    const FSSpec photo = folder.MakeChild("photo.PNG");
    ASSERT_EQ(WriteFileAtomically(photo, "x"), noErr);
    const FSSpec unknown = folder.MakeChild("data.no-such-kind");
    ASSERT_EQ(WriteFileAtomically(unknown, "x"), noErr);
    const FSSpec program = folder.MakeChild("run-me");
    ASSERT_EQ(WriteFileAtomically(program, "x"), noErr);
    // With no extension to go by, the execute bit is what marks this file as a program.
    std::filesystem::permissions(program.GetPath(), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);

    struct Case {
        FSSpec item;
        SInt16 kind;
    };
    const Case cases[] = {
        {folder, kGenericFolderIconResource},
        {page, kHTMLIconResource},
        {notes, kTextIconResource},
        {photo, kImageIconResource},
        {unknown, kGenericDocumentIconResource},
        {program, kGenericApplicationIconResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.GetName());
        EXPECT_EQ(GetFileIconKind(c.item), c.kind);
        Handle suite = nullptr;
        ASSERT_EQ(GetFileIcon(c.item, 0, &suite), noErr);
        ASSERT_NE(suite, nullptr);
        // Makes sure that the eight signature bytes compared next lie inside the handle.
        ASSERT_GT(GetHandleSize(suite), 8);
        EXPECT_EQ(std::string(*suite, 8), "\x89PNG\r\n\x1a\n");
        DisposeHandle(suite);
    }

    // Starts as a junk pointer, to show that a failing call resets it to null.
    Handle suite = reinterpret_cast<Handle>(1);
    EXPECT_EQ(GetFileIcon(folder.MakeChild("missing"), 0, &suite), fnfErr);
    EXPECT_EQ(suite, nullptr);
}
