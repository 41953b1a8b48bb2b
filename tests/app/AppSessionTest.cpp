// The window session through real browser windows: saved at quit with the setting on,
// restored once at start, and from a file of the user's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/shell/AppFiles.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/WindowSession.h"
#include "platform/files/Files.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// Checks that browser windows, their tabs, places and scroll positions survive being saved to a
// session and restored, using real windows and pages written to a temporary profile. Each test
// opens pages, pumps the application's event loop until their titles show, saves through a quit, a
// finished load or an explicit file, then restores and compares. The setting, the restored flag
// and the window list are static state shared between tests, so the fixture sets them up before
// and clears up after. Windows must be gone before the application object, and that before the
// page loading scope.
class AppSessionTest : public HeadlessUITest {
protected:
    // The base fixture's application object is dropped before CPPStarterApp is built on the same
    // mEvents, and the page loading scope is in place before any window can load.
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        mLoading = std::make_unique<PageLoadingScope>();
        // Window manager state and preferences are static, so whatever an earlier test in the same
        // process left behind would otherwise decide how windows open here.
        WindowManager::Clear();
        Preferences::sUseTabs = 1;
        Preferences::sWindowStack = 0;
        Preferences::sConfirmCloseWin = 0;
        mAppObject = std::make_unique<CPPStarterApp>(*mEvents);
        // The session without a file is restored once a run, and this static flag outlives the
        // application object. Left set by an earlier test, it would make the first restore here
        // return false.
        CPPStarterApp::sSessionRestored = false;
    }
    void TearDown() override {
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        // Reverse order of SetUp: the windows are already deleted, then the application goes, then
        // the loading scope it worked under.
        mAppObject.reset();
        mLoading.reset();
        // Several tests turn this on; left on, it would make loads in a later test write sessions.
        Preferences::sSaveAllWindows = 0;
        HeadlessUITest::TearDown();
    }
    // Writes a small page whose title equals its file name, so a test can recognise a loaded tab
    // by title alone, and returns its file URL.
    std::string SessionPageFile(const std::string& inName) {
        const std::filesystem::path path = std::filesystem::path(mProfile.GetPath()) / (inName + ".html");
        // The stream is a temporary, closed at the end of this statement, so the page is complete
        // on disk before its URL is handed out.
        std::ofstream(path) << "<html><head><title>" << inName << "</title></head><body><p>" << inName
                            << "</p></body></html>";
        return "file://" + path.string();
    }
    // Runs the event loop until the condition holds, for at most 3000 passes, a limit in events
    // and not in time. The condition is asked once more for the return value, so it must stay true
    // once met and must bear repeated calls.
    bool Pump(const std::function<bool()>& inDone) {
        for (int i = 0; i < 3000 && !inDone(); ++i) mAppObject->ProcessNextEvent();
        return inDone();
    }
    // Tabs count from 1. A tab without a document gives an empty string, so callers can poll while
    // a page is still coming. Each UTF-16 unit is cut to a char, which keeps only plain ASCII
    // titles intact.
    static std::string TitleOfTab(BrowserWindow* inWindow, int inIndex) {
        BrowserArea* area = inWindow->GetTab(inIndex);
        if (!area || !area->GetDocument()) return "";
        std::string title;
        for (char16_t c : area->GetDocument()->GetTitle()) title.push_back(char(c));
        return title;
    }
    // Keeps the order of the window list, front window first, and leaves out windows of other
    // kinds.
    static std::vector<BrowserWindow*> Browsers() {
        std::vector<BrowserWindow*> out;
        for (LWindow* window : LWindow::GetWindowList())
            if (auto* browser = dynamic_cast<BrowserWindow*>(window)) out.push_back(browser);
        return out;
    }

    TemporaryProfile mProfile;
    std::unique_ptr<PageLoadingScope> mLoading;
    std::unique_ptr<CPPStarterApp> mAppObject;
};

