// The window session file: its records, in order, and the session read back from them.

#include "foundation/settings/WindowSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/toolbox/Endian.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// The keys of a record sequence, with the numbers of the 'newD' and 'cTab' records.
std::vector<std::string> SessionKeys(const std::string& inRecords) {
    std::vector<std::string> keys;
    for (size_t at = 0; at + 6 <= inRecords.size();) {
        std::string key = inRecords.substr(at, 4);
        const size_t length = ReadBigEndian16(inRecords.data() + at + 4);
        if (key == "newD" || key == "cTab") key += " " + std::to_string(ReadBigEndian32(inRecords.data() + at + 6));
        keys.push_back(key);
        at += 6 + length;
    }
    return keys;
}

SessionPage SessionPageAt(const char* inURL) {
    SessionPage page;
    page.url = inURL;
    page.scrollX = 0;
    page.scrollY = 120;
    return page;
}

TEST(WindowSession, AFramesetIsOnePageWithItsFramesAsChildren) {
    SessionWindow window;
    window.currentTab = 1;
    window.bounds = WindowBounds{-300, 40, 300, 840};  // a screen above the main one
    SessionPage frameset = SessionPageAt("http://example.org/frames.html");
    frameset.referrer = "http://example.org/";
    frameset.children = {SessionPageAt("http://example.org/left.html"), SessionPageAt("http://example.org/right.html")};
    frameset.children[1].forms = {"flat form", ""};  // an empty form is not kept
    window.pages.push_back(frameset);

    const std::string records = WriteWindowSession({window});
    EXPECT_EQ(SessionKeys(records),
              (std::vector<std::string>{"cTab 1", "newW", "newD 2", "url ", "hscr", "vscr", "refr",  //
                                        "newD 0", "url ", "hscr", "vscr",                            //
                                        "newD 0", "url ", "hscr", "vscr", "form"}));

    const std::vector<SessionWindow> read = ReadWindowSession(records);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].currentTab, 1u);
    EXPECT_EQ(read[0].bounds, window.bounds);
    ASSERT_EQ(read[0].pages.size(), 1u);
    const SessionPage& page = read[0].pages[0];
    EXPECT_EQ(page.url, "http://example.org/frames.html");
    EXPECT_EQ(page.referrer, "http://example.org/");
    EXPECT_EQ(page.scrollY, 120);
    ASSERT_EQ(page.children.size(), 2u);
    EXPECT_EQ(page.children[1].url, "http://example.org/right.html");
    EXPECT_EQ(page.children[1].forms, std::vector<std::string>{"flat form"});
    EXPECT_FALSE(page.children[0].referrer);
    EXPECT_FALSE(page.children[0].webArchive);
}

TEST(WindowSession, WindowsFollowEachOtherAndOddFilesReadSafely) {
    SessionWindow first, second;
    first.currentTab = 2;
    first.bounds = WindowBounds{10, 10, 500, 700};
    first.pages = {SessionPageAt("file:///a.html"), SessionPageAt("file:///b.html")};
    second.bounds = WindowBounds{50, 50, 400, 600};
    second.pages = {SessionPageAt("file:///c.html")};
    const std::string records = WriteWindowSession({first, second});
    std::vector<SessionWindow> read = ReadWindowSession(records);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].pages.size(), 2u);  // the second 'cTab' ends the first window's last page
    EXPECT_EQ(read[0].currentTab, 2u);
    EXPECT_EQ(read[1].currentTab, 0u);
    ASSERT_EQ(read[1].pages.size(), 1u);
    EXPECT_EQ(read[1].pages[0].url, "file:///c.html");

    // Data cut off in the middle of a record keeps what came before it.
    read = ReadWindowSession(std::string_view(records).substr(0, records.size() - 3));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[1].pages.empty() || read[1].pages[0].url == "file:///c.html");
    EXPECT_EQ(read[0].pages.size(), 2u);

    // Pages before any window record come in a window without a place.
    SessionWindow placeless;
    placeless.pages = {SessionPageAt("file:///d.html")};
    std::string pageFirst = WriteWindowSession({placeless});
    pageFirst.erase(0, 10 + 14);  // drop the 'cTab' and 'newW' records
    read = ReadWindowSession(pageFirst);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].bounds);
    ASSERT_EQ(read[0].pages.size(), 1u);
    EXPECT_EQ(read[0].pages[0].url, "file:///d.html");

    // A URL too long for a record is left out, not cut into another address.
    SessionWindow longURL;
    longURL.pages = {SessionPageAt(("data:text/plain," + std::string(70000, 'x')).c_str()),
                     SessionPageAt("file:///e.html")};
    read = ReadWindowSession(WriteWindowSession({longURL}));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].pages.size(), 1u);
    EXPECT_EQ(read[0].pages[0].url, "file:///e.html");
}

TEST(WindowSession, FilesAreWrittenWholeAndAMissingOneAddsNothing) {
    TemporaryProfile profile;
    std::vector<SessionWindow> read;
    ASSERT_EQ(LoadWindowSession(read, nullptr), noErr);  // no session file yet
    EXPECT_TRUE(read.empty());

    SessionWindow window;
    window.bounds = WindowBounds{20, 30, 420, 630};
    window.pages = {SessionPageAt("file:///f.html")};
    ASSERT_EQ(SaveWindowSession({window}, nullptr), noErr);
    ASSERT_EQ(LoadWindowSession(read, nullptr), noErr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].pages[0].url, "file:///f.html");

    // A file of the user's: its type says what it is; loading appends.
    const FSSpec chosen((std::filesystem::path(profile.GetPath()) / "My session").string());
    ASSERT_EQ(SaveWindowSession({window, window}, &chosen), noErr);
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&chosen, &info), noErr);
    EXPECT_EQ(info.fdType, kWindowSessionFileType);
    ASSERT_EQ(LoadWindowSession(read, &chosen), noErr);
    EXPECT_EQ(read.size(), 3u);
    // A session file that cannot be written leaves nothing half written.
    const FSSpec nowhere("/nonexistent-folder/session");
    EXPECT_NE(SaveWindowSession({window}, &nowhere), noErr);
}

}  // namespace
