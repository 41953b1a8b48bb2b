// http: requests end to end through the scheduler against scripted servers on 127.0.0.1:
// the request block on the wire, the delivered answer, redirects and refused targets.

#include <gtest/gtest.h>

#include "net/http/HTTPFetch.h"
#include "tests/net/HTTPTestServer.h"
#include "platform/net/NetErrors.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NetTestSupport.h"

namespace {

class RealHTTPServices : public FakeLoadServices {
public:
    bool GetFromHTTP(Download& ioDownload) override { return FetchHTTP(ioDownload); }
};

class HTTPFetchTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        SetLoadServices(&mHTTP);
    }
    void TearDown() override {
        LoadTest::TearDown();
        SetLoadServices(&mServices);
    }
    void Fetch(const std::string& inURL, RecordingListener& ioListener) {
        ASSERT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), nullptr, &ioListener, nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    static bool Has(const RecordingListener& inListener, const std::string& inMessage) {
        return std::find(inListener.messages.begin(), inListener.messages.end(), inMessage) != inListener.messages.end();
    }
    static std::string Base(const ScriptedServer& inServer) {
        return "http://127.0.0.1:" + std::to_string(inServer.Port());
    }

    RealHTTPServices mHTTP;
};

const char kAccept[] =
    "Accept: image/png;q=0.7, image/jpeg;q=0.6, image/pjpeg;q=0.6, image/gif;q=0.5, image/x-xbitmap;q=0.4, "
    "image/xbm;q=0.4, text/html;q=0.9, application/xhtml+xml;q=0.7, text/plain;q=0.6, */*;q=0.1\r\n"
    "Accept-Charset: utf-8;q=0.9, utf-16;q=0.5, utf-7;q=0.2, ISO-8859-1;q=0.7, *;q=0.6\r\n";

}  // namespace

TEST_F(HTTPFetchTest, PageArrivesWithItsTypeAndTheRequestIsByteExact) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 12\r\n\r\n",
                           "<p>remote</p>"},
                          false);
    RecordingListener listener;
    Fetch(Base(server) + "/dir/page.html?q=1", listener);
    EXPECT_EQ(server.Request(), "GET /dir/page.html?q=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                    "\r\n" + kAccept + "Connection: close\r\n\r\n");
    EXPECT_EQ(listener.body, "<p>remote</p");  // the announced length ends the body
    EXPECT_TRUE(Has(listener, "75009 text/html; charset=utf-8"));
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

TEST_F(HTTPFetchTest, RedirectIsFollowedAsAFreshGet) {
    ScriptedServer target({"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nmoved here"}, true);
    ScriptedServer origin({"HTTP/1.1 302 Found\r\nLocation: " + Base(target) +
                           "/new\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nnot shown"},
                          false);
    RecordingListener listener;
    Fetch(Base(origin) + "/old", listener);
    EXPECT_EQ(listener.body, "moved here");
    EXPECT_TRUE(Has(listener, "75003"));
    EXPECT_FALSE(Has(listener, "75009 text/html"));
    const std::string second = target.Request();
    EXPECT_TRUE(second.starts_with("GET /new HTTP/1.1\r\n")) << second;
    EXPECT_NE(second.find("Pragma: no-cache\r\nCache-Control: no-cache\r\n"), std::string::npos) << second;
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

TEST_F(HTTPFetchTest, RedirectToALocalFileIsRefused) {
    ScriptedServer origin({"HTTP/1.1 301 Moved\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"}, false);
    RecordingListener listener;
    Fetch(Base(origin) + "/", listener);
    EXPECT_EQ(listener.body.find("root:"), std::string::npos);
    EXPECT_NE(listener.body.find("301"), std::string::npos);
    EXPECT_FALSE(Has(listener, "75003"));
}

TEST_F(HTTPFetchTest, UnreachableServerGivesTheErrorPageWithItsCode) {
    UInt16 port = 0;
    {
        ScriptedServer closed({}, true);
        port = closed.Port();
        closed.Request();
    }
    RecordingListener listener;
    Fetch("http://127.0.0.1:" + std::to_string(port) + "/", listener);
    EXPECT_NE(listener.body.find("-3260"), std::string::npos) << listener.body;
}

TEST_F(HTTPFetchTest, GzipBodiesAreDecodedAndChecked) {
    std::string page;
    for (int i = 0; i < 2000; ++i)
        page += "<p>line " + std::to_string(i) + "</p>\n";
    const std::string packed = RunWithInput("gzip -9 -c", page);
    ASSERT_GT(packed.size(), 20u);
    std::string badCRC = packed;
    badCRC[badCRC.size() - 6] ^= 0x55;
    struct Case {
        const char* name;
        std::string body;
        bool whole;
    };
    const Case cases[] = {
        {"whole", packed, true},
        {"CRC changed", badCRC, false},
        {"cut before its trailer", packed.substr(0, packed.size() - 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n\r\n";
        ScriptedServer server({head + c.body.substr(0, 100), c.body.substr(100)}, true);
        RecordingListener listener;
        Fetch(Base(server) + "/z", listener);
        if (c.whole) {
            EXPECT_EQ(listener.body, page);
            EXPECT_FALSE(Has(listener, "75019 " + std::to_string(kAssertErr)));
        } else {
            EXPECT_TRUE(Has(listener, "75019 " + std::to_string(kAssertErr)));
        }
    }
}
