// Back and forward in a browser window on the headless display: three local pages loaded one
// after another, then stepped through by the window's commands, the toolbar's buttons and
// their menus and the page view's keys, with the scroll position a page was left at coming
// back with it, and the commands and buttons greyed at the ends of the list.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/controls/ControlClasses.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/NavigationToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowMessages.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/Deadline.h"

namespace {

class WindowHistoryTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        mWindow = BrowserWindow::OpenNewWindow(false);
        ASSERT_NE(mWindow, nullptr);
        mWindow->Select();
    }

    // A page with this title, `rows` rows of 20 pixels high.
    std::string Page(const std::string& name, const std::string& title, int rows) {
        const std::filesystem::path path = mDir / (name + ".html");
        std::ofstream out(path);
        out << "<html><head><title>" << title << "</title></head><body style=\"margin:0\">";
        for (int i = 0; i < rows; ++i) out << "<p style=\"margin:0;height:20px\">" << title << " " << i << "</p>";
        out << "</body></html>";
        return "file://" + path.string();
    }

    BrowserArea& Area() { return *mWindow->GetCurrentTab(); }
    Document& Page() { return *Area().GetDocument(); }

    // Runs the loop until the tab shows the page of that title, loaded and laid out.
    void WaitFor(const std::string& title) {
        const auto limit = TestDeadlineFromNow();
        auto done = [&] {
            return UTF16ToUTF8(Page().GetTitle()) == title && Page().IsLoadComplete() && !Page().IsLayoutPending() &&
                   !Area().IsBusy();
        };
        while (!done() && std::chrono::steady_clock::now() < limit) mApp->ProcessNextEvent();
        ASSERT_TRUE(done()) << "waiting for " << title << ", showing " << UTF16ToUTF8(Page().GetTitle());
    }

    void Visit(const std::string& url, const std::string& title) {
        OpenURLMessage message{CURL(url.c_str())};
        mWindow->ListenToMessage(msg_OpenURL, &message);
        WaitFor(title);
    }

    bool CommandEnabled(CommandT command) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name{};
        mWindow->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    }
    NavigationButton* Button(PaneIDT id) {
        NavigationToolbar* toolbar = mWindow->GetToolbars() ? mWindow->GetToolbars()->GetNavigationToolbar() : nullptr;
        return toolbar ? toolbar->FindButton(id) : nullptr;
    }
    // Back and forward as the menu's commands and the toolbar's buttons show them.
    std::string Enabling() {
        NavigationButton* back = Button(820);
        NavigationButton* forward = Button(821);
        EXPECT_TRUE(back && forward);
        if (!back || !forward) return "";
        return std::string(CommandEnabled(cmd_Back) ? "B" : "-") + (back->IsEnabled() ? "B" : "-") +
               (CommandEnabled(cmd_Forward) ? "F" : "-") + (forward->IsEnabled() ? "F" : "-");
    }
    // The titles the button's menu would list, asked as the button asks.
    std::vector<std::string> Menu(PaneIDT id) {
        std::vector<std::u16string> titles;
        Button(id)->BroadcastMessage(id == 820 ? msg_NavBackTitles : msg_NavForwardTitles, &titles);
        std::vector<std::string> out;
        for (const auto& t : titles) out.push_back(UTF16ToUTF8(t));
        return out;
    }
    SInt32 ScrollV() {
        SInt32 h = 0, v = 0;
        Area().GetScrollPosition(h, v);
        return v;
    }
    std::string Shown() {
        const std::string url = Page().GetDocumentURL().GetURL();
        return url.substr(url.rfind('/') + 1);
    }

    BrowserWindow* mWindow = nullptr;
};

