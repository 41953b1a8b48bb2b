/*
 * Tests how bookmarks of other browsers are found and brought into GlobalHotlist, both by the
 * import command and by the first Load of an empty store. The fixture points HOME at a folder
 * inside the test profile, so the search meets only files that a test has put there. After an
 * import the tests walk the resulting tree with GetItem. What was in the store beforehand decides
 * the shape: an empty store takes the items straight into its root, a filled one gets them inside
 * a single new folder.
 */
#include "tests/userdata/HotlistTestSupport.h"

#include "foundation/DateTools.h"
#include "net/url/URLText.h"
#include "platform/files/Files.h"
#include "userdata/bookmarks/BinaryPropertyList.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Runs a shell command line made by the test itself (fixed texts and the test's own folder).
int RunCommand(const std::string& command) { return std::system(command.c_str()); }

// Gives each test a home folder of its own and puts the real HOME back afterwards. HOME belongs to
// the whole process, so leaving it changed would mislead later tests in the same run. Both
// overrides also have to call the base versions, which they hide.
class ImportTest : public HotlistTest {
protected:
    void SetUp() override {
        HotlistTest::SetUp();
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned. The pointer is null when HOME is unset.
        if (const char* home = getenv("HOME")) mOldHome = home;
        mHome = mProfile.GetPath() + "/home";
        std::filesystem::create_directories(mHome);
        // The last argument, 1, replaces an existing value; with 0 the real home folder would stay
        // in force.
        setenv("HOME", mHome.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", mOldHome.c_str(), 1);
        HotlistTest::TearDown();
    }
    void Put(const std::string& relative, const std::string& bytes) {
        // The path must be relative: joining an absolute one with "/" would discard mHome and
        // write outside the test's folder.
        const std::filesystem::path path = std::filesystem::path(mHome) / relative;
        // The parent folders come first, as a file cannot be created in a folder that does not
        // exist.
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path.string(), bytes);
    }

    std::string mHome;
    std::string mOldHome;
};

const char kChromium[] = R"({
   "checksum": "0",
   "roots": {
      "bookmark_bar": { "children": [
            { "date_added": "13300000000000000", "name": "Debian \"stable\"", "type": "url", "url": "https://www.debian.org/" },
            { "children": [ { "name": "Nested \u00e9", "type": "url", "url": "https://nested.example/?a=1&b=2" } ],
              "name": "Folder", "type": "folder" } ],
         "name": "Bookmarks bar", "type": "folder" },
      "other": { "children": [ { "name": "Other one", "type": "url", "url": "https://other.example/" } ],
         "name": "Other bookmarks", "type": "folder" },
      "synced": { "children": [ ], "name": "Mobile bookmarks", "type": "folder" }
   },
   "version": 1
})";

}  // namespace

TEST_F(ImportTest, FindsTheBookmarkFilesOfTheUsersBrowsers) {
    // The profiles are made in the order b, a, yet a.default is expected first below: a directory
    // is listed in no fixed order, so the result has to be sorted.
    Put(".mozilla/firefox/b.second/bookmarks.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>");
    Put(".mozilla/firefox/a.default/bookmarks.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>");
    // This profile has no bookmarks.html, so it must not count as a source; that leaves two for
    // Firefox and one for Chromium.
    Put(".mozilla/firefox/c.noexport/places.sqlite", "");
    Put(".config/chromium/Default/Bookmarks", kChromium);
    const auto sources = GlobalHotlist::FindImportSources();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].name, "Firefox");
    EXPECT_EQ(sources[1].name, "Firefox");  // one per profile
    EXPECT_NE(sources[0].path.find("a.default"), std::string::npos);
    EXPECT_EQ(sources[2].name, "Chromium");
}

