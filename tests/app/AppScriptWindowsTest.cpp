// The window world of page scripts in the running program: a timer set at load sends the
// page on after its delay, a page that opens twenty pop-ups at load gets them blocked and
// listed, and a script run on the user's action opens its window.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "platform/display/Display.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "tests/support/Deadline.h"

namespace {

std::string PageTitle(Document* inPage) {
    std::string title;
    if (inPage)
        for (char16_t c : inPage->GetTitle()) title.push_back(char(c));
    return title;
}

Document* FrontDocument() {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    BrowserArea* area = window ? window->GetCurrentTab() : nullptr;
    return area ? area->GetDocument() : nullptr;
}

// Every page shown in any tab of any browser window.
std::vector<Document*> AllShownPages() {
    std::vector<Document*> pages;
    for (LWindow* window : LWindow::GetWindowList()) {
        auto* browser = dynamic_cast<BrowserWindow*>(window);
        if (!browser) continue;
        for (int i = 1; i <= browser->CountTabs(); ++i)
            if (BrowserArea* tab = browser->GetTab(i); tab && tab->GetDocument()) pages.push_back(tab->GetDocument());
    }
    return pages;
}

bool ShowsLoaded(Document* inPage, const std::string& inTitle) {
    return inPage && PageTitle(inPage) == inTitle && inPage->IsLoadComplete();
}

// The page of that title shown loaded in any tab; null when none.
Document* LoadedPage(const std::string& inTitle) {
    for (Document* page : AllShownPages())
        if (ShowsLoaded(page, inTitle)) return page;
    return nullptr;
}

// Quits the program once done holds (after 60 seconds without that, a failure).
class Watcher : public LPeriodical {
public:
    Watcher(LApplication& inApp, std::function<bool()> inDone) : mApp(inApp), mDone(std::move(inDone)) {
        StartRepeating();
    }
    void SpendTime(const EventRecord&) override {
        if (mDone() && ++mDonePasses > 10) {
            StopRepeating();
            mApp.DoQuit();
        } else if (std::chrono::steady_clock::now() - mStart > TestDeadline()) {
            ADD_FAILURE() << "the pages did not come as expected; front page: " << PageTitle(FrontDocument());
            StopRepeating();
            mApp.DoQuit();
        }
    }

private:
    LApplication& mApp;
    std::function<bool()> mDone;
    int mDonePasses = 0;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

class AppScriptWindows : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        Keep(Preferences::sScript);
    }

    std::string Page(const std::string& inName, const std::string& inHTML) {
        const std::string path = mProfile.GetPath() + "/" + inName;
        std::ofstream(path) << inHTML;
        return "file://" + path;
    }

    // One run of the program from start to quit on the URL; inDone is asked on every pass.
    void RunProgram(const std::string& inURL, std::function<bool()> inDone) {
        PageLoadingScope loading;
        CPPStarterApp app(*mEvents);
        app.SetStartWindowOpener([inURL](CPPStarterApp&) { BrowserWindow::Open(CURL(inURL.c_str()), false); });
        {
            Watcher watcher(app, std::move(inDone));
            app.Run();
        }
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
    }

    TemporaryProfile mProfile;
};

TEST_F(AppScriptWindows, ATimerSetAtLoadSendsThePageOnAfterItsDelay) {
    Page("second.html", "<title>Second</title><p>arrived</p>");
    const std::string first = Page("first.html",
                                   "<title>First</title><p>waiting</p>"
                                   "<script>setTimeout(\"location.href = 'second.html'\", 100);</script>");
    UInt64 loadedAt = 0, arrivedAt = 0;
    RunProgram(first, [&] {
        Document* page = FrontDocument();
        if (loadedAt == 0 && ShowsLoaded(page, "First")) loadedAt = GetPlatformClock().GetTicks();
        if (arrivedAt == 0 && ShowsLoaded(page, "Second")) arrivedAt = GetPlatformClock().GetTicks();
        return arrivedAt != 0;
    });
    ASSERT_NE(arrivedAt, 0u) << "the timer's location change never loaded the second page";
    EXPECT_NE(loadedAt, 0u) << "the first page was shown before it went on";
    EXPECT_GE(arrivedAt - loadedAt, 5u) << "not before the 100 ms (6 ticks) were up";
}

