// Script elements for an event of the window (for and event attributes) become the window's
// handler once the page is parsed: a function of one parameter, event, over the script's text;
// an element with the id "window" keeps the handler for itself.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"

#include <gtest/gtest.h>

#include <string>

class HandlerText : public ScriptPageTest {};

TEST_F(HandlerText, ForWindowScriptsDefineTheWindowsHandlerAfterTheParse) {
    struct Case {
        const char* what;
        const char* html;
        const char* type;      // typeof the window's handler after the load
        const char* calledAs;  // what the handler left in "seen" when called with an argument
    };
    const Case cases[] = {
        {"onload()", "<script for=window event=\"onload()\">seen = 'loaded ' + event;</script><p>x</p>", "function",
         "loaded 7"},
        {"any case", "<script FOR=Window EVENT=onload>seen = typeof event;</script>", "function", "number"},
        {"not run while parsing",
         "<script for=window event=onload>seen = 'ran';</script><script>var early = "
         "typeof onload;</script>",
         "function", "ran"},
        {"an element of that id", "<div id=window></div><script for=window event=onload>seen = 1;</script>",
         "undefined", nullptr},
        {"another element", "<script for=button1 event=onclick>seen = 1;</script><p id=button1>b</p>", "undefined",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, c.html));
        Document& document = page.GetDocument();
        document.GetEngine()->Call(
            "var type = typeof onload; var seen = 'none';"
            "if (type == 'function') onload(7);",
            0, 0, nullptr);
        EXPECT_EQ(PageGlobal(document, "type"), c.type);
        if (c.calledAs) {
            EXPECT_EQ(PageGlobal(document, "seen"), c.calledAs);
        }
        if (std::string(c.what) == "not run while parsing") {
            EXPECT_EQ(PageGlobal(document, "early"), "undefined");
        }
    }
}
