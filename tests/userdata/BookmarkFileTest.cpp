/*
 * Checks that bookmark text survives the trip through GlobalHotlist's reader and writer, and that
 * the saved file and its keychain passwords stay in step with the store. Most tests build or read
 * a tree, look at entries through GetItem and then compare fields or whole bytes. GlobalHotlist
 * keeps its tree and dirty flag in static state, so a test that reads a second text first calls
 * Reset; otherwise it would look at the entries of the first. Child numbers given to GetItem count
 * from 1, and a null folder means the root.
 */
#include "tests/userdata/HotlistTestSupport.h"

#include "document/controller/HistoryDocument.h"
#include "foundation/DateTools.h"
#include "foundation/StringTools.h"
#include "net/url/URLText.h"
#include "platform/files/Files.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"

#include <filesystem>
#include <unistd.h>

namespace {

// The file's bookmark part: everything after the three header lines.
std::string Body(const std::string& file) {
    // The scan moves from one '\r' to the character after it, three times: for "a\rb\rc\r<DL>" the
    // offset goes 0, 2, 4, 6. If a '\r' is missing, find gives npos, and adding 1 wraps the offset
    // to 0, so the text is counted again from its front.
    size_t at = 0;
    for (int line = 0; line < 3; ++line) at = file.find('\r', at) + 1;
    return file.substr(at);
}

// Fills the store with one folder holding a bookmark and a separator, with the bookmark's fields
// set so that its optional attributes get written. The folder has to become the root's first
// child, so call this on an empty store. The returned bookmark belongs to the store and is gone
// after the next Reset.
HotlistEntry* AddEverything() {
    HotlistEntry* folder = GlobalHotlist::Add(nullptr, -1, nullptr, u"Group", nullptr, false);
    GlobalHotlist::SetTabGroup(folder, true);
    // Names the folder by its place, child 1 of the root, and not by the pointer above. With
    // another item before it, that item would be marked instead.
    GlobalHotlist::SetFavorites(nullptr, 1);
    auto page =
        std::make_unique<HistoryDocument>("http://frames.example/", u"", nullptr, nullptr, 0, Unix2MacDate(1000000000));
    // The child has to be attached before the page is moved into Add below, as page is empty from
    // then on. The nesting shows in the file as the leading number of FRAME_CONTENT: 0 for the
    // page itself, 1 for this frame.
    page->AddChild(std::make_unique<HistoryDocument>("http://frames.example/left.html", u"", nullptr, nullptr, 0,
                                                     Unix2MacDate(1000000001)));
    HotlistEntry* item =
        GlobalHotlist::Add(folder, -1, "http://frames.example/", u"Frames <&> \"quoted\"", std::move(page), false);
    // A null URL together with an empty title asks Add for a separator, which is written as <HR>.
    GlobalHotlist::Add(folder, -1, nullptr, u"", nullptr, false);
    item->lastUpdate = Unix2MacDate(1700000000);
    item->dateFrom = Unix2MacDate(1600000000);
    item->dateTo = Unix2MacDate(1800000000);
    item->lastModified = Unix2MacDate(1650000000);
    // The writer gives this in decimal: 0x34000000 is 872415232, and the low 7 makes the 872415239
    // expected under UPDATE.
    item->flags = 0x34000007;
    item->subscribe = 1;
    item->lastResult = kHotlistResultChanged;
    item->user = "ann \"a\" & co";
    item->realm = "Members";
    item->comment = u"Line one & <two>";
    return item;
}

}  // namespace

