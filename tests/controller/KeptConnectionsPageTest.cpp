// A page with thirty pictures from one server on loopback, loaded as the browser loads it: with
// the connection setting at its stored default ("Keep-Alive") the pictures come over the
// connections the page's requests left open, a few at a time; with "close" each request has a
// connection of its own.

#include <gtest/gtest.h>

#include <string>

#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "net/http/CHTTPConnection.h"
#include "net/load/GlobalDownloadManager.h"
#include "tests/platform/PinnedFonts.h"
#include "tests/support/PicturesPageServer.h"
#include "tests/support/Deadline.h"

namespace {

constexpr int kPictures = PicturesPageServer::kPictures;

TEST(KeptConnectionsPage, ThirtyPicturesReuseTheConnectionsTheSettingKeeps) {
    PinTestFonts();
    HeadlessPage starter(10, 10);  // the scheduler runs while a page is alive
    // The stored default: nothing has set it.
    const UInt8 saved = Preferences::sHTTPConnection;
    struct Case {
        UInt8 setting;
        const char* name;
        int fewest, most;  // connections for the page and its pictures
    };
    const Case cases[] = {
        // No more connections than the scheduler runs requests at once.
        {saved, "the stored default", 1, int(GlobalDownloadManager::sStarter->GetMaxNumberConnections())},
        {2, "close", kPictures + 1, kPictures + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::sHTTPConnection = c.setting;
        CHTTPConnection::CloseIdleConnections();
        PicturesPageServer server;
        {
            HeadlessPage page(400, 300);
            std::string failure;
            const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
            ASSERT_TRUE(page.Load(address.c_str(), 60, failure)) << failure;
            ASSERT_TRUE(
                HeadlessPage::PumpUntil([&] { return server.Requests() >= kPictures + 1; }, TestDeadline().count()))
                << server.Requests() << " requests";
        }
        EXPECT_EQ(server.Requests(), kPictures + 1);
        EXPECT_GE(server.Connections(), c.fewest);
        EXPECT_LE(server.Connections(), c.most);
        CHTTPConnection::CloseIdleConnections();
    }
    Preferences::sHTTPConnection = saved;
}

}  // namespace
