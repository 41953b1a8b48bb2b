// A page's alert, confirm and prompt reach the dialogs installed for scripts, on the main
// thread while the page's parser waits, with the page's host and the user's answers going back
// to the script; the slow-script question lets a script go on, stops it, or stops every
// script of the page until a new page loads.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LThread.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptDialogs.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class ScriptPrompts : public ScriptDialogPageTest {};

TEST_F(ScriptPrompts, AlertConfirmAndPromptAskTheUserOnTheMainThread) {
    mUser.confirms = {true, false};
    mUser.prompts = {u"Ada", std::nullopt};
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page,
                         "<script>alert('Hello\\nthere');"
                         "var yes = confirm('Sure?'); var no = confirm('Really?');"
                         "var name = prompt('Name?', 'nobody'); var none = prompt('Age?');"
                         "</script><p>after</p>",
                         "http://pages.example:8080/a.html"));
    Document& document = page.GetDocument();
    ASSERT_EQ(mUser.shown.size(), 5u);
    const char* kinds[] = {"alert", "confirm", "confirm", "prompt", "prompt"};
    const char* messages[] = {"Hello\nthere", "Sure?", "Really?", "Name? [nobody]", "Age? []"};
    for (size_t i = 0; i < mUser.shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mUser.shown[i].kind, kinds[i]);
        EXPECT_EQ(mUser.shown[i].message, messages[i]);
        EXPECT_EQ(mUser.shown[i].host, "pages.example");
        EXPECT_TRUE(mUser.shown[i].mainThread) << "dialogs belong to the main thread";
        EXPECT_TRUE(mUser.shown[i].scriptBusy) << "the page runs a script while its dialog is open";
    }
    EXPECT_EQ(PageGlobal(document, "yes"), "true");
    EXPECT_EQ(PageGlobal(document, "no"), "false");
    EXPECT_EQ(PageGlobal(document, "name"), "Ada");
    EXPECT_EQ(PageGlobal(document, "none"), "null");
    EXPECT_FALSE(Document::sShowScriptAlert);
    EXPECT_EQ(document.GetScriptNesting(), 0);

    // A script the browser runs on the main thread asks there too.
    document.GetEngine()->Call("alert('again')", 0, 0, nullptr);
    ASSERT_EQ(mUser.shown.size(), 6u);
    EXPECT_EQ(mUser.shown.back().message, "again");
}

TEST_F(ScriptPrompts, TheSlowScriptQuestionGoesOnStopsOrStopsThePage) {
    const auto timeout = Preferences::sJScriptTimeout;
    Preferences::sJScriptTimeout = 1;  // one second before the question comes
    struct Case {
        const char* what;
        std::vector<ScriptDialogs::SlowScriptAnswer> answers;
        const char* ranAfter;  // whether the page's next script ran
    };
    using Answer = ScriptDialogs::SlowScriptAnswer;
    const Case cases[] = {
        {"continue, then stop", {Answer::Continue, Answer::Stop}, "1"},
        {"stop", {Answer::Stop}, "1"},
        {"stop all", {Answer::StopAll}, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mUser.shown.clear();
        mUser.slow.assign(c.answers.begin(), c.answers.end());
        HeadlessPage page(400, 300);
        ASSERT_TRUE(LoadHTML(page,
                             "<script>setInterval('ticks = 1', 1000);</script><script>for (;;) {}</script>"
                             "<script>var after = 1;</script><p>end</p>"));
        EXPECT_EQ(mUser.shown.size(), c.answers.size()) << "asked again after each 'go on'";
        EXPECT_EQ(PageGlobal(page.GetDocument(), "after"), c.ranAfter);
        // Stopping every script of the page drops its timers at the next pass, in the
        // document and in the engine; stopping one script leaves them.
        Document& document = page.GetDocument();
        const bool stopAll = c.answers.back() == Answer::StopAll;
        HeadlessPage::PumpUntil([&] { return document.CountScriptTimers() == 0; }, stopAll ? 5 : 1);
        EXPECT_EQ(document.CountScriptTimers(), stopAll ? 0 : 1);
        EXPECT_EQ(document.GetEngine()->countTimeouts(), stopAll ? 0 : 1);
        EXPECT_EQ(document.HasScriptTimer(), !stopAll) << "no timer keeps the program awake";
        if (stopAll) {
            // A new page runs its scripts again.
            ASSERT_TRUE(LoadHTML(page, "<script>var fresh = 1;</script>"));
            EXPECT_EQ(PageGlobal(page.GetDocument(), "fresh"), "1");
        }
    }
    ScriptBridge::sScriptAbort = false;
    Preferences::sJScriptTimeout = timeout;
}