// Compares the written text with a literal, then reads it into an emptied store and writes it
// again. The second comparison finds a loss that the first cannot: an attribute that is written
// correctly but dropped by the reader. The mark limit has to be raised before the reread, as the
// check date of 1700000000 is old and the reader would otherwise drop LAST_MODIFIED_CHANGED.
TEST_F(HotlistTest, WritesAttributesInOrderAndRoundTripsByteForByte) {
    Preferences::sHotlistMark = 0xFFFF;  // keep the check mark however old
    AddEverything();
    const std::string written = GlobalHotlist::Write(nullptr);
    Str255 realm;
    // REALM is stored scrambled, so the expected bytes come from the same Crypt call and not from
    // a literal.
    ASSERT_TRUE(Crypt("Members", realm));
    std::string scrambled;
    // Scrambling may yield a character that is special in markup, so the expected value gets the
    // writer's attribute escapes. These differ from those for titles and comments, where only &
    // and < are replaced and > and quotes stay as they are, as the title "Frames &lt;&amp;>
    // "quoted"" below shows.
    for (char c : PStringView(realm))
        scrambled += c == '&'   ? "&amp;"
                     : c == '"' ? "&quot;"
                     : c == '<' ? "&lt;"
                     : c == '>' ? "&gt;"
                                : std::string(1, c);
    // The order of the attributes is part of the expectation, as the comparison is by bytes.
    // FOLDED appears because Add makes a folder closed. Of the two closing </DL><p> lines the
    // first ends Group and the second ends the root list.
    const std::string expected =
        "<DL><p>\r"
        "<DT><H3 FOLDED FAVORITE TABGROUP>Group</H3>\r"
        "<DL><p>\r"
        "<DT><A HREF=\"http://frames.example/\" LASTUPDATE=\"1700000000\" DATE_FROM=\"1600000000\""
        " DATE_TO=\"1800000000\" LAST_MODIFIED=\"1650000000\" UPDATE=\"872415239\" SUBSCRIBE"
        " LAST_MODIFIED_CHANGED USER=\"ann &quot;a&quot; &amp; co\" REALM=\"" +
        scrambled +
        "\""
        " FRAME_CONTENT=\"0;1000000000;http://frames.example/\""
        " FRAME_CONTENT=\"1;1000000001;http://frames.example/left.html\">"
        "Frames &lt;&amp;> \"quoted\"</A>\r"
        "<DD>Line one &amp; &lt;two>\r"
        "<HR>\r"
        "</DL><p>\r"
        "</DL><p>\r";
    EXPECT_EQ(Body(written), expected);

    Reset();
    GlobalHotlist::Read(written, false, nullptr);
    EXPECT_EQ(GlobalHotlist::Write(nullptr), written);
    // The inner call finds the folder, child 1 of the root, and the outer call its first child.
    // The pointer from AddEverything cannot be used here, as Reset has emptied the store it
    // pointed into.
    HotlistEntry* item = GlobalHotlist::GetItem(GlobalHotlist::GetItem(nullptr, 1), 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->user, "ann \"a\" & co");
    EXPECT_EQ(item->realm, "Members");
    EXPECT_EQ(Title(item), "Frames <&> \"quoted\"");
    EXPECT_EQ(item->flags, 0x34000007u);
    // The mark was read back from the FAVORITE attribute, as Reset came between the SetFavorites
    // call and this check.
    EXPECT_EQ(GlobalHotlist::GetFavorites(), GlobalHotlist::GetItem(nullptr, 1));
    ASSERT_TRUE(item->framePage);
    // The entry numbered 1 was hung under the one numbered 0, so the page has one child and not a
    // second page beside it.
    EXPECT_EQ(item->framePage->CountChildren(), 1);
}

// Sends each URL through HREF and back and expects the same characters. The third one holds a
// quote followed by text shaped like attributes: written unescaped, the quote would close HREF,
// and the reader would then see SUBSCRIBE and USER as attributes of the bookmark.
TEST_F(HotlistTest, AttributeValuesCannotEndEarlyOrAddAttributes) {
    // In the last URL the text "&lt;" has to be written as "&amp;lt;". If its & were left alone,
    // the reader would turn it into "<" and the URL would come back changed.
    const char* const urls[] = {
        "javascript:alert(\"x\" && 1)", "http://example.com/?a=1&b=2", "http://example.com/\" SUBSCRIBE USER=\"evil",
        "http://example.com/?q=&lt;&amp;&quot;",  // already-escaped text stays text
    };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        Reset();
        // With subscribe at 0 and no user set before writing, a value found in either field after
        // the read could only have come out of the URL's text.
        GlobalHotlist::Add(nullptr, -1, url, u"t", nullptr, false)->subscribe = 0;
        const std::string written = GlobalHotlist::Write(nullptr);
        // Empties the store between writing and reading, so that child 1 below is the entry read
        // from the text and not the one just added.
        Reset();
        GlobalHotlist::Read(written, false, nullptr);
        HotlistEntry* item = GlobalHotlist::GetItem(nullptr, 1);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->url, url);
        EXPECT_EQ(item->subscribe, 0);
        EXPECT_TRUE(item->user.empty());
    }
}

