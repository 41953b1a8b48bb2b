// The browser window on the headless display with real page views: its tabs made, switched
// and closed by commands, messages and keys; pages opened in the window, a tab or a new
// window; the closing sheet answered by key; window numbers and remembered places.

#include "browser/window/BrowserWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browser/controls/ControlClasses.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/layout/LayoutPage.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "tests/support/BrowserUI.h"
#include "zeph/ZephControl.h"
#include "platform/services/FileChooser.h"
#include "document/controller/DocumentServices.h"

namespace {

class BrowserWindowTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        Keep(Preferences::sUseTabs) = 1;
        Keep(Preferences::sTabsInsteadWindows) = 0;
        Keep(Preferences::sOpenTabsInBG) = 0;
        Keep(Preferences::sConfirmCloseWin) = 0;
        Keep(Preferences::sWindowStack) = 0;
        Keep(Preferences::sTBURL);
    }
    void TearDown() override {
        BrowserUITest::TearDown();
        SetOnlineToolsHost(nullptr);
    }

    // A window without a location field: the location toolbar off and no address slot in the
    // navigation row (the default row has none).
    BrowserWindow* NewWindowWithoutLocationField() {
        Preferences::sTBURL = 0;
        return OpenBrowserWindow();
    }
    static std::string Title(BrowserWindow* w, int index) { return TitleOf(w->GetTab(index)); }
    static bool Enabled(BrowserWindow* w, CommandT command) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name{};
        w->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    }
};

TEST_F(BrowserWindowTest, ANewWindowHasOneCurrentTabAndTheFirstFreeNumber) {
    BrowserWindow* first = OpenBrowserWindow();
    BrowserWindow* second = OpenBrowserWindow();
    EXPECT_EQ(first->CountTabs(), 1);
    EXPECT_EQ(first->GetCurrentIndex(), 1);
    EXPECT_TRUE(first->GetCurrentTab()->IsShownSelf());
    EXPECT_EQ(first->GetWindowNumber(), 0);
    EXPECT_EQ(second->GetWindowNumber(), 1);
    EXPECT_NE(first->GetUniqueWindowID(), second->GetUniqueWindowID());
    first->DoClose();
    EXPECT_EQ(OpenBrowserWindow()->GetWindowNumber(), 0);  // the freed number is taken again
}

TEST_F(BrowserWindowTest, AWindowOpensWhereItsNumberWasLastClosed) {
    WindowManager::SetSize(10, 50, 70, 640, 480);
    BrowserWindow* window = OpenBrowserWindow();
    SInt16 l, t, w, h;
    WindowTools::GetWindSize(window, l, t, w, h);
    EXPECT_EQ((std::vector<SInt16>{l, t, w, h}), (std::vector<SInt16>{50, 70, 640, 480}));
    window->DoSetBounds(Rect{100, 120, 500, 720});
    window->DoClose();
    SInt16 place[4] = {};
    WindowManager::GetSize(10, place[0], place[1], place[2], place[3]);
    EXPECT_EQ(std::vector<SInt16>(place, place + 4), (std::vector<SInt16>{120, 100, 600, 400}));
    // A window a script sized leaves the slot alone.
    BrowserWindow* scripted = OpenBrowserWindow();
    scripted->SetSizedByScript();
    scripted->DoSetBounds(Rect{30, 30, 130, 130});
    scripted->DoClose();
    WindowManager::GetSize(10, place[0], place[1], place[2], place[3]);
    EXPECT_EQ(std::vector<SInt16>(place, place + 4), (std::vector<SInt16>{120, 100, 600, 400}));
}

