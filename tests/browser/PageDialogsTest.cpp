// The prompts of pages, scripts and the network, answered by a scripted user on the headless
// display: what each dialog shows, and what the answers change.

#include "browser/dialogs/Dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser/controls/ControlClasses.h"
#include "browser/window/WindowTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LPane.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"

namespace {

// The user: when a dialog comes to the front, looks at it and answers it.
class User : public LPeriodical {
public:
    using Answer = std::function<void(LWindow&)>;
    // The user starts watching as soon as it is built, so a test has to create it before the
    // Dialog call, which returns only after the answer.
    explicit User(Answer inAnswer) : mAnswer(std::move(inAnswer)) { StartRepeating(); }
    // Counts the windows handed to the answer, so a test can check that exactly one dialog came
    // up.
    int seen = 0;
    void SpendTime(const EventRecord&) override {
        LWindow* front = LWindow::GetFrontWindow();
        // Idle time comes again and again while a dialog waits. Without the comparison with mLast
        // the same dialog would be answered repeatedly, and keys would be posted twice.
        if (front == nullptr || front->GetPaneID() <= 0 || front->GetDisplayWindow() == mLast) return;
        // Noted before the answer runs, so a nested SpendTime call from inside the answer would
        // skip this window.
        mLast = front->GetDisplayWindow();
        ++seen;
        mAnswer(*front);
    }

private:
    Answer mAnswer;
    uint32_t mLast = 0;
};

std::string Text(LWindow& w, PaneIDT id) { return WindowTools::GetText(&w, id); }

// A missing pane counts as hidden, so a false result alone does not prove that the pane exists.
// Enabled treats a missing pane the same way.
bool Visible(LWindow& w, PaneIDT id) {
    LPane* pane = w.FindPaneByID(id);
    return pane != nullptr && pane->IsVisible();
}

bool Enabled(LWindow& w, PaneIDT id) {
    LPane* pane = w.FindPaneByID(id);
    return pane != nullptr && pane->IsEnabled();
}

// Expected texts are read from the string lists at run time, so rewording a string does not break
// these tests.
std::string Indexed(SInt16 list, SInt16 index) {
    std::string text;
    GetIndexedString(list, index, text);
    return text;
}

// Turns a Pascal string into a std::string: the first byte is the length and the text follows. The
// bytes 3, 'a', 'b', 'c' give "abc", and a zeroed Str255 gives an empty string.
std::string P(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

class PageDialogsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        // These settings are static and outlive a test. They are kept here and put back in
        // TearDown, because dialogs answered with OK write to them.
        mSavedCookies = Preferences::sCookies;
        mSavedAuthSave = Preferences::sInternetAuthSave;
        mSavedOffline = Preferences::sOfflineMode;
        mSavedIgnore = Preferences::sCookieIgnoreExpire;
    }
    void TearDown() override {
        Preferences::sCookies = mSavedCookies;
        Preferences::sInternetAuthSave = mSavedAuthSave;
        Preferences::sOfflineMode = mSavedOffline;
        Preferences::sCookieIgnoreExpire = mSavedIgnore;
        // The kiosk test installs a host that lives on its own stack, so the pointer is cleared
        // before another test starts.
        SetOnlineToolsHost(nullptr);
        HeadlessUITest::TearDown();
    }

    // A click in the middle of a pane of the dialog.
    void ClickPane(LWindow& w, PaneIDT id) {
        LPane* pane = w.FindPaneByID(id);
        // A failed ASSERT leaves only this helper, not the test: the answer that called it goes on
        // with its next step.
        ASSERT_NE(pane, nullptr) << id;
        Rect frame{};
        pane->CalcPortFrameRect(frame);
        // Point takes the vertical value first. A frame with top 20, bottom 40, left 100 and right
        // 160 is clicked at {30, 130}.
        mDisplay->PostClick(w.GetDisplayWindow(),
                            Point{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2});
    }
    void Press(LWindow& w, int32_t key) { mDisplay->PostKey(w.GetDisplayWindow(), key); }

    TemporaryProfile mProfile;  // some answers save the settings
    PrefsCookie mSavedCookies;
    UInt8 mSavedAuthSave = 0;
    UInt8 mSavedOffline = 0;
    UInt8 mSavedIgnore = 0;
};

