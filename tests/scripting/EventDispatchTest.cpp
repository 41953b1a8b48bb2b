// A page's events reach its scripts as the document reports them: capturing from the document
// down, the target, bubbling up to the document; ON... attribute handlers and listeners;
// returnValue before a handler's return value, cancelBubble, preventDefault; listener order,
// removal during a dispatch, and a listener that throws. The handlers log into `log`, which
// the test reads back through the page.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/Node.h"
#include "foundation/UnicodeText.h"
#include "scripting/bridge/ScriptEvents.h"
#include "document/controller/DocumentScripting.h"
#include "tests/scripting/ScriptSupport.h"
#include "tests/support/LoopbackTCP.h"
#include "zeph/Zeph.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Listeners that log who heard the event and in which phase (their closures see their own
// variables before the window's: name is also the window's).
constexpr const char* kLogging =
    "<script>var log = [];"
    "function L(name) { return function(e) { log.push(name + e.eventPhase); }; }"
    "function $(id) { return document.getElementById(id); }</script>";

// GetElementByIDOnly takes UniChar text, so a u"" literal is passed through a reinterpret_cast.
// This holds while UniChar is a 16-bit unit laid out like char16_t.
Node* ElementByID(Document& document, const char16_t* id) {
    return document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(id));
}

// Two buffers are made on the way and are released differently: the UTF-8 bytes with std::free,
// the UniChar text with FreeUniCharString. Both go after `out` has its own copy. A null node, or
// one that gives no text, reads as an empty string, so a missing element shows up as a failed
// comparison and not as a crash.
std::string TextOf(Node* node) {
    UniChar* text = node != nullptr ? node->GetText(100000) : nullptr;
    if (text == nullptr) return {};
    char* bytes = UnicodeText::UnicodeToUTF8(text, UnicodeText::UniCharStringLength(text));
    std::string out = bytes != nullptr ? bytes : "";
    std::free(bytes);
    UnicodeText::FreeUniCharString(text);
    return out;
}

// Runs script text in the page (as a javascript: URL would, outside any event).
void RunInPage(Document& document, const std::string& script) {
    // Nothing of the script's outcome comes back from here; a caller has to read it from the page,
    // as ReadLog does.
    document.GetEngine()->Call(script.c_str(), -1, 0, nullptr);
}

// The log is joined with spaces into the paragraph `out`, whose text is then read, so one push of
// two values and two pushes read alike: push('t', 'tip') gives "t tip". Entries pass through
// innerHTML, so they must hold no markup. Reading leaves `log` itself unchanged and may be
// repeated, which the polling in WindowLoadAndImageEvents needs.
std::string ReadLog(Document& document) {
    RunInPage(document, "document.getElementById('out').innerHTML = log.join(' ')");
    return TextOf(ElementByID(document, u"out"));
}

}  // namespace

// A table-driven fixture: a test lists its rows and hands them to Expect, which builds a page from
// each row, sends one event to the row's target and compares both the number CallEventHandler
// returns and the log the handlers left.
class EventDispatch : public ScriptPageTest {
protected:
    struct Case {
        const char* what;
        const char* body;    // markup with handlers, after the logging helpers
        const char* script;  // registers listeners once the page is there
        const char16_t* target;
        int16_t eventID;
        const char* expectedLog;
        // As the tables below pin it: 0 for a handler's false, 1 for its true, 2 when a handler
        // ran and gave no verdict, 3 after preventDefault, and 4 when no handler attribute
        // counted, because only listeners ran, nothing ran, or the handler threw. A link without a
        // verdict gives 1.
        long expectedResult;
        // Handed to CallEventHandler. Rows that leave it out get true; the focus row passes false,
        // so the target's parent does not hear the event.
        bool bubble = true;
    };

    template <size_t N>
    void Expect(const Case (&cases)[N]) {
        // A new page is made for each row, so `log` starts empty and no listener is left over from
        // the row before.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            HeadlessPage page(400, 300);
            // The order matters: the helpers come first because the row's markup and script use
            // `log`, L and $, and the row's script comes last because it looks up elements that
            // must already be parsed. The paragraph `out` has to exist by the time ReadLog runs.
            const std::string html = std::string("<html><body>") + kLogging + c.body + "<p id=out></p><script>" +
                                     c.script + "</script></body></html>";
            // A row whose page does not load is left here and the next row still runs.
            if (!LoadHTML(page, html)) continue;
            Document& document = page.GetDocument();
            Node* target = ElementByID(document, c.target);
            // The target is used by the next call, so a missing one ends the whole table here,
            // with the page's tree in the message.
            ASSERT_NE(target, nullptr) << Tree(page);
            // The dispatch comes before ReadLog, and nothing is pumped between them: the handlers
            // must have run by the time CallEventHandler returns.
            EXPECT_EQ(document.CallEventHandler(target, c.eventID, nullptr, c.bubble), c.expectedResult);
            EXPECT_EQ(ReadLog(document), c.expectedLog);
        }
    }
};