TEST_F(BrowserWindowTest, TabsAreMadeSwitchedAndClosedByCommandsAndMessages) {
    BrowserWindow* w = OpenBrowserWindow();
    EXPECT_FALSE(Enabled(w, cmd_NextTab));
    EXPECT_FALSE(Enabled(w, cmd_CloseTabAt));  // a lone tab without a tab bar
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(w->ObeyCommand(cmd_NewTab));
    EXPECT_EQ(w->CountTabs(), 5);
    EXPECT_EQ(w->GetCurrentIndex(), 5);
    EXPECT_TRUE(Enabled(w, cmd_NextTab));
    w->ObeyCommand(cmd_NextTab);
    EXPECT_EQ(w->GetCurrentIndex(), 1);
    w->ObeyCommand(cmd_PreviousTab);
    EXPECT_EQ(w->GetCurrentIndex(), 5);
    SInt32 third = 3;
    w->ListenToMessage(msg_SelectTab, &third);
    EXPECT_EQ(w->GetCurrentIndex(), 3);
    BrowserArea* kept = w->GetCurrentTab();
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(w->GetTab(i)->IsShownSelf(), i == 3) << i;
    // Keep the third of five.
    w->ObeyCommand(cmd_KeepOnlyTab, &third);
    EXPECT_EQ(w->CountTabs(), 1);
    EXPECT_EQ(w->GetCurrentTab(), kept);
    // Command 1011 with 0 closes the current tab; the last one closes the window.
    w->ObeyCommand(cmd_NewTab);
    SInt32 current = 0;
    w->ObeyCommand(cmd_CloseTabAt, &current);
    EXPECT_EQ(w->CountTabs(), 1);
    EXPECT_EQ(w->GetCurrentTab(), kept);
    w->ObeyCommand(cmd_CloseTab);
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), nullptr);
}

TEST_F(BrowserWindowTest, ABackgroundTabStaysBehindAndAStaleIndexIsRepaired) {
    BrowserWindow* w = OpenBrowserWindow();
    BrowserArea* front = w->GetCurrentTab();
    BrowserArea* behind = w->CreateTab(-1, true);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(w->GetCurrentTab(), front);
    EXPECT_FALSE(behind->IsShownSelf());
    Preferences::sUseTabs = 0;
    BrowserWindow* noTabs = OpenBrowserWindow();
    EXPECT_EQ(noTabs->CreateTab(-1, false), nullptr);
    EXPECT_NE(noTabs->CreateTab(-1, false, true), nullptr);  // forced
}

TEST_F(BrowserWindowTest, AKioskWindowKeepsItsLastTabAndStaysWhenEmptied) {
    KioskHost kiosk;
    SetOnlineToolsHost(&kiosk);
    BrowserWindow* w = OpenBrowserWindow();
    SInt32 one = 1;
    w->ListenToMessage(msg_CloseTab, &one);
    w->ObeyCommand(cmd_CloseTab);
    EXPECT_EQ(w->CountTabs(), 1);  // both refused
    w->DeleteTab(1);
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), w);
    EXPECT_EQ(w->CountTabs(), 0);
    EXPECT_EQ(w->GetDescriptor(), "Tolm");
}

TEST_F(BrowserWindowTest, PagesOpenInThisWindowANewTabOrANewWindow) {
    BrowserWindow* w = OpenBrowserWindow();
    const std::string a = TitledPage("a", "Page A"), b = TitledPage("b", "Page B"), c = TitledPage("c", "Page C");
    // A lone blank tab takes a new-tab request.
    BrowserWindow::Open(CURL(a.c_str()), "", nullptr, true, true, false, w, nullptr);
    EXPECT_EQ(w->CountTabs(), 1);
    // The title shows "* " before it while the page loads.
    ASSERT_TRUE(PumpUntil([&] { return w->GetDescriptor() == "Page A"; }));
    // Now it shows a page: Command-Option makes a tab.
    BrowserWindow::Open(CURL(b.c_str()), "", nullptr, true, true, false, w, nullptr);
    EXPECT_EQ(w->CountTabs(), 2);
    EXPECT_EQ(w->GetCurrentIndex(), 2);
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 2) == "Page B"; }));
    // Command alone makes a window.
    BrowserWindow* made = BrowserWindow::Open(CURL(c.c_str()), "", nullptr, true, false, false, w, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, w);
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), made);
    ASSERT_TRUE(PumpUntil([&] { return Title(made, 1) == "Page C"; }));
    // A title from a tab in the background does not reach the window's title.
    w->Select();
    SInt32 first = 1;
    w->ListenToMessage(msg_SelectTab, &first);
    EXPECT_EQ(w->GetDescriptor(), "Page A");
    // The open-URL message with nothing in it does nothing; with a message it opens here.
    w->ListenToMessage(msg_OpenURL, nullptr);
    OpenURLMessage message{CURL(b.c_str())};
    w->ListenToMessage(msg_OpenURL, &message);
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 1) == "Page B"; }));
    DocumentInfo info;
    w->ListenToMessage(msg_GetDocumentInfo, &info);
    EXPECT_TRUE(info.url.starts_with("file://") && info.url.ends_with(b.substr(7))) << info.url;
    EXPECT_EQ(info.title, u"Page B");
}

