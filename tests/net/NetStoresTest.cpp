// The stores joined to the HTTP fetch, end to end through the scheduler against a Python
// server on 127.0.0.1: a cached page revalidated with 304, a cookie set by one answer and
// sent with the next request, the cache across a restart of the stores, credentials asked
// of the user on the main thread while the download waits, the link prefetcher filling the
// cache and the traffic log of those requests.

#include "net/store/NetStores.h"

#include "foundation/settings/Preferences.h"
#include "net/http/HTTPFetch.h"
#include "net/http/ProtocolFile.h"
#include "net/load/Prefetch.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/store/WWWAuth.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class StoreServices : public FakeLoadServices {
public:
    bool GetFromHTTP(Download& ioDownload) override { return FetchHTTP(ioDownload); }
    void StoreCookie(CURL& inURL, const char* inSetCookie) override { Cookie::Add(&inURL, inSetCookie, nullptr); }
    // The credentials dialog: answers from a list, then cancels; records every question.
    SInt16 Authenticate(const char* inURL, const char* inRealm, std::string& outUser, std::string& outPassword,
                        bool& outSave) override {
        questions.push_back(std::string(inURL) + " " + inRealm);
        if (answers.empty()) return 901;
        outUser = answers.front().first;
        outPassword = answers.front().second;
        outSave = false;
        answers.erase(answers.begin());
        return 900;
    }
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> questions;
};

class NetStoresTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        SetLoadServices(&mHTTP);
        mCheck = Preferences::sCacheCheck;
        Preferences::sCacheCheck = 3;
        Preferences::sCachePath = FSSpec();
        Cookie::RemoveAll();
        WWWAuthList::DeleteCache();
        InstallNetStores();
    }
    void TearDown() override {
        FinishNetStores();
        Cookie::RemoveAll();
        Preferences::sCacheCheck = mCheck;
        LoadTest::TearDown();
        SetLoadServices(&mServices);
    }
    std::string Fetch(const std::string& inPath) {
        RecordingListener listener;
        Fetch(inPath, listener);
        return listener.body;
    }
    void Fetch(const std::string& inPath, RecordingListener& ioListener) {
        EXPECT_TRUE(GlobalDownloadManager::Add(URL(inPath).c_str(), nullptr, &ioListener, nullptr, 0, false));
        EXPECT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    std::string URL(const std::string& inPath) const {
        return "http://127.0.0.1:" + std::to_string(mServer.Port()) + inPath;
    }
    StoreProfile mProfile;
    LoopbackServer mServer{{"/usr/bin/python3", SourceDir() + "/tests/net/oracles/auth_server.py"}};
    StoreServices mHTTP;
    UInt8 mCheck = 3;
};

}  // namespace

TEST_F(NetStoresTest, ACachedPageIsRevalidatedAndServedFromTheCache) {
    ASSERT_NE(mServer.Port(), 0);
    EXPECT_EQ(Fetch("/cached"), "cached body");
    EXPECT_EQ(Fetch("/stats"), "304: 0");
    EXPECT_EQ(Fetch("/cached"), "cached body");
    EXPECT_EQ(Fetch("/stats"), "304: 1");
    const std::string url = "http://127.0.0.1:" + std::to_string(mServer.Port()) + "/cached";
    EXPECT_TRUE(GlobalCache::Contains(url.c_str(), nullptr));

    // The stores close and open again: the entry is still there, still revalidated.
    FinishNetStores();
    InstallNetStores();
    EXPECT_TRUE(GlobalCache::Contains(url.c_str(), nullptr));
    EXPECT_EQ(Fetch("/cached"), "cached body");
    EXPECT_EQ(Fetch("/stats"), "304: 2");
}

TEST_F(NetStoresTest, ACookieSetByOneAnswerGoesWithTheNextRequest) {
    ASSERT_NE(mServer.Port(), 0);
    EXPECT_EQ(Fetch("/echo-cookie"), "cookie: ");
    EXPECT_EQ(Fetch("/set-cookie"), "set");
    EXPECT_EQ(Fetch("/echo-cookie"), "cookie: seen=1");
}

TEST_F(NetStoresTest, AChallengeAsksTheUserOnceAndTheAnswerServesTheRestOfTheRun) {
    ASSERT_NE(mServer.Port(), 0);
    struct Case {
        const char* path;
        const char* body;
    };
    for (const Case& c :
         {Case{"/basic", "ok Basic"}, Case{"/digest-qop", "ok Digest"}, Case{"/digest-sess", "ok Digest"}}) {
        SCOPED_TRACE(c.path);
        WWWAuthList::DeleteCache();
        mHTTP.questions.clear();
        mHTTP.answers = {{"alice", "wonder land"}};
        RecordingListener listener;
        Fetch(c.path, listener);
        EXPECT_EQ(listener.body, c.body);
        EXPECT_EQ(listener.messages.back(), "75001 200");
        ASSERT_EQ(mHTTP.questions.size(), 1u);
        EXPECT_EQ(mHTTP.questions[0], URL(c.path) + " tolm");
        // The address the listeners learn never carries the password.
        for (const std::string& message : listener.messages)
            EXPECT_EQ(message.find("wonder"), std::string::npos) << message;

        // The next request of the run finds the credentials without asking.
        EXPECT_EQ(Fetch(c.path), c.body);
        EXPECT_EQ(mHTTP.questions.size(), 1u);
    }
}

