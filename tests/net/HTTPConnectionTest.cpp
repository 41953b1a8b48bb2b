// The HTTP connection against small servers on 127.0.0.1 that each test starts: the request
// bytes as the server receives them, and replies of every awkward shape (no status line,
// interim replies, chunked with extensions and trailers, bare LF, no length, cut-off header),
// sent in pieces so that they cross read boundaries.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/http/CHTTPConnection.h"
#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/NetErrors.h"
#include "tests/support/LoopbackTCP.h"

namespace {

// What the connection tells its listener: message numbers, and the body taken out of the
// reply at every 605 as the request object does.
class ConnectionListener : public LListener {
public:
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_BroadcasterDied) return;
        if (inMessage != msg_HTTPReceiving || messages.empty() || messages.back() != msg_HTTPReceiving)
            messages.push_back(inMessage);
        if (inMessage == msg_HTTPHeaderComplete) response = static_cast<LHTTPResponse*>(ioParam);
        if (inMessage == msg_HTTPReceiving && response != nullptr) {
            LDynamicBuffer& buffer = response->GetReturnMessage().GetInternalMessageBody();
            body += buffer.GetBytes();
            buffer.ResetBuffer();
        }
    }
    std::vector<MessageT> messages;
    std::string body;
    LHTTPResponse* response = nullptr;
};

struct Fetched {
    long code = -1;
    SInt32 status = -1;
    std::string statusLine;
    std::string body;
    std::string contentType;
    std::vector<MessageT> messages;
    SInt8 replyState = -1;
};

// One GET of "/page" against the server, with a 3 s time-out so that a reply the connection
// fails to see the end of shows as kReadTimedOutErr.
Fetched Fetch(ScriptedServer& ioServer, LHTTPMessage inMessage = LHTTPMessage(), EHTTPMethod inMethod = kHTTPGet,
              const char* inPath = "/page", std::function<void(CHTTPConnection&)> inSetUp = nullptr) {
    Fetched result;
    CHTTPConnection connection;
    ConnectionListener listener;
    connection.AddListener(&listener);
    connection.SetTimeoutSeconds(3);
    if (inSetUp) inSetUp(connection);
    LHTTPResponse response;
    result.code = RunOnThread(
        [&] { connection.RequestResource("127.0.0.1", inPath, inMessage, response, inMethod, ioServer.Port(), true); });
    result.status = response.GetResponseCode();
    result.statusLine = response.GetResponse();
    result.body = listener.body;
    result.contentType = response.GetReturnMessage().GetArbitraryField("Content-Type").value_or("");
    result.messages = listener.messages;
    result.replyState = connection.GetReplyState();
    return result;
}

}  // namespace

TEST(LHTTPMessage, HeaderBlockFollowsTheFieldOrder) {
    LHTTPMessage message;
    message.SetArbitraryField("Host", "example.org:8080");
    message.SetArbitraryField("Accept", "text/html");
    message.SetArbitraryField("Connection", "close");
    message.SetArbitraryField("accept", "text/html, text/xml");  // set again: moves to the end
    message.SetArbitraryField("Connection", nullptr);            // null only removes
    message.SetArbitraryField("X-Injected", "a\r\nEvil: yes");
    message.SetUserAgent("Tolm/1.0");
    message.SetContentType("application/x-www-form-urlencoded");
    message.SetModSince(784111777);
    message.SetMessageBody("a=1", 3);
    EXPECT_EQ(message.GetMessage(),
              "Host: example.org:8080\r\n"
              "accept: text/html, text/xml\r\n"
              "X-Injected: a  Evil: yes\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "User-Agent: Tolm/1.0\r\n"
              "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
              "Content-Length: 3\r\n"
              "\r\n"
              "a=1");
}