TEST_F(AppSessionTest, WindowsAndTabsComeBackWhereTheyWere) {
    // A back window with one page, and a front one at a negative top with two tabs, the
    // first of them current.
    BrowserWindow* back = BrowserWindow::OpenNewWindow(false);
    back->Open(CURL(SessionPageFile("one").c_str()), "", nullptr, nullptr);
    BrowserWindow* front = BrowserWindow::OpenNewWindow(false);
    front->Open(CURL(SessionPageFile("two").c_str()), "", nullptr, nullptr);
    BrowserArea* third = front->CreateTab(-1, true);
    ASSERT_NE(third, nullptr);
    third->Open(CURL(SessionPageFile("three").c_str()));
    front->CreateTab(-1, true);  // still empty: not kept
    // The top of -40 checks that a negative coordinate survives the round trip.
    WindowTools::ResizeForScreen(front, 70, -40, 700, 500);
    ASSERT_TRUE(Pump([&] {
        return TitleOfTab(back, 1) == "one" && TitleOfTab(front, 1) == "two" && TitleOfTab(front, 2) == "three";
    }));
    // The size is read back and not taken from the numbers asked for, so the comparison at the end
    // holds even if the resize adjusted them.
    SInt16 left, top, width, height;
    WindowTools::GetWindSize(front, left, top, width, height);

    Preferences::sSaveAllWindows = 1;
    // The windows must still be open here, since the session is made from them; they are deleted
    // only afterwards.
    ASSERT_TRUE(mAppObject->AttemptQuit(0));  // saves the session
    while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();

    ASSERT_TRUE(mAppObject->RestoreAllWindows(nullptr));
    EXPECT_FALSE(mAppObject->RestoreAllWindows(nullptr)) << "once a run";
    std::vector<BrowserWindow*> browsers = Browsers();  // front first
    ASSERT_EQ(browsers.size(), 2u);
    BrowserWindow* newFront = browsers[0];
    BrowserWindow* newBack = browsers[1];
    // Three tabs were open, but the empty one was left out of the session, so two return.
    EXPECT_EQ(newFront->CountTabs(), 2);
    EXPECT_EQ(newBack->CountTabs(), 1);
    EXPECT_EQ(newFront->GetCurrentIndex(), 1);
    ASSERT_TRUE(Pump([&] {
        return TitleOfTab(newBack, 1) == "one" && TitleOfTab(newFront, 1) == "two" &&
               TitleOfTab(newFront, 2) == "three";
    }));
    SInt16 left2, top2, width2, height2;
    WindowTools::GetWindSize(newFront, left2, top2, width2, height2);
    EXPECT_EQ(std::vector<SInt16>({left2, top2, width2, height2}), std::vector<SInt16>({left, top, width, height}));
}

TEST_F(AppSessionTest, APageComesBackScrolledAsItWasAndTheSessionIsWrittenAgainByteForByte) {
    const std::filesystem::path path = std::filesystem::path(mProfile.GetPath()) / "long.html";
    {
        std::ofstream page(path);
        page << "<html><head><title>long</title></head><body style=\"margin:0\">";
        // 200 paragraphs of 20 pixels make a page 4000 pixels high, so 440, the top of the
        // paragraph numbered 22, can be scrolled to.
        for (int i = 0; i < 200; ++i) page << "<p style=\"margin:0;height:20px\">" << i << "</p>";
        page << "</body></html>";
    }
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(("file://" + path.string()).c_str()), "", nullptr, nullptr);
    // The title can show before the page has its full height, so load and layout must be finished
    // too before a scroll position is set or read.
    auto loaded = [](BrowserWindow* w) {
        Document* page = w->GetCurrentTab() ? w->GetCurrentTab()->GetDocument() : nullptr;
        return page && TitleOfTab(w, 1) == "long" && page->IsLoadComplete() && !page->IsLayoutPending();
    };
    ASSERT_TRUE(Pump([&] { return loaded(window); }));
    window->GetCurrentTab()->ScrollTo(0, 440);

    const FSSpec first(std::string(mProfile.GetPath()) + "/first session");
    const FSSpec second(std::string(mProfile.GetPath()) + "/second session");
    mAppObject->SaveAllWindows(&first);
    // With true the restored windows replace the open ones, so the old window pointer must not be
    // used after this.
    ASSERT_TRUE(mAppObject->RestoreAllWindows(&first, true));
    std::vector<BrowserWindow*> browsers = Browsers();
    ASSERT_EQ(browsers.size(), 1u);
    ASSERT_TRUE(Pump([&] { return loaded(browsers[0]); }));
    SInt32 h = 0, v = 0;
    browsers[0]->GetCurrentTab()->GetScrollPosition(h, v);
    EXPECT_EQ(v, 440);
    mAppObject->SaveAllWindows(&second);
    auto bytes = [](const FSSpec& file) {
        std::ifstream in(file.GetPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A file that cannot be opened reads as an empty string, so without this check two missing
    // files would count as equal.
    EXPECT_FALSE(bytes(first).empty());
    EXPECT_EQ(bytes(first), bytes(second));
}

TEST_F(AppSessionTest, WithTheSettingOffQuitSavesAnEmptySessionAndStartRestoresNothing) {
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(SessionPageFile("kept").c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(window, 1) == "kept"; }));
    Preferences::sSaveAllWindows = 0;
    // The quit only saves; the window stays open and is deleted by hand below, so that an empty
    // list afterwards shows the restore opened nothing.
    ASSERT_TRUE(mAppObject->AttemptQuit(0));
    std::vector<SessionWindow> saved;
    ASSERT_EQ(LoadWindowSession(saved, nullptr), noErr);
    EXPECT_TRUE(saved.empty());
    delete window;
    EXPECT_FALSE(mAppObject->RestoreAllWindows(nullptr));
    EXPECT_TRUE(Browsers().empty());

    // A file of the user's is saved and opened whatever the setting: added to the windows
    // open, or replacing them.
    window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(SessionPageFile("chosen").c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(window, 1) == "chosen"; }));
    const FSSpec file((std::filesystem::path(mProfile.GetPath()) / "Session").string());
    mAppObject->SaveAllWindows(&file);
    EXPECT_TRUE(mAppObject->RestoreAllWindows(&file));
    // One window already open plus one from the file; the next call replaces both with the single
    // saved one.
    EXPECT_EQ(Browsers().size(), 2u);
    EXPECT_TRUE(mAppObject->RestoreAllWindows(&file, true));
    EXPECT_EQ(Browsers().size(), 1u);
}

