// Finding words in the files of folders, in the disk cache and in an article archive: the
// find-in-files window reads real files from the idle loop and writes the result page, which
// opens in a browser window when it is done or stopped.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/find/FindTargets.h"
#include "browser/find/SearchProgressWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Find.h"
#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "net/store/GlobalCache.h"
#include "platform/files/Volumes.h"
#include "platform/services/FileChooser.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

namespace fs = std::filesystem;

// The tests search small files written to a temporary folder, entries put into the disk cache and
// the index of a made-up archive disc, and compare the text of the result page with what should be
// found. The words come from the static search settings, which must be set before a search starts.
// A folder or cache search belongs to window 148, which works in idle time and closes itself at
// the end, so the page is read only after that window has gone. Result pages are numbered through
// Find's static counter, which SetUp puts back to 0.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes on one character after each hit, so overlapping hits count as well: "aa" is found twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

class FindInFilesTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        std::memcpy(mWords, Preferences::sSearchKeyword, sizeof(Str255));
        std::memcpy(mAND, Preferences::sSearchKeywordAND, sizeof(Str255));
        std::memcpy(mNOT, Preferences::sSearchKeywordNOT, sizeof(Str255));
        mCase = Preferences::sSearchCase;
        mFolder = mDir / "docs";
        fs::create_directories(mFolder / "sub");
        // The word stands in the style sheet as well as in the body, so the excerpt must come from
        // the body. The title holds an entity and angle brackets: the page shows its source as
        // text, so "&amp;" is escaped once more to "&amp;amp;".
        Write("apples.html",
              "<html><head><title>\n  Apples &amp; <Pears></title><style>p { color: needle }</style></head>"
              "<body><script>var hidden = 'scripted words';</script><p>Ripe   apples\n\n and a "
              "needle.</p></body></html>");
        // Without a title, the result has to show the file's address in its place.
        Write("plain.txt", "a needle without a title");
        Write("other.html", "<title>Other</title><p>nothing to see</p>");
        // The tags are in capitals, and the file breaks off inside a tag, which must not show up
        // in the excerpt.
        Write("sub/deep.html", "<TITLE>Deep</TITLE><p>the needle below <b");
        Set(Preferences::sSearchKeyword, "needle");
        Set(Preferences::sSearchKeywordAND, "");
        Set(Preferences::sSearchKeywordNOT, "");
        Preferences::sSearchCase = 0;
        // With the counter at 0, the first page a test makes is number 0, which some tests then
        // ask for directly.
        Find::sSearchResultFileCount = 0;
    }
    void TearDown() override {
        Preferences::sPaths.RemoveAll();
        std::memcpy(Preferences::sSearchKeyword, mWords, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordAND, mAND, sizeof(Str255));
        std::memcpy(Preferences::sSearchKeywordNOT, mNOT, sizeof(Str255));
        Preferences::sSearchCase = mCase;
        // The archive test hands over the address of its own local vector, so that list must not
        // stay in use after the test.
        SetMountedVolumes(nullptr);
        Find::Finalize();
        BrowserUITest::TearDown();
    }
    // The text may have at most 255 bytes, as its length goes into a single byte and the copy is
    // not clipped.
    static void Set(Str255 out, const std::string& text) {
        out[0] = static_cast<unsigned char>(text.size());
        std::memcpy(out + 1, text.data(), text.size());
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a search can read it. The folder must exist already; the stream does not create one.
    void Write(const std::string& name, const std::string& text) { std::ofstream(mFolder / name) << text; }
    // Expected addresses take the same way through FSSpec and CURL, so that any escaping of the
    // temporary path is part of them.
    static std::string URLOf(const fs::path& path) { return CURL(FSSpec(path.string())).GetURL(); }

    // Runs the window's search to its end; the result page's text.
    std::string RunSearch(SInt16 source, const FSSpec* folder) {
        FSSpec results;
        // Takes the current number and moves the counter on, so a second search in the same test
        // gets a page of its own. It is an EXPECT because gtest's ASSERT macros can't be used in a
        // function that returns a value.
        EXPECT_TRUE(Find::GetSearchResultFile(Find::sSearchResultFileCount++, results));
        mResults = results.GetPath();
        EXPECT_NE(FindTargets::NewSearchWindow(results, source, folder), nullptr);
        // The closing of window 148 is the sign that the search is over. Reading the page earlier
        // could give an unfinished one.
        EXPECT_TRUE(PumpUntil([] { return WindowTools::FindWindowByID(148) == nullptr; }, 20000));
        return ReadText(mResults);
    }
    // The browser window showing the result page, once it has it.
    bool ResultsShown() {
        // The page opens in a browser window by way of the event loop, so the window list is
        // looked through again until one of them has the address.
        return PumpUntil([&] {
            for (LWindow* w : LWindow::GetWindowList())
                if (auto* browser = dynamic_cast<BrowserWindow*>(w))
                    if (browser->GetCurrentURL() == URLOf(mResults)) return true;
            return false;
        });
    }

    fs::path mFolder;
    std::string mResults;
    Str255 mWords = {0}, mAND = {0}, mNOT = {0};
    UInt8 mCase = 0;
    TemporaryProfile mProfile;
};

