// Settings of the preferences window that the running program obeys: each is changed as the
// user changes it (the window's control, or the settings file of a later start) and its effect
// is looked for where the user sees it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/AppCommands.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/fields/CSourceWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/forms/NodeInput.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/framework/LApplication.h"
#include "platform/graphics/GrafPort.h"
#include "platform/services/FileChooser.h"
#include "platform/text/TextLayout.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "prefs/Kiosk.h"
#include "prefs/window/PreferencesWindow.h"
#include "tests/support/DialogUser.h"
#include "tests/support/ProgramInProcess.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/HistoryWindow.h"
#include "userdata/listwindows/HotlistWindow.h"

namespace {

class SettingsObeyedTest : public ProgramInProcessTest {
protected:
    void TearDown() override {
        SetTextSmoothing(true);  // other tests draw smoothed text
        Kiosk::SetKioskMode(false);
        ProgramInProcessTest::TearDown();
    }

    std::string WritePage(const std::string& inName, const std::string& inMarkup) {
        const std::filesystem::path page = std::filesystem::path(mProfile.GetPath()) / inName;
        std::ofstream(page) << inMarkup;
        return "file://localhost" + page.string();
    }

    // A browser window showing the page, loaded and laid out.
    BrowserWindow* OpenShown(const std::string& inURL) {
        BrowserWindow* browser = BrowserWindow::Open(CURL(inURL.c_str()), true);
        if (browser == nullptr || browser->GetCurrentTab() == nullptr) return nullptr;
        return ShowInTab(browser->GetCurrentTab(), inURL) ? browser : nullptr;
    }

    // Edit > Preferences… on the panel.
    PreferencesWindow* OpenPanel(SInt32 inPanel) {
        mAppObject->ProcessCommand(2002);
        PreferencesWindow* prefs = PreferencesWindow::Find();
        if (prefs != nullptr) prefs->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &inPanel);
        return prefs;
    }
    // Back to the overview: the panel left is finished.
    static void LeavePanel(PreferencesWindow* inPrefs) {
        SInt32 overview = PreferencesWindow::kOverview;
        inPrefs->ListenToMessage(PreferencesWindow::msg_ChoosePanel, &overview);
    }

    static SInt32 ScrollTop(BrowserArea* inArea) {
        SInt32 h = 0, v = 0;
        inArea->GetScrollPosition(h, v);
        return v;
    }
};

TEST_F(SettingsObeyedTest, TheWheelSpeedChosenScrollsThePageThatFarPerNotch) {
    std::string markup = "<title>Long</title><body style='margin:0'>";
    for (int i = 0; i < 400; ++i) markup += "<p>line " + std::to_string(i) + "</p>";
    BrowserWindow* browser = OpenShown(WritePage("long.html", markup));
    ASSERT_NE(browser, nullptr);
    BrowserArea* area = browser->GetCurrentTab();
    Rect frame{};
    area->CalcPortFrameRect(frame);
    const Point inside{SInt16(frame.top + 40), SInt16(frame.left + 40)};
    PreferencesWindow* prefs = OpenPanel(608);
    ASSERT_NE(prefs, nullptr);
    auto* wheel = dynamic_cast<LControl*>(prefs->FindPaneByID(1030));
    ASSERT_NE(wheel, nullptr);

    struct WheelCase {
        SInt32 item;    // of the popup: "Slowest", "Slow", "Normal", "Fast", "Faster", "Fastest"
        SInt32 pixels;  // one notch: lines of 16 pixels, three at the normal speed
    };
    for (const WheelCase& c : {WheelCase{1, 16}, WheelCase{3, 48}, WheelCase{6, 96}, WheelCase{2, 32}}) {
        SCOPED_TRACE(c.item);
        wheel->SetValue(c.item);
        ASSERT_EQ(Preferences::sMouseWheel, c.item);
        const SInt32 before = ScrollTop(area);
        Wheel(browser, inside, 1);
        EXPECT_TRUE(WaitFor([&] { return ScrollTop(area) != before; }));
        EXPECT_EQ(ScrollTop(area) - before, c.pixels);
    }
    // The speed is the settings' too: a settings file read at the next start sets it.
    Preferences::sMouseWheel = 5;
    Preferences::LoadFromBytes(Preferences::SaveToBytes());
    EXPECT_EQ(LApplication::GetWheelStepPixels(), 80);
}

