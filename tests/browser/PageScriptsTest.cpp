// Page scripts in a page area on the headless display, with the browser's real text editor
// and frames: focus(), select() and blur() of text fields move the keyboard and the
// selection as the user would, and a frame element gives the window and document of the page
// it shows (the document only to a script of the same site).

#include <gtest/gtest.h>

#include <string>

#include "browser/fields/FormTextEditor.h"
#include "browser/page/BrowserArea.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/forms/NodeFormElement.h"
#include "platform/framework/LCommander.h"
#include "platform/text/UTF.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/LoopbackTCP.h"

namespace {

class PageScripts : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        ScriptBridge::Install(true);
        InstallFormTextEditor(true);
        OpenArea(500, 400);
    }
    void TearDown() override {
        CloseArea();
        InstallFormTextEditor(false);
        ScriptBridge::Install(false);
        PageAreaTest::TearDown();
    }

    // Opens the page and waits until it and its frames are loaded and laid out.
    void OpenPage(const std::string& url) {
        const std::string expected = CURL(url.c_str()).GetURL();
        mArea->Open(CURL(url.c_str()));
        ASSERT_TRUE(WaitUntil([&] {
            Document* document = mArea->GetDocument();
            return Address() == expected && !mArea->IsBusy() && document->IsLoadComplete() && !document->IsBusy() &&
                   !document->IsLayoutPending();
        })) << url;
    }

    // What a script of the page gives back, as text ("threw" and the error's name when it threw).
    std::string RunInPage(const std::string& body) {
        std::u16string result;
        const std::string call = "javascript:(function(){ try { return String((function(){" + body +
                                 "})()); } catch (e) { return 'threw ' + e.name; } })()";
        GetDocumentScripting().ResolveJavaScriptURL(*mArea->GetDocument(), call.c_str(), result);
        return UTF16ToUTF8(result);
    }

    NodeFormElement* FieldWithID(const char* id) {
        Document& page = *mArea->GetDocument();
        NodeIterator walk(page.GetRootNode(), nullptr);
        for (Node* n = page.GetRootNode(); n != nullptr; n = walk.GetNext()) {
            const UniChar* own = n->IsElement() && n->IsFormElement() ? n->GetIDAttribute() : nullptr;
            if (own != nullptr && UTF16ToUTF8(reinterpret_cast<const char16_t*>(own)) == id)
                return static_cast<NodeFormElement*>(n);
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(PageScripts, FocusSelectAndBlurMoveTheKeyboardAndTheSelection) {
    OpenPage(Write("fields.html",
                   "<html><body><input id=a value=one><input id=b value=two>"
                   "<input id=h type=hidden value=x></body></html>"));
    NodeFormElement* second = FieldWithID("b");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetTextField(), nullptr);
    EXPECT_EQ(RunInPage("document.getElementById('b').focus(); return document.activeElement.id"), "b");
    EXPECT_EQ(LCommander::GetTarget(), second);
    EXPECT_FALSE(second->GetTextField()->HasSelection());
    RunInPage("document.getElementById('b').select()");
    EXPECT_TRUE(second->GetTextField()->HasSelection());
    // A field without the focus keeps it where it is; the one with it gives it back to the page.
    RunInPage("document.getElementById('a').blur()");
    EXPECT_EQ(LCommander::GetTarget(), second);
    RunInPage("document.getElementById('b').blur()");
    EXPECT_NE(LCommander::GetTarget(), second);
    // A control without a text field takes no keyboard.
    LCommander* before = LCommander::GetTarget();
    RunInPage("document.getElementById('h').focus()");
    EXPECT_EQ(LCommander::GetTarget(), before);
}

TEST_F(PageScripts, AFrameElementGivesTheWindowAndTheDocumentItShows) {
    ServeOverHTTP();  // the frameset and its first frame: one origin, which local files are not
    Write("inner.html", "<html><body><p id=p>inside</p><script>var secret = 'kept';</script></body></html>");
    const std::string body = "<html><body><p id=r>remote</p></body></html>";
    ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body},
                          true);
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/r.html";
    OpenPage(Write("frames.html",
                   "<html><frameset cols='50%,50%'><frame id=f name=left src='inner.html'>"
                   "<frame id=g src='" +
                       remote + "'></frameset></html>"));
    EXPECT_EQ(RunInPage("var f = document.getElementById('f');"
                        " return [f.contentWindow === left, f.contentWindow === frames[0], f.contentWindow.secret,"
                        " f.contentDocument.getElementById('p').innerHTML, f.contentDocument === left.document,"
                        " f.readyState, document.readyState].join()"),
              "true,true,kept,inside,true,complete,complete");
    // A page of another origin: its window is reached, its document is not.
    EXPECT_EQ(RunInPage("return document.getElementById('g').contentWindow === frames[1]"), "true");
    EXPECT_EQ(RunInPage("return document.getElementById('g').contentDocument"), "threw RuntimeError");
}