TEST_F(FindInFilesTest, AFolderAndItsSubFolderAreSearchedOnceWithTitlesAndExcerpts) {
    // The sub-folder listed beside its folder, and the folder twice: each file once.
    const FSSpec folder(mFolder.string()), sub((mFolder / "sub").string());
    Preferences::sPaths.Add(&folder);
    Preferences::sPaths.Add(&sub);
    Preferences::sPaths.Add(&folder);
    // With no folder passed, the search takes its folders from sPaths, filled above with three
    // overlapping entries.
    const std::string page = RunSearch(SearchProgressWindow::kSourceFolders, nullptr);

    // A titled result has its address in the link alone, so one occurrence means one result. An
    // untitled file would show the address as its text too, which is why plain.txt is not counted
    // this way.
    EXPECT_EQ(Occurrences(page, URLOf(mFolder / "apples.html")), 1u) << page;
    EXPECT_EQ(Occurrences(page, URLOf(mFolder / "sub" / "deep.html")), 1u);
    EXPECT_EQ(page.find("other.html"), std::string::npos);
    // The title as text of the page, leading white space gone; none: the address.
    EXPECT_NE(page.find("Apples &amp;amp; &lt;Pears&gt;"), std::string::npos);
    EXPECT_NE(page.find(">Deep<"), std::string::npos);
    EXPECT_NE(page.find(">" + URLOf(mFolder / "plain.txt") + "<"), std::string::npos);
    // The excerpt: text without scripts and style sheets, white space runs shortened; a tag
    // left open at the end ends it.
    EXPECT_NE(page.find("Ripe apples\nand a needle."), std::string::npos) << page;
    EXPECT_EQ(page.find("scripted words"), std::string::npos);
    EXPECT_EQ(page.find("color: needle"), std::string::npos);
    EXPECT_NE(page.find("the needle below </dd>"), std::string::npos);
    EXPECT_NE(page.find("<dl>"), std::string::npos);
    EXPECT_EQ(page.find("Nothing was found"), std::string::npos);
    EXPECT_TRUE(ResultsShown());
}

// The folder chooser of a user who picks one folder, or cancels.
class OneFolderChooser : public FileChooser {
public:
    // An empty folder name stands for the user who cancels.
    explicit OneFolderChooser(std::string inFolder) : mFolder(std::move(inFolder)) {}
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>&) override { return false; }
    bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer&) override { return false; }
    bool ChooseFolder(const std::string& inMessage, FSSpec& outFolder) override {
        // The message is kept before the answer is decided, so a test can tell that the user was
        // asked even when the answer is to cancel.
        prompt = inMessage;
        if (mFolder.empty()) return false;
        outFolder = FSSpec(mFolder);
        return true;
    }
    std::string prompt;