TEST_F(HotlistTest, ReadsOtherBrowsersBookmarkHTML) {
    // As Firefox exports it: LF line ends, indentation, a toolbar folder, dates, a separator,
    // a description and entities.
    const std::string firefox =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n\n<DL><p>\n"
        "    <DT><H3 ADD_DATE=\"1600000000\" LAST_MODIFIED=\"1600000001\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks "
        "Toolbar</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"https://www.debian.org/\" ADD_DATE=\"1600000002\" LAST_MODIFIED=\"1600000003\">Debian "
        "&amp; friends &#8212; home</A>\n"
        "        <DD>The universal operating system\n"
        "        <HR>\n"
        "        <DT><A HREF=\"https://example.org/?a=1&amp;b=2\">Example</A>\n"
        "    </DL><p>\n"
        "    <DT><H3>Empty</H3>\n    <DL><p>\n    </DL><p>\n"
        "    <DT><A HREF=\"https://last.example/\">Last</A>\n"
        "</DL>\n";
    GlobalHotlist::Read(firefox, false, nullptr);
    // The three are the toolbar folder, the empty folder and the last bookmark. A reader that
    // missed a closing </DL> would put later items one level too deep and the count would drop.
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 3);
    HotlistEntry* toolbar = GlobalHotlist::GetItem(nullptr, 1);
    EXPECT_EQ(Title(toolbar), "Bookmarks Toolbar");
    EXPECT_EQ(GlobalHotlist::GetFavorites(), toolbar);
    ASSERT_EQ(GlobalHotlist::Count(toolbar), 3);
    HotlistEntry* debian = GlobalHotlist::GetItem(toolbar, 1);
    EXPECT_EQ(debian->url, "https://www.debian.org/");
    // The entity &#8212; is U+2014, whose UTF-8 bytes are E2 80 94, and &amp; becomes a plain &.
    EXPECT_EQ(Title(debian), "Debian & friends \xE2\x80\x94 home");
    // The description has no closing tag. It ends before the line break and the indented <HR>,
    // neither of which may end up in the comment.
    EXPECT_EQ(urltext::ToUTF8(debian->comment), "The universal operating system");
    // The file counts in Unix seconds and the entry in Mac seconds, so the value is converted back
    // before it is compared.
    EXPECT_EQ(Mac2UnixDate(debian->addDate), 1600000002);
    EXPECT_EQ(Mac2UnixDate(debian->lastModified), 1600000003);
    EXPECT_TRUE(GlobalHotlist::IsSeparator(GlobalHotlist::GetItem(toolbar, 2)));
    EXPECT_EQ(GlobalHotlist::GetItem(toolbar, 3)->url, "https://example.org/?a=1&b=2");
    // A folder without children is kept, and its own </DL> closes it, so that the next bookmark
    // lands in the root as child 3.
    EXPECT_EQ(GlobalHotlist::Count(GlobalHotlist::GetItem(nullptr, 2)), 0);
    EXPECT_EQ(GlobalHotlist::GetItem(nullptr, 3)->url, "https://last.example/");
}

// The folder with the toolbar name stands after the one with the attribute, so a reader that let
// the last candidate win would choose the wrong folder.
TEST_F(HotlistTest, AFavoriteAttributeWinsOverAToolbarName) {
    const std::string file =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r<DL><p>\r"
        "<DT><H3 FAVORITE>Mine</H3>\r<DL><p>\r</DL><p>\r"
        "<DT><H3>Personal Toolbar Folder</H3>\r<DL><p>\r</DL><p>\r"
        "</DL><p>\r";
    GlobalHotlist::Read(file, false, nullptr);
    EXPECT_EQ(Title(GlobalHotlist::GetFavorites()), "Mine");
}

