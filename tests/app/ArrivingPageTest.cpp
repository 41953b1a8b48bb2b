// A page that a server on loopback sends slowly, in the running program on the headless
// display: the browser window draws the first screenful while the rest is still on its way,
// and lays out each later piece while the server holds back the end of the page.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "net/url/CURL.h"
#include "platform/graphics/GrafPort.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/Deadline.h"

namespace {

constexpr uint32_t kArrivingRed = 0xFFE01010;

bool ArrivingNear(uint32_t inPixel, uint32_t inColor) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((inPixel >> shift) & 0xFF) - int((inColor >> shift) & 0xFF)) > 24) return false;
    return true;
}

bool SameAsASCII(const UniChar* inText, const char* inASCII) {
    for (; *inASCII != 0; ++inText, ++inASCII)
        if (*inText != UniChar(*inASCII)) return false;
    return *inText == 0;
}

class ArrivingPageTest : public ProgramInProcessTest {
protected:
    // As WaitFor, with the display's virtual clock moving a tick each turn: the heartbeat's
    // timed layouts come as they would while a user waits.
    bool WaitTicking(const std::function<bool()>& inDone) {
        return WaitFor([&] {
            if (inDone()) return true;
            mDisplay->AdvanceTicks(1);
            return false;
        });
    }

    // Pixels near the colour in the window's page area as the window shows them now.
    static int CountInPage(BrowserWindow& inWindow, BrowserArea& inTab, uint32_t inColor) {
        inWindow.UpdatePort();
        Rect frame{};
        if (!inTab.CalcPortFrameRect(frame)) return 0;
        const GrafPort* port = inWindow.GetWindowPort();
        int count = 0;
        for (int32_t v = std::max(frame.top, 0); v < std::min(frame.bottom, port->Height()); ++v)
            for (int32_t h = std::max(frame.left, 0); h < std::min(frame.right, port->Width()); ++h)
                count += ArrivingNear(port->GetPixel(h, v), inColor);
        return count;
    }
    // The element of that id in the tab's page, once parsed and laid out below the page's top.
    static bool LaidOut(BrowserArea& inTab, const char* inID) {
        Document* page = inTab.GetDocument();
        Node* root = page != nullptr ? page->GetRootNode() : nullptr;
        NodeIterator walk(root, nullptr);
        for (Node* n = root; n != nullptr; n = walk.GetNext()) {
            const UniChar* id = n->IsElement() ? n->GetIDAttribute() : nullptr;
            if (id == nullptr || !SameAsASCII(id, inID)) continue;
            const LayoutObject* box = LayoutObject::Of(n);
            return box != nullptr && box->IsLayouted() && box->GetTop() > 0;
        }
        return false;
    }
};

TEST_F(ArrivingPageTest, EachPieceShowsBeforeTheLastIsSent) {
    auto paragraphs = [](int inFrom, int inCount) {
        std::string text;
        for (int i = inFrom; i < inFrom + inCount; ++i)
            text += "<p>Paragraph " + std::to_string(i) + " of the page.</p>";
        return text;
    };
    // The first piece fills more than the window: a red band at its top. Each later piece
    // waits until the test lets it go; the end of the page comes last.
    const std::vector<std::string> pieces = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
        "<html><head><title>Arriving</title></head><body>"
        "<div id=first style='background: #e01010; height: 60px'></div>" +
            paragraphs(0, 60),
        "<div id=second>The second piece</div>" + paragraphs(60, 40),
        "<div id=third>The third piece</div>" + paragraphs(100, 40), "</body></html>"};
    std::atomic<int> allowed{1}, sent{0};
    LoopbackTCPServer server([&](int inClient) {
        char request[4096];
        (void)!recv(inClient, request, sizeof request, 0);
        for (int i = 0; i < int(pieces.size()); ++i) {
            const auto limit = TestDeadlineFromNow();
            while (allowed <= i && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            send(inClient, pieces[size_t(i)].data(), pieces[size_t(i)].size(), MSG_NOSIGNAL);
            sent = i + 1;
        }
    });
    // A failed step lets the server send the rest at once, so that it ends with the test.
    struct Release {
        std::atomic<int>& allowed;
        ~Release() { allowed = 1000; }
    } release{allowed};
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/arriving.html";
    BrowserWindow* window = BrowserWindow::Open(CURL(address.c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    BrowserArea* tab = window->GetCurrentTab();
    ASSERT_NE(tab, nullptr);

    // The first screenful is drawn while the server holds the rest.
    ASSERT_TRUE(WaitTicking([&] { return CountInPage(*window, *tab, kArrivingRed) > 1000; }))
        << "the first piece was not drawn before the rest came";
    EXPECT_EQ(sent.load(), 1);
    EXPECT_TRUE(tab->GetDocument()->IsLoading());

    // Each later piece is laid out by the timed layout, the end of the page still held back.
    for (const char* id : {"second", "third"}) {
        ++allowed;
        ASSERT_TRUE(WaitTicking([&] { return LaidOut(*tab, id); })) << id << " was not laid out before the end came";
        EXPECT_LT(sent.load(), int(pieces.size()));
        EXPECT_TRUE(tab->GetDocument()->IsLoading());
    }

    ++allowed;
    ASSERT_TRUE(WaitTicking([&] { return tab->GetDocument()->IsLoadComplete(); }));
    EXPECT_EQ(sent.load(), int(pieces.size()));
    server.Stop();
}

}  // namespace
