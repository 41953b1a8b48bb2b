// The text of a page's scripts as the engine gets it: the line and paragraph separators end a
// line in code and in comments, and stay characters of a string; characters beyond Latin-1
// reach strings unchanged, escaped or not. A link's javascript: address is kept in the same form.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"

#include <gtest/gtest.h>

#include <string>

class PageScriptText : public ScriptPageTest {};

TEST_F(PageScriptText, LineAndParagraphSeparatorsEndLinesOutsideStrings) {
    const std::string ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9", ethiopic = "\xE1\x88\xB4";  // U+1234
    struct Case {
        std::string what, script, name, expected;
    };
    const Case cases[] = {
        {"a line comment ends at a line separator", "var a = 1; // note" + ls + "a = 2;", "a", "2"},
        {"and at a paragraph separator", "var b = 1; // note" + ps + "b = 3;", "b", "3"},
        {"a separator ends a statement between tokens", "var c = 4" + ls + "var d = 5", "d", "5"},
        {"a separator inside a block comment", "var e = 6; /* one" + ps + "two */ e += 1;", "e", "7"},
        {"a string keeps the separator",
         "var s = 'x" + ls + "y' + \"" + ps +
             "\"; var n = s.length + ' ' +"
             " s.charCodeAt(1) + ' ' + s.charCodeAt(3);",
         "n", "4 8232 8233"},
        {"quotes in a comment open no string",
         "var f = 1; // don't" + ls + "f = 8; var g = 'it\\'s' + ' \xE2\x82\xAC';", "f", "8"},
        {"an escaped quote does not end the string", "var g = 'it\\'s " + ls + "';  var h = g.length;", "h", "6"},
        {"an escaped character beyond Latin-1 is the character, in a string and a pattern",
         "var k = '\\" + ethiopic + "'; var m = k.length + ' ' + k.charCodeAt(0) + ' ' + /\\" + ethiopic + "/.test(k);",
         "m", "1 4660 true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<html><body><script>" + c.script + "</script></body></html>"));
        EXPECT_EQ(PageGlobal(page.GetDocument(), c.name.c_str()), c.expected);
    }
}

// The address a link's javascript: href gives is the text the engine will run: Latin-1 kept,
// other characters escaped, a no-break space outside strings a space, and "match(" called on
// the string form of anything but this.
TEST_F(PageScriptText, ALinksScriptAddressIsInTheEnginesForm) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(
        LoadHTML(page, "<a href=\"javascript:s.match(1);this.match(2);\xC2\xA0'\xC3\xA9\xC2\xA0\xE2\x82\xAC'\">x</a>"));
    const char* url = nullptr;
    NodeIterator walk(page.GetDocument().GetRootNode(), nullptr);
    for (Node* node = walk.GetNext(); node && !url; node = walk.GetNext()) {
        if (NodeAttr* href = node->IsElement() ? node->GetAttribute("href") : nullptr) {
            ASSERT_TRUE(href->GetValue(&url, nullptr, true, nullptr));
        }
    }
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(std::string(url), "javascript:s.toString().match(1);this.match(2); '\xE9\xA0\\u20AC'");
}