TEST_F(BrowserWindowTest, ClosingAWindowWithSeveralTabsAsksFirst) {
    Preferences::sConfirmCloseWin = 1;
    BrowserWindow* w = OpenBrowserWindow();
    w->ObeyCommand(cmd_NewTab);
    w->AttemptClose();  // the close box
    SheetWindow* sheet = w->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPaneID(), BrowserWindow::kCloseSheet);
    EXPECT_FALSE(Enabled(w, cmd_FocusLocation));  // not while a sheet is open
    Key(sheet, kKeyEscape);
    RunPending();
    EXPECT_EQ(w->GetSheet(), nullptr);  // deleted on the next idle pass
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), w);
    w->ObeyCommand(cmd_CloseWindow);
    ASSERT_NE(w->GetSheet(), nullptr);
    Key(w->GetSheet(), kKeyReturn);
    RunPending();
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), nullptr);
}

TEST_F(BrowserWindowTest, TheOpenLocationSheetProposesTheCurrentAddressAndOpensWhatIsTyped) {
    BrowserWindow* w = NewWindowWithoutLocationField();
    const std::string a = TitledPage("a", "Page A"), b = TitledPage("b", "Page B");
    w->Open(CURL(a.c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 1) == "Page A"; }));
    // No location field: command 1000 asks in the sheet.
    w->ObeyCommand(cmd_FocusLocation);
    SheetWindow* sheet = w->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(WindowTools::GetText(sheet, 3).ends_with(a.substr(7))) << WindowTools::GetText(sheet, 3);
    WindowTools::SetText(sheet, 3, b);
    Key(sheet, kKeyReturn);
    RunPending();
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 1) == "Page B"; }));
    EXPECT_EQ(w->CountTabs(), 1);
}

TEST_F(BrowserWindowTest, TheWindowTakesItsKeysAndTheStatusLineFollowsTheCurrentTab) {
    BrowserWindow* w = OpenBrowserWindow();
    EventRecord right;
    right.what = keyDown;
    right.message = 29;
    right.modifiers = cmdKey | shiftKey;
    EXPECT_TRUE(w->KeyPress(right));  // one tab: consumed, nothing happens
    EXPECT_EQ(w->GetCurrentIndex(), 1);
    w->ObeyCommand(cmd_NewTab);
    w->ListenToMessage(msg_FieldKey, &right);  // a field passes it on
    EXPECT_EQ(w->GetCurrentIndex(), 1);
    EXPECT_EQ(right.what, nullEvent);
    w->ListenToMessage(msg_StatusText, const_cast<char*>("Loading the page"));
    EXPECT_EQ(w->GetStatusText(), "Loading the page");
    w->ObeyCommand(cmd_NextTab);
    EXPECT_EQ(w->GetStatusText(), "");
}

}  // namespace

