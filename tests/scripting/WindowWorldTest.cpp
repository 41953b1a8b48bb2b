// The window world of a page's scripts: the window and its relatives, frames by name, the
// same-origin check between windows, the browser objects, and timers driven by the page's
// heartbeat on a clock the test moves.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/url/CURL.h"
#include "platform/toolbox/Clock.h"
#include "scripting/bridge/ScriptWindow.h"
#include "tests/scripting/ScriptSupport.h"
#include "tests/support/DumpRun.h"
#include "tests/support/LoopbackTCP.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A global of a window as text ("" when missing or not a string; numbers and booleans as
// the script prints them).
std::string WindowGlobal(Zeph* engine, const char* name) {
    engine->Call((std::string("var __text = String(") + name + ");").c_str(), 0, 0, nullptr);
    ZephValue value = engine->globalObject->Get("__text");
    if (!value || value->getType() != zeString) return {};
    ZephTypeString* text = value.asString();
    return std::string(text->getUnicode(), text->getUnicode() + text->getLength());
}

std::string Evaluate(Zeph* engine, const std::string& expression) {
    engine->Call(
        ("var __result; try { __result = String(" + expression + "); } catch (e) { __result = 'refused: ' + e.name; }")
            .c_str(),
        0, 0, nullptr);
    return WindowGlobal(engine, "__result");
}

// Loads bytes into a frame document of a page, as its download would deliver them.
bool LoadFrame(Document& frame, const std::string& url, const std::string& html) {
    CURL address(url.c_str());
    frame.ListenToMessage(msg_DownloadBeginData, &address);
    frame.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    DownloadBuffer block{html.data(), long(html.size()), 0};
    frame.ListenToMessage(msg_DownloadData, &block);
    long end = 0, status = 200;
    frame.ListenToMessage(msg_DownloadEndData, &end);
    frame.ListenToMessage(msg_DownloadGone, &status);
    return HeadlessPage::PumpUntil([&] { return frame.IsLoadComplete() && frame.GetRootNode() != nullptr; },
                                   TestDeadline().count());
}

}  // namespace

class WindowWorld : public ScriptPageTest {};

TEST_F(WindowWorld, TheWindowIsItsOwnSelfFramesParentAndTop) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>top</p>"));
    Zeph* engine = page.GetDocument().GetEngine();
    ASSERT_NE(engine, nullptr);
    const struct {
        const char* expression;
        const char* expected;
    } kCases[] = {
        {"window === self", "true"},
        {"window === frames && window.window === window", "true"},
        {"parent === window && top === window && _content === window", "true"},
        {"navigator === clientInformation", "true"},
        {"opener", "null"},
        {"closed", "false"},
        {"length", "0"},
        {"location.href", "http://example.test/page.html"},
        {"location.host + ' ' + location.pathname + ' ' + location.protocol", "example.test /page.html http:"},
        {"location.port + '|' + location.search + '|' + location.hash", "||"},
        {"document.location === location", "true"},
        {"String(location)", "http://example.test/page.html"},
        {"typeof setTimeout + typeof clearInterval + typeof open + typeof external.AddFavorite",
         "functionfunctionfunctionfunction"},
        {"innerWidth + 'x' + innerHeight", "400x300"},
        {"(innerWidth = 20, Object.prototype.hasOwnProperty.call(window, 'innerWidth'))", "false"},
        {"(status = 7, status)", "7"},
        // No plug-ins: the MIME types are the browser's own seven.
        {"navigator.plugins.length + ' ' + navigator.mimeTypes.length + ' ' + typeof navigator.plugins[0]",
         "0 7 undefined"},
        {"navigator.mimeTypes[6].type + ' ' + navigator.mimeTypes['text/html'].suffixes", "text/css htm,html,shtml"},
        {"screen.width > 0 && screen.colorDepth === screen.pixelDepth", "true"},
        {"history.length >= 1", "true"},
        {"navigator.cookieEnabled", "true"},
        // The window stands on Object.prototype.
        {"(ownName = 1, window.hasOwnProperty('ownName')) + ' ' + window.hasOwnProperty('nothing')", "true false"},
        {"String(window) + ' ' + window.toString() + ' ' + toString()",
         "[object Window] [object Window] [object Window]"},
        {"window instanceof Object && window.constructor === Object", "true"},
        {"(Object.prototype.marker = 'm', window.marker + marker)", "mm"},
        {"(Object.prototype.document = 'shadowed', typeof document)", "object"},
        {"(navigator.userAgent = 'x', navigator.userAgent === 'x')", "false"},
        {"typeof event", "object"},
        {"frameElement", "null"},
        {"getComputedStyle(document.body) === document.body.currentStyle", "true"},
        // The default identity asks for the capture calls, which do nothing; the old object
        // model's names come only with its setting.
        {"typeof captureEvents + typeof releaseEvents + typeof routeEvent + typeof captureEvents(1)",
         "functionfunctionfunctionundefined"},
        {"typeof ActiveXObject + ' ' + typeof attachEvent", "undefined undefined"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Evaluate(engine, c.expression), c.expected) << c.expression;

    // The user agent scripts see is the one the page's requests carry.
    const std::string agent = ScriptWindow::UserAgentOf(page.GetDocument());
    EXPECT_FALSE(agent.empty());
    EXPECT_EQ(Evaluate(engine, "navigator.userAgent"), agent);
}

