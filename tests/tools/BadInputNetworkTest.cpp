// A server on loopback that never ends its bodies: a page, a style sheet, a script, a picture
// and the answer to an XMLHttpRequest, each sent without end in blocks. Each is cut at its
// limit: the download stops (the server sees the connection close), the page goes on with the
// rest of what it has, and its error report names the file that went past its limit.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/support/Deadline.h"
#include "tests/support/LoopbackTCP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers each connection on a thread of its own. "/endless-KIND" sends its head and then
// blocks of the kind's filler until the client closes the connection (counted), the test
// ends, or the shared deadline passes; any other path is a page from the table.
class EndlessServer {
public:
    EndlessServer() {
        mListener = ListenOnLoopback(mPort, 16);
        mAcceptor = std::thread([this] {
            while (!mStop) {
                pollfd waiting{mListener, POLLIN, 0};
                if (poll(&waiting, 1, 50) <= 0) continue;
                const int client = accept(mListener, nullptr, nullptr);
                if (client < 0) continue;
                std::lock_guard<std::mutex> hold(mLock);
                mClients.emplace_back([this, client] { Serve(client); });
            }
        });
    }
    ~EndlessServer() {
        mStop = true;
        mAcceptor.join();
        for (std::thread& client : mClients) client.join();
        close(mListener);
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    // Endless bodies the client stopped by closing its connection.
    int Closed() const { return mClosedByClient; }

private:
    void Serve(int client) {
        std::string request;
        char buffer[4096];
        pollfd readable{client, POLLIN, 0};
        while (request.find("\r\n\r\n") == std::string::npos && !mStop && poll(&readable, 1, 50) >= 0) {
            if ((readable.revents & POLLIN) == 0) continue;
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, size_t(got));
        }
        const size_t from = request.find(' ') + 1;
        const std::string path = request.substr(from, request.find(' ', from) - from);
        if (path.rfind("/endless-", 0) == 0)
            SendEndless(client, path.substr(9));
        else
            SendAll(client, PageServer::Answer(200, Page(path)));
        close(client);
    }

    static std::string Page(const std::string& path) {
        if (path == "/sheet") return "<link rel=stylesheet href=/endless-css><p id=after>after the sheet";
        if (path == "/script") return "<script src=/endless-js></script><p id=after>after the script";
        if (path == "/picture") return "<img src=/endless-png width=20 height=20><p id=after>after the picture";
        if (path == "/request")
            return "<p id=after>the request</p><script>var x = new XMLHttpRequest(); x.open('GET', "
                   "'/endless-txt', true); x.onreadystatechange = function () { if (x.readyState == 4) "
                   "document.getElementById('after').firstChild.data = 'ended ' + x.status + ' ' + "
                   "x.responseText.length }; x.send(null)</script>";
        return "";
    }

    void SendEndless(int client, const std::string& kind) {
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: ";
        std::string start, block(65536, 'x');
        if (kind == "html") {
            head += "text/html";
            start = "<html><body><p id=first>first</p><p>";
        } else if (kind == "css") {
            head += "text/css";
            start = "p { color: red } /* ";
        } else if (kind == "js") {
            head += "application/x-javascript";
            start = "var endless = 1; // ";
        } else if (kind == "png") {
            head += "image/png";
            start = "\x89PNG\r\n\x1a\n";
            block.assign(65536, '\0');
        } else {
            head += "text/plain";
        }
        if (!SendAll(client, head + "\r\n\r\n" + start)) return;
        const auto limit = TestDeadlineFromNow();
        while (!mStop && std::chrono::steady_clock::now() < limit) {
            if (!SendAll(client, block)) {
                ++mClosedByClient;
                return;
            }
        }
    }

    // False when the client has closed its end.
    bool SendAll(int client, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size() && !mStop) {
            pollfd writable{client, POLLOUT, 0};
            if (poll(&writable, 1, 50) <= 0) continue;
            if (writable.revents & (POLLERR | POLLHUP)) return false;
            const ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0) return false;
            sent += size_t(n);
        }
        return sent == data.size();
    }

    int mListener = -1;
    UInt16 mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mClosedByClient{0};
    std::mutex mLock;
    std::thread mAcceptor;
    std::vector<std::thread> mClients;
};

bool ReportedTooLarge(const HeadlessPage& page, const std::string& what) {
    for (const std::string& report : page.GetReports())
        if (report.find(" " + std::to_string(Document::kReportFileTooLarge) + " ") != std::string::npos &&
            report.find(what) != std::string::npos)
            return true;
    return false;
}

// The text of the element with the id, or "(none)".
std::string NetworkTextOf(Document& document, const char* id) {
    if (document.GetRootNode() == nullptr) return "(none)";
    NodeIterator walk(document.GetRootNode(), nullptr);
    for (Node* n = document.GetRootNode(); n; n = walk.GetNext()) {
        const UniChar* own = n->IsElement() ? n->GetIDAttribute() : nullptr;
        if (own == nullptr) continue;
        std::string name;
        for (; *own != 0; ++own) name.push_back(char(*own));
        if (name != id) continue;
        // The text may stand in the parser's inline container.
        std::string text;
        NodeIterator inside(n, nullptr);
        for (Node* c = inside.GetNext(); c; c = inside.GetNext())
            if (c->IsTextNode())
                for (const UniChar* u = static_cast<NodeText*>(c)->GetText(); u != nullptr && *u != 0; ++u)
                    text.push_back(char(*u));
        return text;
    }
    return "(none)";
}

struct NetworkScriptsOn {
    NetworkScriptsOn() { ScriptBridge::Install(true); }
    ~NetworkScriptsOn() { ScriptBridge::Install(false); }
};

}  // namespace

TEST(BadInputNetwork, APageWithoutEndIsCutAtItsLimitAndShowsWhatCame) {
    EndlessServer server;
    HeadlessPage page(400, 300);
    std::string failure;
    ASSERT_TRUE(page.Load(server.URL("/endless-html").c_str(), TestDeadline().count(), failure)) << failure;
    EXPECT_EQ(NetworkTextOf(page.GetDocument(), "first"), "first");
    EXPECT_TRUE(ReportedTooLarge(page, "/endless-html"));
    EXPECT_TRUE(HeadlessPage::PumpUntil([&] { return server.Closed() == 1; }, TestDeadline().count()))
        << "the download goes on";
}

TEST(BadInputNetwork, SheetsScriptsPicturesAndRequestsWithoutEndAreLeftOut) {
    NetworkScriptsOn scripts;
    struct Case {
        const char* page;
        const char* file;     // the file the report names
        const char* after;    // the text of the paragraph after it, once the page has it
        bool reported;
    };
    const Case cases[] = {
        {"/sheet", "/endless-css", "after the sheet", true},
        {"/script", "/endless-js", "after the script", true},
        {"/picture", "/endless-png", "after the picture", false},  // a picture only fails
        {"/request", "/endless-txt", "ended 0 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EndlessServer server;
        HeadlessPage page(400, 300);
        std::string failure;
        ASSERT_TRUE(page.Load(server.URL(c.page).c_str(), TestDeadline().count(), failure)) << failure;
        EXPECT_TRUE(HeadlessPage::PumpUntil([&] { return NetworkTextOf(page.GetDocument(), "after") == c.after; },
                                            TestDeadline().count()))
            << NetworkTextOf(page.GetDocument(), "after");
        EXPECT_TRUE(HeadlessPage::PumpUntil([&] { return server.Closed() == 1; }, TestDeadline().count()))
            << "the download goes on";
        if (c.reported) {
            EXPECT_TRUE(ReportedTooLarge(page, c.file));
        }
    }
}