private:
    std::string mFolder;
};

TEST_F(FindInFilesTest, WithoutFoldersInTheSettingsTheUserChoosesOne) {
    OneFolderChooser cancelling("");
    // The chooser is a local object and is registered by address, so the registration has to be
    // replaced or cleared before the object goes out of scope.
    SetFileChooser(&cancelling);
    FindTargets::FindOnDisk();
    EXPECT_FALSE(cancelling.prompt.empty());
    EXPECT_EQ(WindowTools::FindWindowByID(148), nullptr);
    // Cancelling must not use up a number, which is why the search that follows finds its page
    // under number 0.
    EXPECT_EQ(Find::sSearchResultFileCount, 0);  // no result page made

    OneFolderChooser chooser((mFolder / "sub").string());
    SetFileChooser(&chooser);
    FindTargets::FindOnDisk();
    // The folder has been chosen by the time FindOnDisk returns; only the reading of files is left
    // for the idle loop, so the chooser is no longer needed.
    SetFileChooser(nullptr);
    EXPECT_TRUE(PumpUntil([] { return WindowTools::FindWindowByID(148) == nullptr; }, 20000));
    FSSpec results;
    ASSERT_TRUE(Find::GetSearchResultFile(0, results));
    mResults = results.GetPath();
    const std::string page = ReadText(mResults);
    EXPECT_NE(page.find("deep.html"), std::string::npos);
    EXPECT_EQ(page.find("apples.html"), std::string::npos);
    EXPECT_TRUE(ResultsShown());
}

