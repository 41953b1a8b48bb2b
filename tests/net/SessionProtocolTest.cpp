// The session recorder's archive: the page that started the session first, whatever finished
// loading before it, and each resource once.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/ZipArchive.h"
#include "net/store/SessionProtocol.h"
#include "net/url/CURL.h"
#include "platform/toolbox/Types.h"
#include "tests/support/SaveAsChooser.h"
#include "tests/support/TemporaryProfile.h"

TEST(SessionProtocol, ThePageThatStartedTheSessionComesFirstInItsArchive) {
    TemporaryProfile profile;
    SaveAsChooser chooser(profile.GetPath(), "session.zip");
    const std::string archive = profile.GetPath() + "/session.zip";
    auto entries = [&] { return ZipArchive::List(archive).value_or(std::vector<std::string>{"(unreadable)"}); };
    int page = 0, other = 0;  // documents: the recorder only tells them apart

    ASSERT_EQ(SessionProtocol::New(&page), noErr);
    EXPECT_EQ(SessionProtocol::New(&page), noErr);  // recorded already: nothing asked
    EXPECT_EQ(chooser.asked, 1);
    const long id = SessionProtocol::CheckSessionID(&page);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SessionProtocol::CheckSessionID(&other), 0);
    EXPECT_EQ(SessionProtocol::GetSessionIndex(&page), SessionProtocol::CountSessions());
    EXPECT_EQ(entries(), std::vector<std::string>{"TolmWebArchive"});

    // The first request went on to another address: that page is the one that comes first.
    EXPECT_EQ(SessionProtocol::Start(id, "http://h/start"), noErr);
    SessionProtocol::Redirected(id, "http://h/start", "http://h/page.html");
    EXPECT_EQ(SessionProtocol::Start(id, "http://h/i.png"), noErr);  // a later request changes nothing
    CURL image("http://h/i.png"), pageURL("http://h/page.html"), style("https://h:8443/s.css?v=2");
    EXPECT_EQ(SessionProtocol::AddData(id, image, "GIF89a", 0), noErr);
    EXPECT_EQ(entries(), std::vector<std::string>{"TolmWebArchive"});  // held back
    EXPECT_EQ(SessionProtocol::AddData(id, pageURL, "<p>page", 0), noErr);
    EXPECT_EQ(SessionProtocol::AddData(id, style, "p{}", 0), noErr);
    EXPECT_EQ(SessionProtocol::AddData(id, image, "GIF89a", 0), noErr);  // there already: no second entry
    const std::vector<std::string> expected{"TolmWebArchive", "h/page.html", "h/i.png", "h:8443/s.css?v=2"};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(ZipArchive::Read(archive, "h/i.png"), "GIF89a");

    // Ended, the session takes nothing more and the archive stays.
    EXPECT_EQ(SessionProtocol::Close(&page), noErr);
    EXPECT_EQ(SessionProtocol::Close(&page), fnfErr);
    EXPECT_EQ(SessionProtocol::CheckSessionID(&page), 0);
    EXPECT_EQ(SessionProtocol::AddData(id, style, "x", 0), fnfErr);
    EXPECT_EQ(SessionProtocol::AddData(0, style, "x", 0), noErr);  // no session: nothing to do
    EXPECT_EQ(entries(), expected);
}

TEST(SessionProtocol, NoPageOrACancelledDialogStartsNoRecording) {
    TemporaryProfile profile;
    SaveAsChooser cancelling(profile.GetPath(), "");
    int page = 0;
    EXPECT_EQ(SessionProtocol::New(nullptr), SessionProtocol::kNoPage);
    EXPECT_EQ(SessionProtocol::New(&page), SessionProtocol::kNoPage);
    EXPECT_EQ(cancelling.asked, 1);
    EXPECT_EQ(SessionProtocol::CheckSessionID(&page), 0);
}