TEST_F(SettingsObeyedTest, UncheckingSmoothTextDrawsPageTextInWholePixels) {
    BrowserWindow* browser = OpenShown(
        WritePage("text.html", "<title>Text</title><body style='margin:8px;background:white;color:black'>"
                               "<p style='font-size:24px'>Smooth or sharp: ovals, slopes / \\ and curves</p>"));
    ASSERT_NE(browser, nullptr);
    Rect frame{};
    browser->GetCurrentTab()->CalcPortFrameRect(frame);
    // Pixels of the page's text strip that are neither white nor black: smoothed edges.
    auto greys = [&] {
        browser->Refresh();
        browser->UpdatePort();
        const GrafPort* port = browser->GetWindowPort();
        const std::vector<uint32_t> pixels = port->CopyPixels();
        size_t count = 0;
        for (SInt32 y = frame.top; y < frame.top + 60; ++y)
            for (SInt32 x = frame.left; x < frame.left + 400; ++x) {
                const uint32_t rgb = pixels[size_t(y) * size_t(port->Width()) + size_t(x)] & 0xFFFFFF;
                count += rgb != 0xFFFFFF && rgb != 0;
            }
        return count;
    };
    ASSERT_GT(greys(), 50u) << "the text was not drawn smoothed to begin with";

    PreferencesWindow* prefs = OpenPanel(608);
    ASSERT_NE(prefs, nullptr);
    auto* smooth = dynamic_cast<LControl*>(prefs->FindPaneByID(1039));
    ASSERT_NE(smooth, nullptr);
    smooth->SetValue(0);
    ASSERT_EQ(Preferences::sQuartzTextRendering, 0);
    LeavePanel(prefs);
    EXPECT_EQ(greys(), 0u);

    ASSERT_EQ(OpenPanel(608), prefs);
    smooth->SetValue(1);
    LeavePanel(prefs);
    EXPECT_GT(greys(), 50u);
}

TEST_F(SettingsObeyedTest, AnAddressFromALaterStartOpensWhereTheSettingsSay) {
    const std::string first = WritePage("first.html", "<title>First</title>first");
    const std::string second = WritePage("second.html", "<title>Second</title>second");
    Preferences::sUseTabs = 1;
    Preferences::sTabsInsteadWindows = 0;
    struct PlaceCase {
        UInt8 setting;  // the popup "Links from other programs:" less one
        size_t windows, tabsInFront;
    };
    for (const PlaceCase& c : {PlaceCase{0, 1, 1}, PlaceCase{1, 2, 1}, PlaceCase{2, 1, 2}}) {
        SCOPED_TRACE(int(c.setting));
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        ASSERT_NE(OpenShown(first), nullptr);
        Preferences::sGURLOpensWindow = c.setting;
        mAppObject->OpenRequest({"url", second});
        auto browsers = [] {
            size_t count = 0;
            for (LWindow* window : LWindow::GetWindowList()) count += dynamic_cast<BrowserWindow*>(window) != nullptr;
            return count;
        };
        ASSERT_TRUE(WaitFor([&] {
            BrowserWindow* front = BrowserWindow::GetTopBrowser();
            return front != nullptr && front->GetCurrentURL() == second && !front->IsBusy();
        }));
        EXPECT_EQ(browsers(), c.windows);
        EXPECT_EQ(size_t(BrowserWindow::GetTopBrowser()->CountTabs()), c.tabsInFront);
    }
}

TEST_F(SettingsObeyedTest, ViewSourceOpensTheChosenEditorOrTheBuiltInViewer) {
    const std::string page = WritePage("page.html", "<title>Source</title><p>source</p>");
    // The editor: a program that writes down what it was given.
    const std::string log = mProfile.GetPath() + "/editor-arguments";
    const std::string editor = mProfile.GetPath() + "/editor";
    std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << log << ".part && mv " << log << ".part " << log
                          << "\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    Preferences::sEditorPath = FSSpec(editor);
    ASSERT_NE(OpenShown(page), nullptr);
    auto sourceWindow = [] {
        for (LWindow* window : LWindow::GetWindowList())
            if (dynamic_cast<CSourceWindow*>(window) != nullptr) return true;
        return false;
    };

    Preferences::sEditorSelect = 1;  // "This program:"
    mAppObject->ProcessCommand(cmd_AppViewSource);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(log); })) << "the editor was not started";
    std::ifstream in(log);
    std::string argument;
    std::getline(in, argument);
    EXPECT_EQ(argument, page.substr(16));  // the file, not the address
    EXPECT_FALSE(sourceWindow());

    Preferences::sEditorSelect = 2;  // "Built-in viewer"
    mAppObject->ProcessCommand(cmd_AppViewSource);
    EXPECT_TRUE(sourceWindow());

    // No editor there: the viewer rather than nothing.
    while (LWindow* window = [&]() -> LWindow* {
        for (LWindow* w : LWindow::GetWindowList())
            if (dynamic_cast<CSourceWindow*>(w) != nullptr) return w;
        return nullptr;
    }())
        delete window;
    Preferences::sEditorSelect = 1;
    Preferences::sEditorPath = FSSpec(mProfile.GetPath() + "/no-such-editor");
    mAppObject->ProcessCommand(cmd_AppViewSource);
    EXPECT_TRUE(sourceWindow());
}