namespace {

TEST_F(BrowserWindowTest, MessagesWithoutAPageChangeTheFocusStateAndTheTabs) {
    BrowserWindow* w = NewWindowWithoutLocationField();
    struct Case {
        MessageT message;
        SInt16 focus;
        int tabs;
    };
    const Case cases[] = {
        {msg_LocationFocused, 1, 1},
        {msg_SearchFocused, 2, 1},
        {msg_FieldBlurred, 0, 1},  // one tab: nowhere
        {msg_AreaFormFocus, 4, 1},
        // A new tab takes the focus (there is no location field to give it to).
        {msg_NewTab, 3, 2},
        {msg_FieldBlurred, 3, 2},  // two tabs: kept
        {msg_CloseCurrentTab, 3, 1},
        {msg_Stop, 3, 1},
        {msg_Reload, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        w->ListenToMessage(c.message, nullptr);
        EXPECT_EQ(w->GetFocusState(), c.focus);
        EXPECT_EQ(w->CountTabs(), c.tabs);
    }
    // A state change from a tab in the background leaves the window alone.
    BrowserArea* behind = w->CreateTab(-1, true);
    behind->SetStatus("from behind", 0);
    w->ListenToMessage(msg_AreaStatusChanged, behind);
    EXPECT_EQ(w->GetStatusText(), "");
    w->GetCurrentTab()->SetStatus("in front", 0);
    EXPECT_EQ(w->GetStatusText(), "in front");  // the window hears its current tab itself
}

}  // namespace

namespace {

TEST_F(BrowserWindowTest, AScriptSizedWindowIsAtLeast100By100AndForgetsItsPlace) {
    BrowserWindow* w = OpenBrowserWindow();
    const Rect before = w->GetGlobalBounds();
    // The bars above and below the page come on top of the page's height.
    SDimension32 page;
    w->GetCurrentTab()->GetFrameSize(page);
    const SInt32 chrome = (before.bottom - before.top) - page.height;
    w->SetJavaScriptWindowSize(50, 50, -1, -1, -1, -1);
    const Rect after = w->GetGlobalBounds();
    EXPECT_EQ(after.right - after.left, 100);
    EXPECT_EQ(after.bottom - after.top, std::max<SInt32>(100, 50 + 2 * Preferences::sDefaultBorder + chrome));
    EXPECT_EQ(after.left, before.left);  // no position given: it stays
    EXPECT_TRUE(w->WasSizedByScript());
    // A left without a top keeps the top, 3 pixels and the menu bar (22) lower.
    w->SetJavaScriptWindowSize(-1, -1, -1, -1, 200, -1);
    EXPECT_EQ(w->GetGlobalBounds().left, 203);
    EXPECT_EQ(w->GetGlobalBounds().top, after.top + 25);
}

}  // namespace

namespace {

// A page's window.open, through the seam the page's script reaches the windows by (the
// browser layer alone, without the script engine): the pop-up rules, named targets, the
// features text and the blocked pop-ups the user opens later.
class PageWindowOpenTest : public BrowserWindowTest {
protected:
    void SetUp() override {
        BrowserWindowTest::SetUp();
        InstallBrowserWindowServices(true);
        Keep(ZephControl::uaCallFlags);
        PrefsScript& script = Keep(Preferences::sScript);
        script.mOpenWindows = 1;
        script.mOpenPopups = 0;
        script.mHideToolbars = 1;
    }
    void TearDown() override {
        InstallBrowserWindowServices(false);
        BrowserWindowTest::TearDown();
    }
    // A window showing page "a"; its settings are read when it loads.
    Document* Opener() {
        BrowserWindow* w = OpenBrowserWindow();
        w->Open(CURL(TitledPage("a", "Page A").c_str()), "", nullptr, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return Title(w, 1) == "Page A"; }));
        return w->GetCurrentTab()->GetDocument();
    }
    static Zeph* WindowOpen(Document* d, const char* url, const char16_t* target, const char* features,
                            bool force = false) {
        return GetDocumentServices().OpenWindowForPage(d, url, reinterpret_cast<const UniChar*>(target), features,
                                                       force);
    }
    static size_t Windows() { return LWindow::GetWindowList().size(); }
};

TEST_F(PageWindowOpenTest, APopupWithoutAUserActionIsKeptForTheUserWhoMayOpenItLater) {
    Document* page = Opener();
    BrowserWindow* w = BrowserWindow::GetTopBrowser();
    TitledPage("b", "Page B");
    ZephControl::uaCallFlags = 0;
    EXPECT_EQ(WindowOpen(page, "b.html", u"side", "width=300"), nullptr);
    EXPECT_EQ(WindowOpen(page, "b.html", u"side", "width=300"), nullptr);  // the same one again
    EXPECT_EQ(Windows(), 1u);
    ASSERT_EQ(page->CountBlockedPopup(), 1);
    EXPECT_TRUE(page->GetBlockedPopups()[0].url.ends_with("/b.html"));
    EXPECT_EQ(page->GetBlockedPopups()[0].label, "localhost (side)");  // the host, then the name
    EXPECT_TRUE(page->HasBlockedPopups());
    // The user opens it: past the blocker, in a new window named as asked.
    page->OpenBlockedPopup(1);
    EXPECT_EQ(page->CountBlockedPopup(), 0);
    BrowserWindow* popup = BrowserWindow::GetTopBrowser();
    ASSERT_NE(popup, w);
    ASSERT_TRUE(PumpUntil([&] { return Title(popup, 1) == "Page B"; }));
    EXPECT_EQ(popup->GetCurrentTab()->GetOpenerDocument(), page->GetDocumentID());
    EXPECT_TRUE(popup->GetNamedBrowserArea(reinterpret_cast<const UniChar*>(u"side")));
    // Nothing is recorded or opened without a URL; a bad index does nothing.
    EXPECT_EQ(WindowOpen(page, "", nullptr, nullptr), nullptr);
    page->OpenBlockedPopup(3);
    EXPECT_EQ(page->CountBlockedPopup(), 0);
}