TEST(CHTTPConnection, SendsTheRequestByteForByteAndReportsInOrder) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}, false);
    LHTTPMessage message;
    message.SetArbitraryField("Host", "127.0.0.1");
    message.SetArbitraryField("Connection", "close");
    message.SetMessageBody("q=1", 3);
    const Fetched fetched = Fetch(server, message, kHTTPPost, "/form?x=1");
    EXPECT_EQ(fetched.code, 0);
    EXPECT_EQ(server.Request(),
              "POST /form?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 3\r\n\r\nq=1");
    // The server keeps the connection open: the reply ends by its length, not by a time-out.
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "hello");
    const std::vector<MessageT> expected = {msg_HTTPConnecting, msg_HTTPConnected, msg_HTTPHeaderComplete,
                                            msg_HTTPReceiving,  msg_HTTPSucceeded, msg_HTTPDisconnected};
    std::vector<MessageT> seen = fetched.messages;
    std::erase(seen, msg_HTTPSending);
    EXPECT_EQ(seen, expected);
}

TEST(CHTTPConnection, ReadsRepliesOfEveryShape) {
    const std::string longLine = "HTTP/1.1 203 " + std::string(600, 'x') + "\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        bool closeAfter;
        SInt32 status;
        const char* body;
        const char* contentType;
    };
    const Case cases[] = {
        {"chunked, extensions and a trailer, across reads",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=\"a;b\";x=y\r\nhel",
          "lo\r\n6\r\n world\r\n0\r\nTrailer: dropped\r\n\r\n"},
         false,
         200,
         "hello world",
         ""},
        {"chunked, lines ended by a bare LF",
         {"HTTP/1.1 200 OK\nTransfer-Encoding: Chunked\n\n3\nabc\n2 \nde\n0\n\n"},
         false,
         200,
         "abcde",
         ""},
        {"no status line: an HTML body", {"<html>hi", "</html>\r\n"}, true, 200, "<html>hi</html>\r\n", "text/html"},
        {"no status line, not HTML", {"<<odd>>\r\n"}, true, 0, "", ""},
        {"interim 100, then the final reply",
         {"HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
         false,
         200,
         "ok",
         ""},
        {"101 is final", {"HTTP/1.1 101 Switching\r\n\r\n"}, true, 101, "", ""},
        {"no length: ends when the peer closes",
         {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nab", "cd"},
         true,
         200,
         "abcd",
         "text/plain"},
        {"header cut off by the close",
         {"HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n"},
         true,
         404,
         "",
         "text/plain"},
        {"nothing at all", {}, true, 0, "", ""},
        {"304 ends at its header", {"HTTP/1.1 304 Not Modified\r\nContent-Length: 100\r\n\r\n"}, false, 304, "", ""},
        {"length 0 ends at the header", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false, 200, "", ""},
        {"bytes after the announced length",
         {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nab", "cdef"},
         false,
         200,
         "abc",
         ""},
        {"header alone, then the body in small pieces",
         {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "abcd", "efgh", "ij"},
         false,
         200,
         "abcdefghij",
         ""},
        {"over-long status line", {longLine + "Content-Length: 1\r\n\r\nz"}, false, 203, "z", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.pieces, c.closeAfter);
        const Fetched fetched = Fetch(server);
        EXPECT_EQ(fetched.code, 0);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.body);
        EXPECT_EQ(fetched.contentType, c.contentType);
        EXPECT_EQ(fetched.replyState, CHTTPConnection::kComplete);
    }
}

TEST(CHTTPConnection, HeadEndsAtTheHeaderWhateverItsLength) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n"}, false);
    const Fetched fetched = Fetch(server, LHTTPMessage(), kHTTPHead);
    EXPECT_EQ(fetched.code, 0);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_TRUE(server.Request().starts_with("HEAD /page HTTP/1.1\r\n"));
}