TEST_F(NetStoresTest, AWrongAnswerAsksAgainAndACancelShowsTheServersPage) {
    ASSERT_NE(mServer.Port(), 0);
    mHTTP.answers = {{"alice", "wrong"}};
    RecordingListener listener;
    Fetch("/digest", listener);
    EXPECT_EQ(mHTTP.questions.size(), 2u);
    EXPECT_EQ(listener.body, "<html>401: who are you?</html>") << listener.Trace();
    EXPECT_EQ(listener.messages.back(), "75001 200");

    // With no dialog to ask, the server's page is the answer too.
    mHTTP.questions.clear();
    EXPECT_EQ(Fetch("/basic"), "<html>401: who are you?</html>");
    EXPECT_EQ(mHTTP.questions.size(), 1u);
}

namespace {

// Points the proxy variables at a proxy for one test, and puts the old ones back.
class ProxyVariables {
public:
    ProxyVariables(const std::string& inProxy, const char* inBypass) {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name)) mSaved.emplace_back(name, value);
            unsetenv(name);
        }
        setenv("http_proxy", inProxy.c_str(), 1);
        setenv("no_proxy", inBypass, 1);
    }
    ~ProxyVariables() {
        for (const char* name : kNames) unsetenv(name);
        for (const auto& [name, value] : mSaved) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                             "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> mSaved;
};

}  // namespace