TEST_F(PageWindowOpenTest, AUserActionOpensAWindowSizedAndBarredByTheFeatures) {
    Document* page = Opener();
    TitledPage("b", "Page B");
    Preferences::sTBURL = 1;
    ZephControl::uaCallFlags = 1;
    WindowOpen(page, "b.html", nullptr, "width=50,height=50,location=no,status=no");
    ASSERT_EQ(Windows(), 2u);
    BrowserWindow* popup = BrowserWindow::GetTopBrowser();
    const Rect bounds = popup->GetGlobalBounds();
    // The bars the pop-up keeps around its page (its menu bar; no location toolbar, no status
    // bar) come on top of the height asked for.
    SDimension32 tab;
    popup->GetCurrentTab()->GetFrameSize(tab);
    const SInt32 chrome = (bounds.bottom - bounds.top) - tab.height;
    EXPECT_LT(chrome, 60);
    EXPECT_EQ(bounds.right - bounds.left, 100);
    EXPECT_EQ(bounds.bottom - bounds.top, std::max<SInt32>(100, 50 + 2 * Preferences::sDefaultBorder + chrome));
    EXPECT_TRUE(popup->WasSizedByScript());
    // The toolbars asked for were the new window's only: the settings are as before.
    EXPECT_EQ(Preferences::sTBURL, 1);
    ASSERT_TRUE(PumpUntil([&] { return Title(popup, 1) == "Page B"; }));
    // The settings of the site opened must allow it as well.
    Preferences::sScript.mOpenWindows = 0;
    EXPECT_EQ(WindowOpen(page, "b.html", nullptr, ""), nullptr);
    EXPECT_EQ(Windows(), 2u);
}

TEST_F(PageWindowOpenTest, NamedTargetsReuseTheirTabOnlyForThePageItsOriginMayReach) {
    ServeOverHTTP();  // the pages of one site, which local files are not
    Document* page = Opener();
    BrowserWindow* w = BrowserWindow::GetTopBrowser();
    const std::string c = TitledPage("c", "Page C");
    TitledPage("b", "Page B");
    ZephControl::uaCallFlags = 1;
    WindowOpen(page, "b.html", u"side", "");
    ASSERT_EQ(Windows(), 2u);
    BrowserWindow* side = BrowserWindow::GetTopBrowser();
    ASSERT_TRUE(PumpUntil([&] { return Title(side, 1) == "Page B"; }));
    // Again by name: the same tab, brought to the front, even without a user action.
    w->Select();
    ZephControl::uaCallFlags = 0;
    WindowOpen(page, c.c_str(), u"side", "");
    EXPECT_EQ(Windows(), 2u);
    EXPECT_EQ(BrowserWindow::GetTopBrowser(), side);
    ASSERT_TRUE(PumpUntil([&] { return Title(side, 1) == "Page C"; }));
    // A tab of that name showing another site's page is not the page's to load into.
    side->GetCurrentTab()->Open(CURL("data:text/html,<title>Elsewhere</title>"));
    ASSERT_TRUE(PumpUntil([&] { return Title(side, 1) == "Elsewhere"; }));
    ZephControl::uaCallFlags = 1;
    WindowOpen(page, "b.html", u"side", "");
    EXPECT_EQ(Windows(), 3u);
    // "_self" loads into the page's own tab.
    WindowOpen(page, c.c_str(), u"_self", "");
    EXPECT_EQ(Windows(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 1) == "Page C"; }));
}

TEST_F(PageWindowOpenTest, WithTabsInsteadOfWindowsAPopupIsATabAndAKioskDropsARefusedOne) {
    Preferences::sTabsInsteadWindows = 1;
    Document* page = Opener();
    BrowserWindow* w = BrowserWindow::GetTopBrowser();
    TitledPage("b", "Page B");
    ZephControl::uaCallFlags = 1;
    WindowOpen(page, "b.html", nullptr, "width=50");
    EXPECT_EQ(Windows(), 1u);
    ASSERT_EQ(w->CountTabs(), 2);
    EXPECT_EQ(w->GetTab(2)->GetOpenerDocument(), page->GetDocumentID());
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 2) == "Page B"; }));
    KioskHost kiosk;
    SetOnlineToolsHost(&kiosk);
    ZephControl::uaCallFlags = 0;
    EXPECT_EQ(WindowOpen(page, "b.html", nullptr, ""), nullptr);
    EXPECT_EQ(page->CountBlockedPopup(), 0);
    SetOnlineToolsHost(nullptr);
}

}  // namespace