TEST_F(AppSessionTest, EachFinishedLoadSavesTheSessionWhileTheSettingIsOn) {
    auto savedURLs = [] {
        std::vector<SessionWindow> saved;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // lambda that returns one. A profile with nothing saved yet must also load with noErr,
        // since the first polls come before any save.
        EXPECT_EQ(LoadWindowSession(saved, nullptr), noErr);
        std::vector<std::string> urls;
        for (const SessionWindow& window : saved)
            for (const SessionPage& page : window.pages) urls.push_back(page.url);
        return urls;
    };
    // Passed through CURL so that it has the same form as the URL the session stores; the second
    // URL is never compared and stays as written.
    const std::string first = CURL(SessionPageFile("first").c_str()).GetURL();
    const std::string second = SessionPageFile("second");
    Preferences::sSaveAllWindows = 1;
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(first.c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return !savedURLs().empty(); })) << "saved without quitting";
    EXPECT_EQ(savedURLs(), std::vector<std::string>{first});

    // With the setting off, a later load leaves the saved session as it was.
    Preferences::sSaveAllWindows = 0;
    window->Open(CURL(second.c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(window, 1) == "second"; }));
    EXPECT_EQ(savedURLs(), std::vector<std::string>{first});
}

TEST_F(AppSessionTest, ClosingTheLastWindowKeepsTheSessionTheUserSawForTheNextStart) {
    // Two windows, both saved by their loads; the user closes one, then the last one, and the
    // program quits as it does when no window is left.
    Preferences::sSaveAllWindows = 1;
    BrowserWindow* first = BrowserWindow::OpenNewWindow(false);
    first->Open(CURL(SessionPageFile("closed first").c_str()), "", nullptr, nullptr);
    BrowserWindow* last = BrowserWindow::OpenNewWindow(false);
    last->Open(CURL(SessionPageFile("closed last").c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(first, 1) == "closed first" && TitleOfTab(last, 1) == "closed last"; }));
    // Closed by command, as the user would, and not by delete. The session must then hold only the
    // last window, and the quit with no windows open must not replace it with an empty one.
    first->ProcessCommand(cmd_CloseWindow, nullptr);
    last->ProcessCommand(cmd_CloseWindow, nullptr);
    ASSERT_TRUE(Browsers().empty());
    ASSERT_TRUE(mAppObject->AttemptQuit(0));

    ASSERT_TRUE(mAppObject->RestoreAllWindows(nullptr));
    std::vector<BrowserWindow*> browsers = Browsers();
    ASSERT_EQ(browsers.size(), 1u);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(browsers[0], 1) == "closed last"; }));
}

}  // namespace

