// The inspector pages of zeph: addresses: the text after the scheme is evaluated in the
// inspector's own engine and a boolean, number or string it gives is the page; the default
// page lists the live engines (a page's window with its title, the inspector itself) and the
// collector's counts; the settings page is built by scripts of the page that shows it. A
// zeph: address a page asks for shows nothing.

#include <gtest/gtest.h>

#include <string>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "platform/text/UTF.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/ZephInspector.h"

namespace inspector_pages_test {

class InspectorPagesTest : public ScriptPageTest {};

std::string Resolve(const char* text) {
    std::u16string result;
    (void)ZephInspector::resolveZephURL(text, result);
    return UTF16ToUTF8(result);
}

TEST_F(InspectorPagesTest, ValuesBecomeTheirTextAndObjectsGiveNothing) {
    const struct {
        const char* text;
        const char* page;
    } cases[] = {
        {"1+1", "2"},
        {"'a' + 'b'", "ab"},
        {"1 < 2", "true"},
        {"({})", ""},  // an object is no page
        {"undefined", ""},
        {"throw 1", ""},  // nor is a failure
        {"1 +", ""},      // nor text that does not parse
        {"getGCSummary().length", "3"},
        {"noSuchFunction()", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Resolve(c.text), c.page);
    }
}

TEST_F(InspectorPagesTest, TheDefaultPageListsTheLiveEnginesWithTheirPages) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<title>Listed &lt;Page&gt;</title><p>x</p>"));
    const long id = page.GetDocument().GetDocumentID();
    const std::string inspector = Resolve("");
    EXPECT_NE(inspector.find("<title>Zeph Inspector</title>"), std::string::npos) << inspector;
    EXPECT_NE(inspector.find("<meta http-equiv=\"refresh\" content=\"10\">"), std::string::npos);
    EXPECT_NE(inspector.find("<tr><td>" + std::to_string(id) + "</td><td>open</td>"), std::string::npos) << inspector;
    // The page's title, escaped: the inspector shows what pages say, it runs none of it.
    EXPECT_NE(inspector.find("Listed &lt;Page&gt;"), std::string::npos) << inspector;
    EXPECT_NE(inspector.find("http://example.test/page.html"), std::string::npos) << inspector;
    EXPECT_NE(inspector.find("Inspector object"), std::string::npos) << inspector;
    EXPECT_NE(inspector.find("Garbage Collection"), std::string::npos);
    EXPECT_NE(Resolve("inspector()").find("<title>Zeph Inspector</title>"), std::string::npos);

    const std::string settings = Resolve("settings()");
    EXPECT_NE(settings.find("<title>Zeph Settings</title>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Zeph not active."), std::string::npos);
}

TEST_F(InspectorPagesTest, OnlyTheUserOpensAnInspectorPage) {
    std::u16string result;
    EXPECT_TRUE(Document::ResolveScriptURL(nullptr, true, "6*7", true, result));
    EXPECT_EQ(UTF16ToUTF8(result), "42");
    EXPECT_FALSE(Document::ResolveScriptURL(nullptr, true, "6*7", false, result)) << "a page asked for it";
    EXPECT_TRUE(result.empty());
}

}  // namespace inspector_pages_test