TEST_F(FindInFilesTest, ANOTWordAndAChosenFolderNarrowTheSearchAndNoHitSaysSo) {
    // Case is ignored here, so RIPE also stands for the "Ripe" in apples.html, a file that lies
    // outside the chosen sub-folder as well. The text of deep.html has no such word and stays a
    // result.
    Set(Preferences::sSearchKeywordNOT, "RIPE");
    const FSSpec sub((mFolder / "sub").string());
    std::string page = RunSearch(SearchProgressWindow::kSourceFolders, &sub);
    EXPECT_NE(page.find("deep.html"), std::string::npos);
    EXPECT_EQ(page.find("apples.html"), std::string::npos);

    Set(Preferences::sSearchKeyword, "absent");
    Set(Preferences::sSearchKeywordNOT, "");
    const FSSpec folder(mFolder.string());
    page = RunSearch(SearchProgressWindow::kSourceFolders, &folder);
    EXPECT_NE(page.find("Nothing was found"), std::string::npos);
    EXPECT_EQ(page.find("<dl>"), std::string::npos);
    // A search without hits still has to end its page properly.
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST_F(FindInFilesTest, StoppingShowsWhatWasFoundSoFar) {
    // Together with the three matching files from SetUp this makes 43 possible hits, far more than
    // the few idle passes below should reach.
    for (int i = 0; i < 40; ++i) Write("many" + std::to_string(100 + i) + ".html", "<title>Many</title>needle");
    FSSpec results;
    ASSERT_TRUE(Find::GetSearchResultFile(Find::sSearchResultFileCount++, results));
    mResults = results.GetPath();
    const FSSpec folder(mFolder.string());
    // RunSearch can't be used here, as it pumps events until the search has ended by itself.
    SearchProgressWindow* window = FindTargets::NewSearchWindow(results, SearchProgressWindow::kSourceFolders, &folder);
    ASSERT_NE(window, nullptr);
    // A few idle passes: some files read, not all.
    EventRecord event;
    // The idle method is called by hand, so the test itself sets how many passes come before the
    // stop.
    for (int i = 0; i < 10; ++i) window->SpendTime(event);
    window->ListenToMessage(901, nullptr);  // the stop button
    // The window is gone as soon as the message returns, without any pumping, so the pointer must
    // not be used from here on.
    EXPECT_EQ(WindowTools::FindWindowByID(148), nullptr);
    const std::string page = ReadText(mResults);
    // Each result starts with one dt tag. The number read in ten passes is not fixed, so only its
    // limits are checked: more than none and fewer than the 40 added files.
    const size_t hits = Occurrences(page, "<dt>");
    EXPECT_GT(hits, 0u);
    EXPECT_LT(hits, 40u);
    EXPECT_NE(page.find("</html>"), std::string::npos);
    EXPECT_TRUE(ResultsShown());
}

TEST_F(FindInFilesTest, TheDiskCacheGivesItsPagesAndTextsButNoPictures) {
    const UInt32 savedSize = Preferences::sCacheSize;
    Preferences::sCacheSize = 10 << 20;
    GlobalCache::Initialize();
    GlobalCache::SetPath(FSSpec(mProfile.GetPath() + "/cache"), true, true);
    // Stores one complete entry: open, write from offset 0, set type and encoding, mark as
    // complete, close. A failed ASSERT leaves only this lambda, not the test. Without the last
    // argument the entry has no content encoding.
    const auto store = [](const char* url, const char* type, const std::string& data,
                          const char* encoding = nullptr) {
        unsigned char needsData = false;
        void* entry = GlobalCache::OpenFile(url, nullptr, true, needsData, false, true);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(GlobalCache::SetFileData(entry, 0, data.data(), long(data.size())));
        GlobalCache::SetContentType(entry, type);
        GlobalCache::SetContentEncoding(entry, encoding);
        GlobalCache::SetStatus(entry, kCacheEntryComplete);
        GlobalCache::CloseFile(entry, true);
    };
    store("http://a.test/page.html", "text/html; charset=utf-8", "<title>Cached Page</title>a needle");
    // The type is in capitals here and carries a charset in the entry above; both must still be
    // recognised as text.
    store("http://a.test/notes.txt", "TEXT/PLAIN", "needle notes");
    // This entry holds the word, so only its type can keep it out of the results. With other.html
    // it is the reverse: the type fits but the word is missing.
    store("http://a.test/photo.jpeg", "image/jpeg", "needle in the picture's bytes");
    store("http://a.test/other.html", "text/html", "<title>Nothing</title>hay");
    // Bytes still in a content encoding are not the page's text, whatever they hold.
    store("http://a.test/encoded.html", "text/html", "<title>Encoded</title>a needle", "br");
    const std::string page = RunSearch(SearchProgressWindow::kSourceCache, nullptr);
    // The cache may be closed only now, because the search has to read its entries.
    GlobalCache::Close(true);
    Preferences::sCacheSize = savedSize;

    // The address and the title are looked for as one string, which shows that this title belongs
    // to this link.
    EXPECT_NE(page.find("http://a.test/page.html\">Cached Page<"), std::string::npos) << page;
    EXPECT_NE(page.find("http://a.test/notes.txt"), std::string::npos);
    EXPECT_EQ(page.find("photo.jpeg"), std::string::npos);
    EXPECT_EQ(page.find("other.html"), std::string::npos);
    EXPECT_EQ(page.find("encoded.html"), std::string::npos);
}

TEST_F(FindInFilesTest, AnArchiveDiscIndexGivesItsMatchingEntriesWithLinksOnTheDisc) {
    const fs::path volume = mDir / "ix2003";
    fs::create_directories(volume / "HTML Archive");
    fs::create_directories(mDir / "Other" / "HTML");
    // This disc holds the word too and comes first in the list of volumes, so the search has to
    // pass over it and go on to the next one.
    std::ofstream(mDir / "Other" / "HTML" / "VSDAT.HTM") << "<P>needle on a disc whose name does not fit<P>";
    std::ofstream(volume / "HTML Archive" / "vsdat.htm")
        << "<html><body><HR><A HREF=\"a/one.htm\">First needle</A> story<p>second story, hay"
           "<P><a href=\"javascript:alert(1)\">Needle</a><script>bad()</script>  <HR>tail";
    const std::vector<FSSpec> volumes = {FSSpec((mDir / "Other").string()), FSSpec(volume.string())};
    // Has to come before FindInCT, which is given no disc and finds the index among these volumes.
    SetMountedVolumes(&volumes);

    FSSpec index;
    ASSERT_TRUE(FindTargets::GetCtDatabase(FSSpec(volume.string()), index));
    EXPECT_FALSE(FindTargets::GetCtDatabase(FSSpec((mDir / "Other").string()), index));

    FindTargets::FindInCT();
    FSSpec results;
    // There is no pumping before this, unlike in the folder searches: FindInCT has written the
    // page when it returns.
    ASSERT_TRUE(Find::GetSearchResultFile(0, results));
    mResults = results.GetPath();
    const std::string page = ReadText(mResults);
    std::string base = URLOf(volume / "HTML Archive");
    // The link in the index is relative, so the folder's address needs exactly one slash before
    // "a/one.htm" is added.
    if (base.back() != '/') base += '/';
    // The tag appears in lower case on the page, although the index has it in capitals and
    // GetCtResultEntry alone keeps it as written.
    EXPECT_NE(page.find("<a href=\"" + base + "a/one.htm\">First needle</a> story"), std::string::npos) << page;
    EXPECT_EQ(page.find("second story"), std::string::npos);
    EXPECT_EQ(page.find("does not fit"), std::string::npos);
    // What a disc's index may hold besides links and text markup is shown as text.
    EXPECT_EQ(page.find("href=\"javascript:"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    // The tags are escaped and the text between them stays, so the reader sees the script's source
    // instead of losing part of the entry.
    EXPECT_NE(page.find("&lt;script&gt;bad()"), std::string::npos);
    EXPECT_TRUE(ResultsShown());
}

// The result page is a local file: a link in it that runs a script would run as that file. The
// address is read as the URL parser reads it before its scheme is looked at.
TEST_F(FindInFilesTest, ArchiveLinksThatRunScriptsAreDroppedHoweverWritten) {
    // A refused address loses its href, while the tag and the link text stay. Spaces and control
    // characters at the ends are cut, and tabs and line breaks inside are taken out, so
    // "\tjava\nscript:" is read as "javascript:". A space inside stays, and "java script:" is
    // refused too. A colon after a slash, "?" or "#" starts no scheme, so "a/b.htm#p:2" is kept as
    // a relative link.
    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"\tjava\nscript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"JavaScript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"\x01vbscript:x\">x</a>", "<a>x</a>"},
        {"<a href=\"data:text/html;base64,PHNjcmlwdD4=\">x</a>", "<a>x</a>"},
        {"<a href=\"java script:x\">x</a>", "<a>x</a>"},
        {"<a href=\"file:///d/a.htm\">x</a>", "<a href=\"file:///d/a.htm\">x</a>"},
        {"<a href=\" http://example.test/a?b=c:d \">x</a>", "<a href=\"http://example.test/a?b=c:d\">x</a>"},
        {"<a href=\"a/b.htm#p:2\">x</a>", "<a href=\"a/b.htm#p:2\">x</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(FindTargets::SafeArchiveEntry(c.entry), c.shown);
    }
}

TEST_F(FindInFilesTest, ArchiveEntriesArePartedByTheirMarkers) {
    // The text before the first marker, "head", belongs to no entry. Markers count in either case,
    // and both hr and p part the entries.
    const std::string text = "head<hr>one <A HREF=\"x.htm\">x</A><p>two<P>abcdef<p>";
    std::vector<std::string> entries;
    std::string entry;
    for (size_t at = 0; FindTargets::GetCtResultEntry(text, at, entry, "file:///d/");) entries.push_back(entry);
    // The text's last three characters are never part of an entry, nor is a marker among them.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "one <A HREF=\"file:///d/x.htm\">x</A>");
    EXPECT_EQ(entries[1], "two");
    EXPECT_EQ(entries[2], "abcdef");
}

}  // namespace
