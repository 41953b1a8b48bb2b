// Script calls carried to the main thread: made at once on the main thread; from another
// cooperative thread made by the main thread's next pass while the caller waits suspended;
// never made when the page goes first (its caller goes on); and finished requests deleted by
// the next request, never under a caller that may still hold them. The document object's
// readyState handler runs when a page's data ends.

#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HeadlessPage.h"
#include "platform/framework/LThread.h"
#include "scripting/bridge/CallInMainThread.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptEvents.h"
#include "scripting/bridge/ScriptState.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "zeph/ZephContext.h"
#include "zeph/ZephTypeObject.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A cooperative thread as a page's parser is one: it runs the work and ends.
class WorkThread final : public LThread {
public:
    WorkThread(std::function<void()> work, bool& done)
        : LThread(LThread::kParserStackSize), mWork(std::move(work)), mDone(done) {}

protected:
    void* Run() override {
        mWork();
        mDone = true;
        return nullptr;
    }

private:
    std::function<void()> mWork;
    bool& mDone;
};

// Starts the work on a thread of its own and lets it run up to its first wait.
LThread* StartThread(std::function<void()> work, bool& done) {
    LThread* thread = new WorkThread(std::move(work), done);
    thread->Resume();
    for (int i = 0; i < 10 && !done; ++i) LThread::Yield();
    return thread;
}

}  // namespace

class CarriedCalls : public ScriptPageTest {};

TEST_F(CarriedCalls, OnTheMainThreadTheCallIsMadeAtOnce) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>page</p>"));
    Document& document = page.GetDocument();
    Zeph* engine = document.GetEngine();
    (new CallInMainThread(&document))->Call(engine, "var made = 'yes';", 0, nullptr);
    EXPECT_EQ(PageGlobal(document, "made"), "yes");
    const char16_t* text = nullptr;
    EXPECT_EQ((new CallInMainThread(&document))->ResolveJavaScriptURL(engine, "'abc'", &text, 1), 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 3), u"abc");
}

TEST_F(CarriedCalls, FromAnotherThreadTheMainThreadMakesTheCallWhileTheCallerWaits) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>page</p>"));
    Document& document = page.GetDocument();
    // A page marked so runs its scripts on the main thread: the script text given on another
    // thread waits there.
    ScriptBridge::SetMainThreadScriptCalls(document, true);
    bool done = false;
    bool performedOnMain = false;
    StartThread(
        [&] {
            const std::u16string script = u"var carried = 'over';";
            GetDocumentScripting().AddJavaScript(document, reinterpret_cast<const UniChar*>(script.c_str()),
                                                 long(script.size()), 0, 1, 0, nullptr, nullptr, nullptr);
            (new CallInMainThread(&document))->Perform([&] { performedOnMain = LThread::InMainThread(); });
        },
        done);
    EXPECT_FALSE(done) << "the caller waits for the main thread";
    EXPECT_EQ(PageGlobal(document, "carried"), "(none)");
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return done; }, TestDeadline().count()));
    EXPECT_EQ(PageGlobal(document, "carried"), "over");
    EXPECT_TRUE(performedOnMain);
}

TEST_F(CarriedCalls, APageThatGoesFirstLetsItsWaitingCallerGoOnWithoutTheCall) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>top</p>"));
    auto frame = std::make_unique<Document>(&page, &page.GetDocument());
    bool done = false;
    bool made = false;
    StartThread([&, document = frame.get()] { (new CallInMainThread(document))->Perform([&made] { made = true; }); },
                done);
    EXPECT_FALSE(done);
    frame.reset();  // the frame's page goes while its call waits
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return done; }, TestDeadline().count())) << "the caller is let go";
    EXPECT_FALSE(made) << "the call was not made";
}

TEST_F(CarriedCalls, FinishedRequestsAreDeletedByTheNextRequest) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>page</p>"));
    Document& document = page.GetDocument();
    CallInMainThread::DeleteFinished();
    ASSERT_EQ(CallInMainThread::CountFinished(), 0);
    (new CallInMainThread(&document))->Call(document.GetEngine(), "1", 0, nullptr);
    EXPECT_EQ(CallInMainThread::CountFinished(), 1) << "kept until a later request";
    auto* next = new CallInMainThread(&document);
    EXPECT_EQ(CallInMainThread::CountFinished(), 0) << "the idle one was deleted";
    next->Call(document.GetEngine(), "2", 0, nullptr);
    EXPECT_EQ(CallInMainThread::CountFinished(), 1);
}

