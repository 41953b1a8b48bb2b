// The mail window in the running program: a mailto: link the program handles itself opens it
// filled from the URL (the body before the user's signature), the send button sends the mail
// to a real mail server on 127.0.0.1 (aiosmtpd) and the window closes; a server that cannot
// be reached leaves it open with the failure in its status line and the button as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CPPStarterApp.h"
#include "browser/mail/CEmailWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/Deadline.h"

namespace mail_window_test {

// Looked up afresh in each step instead of keeping a pointer, since the window may have closed and
// gone between two steps. Null therefore means either not open yet or closed again, depending on
// the step that asks.
CEmailWindow* FindMailWindow() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* mail = dynamic_cast<CEmailWindow*>(window)) return mail;
    return nullptr;
}

class MailWindowInTheProgram : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        // Lets go of the application object of the base fixture; the program is run later through
        // RunProgramSteps.
        mApp.reset();
        mSavedProtocol = Preferences::sProtocolMAILTO;
        // The address and the host are plain char pointers. The pointers themselves are saved, not
        // their text, so a test can aim the settings at its own buffers.
        mSavedAddress = Preferences::sEmailAddress;
        mSavedHost = Preferences::sSMTPHost;
        mSavedFormMail = Preferences::sSecureFormMail;
        Preferences::sProtocolMAILTO = 1;  // the program opens mailto: links itself
        if (const char* home = std::getenv("HOME")) mSavedHome = home;
        // HOME points into the temporary profile, so the signature read is the one written below
        // and not that of whoever runs the tests. Its two lines turn up again in the expected
        // message body.
        setenv("HOME", mProfile.GetPath().c_str(), 1);
        std::ofstream(mProfile.GetPath() + "/.signature") << "Jo\nexample.org\n";
    }
    // Runs after the test's local buffers are gone, when the address and host settings still point
    // at them. They are put back before the base fixture tears down, so nothing there can read the
    // dead text.
    void TearDown() override {
        Preferences::sProtocolMAILTO = mSavedProtocol;
        Preferences::sEmailAddress = mSavedAddress;
        Preferences::sSMTPHost = mSavedHost;
        Preferences::sSecureFormMail = mSavedFormMail;
        setenv("HOME", mSavedHome.c_str(), 1);
        HeadlessUITest::TearDown();
    }
    // Loads a small page to give the program a browser window, then runs the steps in order. A
    // step that returns false is tried again, one that returns true hands over to the next, and
    // the deadline bounds the whole run.
    void RunProgram(std::vector<std::function<bool()>> inSteps) {
        const std::string page = mProfile.GetPath() + "/page.html";
        std::ofstream(page) << "<title>Page</title><p>mail</p>";
        RunProgramSteps(*mEvents, "file://" + page, std::move(inSteps), TestDeadline());
    }
    // Reads the first mail the test server stored. Binary mode keeps the \r\n line ends that the
    // checks look for; a file that does not exist gives an empty string.
    static std::string Received(const std::string& inFolder) {
        std::ifstream in(inFolder + "/1.eml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TemporaryProfile mProfile;
    UInt8 mSavedProtocol = 0;
    UInt8 mSavedFormMail = 1;
    char* mSavedAddress = nullptr;
    char* mSavedHost = nullptr;
    std::string mSavedHome;
};

TEST_F(MailWindowInTheProgram, AMailtoLinkOpensTheFilledWindowWhichSendsAndCloses) {
    const std::string folder = mProfile.GetPath() + "/mail";
    std::filesystem::create_directories(folder);
    LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/smtp_server.py", folder});
    ASSERT_NE(server.Port(), 0) << "the mail server did not start (python3-aiosmtpd)";
    char address[] = "me@example.org";
    // Not const, because the setting takes a writable char pointer from data(). The string must
    // stay alive and unchanged until the mail has gone.
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    Preferences::sEmailAddress = address;
    Preferences::sSMTPHost = host.data();
    std::string to, subject, cc, bcc, body, mail;
    RunProgram({
        [&] { return BrowserWindow::GetTopBrowser() != nullptr; },
        // What a click on the link does: the URL goes to the loader.
        [&] {
            // The URL mixes the cases worth checking: escaped spaces, a field name in capitals
            // (BCC), and no cc at all, which must leave that field empty. The cast gives the null
            // listener a type, so that the call can pick its overload.
            GlobalDownloadManager::Add(
                "mailto:friend@example.org?subject=Hello%20there&BCC=hidden@example.org&body=Dear%20friend,", nullptr,
                static_cast<LListener*>(nullptr));
            return true;
        },
        [&] {
            CEmailWindow* window = FindMailWindow();
            if (window == nullptr) return false;
            // The fields are copied out before Send, because a successful send closes the window
            // and the next step waits for just that.
            to = WindowTools::GetText(window, CEmailWindow::kToField);
            subject = WindowTools::GetText(window, CEmailWindow::kSubjectField);
            cc = WindowTools::GetText(window, CEmailWindow::kCcField);
            bcc = WindowTools::GetText(window, CEmailWindow::kBccField);
            body = WindowTools::GetText(window, CEmailWindow::kBodyField);
            window->ListenToMessage(CEmailWindow::msg_Send, nullptr);  // the send button
            return true;
        },
        [&] { return FindMailWindow() == nullptr; },
    });
    EXPECT_EQ(to, "friend@example.org");
    EXPECT_EQ(subject, "Hello there");
    EXPECT_EQ(cc, "");
    EXPECT_EQ(bcc, "hidden@example.org");
    // The window separates lines with a lone \r. "Dear friend," is followed by the "-- " line and
    // then the signature, whose \n became \r and whose last line end was dropped.
    EXPECT_EQ(body, "Dear friend,\r-- \rJo\rexample.org");
    // The window can be gone before the server's file is there, so this waits for it: 6000 rounds
    // of 10 ms, at most about a minute. If it never comes, the checks below fail on an empty text.
    for (int i = 0; i < 6000 && !std::filesystem::exists(folder + "/1.eml"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mail = Received(folder);
    // rfind with position 0 matches at the very start or not at all, so 0 means the text begins
    // with these lines. The hidden recipient has to be named here, or the server would not deliver
    // to it.
    EXPECT_EQ(
        mail.rfind("MAIL FROM: me@example.org\r\nRCPT TO: friend@example.org\r\nRCPT TO: hidden@example.org\r\n", 0),
        0u)
        << mail;
    EXPECT_NE(mail.find("\r\nSubject: Hello there\r\n"), std::string::npos) << mail;
    // The search starts at the first empty line, past the RCPT TO line where the hidden address
    // belongs. Below that point it would be shown to the other recipient. The next check proves
    // that there is an empty line to start from.
    EXPECT_EQ(mail.find("hidden@example.org", mail.find("\r\n\r\n")), std::string::npos) << mail;
    // The same body as in the window, now with \r\n line ends as mail requires.
    EXPECT_NE(mail.find("\r\n\r\nDear friend,\r\n-- \r\nJo\r\nexample.org\r\n"), std::string::npos) << mail;
}

TEST_F(MailWindowInTheProgram, AServerThatCannotBeReachedLeavesTheWindowOpenWithTheFailure) {
    // Held for the whole test, so the port number in the host setting stays the one that refuses.
    const RefusingPort refusing;
    char address[] = "me@example.org";
    std::string host = "127.0.0.1:" + std::to_string(refusing.Port());
    Preferences::sEmailAddress = address;
    Preferences::sSMTPHost = host.data();
    std::string status, button, title;
    bool open = false;
    RunProgram({
        [&] { return BrowserWindow::GetTopBrowser() != nullptr; },
        [&] {
            GlobalDownloadManager::Add("mailto:friend@example.org", nullptr, static_cast<LListener*>(nullptr));
            return true;
        },
        [&] {
            CEmailWindow* window = FindMailWindow();
            if (window == nullptr) return false;
            // The button's title is noted before sending, to compare with the one it has after the
            // failure.
            title = WindowTools::GetText(window, CEmailWindow::kSendButton);
            window->ListenToMessage(CEmailWindow::msg_Send, nullptr);
            return true;
        },
        [&] {
            CEmailWindow* window = FindMailWindow();
            // A window that has gone ends the run at once, with open still false, rather than
            // waiting for the deadline. One that is still sending returns false and is looked at
            // again. An idle one falls through to be read.
            if (window == nullptr || window->IsSending()) return window == nullptr;
            open = true;
            status = window->GetStatusText();
            button = WindowTools::GetText(window, CEmailWindow::kSendButton);
            return true;
        },
    });
    EXPECT_TRUE(open);
    EXPECT_NE(status.find("could not be reached"), std::string::npos) << status;
    EXPECT_EQ(button, title);
}

// A page's own loads never send mail nor open the mail window: a mailto: picture, a frame, a
// script's location change; the form a script submits asks the user first (Cancel sends
// nothing). The user's own click on a mailto: link opens the window, which sends nothing until
// the user presses Send.
TEST_F(MailWindowInTheProgram, OnlyTheUsersOwnClickOpensMailAndNothingIsSentUnasked) {
    const std::string folder = mProfile.GetPath() + "/mail";
    std::filesystem::create_directories(folder);
    LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/smtp_server.py", folder});
    ASSERT_NE(server.Port(), 0) << "the mail server did not start (python3-aiosmtpd)";
    char address[] = "user@victim.example";
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    Preferences::sEmailAddress = address;
    Preferences::sSMTPHost = host.data();
    // With this set, the form that the script submits brings up a question, which the dialog user
    // below cancels.
    Preferences::sSecureFormMail = 1;
    const std::string page = mProfile.GetPath() + "/mail.html";
    // Each mail address names the way it was tried, so a wrong window can be traced to its cause.
    // The link is 4000 pixels square, so a click in the middle of the tab lands on it. The script
    // submits the form and changes the location from timers at 0 ms and sets the title at 100 ms,
    // so "Done" shows that both attempts came first.
    std::ofstream(page) << "<title>Mail</title><body style='margin:0'>"
                           "<iframe src='mailto:frame@evil.example?subject=frame'></iframe>"
                           "<img src='mailto:image@evil.example?subject=image&body=image-body' width=1 height=1>"
                           "<form action='mailto:form@evil.example?subject=form' method=post>"
                           "<input name=note value=sent-without-asking></form>"
                           "<a href='mailto:friend@example.org?subject=Hi' "
                           "style='display:block;width:4000px;height:4000px'>write</a>"
                           "<script>setTimeout(function () { document.forms[0].submit(); }, 0);"
                           "setTimeout(function () { location.href = 'mailto:loc@evil.example'; }, 0);"
                           "setTimeout(function () { document.title = 'Done'; }, 100);</script>";
    // Answers dialog 169 with Escape (0x1B) and remembers that it came up, which the check on
    // Answered() needs.
    DialogUser cancel(169, [&](LWindow& dialog) { Key(&dialog, 0x1B); });
    // Both start at the value that fails, so a run that never reaches its steps cannot pass.
    bool windowBeforeClick = true, windowAfterClick = false;
    RunProgramSteps(
        *mEvents, "file://" + page,
        {
            [&] {
                BrowserWindow* window = BrowserWindow::GetTopBrowser();
                BrowserArea* tab = window ? window->GetCurrentTab() : nullptr;
                Document* shown = tab ? tab->GetDocument() : nullptr;
                // Waits for the title, the finished load and an idle download manager together.
                // Looking earlier could miss a mail window that a picture or frame was still about
                // to open.
                if (!shown || shown->GetTitle() != u"Done" || !shown->IsLoadComplete() ||
                    GlobalDownloadManager::IsBusy())
                    return false;
                windowBeforeClick = FindMailWindow() != nullptr;
                Rect frame{};
                tab->CalcPortFrameRect(frame);
                // Point takes the vertical place first. A tab from top 100 to bottom 500 and left
                // 0 to right 800 is clicked at v 300, h 400. The click is only posted, so its
                // effect is left for the next step to find.
                mDisplay->PostClick(window->GetDisplayWindow(),
                                    Point{SInt16((frame.top + frame.bottom) / 2), SInt16((frame.left + frame.right) / 2)});
                return true;
            },
            [&] {
                CEmailWindow* window = FindMailWindow();
                if (window == nullptr) return false;
                // The To field shows that the window came from the link and not from one of the
                // page's own attempts, which use other addresses.
                windowAfterClick = WindowTools::GetText(window, CEmailWindow::kToField) == "friend@example.org";
                window->DoClose();  // closed unsent
                return true;
            },
            [&] { return FindMailWindow() == nullptr; },
        },
        std::chrono::seconds(90));
    EXPECT_FALSE(windowBeforeClick) << "a frame or a script opened the mail window";
    // Proves that the question really was asked; an empty mail folder alone could also mean that
    // the form was never submitted.
    EXPECT_TRUE(cancel.Answered()) << "the script's mail form was sent without asking";
    EXPECT_TRUE(windowAfterClick) << "the user's click on the link opened no mail window";
    // The server stores what it receives in this folder, so an empty one covers the page's loads,
    // the cancelled form and the window closed unsent.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "mail was sent";
}

}  // namespace mail_window_test
