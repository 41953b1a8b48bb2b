// Keys and window activation reach a page's scripts in the running program: a key typed while
// the page (not a form field) has the keyboard runs the body's and the document's onkeydown;
// in a frame whose page has no handler it runs the frameset's; the window going to the back
// and coming to the front runs the page's onblur and onfocus; Control and an access key typed
// in a text field activate the element of that key, once; the wheel runs the window's
// onmousewheel before it scrolls.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "browser/page/FramesetViews.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/forms/NodeFormElement.h"
#include "platform/display/Display.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"

namespace page_keys_test {

std::string Title(Document* page) {
    std::string title;
    if (page)
        for (char16_t c : page->GetTitle()) title.push_back(char(c));
    return title;
}

BrowserWindow* Front() { return BrowserWindow::GetTopBrowser(); }

Document* FrontPage() {
    BrowserArea* tab = Front() ? Front()->GetCurrentTab() : nullptr;
    return tab ? tab->GetDocument() : nullptr;
}

// The page's log of what its handlers heard, in its title after "Keys".
const char* const kLog =
    "<script>var seen = [];"
    "function log(s) { seen.push(s); document.title = 'Keys ' + seen.join(' '); }</script>";

class PageKeysTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
    }

    std::string Page(const std::string& name, const std::string& html) {
        const std::string path = mProfile.GetPath() + "/" + name;
        std::ofstream(path) << html;
        return "file://" + path;
    }

    // The page's log starts again (what came while it loaded is not asked about).
    static std::function<bool()> ClearLog(Document* (*page)() = FrontPage) {
        return [page] {
            std::u16string answer;
            if (page() == nullptr) return false;
            page()->ScriptDebugCall("seen = []; document.title = 'Keys'", answer);
            return Title(page()) == "Keys";
        };
    }
    static std::function<bool()> Logged(const std::string& title) {
        return [title] { return Title(FrontPage()) == title; };
    }
    std::function<bool()> Post(DisplayEventKind kind) {
        return [this, kind] {
            DisplayEvent e;
            e.kind = kind;
            e.window = Front()->GetDisplayWindow();
            mDisplay->PostEvent(e);
            return true;
        };
    }

    // The page's script focuses its text field, and Control (with the modifiers given) and J
    // are typed there.
    std::function<bool()> PressAccessKeyInField(uint32_t modifiers) {
        return [this, modifiers] {
            std::u16string answer;
            FrontPage()->ScriptDebugCall("document.getElementById('field').focus()", answer);
            if (dynamic_cast<NodeFormElement*>(LCommander::GetTarget()) == nullptr) return false;
            mDisplay->PostKey(Front()->GetDisplayWindow(), 'j', modifiers);
            return true;
        };
    }

    TemporaryProfile mProfile;
};

TEST_F(PageKeysTest, KeysActivationAndAccessKeysReachThePage) {
    const std::string url =
        Page("keys.html", std::string("<html><head><title>Keys</title>") + kLog +
                              "</head><body onkeydown=\"log('body')\"><input id=field>"
                              "<button id=go accesskey=j onclick=\"log('button')\">Go</button><script>"
                              "document.onkeydown = function() { log('document'); };"
                              "window.onfocus = function() { log('focus'); };"
                              "window.onblur = function() { log('blur'); };"
                              "</script></body></html>");
    RunProgramSteps(
        *mEvents, url,
        {
            [] { return FrontPage() && FrontPage()->IsLoadComplete() && Title(FrontPage()).starts_with("Keys"); },
            ClearLog(),
            // A letter typed on the page: the body hears it, then the document.
            [this] {
                LCommander::SwitchTarget(Front()->GetCurrentTab());
                mDisplay->PostText(Front()->GetDisplayWindow(), "x");
                return true;
            },
            Logged("Keys body document"),
            ClearLog(),
            Post(DisplayEventKind::Deactivated),
            Logged("Keys blur"),
            Post(DisplayEventKind::Activated),
            Logged("Keys blur focus"),
            ClearLog(),
            // Control-J in the text field the page's script focused presses the button of
            // access key j, once: as a display sends Control, and as one whose accelerator is
            // the Ctrl key sends it (with Command; J is no menu's key).
            PressAccessKeyInField(kControlKeyMask),
            [] { return Title(FrontPage()) == "Keys button" && FrontPage()->IsLoadComplete(); },
            [this] { return mDisplay->PendingEvents() == 0; },
            Logged("Keys button"),
            ClearLog(),
            PressAccessKeyInField(kControlKeyMask | kCmdKeyMask),
            [] { return Title(FrontPage()) == "Keys button" && FrontPage()->IsLoadComplete(); },
            [this] { return mDisplay->PendingEvents() == 0; },
            Logged("Keys button"),
        },
        TestDeadline(), [] { return "front page: " + Title(FrontPage()); });
}