TEST(CHTTPConnection, MalformedRepliesAndRequestsFailWithAssert) {
    {
        SCOPED_TRACE("a status line that never ends");
        ScriptedServer server({"HTTP/1.1 200 " + std::string(513 + 40 * 255, 'y')}, false);
        EXPECT_EQ(Fetch(server).code, kAssertErr);
    }
    {
        SCOPED_TRACE("a line after 100 that the peer cuts off");
        ScriptedServer server({"HTTP/1.1 100 Continue\r\nX-Half"}, true);
        EXPECT_EQ(Fetch(server).code, kAssertErr);
    }
    for (const char* path : {"", "/a b", "/a\r\nX: y", "/a\t"}) {
        SCOPED_TRACE(path);
        ScriptedServer server({"HTTP/1.1 200 OK\r\n\r\n"}, true);
        EXPECT_EQ(Fetch(server, LHTTPMessage(), kHTTPGet, path).code, kAssertErr);
        EXPECT_EQ(server.Request(), "");
    }
}

TEST(CHTTPConnection, RefusedServerGetsNoRequestByte) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\n\r\n"}, true);
    const Fetched fetched = Fetch(server, LHTTPMessage(), kHTTPGet, "/secret",
                                  [](CHTTPConnection& c) { c.SetCertificateCheck([] { ThrowOSErr(-6999); }); });
    EXPECT_EQ(fetched.code, -6999);
    EXPECT_EQ(server.Request(), "");
}

TEST(CHTTPConnection, AbortEndsTheReadWithStateAborted) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nstart"}, false);
    CHTTPConnection connection;
    ConnectionListener listener;
    connection.AddListener(&listener);
    LHTTPMessage message;
    LHTTPResponse response;
    const auto start = std::chrono::steady_clock::now();
    // Aborted once the connection holds the first bytes of the body, not after a guessed delay:
    // on a loaded machine they may not have arrived by then.
    const auto bodyIn = [&] {
        return listener.body.size() + size_t(response.GetReturnMessage().GetInternalMessageBody().GetBufferLength()) >=
               5;
    };
    const long code = RunOnThread(
        [&] { connection.RequestResource("127.0.0.1", "/", message, response, kHTTPGet, server.Port(), true); },
        [&] { connection.Abort(); }, bodyIn);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(connection.GetReplyState(), CHTTPConnection::kAborted);
    EXPECT_EQ(listener.body, "start");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

namespace {

// A reply read from memory, in pieces of the given size: the code it threw (0 when none), and
// the body the listener took.
std::pair<long, std::string> ReadFromBytes(const std::string& inReply, size_t inPieceSize) {
    CHTTPConnection connection;
    ConnectionListener listener;
    connection.AddListener(&listener);
    LHTTPResponse response;
    try {
        connection.ReadReply(inReply, response, kHTTPGet, inPieceSize);
    } catch (const LException& e) {
        return {e.GetErrorCode(), listener.body};
    }
    return {0, listener.body};
}

}  // namespace

// Header blocks, header lines and chunk-size lines have their limits: a reply past one is a
// malformed reply, however its bytes are split, and one within them reads whole.
TEST(CHTTPConnection, OverlongHeadersAndChunkLinesAreMalformedReplies) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    std::string manyFields;
    for (int i = 0; manyFields.size() <= CHTTPConnection::kMaxHeaderBlock; ++i)
        manyFields += "X-Field-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
    struct Case {
        const char* what;
        std::string reply;
        long code;
        const char* body;
    };
    const Case cases[] = {
        {"a long field within the limits", ok + "X-Long: " + std::string(10000, 'a') + "\r\n\r\nok", 0, "ok"},
        {"a field line past its limit",
         ok + "X-Long: " + std::string(CHTTPConnection::kMaxHeaderLine, 'a') + "\r\n\r\nok", kAssertErr, ""},
        {"a header block past its limit", ok + manyFields + "\r\nok", kAssertErr, ""},
        {"a header that never ends", ok + std::string(200000, 'h'), kAssertErr, ""},
        {"a chunk-size line past its limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;" + std::string(CHTTPConnection::kMaxChunkLine, 'e') +
             "\r\nok\r\n0\r\n\r\n",
         kAssertErr, ""},
        {"a chunk extension within the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;" + std::string(1000, 'e') + "\r\nok\r\n0\r\n\r\n", 0,
         "ok"},
        {"a Content-Length past 2^63", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n<p>x", 0,
         "<p>x"},
    };
    for (const Case& c : cases) {
        for (const size_t piece : {size_t(1), size_t(7), size_t(65536)}) {
            if (piece == 1 && c.reply.size() > 100000) continue;  // byte by byte only where the reply is short
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            const auto [code, body] = ReadFromBytes(c.reply, piece);
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(body, c.body);
        }
    }
}