TEST_F(AppScriptWindows, TwentyPopupsAtLoadAreBlockedAndListed) {
    Preferences::sScript.mOpenPopups = 0;  // windows without a user action are refused
    std::string opens;
    for (int i = 0; i < 20; ++i)
        opens += "window.open('popup" + std::to_string(i) + ".html', 'w" + std::to_string(i) + "');";
    const std::string url = Page("opener.html", "<title>Opener</title><script>" + opens + "</script><p>opener</p>");
    int blocked = -1;
    size_t pages = 0;
    std::string firstLabel;
    RunProgram(url, [&] {
        Document* page = FrontDocument();
        if (!ShowsLoaded(page, "Opener")) return false;
        blocked = page->CountBlockedPopup();
        pages = AllShownPages().size();
        if (!page->GetBlockedPopups().empty()) firstLabel = page->GetBlockedPopups().front().label;
        return true;
    });
    EXPECT_EQ(blocked, 20);
    EXPECT_EQ(pages, 1u) << "no pop-up window or tab was opened";
    EXPECT_EQ(firstLabel, "localhost (w0)") << "listed by host and window name";
}

TEST_F(AppScriptWindows, CommandShiftJStopsThePagesScriptTimers) {
    const std::string url = Page("busy.html",
                                 "<title>Busy</title><p>busy</p><script>var n = 0;"
                                 "setInterval('n++', 100);</script>");
    auto count = [](Document* page) {
        ZephValue value = page->GetEngine()->globalObject->Get("n");
        return value && value.isNumber() ? value.getNumber() : -1.0;
    };
    bool pressed = false;
    double atStop = -1, atEnd = -1;
    std::chrono::steady_clock::time_point stopped;
    RunProgram(url, [&] {
        Document* page = LoadedPage("Busy");
        if (!page) return false;
        if (!pressed) {
            if (count(page) < 2) return false;  // the interval runs
            pressed = true;
            mDisplay->PostKey(BrowserWindow::GetTopBrowser()->GetDisplayWindow(), 'j', kCmdKeyMask | kShiftKeyMask);
            return false;
        }
        if (page->HasScriptTimer()) return false;
        if (atStop < 0) {
            atStop = count(page);
            stopped = std::chrono::steady_clock::now();
        }
        atEnd = count(page);
        // Three times the interval's period without a run.
        return std::chrono::steady_clock::now() - stopped > std::chrono::milliseconds(300);
    });
    ASSERT_TRUE(pressed) << "the page's interval never ran";
    EXPECT_GE(atStop, 2) << "the page's timers were not stopped";
    EXPECT_EQ(atEnd, atStop) << "the interval ran on after the stop";
}

TEST_F(AppScriptWindows, AJavascriptAddressAScriptSendsThePageToIsNotTheUsers) {
    Preferences::sScript.mOpenPopups = 0;  // windows without a user action are refused
    Page("sneaky.html", "<title>Sneaky</title><p>should not open</p>");
    const std::string go = "location.href = \"javascript:window.open('sneaky.html', 's');void 0\";";
    // From a script of the page as it is parsed, and from its onload handler.
    for (const std::string& page :
         std::vector<std::string>{"<title>Opener</title><p>opener</p><script>" + go + "</script>",
                                  "<title>Opener</title><body onload=\"location.href = &quot;javascript:"
                                  "window.open('sneaky.html', 's');void 0&quot;\"><p>opener</p></body>"}) {
        SCOPED_TRACE(page);
        const std::string url = Page("opener.html", page);
        int blocked = -1;
        size_t pages = 0;
        RunProgram(url, [&] {
            Document* opener = LoadedPage("Opener");
            if (!opener || opener->CountBlockedPopup() == 0) return false;
            blocked = opener->CountBlockedPopup();
            pages = AllShownPages().size();
            return true;
        });
        EXPECT_EQ(blocked, 1);
        EXPECT_EQ(pages, 1u) << "the pop-up was opened";
    }
}

TEST_F(AppScriptWindows, AScriptRunOnTheUsersActionOpensItsWindowAndCanCloseIt) {
    Preferences::sScript.mOpenPopups = 0;  // only the user's action may open one
    Page("other.html", "<title>Other</title><p>opened</p>");
    const std::string url = Page("start.html", "<title>Start</title><p>start</p>");
    bool asked = false, opened = false, closed = false;
    RunProgram(url, [&] {
        Document* start = LoadedPage("Start");
        if (!start) return false;
        if (!asked) {
            asked = true;
            // A link's javascript: URL runs as the user's action.
            std::u16string result;
            GetDocumentScripting().ResolveJavaScriptURL(
                *start, "javascript:var w = window.open('other.html', 'other');", result);
            return false;
        }
        Document* other = LoadedPage("Other");
        if (other && !opened) {
            opened = true;
            // The page that opened it may close it again.
            start->GetEngine()->Call("w.close();", 0, 0, nullptr);
            return false;
        }
        closed = opened && AllShownPages().size() == 1;
        return closed;
    });
    EXPECT_TRUE(opened) << "the window the script opened showed its page";
    EXPECT_TRUE(closed) << "window.close of the window the script opened closed it";
}

