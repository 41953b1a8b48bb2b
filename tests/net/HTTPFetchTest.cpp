// http: requests end to end through the scheduler against scripted servers on 127.0.0.1:
// the request block on the wire, the delivered answer, redirects and refused targets.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/DateTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/http/CHTTPConnection.h"
#include "net/http/GUnZip.h"
#include "net/http/HTTPFetch.h"
#include "net/http/HTTPStores.h"
#include "platform/framework/LHandleStream.h"
#include "platform/toolbox/Clock.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/support/KioskHost.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/net/TableStores.h"
#include "platform/net/NetErrors.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/Deadline.h"

namespace {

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
        return std::find(inListener.messages.begin(), inListener.messages.end(), inMessage) !=
               inListener.messages.end();
    }
    // Runs a bookmark check of the URL to its result.
    void Check(const std::string& inURL) {
        const size_t before = mHTTP.checks.size();
        ASSERT_TRUE(GlobalDownloadManager::StartCheck(inURL.c_str(), "", "", ""));
        ASSERT_TRUE(PumpUntil([&] { return mHTTP.checks.size() >= before + 2; }, 2000000));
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

std::string Agent() {
    Str255 agent = {0};
    GetUserAgentName(agent, -1, &Preferences::sNetwork);
    return std::string(reinterpret_cast<const char*>(agent + 1), agent[0]);
}

}  // namespace