TEST_F(WindowHistoryTest, BackTwiceAndForwardOnceRestoreThePagesWhereTheyWereLeft) {
    const std::string one = Page("one", "One", 200), two = Page("two", "Two", 150), three = Page("three", "Three", 3);
    EXPECT_EQ(Enabling(), "----");  // a new tab has nothing to go back to
    Visit(one, "One");
    EXPECT_EQ(Enabling(), "----");
    Area().ScrollTo(0, 700);
    ASSERT_EQ(ScrollV(), 700);
    Visit(two, "Two");
    EXPECT_EQ(ScrollV(), 0);
    Area().ScrollTo(0, 260);
    Visit(three, "Three");
    EXPECT_EQ(Enabling(), "BB--");
    EXPECT_EQ(Menu(820), (std::vector<std::string>{"Two", "One"}));  // nearest first
    EXPECT_TRUE(Menu(821).empty());

    // Back by the window's command.
    ASSERT_TRUE(mWindow->ObeyCommand(cmd_Back, nullptr));
    WaitFor("Two");
    EXPECT_EQ(Shown(), "two.html");
    EXPECT_EQ(ScrollV(), 260);
    EXPECT_EQ(Enabling(), "BBFF");
    EXPECT_EQ(Menu(820), std::vector<std::string>{"One"});
    EXPECT_EQ(Menu(821), std::vector<std::string>{"Three"});

    // Back by the toolbar button's one step.
    SInt32 step = 1;
    Button(820)->BroadcastMessage(Button(820)->GetMessage(), &step);
    WaitFor("One");
    EXPECT_EQ(ScrollV(), 700);
    EXPECT_EQ(Enabling(), "--FF");
    EXPECT_EQ(Menu(821), (std::vector<std::string>{"Two", "Three"}));
    // At the start a further step back does nothing, and keeps the list as it is.
    mWindow->ObeyCommand(cmd_Back, nullptr);
    for (int i = 0; i < 50; ++i) mApp->ProcessNextEvent();
    EXPECT_EQ(Shown(), "one.html");
    EXPECT_EQ(Area().GetHistory().Count(), 3);

    // Forward once by the page view's key: Command-].
    EventRecord key{};
    key.what = keyDown;
    key.message = ']';
    key.modifiers = cmdKey;
    Area().KeyPress(key);
    WaitFor("Two");
    EXPECT_EQ(Shown(), "two.html");
    EXPECT_EQ(ScrollV(), 260);
    EXPECT_EQ(Enabling(), "BBFF");
    EXPECT_EQ(Area().GetHistory().Count(), 3);
    EXPECT_EQ(Area().GetHistory().GetCurrentIndex(), 2);
}

TEST_F(WindowHistoryTest, AMenuChoiceStepsByItsNumberAndANewVisitDropsTheForwardPart) {
    const std::string one = Page("m1", "One", 2), two = Page("m2", "Two", 2), three = Page("m3", "Three", 2),
                      four = Page("m4", "Four", 2);
    Visit(one, "One");
    Visit(two, "Two");
    Visit(three, "Three");
    // The second item of the back menu: two steps.
    SInt32 item = 2;
    Button(820)->BroadcastMessage(Button(820)->GetMessage(), &item);
    WaitFor("One");
    EXPECT_EQ(Area().GetHistory().GetCurrentIndex(), 1);
    item = 2;
    Button(821)->BroadcastMessage(Button(821)->GetMessage(), &item);
    WaitFor("Three");
    EXPECT_EQ(Enabling(), "BB--");

    mWindow->ObeyCommand(cmd_Back, nullptr);
    WaitFor("Two");
    Visit(four, "Four");
    EXPECT_EQ(Enabling(), "BB--");
    EXPECT_EQ(Menu(820), (std::vector<std::string>{"Two", "One"}));
    EXPECT_EQ(Area().GetHistory().Count(), 3);
    // A reload takes the place of its entry.
    mWindow->ObeyCommand(cmd_Reload, nullptr);
    for (int i = 0; i < 20; ++i) mApp->ProcessNextEvent();
    WaitFor("Four");
    EXPECT_EQ(Area().GetHistory().Count(), 3);
    EXPECT_EQ(Area().GetHistory().GetCurrentIndex(), 3);
}

TEST_F(WindowHistoryTest, AFragmentLinkAddsAnEntryAndStepsBackWithinThePage) {
    const std::string one = Page("f1", "One", 200);
    Visit(one, "One");
    Area().ScrollTo(0, 300);
    Visit(one + "#end", "One");
    EXPECT_EQ(Area().GetHistory().Count(), 2);
    EXPECT_EQ(Menu(820), std::vector<std::string>{"One"});
    mWindow->ObeyCommand(cmd_Back, nullptr);
    WaitFor("One");
    EXPECT_EQ(Shown(), "f1.html");
    EXPECT_EQ(ScrollV(), 300);  // a move within the page, to where it was left
    EXPECT_EQ(Enabling(), "--FF");
    EXPECT_EQ(Menu(821), std::vector<std::string>{"One (#end)"});
}

}  // namespace
