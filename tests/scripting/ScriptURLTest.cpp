// javascript: URLs opened in a page run in that page's window: a result that is a value other
// than undefined becomes the new page (as text of its own type), anything else leaves the page
// as it was; a dialog the script opens asks the user.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/controller/HistoryDocument.h"
#include "net/url/CURL.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opens the URL in the page as a link of the page would, and waits until the load it starts
// (when it starts one) is complete.
void OpenInPage(HeadlessPage& page, const char* url) {
    Document& document = page.GetDocument();
    const long before = document.GetDocumentID();
    CURL target(url);
    document.Open(target, nullptr, nullptr, nullptr, kOpenDocFromPage, false, false, false);
    // A script URL with nothing to show ends its download without a new page: a while is
    // given for one to come.
    HeadlessPage::PumpUntil([&] { return document.GetDocumentID() != before && document.IsLoadComplete(); }, 1.5);
}

bool TreeHolds(HeadlessPage& page, const std::string& text) {
    return ScriptPageTest::Tree(page).find(text) != std::string::npos;
}

}  // namespace

class ScriptURLs : public ScriptDialogPageTest {};

TEST_F(ScriptURLs, AResultReplacesThePageAndNoResultLeavesIt) {
    struct Case {
        const char* what;
        const char* url;
        const char* shown;  // text of the page afterwards
    };
    const Case cases[] = {
        {"markup", "javascript:'<p>From '+'script</p>'", "\"From script\""},
        {"the page's own variables", "javascript:mine", "\"kept\""},
        {"%-escapes decoded once", "javascript:'%3Cb%3E%2541%3C/b%3E'", "\"%41\""},
        {"a number", "javascript:6*7", "\"42\""},
        {"undefined", "javascript:void(mine = 'changed')", "\"old\""},
        {"an error", "javascript:null.x", "\"old\""},
        {"a syntax error", "javascript:var =", "\"old\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page, "<p>old</p><script>var mine = '<i>kept</i>';</script>"));
        OpenInPage(page, c.url);
        EXPECT_TRUE(TreeHolds(page, c.shown)) << Tree(page);
    }
}

// A script that moves the page (location, reload, history) wins over its own result: the
// value of `location.href = ...` is the address, which must not become the page.
TEST_F(ScriptURLs, AScriptThatMovesThePageDropsItsResult) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>old</p>"));
    const long before = page.GetDocument().GetDocumentID();
    CURL target("javascript:location.href='data:text/html,<p>moved</p>'");
    page.GetDocument().Open(target, nullptr, nullptr, nullptr, kOpenDocFromPage, false, false, false);
    // The address the assignment answers is never shown as a page on the way.
    bool resultShown = false;
    HeadlessPage::PumpUntil(
        [&] {
            resultShown = resultShown || TreeHolds(page, "data:text/html");
            return TreeHolds(page, "\"moved\"") && page.GetDocument().IsLoadComplete();
        },
        10);
    EXPECT_NE(page.GetDocument().GetDocumentID(), before);
    EXPECT_TRUE(TreeHolds(page, "\"moved\"")) << Tree(page);
    EXPECT_FALSE(resultShown);
}

TEST_F(ScriptURLs, DialogsOfTheScriptAskTheUserAndTheirAnswersCount) {
    mUser.confirms = {true};
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>old</p>", "http://site.example/"));
    OpenInPage(page, "javascript:alert('hi'); confirm('Replace?') ? '<p>replaced</p>' : undefined");
    ASSERT_EQ(mUser.shown.size(), 2u);
    EXPECT_EQ(mUser.shown[0].message, "hi");
    EXPECT_EQ(mUser.shown[0].host, "site.example");
    EXPECT_TRUE(mUser.shown[0].mainThread);
    EXPECT_TRUE(TreeHolds(page, "\"replaced\"")) << Tree(page);
}