// Started with the settings to open the history and the bookmarks, the program shows both
// windows as it starts.
TEST_F(SettingsObeyedTest, TheHistoryAndBookmarkWindowsOpenAtStartWhenTheSettingsSaySo) {
    Preferences::sStartupHistory = 1;
    Preferences::sStartupHotlist = 1;
    ASSERT_EQ(Preferences::Save(), noErr);
    const std::string page = WritePage("start.html", "<title>Start</title>start");
    mAppObject.reset();  // the program below is the only one
    bool history = false, bookmarks = false;
    RunProgramSteps(*mEvents, page, {[&] {
                        history = CListWindow::FindWindow(kHistoryWindowID, nullptr) != nullptr;
                        bookmarks = CListWindow::FindWindow(kHotlistWindowID, nullptr) != nullptr;
                        return BrowserWindow::GetTopBrowser() != nullptr;
                    }});
    EXPECT_TRUE(history);
    EXPECT_TRUE(bookmarks);
    mAppObject = std::make_unique<CPPStarterApp>(*mEvents);
}

// A file dialog that answers "Open" with one file.
class OneFileChooser final : public FileChooser {
public:
    explicit OneFileChooser(std::string inPath) : mPath(std::move(inPath)) { SetFileChooser(this); }
    ~OneFileChooser() override { SetFileChooser(nullptr); }
    bool ChooseFilesToOpen(const OpenFileRequest&, std::vector<FSSpec>& outFiles) override {
        ++asked;
        outFiles = {FSSpec(mPath)};
        return true;
    }
    bool ChooseFileToSave(const SaveFileRequest&, SaveFileAnswer&) override { return false; }
    bool ChooseFolder(const std::string&, FSSpec&) override { return false; }
    int asked = 0;

private:
    std::string mPath;
};

// The default-applications panel's "Other…": the program chosen in the file dialog becomes the
// handler of mail links, shown as such in the popup, and the desktop's launcher starts it with
// the link as its one argument, however odd the program's path.
TEST_F(SettingsObeyedTest, OtherInTheDefaultApplicationsMakesTheChosenProgramTheHandler) {
    const std::string folder = mProfile.GetPath() + "/odd $HOME `x` \"q\" \\b";
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/mail program", log = mProfile.GetPath() + "/handed";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log << ".part' && mv '" << log
                           << ".part' '" << log << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    PreferencesWindow* prefs = OpenPanel(623);
    ASSERT_NE(prefs, nullptr);
    auto* mail = dynamic_cast<LStdPopupMenu*>(prefs->FindPaneByID(8004));
    ASSERT_NE(mail, nullptr);
    ASSERT_NE(mail->GetMacMenu(), nullptr);
    {
        OneFileChooser chooser(program);
        mail->SetValue(mail->GetMacMenu()->CountItems());  // "Other…"
        EXPECT_EQ(chooser.asked, 1);
    }
    std::string list;
    ASSERT_EQ(ReadWholeFile(FSSpec(mProfile.GetPath() + "/config/mimeapps.list"), list), noErr);
    EXPECT_NE(list.find("x-scheme-handler/mailto=tolm-handler-mailto.desktop;"), std::string::npos) << list;
    EXPECT_EQ(IConfigGetDefaultAppName("mailto"), "mail program");
    ASSERT_GE(mail->GetValue(), 1);
    EXPECT_EQ(mail->GetMacMenu()->GetItem(SInt16(mail->GetValue()))->text, "mail program");

    // The desktop's own launcher reads the entry.
    const std::string link = "mailto:someone@example.org?subject=a%20b;$(touch%20x)";
    const std::string command = "cd '" + mProfile.GetPath() + "' && XDG_CONFIG_HOME='" + mProfile.GetPath() +
                                "/config' XDG_DATA_HOME='" + mProfile.GetPath() +
                                "/data' XDG_DATA_DIRS=/nonexistent timeout 60 gio open '" + link + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(log); })) << "the program was not started";
    std::ifstream in(log);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, link);
    EXPECT_FALSE(std::filesystem::exists(mProfile.GetPath() + "/x"));

    // A file that is no program, and a program whose path a desktop entry cannot carry (a
    // percent sign), are refused, and the handler stays.
    const std::string text = mProfile.GetPath() + "/notes.txt", percent = mProfile.GetPath() + "/100% mail";
    std::ofstream(text) << "not a program";
    std::filesystem::copy_file(program, percent);
    std::filesystem::permissions(percent, std::filesystem::perms::owner_all);
    for (const std::string& refused : {text, percent}) {
        SCOPED_TRACE(refused);
        OneFileChooser chooser(refused);
        mail->SetValue(mail->GetMacMenu()->CountItems());
        EXPECT_EQ(IConfigGetDefaultAppName("mailto"), "mail program");
    }
}

