// Inline scripts run where they stand in the page, and what they write goes into the parse at
// that place: nested writes, scripts that write scripts, writes after the load that replace
// the page, and scripts that fail without taking the page down.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"
#include "tests/support/DumpRun.h"
#include "foundation/settings/Preferences.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephTypeObject.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The page's text nodes in tree order as the tree dump quotes them, parted by "|".
std::string Texts(HeadlessPage& page) {
    std::string out;
    const std::string tree = ScriptPageTest::Tree(page);
    size_t start = 0;
    while (start < tree.size()) {
        size_t end = tree.find('\n', start);
        if (end == std::string::npos) end = tree.size();
        const size_t quote = tree.find_first_not_of(' ', start);
        if (quote < end && tree[quote] == '"' && end - quote >= 2) {
            if (!out.empty()) out += "|";
            out += tree.substr(quote + 1, end - quote - 2);
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

class DocumentWrite : public ScriptPageTest {};

TEST_F(DocumentWrite, WrittenTextIsParsedWhereTheScriptStood) {
    struct Case {
        const char* what;
        const char* html;
        const char* texts;
    };
    const Case cases[] = {
        {"one write", "<p>a</p><script>document.write('<p>Hi</p>')</script><p>b</p>", "a|Hi|b"},
        {"several writes", "<p>a<script>document.write('1'); document.write('2')</script>b</p>", "a|12b"},
        {"writeln", "<pre><script>document.writeln('x', 'y')</script></pre>", "xy\\x0D"},
        {"written script writes",
         "<p>a</p><script>document.write('<scr' + 'ipt>document.write(\"<p>in</p>\")</scr' + "
         "'ipt><p>out</p>')</script><p>b</p>",
         "a|in|out|b"},
        {"a throwing script", "<p>a</p><script>document.write('<p>x</p>'); throw 1;</script><p>b</p>", "a|x|b"},
        {"unbalanced markup", "<p>a</p><script>document.write('<div><b>open')</script><p>b</p>", "a|open|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, c.html));
        EXPECT_EQ(Texts(page), c.texts) << Tree(page);
    }
}

// External scripts hold the parse until their text is in, and write where they stood; one
// that cannot be loaded is skipped and the page goes on.
TEST_F(DocumentWrite, ExternalScriptsHoldTheParseUntilTheyArrive) {
    const std::string folder = ScratchFolder();
    std::ofstream(folder + "/writes.js") << "document.write('<p>from file</p>');";
    std::ofstream(folder + "/throws.js") << "document.write('<p>before</p>'); null.x;";
    struct Case {
        const char* what;
        const char* html;
        const char* texts;
    };
    const Case cases[] = {
        {"a script file", "<p>a</p><script src=writes.js></script><p>b</p>", "a|from file|b"},
        {"two in a row", "<script src=writes.js></script><script src=writes.js></script><p>b</p>",
         "from file|from file|b"},
        {"a missing file", "<p>a</p><script src=missing.js></script><p>b</p>", "a|b"},
        {"a failing script", "<p>a</p><script src=throws.js></script><p>b</p>", "a|before|b"},
        {"inline after external", "<script src=writes.js></script><script>document.write('<p>'+'next</p>')</script>",
         "from file|next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, c.html, "file://" + folder + "/page.html"));
        EXPECT_EQ(Texts(page), c.texts) << Tree(page);
    }
}

// A deferred script file runs once the page is parsed (it sees the whole page), in its order
// among the deferred ones, before the window's onload; inline scripts run in place all the same.
TEST_F(DocumentWrite, DeferredScriptFilesRunAfterTheParseInTheirOrder) {
    const std::string folder = ScratchFolder();
    std::ofstream(folder + "/d1.js") << "order.push('d1:' + (document.getElementById('end') != null));";
    std::ofstream(folder + "/d2.js") << "order.push('d2');";
    std::ofstream(folder + "/now.js") << "order.push('now');";
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page,
                         "<body onload=\"order.push('load')\"><script>var order = [];</script>"
                         "<script defer src=d1.js></script><script src=now.js></script>"
                         "<script defer src=d2.js></script><script defer>order.push('inline')</script>"
                         "<p id=end>end</p></body>",
                         "file://" + folder + "/page.html"));
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return page.GetDocument().IsLoadComplete(); }, TestDeadline().count()));
    page.GetDocument().GetEngine()->Call("var seen = order.join(' ');", 0, 0, nullptr);
    EXPECT_EQ(PageGlobal(page.GetDocument(), "seen"), "now inline d1:true d2 load");
}