TEST_F(NetStoresTest, AProxysPasswordGoesOnlyThroughThatProxy) {
    ASSERT_NE(mServer.Port(), 0);
    LoopbackServer tinyproxy({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/run_tinyproxy.py"});
    ASSERT_NE(tinyproxy.Port(), 0) << "tinyproxy must be installed";
    ProxyVariables variables("http://127.0.0.1:" + std::to_string(tinyproxy.Port()), "localhost");
    const UInt8 savedProxy = Preferences::sProxy;
    Preferences::sProxy = 1;
    HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
    const std::string direct = "http://localhost:" + std::to_string(mServer.Port());

    // Through the proxy: it asks, the user answers once, the request goes on.
    mHTTP.answers = {{"pat", "proxypw"}};
    RecordingListener proxied;
    Fetch("/echo-proxy-auth", proxied);
    EXPECT_EQ(mHTTP.questions.size(), 1u);
    EXPECT_TRUE(proxied.body.starts_with("proxy-auth:")) << proxied.Trace();
    EXPECT_EQ(proxied.messages.back(), "75001 200");

    // A host on the bypass list is reached directly and never sees the proxy's password.
    RecordingListener bypassed;
    EXPECT_TRUE(
        GlobalDownloadManager::Add((direct + "/echo-proxy-auth").c_str(), nullptr, &bypassed, nullptr, 0, false));
    EXPECT_TRUE(PumpUntil([&] { return bypassed.gone; }, 2000000));
    EXPECT_EQ(bypassed.body, "proxy-auth: ");

    // Nor can such a host pose as a proxy to get it: its 407 is its page, and nobody is asked.
    mHTTP.questions.clear();
    RecordingListener posing;
    EXPECT_TRUE(GlobalDownloadManager::Add((direct + "/proxy-407").c_str(), nullptr, &posing, nullptr, 0, false));
    EXPECT_TRUE(PumpUntil([&] { return posing.gone; }, 2000000));
    EXPECT_TRUE(mHTTP.questions.empty());
    EXPECT_EQ(posing.body, "not a proxy");

    HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
    Preferences::sProxy = savedProxy;
}

// The link prefetcher fills the disk cache: the page it fetched comes from there (checked
// with the server, which answers 304) when the user follows the link.
TEST_F(NetStoresTest, APrefetchedPageComesFromTheCache) {
    ASSERT_NE(mServer.Port(), 0);
    const UInt8 saved = Preferences::sPrefetch;
    Preferences::sPrefetch = 1;
    CURL page(URL("/page.html").c_str());
    Prefetch prefetch(page);
    const std::string next = URL("/cached/");  // the server answers "/cached" for it
    prefetch.Add(next.c_str());
    ASSERT_EQ(prefetch.CountWaiting(), 1);
    prefetch.StartIdling();
    EXPECT_TRUE(
        PumpUntil([&] { return prefetch.CountRunning() == 0 && prefetch.CountWaiting() == 0 && Prefetch::sNumDL == 0; },
                  2000000));
    EXPECT_TRUE(GlobalCache::Contains(next.c_str(), nullptr));
    EXPECT_EQ(Fetch("/stats"), "304: 0");
    EXPECT_EQ(Fetch("/cached/"), "cached body");
    EXPECT_EQ(Fetch("/stats"), "304: 1");

    // A link the cache holds already is dropped without a request.
    prefetch.Add(next.c_str());
    prefetch.StartIdling();
    Turn();
    EXPECT_EQ(prefetch.CountWaiting(), 0);
    EXPECT_EQ(prefetch.CountRunning(), 0);
    // Switched off, a prefetcher forgets its links at its next idle call.
    prefetch.Add(URL("/other.html").c_str());
    Preferences::sPrefetch = 0;
    prefetch.StartIdling();
    Turn();
    EXPECT_EQ(prefetch.CountWaiting(), 0);
    EXPECT_EQ(Fetch("/stats"), "304: 1");
    Preferences::sPrefetch = saved;
}

// The URLs the log writes: a user-info password and the values of query fields a form sent
// as passwords are hidden, and nothing else changes.
TEST(TrafficLogURLs, PasswordsInURLsAreHidden) {
    ProtocolFile::HideQueryField("secret");
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"http://bob:pw@host:81/x?a=1", "http://bob:[not recorded]@host:81/x?a=1"},
        {"http://bob@host/", "http://bob@host/"},
        {"http://host/a:b@c", "http://host/a:b@c"},
        {"/login?secret=1&x=2#secret=3", "/login?secret=[not recorded]&x=2#secret=3"},
        {"/p?xsecret=1;secret=2&secret&secret=", "/p?xsecret=1;secret=[not recorded]&secret&secret=[not recorded]"},
        {"/p?Secret=1", "/p?Secret=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProtocolFile::HideURLSecrets(c.url), c.logged) << c.url;
    EXPECT_EQ(
        ProtocolFile::HideSecrets("Referer: http://h/?secret=9\r\nLocation: /a?secret=x\r\nX-Other: ?secret=1\r\n"),
        "Referer: http://h/?secret=[not recorded]\r\nLocation: /a?secret=[not recorded]\r\nX-Other: ?secret=1\r\n");
}

// The traffic log: requests and answers as text in a file only its user may read, the
// credentials and cookies they carry hidden.
TEST_F(NetStoresTest, TheTrafficLogKeepsRequestsAndAnswersButNoSecretsInAPrivateFile) {
    ASSERT_NE(mServer.Port(), 0);
    const std::string path = mProfile.Path() + "/traffic.log";
    std::ofstream(path) << "";
    ::chmod(path.c_str(), 0644);
    const UInt8 savedOn = Preferences::sProtocolFile;
    const FSSpec savedPath = Preferences::sProtocolFilePath;
    Preferences::sProtocolFile = 1;
    Preferences::sProtocolFilePath = FSSpec(path);
    auto log = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    mHTTP.answers = {{"alice", "wonder land"}};
    EXPECT_EQ(Fetch("/basic"), "ok Basic");
    EXPECT_EQ(Fetch("/set-cookie"), "set");
    EXPECT_EQ(Fetch("/echo-cookie"), "cookie: seen=1");
    std::string text = log();
    for (const char* expected : {"\r\nThread #", "Connecting to 127.0.0.1  Port: ", "GET /basic HTTP/1.1\r\n",
                                 "Response: 401\r\n", "Response: 200\r\n", "Authorization: [not recorded]\r\n",
                                 "Set-Cookie: [not recorded]\r\n", "Cookie: [not recorded]\r\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
    EXPECT_EQ(text.find("YWxpY2U6d29uZGVyIGxhbmQ="), std::string::npos) << "alice's password in the clear";
    EXPECT_EQ(text.find("seen=1"), std::string::npos) << "the cookie in the clear";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Off, nothing more is written, though requests still hold the log by count.
    Preferences::sProtocolFile = 0;
    const size_t before = log().size();
    EXPECT_EQ(Fetch("/stats").substr(0, 5), "304: ");
    EXPECT_EQ(log().size(), before);
    EXPECT_EQ(ProtocolFile::CountOpen(), 0);
    (void)ProtocolFile::Open();
    EXPECT_EQ(ProtocolFile::CountOpen(), 1);
    ProtocolFile::Close();
    EXPECT_EQ(ProtocolFile::CountOpen(), 0);

    Preferences::sProtocolFile = savedOn;
    Preferences::sProtocolFilePath = savedPath;
}