TEST_F(WindowWorld, FramesAreFoundByNameAndIndexAndReachedOnlyFromTheirOrigin) {
    const struct {
        const char* what;
        const char* frameURL;
        bool sameOrigin;
    } kCases[] = {
        {"same site", "http://a.test/frame.html", true},
        {"another host", "http://b.test/frame.html", false},
        {"another port", "http://a.test:8080/frame.html", false},
        {"another scheme", "ftp://a.test/frame.html", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<p>top</p><script>var own = 'top';</script>", "http://a.test/top.html"));
        Document& top = page.GetDocument();
        Document frame(&page, &top);
        const std::u16string name = u"left";
        frame.SetName(AsUniChar(name));
        ASSERT_TRUE(LoadFrame(frame, c.frameURL, "<p>frame</p><script>var secret = 'inside';</script>"));
        Zeph* engine = top.GetEngine();
        Zeph* inner = frame.GetEngine();
        ASSERT_NE(inner, nullptr);

        EXPECT_EQ(Evaluate(engine, "length"), "1");
        EXPECT_EQ(Evaluate(engine, "left === frames[0] && left === window[0]"), "true");
        EXPECT_EQ(Evaluate(engine, "typeof right"), "undefined");
        // What any page may do with a window of another site.
        EXPECT_EQ(Evaluate(engine, "left.parent === window && left.top === window && left.closed === false"), "true");
        // Frames are found by index and name from any site.
        EXPECT_EQ(Evaluate(inner, "parent.frames[0] === window && parent.left === window"), "true");
        // What only the same site may do: read its variables, its location, its document;
        // write its variables; the frame reaching up to its page is the same question.
        const std::string refused = "refused: RuntimeError";
        EXPECT_EQ(Evaluate(engine, "left.secret"), c.sameOrigin ? "inside" : refused);
        EXPECT_EQ(Evaluate(engine, "left.location.href"), c.sameOrigin ? c.frameURL : refused);
        EXPECT_EQ(Evaluate(engine, "typeof left.document"), c.sameOrigin ? "object" : refused);
        EXPECT_EQ(Evaluate(engine, "(left.secret = 'changed', 'written')"), c.sameOrigin ? "written" : refused);
        EXPECT_EQ(WindowGlobal(inner, "secret"), c.sameOrigin ? "changed" : "inside");
        EXPECT_EQ(Evaluate(inner, "parent.own"), c.sameOrigin ? "top" : refused);
        EXPECT_EQ(Evaluate(engine, "typeof left.alert"), c.sameOrigin ? "function" : refused);
        // Another site may send the frame to a new address, and change no part of its own.
        EXPECT_EQ(Evaluate(engine, "(left.location.hash = 'x', 'written')"), c.sameOrigin ? "written" : refused);
    }
}

// A function of a frame's window taken while the frame showed a page of the caller's site asks
// again when called: the frame shows another site's page by then.
TEST_F(WindowWorld, AWindowFunctionTakenBeforeAsksWhenCalled) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>top</p>", "http://a.test/top.html"));
    Document frame(&page, &page.GetDocument());
    frame.SetName(AsUniChar(std::u16string(u"left")));
    ASSERT_TRUE(LoadFrame(frame, "http://a.test/own.html", "<p>own</p>"));
    Zeph* engine = page.GetDocument().GetEngine();
    EXPECT_EQ(Evaluate(engine, "(taken = left.find, typeof taken)"), "function");
    ASSERT_TRUE(LoadFrame(frame, "http://b.test/other.html", "<p>SECRET</p>"));
    ASSERT_TRUE(HeadlessPage::PumpUntil(
        [&] { return std::string(frame.GetDocumentURL().GetURL()) == "http://b.test/other.html" && frame.IsLoadComplete(); },
        30));
    EXPECT_EQ(Evaluate(engine, "taken('SECRET')"), "refused: RuntimeError");
    EXPECT_EQ(Evaluate(engine, "(left.focus(), 'focused')"), "focused");  // what any site may call
}