namespace {

// Answers the save dialog as a user would: this folder and name, or cancelled.
class SaveAnswer final : public FileChooser {
public:
    SaveAnswer() { SetFileChooser(this); }
    ~SaveAnswer() override { SetFileChooser(nullptr); }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>&) override { return false; }
    bool ChooseFileToSave(const SaveFileRequest& inRequest, SaveFileAnswer& outAnswer) override {
        asked = inRequest;
        if (name.empty()) return false;
        outAnswer.folder = FSSpec(folder.string());
        outAnswer.name = name;
        return true;
    }
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }

    std::filesystem::path folder;
    std::string name;
    SaveFileRequest asked;
};

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(BrowserWindowTest, SaveAsWritesThePageAsLoadedAndReplacesAFileOnlyWhenTold) {
    SaveAnswer dialog;
    dialog.folder = mDir / "saved";
    std::filesystem::create_directories(dialog.folder);
    BrowserWindow* w = OpenBrowserWindow();
    EXPECT_TRUE(Enabled(w, cmd_SaveAs));
    const std::string page = TitledPage("colon", "a:b/c");
    w->Open(CURL(page.c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 1) == "a:b/c"; }));
    const std::string source = FileText(mDir / "colon.html");
    // Cancelled: nothing is written.
    w->ObeyCommand(cmd_SaveAs);
    EXPECT_EQ(dialog.asked.suggestedName, "a-b-c");
    EXPECT_EQ(dialog.asked.prompt, "Save the page as:");
    EXPECT_TRUE(std::filesystem::is_empty(dialog.folder));
    // A new file gets the bytes the page was read from.
    dialog.name = "page.html";
    w->ObeyCommand(cmd_SaveAs);
    EXPECT_EQ(FileText(dialog.folder / "page.html"), source);
    // A file of that name: the sheet asks; Cancel keeps it, Replace writes it.
    std::ofstream(dialog.folder / "page.html") << "keep me";
    w->ObeyCommand(cmd_SaveAs);
    ASSERT_NE(w->GetSheet(), nullptr);
    EXPECT_EQ(w->GetSheet()->GetPaneID(), BrowserWindow::kReplaceSheet);
    Key(w->GetSheet(), kKeyEscape);
    RunPending();
    EXPECT_EQ(FileText(dialog.folder / "page.html"), "keep me");
    w->ObeyCommand(cmd_SaveAs);
    ASSERT_NE(w->GetSheet(), nullptr);
    Key(w->GetSheet(), kKeyReturn);
    RunPending();
    EXPECT_EQ(FileText(dialog.folder / "page.html"), source);
    // A name that is no file name writes nothing and says why; a "/" stays inside the folder.
    for (const char* bad : {"..", "."}) {
        dialog.name = bad;
        w->ObeyCommand(cmd_SaveAs);
        EXPECT_NE(w->GetStatusText().find("not saved"), std::string::npos) << bad;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dialog.folder), {}), 1);
    dialog.name = "../escape.html";
    w->ObeyCommand(cmd_SaveAs);
    EXPECT_FALSE(std::filesystem::exists(mDir / "escape.html"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dialog.folder), {}), 2);
}

TEST_F(BrowserWindowTest, SaveAsOfAPageWhoseSourceIsNotKeptFailsClearly) {
    SaveAnswer dialog;
    dialog.folder = mDir;
    dialog.name = "out.html";
    BrowserWindow* w = OpenBrowserWindow();
    w->Open(CURL("about:blank"), "", nullptr, nullptr);
    PumpUntil([&] { return !w->IsBusy(); });
    w->ObeyCommand(cmd_SaveAs);
    EXPECT_FALSE(std::filesystem::exists(mDir / "out.html"));
    EXPECT_NE(w->GetStatusText().find("not saved"), std::string::npos) << w->GetStatusText();
}

}  // namespace