// A kiosk without a keyboard: with the on-screen keyboard setting, a click into a page's text
// field that has the focus opens the keyboard on its value (a password field's on nothing), and
// what is typed there goes into the field; outside a kiosk a click only edits the field.
TEST_F(SettingsObeyedTest, InAKioskAClickIntoAPageFieldOpensTheOnScreenKeyboard) {
    BrowserWindow* browser = OpenShown(WritePage(
        "form.html", "<title>Form</title><body style='margin:0'><form>"
                     "<input name=q value=abc style='position:absolute;left:10px;top:10px;width:200px;height:24px'>"
                     "<input type=password name=p value=secret "
                     "style='position:absolute;left:10px;top:60px;width:200px;height:24px'></form>"));
    ASSERT_NE(browser, nullptr);
    NodeInput *query = nullptr, *password = nullptr;
    Node* root = browser->GetCurrentTab()->GetDocument()->GetRootNode();
    NodeIterator walk(root, nullptr);
    for (Node* node = root; node != nullptr; node = walk.GetNext())
        if (auto* input = dynamic_cast<NodeInput*>(node)) (query == nullptr ? query : password) = input;
    ASSERT_TRUE(query != nullptr && password != nullptr);
    Rect frame{};
    browser->GetCurrentTab()->CalcPortFrameRect(frame);
    auto clickAt = [&](SInt32 inTop) {
        mDisplay->PostClick(browser->GetDisplayWindow(), Point{SInt16(frame.top + inTop), SInt16(frame.left + 50)});
    };
    auto value = [](NodeInput* inField) {
        const UniChar* text = inField->GetValue(nullptr);
        return text != nullptr ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(text)) : std::string();
    };
    // The keyboard's buttons, clicked as a visitor does.
    auto press = [this](LWindow& inKeyboard, PaneIDT inButton) {
        Rect button{};
        LPane* pane = inKeyboard.FindPaneByID(inButton);
        ASSERT_NE(pane, nullptr) << inButton;
        pane->CalcPortFrameRect(button);
        Click(&inKeyboard, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    };
    constexpr PaneIDT kKeyboard = 172, kText = 1, kClear = 13, kQ = 112, kW = 113, kE = 114, kOK = 3;

    // Outside a kiosk: focus, then a click in the field; no keyboard.
    Preferences::sKioskMouseInput = 1;
    {
        DialogUser keyboard(kKeyboard, [](LWindow& inWindow) { inWindow.DoClose(); });
        clickAt(20);
        clickAt(20);
        ASSERT_TRUE(WaitFor([&] { return mDisplay->PendingEvents() == 0; }));
        EXPECT_FALSE(keyboard.Answered());
    }
    Kiosk::SetKioskMode(true);
    std::string shownOnKeyboard = "unset";
    {
        DialogUser keyboard(kKeyboard, {[&](LWindow& w) {
                                            shownOnKeyboard = WindowTools::GetText(&w, kText);
                                            press(w, kClear);
                                        },
                                        [&](LWindow& w) { press(w, kQ); }, [&](LWindow& w) { press(w, kW); },
                                        [&](LWindow& w) { press(w, kOK); }});
        clickAt(20);  // the field has the focus already
        EXPECT_TRUE(WaitFor([&] { return keyboard.Answered() && value(query) == "qw"; })) << value(query);
    }
    EXPECT_EQ(shownOnKeyboard, "abc");
    {
        DialogUser keyboard(kKeyboard, {[&](LWindow& w) {
                                            shownOnKeyboard = WindowTools::GetText(&w, kText);
                                            press(w, kE);
                                        },
                                        [&](LWindow& w) { press(w, kOK); }});
        clickAt(70);  // the focus first
        clickAt(70);
        EXPECT_TRUE(WaitFor([&] { return keyboard.Answered() && value(password) == "e"; })) << value(password);
    }
    EXPECT_EQ(shownOnKeyboard, "");  // never the password
    Kiosk::SetKioskMode(false);
}

}  // namespace