TEST_F(WindowWorld, WithTheSameDomainRuleOffEveryFrameIsReached) {
    const UInt8 saved = Preferences::sJScriptSameDomain;
    Preferences::sJScriptSameDomain = 0;
    {
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<p>top</p>", "http://a.test/top.html"));
        Document frame(&page, &page.GetDocument());
        frame.SetName(AsUniChar(std::u16string(u"left")));
        ASSERT_TRUE(LoadFrame(frame, "http://b.test/frame.html", "<script>var secret = 'inside';</script>"));
        EXPECT_EQ(Evaluate(page.GetDocument().GetEngine(), "left.secret"), "inside");
    }
    Preferences::sJScriptSameDomain = saved;
}

// Timers run from the page's heartbeat, on ticks of a clock the test moves.
class WindowTimers : public WindowWorld {
public:
    // Moves the clock and lets the document's heartbeat run each timer now due.
    void Advance(Document& document, UInt64 ticks) {
        mClock.AdvanceTicks(ticks);
        for (int pass = 0; pass < 8; ++pass) document.ExecuteScriptTimer(UInt32(mClock.GetTicks()));
    }

protected:
    VirtualClock mClock{GetPlatformClock().GetTicks()};
};

TEST_F(WindowTimers, TimersRunWhenDueAnIntervalSurvivesAThrowAndATimerClearsItself) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>timers</p>"));
    Document& document = page.GetDocument();
    Zeph* engine = document.GetEngine();
    // The timers are made on the test's clock, as a script of the loaded page makes them.
    mClock.SetTicks(GetPlatformClock().GetTicks());
    StPlatformClock clock(mClock);
    engine->Call(
        "var log = '';"
        "var once = setTimeout(\"log += 'once;'\", 100);"
        "var n = 0;"
        "var every = setInterval(function (step) { n += step; log += 'n' + n + ';';"
        "  if (n == 2) throw new Error('second run fails');"
        "  if (n == 4) clearInterval(every); }, 50, 1);"
        "var never = setTimeout('log += \"never;\"', 70); clearTimeout(never);"
        "var firstID = once;",
        0, 0, nullptr);
    // once (100 ms = 6 ticks) and every (50 ms = 3 ticks) are left; never was cleared at once.
    EXPECT_EQ(document.CountScriptTimers(), 2);
    EXPECT_TRUE(document.HasFastScriptTimer()) << "a period of 3 ticks keeps the program awake";
    EXPECT_EQ(WindowGlobal(engine, "log"), "") << "nothing runs before it is due";

    Advance(document, 3);
    EXPECT_EQ(WindowGlobal(engine, "log"), "n1;");
    Advance(document, 3);
    // Both due on one tick: one a pass, in the order they were made.
    EXPECT_EQ(WindowGlobal(engine, "log"), "n1;once;n2;") << "the throw of the second run is reported, not fatal";
    EXPECT_EQ(document.CountScriptTimers(), 1) << "the one-shot timer ended after its run";
    Advance(document, 3);
    Advance(document, 3);
    EXPECT_EQ(WindowGlobal(engine, "log"), "n1;once;n2;n3;n4;");
    EXPECT_EQ(document.CountScriptTimers(), 0) << "the interval cleared itself in its own run";
    EXPECT_FALSE(document.HasFastScriptTimer());
    Advance(document, 30);
    EXPECT_EQ(WindowGlobal(engine, "log"), "n1;once;n2;n3;n4;");
    EXPECT_TRUE(engine->countTimeouts() == 0);

    bool reported = false;
    for (const std::string& report : page.GetReports())
        reported = reported || report.find("second run fails") != std::string::npos;
    EXPECT_TRUE(reported) << "the interval's error reaches the page's error list";

    // Ids are program-wide and never reused; no arguments make no timer, and a missing delay is 0.
    EXPECT_EQ(Evaluate(engine, "setTimeout() === undefined"), "true");
    EXPECT_EQ(Evaluate(engine, "setTimeout('1', 0) > firstID"), "true");
    EXPECT_TRUE(document.HasFastScriptTimer()) << "0 ms is due at once";
    engine->Call("var deferred = ''; var late = setTimeout(function () { deferred += 'ran'; });", 0, 0, nullptr);
    EXPECT_EQ(Evaluate(engine, "late > firstID"), "true") << "a timer without a delay has an id";
    EXPECT_EQ(WindowGlobal(engine, "deferred"), "") << "not inside the script that made it";
    Advance(document, 1);
    EXPECT_EQ(WindowGlobal(engine, "deferred"), "ran");
}