namespace {

// A server that keeps its connections open between replies: the nth request it reads (from 0,
// over all connections) gets reply(n); an empty reply closes that connection unanswered. It
// counts the connections it accepted and can close the idle ones.
class KeepAliveServer {
public:
    explicit KeepAliveServer(std::function<std::string(int)> inReply) : mReply(std::move(inReply)) {
        mListener = ListenOnLoopback(mPort);
        mAcceptor = std::thread([this] {
            for (;;) {
                const int client = accept(mListener, nullptr, nullptr);
                if (client < 0) return;
                ++mConnections;
                mClients.emplace_back([this, client] { Serve(client); });
            }
        });
    }
    ~KeepAliveServer() {
        mStop = true;
        shutdown(mListener, SHUT_RDWR);
        close(mListener);
        mAcceptor.join();
        for (std::thread& client : mClients) client.join();
    }
    UInt16 Port() const { return mPort; }
    int Connections() const { return mConnections; }
    int Requests() const { return mRequests; }
    // The server ends every connection it holds open (as an idle time-out would).
    void CloseIdle() {
        mCloseIdle = true;
        while (mOpen > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mCloseIdle = false;
    }

private:
    void Serve(int inClient) {
        ++mOpen;
        std::string pending;
        char block[4096];
        while (!mStop && !mCloseIdle) {
            pollfd wait{inClient, POLLIN, 0};
            if (poll(&wait, 1, 20) <= 0) continue;
            const ssize_t count = recv(inClient, block, sizeof block, 0);
            if (count <= 0) break;
            pending.append(block, size_t(count));
            size_t end = 0;
            bool closed = false;
            while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
                pending.erase(0, end + 4);
                const std::string reply = mReply(mRequests++);
                if (reply.empty()) {
                    closed = true;
                    break;
                }
                send(inClient, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            if (closed) break;
        }
        close(inClient);
        --mOpen;
    }

    std::function<std::string(int)> mReply;
    int mListener = -1;
    UInt16 mPort = 0;
    std::atomic<int> mConnections{0};
    std::atomic<int> mOpen{0};
    std::atomic<int> mRequests{0};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mCloseIdle{false};
    std::thread mAcceptor;
    std::vector<std::thread> mClients;
};

// Requests of "/n" on new connection objects, one after the other; the bodies joined by "|".
std::string FetchInTurn(UInt16 inPort, int inCount, const char* inConnection, EHTTPMethod inMethod = kHTTPGet) {
    std::string bodies;
    for (int i = 0; i < inCount; ++i) {
        CHTTPConnection connection;
        ConnectionListener listener;
        connection.AddListener(&listener);
        connection.SetTimeoutSeconds(3);
        LHTTPMessage message;
        message.SetArbitraryField("Host", "127.0.0.1");
        if (inConnection != nullptr) message.SetArbitraryField("Connection", inConnection);
        if (inMethod == kHTTPPost) message.SetArbitraryField("Content-Length", "0");
        LHTTPResponse response;
        const std::string path = "/" + std::to_string(i);
        const long code = RunOnThread(
            [&] { connection.RequestResource("127.0.0.1", path.c_str(), message, response, inMethod, inPort, true); });
        bodies += (i > 0 ? "|" : "") + (code == 0 ? listener.body : "error " + std::to_string(code));
    }
    return bodies;
}

}  // namespace

// A request that asks to keep its connection leaves it for the next request to the same
// server when the reply ended cleanly; otherwise every request has its own connection.
TEST(CHTTPConnection, KeptConnectionsServeTheNextRequests) {
    const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    struct Case {
        const char* name;
        std::string reply;
        const char* connection;  // the request's Connection field
        int connections;         // the server saw this many for three requests
        std::string bodies;
    };
    const Case cases[] = {
        {"length", sized, "Keep-Alive", 1, "ok|ok|ok"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "Keep-Alive", 1,
         "ab|ab|ab"},
        {"an HTTP/1.0 answer that says keep-alive",
         "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok", "Keep-Alive", 1, "ok|ok|ok"},
        {"the request says close", sized, "close", 3, "ok|ok|ok"},
        {"the request names no field", sized, nullptr, 3, "ok|ok|ok"},
        {"the server says close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", "Keep-Alive",
         3, "ok|ok|ok"},
        {"an HTTP/1.0 answer", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", "Keep-Alive", 3, "ok|ok|ok"},
        {"bytes after the length", sized + "junk", "Keep-Alive", 3, "ok|ok|ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHTTPConnection::CloseIdleConnections();
        KeepAliveServer server([&](int) { return c.reply; });
        const UInt64 opened = CHTTPConnection::CountOpenedConnections();
        EXPECT_EQ(FetchInTurn(server.Port(), 3, c.connection), c.bodies);
        EXPECT_EQ(server.Connections(), c.connections);
        EXPECT_EQ(CHTTPConnection::CountOpenedConnections() - opened, UInt64(c.connections));
    }
    CHTTPConnection::CloseIdleConnections();
}

// A kept connection the server has closed is not used again, and one it closes on reading the
// request is replaced by a new connection that carries the request.
TEST(CHTTPConnection, AKeptConnectionTheServerClosedIsReplaced) {
    const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    CHTTPConnection::CloseIdleConnections();
    {
        KeepAliveServer server([&](int) { return sized; });
        EXPECT_EQ(FetchInTurn(server.Port(), 1, "Keep-Alive"), "ok");
        server.CloseIdle();
        EXPECT_EQ(FetchInTurn(server.Port(), 1, "Keep-Alive"), "ok");
        EXPECT_EQ(server.Connections(), 2);
    }
    {
        // The second request reaches the kept connection and the server drops it unanswered.
        KeepAliveServer server([&](int n) { return n == 1 ? std::string() : sized; });
        EXPECT_EQ(FetchInTurn(server.Port(), 3, "Keep-Alive"), "ok|ok|ok");
        EXPECT_EQ(server.Connections(), 2);
    }
    CHTTPConnection::CloseIdleConnections();
}

// A POST goes on a connection of its own, so a server that drops it unanswered fails it once:
// sent again on a new connection it could be acted on twice. The kept connection it left
// alone serves the next GET.
TEST(CHTTPConnection, APostIsNeverSentOnAKeptConnectionNorTwice) {
    const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    CHTTPConnection::CloseIdleConnections();
    KeepAliveServer server([&](int n) { return n == 1 ? std::string() : sized; });
    EXPECT_EQ(FetchInTurn(server.Port(), 1, "Keep-Alive"), "ok");
    const std::string post = FetchInTurn(server.Port(), 1, "Keep-Alive", kHTTPPost);
    EXPECT_NE(post, "ok");  // no answer: the close ends the request (no status), or a read error
    EXPECT_EQ(server.Requests(), 2);
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(FetchInTurn(server.Port(), 1, "Keep-Alive"), "ok");
    EXPECT_EQ(server.Connections(), 2);
    CHTTPConnection::CloseIdleConnections();
}
