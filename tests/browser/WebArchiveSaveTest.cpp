// A page saved as a web archive through File > Save As and opened again with its server gone:
// it draws as the page did, pictures and style sheet included; a damaged archive says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "document/controller/Document.h"
#include "foundation/ZipArchive.h"
#include "foundation/settings/Preferences.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "platform/services/FileChooser.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/XvfbBrowser.h"
#include "tests/support/Deadline.h"

namespace {

// The save dialog answered with a file of a folder, in a format; the open dialog with that file.
class ArchiveSaveChooser final : public FileChooser {
public:
    // The object registers itself as the file chooser for as long as it lives, and its destructor
    // puts null back, not an earlier chooser. So a test keeps one at a time, in a scope that
    // covers the command whose dialog it answers.
    ArchiveSaveChooser(std::string inFolder, std::string inName, UInt8 inFormat)
        : mFolder(std::move(inFolder)), mName(std::move(inName)), mFormat(inFormat) {
        SetFileChooser(this);
    }
    ~ArchiveSaveChooser() override { SetFileChooser(nullptr); }
    // Answers with the same folder and name that a save would get, so one object serves both
    // dialogs. The list is replaced, not added to, and mFormat plays no part here.
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>& outFiles) override {
        outFiles = {FSSpec(mFolder + "/" + mName)};
        return true;
    }
    bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) override {
        // Noted for the test, which checks after the command that the save dialog let the user
        // pick a format.
        offered = inRequest.offerFormats;
        outAnswer.folder = FSSpec(mFolder);
        outAnswer.name = mName;
        outAnswer.format = mFormat;
        return true;
    }
    // False stands for a dialog the user cancelled: these tests choose no folder.
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }
    bool offered = false;

private:
    std::string mFolder, mName;
    UInt8 mFormat;
};