// The digit after a name is eventPhase: 1 while capturing, 2 at the target, 3 while bubbling. In
// the first row "dc1 oc1 ic1" goes down from the document, "tc2 tb2" is the target's capturing
// listener before its other one, and "ib3 db3" comes back up. In the third row the element has a
// handler for another event, so the log stays empty and the result is 4.
TEST_F(EventDispatch, PhasesRunFromTheDocumentDownAndBackUp) {
    const Case cases[] = {
        {"capture from the document down, the target, bubbling to the document",
         "<div id=o><div id=i><b id=t>x</b></div></div>",
         "document.addEventListener('click', L('dc'), true); $('o').addEventListener('click', L('oc'), true);"
         "$('i').addEventListener('click', L('ic'), true); $('t').addEventListener('click', L('tc'), true);"
         "$('t').addEventListener('click', L('tb'), false); $('i').addEventListener('click', L('ib'), false);"
         "document.addEventListener('click', L('db'), false);",
         u"t", ScriptEvents::kOnClick, "dc1 oc1 ic1 tc2 tb2 ib3 db3", 4},
        {"a click on the text inside an element targets the element", "<p id=t>some text</p>",
         "$('t').addEventListener('click', function(e) { log.push(e.target.tagName, e.srcElement === e.target); }, "
         "false);",
         u"t", ScriptEvents::kOnClick, "P true", 4},
        {"nothing listens: nothing runs", "<div id=t onmouseover='log.push(1)'>x</div>", "", u"t",
         ScriptEvents::kOnClick, "", 4},
        {"a capturing listener stops the propagation before the target",
         "<div id=o><b id=t onclick=\"log.push('handler')\">x</b></div>",
         "$('o').addEventListener('click', function(e) { log.push('o'); e.stopPropagation(); }, true);", u"t",
         ScriptEvents::kOnClick, "o", 4},
        {"focus does not bubble", "<div id=o onfocus=\"log.push('o')\"><input id=t onfocus=\"log.push('t')\"></div>",
         "", u"t", ScriptEvents::kOnFocus, "t", 2, false},
    };
    Expect(cases);
}

// The handlers are asked from the target outwards. In the row where returnValue goes with its
// handler, the inner one sets false, the outer one then sees undefined and returns nothing, and
// the result is still 0. Where the target gives no verdict, the ancestor's false decides and the
// result is also 0. A listener's preventDefault gives 3 even though an ancestor returns true.
TEST_F(EventDispatch, TheVerdictOfHandlers) {
    const Case cases[] = {
        {"return false cancels", "<div id=t onclick='return false'>x</div>", "", u"t", ScriptEvents::kOnClick, "", 0},
        {"return true", "<div id=t onclick='return true'>x</div>", "", u"t", ScriptEvents::kOnClick, "", 1},
        {"no return: no verdict", "<div id=t onclick='log.push(1)'>x</div>", "", u"t", ScriptEvents::kOnClick, "1", 2},
        {"returnValue wins over the return value", "<div id=t onclick='event.returnValue = true; return false'>x</div>",
         "", u"t", ScriptEvents::kOnClick, "", 1},
        {"returnValue false with nothing returned", "<div id=t onclick='event.returnValue = false'>x</div>", "", u"t",
         ScriptEvents::kOnClick, "", 0},
        {"returnValue goes with the handler that set it",
         "<div id=o onclick='log.push(typeof event.returnValue)'><b id=t onclick='event.returnValue = "
         "false'>x</b></div>",
         "", u"t", ScriptEvents::kOnClick, "undefined", 0},
        {"cancelBubble keeps the ancestors out",
         "<div id=o onclick=\"log.push('o')\"><b id=t onclick=\"log.push('t'); event.cancelBubble = true\">x</b></div>",
         "", u"t", ScriptEvents::kOnClick, "t", 2},
        {"cancelBubble after returnValue: the verdict stands",
         "<div id=o onclick='return true'><b id=t onclick='event.returnValue = false; event.cancelBubble = "
         "true'>x</b></div>",
         "", u"t", ScriptEvents::kOnClick, "", 0},
        {"an ancestor's verdict decides a click when the target gave none",
         "<div id=o onclick='return false'><b id=t onclick='log.push(1)'>x</b></div>", "", u"t", ScriptEvents::kOnClick,
         "1", 0},
        {"preventDefault overrides every verdict", "<div id=o onclick='return true'><b id=t>x</b></div>",
         "$('t').addEventListener('click', function(e) { e.preventDefault(); log.push(e.getPreventDefault()); }, "
         "false);",
         u"t", ScriptEvents::kOnClick, "true", 3},
        {"a link whose handler gives nothing is followed", "<a id=t href='#x' onmouseover='1'>x</a>",
         "$('t').addEventListener('click', L('l'), false);", u"t", ScriptEvents::kOnClick, "l2", 1},
        {"a handler that throws decides nothing", "<div id=t onclick='throw 1'>x</div>", "", u"t",
         ScriptEvents::kOnClick, "", 4},
    };
    Expect(cases);
}