TEST_F(PageDialogsTest, ScriptAlertAndConfirmShowHostMessageAndTheirButtons) {
    // Longer than the 255 characters a Pascal string can hold, which is where the last case
    // expects the cut.
    const std::string longMessage(300, 'x');
    struct Case {
        const char* name;
        bool confirm;
        std::string message;
        int32_t key;
        std::string shown;
        bool cancelVisible;
        MessageT result;
    };
    // The alert has no visible Cancel button, so Escape answers msg_OK there, while the same key
    // on a confirm gives msg_Cancel. Line feeds are expected back as carriage returns.
    const Case cases[] = {
        {"alert with line feeds, Escape", false, "one\ntwo", kKeyEscape, "one\rtwo", false, msg_OK},
        {"confirm, Escape cancels", true, "Sure?", kKeyEscape, "Sure?", true, msg_Cancel},
        {"confirm, Return agrees", true, "Sure?", kKeyReturn, "Sure?", true, msg_OK},
        {"long alert is cut", false, longMessage, kKeyReturn, std::string(255, 'x'), false, msg_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title, shown;
        // Starts as the opposite of the expected value, so the check below fails if the user never
        // saw a dialog.
        bool cancelVisible = !c.cancelVisible;
        User user([&](LWindow& w) {
            EXPECT_EQ(w.GetPaneID(), 197);
            title = Text(w, 10);
            shown = Text(w, 2);
            cancelVisible = Visible(w, 3);
            Press(w, c.key);
        });
        // The user answers during this call, so title, shown and cancelVisible are filled only
        // once it has returned.
        EXPECT_EQ(Dialog::ScriptAlert(c.confirm, "example.org", c.message.c_str(), nullptr), c.result);
        EXPECT_EQ(user.seen, 1);
        EXPECT_EQ(title, Indexed(129, 70) + "example.org" + Indexed(129, 71));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(cancelVisible, c.cancelVisible);
    }
}

TEST_F(PageDialogsTest, ScriptPromptAnswersTheTypedTextOnlyOnOK) {
    Str255 answer;
    // The buffer works both ways: it brings the default text in and carries the typed text out.
    PStrCopy(answer, "default");
    std::string shownAnswer;
    {
        User user([&](LWindow& w) {
            shownAnswer = Text(w, 4);
            mDisplay->PostText(w.GetDisplayWindow(), "typed é");  // replaces the selected default
            Press(w, kKeyReturn);
        });
        EXPECT_EQ(Dialog::ScriptPrompt("host", "Name?", answer, nullptr), msg_OK);
    }
    EXPECT_EQ(shownAnswer, "default");
    EXPECT_EQ(P(answer), "typed é");
    {
        User user([&](LWindow& w) {
            mDisplay->PostText(w.GetDisplayWindow(), "ignored");
            Press(w, kKeyEscape);
        });
        EXPECT_EQ(Dialog::ScriptPrompt("host", "Name?", answer, nullptr), msg_Cancel);
    }
    // The text typed before Escape must not reach the buffer, which still holds the answer of the
    // first prompt.
    EXPECT_EQ(P(answer), "typed é");
}

TEST_F(PageDialogsTest, CloseWindowQuestionCutsTheNameAndAbortOffersThreeAnswers) {
    Str255 name;
    PStrCopy(name, std::string(40, 'w').c_str());
    std::string caption;
    {
        User user([&](LWindow& w) {
            caption = Text(w, 2);
            ClickPane(w, 1);
        });
        EXPECT_EQ(Dialog::ScriptCloseWindow(name, nullptr), msg_OK);
    }
    // The caller's own buffer is shortened: 40 characters go in and 35 are left after the call.
    EXPECT_EQ(P(name), std::string(35, 'w'));
    EXPECT_NE(caption.find("“" + std::string(35, 'w') + "”"), std::string::npos) << caption;
    // The name has no '$' in it, so one found here would be left over from the caption's own text.
    EXPECT_EQ(caption.find('$'), std::string::npos);

    // The fixture does not keep this setting, so the test restores it itself. The EXPECT checks in
    // between do not leave the test when they fail.
    const UInt16 savedTimeout = Preferences::sJScriptTimeout;
    Preferences::sJScriptTimeout = 42;
    for (PaneIDT button : {1, 2, 3}) {
        SCOPED_TRACE(button);
        User user([&](LWindow& w) {
            caption = Text(w, 4);
            ClickPane(w, button);
        });
        // The first two buttons answer with the usual messages, the third with its own pane
        // number, 3.
        EXPECT_EQ(Dialog::ScriptAbort(nullptr), button == 1 ? msg_OK : button == 2 ? msg_Cancel : MessageT(3));
        EXPECT_NE(caption.find("42"), std::string::npos) << caption;
    }
    Preferences::sJScriptTimeout = savedTimeout;
}

TEST_F(PageDialogsTest, NetworkErrorShowsItsTextOnceAndNothingForCodeZero) {
    int seen = 0;
    std::string shown;
    User user([&](LWindow& w) {
        ++seen;
        shown = Text(w, 2);
        Press(w, kKeyReturn);
    });
    // Code 0 returns msg_Cancel without opening a window, so the user is never called and seen
    // stays 0.
    EXPECT_EQ(Dialog::NetError(0, "http://a/", nullptr), msg_Cancel);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(Dialog::NetError(4, "http://refused.test/", nullptr), msg_OK);
    EXPECT_EQ(seen, 1);
    std::string expected = Indexed(144, 4);
    // The '@' in the string marks where the address goes. If the string had none, find would
    // return npos and replace would throw.
    expected.replace(expected.find('@'), 1, "http://refused.test/");
    EXPECT_EQ(shown, expected);
    // The detail may also be a number, which is shown in decimal digits.
    EXPECT_EQ(Dialog::NetError(7, 12345L, nullptr), msg_OK);
    EXPECT_NE(shown.find("12345"), std::string::npos);

    // A second error while the alert is open is not shown.
    LWindow* open = WindowTools::Open(174, nullptr);
    // This window plays the alert that is still open. No dialog call owns it, so the test deletes
    // it at the end.
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Dialog::NetError(4, "http://again/", nullptr), msg_Cancel);
    delete open;
}