// A page's parser thread deleted while its script waits in a dialog ends the script's run: the
// collector, which waits for every run, runs again, and the engine's context stack is as before.
TEST_F(CarriedCalls, AThreadDeletedInsideARunEndsTheRun) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>page</p>"));
    Zeph* engine = page.GetDocument().GetEngine();
    const int32_t activeBefore = Zeph::anyActive;
    ZephContext* contextBefore = ZephContexts::context;
    bool done = false;
    LThread* thread = StartThread([engine] { engine->Call("alert('waiting'); var after = 1;", 0, 0, nullptr); }, done);
    ASSERT_FALSE(done) << "the script waits for its dialog";
    EXPECT_EQ(Zeph::anyActive, activeBefore + 1);
    thread->DeleteThread();
    EXPECT_FALSE(done);
    EXPECT_EQ(Zeph::anyActive, activeBefore);
    EXPECT_EQ(ZephContexts::context, contextBefore);
    EXPECT_EQ(engine->runDepth, 0);
    // The page's window runs scripts again.
    engine->Call("var fine = 1;", 0, 0, nullptr);
    EXPECT_EQ(PageGlobal(page.GetDocument(), "fine"), "1");
    HeadlessPage::PumpUntil([] { return false; }, 0.2);  // the dialog's request finds no one waiting
}

TEST_F(CarriedCalls, TimersAndWindowHandlersAreCarriedAsWell) {
    HeadlessPage page(400, 300);
    // Due far later: only the carried call runs it.
    ASSERT_TRUE(LoadHTML(page, "<script>var id = setTimeout(\"fired = 'yes'\", 1000000);</script>"));
    Document& document = page.GetDocument();
    Zeph* engine = document.GetEngine();
    const uint32_t id = uint32_t(std::stoul(PageGlobal(document, "id")));
    bool done = false;
    StartThread(
        [&] {
            (new CallInMainThread(&document))->DefineWindowHandler(engine, "onfocus", "focused = event;");
            (new CallInMainThread(&document))->CallTimeout(engine, id);
        },
        done);
    EXPECT_FALSE(done) << "the caller waits for the main thread";
    EXPECT_EQ(PageGlobal(document, "fired"), "(none)");
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return done; }, TestDeadline().count()));
    engine->Call("var handler = typeof onfocus;", 0, 0, nullptr);
    EXPECT_EQ(PageGlobal(document, "handler"), "function");
    EXPECT_EQ(PageGlobal(document, "fired"), "yes");
    EXPECT_EQ(engine->countTimeouts(), 0) << "the one-shot timer ended with its run";
    EXPECT_FALSE(document.HasScriptTimer());
}

TEST_F(CarriedCalls, EventsAreCarriedAsTheirOwnKindAndGiveBackTheHandlersVerdict) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<div id=t onclick=\"clicked = event.type; return false\">x</div>"));
    Document& document = page.GetDocument();
    ScriptBridge::SetMainThreadScriptCalls(document, true);
    Node* target = document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"t"));
    ASSERT_NE(target, nullptr);
    bool done = false;
    long verdict = -1;
    StartThread([&] { verdict = document.CallEventHandler(target, ScriptEvents::kOnClick); }, done);
    EXPECT_FALSE(done) << "the dispatch waits for the main thread";
    ASSERT_NE(StateOf(document).blockedCall, nullptr);
    EXPECT_EQ(StateOf(document).blockedCall->GetKind(), CallInMainThread::kBubbleEvent);
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return done; }, TestDeadline().count()));
    EXPECT_EQ(verdict, 0) << "the handler's false comes back to the caller";
    EXPECT_EQ(PageGlobal(document, "clicked"), "click");
}

// The document object's own handler: the end of the page's data, once parsed, runs it (its
// listeners and its handler property, with an Event of the type), and a thread off the main
// one carries it as its kind.
TEST_F(CarriedCalls, TheDocumentsReadyStateHandlerRunsWhenTheDataEndsAndIsCarriedAsItsOwnKind) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page,
                         "<script>var states = ''; var heard = 0;"
                         "document.onreadystatechange = function (e) { states += e.type + ';' };"
                         "document.addEventListener('readystatechange', function () { heard++ }, false);"
                         "</script><p>page</p>"));
    Document& document = page.GetDocument();
    EXPECT_EQ(PageGlobal(document, "states"), "readystatechange;") << "once, when the page's data ended";
    EXPECT_EQ(PageGlobal(document, "heard"), "1");

    ScriptBridge::SetMainThreadScriptCalls(document, true);
    bool done = false;
    StartThread([&] { document.InvokeDocumentHandler("onreadystatechange"); }, done);
    EXPECT_FALSE(done) << "the call waits for the main thread";
    ASSERT_NE(StateOf(document).blockedCall, nullptr);
    EXPECT_EQ(StateOf(document).blockedCall->GetKind(), CallInMainThread::kInvokeDocumentHandler);
    EXPECT_EQ(PageGlobal(document, "heard"), "1");
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return done; }, TestDeadline().count()));
    EXPECT_EQ(PageGlobal(document, "states"), "readystatechange;readystatechange;");
    EXPECT_EQ(PageGlobal(document, "heard"), "2");
}