// Most rows depend on the newest listener running first, so the one registered last acts on those
// registered before it. In the first row the capturing `a` runs, then `b`, then the older `a`;
// registering `a` again as 'onclick' adds no call, which gives "a2 b2 a2". Swapping two
// registrations in the removal row would let `a` run before its remover.
TEST_F(EventDispatch, ListenersInOrderRemovedAndThrowing) {
    const Case cases[] = {
        {"the newest listener runs first; one function once per phase", "<b id=t>x</b>",
         "var a = L('a'), b = L('b'); $('t').addEventListener('click', a, false); $('t').addEventListener('click', b, "
         "false);"
         "$('t').addEventListener('onclick', a, false); $('t').addEventListener('click', a, true);",
         u"t", ScriptEvents::kOnClick, "a2 b2 a2", 4},
        {"a listener removed by an earlier one does not run", "<b id=t>x</b>",
         "var a = L('a'); $('t').addEventListener('click', a, false);"
         "$('t').addEventListener('click', function(e) { log.push('remover'); $('t').removeEventListener('click', a, "
         "false); }, false);",
         u"t", ScriptEvents::kOnClick, "remover", 4},
        {"a listener added during the dispatch waits for the next event", "<b id=t>x</b>",
         "$('t').addEventListener('click', function(e) { log.push('adder'); $('t').addEventListener('click', "
         "L('late'), false); }, false);",
         u"t", ScriptEvents::kOnClick, "adder", 4},
        {"a listener that throws does not stop the next", "<b id=t>x</b>",
         "$('t').addEventListener('click', L('second'), false);"
         "$('t').addEventListener('click', function() { log.push('first'); throw new Error('listener fails'); }, "
         "false);",
         u"t", ScriptEvents::kOnClick, "first second2", 4},
        {"stopImmediatePropagation stops the listeners after it",
         "<div id=o onclick=\"log.push('o')\"><b id=t>x</b></div>",
         "$('t').addEventListener('click', L('after'), false);"
         "$('t').addEventListener('click', function(e) { log.push('stop'); e.stopImmediatePropagation(); }, false);",
         u"t", ScriptEvents::kOnClick, "stop", 4},
        {"an object's handleEvent is called; an object without one is skipped", "<b id=t>x</b>",
         "$('t').addEventListener('click', {handleEvent: function(e) { log.push('object', this === $('t')); }}, false);"
         "$('t').addEventListener('click', {}, false);",
         u"t", ScriptEvents::kOnClick, "object true", 4},
    };
    Expect(cases);
}

// A handler attribute sees the element's own properties as free names before those of its
// ancestors, so `title` is "tip" and not "outer". A handler set by assignment or by setAttribute
// gives a verdict like one in the markup, and setting the attribute again replaces the old
// handler: the log reads "2", without the 1.
TEST_F(EventDispatch, HandlerAttributesAndTheEventObject) {
    const Case cases[] = {
        {"this is the element and its properties are free names, before the ancestors'",
         "<div title=outer><input id=t title=tip onclick=\"log.push(this.id, title)\"></div>", "", u"t",
         ScriptEvents::kOnClick, "t tip", 2},
        {"the window's event is the handler's event",
         "<b id=t onclick=\"log.push(window.event === event, event.type, event.target === this)\">x</b>", "", u"t",
         ScriptEvents::kOnClick, "true click true", 2},
        {"a handler assigned by a script", "<b id=t>x</b>",
         "$('t').onclick = function(e) { log.push('assigned', e.type); return false; };", u"t", ScriptEvents::kOnClick,
         "assigned click", 0},
        {"a handler attribute a script sets", "<b id=t>x</b>",
         "$('t').setAttribute('onclick', 'log.push(this.id, event.type); return false');", u"t", ScriptEvents::kOnClick,
         "t click", 0},
        {"a handler attribute a script replaces", "<b id=t onclick='log.push(1)'>x</b>",
         "$('t').setAttribute('onclick', 'log.push(2)');", u"t", ScriptEvents::kOnClick, "2", 2},
        {"the mouse values of a click", "<b id=t>x</b>",
         "$('t').onmousedown = function(e) { log.push(e.button, e.which, e.detail, e.shiftKey, e.bubbles); };", u"t",
         ScriptEvents::kOnMouseDown, "0 1 1 false true", 2},
        {"the DOM's own events by their names", "<b id=t>x</b>",
         "$('t').addEventListener('DOMActivate', function(e) { log.push(e.type); }, false);", u"t",
         ScriptEvents::kDOMActivate, "DOMActivate", 4},
    };
    Expect(cases);
}