TEST_F(PageDialogsTest, AuthenticateReadsNameAndPasswordAndTheSaveChoice) {
    // Starting at 0 shows that the 1 checked later comes from the ticked save box.
    Preferences::sInternetAuthSave = 0;
    Str255 user{}, password{};
    bool save = false;
    std::string address, realm;
    {
        User u([&](LWindow& w) {
            address = Text(w, 3);
            realm = Text(w, 4);
            mDisplay->PostText(w.GetDisplayWindow(), "alice");  // the name field has the focus
            // Typed text goes to the field with the focus, so the password field has to be clicked
            // before its text is posted.
            ClickPane(w, 6);
            mDisplay->PostText(w.GetDisplayWindow(), "s3cret");
            ClickPane(w, 7);
            Press(w, kKeyReturn);
        });
        EXPECT_EQ(Dialog::Authenticate("http://h.test/x", "Private", user, password, save, nullptr), msg_OK);
    }
    EXPECT_EQ(address, "http://h.test/x");
    EXPECT_EQ(realm, "Private");
    EXPECT_EQ(P(user), "alice");
    EXPECT_EQ(P(password), "s3cret");
    EXPECT_TRUE(save);
    EXPECT_EQ(Preferences::sInternetAuthSave, 1);

    Str255 other{};
    PStrCopy(other, "unchanged");
    {
        User u([&](LWindow& w) { Press(w, kKeyEscape); });
        EXPECT_EQ(Dialog::Authenticate("http://h.test/x", "Private", other, password, save, nullptr), msg_Cancel);
    }
    // Cancel must leave the caller's name alone, even though the buffer was passed for writing.
    EXPECT_EQ(P(other), "unchanged");
}