TEST_F(HTTPFetchTest, PageArrivesWithItsTypeAndTheRequestIsByteExact) {
    ScriptedServer server(
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 12\r\n\r\n", "<p>remote</p>"},
        false);
    RecordingListener listener;
    const UInt8 savedLanguage = Preferences::sLanguage;
    Preferences::sLanguage = 3;
    Fetch(Base(server) + "/dir/page.html?q=1", listener);
    Preferences::sLanguage = savedLanguage;
    EXPECT_EQ(server.Request(),
              "GET /dir/page.html?q=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n" + kAccept +
                  "Accept-Language: fr, *;q=0.5\r\nConnection: Keep-Alive\r\nUser-Agent: " + Agent() + "\r\n\r\n");
    EXPECT_EQ(listener.body, "<p>remote</p");  // the announced length ends the body
    EXPECT_TRUE(Has(listener, "75009 text/html; charset=utf-8"));
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

TEST_F(HTTPFetchTest, BytesPastTheLengthInTheHeadersReadAreNotDelivered) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nabcdef"}, false);
    RecordingListener listener;
    Fetch(Base(server) + "/", listener);
    EXPECT_EQ(listener.body, "abc") << listener.Trace();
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

// A Refresh header is told after the URL of the page that sent it (75005), so the page reads it
// against that URL; a redirect's own Refresh is not told at all.
TEST_F(HTTPFetchTest, ARefreshHeaderFollowsTheURLOfThePageThatSentIt) {
    ScriptedServer target({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nRefresh: 5; url=/next?token=T\r\n\r\nhere"},
                          true);
    ScriptedServer origin({"HTTP/1.1 302 Found\r\nLocation: " + Base(target) +
                           "/secret\r\nRefresh: 0; url=/from-redirect\r\nContent-Length: 0\r\n\r\n"},
                          false);
    RecordingListener listener;
    Fetch(Base(origin) + "/old", listener);
    EXPECT_EQ(listener.body, "here");
    const auto at = [&](const char* message) {
        return std::find(listener.messages.begin(), listener.messages.end(), message) - listener.messages.begin();
    };
    ASSERT_EQ(std::count(listener.messages.begin(), listener.messages.end(), "75020"), 1) << listener.Trace();
    EXPECT_GT(at("75020"), at("75005")) << listener.Trace();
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
    // The heading names the host and the reason.
    EXPECT_NE(listener.body.find("The server \u201c127.0.0.1\u201d does not answer."), std::string::npos)
        << listener.body;
}

TEST_F(HTTPFetchTest, GzipBodiesAreDecodedAndChecked) {
    std::string page;
    for (int i = 0; i < 2000; ++i) page += "<p>line " + std::to_string(i) + "</p>\n";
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

namespace {

class HTTPStoresTest : public HTTPFetchTest {
protected:
    void SetUp() override {
        HTTPFetchTest::SetUp();
        SetHTTPStores(&mStores);
    }
    void TearDown() override {
        SetHTTPStores(nullptr);
        HTTPFetchTest::TearDown();
    }
    TableStores mStores;
};

}  // namespace

TEST_F(HTTPStoresTest, EveryHeaderFieldIsInItsPlace) {
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
    const UInt8 savedLanguage = Preferences::sLanguage;
    const UInt8 savedConnection = Preferences::sHTTPConnection;
    Preferences::sLanguage = 2;
    Preferences::sHTTPConnection = 3;
    mStores.cookie = "a=1; b=2";
    CURL url((Base(server) + "/form").c_str());
    url.SetPost("", 0);
    url.SetRequestHeaders(
        " accept : text/xml\r\nHost: evil.test\r\nProxy-Authorization: stolen\nProxy: kept\r\n"
        "X-Broken line\r\ncontent-type: text/x-mine\r\nX-Empty:\r\n");
    RecordingListener listener;
    ASSERT_TRUE(GlobalDownloadManager::Add(url, "http://user:pw@ref.test/from", &listener, nullptr, 0, false));
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
    Preferences::sLanguage = savedLanguage;
    Preferences::sHTTPConnection = savedConnection;
    EXPECT_EQ(
        server.Request(),
        "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
            "\r\nAccept-Charset: utf-8;q=0.9, utf-16;q=0.5, utf-7;q=0.2, ISO-8859-1;q=0.7, *;q=0.6\r\n"
            "Accept-Language: en, *;q=0.5\r\nCookie: a=1; b=2\r\nReferer: http://ref.test/from\r\n"
            "Connection: Keep-Alive\r\n"
            "accept: image/png;q=0.7, image/jpeg;q=0.6, image/pjpeg;q=0.6, image/gif;q=0.5, image/x-xbitmap;q=0.4, "
            "image/xbm;q=0.4, text/html;q=0.9, application/xhtml+xml;q=0.7, text/plain;q=0.6, */*;q=0.1, text/xml\r\n"
            "Proxy: kept\r\nX-Empty: \r\nContent-Length: 0\r\nContent-Type: text/x-mine\r\nUser-Agent: " +
            Agent() + "\r\n\r\n");
}

// Header lines of a page or a plug-in (its post buffer's head) never set a field that would
// split the request on a kept connection or speak for the user or the program: each forbidden
// name, in any case, is dropped, and the body goes as sent.
TEST_F(HTTPStoresTest, ForbiddenHeaderNamesFromPagesAndPlugInsAreDropped) {
    const char* const kForbidden[] = {"Transfer-Encoding",
                                      "TE",
                                      "Expect",
                                      "Upgrade",
                                      "Cookie",
                                      "Cookie2",
                                      "Referer",
                                      "Origin",
                                      "Host",
                                      "Connection",
                                      "Keep-Alive",
                                      "Content-Length",
                                      "Trailer",
                                      "Via",
                                      "Date",
                                      "DNT",
                                      "Set-Cookie",
                                      "Accept-Charset",
                                      "Accept-Encoding",
                                      "Access-Control-Request-Method",
                                      "Access-Control-Request-Headers",
                                      "Proxy-Authorization",
                                      "Proxy-Connection",
                                      "Sec-Fetch-Site",
                                      "Range",
                                      "If-None-Match"};
    for (const char* name : kForbidden) {
        for (const bool lower : {false, true}) {
            std::string written = name;
            if (lower) std::transform(written.begin(), written.end(), written.begin(), ::tolower);
            SCOPED_TRACE(written);
            ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
            CURL url((Base(server) + "/post").c_str());
            url.SetPost("body", 4);
            url.SetRequestHeaders(written + ": INJECTED\r\nX-Allowed: yes\r\n");
            RecordingListener listener;
            ASSERT_TRUE(GlobalDownloadManager::Add(url, nullptr, &listener, nullptr, 0, false));
            ASSERT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
            const std::string request = server.Request();
            EXPECT_EQ(request.find("INJECTED"), std::string::npos) << request;
            EXPECT_NE(request.find("X-Allowed: yes\r\n"), std::string::npos) << request;
            EXPECT_NE(request.find("Content-Length: 4\r\n"), std::string::npos) << request;
        }
    }
}

TEST_F(HTTPStoresTest, ReferrerPolicyAndConnectionSettingAreObeyed) {
    const UInt8 savedPolicy = Preferences::sNetwork.mReferrer;
    const UInt8 savedConnection = Preferences::sHTTPConnection;
    struct Case {
        UInt8 policy;
        UInt8 connection;
        const char* referer;
        bool sent;
        const char* connectionField;
    };
    const Case cases[] = {
        {2, 1, "http://127.0.0.1/page", false, nullptr},
        {1, 2, "http://other.test/page", false, "Connection: close\r\n"},
        {1, 2, "http://127.0.0.1/page", true, "Connection: close\r\n"},
        {0, 2, "http://other.test/page", true, "Connection: close\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.policy) + " " + c.referer);
        Preferences::sNetwork.mReferrer = c.policy;
        Preferences::sHTTPConnection = c.connection;
        ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
        RecordingListener listener;
        ASSERT_TRUE(GlobalDownloadManager::Add((Base(server) + "/").c_str(), c.referer, &listener, nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
        const std::string request = server.Request();
        EXPECT_EQ(request.find("Referer: ") != std::string::npos, c.sent) << request;
        if (c.connectionField == nullptr)
            EXPECT_EQ(request.find("Connection:"), std::string::npos) << request;
        else
            EXPECT_NE(request.find(c.connectionField), std::string::npos) << request;
    }
    Preferences::sNetwork.mReferrer = savedPolicy;
    Preferences::sHTTPConnection = savedConnection;
}

// The site settings answer through the network code's seam: each server's site gets its own
// referrer policy and user agent; a site without a record, and every site while the site
// settings are switched off, gets the global record.
TEST_F(HTTPFetchTest, SiteSettingsChooseTheReferrerPolicyAndUserAgent) {
    ScriptedServer never({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
    ScriptedServer custom({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
    ScriptedServer plain({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
    ScriptedServer off({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
    const UInt8 savedManager = Preferences::sFilterManager;
    const UInt8 savedPolicy = Preferences::sNetwork.mReferrer;
    Preferences::sFilterManager = 1;
    Preferences::sNetwork.mReferrer = 0;
    GlobalFilterManager::Finalize();
    GlobalFilterManager::Initialize();
    Configuration* config = GlobalFilterManager::AddConfig("sites", "test", nullptr, 256, 2, 0, 1);
    GlobalFilterManager::SetPrefsPanelEnabled(config, GlobalFilterManager::kNetwork, true);
    PrefsNetwork neverRecord;
    neverRecord.mReferrer = 2;
    neverRecord.mIdentity = 1;
    ASSERT_TRUE(GlobalFilterManager::SetPrefs(
        GlobalFilterManager::AddURLRef(config, GlobalFilterManager::kNetwork, Base(never).c_str(), true), neverRecord));
    PrefsNetwork customRecord;
    customRecord.mReferrer = 1;  // same domain: 127.0.0.1 is the referrer's too
    customRecord.mIdentity = 99;
    customRecord.mUserAgent = strdup("Site/1.0\r\nX-Injected: 1");
    ASSERT_TRUE(GlobalFilterManager::SetPrefs(
        GlobalFilterManager::AddURLRef(config, GlobalFilterManager::kNetwork, Base(custom).c_str(), true),
        customRecord));
    ASSERT_TRUE(GlobalFilterManager::SetPrefs(
        GlobalFilterManager::AddURLRef(config, GlobalFilterManager::kNetwork, Base(off).c_str(), true), neverRecord));

    struct Case {
        ScriptedServer* server;
        bool siteSettingsOn;
        const char* agent;  // null: the global one
        bool referer;
    };
    const Case cases[] = {
        {&never, true, "Lynx/2.8 (Macintosh; U; PPC)", false},
        {&custom, true, "Site/1.0X-Injected: 1", true},
        {&plain, true, nullptr, true},
        {&off, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Base(*c.server));
        Preferences::sFilterManager = c.siteSettingsOn ? 1 : 0;
        RecordingListener listener;
        ASSERT_TRUE(GlobalDownloadManager::Add((Base(*c.server) + "/page").c_str(), "http://127.0.0.1/from", &listener,
                                               nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
        const std::string request = c.server->Request();
        EXPECT_NE(request.find("\r\nUser-Agent: " + (c.agent != nullptr ? std::string(c.agent) : Agent()) + "\r\n"),
                  std::string::npos)
            << request;
        EXPECT_EQ(request.find("Referer: http://127.0.0.1/from\r\n") != std::string::npos, c.referer) << request;
        EXPECT_EQ(request.find("\r\nX-Injected"), std::string::npos) << request;
    }
    GlobalFilterManager::Finalize();
    Preferences::sFilterManager = savedManager;
    Preferences::sNetwork.mReferrer = savedPolicy;
}

TEST_F(HTTPFetchTest, AnswerFieldsReachTheListenersAndCookiesTheStore) {
    ScriptedServer server({"HTTP/1.1 200 Fine Thanks\r\nContent-Type: text/plain\r\nETag: \"v1\"\r\n"
                           "Last-Modified: Sun, 06 Nov 2044 08:49:37 GMT\r\nRefresh: 5\r\nDefault-Style: dark\r\n"
                           "Content-Disposition: attachment; filename=\"report.txt\"\r\n"
                           "Set-Cookie: one=1\r\nSet-Cookie: two=2; Path=/\r\nSet-Cookie: \r\nSet-Cookie: three=3\r\n"
                           "Content-Length: 4\r\n\r\nbody"},
                          false);
    RecordingListener listener;
    Fetch(Base(server) + "/r", listener);
    EXPECT_EQ(listener.body, "body");
    for (const char* message : {"75037", "75012", "75013", "75022", "75017", "75020", "75038"})
        EXPECT_TRUE(Has(listener, message)) << message << ": " << listener.Trace();
    const std::string url = Base(server) + "/r";
    EXPECT_EQ(mHTTP.cookies, (std::vector<std::string>{url + "|one=1", url + "|two=2; Path=/", url + "|three=3"}));
}

namespace {

// The awkward server of tests/net/oracles/odd_http_server.py, for one test.
class OddServerTest : public HTTPFetchTest {
protected:
    void SetUp() override {
        HTTPFetchTest::SetUp();
        ASSERT_NE(mServer.Port(), 0);
    }
    void TearDown() override {
        CHTTPConnection::sTimeoutSeconds = CHTTPConnection::kDefaultTimeout;
        HTTPFetchTest::TearDown();
    }
    std::string URL(const std::string& inPath) const {
        return "http://127.0.0.1:" + std::to_string(mServer.Port()) + inPath;
    }
    // Its replies take their time: the pump waits by the clock, not by turns.
    void FetchSlowly(const std::string& inURL, RecordingListener& ioListener) {
        ASSERT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), nullptr, &ioListener, nullptr, 0, false));
        const auto start = std::chrono::steady_clock::now();
        while (!ioListener.gone && std::chrono::steady_clock::now() - start < TestDeadline()) Turn();
        ASSERT_TRUE(ioListener.gone);
    }

    LoopbackServer mServer{{"/usr/bin/python3", SourceDir() + "/tests/net/oracles/odd_http_server.py"}};
};

}  // namespace

TEST_F(OddServerTest, AwkwardRepliesArriveAsTheConnectionReadsThem) {
    struct Case {
        const char* path;
        const char* body;
        const char* type;  // the 75009 message, or "" for none
        const char* last;  // the last message
    };
    const Case cases[] = {
        {"/http09", "<html><body>zero nine</body></html>\n", "75009 text/html", "75001 200"},
        {"/blank-then-html", "<p>after blanks</p>\n", "75009 text/html", "75001 200"},
        {"/chunked-trailer", "chunked body.", "75009 text/plain", "75001 200"},
        {"/chunked-lf", "bare LF", "75009 text/plain", "75001 200"},
        {"/interim", "final", "75009 text/plain", "75001 200"},
        {"/cut-header", "", "75009 text/plain", "75001 404"},
        {"/slow-complete", "a slow but complete reply", "75009 text/plain", "75001 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingListener listener;
        FetchSlowly(URL(c.path), listener);
        EXPECT_EQ(listener.body, c.body);
        EXPECT_TRUE(Has(listener, c.type)) << listener.Trace();
        EXPECT_EQ(listener.messages.back(), c.last) << listener.Trace();
        EXPECT_FALSE(Has(listener, "75019")) << listener.Trace();
    }
}

TEST_F(OddServerTest, RepliesWithoutAnAnswerEndWithoutAPage) {
    for (const char* path : {"/not-html", "/empty"}) {
        SCOPED_TRACE(path);
        RecordingListener listener;
        FetchSlowly(URL(path), listener);
        EXPECT_EQ(listener.body, "");
        EXPECT_EQ(listener.messages.back(), "75001 0") << listener.Trace();
    }
}

TEST_F(OddServerTest, AStatusLineThatNeverEndsGivesTheErrorPage) {
    RecordingListener listener;
    Fetch(URL("/endless-status"), listener);
    EXPECT_NE(listener.body.find(" " + std::to_string(kAssertErr) + ")"), std::string::npos) << listener.body;
}

TEST_F(OddServerTest, AStalledReplyEndsAtTheReadTimeOut) {
    CHTTPConnection::sTimeoutSeconds = 1;
    {
        SCOPED_TRACE("stalled after 2,000 bytes: the data so far is the answer, with no error");
        RecordingListener listener;
        FetchSlowly(URL("/stall-after-body"), listener);
        EXPECT_EQ(listener.body, std::string(2000, 's'));
        EXPECT_FALSE(Has(listener, "75019")) << listener.Trace();
        EXPECT_TRUE(Has(listener, "75023 404")) << listener.Trace();
    }
    {
        SCOPED_TRACE("stalled before a byte: the error page of the time-out");
        RecordingListener listener;
        FetchSlowly(URL("/stall-at-once"), listener);
        EXPECT_NE(listener.body.find(" " + std::to_string(kReadTimedOutErr) + ")"), std::string::npos) << listener.body;
    }
    {
        SCOPED_TRACE("stalled after the header block: the page ends with the time-out as its network error");
        RecordingListener listener;
        FetchSlowly(URL("/stall-after-head"), listener);
        EXPECT_TRUE(Has(listener, "75019 " + std::to_string(kReadTimedOutErr))) << listener.Trace();
        EXPECT_EQ(listener.messages.back(), "75001 404") << listener.Trace();
    }
}

namespace {

// Keeps each data sequence (begin, blocks, end) apart, with the type announced for it.
class PartsListener : public RecordingListener {
public:
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        RecordingListener::ListenToMessage(inMessage, ioParam);
        if (inMessage == msg_DownloadBeginData)
            parts.emplace_back();
        else if (inMessage == msg_DownloadMIMEType && !parts.empty())
            parts.back().type = ioParam != nullptr ? static_cast<const char*>(ioParam) : "";
        else if (inMessage == msg_DownloadData && !parts.empty()) {
            const auto* buffer = static_cast<const DownloadBuffer*>(ioParam);
            EXPECT_EQ(buffer->offset, long(parts.back().data.size()));
            parts.back().data.append(buffer->data, size_t(buffer->length));
        } else if (inMessage == msg_DownloadEndData && !parts.empty())
            parts.back().ended = true;
    }
    struct Part {
        std::string type;
        std::string data;
        bool ended = false;
    };
    std::vector<Part> parts;
};

std::string CompressedPage() {
    std::string page;
    for (int i = 0; i < 3000; ++i) page += "<p>line " + std::to_string(i) + " of the compressed page</p>\n";
    return page;
}

}  // namespace

TEST_F(OddServerTest, EachPartOfAMultipartAnswerIsASequenceOfItsOwn) {
    PartsListener listener;
    FetchSlowly(URL("/multipart"), listener);
    std::string binary;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b) binary += char(b);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"text/plain", "first part\r\n"}, {"text/html", "<p>second part</p>"}, {"application/octet-stream", binary}};
    ASSERT_EQ(listener.parts.size(), expected.size()) << listener.Trace();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listener.parts[i].type, expected[i].first);
        EXPECT_EQ(listener.parts[i].data, expected[i].second);
        EXPECT_TRUE(listener.parts[i].ended);
    }
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

// Each reply comes in pieces and, with "-whole", in one: a body that fails to decode ends the
// same way however the reads split it, even when the first read holds all of it.
TEST_F(OddServerTest, DeflateBodiesAreDecodedInBothFramingsAndChecked) {
    for (const std::string split : {"", "-whole"}) {
        for (const char* path : {"/deflate-zlib", "/deflate-raw"}) {
            SCOPED_TRACE(std::string(path) + split);
            RecordingListener listener;
            FetchSlowly(URL(std::string(path) + split), listener);
            EXPECT_EQ(listener.body, CompressedPage());
            EXPECT_FALSE(Has(listener, "75019 " + std::to_string(kAssertErr))) << listener.Trace();
        }
        {
            SCOPED_TRACE("a check value that does not match" + split);
            RecordingListener listener;
            FetchSlowly(URL("/deflate-corrupt" + split), listener);
            EXPECT_TRUE(Has(listener, "75019 " + std::to_string(kAssertErr))) << listener.Trace();
        }
        {
            SCOPED_TRACE("more than the cap" + split);
            GUnZip::sMaxUncompressed = 1 << 20;
            RecordingListener listener;
            FetchSlowly(URL("/deflate-bomb" + split), listener);
            GUnZip::sMaxUncompressed = GUnZip::kMaxUncompressed;
            EXPECT_TRUE(Has(listener, "75019 " + std::to_string(kAssertErr))) << listener.Trace();
            EXPECT_LE(listener.body.size(), size_t(1 << 20));
        }
    }
}

TEST_F(HTTPFetchTest, EscapedSchemeLocationsAreFollowedAndKioskModeKeepsToItsSites) {
    ScriptedServer target({"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nthere"}, true);
    const std::string location = "http%3a//127.0.0.1:" + std::to_string(target.Port()) + "/escaped";
    {
        ScriptedServer origin({"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"}, false);
        RecordingListener listener;
        {
            const ScopedKioskMode kiosk;  // a kiosk that lists no site allows none
            Fetch(Base(origin) + "/old", listener);
        }
        EXPECT_EQ(listener.body, "");
        EXPECT_FALSE(Has(listener, "75003"));
        EXPECT_EQ(mHTTP.dialogs, std::vector<std::string>{"dialog 179"});
        EXPECT_EQ(listener.messages.back(), "75001 302");
    }
    ScriptedServer origin({"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"}, false);
    RecordingListener listener;
    Fetch(Base(origin) + "/old", listener);
    EXPECT_EQ(listener.body, "there") << listener.Trace();
    EXPECT_TRUE(target.Request().starts_with("GET /escaped HTTP/1.1\r\n"));
}

TEST_F(HTTPStoresTest, ACachedCopyIsRevalidatedAndServedOn304) {
    mStores.entry = std::make_unique<TableCacheEntry>();
    mStores.entry->data = "<p>cached</p>";
    mStores.entry->modified = UnixTimeToPlatformSeconds(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
    ScriptedServer server({"HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n"}, false);
    RecordingListener listener;
    Fetch(Base(server) + "/c", listener);
    EXPECT_EQ(listener.body, "<p>cached</p>") << listener.Trace();
    const std::string request = server.Request();
    EXPECT_NE(request.find("If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("If-None-Match"), std::string::npos);
    EXPECT_EQ(mStores.entry->status, HTTPCacheEntry::kKept);  // a 304 leaves the entry as it was
    EXPECT_EQ(mStores.entry->written, "");
}

// An entry an earlier version kept compressed as it came is decoded as it is served.
TEST_F(HTTPStoresTest, ACompressedCachedCopyIsServedDecoded) {
    const std::string page = CompressedPage();
    mStores.entry = std::make_unique<TableCacheEntry>();
    mStores.entry->data = RunWithInput("gzip -9 -c", page);
    mStores.entry->encoding = "gzip";
    mStores.entry->modified = UnixTimeToPlatformSeconds(784111777);
    ScriptedServer server({"HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n"}, false);
    RecordingListener listener;
    Fetch(Base(server) + "/c", listener);
    EXPECT_EQ(listener.body, page);
    EXPECT_EQ(listener.messages.back(), "75001 200") << listener.Trace();
}

// The cache keeps a compressed answer decoded, as the page got it, so that whoever reads the
// cache file reads the page; an encoding an earlier answer left on the entry goes.
TEST_F(HTTPStoresTest, ACompressedAnswerIsKeptDecoded) {
    const std::string page = CompressedPage();
    const std::string gzipped = RunWithInput("gzip -9 -c", page);
    const std::string deflated = RunWithInput(
        "python3 -c \"import sys,zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))\"", page);
    struct Case {
        const char* encoding;
        const std::string& body;
    };
    for (const Case& c : {Case{"gzip", gzipped}, Case{"deflate", deflated}, Case{nullptr, page}}) {
        mStores.entry = std::make_unique<TableCacheEntry>();
        mStores.entry->mustFetch = true;
        mStores.entry->status = 0;
        mStores.entry->encoding = "gzip";  // as an earlier version left it
        const std::string field = c.encoding != nullptr ? std::string("Content-Encoding: ") + c.encoding + "\r\n" : "";
        ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + field +
                               "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body},
                              false);
        RecordingListener listener;
        Fetch(Base(server) + "/d", listener);
        const char* label = c.encoding != nullptr ? c.encoding : "none";
        EXPECT_EQ(listener.body, page) << label;
        EXPECT_EQ(mStores.entry->status, HTTPCacheEntry::kKept) << label;
        EXPECT_TRUE(mStores.entry->written == page) << label << ": " << mStores.entry->written.size() << " bytes kept";
        EXPECT_EQ(mStores.entry->encoding, "") << label;
    }
}

TEST_F(HTTPStoresTest, AnswersAreKeptOrNotByTheirCacheFields) {
    struct Case {
        const char* fields;
        SInt16 status;
    };
    const Case cases[] = {
        {"", HTTPCacheEntry::kKept},
        {"Cache-Control: max-age=0, no-cache\r\n", HTTPCacheEntry::kNotKept},
        {"Cache-Control: public\r\nExpires: Thu, 01 Jan 1998 00:00:00 GMT\r\n", HTTPCacheEntry::kKept},
        {"Expires: Thu, 01 Jan 1998 00:00:00 GMT\r\n", HTTPCacheEntry::kNotKept},
        {"Expires: soon\r\n", HTTPCacheEntry::kNotKept},
        {"Expires: Fri, 01 Jan 2100 00:00:00 GMT\r\n", HTTPCacheEntry::kKept},
        {"Pragma: no-cache\r\n", HTTPCacheEntry::kNotKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        mStores.entry = std::make_unique<TableCacheEntry>();
        mStores.entry->mustFetch = true;
        mStores.entry->status = 0;
        ScriptedServer server({std::string("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n") + c.fields +
                               "Content-Length: 5\r\n\r\nfresh"},
                              false);
        RecordingListener listener;
        Fetch(Base(server) + "/k", listener);
        EXPECT_EQ(listener.body, "fresh");
        EXPECT_EQ(mStores.entry->status, c.status);
        EXPECT_EQ(mStores.entry->written, "fresh");
        EXPECT_EQ(Has(listener, "75040"), c.status == HTTPCacheEntry::kNotKept);
    }
}

TEST_F(HTTPStoresTest, AProxyGetsTheWholeURL) {
    ScriptedServer proxy({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nvia"}, false);
    mStores.proxy.kind = HTTPProxyChoice::kHTTPProxy;
    mStores.proxy.host = "127.0.0.1";
    mStores.proxy.port = proxy.Port();
    RecordingListener listener;
    Fetch("http://user:secret@Far.Example:8080/a?b=1", listener);
    EXPECT_EQ(listener.body, "via");
    const std::string request = proxy.Request();
    EXPECT_TRUE(request.starts_with("GET http://Far.Example:8080/a?b=1 HTTP/1.1\r\nHost: far.example:8080\r\n"))
        << request;
}

TEST_F(HTTPStoresTest, AnFTPURLGoesToAnHTTPProxyThatTakesIt) {
    ScriptedServer proxy({"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nfile"}, false);
    mStores.proxy.kind = HTTPProxyChoice::kHTTPProxy;
    mStores.proxy.host = "127.0.0.1";
    mStores.proxy.port = proxy.Port();
    RecordingListener listener;
    Fetch("ftp://files.example/pub/readme.txt", listener);
    EXPECT_EQ(listener.body, "file");
    EXPECT_TRUE(proxy.Request().starts_with("GET ftp://files.example/pub/readme.txt HTTP/1.1\r\n")) << proxy.Request();
}

TEST_F(HTTPStoresTest, ASOCKSRouteOpensItsConnectionThroughTheFirewall) {
    LoopbackServer socks({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/socks5_server.py"});
    ASSERT_NE(socks.Port(), 0);
    mStores.proxy.kind = HTTPProxyChoice::kSOCKS;
    mStores.proxy.host = "127.0.0.1";
    mStores.proxy.port = socks.Port();

    // The firewall carries the server's own request, not a proxy's.
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthrough"}, false);
    RecordingListener listener;
    Fetch("http://localhost:" + std::to_string(server.Port()) + "/a?b=1", listener);
    EXPECT_EQ(listener.body, "throug");
    EXPECT_TRUE(server.Request().starts_with("GET /a?b=1 HTTP/1.1\r\nHost: localhost:")) << server.Request();
    EXPECT_EQ(listener.messages.back(), "75001 200");

    // A firewall that refuses the server fails the request with the network error.
    RecordingListener refused;
    Fetch("http://refused.invalid/", refused);
    EXPECT_NE(refused.body.find("-3260"), std::string::npos) << refused.body;
}
// A chunked answer whose chunks come in the same read as its header block: the listeners get
// the data, not the chunk lines, and the last chunk ends the answer.
TEST_F(HTTPFetchTest, ChunksThatComeWithTheHeaderBlockAreDecoded) {
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        const std::string n = end;
        ScriptedServer server({"HTTP/1.1 200 OK" + n + "Content-Type: text/plain" + n + "Transfer-Encoding: chunked" +
                               n + n + "4" + n + "bare" + n + "3;x=1" + n + " LF" + n + "0" + n + n},
                              false);
        RecordingListener listener;
        Fetch(Base(server) + "/", listener);
        EXPECT_EQ(listener.body, "bare LF") << listener.Trace();
        EXPECT_EQ(listener.messages.back(), "75001 200") << listener.Trace();
    }
}

// Replies found to hang or overflow the reader, each served by a loopback server: every load
// ends, with the error page where the reply cannot be read.
TEST_F(HTTPFetchTest, HostileRepliesEndTheLoadWithoutHangingOrOverflowing) {
    struct Case {
        const char* file;
        const char* body;  // what arrives, or "" when an error page is wanted
        const char* last;  // the last message
    };
    const Case cases[] = {
        {"mxr-boundaryX.http", nullptr, "75001 200"},  // no part in it: nothing to show
        {"status-neg.http", "", "75001 0"},
        {"status-20-digits.http", "", "75001 0"},
        {"cl-huge.http", "<p>x", "75001 200"},  // the peer's close ends what the length cannot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/serve_bytes.py",
                               SourceDir() + "/tests/fixtures/net/bad-replies/" + c.file});
        ASSERT_NE(server.Port(), 0);
        RecordingListener listener;
        Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/", listener);
        EXPECT_EQ(listener.messages.back(), c.last) << listener.Trace();
        if (c.body == nullptr)
            EXPECT_EQ(listener.body, "");
        else if (*c.body != '\0')
            EXPECT_EQ(listener.body, c.body);
        else
            EXPECT_NE(listener.body.find(" " + std::to_string(kAssertErr) + ")"), std::string::npos) << listener.body;
    }
}

TEST_F(HTTPFetchTest, BookmarkChecksAskWithHEADAndReportStatusAndModificationDate) {
    // 784111777 is 1994-11-06 08:49:37 UTC.
    const SInt64 modified = Unix2MacDate(784111777);
    struct Case {
        const char* why;
        std::string reply;
        std::string result;  // after the URL: the status, " dated" when a date came
        SInt64 date;         // -1: about now
    };
    const Case cases[] = {
        {"dated page", "HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 900\r\n\r\n",
         " 200 dated", modified},
        {"undated page counts as changed now", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", " 200 dated", -1},
        {"unreadable date tells nothing", "HTTP/1.1 200 OK\r\nLast-Modified: soon\r\n\r\n", " 200", 0},
        {"missing page", "HTTP/1.1 404 Not Found\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n", " 404", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server({c.reply}, true);
        const std::string url = Base(server) + "/news.html";
        Check(url);
        // A HEAD request: the body a server announces is never waited for.
        EXPECT_TRUE(server.Request().starts_with("HEAD /news.html HTTP/1.1\r\n"));
        ASSERT_GE(mHTTP.checks.size(), 2u);
        EXPECT_EQ(mHTTP.checks[mHTTP.checks.size() - 2], "start " + url);
        EXPECT_EQ(mHTTP.checks.back(), url + c.result);
        if (c.date < 0)
            EXPECT_LE(std::abs(mHTTP.checkDates.back() - GetDateTime64()), 5);
        else
            EXPECT_EQ(mHTTP.checkDates.back(), c.date);
    }
}

TEST_F(HTTPFetchTest, BookmarkChecksFollowAtMost25RedirectsAndReportTheBookmarksURL) {
    // One redirect to a page: the result is the page's, under the URL the bookmark holds.
    ScriptedServer page({"HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n"}, true);
    ScriptedServer moved({"HTTP/1.1 301 Moved\r\nLocation: " + Base(page) + "/here\r\n\r\n"}, true);
    Check(Base(moved) + "/there");
    EXPECT_TRUE(page.Request().starts_with("HEAD /here HTTP/1.1\r\n"));
    EXPECT_EQ(mHTTP.checks.back(), Base(moved) + "/there 200 dated");

    // A chain of 27 servers, each sending on to the next: the 26th request is the last.
    std::vector<std::unique_ptr<ScriptedServer>> chain;
    for (int i = 0; i < 27; ++i) chain.push_back(nullptr);
    for (int i = 26; i >= 0; --i) {
        const std::string next = i == 26
                                     ? "HTTP/1.1 200 OK\r\n\r\n"
                                     : "HTTP/1.1 302 Found\r\nLocation: " + Base(*chain[size_t(i) + 1]) + "/\r\n\r\n";
        chain[size_t(i)] = std::make_unique<ScriptedServer>(std::vector<std::string>{next}, true);
    }
    Check(Base(*chain[0]) + "/");
    EXPECT_EQ(mHTTP.checks.back(), Base(*chain[0]) + "/ 302");
    EXPECT_FALSE(chain[25]->Request().empty());
    EXPECT_TRUE(chain[26]->Request().empty()) << "a 26th redirect was followed";
}

TEST_F(HTTPFetchTest, ABookmarkCheckOfAnUnreachableServerReportsStatus0) {
    UInt16 port = 0;
    {
        ScriptedServer closed({}, true);
        port = closed.Port();
        closed.Request();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    Check(url);
    EXPECT_EQ(mHTTP.checks.back(), url + " 0");
}