// TOLM_SOURCE_DIR must be set, since getenv's result goes straight into a string. A fixture that
// cannot be opened gives an empty string, not an error.
std::string FixtureBytes(const std::string& inName) {
    std::ifstream in(std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/images/" + inName,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// tolm-render's picture of a page file, or null with the reason in outError.
std::unique_ptr<GrafPort> RenderedFile(const std::filesystem::path& inFile, std::string& outError) {
    const std::string binary = std::string(std::getenv("TOLM_BINARY_DIR"));
    // The picture and the log are named after the input with its extension kept, so page.html.png
    // and saved.zip.png can lie in one folder without overwriting each other.
    const std::string png = inFile.string() + ".png";
    // Every picture is drawn at 320 by 200, which lets two of them be compared pixel by pixel.
    // Standard output and errors go to one log beside the picture, read back when the tool fails.
    const std::string command = binary + "/tools/tolm-render --fonts " + binary +
                                "/fonts.conf --width 320 --height 200 '" + inFile.string() + "' '" + png + "' >'" +
                                png + ".out' 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(png + ".out");
        outError = std::string(std::istreambuf_iterator<char>(in), {});
        return nullptr;
    }
    return GrafPort::ReadPNG(png);
}

// Adds to the browser fixture a wait that drives the event loop, a test for a page that has fully
// arrived, and the restoring of the save format that a save changes.
class WebArchiveSaveTest : public BrowserUITest {
protected:
    // Turns the loop until the condition holds, a minute at most.
    bool WaitFor(const std::function<bool()>& inDone) {
        // The end is fixed once, before the loop, so a steady flow of events cannot push it back.
        const auto end = TestDeadlineFromNow();
        while (!inDone() && std::chrono::steady_clock::now() < end) mApp->ProcessNextEvent();
        // Asked once more after the loop: the result tells how things stand on return, whether the
        // loop ended by the condition or by the clock.
        return inDone();
    }
    // Loaded, and its background pictures too: the page's load does not wait for those, and
    // an archive saved before one has come goes without it.
    static bool Settled(BrowserWindow* inWindow) {
        // A window with no tab, or a tab with no document yet, counts as not settled, so callers
        // may poll from the moment they ask for a page.
        Document* page = inWindow->GetCurrentTab() ? inWindow->GetCurrentTab()->GetDocument() : nullptr;
        return page != nullptr && page->IsLoadComplete() && !page->IsBusy() && !inWindow->IsBusy() &&
               !page->AreBackgroundsLoading();
    }
    // Read while the fixture is being built, before a test body can save anything, so it holds the
    // format from before the test.
    UInt8 mFormat = Preferences::sSavePageFormat;
    void TearDown() override {
        Preferences::sSavePageFormat = mFormat;
        BrowserUITest::TearDown();
    }
};

// The links are relative, so the same bytes work from the server and from a folder on disk. One
// picture is named in the page, the other only in the style sheet, so the archive has to follow
// the sheet to find it.
const char kArchivedPage[] =
    "<html><head><title>Archived page</title><link rel=stylesheet href=\"style.css\"></head>"
    "<body><h1>Saved</h1><p class=note>Text beside <img src=\"quadrants.png\" width=40 height=40></p>"
    "<div class=box></div></body></html>";
const char kArchivedStyle[] =
    "body { margin: 8px } .note { color: #036 } .box { width: 60px; height: 30px; background: #c00 url(corner.gif) }";

// One set of files is used twice: written to disk to draw the reference picture, and served over
// loopback for the window to load and save. The archive is compared with the disk copy after the
// server's scope has ended.
TEST_F(WebArchiveSaveTest, APageSavedAsAWebArchiveOpensOfflineAndDrawsTheSame) {
    // The page's files on disk as well: the original that the archive must draw like.
    const std::map<std::string, std::string> files{{"/page.html", kArchivedPage},
                                                   {"/style.css", kArchivedStyle},
                                                   {"/quadrants.png", FixtureBytes("quadrants.png")},
                                                   {"/corner.gif", FixtureBytes("corner.gif")}};
    // The keys begin with a slash, so they are joined to the folder as they are. Each stream is a
    // temporary closed at the end of its statement, so the bytes are on disk before anything draws
    // them.
    for (const auto& [path, bytes] : files) std::ofstream(mDir.string() + path, std::ios::binary) << bytes;
    const std::filesystem::path archive = mDir / "saved.zip";

    BrowserWindow* w = OpenBrowserWindow();
    std::string pageURL;
    {
        // The server lives only in this block. Everything after the closing brace must come from
        // the archive or from disk.
        LoopbackPageServer server(files);
        server.SetType("/style.css", "text/css");
        server.SetType("/quadrants.png", "image/png");
        server.SetType("/corner.gif", "image/gif");
        pageURL = server.URL("/page.html");
        w->Open(CURL(pageURL.c_str()), "", nullptr, nullptr);
        ASSERT_TRUE(WaitFor([&] { return TitleOf(w->GetCurrentTab()) == "Archived page" && Settled(w); }));
        // Shows that the window did ask for the background picture, so an archive without it would
        // be the save's doing and not the load's.
        ASSERT_TRUE(server.Requested("/corner.gif"));

        ArchiveSaveChooser dialog(mDir.string(), "saved.zip", BrowserWindow::kSaveWebArchive);
        w->ObeyCommand(cmd_SaveAs);
        EXPECT_TRUE(dialog.offered);
        // Looked for right after the command, with no turn of the event loop between: the save has
        // to be finished when ObeyCommand returns.
        ASSERT_TRUE(std::filesystem::exists(archive)) << w->GetStatusText();
        EXPECT_EQ(Preferences::sSavePageFormat, BrowserWindow::kSaveWebArchive);  // remembered
    }
    // The page first, then what it showed; each once.
    const std::string host = pageURL.substr(7, pageURL.find("/page.html") - 7);
    const auto names = ZipArchive::List(archive.string());
    ASSERT_TRUE(names);
    // Five is the marker entry, the page, the style sheet and two pictures. It is an assertion
    // because the next lines index the list.
    ASSERT_GE(names->size(), 5u);
    EXPECT_EQ((*names)[0], "TolmWebArchive");
    EXPECT_EQ((*names)[1], host + "/page.html");
    // A count of 1 rules out both a missing entry and one stored twice.
    for (const char* path : {"/quadrants.png", "/corner.gif", "/style.css"})
        EXPECT_EQ(std::count(names->begin(), names->end(), host + path), 1) << path;
    // The page is kept byte for byte, its links not rewritten, so on reopening they must be
    // resolved against the page's original address.
    EXPECT_EQ(ZipArchive::Read(archive.string(), host + "/page.html"), kArchivedPage);

    // With the server gone, the archive draws what the page's own files draw.
    std::string error;
    const std::unique_ptr<GrafPort> original = RenderedFile(mDir / "page.html", error);
    ASSERT_NE(original, nullptr) << error;
    const std::unique_ptr<GrafPort> reopened = RenderedFile(archive, error);
    ASSERT_NE(reopened, nullptr) << error;
    // Sizes go first, so a difference in shape is reported as such and not as a mass of unequal
    // pixels.
    ASSERT_EQ(reopened->Width(), original->Width());
    ASSERT_EQ(reopened->Height(), original->Height());
    EXPECT_EQ(reopened->CopyPixels(), original->CopyPixels());
    // The page drew something (a blank picture would match a blank one).
    const std::vector<uint32_t> pixels = original->CopyPixels();
    // Counts the pixels equal to the first one. A blank picture of 320 by 200 would give 64000 out
    // of 64000 and fail; one pixel of another colour is enough to pass.
    EXPECT_LT(size_t(std::count(pixels.begin(), pixels.end(), pixels.front())), pixels.size());

    // Opened in the window, the page is the one saved, read from the archive.
    w->Open(CURL(FSSpec(archive.string())), "", nullptr, nullptr);
    // An archive is shown under the address it was saved from, not under its file path.
    ASSERT_TRUE(WaitFor([&] { return Settled(w) && w->GetCurrentURL() == pageURL; })) << w->GetCurrentURL();
    EXPECT_EQ(TitleOf(w->GetCurrentTab()), "Archived page");
    Document* page = w->GetCurrentTab()->GetDocument();
    // Title and address are the same for the served page, so the document's archive and its path
    // are what prove that this one was read from the file.
    ASSERT_NE(page->GetWebArchive(), nullptr);
    EXPECT_EQ(page->GetWebArchive()->GetPath(), archive.string());
}

TEST_F(WebArchiveSaveTest, AFramedPageKeepsItsFramesAndTheirTree) {
    BrowserWindow* w = OpenBrowserWindow();
    const std::filesystem::path archive = mDir / "framed.zip";
    std::string top;
    {
        LoopbackPageServer server({{"/top.html",
                                    "<title>Framed</title><frameset cols=\"50%,50%\"><frame src=\"left.html\">"
                                    "<frame src=\"right.html\"></frameset>"},
                                   {"/left.html", "<title>Left</title><p>left frame"},
                                   {"/right.html", "<title>Right</title><p>right frame"},
                                   {"/other.html", "<title>Other</title><p>followed in the frame"}});
        top = server.URL("/top.html");
        w->Open(CURL(top.c_str()), "", nullptr, nullptr);
        ASSERT_TRUE(WaitFor([&] { return TitleOf(w->GetCurrentTab()) == "Framed" && Settled(w); }));
        Document* page = w->GetCurrentTab()->GetDocument();
        // Both frames must exist before the second is taken by index.
        ASSERT_EQ(page->GetChildDocuments().size(), 2u);
        // The right frame went on to another page: the archive keeps the page it shows now.
        Document* right = page->GetChildDocuments()[1];
        CURL other(server.URL("/other.html").c_str());
        // Opened in the frame's own document, so the top page and the left frame stay as they
        // were. The same pointer is polled below for the new title.
        right->Open(other, nullptr, nullptr, nullptr, kOpenDocFromPage);
        ASSERT_TRUE(WaitFor([&] { return right->GetTitle() == u"Other" && Settled(w); }));
        ArchiveSaveChooser dialog(mDir.string(), "framed.zip", BrowserWindow::kSaveWebArchive);
        w->ObeyCommand(cmd_SaveAs);
        ASSERT_TRUE(std::filesystem::exists(archive)) << w->GetStatusText();
    }
    const auto names = ZipArchive::List(archive.string());
    ASSERT_TRUE(names);
    EXPECT_EQ(names->back(), "TolmFrameContent");
    const std::string host = top.substr(7, top.find("/top.html") - 7);
    // A missing entry becomes an empty string, so the comparison below fails and prints it.
    const std::string tree = ZipArchive::Read(archive.string(), "TolmFrameContent").value_or("");
    // Two lines for each page, a number and its address: 0 for the top page, 1 for each of its
    // frames, left before right. The third address is other.html, although the frameset still
    // names right.html.
    EXPECT_EQ(tree,
              "0\nhttp://" + host + "/top.html\n1\nhttp://" + host + "/left.html\n1\nhttp://" + host + "/other.html\n");

    // Offline, the frames show what they showed.
    w->Open(CURL(FSSpec(archive.string())), "", nullptr, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        Document* page = w->GetCurrentTab()->GetDocument();
        // The order of the tests matters: Settled rules out a null document before page is used,
        // and the count is checked before the second child is indexed.
        return Settled(w) && page->GetChildDocuments().size() == 2 &&
               page->GetChildDocuments()[1]->GetTitle() == u"Other";
    }));
    EXPECT_EQ(w->GetCurrentTab()->GetDocument()->GetChildDocuments()[0]->GetTitle(), u"Left");
}