namespace {

TEST_F(BrowserWindowTest, ResizingTheWindowLaysThePageOutAgainAndItsPlaceIsRemembered) {
    BrowserWindow* w = OpenBrowserWindow();
    const std::filesystem::path path = mDir / "long.html";
    std::ofstream out(path);
    out << "<html><head><title>Long</title></head><body><p>";
    for (int i = 0; i < 300; ++i) out << "word" << i << ' ';
    out << "</p></body></html>";
    out.close();
    w->Open(CURL(("file://" + path.string()).c_str()), "", nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Title(w, 1) == "Long"; }));
    Document* page = w->GetCurrentTab()->GetDocument();
    SInt32 width = 0, wideHeight = 0;
    ASSERT_TRUE(PumpUntil([&] {
        page->GetDocumentSize(width, wideHeight);
        return wideHeight > 0 && !page->IsLayoutPending();
    }));
    // The user drags the window narrower and shorter: the display reports the new size.
    SDimension32 window, before;
    w->GetFrameSize(window);
    w->GetCurrentTab()->GetFrameSize(before);
    DisplayEvent resized{DisplayEventKind::Resized, w->GetDisplayWindow(), Point{}, 0};
    resized.width = 300;
    resized.height = 500;
    mDisplay->PostEvent(resized);
    RunPending();
    SDimension32 tab;
    w->GetCurrentTab()->GetFrameSize(tab);
    EXPECT_EQ(tab.width, 300);
    // The menu bar and toolbars stay above, the status bar below: the page loses what the window lost.
    EXPECT_EQ(tab.height, before.height - (window.height - 500));
    SInt32 narrowHeight = 0;
    EXPECT_TRUE(PumpUntil([&] {
        page->GetDocumentSize(width, narrowHeight);
        return narrowHeight > wideHeight && !page->IsLayoutPending();
    })) << wideHeight
        << " then " << narrowHeight;
    // Printing is offered for the page in the tab.
    EXPECT_TRUE(Enabled(w, cmd_PrintPage));
    // A tab made now gets the window's new size as well.
    w->ObeyCommand(cmd_NewTab);
    w->GetCurrentTab()->GetFrameSize(tab);
    EXPECT_EQ(tab.width, 300);
    // The window's place keeps the new size for the next window of its number.
    w->DoClose();
    SInt16 place[4] = {};
    WindowManager::GetSize(10, place[0], place[1], place[2], place[3]);
    EXPECT_EQ(place[2], 300);
    EXPECT_EQ(place[3], 500);
}

}  // namespace

namespace {

// The border a script window gets around the width and height it asks for is the page's own
// margin, once: the page view fills the window's content below the bars, and the page's
// content is exactly as wide as asked.
TEST_F(PageWindowOpenTest, AScriptWindowsPageIsAsWideAsAskedWithinOneBorder) {
    Document* page = Opener();
    TitledPage("b", "Page B");
    ZephControl::uaCallFlags = 1;
    WindowOpen(page, "b.html", nullptr, "width=300,height=200");
    ASSERT_EQ(Windows(), 2u);
    BrowserWindow* popup = BrowserWindow::GetTopBrowser();
    Document* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        shown = popup->GetCurrentTab()->GetDocument();
        return Title(popup, 1) == "Page B" && shown->IsLoadComplete() && !shown->IsLayoutPending();
    }));
    const SInt32 border = Preferences::sDefaultBorder;
    const Rect content = popup->GetGlobalBounds();
    SDimension32 view;
    popup->GetCurrentTab()->GetFrameSize(view);
    EXPECT_EQ(content.right - content.left, 300 + 2 * border);
    EXPECT_EQ(view.width, content.right - content.left);
    EXPECT_EQ(view.height, 200 + 2 * border);
    const std::string boxes = DumpBoxes(shown->GetRootNode(), shown->GetElementList());
    EXPECT_NE(boxes.find("block html 0,0 " + std::to_string(300 + 2 * border) + "x"), std::string::npos) << boxes;
    const size_t body = boxes.find("block body ");
    ASSERT_NE(body, std::string::npos) << boxes;
    const std::string line = boxes.substr(body, boxes.find('\n', body) - body);  // "block body X,Y WxH ..."
    EXPECT_TRUE(line.starts_with("block body " + std::to_string(border) + ",")) << line;
    EXPECT_NE(line.find(" 300x"), std::string::npos) << line;
}

}  // namespace