// window.stop() stops the page's loads once the script is over, as the Stop button does.
TEST_F(WindowWorld, WindowStopEndsThePagesLoads) {
    // A server that never answers: the picture holds the page's load for good.
    LoopbackTCPServer server(nullptr);
    const std::string picture = "http://127.0.0.1:" + std::to_string(server.Port()) + "/never.png";
    const std::string html = "<html><body><img src='" + picture + "' width=10 height=10><script>var x = 1</script>";
    HeadlessPage page(400, 300);
    std::string failure;
    EXPECT_FALSE(page.LoadBytes("http://example.test/stop.html", "text/html", "utf-8",
                                std::vector<char>(html.begin(), html.end()), 1, failure));
    Document& document = page.GetDocument();
    ASSERT_NE(document.GetEngine(), nullptr);
    ASSERT_GT(document.GetLoadCount(), 0);
    document.GetEngine()->Call("window.stop()", 0, 0, nullptr);
    EXPECT_FALSE(document.IsStoppedByUser()) << "not while the script runs";
    EXPECT_TRUE(HeadlessPage::PumpUntil([&] { return document.GetLoadCount() == 0; }, TestDeadline().count()));
    EXPECT_TRUE(document.IsStoppedByUser());
}

// A script that sets location.hash as its page loads moves the page to the fragment and
// loads nothing: a load would run the script again, which would set the hash again, for ever.
TEST_F(WindowWorld, SettingTheHashMovesToTheFragmentWithoutALoad) {
    const std::string path = ScratchFolder() + "/hash.html";
    std::ofstream(path) << "<script>window.name += 'x'; document.write('<p>runs ' + window.name.length);"
                           " location.hash = 'h' + window.name.length;</script><p>end";
    HeadlessPage page(400, 300);
    std::string failure;
    ASSERT_TRUE(page.Load(("file://" + path).c_str(), 30, failure)) << failure;
    Document& document = page.GetDocument();
    EXPECT_TRUE(HeadlessPage::PumpUntil(
        [&] { return !document.IsBusy() && document.GetDocumentURL().GetFragment() == "h1"; }, 30));
    EXPECT_EQ(WindowGlobal(document.GetEngine(), "window.name"), "x");
    EXPECT_EQ(Evaluate(document.GetEngine(), "location.hash"), "#h1");
    // The same through a whole address that differs only in its fragment.
    EXPECT_EQ(Evaluate(document.GetEngine(), "(location.href = location.href.replace(/#.*/, '#two'), 1)"), "1");
    EXPECT_TRUE(HeadlessPage::PumpUntil(
        [&] { return !document.IsBusy() && document.GetDocumentURL().GetFragment() == "two"; }, 30));
    EXPECT_EQ(WindowGlobal(document.GetEngine(), "window.name"), "x");
}

TEST_F(WindowWorld, ARebuiltWorldStandsOnItsNewObjectPrototype) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<script>Object.prototype.fromOldPage = 1;</script>"));
    ASSERT_EQ(Evaluate(page.GetDocument().GetEngine(), "window.fromOldPage"), "1");
    ASSERT_TRUE(LoadHTML(page, "<p>next page</p>"));
    Zeph* engine = page.GetDocument().GetEngine();
    EXPECT_EQ(Evaluate(engine, "typeof window.fromOldPage"), "undefined");
    EXPECT_EQ(
        Evaluate(engine, "window.constructor === Object && window.hasOwnProperty === Object.prototype.hasOwnProperty"),
        "true");
}

