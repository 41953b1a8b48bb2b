// The text of a page's scripts as the engine gets it: the line and paragraph separators end a
// line in code and in comments, and stay characters of a string; characters beyond Latin-1
// reach strings unchanged.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"

#include <gtest/gtest.h>

#include <string>

class PageScriptText : public ScriptPageTest {};

TEST_F(PageScriptText, LineAndParagraphSeparatorsEndLinesOutsideStrings) {
    const std::string ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9";
    struct Case {
        std::string what, script, name, expected;
    };
    const Case cases[] = {
        {"a line comment ends at a line separator", "var a = 1; // note" + ls + "a = 2;", "a", "2"},
        {"and at a paragraph separator", "var b = 1; // note" + ps + "b = 3;", "b", "3"},
        {"a separator ends a statement between tokens", "var c = 4" + ls + "var d = 5", "d", "5"},
        {"a separator inside a block comment", "var e = 6; /* one" + ps + "two */ e += 1;", "e", "7"},
        {"a string keeps the separator", "var s = 'x" + ls + "y' + \"" + ps + "\"; var n = s.length + ' ' +"
                                         " s.charCodeAt(1) + ' ' + s.charCodeAt(3);",
         "n", "4 8232 8233"},
        {"quotes in a comment open no string", "var f = 1; // don't" + ls + "f = 8; var g = 'it\\'s' + ' \xE2\x82\xAC';",
         "f", "8"},
        {"an escaped quote does not end the string", "var g = 'it\\'s " + ls + "';  var h = g.length;", "h", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<html><body><script>" + c.script + "</script></body></html>"));
        EXPECT_EQ(PageGlobal(page.GetDocument(), c.name.c_str()), c.expected);
    }
}