// The window going behind draws the page's scrolling boxes and form controls inactive, and
// coming to the front active again; while a script's dialog is up the page hears nothing of it
// (the dialog itself takes the window's activation away and gives it back).
TEST_F(PageKeysTest, ActivationReachesControlsAndScrollBarsButNotWhileADialogIsUp) {
    const std::string url =
        Page("controls.html", std::string("<html><head><title>Keys</title>") + kLog +
                                  "</head><body><div id=box style=\"overflow:scroll; width:100px; height:50px\">"
                                  "<p>one<p>two<p>three<p>four</div><button id=go>Go</button><script>"
                                  "window.onfocus = function() { log('focus'); };"
                                  "window.onblur = function() { log('blur'); };"
                                  "</script></body></html>");
    // Whether the box's bars and the button are drawn active, as "bars button".
    auto states = [] {
        Node* box = nullptr;
        NodeFormElement* button = nullptr;
        std::vector<Node*> stack{FrontPage()->GetRootNode()};
        while (!stack.empty()) {
            Node* node = stack.back();
            stack.pop_back();
            if (node->GetScrollArea() != nullptr) box = node;
            if (auto* control = dynamic_cast<NodeFormElement*>(node)) button = control;
            for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
                stack.push_back(child);
        }
        if (box == nullptr || button == nullptr) return std::string("missing");
        return std::string(box->GetScrollArea()->IsActive() ? "active" : "inactive") + " " +
               (button->IsWindowActive() ? "active" : "inactive");
    };
    RunProgramSteps(
        *mEvents, url,
        {
            [] { return FrontPage() && FrontPage()->IsLoadComplete() && Title(FrontPage()).starts_with("Keys"); },
            [&] { return states() == "active active"; },
            ClearLog(),
            Post(DisplayEventKind::Deactivated),
            Logged("Keys blur"),
            [&] { return states() == "inactive inactive"; },
            Post(DisplayEventKind::Activated),
            Logged("Keys blur focus"),
            [&] { return states() == "active active"; },
            ClearLog(),
            // As if a script's alert were up while the window goes behind.
            [this] {
                Document::sShowScriptAlert = true;
                return Post(DisplayEventKind::Deactivated)();
            },
            [] { return !Front()->IsActive(); },
            [this, &states] {
                // Behind the dialog the page keeps its look.
                EXPECT_EQ(states(), "active active");
                Document::sShowScriptAlert = false;
                return Post(DisplayEventKind::Activated)();
            },
            [] { return Front()->IsActive(); },
            // The window's return with no dialog up is heard; the blur behind the dialog was
            // not kept for later either: another blur follows the focus alone.
            Logged("Keys focus"),
            Post(DisplayEventKind::Deactivated),
            Logged("Keys focus blur"),
        },
        TestDeadline(), [] { return "front page: " + Title(FrontPage()); });
    Document::sShowScriptAlert = false;
}