// The throwing listener is registered last and so runs first; "next2" in the log proves that the
// other one still ran after the error.
TEST_F(EventDispatch, AThrowingHandlerIsReportedOnce) {
    HeadlessPage page(400, 300);
    const std::string html = std::string("<html><body>") + kLogging +
                             "<b id=t>x</b><p id=out></p><script>"
                             "$('t').addEventListener('click', L('next'), false);"
                             "$('t').addEventListener('click', function() { throw new Error('first fails'); }, false);"
                             "</script></body></html>";
    ASSERT_TRUE(LoadHTML(page, html));
    Document& document = page.GetDocument();
    // Reports made while the page loaded are left out by counting from here.
    const size_t before = page.GetReports().size();
    document.CallEventHandler(ElementByID(document, u"t"), ScriptEvents::kOnClick);
    EXPECT_EQ(ReadLog(document), "next2");
    int reported = 0;
    for (size_t i = before; i < page.GetReports().size(); ++i)
        reported += page.GetReports()[i].find("first fails") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reported, 1);
}

// The body's onload runs with the window as `this`, while the image's onerror has the image. The
// body tag stands before the helpers, which is fine because onload runs after they have defined
// `log`. The expected log also fixes the order: the image's error first, then load.
TEST_F(EventDispatch, WindowLoadAndImageEvents) {
    HeadlessPage page(400, 300);
    const std::string html = std::string("<html><body onload=\"log.push('load', this === window)\">") + kLogging +
                             "<img id=i onerror=\"log.push('img error', this.id)\" src='data:image/png;base64,AAAA'>"
                             "<p id=out></p></body></html>";
    ASSERT_TRUE(LoadHTML(page, html));
    Document& document = page.GetDocument();
    // The wait's own result is not checked. If load does not come before the deadline, the
    // comparison below fails and shows what was logged.
    HeadlessPage::PumpUntil([&] { return ReadLog(document).find("load") != std::string::npos; },
                            TestDeadline().count());
    EXPECT_EQ(ReadLog(document), "img error i load true");
}

// A script's click() on a submit button runs while the script still runs, so the submit event
// waits for it; the submission waits with the event, and a listener's preventDefault still
// keeps the form from going out.
TEST_F(EventDispatch, AFormSubmittedByAScriptsClickWaitsForItsSubmitListeners) {
    // The server gives the same answer whatever is asked; the test looks only at which path was
    // asked first.
    PageServer server([](const std::string&) { return PageServer::Answer(200, "<p>answered</p>"); });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    struct Case {
        const char* what;
        const char* listener;
        const char* expected;  // the path the server hears first
    };
    const Case cases[] = {
        {"preventDefault refuses it",
         "e.preventDefault(); setTimeout(function() { location.href = '" /* site */ "'; }, 0);", "/after"},
        {"no verdict sends it", "", "/sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string listener = c.listener;
        if (const size_t at = listener.find("''"); at != std::string::npos) listener.insert(at + 1, site + "/after");
        HeadlessPage page(400, 300);
        const std::string html = "<html><body><form id=f action='" + site +
                                 "/sent'><input name=a value=1><input type=submit id=b></form><script>"
                                 "document.getElementById('f').addEventListener('submit', function(e) {" +
                                 listener + "}, false);</script></body></html>";
        ASSERT_TRUE(LoadHTML(page, html));
        Document& document = page.GetDocument();
        const size_t before = server.Requests().size();
        std::u16string ignored;
        GetDocumentScripting().ResolveJavaScriptURL(document, "document.getElementById('b').click(); void 0", ignored);
        // The wait ends on either path, so the refused case needs no wait for something that must
        // not happen: its timer goes to /after, and a form sent in spite of preventDefault would
        // be heard as /sent.
        auto heard = [&] {
            const std::vector<std::string> requests = server.Requests();
            for (size_t i = before; i < requests.size(); ++i)
                if (requests[i].find(" /sent") != std::string::npos || requests[i].find(" /after") != std::string::npos)
                    return true;
            return false;
        };
        ASSERT_TRUE(HeadlessPage::PumpUntil(heard, TestDeadline().count()));
        const std::vector<std::string> requests = server.Requests();
        ASSERT_GT(requests.size(), before);
        const std::string first = requests[before].substr(0, requests[before].find("\r\n"));
        // The search starts at 4, past "GET ", and stops at the query or at the space before the
        // protocol: "GET /sent?a=1 HTTP/1.1" is cut to "GET /sent".
        EXPECT_EQ(first.substr(0, first.find_first_of("? ", 4)), std::string("GET ") + c.expected) << first;
    }
}