namespace {

// Reuses the session fixture's application, profile and pumping to check how a file's type codes
// and content decide what opening it does.
class AppFilesTest : public AppSessionTest {
protected:
    static OSErr SetCodes(const FSSpec& inFile, OSType inCreator, OSType inType) {
        // The whole record is written, so all fields other than the two codes are set to zero.
        FInfo info{};
        info.fdCreator = inCreator;
        info.fdType = inType;
        return FSpSetFInfo(&inFile, &info);
    }
};

TEST_F(AppFilesTest, FilesGoWhereTheirKindSays) {
    const std::filesystem::path dir(mProfile.GetPath());
    // A saved session (creator 'TOLM', type 'Wind') restores its windows.
    BrowserWindow* window = BrowserWindow::OpenNewWindow(false);
    window->Open(CURL(SessionPageFile("saved").c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(window, 1) == "saved"; }));
    const FSSpec session((dir / "Work").string());
    // No codes are set by hand here: saving must itself mark the file for it to be classified as a
    // session below.
    mAppObject->SaveAllWindows(&session);
    delete window;

    // The kinds, by type code and, when importing, by content.
    const FSSpec page((dir / "page.html").string());
    std::ofstream(page.GetPath()) << "<title>page</title>";
    const FSSpec script((dir / "run.sh").string());
    std::ofstream(script.GetPath()) << "#!/bin/sh\ntouch " << (dir / "ran").string() << "\n";
    // Made executable so that the missing "ran" file later proves the script was not run, and not
    // merely that it could not be.
    std::filesystem::permissions(script.GetPath(), std::filesystem::perms::owner_all);
    const FSSpec bookmarks((dir / "bookmarks.html").string());
    std::ofstream(bookmarks.GetPath()) << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                          "<DT><A HREF=\"http://example.org/\">Example</A>\n</DL><p>\n";
    const FSSpec download((dir / "part.download").string());
    std::ofstream(download.GetPath()) << "partial";
    ASSERT_EQ(SetCodes(download, FOUR_CHAR_CODE("TOLM"), FOUR_CHAR_CODE("bzy3")), noErr);
    const FSSpec notDownload((dir / "other.bin").string());
    std::ofstream(notDownload.GetPath()) << "bytes";
    // Same creator as the download but another type: the creator alone must not make a file a
    // download.
    ASSERT_EQ(SetCodes(notDownload, FOUR_CHAR_CODE("TOLM"), FOUR_CHAR_CODE("bzy6")), noErr);
    struct Case {
        const FSSpec* file;
        bool importing;
        AppFileKind kind;
    };
    // The bookmarks file appears twice because its content counts only when importing; opened
    // normally it is a page. The plain page stays a page even when importing.
    const Case cases[] = {
        {&session, false, AppFileKind::kSession},    {&page, false, AppFileKind::kPage},
        {&script, false, AppFileKind::kPage},        {&bookmarks, false, AppFileKind::kPage},
        {&bookmarks, true, AppFileKind::kBookmarks}, {&page, true, AppFileKind::kPage},
        {&download, false, AppFileKind::kDownload},  {&notDownload, false, AppFileKind::kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file->GetPath());
        EXPECT_EQ(ClassifyAppFile(*c.file, c.importing), c.kind);
    }

    EXPECT_TRUE(mAppObject->OpenDocument(session));
    ASSERT_EQ(Browsers().size(), 1u);
    ASSERT_TRUE(Pump([&] { return TitleOfTab(Browsers()[0], 1) == "saved"; }));
    // A script is shown as a page in a window, never run.
    EXPECT_TRUE(mAppObject->OpenDocument(script));
    EXPECT_EQ(Browsers().size(), 2u);
    // The condition never holds, so all 3000 passes run, giving a started script time to leave its
    // file.
    Pump([&] { return false; });
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
    // Downloads cannot be continued yet: said, and nothing opens.
    EXPECT_FALSE(mAppObject->OpenDocument(download));
    EXPECT_EQ(Browsers().size(), 2u);
    // The file remembered to be ignored is skipped until another file is opened.
    CPPStarterApp::IgnoreFile(page);
    EXPECT_FALSE(mAppObject->OpenDocument(page));
    // Asked twice because a refusal must not use up the ignoring; only opening another file, the
    // script below, ends it.
    EXPECT_FALSE(mAppObject->OpenDocument(page));
    EXPECT_EQ(Browsers().size(), 2u);
    EXPECT_TRUE(mAppObject->OpenDocument(script));
    EXPECT_TRUE(mAppObject->OpenDocument(page));
    // Two windows before, plus one for the script, opened again in a window of its own, and one
    // for the page.
    EXPECT_EQ(Browsers().size(), 4u);
    // Only the program's own files are configuration files.
    EXPECT_FALSE(mAppObject->OpenConfigFile(page));
    EXPECT_EQ(Browsers().size(), 4u);
}

}  // namespace
