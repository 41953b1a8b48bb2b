// The Tab key in the running program on pages with frames: from the address and search fields
// it goes into the page, stops at each frame's document (whose keys then scroll it) and walks
// that document's form fields, the frames in the order of their elements, iframes as well,
// and after the last field of the last frame returns to the address field; Shift+Tab walks
// back through them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/tree/forms/NodeFormElement.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/text/UTF.h"
#include "tests/support/ProgramInProcess.h"

namespace frame_tab_walk_test {

class FrameTabWalkTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        Keep(Preferences::sTBURL) = 1;
    }
    std::string Write(const std::string& inName, const std::string& inText) {
        const std::string path = mProfile.GetPath() + "/" + inName;
        std::ofstream(path) << inText;
        return "file://" + path;
    }
    // Opens the page and waits until it and every frame in it have loaded, inDocuments in all.
    BrowserWindow* Show(const std::string& inURL, size_t inDocuments) {
        BrowserWindow* window = BrowserWindow::Open(CURL(inURL.c_str()), true);
        if (!window) return nullptr;
        window->Select();
        BrowserArea* tab = window->GetCurrentTab();
        const bool loaded = WaitFor([&] {
            Document* page = tab->GetDocument();
            if (!page || !page->IsLoadComplete() || page->IsLayoutPending()) return false;
            const std::vector<Document*> documents = tab->GetFocusDocuments();
            if (documents.size() != inDocuments) return false;
            for (Document* document : documents)
                if (!document->IsLoadComplete() || document->IsLayoutPending()) return false;
            return true;
        });
        EXPECT_TRUE(loaded) << inURL << " and its frames did not load";
        return window;
    }
    // Where the keys are: "location", "search", "page", "frame NAME" (the file a frame shows)
    // or a form field's name.
    std::string Where(BrowserWindow* inWindow) {
        LCommander* target = LCommander::GetTarget();
        for (PaneIDT id : {BrowserWindow::kLocationField, BrowserWindow::kNavLocationField})
            if (target == dynamic_cast<LCommander*>(inWindow->FindPaneByID(id))) return "location";
        for (PaneIDT id : {BrowserWindow::kSearchField, BrowserWindow::kNavSearchField})
            if (target == dynamic_cast<LCommander*>(inWindow->FindPaneByID(id))) return "search";
        BrowserArea* tab = inWindow->GetCurrentTab();
        if (target == tab) return "page";
        // A frame's view, or an iframe's page that a click gave the keys.
        for (Document* document : tab->GetFocusDocuments()) {
            if (document == tab->GetDocument() || target != tab->GetDocumentCommander(document)) continue;
            const char* url = document->GetURL();
            return "frame " + (url ? std::filesystem::path(url).filename().string() : std::string("?"));
        }
        if (auto* control = dynamic_cast<NodeFormElement*>(target)) {
            const UniChar* name = control->GetNameAttribute();
            return name ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(name)) : "(unnamed)";
        }
        return "elsewhere";
    }
    // Tab (Shift+Tab with inBack) once for each expected stop, from the address field.
    void Walk(BrowserWindow* inWindow, bool inBack, const std::vector<std::string>& inStops) {
        inWindow->SetTabFocus(false);
        ASSERT_EQ(Where(inWindow), "location");
        std::vector<std::string> reached;
        for (size_t i = 0; i < inStops.size(); ++i) {
            Key(inWindow, kKeyTab, inBack ? kShiftKeyMask : 0);
            ASSERT_TRUE(WaitFor([&] { return mDisplay->PendingEvents() == 0; }));
            reached.push_back(Where(inWindow));
        }
        EXPECT_EQ(reached, inStops);
    }
};

TEST_F(FrameTabWalkTest, TabWalksTheFieldsOfEachFrameInTurnAndBackOut) {
    Write("left.html", "<html><body><form><input name=\"l1\"><input name=\"l2\"></form></body></html>");
    Write("right.html", "<html><body><p>No field before</p><form><input name=\"r1\"></form></body></html>");
    // The frames' documents load in any order; the walk takes them as the frameset lists them.
    const std::string top = Write("top.html",
                                  "<html><frameset cols=\"50%,50%\"><frame src=\"left.html\">"
                                  "<frame src=\"right.html\"></frameset></html>");
    BrowserWindow* window = Show(top, 2);
    ASSERT_NE(window, nullptr);
    Walk(window, false,
         {"search", "frame left.html", "l1", "l2", "frame right.html", "r1", "location", "search", "frame left.html"});
    // Back: the search field comes before the page, as going forward; then the last frame
    // first, each from its last field.
    Walk(window, true, {"search", "frame right.html", "r1", "frame left.html", "l2", "l1", "location"});
    EXPECT_EQ(window->GetFocusState(), 1);
}

TEST_F(FrameTabWalkTest, TabGoesIntoAnIframeAfterThePagesOwnFields) {
    Write("inner.html", "<html><body><form><input name=\"i1\"><input name=\"i2\"></form></body></html>");
    const std::string outer = Write("outer.html",
                                    "<html><body><form><input name=\"o1\"></form>"
                                    "<iframe src=\"inner.html\" width=\"300\" height=\"100\"></iframe>"
                                    "<form><input name=\"o2\"></form></body></html>");
    BrowserWindow* window = Show(outer, 2);
    ASSERT_NE(window, nullptr);
    Walk(window, false, {"search", "page", "o1", "o2", "frame inner.html", "i1", "i2", "location"});
    Walk(window, true, {"search", "frame inner.html", "i2", "i1", "page", "o2", "o1", "location"});
}

}  // namespace frame_tab_walk_test
