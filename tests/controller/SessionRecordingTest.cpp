// Recording a page's session: what the page loads while recording is on goes into the web
// archive the user chose in a save dialog, the page itself first, until it is switched off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/ZipArchive.h"
#include "net/store/SessionProtocol.h"
#include "net/url/CURL.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/SaveAsChooser.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/XvfbBrowser.h"

namespace session_recording_test {

TEST(SessionRecording, APageLoadedWhileRecordingGoesIntoTheArchiveTheUserChose) {
    PinTestFonts();
    TemporaryProfile profile;
    HeadlessPage page{400, 300};
    Document& document = page.GetDocument();
    auto load = [&](const std::string& body, const char* path) {
        ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body}, true);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + path;
        CURL address(url.c_str());
        document.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
        EXPECT_TRUE(HeadlessPage::PumpUntil(
            [&] {
                return !document.IsLoading() && document.IsLoadComplete() && document.GetPageURL() &&
                       url == document.GetPageURL();
            },
            60))
            << url;
        return "127.0.0.1:" + std::to_string(server.Port()) + path;
    };
    load("<p>before", "/before.html");

    {
        // A cancelled dialog starts nothing.
        SaveAsChooser cancelling(profile.GetPath(), "");
        EXPECT_EQ(document.ActivateSessionProtocol(true), SessionProtocol::kNoPage);
        EXPECT_FALSE(document.SessionProtocolActive());
    }
    SaveAsChooser chooser(profile.GetPath(), "session.zip");
    ASSERT_EQ(document.ActivateSessionProtocol(true), noErr);
    EXPECT_TRUE(document.SessionProtocolActive());
    EXPECT_EQ(chooser.suggested.rfind("Recorded Session (", 0), 0u) << chooser.suggested;
    // On again: it is recorded already, nothing is asked.
    EXPECT_EQ(document.ActivateSessionProtocol(true), noErr);
    EXPECT_EQ(chooser.asked, 1);

    const std::string recorded = load("<p>recorded page", "/recorded.html?a=1");
    const std::string archive = profile.GetPath() + "/session.zip";
    EXPECT_EQ(ZipArchive::List(archive), (std::vector<std::string>{"TolmWebArchive", recorded}));
    EXPECT_EQ(ZipArchive::Read(archive, recorded), "<p>recorded page");

    // Off, the next page is left out, and the archive stays as it was written.
    EXPECT_EQ(document.ActivateSessionProtocol(false), noErr);
    EXPECT_FALSE(document.SessionProtocolActive());
    load("<p>after", "/after.html");
    EXPECT_EQ(ZipArchive::List(archive), (std::vector<std::string>{"TolmWebArchive", recorded}));
}

// The pictures a recorded page shows go into the recording with it.
TEST(SessionRecording, ThePicturesOfARecordedPageAreRecorded) {
    PinTestFonts();
    TemporaryProfile profile;
    std::ifstream png(std::string(std::getenv("TOLM_SOURCE_DIR") ? std::getenv("TOLM_SOURCE_DIR") : ".") +
                          "/tests/fixtures/images/quadrants.png",
                      std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(picture.empty());
    LoopbackPageServer server({{"/before.html", "<p>before"},
                               {"/page.html", "<p>recorded <img src='/quadrants.png' width=8 height=8>"},
                               {"/quadrants.png", picture}});
    server.SetType("/quadrants.png", "image/png");
    HeadlessPage page{400, 300};
    Document& document = page.GetDocument();
    auto load = [&](const char* path) {
        CURL address(server.URL(path).c_str());
        document.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
        ASSERT_TRUE(HeadlessPage::PumpUntil(
            [&] {
                return !document.IsLoading() && document.IsLoadComplete() && document.GetPageURL() &&
                       server.URL(path) == document.GetPageURL();
            },
            60))
            << path;
    };
    load("/before.html");
    SaveAsChooser chooser(profile.GetPath(), "session.zip");
    ASSERT_EQ(document.ActivateSessionProtocol(true), noErr);
    load("/page.html");
    const std::string archive = profile.GetPath() + "/session.zip";
    const std::string host = server.URL("").substr(std::strlen("http://"));
    ASSERT_TRUE(HeadlessPage::PumpUntil(
        [&] {
            const auto entries = ZipArchive::List(archive);
            return entries && std::find(entries->begin(), entries->end(), host + "/quadrants.png") != entries->end();
        },
        60))
        << "the picture is not in the recording";
    EXPECT_EQ(ZipArchive::Read(archive, host + "/quadrants.png"), picture);
    EXPECT_EQ(ZipArchive::Read(archive, host + "/page.html"),
              "<p>recorded <img src='/quadrants.png' width=8 height=8>");
    EXPECT_EQ(document.ActivateSessionProtocol(false), noErr);
}

}  // namespace session_recording_test