TEST_F(PageDialogsTest, EditAuthTakesThePortFromTheHostField) {
    struct Case {
        const char* typedHost;
        const char* host;
        UInt16 port;
    };
    for (const Case& c : {Case{"proxy.test:8080", "proxy.test", 8080}, Case{"plain.test", "plain.test", 0}}) {
        SCOPED_TRACE(c.typedHost);
        Str255 host, realm, user, password;
        PStrCopy(host, "old.test");
        PStrCopy(realm, "R");
        PStrCopy(user, "u");
        PStrCopy(password, "p");
        bool save = true;
        // Neither expected port is 81, so the 0 for "plain.test" proves that a host typed without
        // a port resets the old one.
        UInt16 port = 81;
        std::string shownHost;
        User u([&](LWindow& w) {
            shownHost = Text(w, 3);
            WindowTools::SetText(&w, 3, c.typedHost);
            Press(w, kKeyReturn);
        });
        EXPECT_EQ(Dialog::EditAuth(host, realm, user, password, save, port, nullptr), msg_OK);
        // Host and port are shown joined in one field. On OK the text is split again:
        // "proxy.test:8080" gives the host "proxy.test" and the port 8080.
        EXPECT_EQ(shownHost, "old.test:81");
        EXPECT_EQ(P(host), c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(P(user), "u");
        EXPECT_TRUE(save);
    }
}

TEST_F(PageDialogsTest, CookieDialogShowsTheCookieAndKeepsTheChosenModeAndSiteAnswer) {
    // A session cookie under mode 0: the "ask" position, the session text, no expiry box;
    // closed with OK it stores mode 2.
    Preferences::sCookies.mAcceptMode = 0;
    std::string expiry;
    // Each flag starts opposite to what is expected, so the checks fail if the dialog never
    // appears.
    bool expiryBoxEnabled = true, siteChoiceEnabled = false, warningShown = true;
    {
        User u([&](LWindow& w) {
            expiry = Text(w, 7);
            expiryBoxEnabled = Enabled(w, 16);
            siteChoiceEnabled = Enabled(w, 12);
            warningShown = Visible(w, 52);
            EXPECT_EQ(Text(w, 3), "id");
            EXPECT_EQ(Text(w, 5), ".example.org");
            EXPECT_EQ(WindowTools::GetValue(&w, 8), 1);
            ClickPane(w, 14);  // always refuse this site
            Press(w, kKeyReturn);
        });
        // An expiry of 0 marks a session cookie.
        EXPECT_EQ(Dialog::CookieAccept("id", "42", ".example.org", "/", 0, false, nullptr), msg_OK);
    }
    EXPECT_EQ(expiry, Indexed(129, 17));
    EXPECT_FALSE(expiryBoxEnabled);
    EXPECT_TRUE(siteChoiceEnabled);
    EXPECT_FALSE(warningShown);
    EXPECT_EQ(Preferences::sCookies.mAcceptMode, 2);
    EXPECT_EQ(Preferences::sCookieDomAccept, 2);

    // A distrusted domain: the warning texts, and Return refuses. Choosing "accept all"
    // switches the site choice off and is stored.
    bool siteChoiceAfter = true;
    {
        User u([&](LWindow& w) {
            // True only when pane 52 is visible and pane 50 is not, so one flag checks that the
            // two have changed places.
            warningShown = Visible(w, 52) && !Visible(w, 50);
            EXPECT_TRUE(Enabled(w, 16));
            ClickPane(w, 10);
            mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, w.GetDisplayWindow(), {}, 0, 0, kKeyReturn});
        });
        // This expiry does not fit in a signed 32-bit number, whose largest value is 2147483647.
        // The call answers msg_Cancel, yet the chosen mode is stored all the same.
        EXPECT_EQ(Dialog::CookieAccept("id", "42", ".other.test", "/", 3'000'000'000LL, true, nullptr), msg_Cancel);
        // The first dialog left 2 here, so a 0 now shows that choosing "accept all" cleared the
        // site answer.
        siteChoiceAfter = Preferences::sCookieDomAccept != 0;
    }
    EXPECT_TRUE(warningShown);
    EXPECT_FALSE(siteChoiceAfter);
    EXPECT_EQ(Preferences::sCookies.mAcceptMode, 4);
}

TEST_F(PageDialogsTest, OfflineDialogKeepsThePositionAndGoesOnline) {
    Preferences::sOfflineMode = 1;
    Preferences::sOfflineSetting = 1;
    SInt32 shownPosition = -1;
    User u([&](LWindow& w) {
        shownPosition = WindowTools::GetRadioGroup(&w, 3, 2);
        // Pane 3 is position 0 of the group, so this click moves the setting from 1 to 0, and OK
        // then ends offline mode as well.
        ClickPane(w, 3);
        Press(w, kKeyReturn);
    });
    EXPECT_EQ(Dialog::OfflineMode(nullptr), msg_OK);
    EXPECT_EQ(shownPosition, 1);
    EXPECT_EQ(Preferences::sOfflineSetting, 0);
    EXPECT_EQ(Preferences::sOfflineMode, 0);
}

TEST_F(PageDialogsTest, KioskModeShowsTheKioskVariants) {
    KioskHost kiosk;
    SetOnlineToolsHost(&kiosk);
    std::vector<PaneIDT> shown;
    // One user serves the four dialogs, noting the ID of each and closing it with Escape so that
    // the next call can run.
    User u([&](LWindow& w) {
        shown.push_back(w.GetPaneID());
        Press(w, kKeyEscape);
    });
    Str255 answer{};
    Str255 user{}, password{};
    bool save = false;
    Dialog::ScriptAlert(false, "h", "m", nullptr);
    Dialog::ScriptPrompt("h", "m", answer, nullptr);
    Dialog::Authenticate("u", "r", user, password, save, nullptr);
    Dialog::CookieAccept("n", "v", "d", "/", 0, false, nullptr);
    // Comparing the whole list checks the order and the number of dialogs too. An alert outside
    // kiosk mode has the ID 197, here it is 198.
    EXPECT_EQ(shown, (std::vector<PaneIDT>{198, 200, 190, 189}));
}

}  // namespace