// Most reads here have no expectation about the result: they pass when Read returns. Only the cut
// just before the last title is checked for its contents.
TEST_F(HotlistTest, DamagedFilesLoadWhatTheyCanWithoutACrash) {
    Preferences::sHotlistMark = 0xFFFF;
    AddEverything();
    GlobalHotlist::Add(nullptr, -1, "http://after.example/", u"After", nullptr, false);
    const std::string whole = GlobalHotlist::Write(nullptr);
    // Tries each shorter length, from the empty text up to one byte less than the whole. The views
    // share one buffer, so the bytes after a cut are still there in memory; the reader has to stop
    // at the view's length and cannot count on a terminating zero.
    for (size_t length = 0; length < whole.size(); ++length) {
        Reset();
        GlobalHotlist::Read(std::string_view(whole).substr(0, length), false, nullptr);
    }
    // A file cut inside its last bookmark still gives the folder before it.
    Reset();
    GlobalHotlist::Read(std::string_view(whole).substr(0, whole.find("After")), false, nullptr);
    EXPECT_EQ(Title(GlobalHotlist::GetItem(nullptr, 1)), "Group");
    // The texts stop inside a value or a tag, close a list that was never opened, or carry only
    // the first words of another format. The FRAME_CONTENT one starts at depth 2, with no page at
    // depth 0 or 1 to hang it on.
    const char* const garbage[] = {
        "<DL><DT><A HREF=\"",
        "<DL><DT><H3",
        "<DL><DT><A HREF=\"x\" FRAME_CONTENT=\"2;1;http://x/\">t",
        "<DL><p><DT><A>no end",
        "</DL><DL><HR><HR><DT>",
        "bplist00",
        "Opera\n#FOLDER\n",
        "<DL>\0<DT>",
    };
    for (const char* text : garbage) {
        Reset();
        GlobalHotlist::Read(text, false, nullptr);
    }
}

// The first save finds no file, so there is nothing to keep; the second finds the file with only
// "one" in it and copies that to .bak. The third must not touch the backup: if it were renewed
// each time, it would now hold "two" as well.
TEST_F(HotlistTest, TheFirstSaveOfARunKeepsTheOldFileAsTheBackup) {
    const std::string path = StorePath("bookmarks.html");
    GlobalHotlist::Add(nullptr, -1, "http://one/", u"one", nullptr, false);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    const std::string first = ReadFile(path);
    GlobalHotlist::Add(nullptr, -1, "http://two/", u"two", nullptr, false);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    EXPECT_EQ(ReadFile(path + ".bak"), first);
    GlobalHotlist::Add(nullptr, -1, "http://three/", u"three", nullptr, false);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    EXPECT_EQ(ReadFile(path + ".bak"), first);  // later saves leave the backup alone
    EXPECT_NE(ReadFile(path).find("three"), std::string::npos);
}

TEST_F(HotlistTest, AFailedSaveKeepsTheStoreDirtyAndTheOldFile) {
    const std::string path = StorePath("bookmarks.html");
    GlobalHotlist::Add(nullptr, -1, "http://one/", u"one", nullptr, false);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    // The file becomes an alias of a file nobody may replace, not even root: the write fails.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // The old file had to be removed first, as symlink fails when the name is already taken.
    // ReadFile follows the link, so before holds the text of the link's target.
    ASSERT_EQ(symlink("/proc/version", path.c_str()), 0);
    const std::string before = ReadFile(path);
    GlobalHotlist::Add(nullptr, -1, "http://two/", u"two", nullptr, false);
    EXPECT_NE(GlobalHotlist::Save(), noErr);
    // The flag has to stay set after a failure, because it is what records that the change to
    // "two" is not yet on disk.
    EXPECT_EQ(GlobalHotlist::sDirty, 1);
    EXPECT_EQ(ReadFile(path), before);
    // Takes away the link and not its target, after which the same store can be saved as an
    // ordinary file.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(GlobalHotlist::Save(), noErr);
    EXPECT_EQ(GlobalHotlist::sDirty, 0);
    EXPECT_NE(ReadFile(path).find("http://two/"), std::string::npos);
}