// Text written once the page has loaded opens a new page of it: the old page goes, the
// written one is parsed under a new document id, and the window's world is built for it.
TEST_F(DocumentWrite, WritesAfterTheLoadReplaceThePage) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>old</p><script>var oldGlobal = 1;</script>"));
    Document& document = page.GetDocument();
    const long oldID = document.GetDocumentID();
    document.GetEngine()->Call("document.write('<p>new</p>'); document.write('<p>page</p>');", 0, 0, nullptr);
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return document.GetDocumentID() != oldID && document.IsLoadComplete(); },
                                        TestDeadline().count()));
    EXPECT_EQ(Texts(page), "new|page");
    EXPECT_EQ(document.GetEngine()->getDocumentID(), document.GetDocumentID());
    EXPECT_EQ(document.GetEngine()->globalObject->findProperty("oldGlobal"), nullptr);
}

// Scripts that fail end with an error in the page's reports; the page loads on after them.
TEST_F(DocumentWrite, BadScriptsEndWithAnErrorAndThePageGoesOn) {
    const std::size_t limit = ZephMemory::getLimit();
    const auto timeout = Preferences::sJScriptTimeout;
    // A small heap and a one-second run-time limit keep the endless cases short.
    ZephMemory::setLimit(std::size_t(64) << 20);
    Preferences::sJScriptTimeout = 1;
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"throws", "throw new Error('boom');"},
        {"recurses without end", "function f() { return f() + 1; } f();"},
        {"allocates without end", "var a = []; for (;;) a.push('text ' + a.length);"},
        {"loops without end", "for (;;) {}"},
        {"writes itself without end", "function w() { document.write('<scr' + 'ipt>w()</scr' + 'ipt>'); } w();"},
        {"a syntax error", "var = ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        const std::string html = std::string("<p>before</p><script>") + c.script + "</script><p>after</p>";
        ASSERT_TRUE(LoadHTML(page, html));
        EXPECT_EQ(Texts(page), "before|after");
        bool reported = false;
        for (const std::string& report : page.GetReports())
            reported = reported || report.find(" 49 ") != std::string::npos;
        EXPECT_TRUE(reported) << "a script error (kind '1') is reported";
        // The page's window still runs scripts.
        page.GetDocument().GetEngine()->Call("var fine = 1;", 0, 0, nullptr);
        EXPECT_NE(page.GetDocument().GetEngine()->globalObject->findProperty("fine"), nullptr);
    }
    ZephMemory::setLimit(limit);
    Preferences::sJScriptTimeout = timeout;
}

// Script loaders make script elements and wait for their load (or, in the old model, their
// readystatechange to "loaded" or "complete"): a script element a script inserts runs, during
// the parse as after it, and tells its listeners when it has.
TEST_F(DocumentWrite, AScriptInsertedByAScriptRunsAndTellsItsListeners) {
    const std::string folder = ScratchFolder();
    std::ofstream(folder + "/lib.js") << "order.push('ran');";
    const std::string loader =
        "<script>var order = []; function load(when) { var s = document.createElement('script');"
        " s.onload = function() { order.push(when + ' load ' + (this === s)); };"
        " s.onreadystatechange = function() { order.push(when + ' ' + s.readyState); };"
        " s.src = 'lib.js'; document.getElementsByTagName('head')[0].appendChild(s); }"
        " load('parse');</script>";
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<html><head>" + loader + "</head><body onload=\"load('after')\"><p>x</p></body></html>",
                         "file://" + folder + "/page.html"));
    Document& document = page.GetDocument();
    ASSERT_TRUE(HeadlessPage::PumpUntil(
        [&] {
            document.GetEngine()->Call("var seen = order.join(' | ');", 0, 0, nullptr);
            return PageGlobal(document, "seen").find("after load") != std::string::npos;
        },
        TestDeadline().count()))
        << PageGlobal(document, "seen");
    EXPECT_EQ(PageGlobal(document, "seen"), "ran | parse load true | parse complete | ran | after load true | after complete");
}
