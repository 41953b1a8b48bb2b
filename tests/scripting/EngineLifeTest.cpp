// The engine of a page's window through the page's life: made with the document, rebound to
// each new page (the window object kept, its world built anew), closed with the document and
// then collected.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/ZephTypeString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

bool Listed(Zeph* engine) {
    for (Zeph* e = ZephControl::ctrlList; e; e = e->nextEngine)
        if (e == engine) return true;
    return false;
}

// A global of the page's window as a string ("" when it is not a string).
std::string Global(Zeph* engine, const char* name) {
    ZephValue value = engine->globalObject->Get(name);
    if (!value || value->getType() != zeString) return {};
    ZephTypeString* text = value.asString();
    return std::string(text->getUnicode(), text->getUnicode() + text->getLength());
}

}  // namespace

class EngineLife : public ScriptPageTest {};

TEST_F(EngineLife, OpensRebindsAndClosesWithThePage) {
    auto page = std::make_unique<HeadlessPage>(400, 300);
    Document& document = page->GetDocument();
    Zeph* engine = document.GetEngine();
    ASSERT_NE(engine, nullptr) << "a page of the browser gets a window engine";
    ZephTypeObject* window = engine->globalObject;

    struct Step {
        const char* what;
        const char* html;
        const char* kept;     // a global the page's own script sets
        const char* dropped;  // a global of the page before, gone with it
    };
    const Step steps[] = {
        {"open", "<script>var first = 'one';</script><p>1</p>", "first", nullptr},
        {"rebind", "<script>var second = 'two';</script><p>2</p>", "second", "first"},
        {"rebind again", "<p>3</p><script>var third = 'three';</script>", "third", "second"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(LoadHTML(*page, step.html));
        EXPECT_EQ(document.GetEngine(), engine) << "one engine per window";
        EXPECT_EQ(engine->globalObject, window) << "the window keeps its identity";
        EXPECT_EQ(engine->getDocumentID(), document.GetDocumentID());
        EXPECT_FALSE(Global(engine, step.kept).empty()) << "the page's script ran in its window";
        if (step.dropped) {
            EXPECT_EQ(engine->globalObject->findProperty(step.dropped), nullptr);
        }
        EXPECT_NE(engine->getDocument()->getType(), zeNull) << "the world has the page's document";
    }

    // A rebound engine runs script text of the browser too.
    engine->Call("var late = typeof document.write;", 0, 0, nullptr);
    EXPECT_EQ(Global(engine, "late"), "function");

    page.reset();
    ASSERT_TRUE(Listed(engine)) << "closing leaves the engine to the collector";
    EXPECT_TRUE(engine->closing);
    EXPECT_FALSE(engine->gcRoot);
    EXPECT_EQ(engine->getDocumentID(), -1);
    ZephControl::GC(true);
    EXPECT_FALSE(Listed(engine)) << "nothing reaches a closed window: it is collected";
}

TEST_F(EngineLife, FramesGetEnginesOfTheirOwnUnderTheirPage) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>top</p>"));
    Document& top = page.GetDocument();
    Document frame(&page, &top);
    ASSERT_NE(frame.GetEngine(), nullptr);
    EXPECT_NE(frame.GetEngine(), top.GetEngine());
    EXPECT_EQ(frame.GetEngine()->getDocumentID(), frame.GetDocumentID());
}

TEST_F(EngineLife, ADocumentThatIsGoneIsNoLongerFoundByItsID) {
    // Messages between windows are routed by document id: a frame gone must not be found.
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>top</p>"));
    long id = 0;
    {
        Document frame(&page, &page.GetDocument());
        id = frame.GetDocumentID();
        EXPECT_EQ(Document::FindDocumentWithID(id), &frame);
    }
    EXPECT_EQ(Document::FindDocumentWithID(id), nullptr);
    EXPECT_EQ(Document::FindDocumentWithID(page.GetDocument().GetDocumentID()), &page.GetDocument());
}
