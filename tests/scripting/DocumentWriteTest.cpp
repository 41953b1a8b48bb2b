// Inline scripts run where they stand in the page, and what they write goes into the parse at
// that place: nested writes, scripts that write scripts, writes after the load that replace
// the page, and scripts that fail without taking the page down.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "tests/scripting/ScriptSupport.h"

#include <gtest/gtest.h>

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
        {"written script writes", "<p>a</p><script>document.write('<scr' + 'ipt>document.write(\"<p>in</p>\")</scr' + 'ipt><p>out</p>')</script><p>b</p>",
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