TEST_F(HotlistTest, AFileThatCannotBeReadIsNeverSavedOver) {
    // A folder in the file's place opens but cannot be read, as a file with a read error.
    const std::string path = StorePath("bookmarks.html");
    std::filesystem::create_directories(path);
    // The inner folder makes the obstacle non-empty and gives the test something to recognise.
    // Finding it under the .unreadable name later shows that the old content was moved as a whole
    // and not deleted.
    std::filesystem::create_directories(mProfile.GetPath() + "/config/tolm/bookmarks.html/inside");
    GlobalHotlist::Load();
    EXPECT_EQ(GlobalHotlist::Count(nullptr), 0);  // nothing imported over the unread bookmarks
    GlobalHotlist::Add(nullptr, -1, "http://new/", u"new", nullptr, false);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);  // what was there moved to a second name first
    EXPECT_EQ(GlobalHotlist::sDirty, 0);
    EXPECT_TRUE(std::filesystem::is_directory(path + ".unreadable/inside"));
    EXPECT_NE(ReadFile(path).find("http://new/"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));  // no empty backup over a good one
}

TEST_F(HotlistTest, ScrambledPasswordsOfOlderFilesMoveToTheKeychain) {
    Str255 scrambled;
    ASSERT_TRUE(Crypt("s3cret", scrambled));
    const std::string old =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r<DL><p>\r<DT><A HREF=\"http://site/\" USER=\"ann\" PASSWORD=\"" +
        std::string(PStringView(scrambled)) + "\">Site</A>\r</DL><p>\r";
    GlobalHotlist::Read(old, false, nullptr);
    EXPECT_EQ(GlobalHotlist::GetItem(nullptr, 1)->password, "s3cret");
    // Reading alone marks the store as changed. Without that, the old file with its PASSWORD
    // attribute could stay on disk until the user happened to edit something.
    EXPECT_EQ(GlobalHotlist::sDirty, 1);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    const std::string file = ReadFile(StorePath("bookmarks.html"));
    EXPECT_EQ(file.find("PASSWORD"), std::string::npos);
    EXPECT_NE(file.find("USER=\"ann\""), std::string::npos);
    std::string secret;
    ASSERT_EQ(Keychain::FindGenericPassword(kHotlistPasswordService, "ann\nhttp://site/", secret), noErr);
    EXPECT_EQ(secret, "s3cret");

    Reset();
    // The file no longer holds the password, so the value checked below has to come from the
    // keychain.
    GlobalHotlist::Load();  // the next start finds it again
    HotlistEntry* item = GlobalHotlist::GetItem(nullptr, 1);
    EXPECT_EQ(item->password, "s3cret");

    // A changed password replaces the keychain's at the next save; removing the bookmark
    // removes it from the keychain.
    Str255 changed;
    SetPString(changed, "n3w");
    // Changes the entry only; the keychain has the new value after the Save that follows.
    GlobalHotlist::SetPassword(item, changed);
    ASSERT_EQ(GlobalHotlist::Save(), noErr);
    ASSERT_EQ(Keychain::FindGenericPassword(kHotlistPasswordService, "ann\nhttp://site/", secret), noErr);
    EXPECT_EQ(secret, "n3w");
    GlobalHotlist::Remove(nullptr, 1, false);
    // Looked up without another Save, so Remove itself has to delete the keychain item.
    EXPECT_EQ(Keychain::FindGenericPassword(kHotlistPasswordService, "ann\nhttp://site/", secret), errKCItemNotFound);
}

// Reads the same bookmark with a check date one day back (86400 seconds) and three days back
// (259200 seconds). The mark survives the first and is dropped for the second, so the limit in
// force here lies between the two.
TEST_F(HotlistTest, OldCheckMarksExpire) {
    const SInt64 now = GetDateTime64();
    for (int daysAgo : {1, 3}) {
        SCOPED_TRACE(daysAgo);
        Reset();
        // LASTUPDATE is in Unix seconds while the clock gives Mac seconds, so the conversion comes
        // before the subtraction.
        const SInt64 checked = Mac2UnixDate(now) - daysAgo * 86400;
        GlobalHotlist::Read("<DL><p><DT><A HREF=\"http://x/\" LASTUPDATE=\"" + std::to_string(checked) +
                                "\" LAST_MODIFIED_CHANGED>x</A></DL><p>",
                            false, nullptr);
        EXPECT_EQ(GlobalHotlist::GetItem(nullptr, 1)->lastResult, daysAgo == 1 ? kHotlistResultChanged : 0);
    }
}

