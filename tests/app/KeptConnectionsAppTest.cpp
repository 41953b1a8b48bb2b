// The program, with the settings a new profile has, loads a page of thirty pictures from a
// server on loopback in its browser window: the pictures come over the connections the page's
// requests keep alive, no more of them than the scheduler runs requests at once, where each
// request used to open a connection of its own.

#include <gtest/gtest.h>

#include <string>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "net/http/CHTTPConnection.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "tests/support/PicturesPageServer.h"
#include "tests/support/ProgramInProcess.h"

namespace {

class KeptConnectionsAppTest : public ProgramInProcessTest {
protected:
    void TearDown() override {
        ProgramInProcessTest::TearDown();
        CHTTPConnection::CloseIdleConnections();
    }
};

TEST_F(KeptConnectionsAppTest, ThirtyPicturesComeOverAFewKeptConnections) {
    CHTTPConnection::CloseIdleConnections();
    PicturesPageServer server;
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
    BrowserWindow* window = BrowserWindow::Open(CURL(address.c_str()), true);
    ASSERT_NE(window, nullptr);
    BrowserArea* tab = window->GetCurrentTab();
    ASSERT_NE(tab, nullptr);
    // The page and its pictures (the site icon may come as well).
    const bool loaded = WaitFor([&] {
        Document* page = tab->GetDocument();
        return server.Requests() >= PicturesPageServer::kPictures + 1 && page != nullptr && page->IsLoadComplete();
    });
    ASSERT_TRUE(loaded) << server.Requests() << " requests";
    EXPECT_GE(server.Connections(), 1);
    EXPECT_LE(server.Connections(), int(GlobalDownloadManager::sStarter->GetMaxNumberConnections()));
}

}  // namespace