TEST_F(WindowTimers, ANewPageForgetsTheOldPagesTimers) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<script>var ran = 'no'; setInterval(\"ran = 'yes'\", 1000);</script>"));
    Document& document = page.GetDocument();
    EXPECT_EQ(document.CountScriptTimers(), 1);
    ASSERT_TRUE(LoadHTML(page, "<p>next page</p>"));
    StPlatformClock clock(mClock);
    EXPECT_EQ(document.CountScriptTimers(), 0);
    EXPECT_EQ(document.GetEngine()->countTimeouts(), 0);
    Advance(document, 120);
    EXPECT_EQ(WindowGlobal(document.GetEngine(), "typeof ran"), "undefined");
}

// A detached XML document's engine has the library and the DOM Core, and none of the window's
// or the HTML DOM's names; its document object is named nowhere.
TEST_F(WindowWorld, AnXMLDocumentsEngineHasTheDOMCoreOnly) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<script>var d = new DOMParser().parseFromString('<r><s/></r>', 'text/xml');</script>"));
    Document* xml = nullptr;
    for (Document* document : Document::LiveDocuments())
        if (document->IsDetachedDocument()) xml = document;
    ASSERT_NE(xml, nullptr);
    Zeph* engine = xml->GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine, page.GetDocument().GetEngine());
    EXPECT_EQ(Evaluate(engine,
                       "[typeof Node, typeof Element, typeof DOMException, Node.TEXT_NODE, typeof Array,"
                       " typeof debug, debug === dump, Event.CLICK, MutationEvent.REMOVAL].join()"),
              "function,function,function,3,function,function,true,64,3");
    EXPECT_EQ(Evaluate(engine,
                       "[typeof HTMLElement, typeof Image, typeof Option, typeof XMLHttpRequest, typeof document,"
                       " typeof navigator, typeof alert, typeof window].join()"),
              "undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined");
    // The window's script gets that engine's document object.
    EXPECT_EQ(Evaluate(page.GetDocument().GetEngine(), "d.documentElement.firstChild.nodeName"), "s");
}

// An XML document made by one site's page answers only scripts of that site, even holding its
// wrappers: a reference that reached another site's window reads and changes nothing.
TEST_F(WindowWorld, AnXMLDocumentAnswersOnlyItsOwnSite) {
    for (const bool sameOrigin : {true, false}) {
        SCOPED_TRACE(sameOrigin ? "same site" : "another site");
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<p>top</p>", "http://a.test/top.html"));
        Document& top = page.GetDocument();
        Document frame(&page, &top);
        ASSERT_TRUE(LoadFrame(frame, sameOrigin ? "http://a.test/frame.html" : "http://b.test/frame.html",
                              "<script>var x = new XMLHttpRequest(); x.overrideMimeType('text/xml');"
                              " x.open('GET', 'data:text/plain,%3Cs%3ESECRET%3C/s%3E', false); x.send();"
                              " var d = x.responseXML, e = d.documentElement;</script>"));
        Zeph* engine = top.GetEngine();
        Zeph* inner = frame.GetEngine();
        ASSERT_EQ(Evaluate(inner, "e.firstChild.data"), "SECRET");
        // The references leak to the page as a fault elsewhere could let them.
        for (const char* name : {"d", "e", "x"}) engine->globalObject->Put(name, inner->globalObject->Get(name));
        const std::string refused = "refused: RuntimeError";
        EXPECT_EQ(Evaluate(engine, "e.firstChild ? e.firstChild.data : 'none'"), sameOrigin ? "SECRET" : "none");
        EXPECT_EQ(Evaluate(engine, "d.getElementsByTagName('s').length"), sameOrigin ? "1" : "0");
        EXPECT_EQ(Evaluate(engine, "x.responseXML === d"), sameOrigin ? "true" : "false");
        const std::string appended = Evaluate(engine, "e.appendChild(d.createElement('t')) ? 'appended' : 'no'");
        if (sameOrigin) {
            EXPECT_EQ(appended, "appended");
        }
        EXPECT_EQ(Evaluate(inner, "e.childNodes.length"), sameOrigin ? "2" : "1");
    }
}
