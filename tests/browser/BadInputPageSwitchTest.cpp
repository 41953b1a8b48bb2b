// A page view whose page is replaced again and again: unreachable addresses (each shows the
// error page, which has a float), reloads of them, and pages with floats of their own. The
// document's registries must hold only nodes of the page shown: one that kept a node of the
// page before read freed memory at the next layout (the sanitizer build reports it).

#include "browser/page/BrowserArea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_set>

#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "net/url/CURL.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/Deadline.h"

namespace {

class BadInputPageSwitch : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        OpenArea(600, 400);
        // The first page keeps the document id the area started with; every later page takes
        // a new one, which tells the loop below that the new page has begun.
        Settle([&] { mArea->Open(CURL(Write("start.html", "<p>start").c_str())); }, false);
    }
    // Runs the loop until the page view has begun a new page and that page has loaded and
    // been laid out.
    void Settle(const std::function<void()>& start, bool newID = true) {
        Document& document = *mArea->GetDocument();
        const long before = document.GetDocumentID();
        start();
        const auto limit = TestDeadlineFromNow();
        do {
            mApp->ProcessNextEvent();
        } while (((newID && document.GetDocumentID() == before) || !document.IsLoadComplete() || document.IsLoading() ||
                  document.IsParsing() || document.IsLayoutPending()) &&
                 std::chrono::steady_clock::now() < limit);
        if (newID) {
            ASSERT_NE(document.GetDocumentID(), before);
        }
        ASSERT_TRUE(document.IsLoadComplete());
        mWindow->UpdatePort();
    }
    void Open(const std::string& url) {
        Settle([&] { mArea->Open(CURL(url.c_str())); });
    }

    // Every float the registry holds is a floating node of the page shown, and every
    // floating node of that page that was laid out is held once.
    void ExpectRegistryOfThisPage(const char* step) {
        Document& document = *mArea->GetDocument();
        std::unordered_set<const Node*> nodes;
        int floating = 0;
        if (Node* root = document.GetRootNode()) {
            NodeIterator walk(root, nullptr);
            for (Node* n = root; n; n = walk.GetNext()) {
                nodes.insert(n);
                const LayoutObject* box = LayoutObject::Of(n);
                if (box && box->IsFloating() && box->IsLayouted()) ++floating;
            }
        }
        const FloatRegistry& floats = document.GetFloatRegistry();
        for (int32_t i = 0; i < floats.GetCount(); ++i)
            EXPECT_TRUE(nodes.count(floats.GetRecord(i).floatNode))
                << step << ": record " << i << " is not of this page";
        EXPECT_EQ(floats.GetCount(), floating) << step;
        mFloatsSeen += floats.GetCount();
    }

    int mFloatsSeen = 0;
};

TEST_F(BadInputPageSwitch, ErrorPagesReloadsAndPagesWithFloatsKeepOnlyTheirOwnFloats) {
    const RefusingPort refusing, refusingToo;
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/";
    const std::string refusedToo = "http://127.0.0.1:" + std::to_string(refusingToo.Port()) + "/other";
    std::string floats = "<html><body>";
    for (int i = 0; i < 40; ++i) floats += "<div style='float:left;width:30px;height:20px'>f</div>";
    floats += "<p style='clear:both'>after</p></body></html>";
    const std::string withFloats = Write("floats.html", floats);

    Open(refused);
    ExpectRegistryOfThisPage("first error page");
    Settle([&] { mArea->Reload(false); });
    ExpectRegistryOfThisPage("reloaded error page");
    Open(refusedToo);
    ExpectRegistryOfThisPage("second error page");
    Open(withFloats);
    ExpectRegistryOfThisPage("page with floats");
    Settle([&] { mArea->Reload(false); });
    ExpectRegistryOfThisPage("reloaded page with floats");
    Open(refused);
    ExpectRegistryOfThisPage("error page after floats");
    Open(withFloats);
    ExpectRegistryOfThisPage("floats after the error page");
    EXPECT_EQ(mArea->GetDocument()->GetFloatRegistry().GetCount(), 40);
    // The pages did have floats for the registry to keep or lose.
    EXPECT_GT(mFloatsSeen, 40);
}

}  // namespace