TEST_F(WebArchiveSaveTest, FileOpenShowsAnArchiveAndADamagedOneIsRefusedWithAMessage) {
    // The archive is built directly with the writer, so this test needs neither a server nor a
    // save. The address only labels the page.
    WebArchive::Writer writer;
    CURL address("http://127.0.0.1:9/page.html");
    writer.Add(address, "<title>Kept</title><p>kept", 0);
    const FSSpec good((mDir / "good.zip").string());
    ASSERT_EQ(writer.Write(good), noErr);
    std::ifstream in(good.GetPath(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A zip file ends with a record, at least 22 bytes long, that leads to its directory. Dropping
    // 30 bytes takes all or part of it away while the start of the file stays intact. The file
    // must be longer than 30 bytes: a smaller size would wrap round and substr would copy it
    // whole.
    std::ofstream((mDir / "cut.zip").string(), std::ios::binary) << bytes.substr(0, bytes.size() - 30);

    BrowserWindow* w = OpenBrowserWindow();
    {
        // File > Open.
        ArchiveSaveChooser dialog(mDir.string(), "good.zip", 0);
        w->ObeyCommand(cmd_OpenFile);
    }
    ASSERT_TRUE(WaitFor([&] { return Settled(w) && TitleOf(w->GetCurrentTab()) == "Kept"; }));
    EXPECT_EQ(w->GetCurrentURL(), "http://127.0.0.1:9/page.html");
    w->Open(CURL(FSSpec((mDir / "cut.zip").string())), "", nullptr, nullptr);
    // The window already shows a settled page, so the wait is for the message's title and not for
    // Settled alone.
    ASSERT_TRUE(WaitFor([&] { return Settled(w) && TitleOf(w->GetCurrentTab()).find("damaged") != std::string::npos; }))
        << TitleOf(w->GetCurrentTab());
    // The message has to name the file as well as say what is wrong with it.
    EXPECT_NE(TitleOf(w->GetCurrentTab()).find("cut.zip"), std::string::npos);
}

}  // namespace