// With pop-ups refused, a new window a script asks for without the user is refused however it
// asks: a form it submits to _blank or to a name no frame has, a submit button it clicks.
TEST_F(AppScriptWindows, FormsAScriptSubmitsToNewWindowsAreBlockedPopups) {
    Preferences::sScript.mOpenPopups = 0;  // windows without a user action are refused
    Page("target.html", "<title>Target</title><p>opened</p>");
    const std::string url = Page("forms.html",
                                 "<title>Forms</title>"
                                 "<form target=_blank action=target.html><input type=hidden name=via value=blank>"
                                 "</form>"
                                 "<form target=nosuchname action=target.html><input type=hidden name=via value=named>"
                                 "</form>"
                                 "<form target=_blank action=target.html><input type=hidden name=via value=button>"
                                 "<input type=submit id=go></form>"
                                 "<script>setTimeout(function () { document.forms[0].submit(); }, 0);"
                                 "setTimeout(function () { document.forms[1].submit(); }, 0);"
                                 "setTimeout(function () { document.getElementById('go').click(); }, 0);"
                                 "</script>");
    int blocked = 0;
    size_t pages = 0;
    RunProgram(url, [&] {
        Document* page = LoadedPage("Forms");
        if (!page) return false;
        blocked = page->CountBlockedPopup();
        pages = AllShownPages().size();
        return (blocked == 3 && !page->HasScriptTimer()) || pages > 1;
    });
    EXPECT_EQ(pages, 1u) << "a script's form opened a window";
    EXPECT_EQ(blocked, 3);
}

TEST_F(AppScriptWindows, ClickingAButtonLinkOpensItsWindow) {
    Preferences::sScript.mOpenPopups = 0;  // only the user's action may open one
    Page("other.html", "<title>Other</title><p>opened</p>");
    // The link covers the page: a click anywhere in the page view follows it. The page's own
    // script sent it to a javascript: address that runs nothing: that leaves no mark on the
    // user's click.
    const std::string url = Page("start.html",
                                 "<title>Start</title><body style='margin:0'>"
                                 "<script>location.href = 'javascript:;'</script>"
                                 "<a href=\"javascript:window.open('other.html', 'other');void 0\" "
                                 "style='display:block;width:4000px;height:4000px'>open</a></body>");
    bool clicked = false, opened = false;
    RunProgram(url, [&] {
        BrowserWindow* window = BrowserWindow::GetTopBrowser();
        BrowserArea* tab = window ? window->GetCurrentTab() : nullptr;
        if (!clicked) {
            if (!tab || !ShowsLoaded(tab->GetDocument(), "Start")) return false;
            clicked = true;
            Rect frame{};
            tab->CalcPortFrameRect(frame);
            mDisplay->PostClick(window->GetDisplayWindow(),
                                Point{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2});
            return false;
        }
        opened = LoadedPage("Other") != nullptr;
        return opened;
    });
    EXPECT_TRUE(opened) << "the user's click on the link opened the script's window";
}

TEST_F(AppScriptWindows, OnlyWhatRunsForTheUserOpensAPopup) {
    Preferences::sScript.mOpenPopups = 0;  // only the user's action may open one
    Page("now.html", "<title>Now</title><p>opened at once</p>");
    const std::string url = Page("start.html", "<title>Start</title><p>start</p>");
    bool asked = false, opened = false;
    int blocked = 0;
    std::vector<std::string> labels;
    RunProgram(url, [&] {
        Document* start = LoadedPage("Start");
        if (!start) return false;
        if (!asked) {
            asked = true;
            std::u16string result;
            {
                // What the page does while the dispatch says it is not the user's (its load
                // handler, say) follows the pop-up rules.
                StScriptUserAction notTheUser(*start, false);
                GetDocumentScripting().ResolveJavaScriptURL(
                    *start, "javascript:window.open('load.html', 'load');void 0", result);
            }
            // A link's javascript: URL is the user's: its own open passes, while the timer it
            // sets opens later, for nobody.
            GetDocumentScripting().ResolveJavaScriptURL(*start,
                                                        "javascript:setTimeout(\"window.open('later.html', 'later')\", "
                                                        "0); window.open('now.html', 'now');void 0",
                                                        result);
            return false;
        }
        opened = LoadedPage("Now") != nullptr;
        blocked = start->CountBlockedPopup();
        labels.clear();
        for (const auto& popup : start->GetBlockedPopups()) labels.push_back(popup.label);
        return opened && blocked == 2 && !start->HasScriptTimer();
    });
    EXPECT_TRUE(opened) << "the user's own open showed its page";
    EXPECT_EQ(blocked, 2);
    EXPECT_EQ(labels, (std::vector<std::string>{"localhost (load)", "localhost (later)"}));
}

}  // namespace