TEST_F(ImportTest, ImportingIntoAFilledStoreMakesOneNamedFolder) {
    Put(".config/chromium/Default/Bookmarks", kChromium);
    GlobalHotlist::Add(nullptr, -1, "http://mine/", u"Mine", nullptr, false);
    ASSERT_TRUE(GlobalHotlist::Import());
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 2);
    HotlistEntry* folder = GlobalHotlist::GetItem(nullptr, 2);
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix. The part of the title after the comma is left open.
    EXPECT_EQ(Title(folder).rfind("Imported bookmarks (Chromium, ", 0), 0u) << Title(folder);
    HotlistEntry* bar = GlobalHotlist::GetItem(folder, 1);
    EXPECT_EQ(Title(bar), "Bookmarks bar");
    // Reads the field itself, because GetFavorites answers with the root when no folder is set and
    // would hide the difference.
    EXPECT_EQ(GlobalHotlist::sFavorites, nullptr);  // the store had bookmarks already
    HotlistEntry* debian = GlobalHotlist::GetItem(bar, 1);
    EXPECT_EQ(Title(debian), "Debian \"stable\"");
    // Chromium counts microseconds from 1601. 13300000000000000 is 13300000000 seconds, and taking
    // off the 11644473600 seconds between 1601 and 1970 leaves the Unix time 1655526400.
    EXPECT_EQ(Mac2UnixDate(debian->addDate), 13300000000LL - 11644473600LL);
    EXPECT_EQ(GlobalHotlist::GetItem(GlobalHotlist::GetItem(bar, 2), 1)->url, "https://nested.example/?a=1&b=2");
    EXPECT_EQ(Title(GlobalHotlist::GetItem(GlobalHotlist::GetItem(bar, 2), 1)), "Nested \xC3\xA9");
    EXPECT_EQ(GlobalHotlist::sDirty, 0);  // saved at once
    EXPECT_NE(ReadFile(StorePath("bookmarks.html")).find("nested.example"), std::string::npos);
}

TEST_F(ImportTest, TheFirstStartFillsAnEmptyStore) {
    // Nothing of other browsers: the built-in list, saved by the autosave, not while the first
    // window waits; a start that ends before imports it again.
    GlobalHotlist::Load();
    const SInt32 count = GlobalHotlist::Count(nullptr);
    EXPECT_GT(count, 0);
    EXPECT_NE(GlobalHotlist::sFavorites, nullptr);
    EXPECT_EQ(GlobalHotlist::sDirty, 1);
    EXPECT_TRUE(GlobalHotlist::sSaver.IsIdling());
    // ReadFile gives an empty string for a file that is not there, so this shows that Load has
    // written nothing yet.
    EXPECT_TRUE(ReadFile(StorePath("bookmarks.html")).empty());
    // Ends the run without a save. The second Load finds no file again and has to build a list of
    // the same length, neither empty nor doubled.
    GlobalHotlist::Finalize();
    GlobalHotlist::Load();
    EXPECT_EQ(GlobalHotlist::Count(nullptr), count);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    EXPECT_FALSE(ReadFile(StorePath("bookmarks.html")).empty());
    // The save had no earlier file to keep, so it makes no backup.
    EXPECT_FALSE(FSpExists(FSSpec(StorePath("bookmarks.html.bak"))));
    // The import command with nothing found asks for a file instead.
    EXPECT_FALSE(GlobalHotlist::Import());
}