// Edit > Clear takes the page's selection away (the page's text itself cannot change), and so
// does the address field or the search field taking the keyboard.
TEST_F(PageKeysTest, ClearAndTheAddressFieldTakeThePagesSelectionAway) {
    const std::string url = Page("words.html", "<html><head><title>Words</title></head><body><p>Some words.</body></html>");
    auto status = [](CommandT command) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        LCommander::GetTarget()->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    };
    auto selectAll = [] {
        FrontPage()->SelectAll();
        return FrontPage()->HasSelection();
    };
    RunProgramSteps(
        *mEvents, url,
        {
            [] { return FrontPage() && FrontPage()->IsLoadComplete() && Title(FrontPage()) == "Words"; },
            selectAll,
            [&] {
                EXPECT_TRUE(status(cmd_Clear));
                LCommander::GetTarget()->ProcessCommand(cmd_Clear, nullptr);
                return true;
            },
            [&] { return !FrontPage()->HasSelection() && !status(cmd_Clear); },
            selectAll,
            [] {
                LCommander::GetTarget()->ProcessCommand(cmd_FocusLocation, nullptr);
                return true;
            },
            [] { return !FrontPage()->HasSelection(); },
        },
        TestDeadline(), [] { return "front page: " + Title(FrontPage()); });
}

TEST_F(PageKeysTest, AKeyInAFrameWithoutHandlersReachesItsFrameset) {
    const std::string inner = Page("inner.html", "<html><body>no handlers</body></html>");
    const std::string url =
        Page("set.html", std::string("<html><head><title>Keys</title>") + kLog +
                             "</head><frameset rows=\"*\" onkeydown=\"log('frameset')\"><frame src=\"" + inner +
                             "\"></frameset></html>");
    RunProgramSteps(
        *mEvents, url,
        {
            [] {
                Document* page = FrontPage();
                return page && page->IsLoadComplete() && page->GetFrame(1) != nullptr &&
                       page->GetFrame(1)->IsLoadComplete() && Title(page).starts_with("Keys");
            },
            ClearLog(),
            [this] {
                FrameView* view = Front()->GetCurrentTab()->GetFrameView(FrontPage()->GetFrameNode(1));
                if (view == nullptr) return false;
                LCommander::SwitchTarget(view);
                mDisplay->PostText(Front()->GetDisplayWindow(), "x");
                return true;
            },
            Logged("Keys frameset"),
        },
        TestDeadline(), [] { return "front page: " + Title(FrontPage()); });
}

// The wheel turned over the page runs the window's onmousewheel first, the turn in steps of 16
// pixels as the event's detail, then scrolls the page (the handler's answer stops nothing);
// while a script's dialog is up it does neither.
TEST_F(PageKeysTest, TheWheelRunsTheWindowsHandlerThenScrollsButNothingWhileADialogIsUp) {
    const std::string url =
        Page("wheel.html", std::string("<html><head><title>Keys</title>") + kLog +
                               "</head><body><div style=\"height:5000px\">tall</div><script>"
                               "window.onmousewheel = function(e) { log('wheel ' + e.detail); return false; };"
                               "</script></body></html>");
    auto scrolled = [] {
        SInt32 h = 0, v = 0;
        Front()->GetCurrentTab()->GetScrollPosition(h, v);
        return v;
    };
    auto wheel = [this](SInt32 notches) {
        return [this, notches] {
            Rect frame;
            Front()->GetCurrentTab()->CalcPortFrameRect(frame);
            Wheel(Front(), Point{SInt16(frame.top + 50), SInt16(frame.left + 50)}, notches);
            return true;
        };
    };
    SInt32 before = 0;
    RunProgramSteps(
        *mEvents, url,
        {
            [] { return FrontPage() && FrontPage()->IsLoadComplete() && Title(FrontPage()).starts_with("Keys"); },
            [] { return Front()->GetCurrentTab()->GetScrollBars().HasVerticalBar(); },
            ClearLog(),
            wheel(2),
            Logged("Keys wheel 6"),
            [&] { return scrolled() > 0; },
            ClearLog(),
            [&] {
                before = scrolled();
                Document::sShowScriptAlert = true;
                return wheel(2)();
            },
            [this] { return mDisplay->PendingEvents() == 0; },
            [&] {
                Document::sShowScriptAlert = false;
                EXPECT_EQ(scrolled(), before);
                EXPECT_EQ(Title(FrontPage()), "Keys");
                return wheel(-1)();
            },
            Logged("Keys wheel -3"),
            [&] { return scrolled() < before; },
        },
        TestDeadline(), [&] { return "front page: " + Title(FrontPage()) + ", scrolled " + std::to_string(scrolled()); });
    Document::sShowScriptAlert = false;
}

}  // namespace page_keys_test