// In the Opera text a line with a lone "-" closes the folder that is open. The two in a row after
// Deep close Inner and then Outer, which leaves Top in the root beside Outer. That gives two items
// in the root and two in Outer.
TEST_F(HotlistTest, ReadsOperaAndXMLPropertyLists) {
    const std::string opera =
        "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n"
        "#FOLDER\n\tID=1\n\tNAME=Outer\n\tEXPANDED=YES\n\n"
        "#URL\n\tID=2\n\tNAME=Inside\n\tURL=http://inside.example/\n\n"
        "#FOLDER\n\tID=3\n\tNAME=Inner\n\n"
        "#URL\n\tNAME=Deep\n\tURL=http://deep.example/\n\n-\n\n-\n\n"
        "#URL\n\tNAME=Top\n\tURL=http://top.example/\n";
    GlobalHotlist::Read(opera, false, nullptr);
    ASSERT_EQ(GlobalHotlist::Count(nullptr), 2);
    HotlistEntry* outer = GlobalHotlist::GetItem(nullptr, 1);
    // Comes from EXPANDED=YES.
    EXPECT_TRUE(GlobalHotlist::IsOpen(nullptr, 1));
    ASSERT_EQ(GlobalHotlist::Count(outer), 2);
    EXPECT_EQ(GlobalHotlist::GetItem(GlobalHotlist::GetItem(outer, 2), 1)->url, "http://deep.example/");
    EXPECT_EQ(Title(GlobalHotlist::GetItem(nullptr, 2)), "Top");

    Reset();
    // The folder's Title follows its Children array, so the reader has met the children before it
    // knows the name of their folder. The bookmark's own title sits one dictionary deeper, under
    // URIDictionary.
    const std::string plist =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" \"x\">\n"
        "<plist version=\"1.0\"><dict><key>Children</key><array>\n"
        "<dict><key>Children</key><array>\n"
        "  <dict><key>URIDictionary</key><dict><key></key><string>http://a.example/</string>"
        "<key>title</key><string>A &amp; "
        "B</string></dict><key>URLString</key><string>http://a.example/</string></dict>\n"
        "</array><key>Title</key><string>Folder</string><key>WebBookmarkType</key><string>x</string></dict>\n"
        "</array></dict></plist>\n";
    GlobalHotlist::Read(plist, false, nullptr);
    HotlistEntry* folder = GlobalHotlist::GetItem(nullptr, 1);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Title(folder), "Folder");
    ASSERT_EQ(GlobalHotlist::Count(folder), 1);
    EXPECT_EQ(Title(GlobalHotlist::GetItem(folder, 1)), "A & B");
}

TEST_F(HotlistTest, IsHotlistKnowsTheFormatsByTheirStart) {
    struct Case {
        const char* text;
        bool hotlist;
    };
    // The first text is in lower case, so the comparison must ignore case. The property list is
    // recognised by its DOCTYPE even without an <?xml line before it.
    const Case cases[] = {
        {"<!doctype netscape-bookmark-file-1>", true},
        {"bplist00\x01", true},
        {"Opera Hotlist version 2.0", true},
        {"<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\">", true},
        {"<html><body>no</body></html>", false},
    };
    // One name without an extension serves all the cases, so the answer can depend only on the
    // content.
    const std::string path = mProfile.GetPath() + "/candidate";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path, c.text);
        EXPECT_EQ(GlobalHotlist::IsHotlist(FSSpec(path)), c.hotlist);
    }
    // A file that does not exist is answered with false, like one of another format.
    EXPECT_FALSE(GlobalHotlist::IsHotlist(FSSpec(mProfile.GetPath() + "/missing")));
}