TEST_F(ImportTest, TheFirstStartTakesAnotherBrowsersBookmarksIntoTheRoot) {
    Put(".mozilla/firefox/a.default/bookmarks.html",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Toolbar</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://a/\">A</A>\n</DL><p>\n</DL><p>\n");
    GlobalHotlist::Load();
    // The toolbar folder is itself the first item of the root. In a store with bookmarks it would
    // lie one level deeper, inside the "Imported bookmarks" folder.
    EXPECT_EQ(Title(GlobalHotlist::GetItem(nullptr, 1)), "Toolbar");
    EXPECT_EQ(GlobalHotlist::GetFavorites(), GlobalHotlist::GetItem(nullptr, 1));
}

TEST_F(ImportTest, BinaryPropertyListsAreReadInProcess) {
    // Made by Python's plistlib (tools/make-bookmark-plist-fixture.py).
    const char* source = getenv("TOLM_SOURCE_DIR");
    // Without the variable the path starts at the current folder, so the test then has to be run
    // from the top of the source tree.
    const std::string path = std::string(source ? source : ".") + "/tests/fixtures/userdata/Bookmarks.plist";
    const std::string data = ReadFile(path);
    ASSERT_TRUE(GlobalHotlist::IsHotlist(FSSpec(path)));
    ASSERT_TRUE(GlobalHotlist::Import(FSSpec(path)));
    HotlistEntry* folder = GlobalHotlist::GetItem(nullptr, 1);
    EXPECT_EQ(Title(folder), "BookmarksBar");
    EXPECT_EQ(GlobalHotlist::GetItem(folder, 1)->url, "https://a.example/");
    EXPECT_EQ(Title(GlobalHotlist::GetItem(folder, 1)), "A & B \xC3\xA9");

    // Every cut and a flipped byte at every place: refused or read, never a fault.
    std::string xml;
    // The results are thrown away on purpose, as a damaged list may be accepted or refused. What
    // counts is that ToXML returns for each length from 0 to one less than the whole.
    for (size_t length = 0; length < data.size(); ++length)
        (void)BinaryPropertyList::ToXML(std::string_view(data).substr(0, length), xml);
    for (size_t i = 0; i < data.size(); ++i) {
        // Starts from an intact copy each time, so exactly one byte is wrong. The XOR with 0xFF
        // inverts all eight bits: the leading 'b', 0x62, becomes 0x9D.
        std::string damaged = data;
        damaged[i] = char(damaged[i] ^ 0xFF);
        (void)BinaryPropertyList::ToXML(damaged, xml);
    }
}

// Sends two bookmarks from buku into the store through an HTML export, then sends the store's own
// file, with one harder bookmark added, into an empty buku database and looks at what buku lists.
TEST_F(ImportTest, BookmarksGoBothWaysWithBuku) {
    // Run as a test of its own (tests/CMakeLists.txt), beside the rest, as buku starts slowly.
    if (!getenv("TOLM_BUKU_TEST")) GTEST_SKIP() << "run by the userdata-buku test";
    ASSERT_EQ(RunCommand("command -v buku >/dev/null 2>&1"), 0) << "buku is missing (scripts/install-deps)";
    // Placed before each command, this keeps buku's database inside the test's folder and away
    // from the user's own. The single quotes protect the path from the shell, so the path itself
    // may not contain one.
    const std::string env = "HOME='" + mHome + "' XDG_DATA_HOME='" + mHome + "/data' ";
    // buku writes values as they are, so the URLs here hold no quote.
    ASSERT_EQ(RunCommand(env + "buku --nostdin -a 'https://example.com/a?x=1&y=2' --title 'Tom & Jerry <3' "
                               "-c 'A comment' --tag one >/dev/null 2>&1"),
              0);
    ASSERT_EQ(RunCommand(env + "buku --nostdin -a https://www.debian.org/ --title Debian >/dev/null 2>&1"), 0);
    const std::string exported = mHome + "/buku.html";
    ASSERT_EQ(RunCommand(env + "buku --nostdin --export '" + exported + "' >/dev/null 2>&1"), 0);
    ASSERT_TRUE(GlobalHotlist::Import(FSSpec(exported)));
    HotlistEntry* folder = GlobalHotlist::GetItem(nullptr, 1);
    ASSERT_TRUE(GlobalHotlist::HasChilds(folder));
    EXPECT_EQ(Title(folder), "buku bookmarks");
    ASSERT_EQ(GlobalHotlist::Count(folder), 2);
    HotlistEntry* tom = GlobalHotlist::GetItem(folder, 1);
    EXPECT_EQ(tom->url, "https://example.com/a?x=1&y=2");
    EXPECT_EQ(Title(tom), "Tom & Jerry <3");
    EXPECT_EQ(urltext::ToUTF8(tom->comment), "A comment");
    // buku sets both dates from the clock, so the test can only ask that they are there.
    EXPECT_NE(tom->addDate, 0);
    EXPECT_NE(tom->lastModified, 0);
    EXPECT_EQ(GlobalHotlist::GetItem(folder, 2)->url, "https://www.debian.org/");

    // Our file back into a fresh buku database: it asks about tags, which the answers decline.
    const std::string ours = mHome + "/ours.html";
    // Added only now, for the way back: its quotes and angle brackets have to be escaped by our
    // writer, as buku's export would not do it.
    GlobalHotlist::Add(folder, -1, "https://quote.example/?q=\"x\"", u"Quote \"and\" <angle>", nullptr, false);
    ASSERT_EQ(GlobalHotlist::Save(FSSpec(ours), nullptr), noErr);
    // Another data folder means an empty database, so what is listed at the end can only have come
    // from ours.html.
    const std::string fresh = "HOME='" + mHome + "' XDG_DATA_HOME='" + mHome + "/fresh' ";
    // A pipeline reports the status of its last command, so the 0 expected here is buku's and not
    // printf's.
    ASSERT_EQ(RunCommand("printf 'n\\ny\\nn\\nn\\nn\\n' | " + fresh + "buku --nostdin --import '" + ours +
                         "' >/dev/null 2>&1"),
              0);
    const std::string listed = mHome + "/listed.json";
    ASSERT_EQ(RunCommand(fresh + "buku --nostdin -p -j > '" + listed + "' 2>/dev/null"), 0);
    const std::string json = ReadFile(listed);
    // Compared as raw JSON, in which a quote inside a value appears as \". The literals below
    // therefore need \\\" for each one.
    EXPECT_NE(json.find("\"uri\": \"https://example.com/a?x=1&y=2\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"title\": \"Tom & Jerry <3\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"uri\": \"https://quote.example/?q=\\\"x\\\"\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"title\": \"Quote \\\"and\\\" <angle>\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"description\": \"A comment\""), std::string::npos) << json;
}
