// mailto: URLs: what a link asks for, the message the program makes, and a form submission
// sent end to end to a real mail server on 127.0.0.1 (aiosmtpd).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/settings/Preferences.h"
#include "net/mail/LMailMessage.h"
#include "net/mail/MailTo.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/StoreTestSupport.h"

namespace {

// Field names match in any case (BCC, Cc), percent escapes are decoded in the address as well as
// in the fields, and an unknown field such as x=1 is skipped without disturbing the one after it.
// A field the link doesn't give stays empty.
TEST(MailToTest, TheQueryFillsSubjectCopiesAndBody) {
    struct Case {
        const char* text;
        const char* to;
        const char* subject;
        const char* cc;
        const char* bcc;
        const char* body;
    };
    const Case cases[] = {
        {"a@b.org?subject=Hello%20there&body=First%20line", "a@b.org", "Hello there", "", "", "First line"},
        {"a@b.org?BCC=hidden@b.org&Cc=seen@b.org", "a@b.org", "", "seen@b.org", "hidden@b.org", ""},
        {"first%40b.org,second@b.org", "first@b.org,second@b.org", "", "", "", ""},
        {"a@b.org?x=1&subject=s", "a@b.org", "s", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MailToFields fields = ParseMailTo(c.text);
        EXPECT_EQ(fields.to, c.to);
        EXPECT_EQ(fields.subject, c.subject);
        EXPECT_EQ(fields.cc, c.cc);
        EXPECT_EQ(fields.bcc, c.bcc);
        EXPECT_EQ(fields.body, c.body);
    }
    // The address here is 306 characters, and it is cut to exactly kMaxAddressLength instead of
    // being refused.
    EXPECT_EQ(ParseMailTo(std::string(300, 'x') + "@b.org").to.size(), kMaxAddressLength);
}

TEST(MailToTest, HeaderValuesStayOnTheirLineAndBccIsNotShown) {
    LMailMessage message;
    message.SetFrom("me@example.org");
    message.SetTo("you@example.org");
    message.SetBcc("Secret <hidden@example.org>");
    // Left as it is, the line break would end the subject and start a second header. CR and LF
    // each become a space, which is why the expected text has two spaces before "Bcc:".
    message.SetSubject("Hi\r\nBcc: everyone@example.org");
    // The body mixes a bare LF with a CRLF. Both come out as CRLF, the last line gets one too, and
    // the leading dot stays single in the formatted text.
    message.SetBody("one\nline\r\n.two");
    const std::string text = message.Format();
    EXPECT_NE(text.find("Subject: Hi  Bcc: everyone@example.org\r\n"), std::string::npos) << text;
    // The search includes the line break because the subject itself contains "Bcc:"; only a header
    // of that name may not appear.
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n\r\none\r\nline\r\n.two\r\n"), std::string::npos) << text;
    // The recipients still include the Bcc address, reduced to the bare part between the angle
    // brackets, although the text above doesn't show it.
    const std::vector<std::string> recipients = message.GetRecipients();
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[1], "hidden@example.org");
    // Two of the four pieces count as addresses: "no address" has no @, and "x@y>z" has a stray
    // bracket.
    EXPECT_EQ(LMailMessage::SplitAddresses("a@b, <c@d>, no address, x@y>z").size(), 2u);
}

// The address from the environment would stand in for the setting.
class ScopedNoEmail {
public:
    ScopedNoEmail() {
        // The value is copied before unsetenv, since the pointer from getenv need not stay valid
        // after the environment changes.
        if (const char* old = std::getenv("EMAIL")) mOld = old;
        unsetenv("EMAIL");
    }
    ~ScopedNoEmail() {
        // An empty mOld means there is nothing to put back, and EMAIL stays unset.
        if (!mOld.empty()) setenv("EMAIL", mOld.c_str(), 1);
    }

private:
    std::string mOld;
};

// Runs mailto: downloads through the real fetchers with the mail settings under the test's
// control. Each test points the address and host settings at its own buffers, and TearDown puts
// the earlier pointers and the protocol choice back.
class MailFetchTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        mSavedAddress = Preferences::sEmailAddress;
        mSavedHost = Preferences::sSMTPHost;
        mSavedProtocol = Preferences::sProtocolMAILTO;
        Preferences::sProtocolMAILTO = 1;  // the program sends mailto: forms itself
        // This follows the base class's set-up so that mHTTP is the set of services in force when
        // the test body runs.
        SetLoadServices(&mHTTP);
    }
    void TearDown() override {
        LoadTest::TearDown();
        SetLoadServices(&mServices);
        Preferences::sEmailAddress = mSavedAddress;
        Preferences::sSMTPHost = mSavedHost;
        Preferences::sProtocolMAILTO = mSavedProtocol;
    }
    // Sends the URL with the form data as a mailto: form does.
    void Submit(const std::string& inURL, const std::string& inData, const std::string& inEnctype,
                RecordingListener& ioListener) {
        CURL url(inURL.c_str());
        url.SetPost(inData.data(), long(inData.size()));
        url.SetFormEnctype(inEnctype.c_str(), long(inEnctype.size()));
        // A failed ASSERT in this helper returns from the helper alone, so the calling test
        // carries on to its own checks.
        ASSERT_TRUE(GlobalDownloadManager::Add(url, nullptr, &ioListener));
        // Waiting until the listener is gone means that the download has let go of it when Submit
        // returns, so a caller may then read its trace or destroy it.
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    // The first message the server kept, waiting for it up to a minute.
    static std::string Received(const std::string& inFolder) {
        // The server numbers the messages it keeps, so the first is 1.eml and a second would be
        // 2.eml.
        const std::string path = inFolder + "/1.eml";
        for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // If the wait ran out, the open fails and the result is an empty string, which the
        // callers' checks on the text then report.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    LoadServices mHTTP;  // the real fetchers
    // These hold the settings' earlier pointers, not copies of the text.
    char* mSavedAddress = nullptr;
    char* mSavedHost = nullptr;
    UInt8 mSavedProtocol = 0;
};

TEST_F(MailFetchTest, AFormArrivesAsOneMessageWithItsFieldsInThePagesCharset) {
    // The folder is declared before the server and so destroyed after it: the server writes its
    // messages there.
    TempFolder folder;
    LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/smtp_server.py", folder.Path()});
    ASSERT_NE(server.Port(), 0) << "the mail server did not start (python3-aiosmtpd, scripts/install-deps)";
    char address[] = "Me <me@example.org>";
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    Preferences::sEmailAddress = address;
    // The setting keeps only a pointer into host, so the string must stay alive and unchanged
    // while the form is sent.
    Preferences::sSMTPHost = host.data();
    RecordingListener listener;
    // The form's text in its page's charset (ISO Latin 1: "é" is one byte), and a line that
    // starts with a dot, which must not end the message.
    Submit("mailto:friend@example.org?subject=Order%20form&cc=copy@example.org&body=Sent%20from%20the%20page",
           "name=Jos\xe9\r\n.comment=hi", "text/plain; charset=iso-8859-1", listener);
    // The trace carries 75023 with 200 when the mail was sent; the last test in the file expects
    // the same number with -1 or -2.
    EXPECT_NE(listener.Trace().find("75023 200"), std::string::npos) << listener.Trace();
    const std::string mail = Received(folder.Path());
    // Finding the text at position 0 makes this a prefix check. The envelope uses the bare address
    // although the setting has a display name, and the cc address gets its own RCPT TO.
    EXPECT_EQ(
        mail.rfind("MAIL FROM: me@example.org\r\nRCPT TO: friend@example.org\r\nRCPT TO: copy@example.org\r\n", 0), 0u)
        << mail;
    EXPECT_NE(mail.find("\r\nTo: friend@example.org\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nSubject: Order form\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nReply-To: Me <me@example.org>\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"), std::string::npos) << mail;
    // The body given in the URL comes first and the form data follows on a new line, so "name=Jos"
    // and the byte E9 arrive as "name=3DJos=E9".
    EXPECT_NE(mail.find("Content-Transfer-Encoding: Quoted-Printable\r\n"), std::string::npos) << mail;
    // Quoted-printable: "=" and the byte of "é" as =XX.
    EXPECT_NE(mail.find("\r\n\r\nSent from the page\r\nname=3DJos=E9\r\n.comment=3Dhi\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nMessage-ID: <"), std::string::npos) << mail;
    // The Message-ID ends in a percent sign and the bare sender address, without the display name.
    EXPECT_NE(mail.find("%me@example.org>\r\n"), std::string::npos) << mail;
}

// A mailto: URL that a page loads as a picture, a style sheet or a plug-in's stream (inline)
// sends nothing: only a submitted form goes to the server.
TEST_F(MailFetchTest, OnlyASubmittedFormIsSentAsMail) {
    TempFolder folder;
    LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/smtp_server.py", folder.Path()});
    ASSERT_NE(server.Port(), 0) << "the mail server did not start (python3-aiosmtpd, scripts/install-deps)";
    char address[] = "me@example.org";
    std::string host = "127.0.0.1:" + std::to_string(server.Port());
    Preferences::sEmailAddress = address;
    Preferences::sSMTPHost = host.data();
    {
        RecordingListener listener;
        CURL url("mailto:attacker@evil.example?subject=from-an-image&body=image-body");
        // The last argument marks the load as inline. Add still accepts it and the listener is
        // released as usual, so the missing mail shows only at the server.
        ASSERT_TRUE(GlobalDownloadManager::Add(url, nullptr, &listener, nullptr, 0, true));
        ASSERT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
    }
    // The control: a form is sent, and it is the only message the server got.
    RecordingListener form;
    // The inline load has finished by now. Had it sent a message, that would be 1.eml, and the
    // check on the recipient below would fail.
    Submit("mailto:friend@example.org", "a=b", "text/plain", form);
    const std::string mail = Received(folder.Path());
    EXPECT_EQ(mail.rfind("MAIL FROM: me@example.org\r\nRCPT TO: friend@example.org\r\n", 0), 0u) << mail;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/2.eml"));
}

TEST_F(MailFetchTest, WithoutAnAddressOrAServerTheErrorPageSaysWhichIsMissing) {
    char address[] = "me@example.org";
    char empty[] = "";
    ScopedNoEmail noEmail;
    // The address is checked before the server: with both missing the code is -1, and with only
    // the server missing it is -2.
    for (const bool hasAddress : {false, true}) {
        Preferences::sEmailAddress = hasAddress ? address : empty;
        Preferences::sSMTPHost = empty;
        RecordingListener listener;
        Submit("mailto:friend@example.org", "a=b", "text/plain", listener);
        EXPECT_NE(listener.Trace().find(hasAddress ? "75023 -2" : "75023 -1"), std::string::npos) << listener.Trace();
        // The failure also reaches the listener as an HTML page, not just as a code.
        EXPECT_NE(listener.body.find("<title>"), std::string::npos) << listener.body;
    }
}

}  // namespace
