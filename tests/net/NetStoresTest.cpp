// The stores joined to the HTTP fetch, end to end through the scheduler against a Python
// server on 127.0.0.1: a cached page revalidated with 304, a cookie set by one answer and
// sent with the next request, and the cache across a restart of the stores.

#include "net/store/NetStores.h"

#include "foundation/settings/Preferences.h"
#include "net/http/HTTPFetch.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

class StoreServices : public FakeLoadServices {
public:
    bool GetFromHTTP(Download& ioDownload) override { return FetchHTTP(ioDownload); }
    void StoreCookie(CURL& inURL, const char* inSetCookie) override { Cookie::Add(&inURL, inSetCookie, nullptr); }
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
        const std::string url = "http://127.0.0.1:" + std::to_string(mServer.Port()) + inPath;
        EXPECT_TRUE(GlobalDownloadManager::Add(url.c_str(), nullptr, &listener, nullptr, 0, false));
        EXPECT_TRUE(PumpUntil([&] { return listener.gone; }, 2000000));
        return listener.body;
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
