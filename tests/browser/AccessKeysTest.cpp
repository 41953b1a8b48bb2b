// Access keys in the page view: Control and a character activate the first element whose
// accesskey attribute starts with it, as a click from the keyboard.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/page/BrowserArea.h"
#include "document/controller/AccessKeys.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/tree/Node.h"
#include "tests/support/BrowserUI.h"

namespace access_keys_test {

class AccessKeysTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        OpenArea(400, 300);
        for (const char* name : {"b.html", "second-b.html", "u.html"}) Write(name, "<p>" + std::string(name) + "</p>");
        // Two elements share the key b: the first wins. The third's key is a small u with
        // diaeresis, sent as Control-].
        mArea->Open(CURL(Write("page.html",
                               "<html><body><p><a href=\"b.html\" accesskey=\"b\">B</a></p>"
                               "<p><a href=\"second-b.html\" accesskey=\"B\">second B</a></p>"
                               "<p><a href=\"u.html\" accesskey=\"&#252;\">U</a></p></body></html>")
                             .c_str()));
        ASSERT_TRUE(Shows("page.html"));
    }
    // Waits until the page shown is the named file, or 60 seconds have passed.
    bool Shows(const std::string& name) {
        return WaitUntil([&] { return Address().ends_with("/" + name) && mArea->GetDocument()->IsLoadComplete(); });
    }
};

TEST_F(AccessKeysTest, ControlAndTheKeyFollowTheFirstLinkWithIt) {
    Key(mWindow, 'b', kControlKeyMask);
    RunPending();
    EXPECT_TRUE(Shows("b.html")) << Address();
}

// Where Ctrl is the accelerator the display sends it as Control and Command together.
TEST_F(AccessKeysTest, CtrlSentWithTheAcceleratorIsAnAccessKeyToo) {
    Key(mWindow, 'b', kControlKeyMask | kCmdKeyMask);
    RunPending();
    EXPECT_TRUE(Shows("b.html")) << Address();
}

TEST_F(AccessKeysTest, ControlBracketMatchesTheUmlautKey) {
    Key(mWindow, ']', kControlKeyMask);
    RunPending();
    EXPECT_TRUE(Shows("u.html")) << Address();
}

TEST_F(AccessKeysTest, KeysWithoutControlOrWithoutAnElementActivateNothing) {
    const std::string page = Address();
    Key(mWindow, 'b');
    Key(mWindow, 'x', kControlKeyMask);
    RunPending();
    for (int i = 0; i < 200; ++i) mApp->ProcessNextEvent();
    EXPECT_EQ(Address(), page);
    EXPECT_EQ(AccessKeys::FindElement(*mArea->GetDocument(), 0), nullptr);
}

// A text field hands its Control keys to the page delayed: the element acts on the page's next
// heartbeat, after the field's own key handling, not inside the call.
TEST_F(AccessKeysTest, ADelayedAccessKeyActsOnThePagesNextHeartbeat) {
    Document* page = mArea->GetDocument();
    page->HandleAccessKeyDelayed(u'B');
    EXPECT_TRUE(Address().ends_with("/page.html"));
    EXPECT_TRUE(Shows("b.html")) << Address();
}

TEST(AccessKeyCharacterTest, ControlCodesBecomeTheirLettersAndOtherCodesStay) {
    EXPECT_EQ(AccessKeys::KeyCharacter(1), u'A');
    EXPECT_EQ(AccessKeys::KeyCharacter(0x1D), u']');
    EXPECT_EQ(AccessKeys::KeyCharacter(u'7'), u'7');
    EXPECT_EQ(AccessKeys::KeyCharacter(u'b'), u'b');
}

// Control makes an access key; Command may come with it, as the Ctrl key sends both where it is
// the accelerator; Shift or Option make it some other key.
TEST(AccessKeyCharacterTest, ControlWithOrWithoutCommandTypesAnAccessKey) {
    const std::pair<EventModifiers, bool> cases[] = {
        {controlKey, true},          {controlKey | cmdKey, true}, {controlKey | shiftKey, false},
        {controlKey | optionKey, false}, {cmdKey, false},             {0, false},
    };
    for (const auto& [modifiers, accessKey] : cases) {
        SCOPED_TRACE(modifiers);
        EXPECT_EQ(AccessKeys::IsAccessKeyEvent(modifiers), accessKey);
    }
}

}  // namespace access_keys_test
