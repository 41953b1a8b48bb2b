// HTTP authentication: the RFC 2617 computations, Basic and Digest answers against a Python
// server on 127.0.0.1 that checks them, and the credentials list with its scheme, port and
// keychain rules.

#include "net/store/WWWAuth.h"

#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/services/Crypto.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Credentials : public ::testing::Test {
protected:
    void SetUp() override {
        WWWAuthList::DeleteCache();
        Preferences::sInternetAuth.RemoveAll();
        mKeychain = Preferences::sUseKeychainManager;
        Preferences::sUseKeychainManager = 0;
        HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
    }
    void TearDown() override {
        WWWAuthList::DeleteCache();
        Preferences::sInternetAuth.RemoveAll();
        Preferences::sUseKeychainManager = mKeychain;
        HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
    }
    StoreProfile mProfile;
    UInt8 mKeychain = 0;
};

struct Found {
    SInt32 index = 0;
    std::string user, password;
    bool save = false, basic = true;
};

Found Look(const char* host, const char* realm, UInt16 port, const char* scheme, const char* path = "") {
    Found f;
    f.index = WWWAuthList::Find(host, realm, port, f.user, f.password, f.save, f.basic, true, scheme, false, path);
    return f;
}

}  // namespace

TEST(Digest, ComputesTheExamplesOfRFC2617) {
    const std::string ha1 = DigestCalcHA1("MD5", "Mufasa", "testrealm@host.com", "Circle Of Life", "", "");
    EXPECT_EQ(ha1, "939e7578ed9e3c518a452acee763bce9");
    EXPECT_EQ(DigestCalcResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                                 "/dir/index.html"),
              "6629fae49393a05397450978507c4ef1");
    // md5-sess in any case: HA1 over the raw digest, the nonce and the client nonce.
    unsigned char raw[16];
    const std::string base = "Mufasa:testrealm@host.com:Circle Of Life";
    CryptoMD5(base.data(), base.size(), raw);
    const std::string session = std::string(reinterpret_cast<char*>(raw), 16) + ":n:c";
    unsigned char expected[16];
    CryptoMD5(session.data(), session.size(), expected);
    EXPECT_EQ(DigestCalcHA1("MD5-SESS", "Mufasa", "testrealm@host.com", "Circle Of Life", "n", "c"), CvtHex(expected));
}

TEST(Digest, ChallengeValuesMayBeQuotedOrTokens) {
    struct Case {
        const char* challenge;
        const char* key;
        const char* value;  // null: not there
    };
    const Case cases[] = {
        {R"(Digest realm="a b", nonce="xyz")", "realm", "a b"},
        {R"(Digest realm="a b", nonce="xyz")", "nonce", "xyz"},
        {R"(Digest cnonce="c", nonce="n")", "nonce", "n"},
        {"Digest realm=tolm, nonce=abc123, algorithm=MD5", "nonce", "abc123"},
        {"Digest realm=tolm, nonce=abc123, algorithm=MD5", "ALGORITHM", "MD5"},
        {R"(Digest REALM = "spaced")", "realm", "spaced"},
        {R"(Digest realm="unterminated)", "realm", "unterminated"},
        {R"(Digest realm="x")", "opaque", nullptr},
    };
    for (const Case& c : cases) {
        const auto value = GetAuthValue(c.challenge, c.key);
        if (c.value) {
            ASSERT_TRUE(value) << c.challenge;
            EXPECT_EQ(*value, c.value) << c.challenge;
        } else {
            EXPECT_FALSE(value) << c.challenge;
        }
    }
}

TEST_F(Credentials, BasicAndDigestAnswersSatisfyARealServer) {
    LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/auth_server.py"});
    ASSERT_NE(server.Port(), 0);
    struct Case {
        const char* path;
        const char* scheme;  // the scheme the server accepted
        int requests;        // answered requests in a row with one download's state
    };
    const Case cases[] = {
        {"/basic", "Basic", 1},
        {"/digest", "Digest", 1},
        {"/digest-qop", "Digest", 3},
        {"/digest-sess", "Digest", 1},
        {"/digest-sess-qop", "Digest", 2},
        {"/digest-token", "Digest", 1},
        {"/digest-then-basic", "Digest", 1},
        {"/basic-then-digest", "Basic", 1},
    };
    for (const Case& c : cases) {
        WWWAuthList::DeleteCache();
        const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + c.path;
        CURL url(address.c_str());
        int questions = 0;
        HTTPAuthenticator auth(url, [&](const HTTPAuthenticator::Question& q, HTTPAuthenticator::Answer& a) {
            ++questions;
            EXPECT_EQ(q.realm, "tolm");
            EXPECT_FALSE(q.proxy);
            a.user = "alice";
            a.password = "wonder land";
            return true;
        });
        int answered = 0;
        for (int pass = 0; pass < 6 && answered < c.requests; ++pass) {
            LHTTPMessage message;
            auth.SetAuthHeader(message, "GET");
            const std::string request =
                std::string("GET ") + c.path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + message.BuildHeader() + "\r\n";
            LHTTPResponse response;
            std::string body;
            ParseReply(Exchange(server.Port(), request), response, &body);
            if (response.GetResponseCode() == 200) {
                EXPECT_EQ(body, std::string("ok ") + c.scheme) << c.path;
                ++answered;
            } else if (!auth.Authentification(response)) {
                break;
            }
        }
        EXPECT_EQ(answered, c.requests) << c.path;
        EXPECT_EQ(questions, 1) << c.path;
    }
}

TEST_F(Credentials, CancelShowsTheServersPageAndTheSiteIconNeverAsks) {
    LoopbackServer server({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/auth_server.py"});
    const std::string port = std::to_string(server.Port());
    int questions = 0;
    auto cancel = [&](const HTTPAuthenticator::Question&, HTTPAuthenticator::Answer&) {
        ++questions;
        return false;
    };
    LHTTPResponse response;
    ParseReply(Exchange(server.Port(), "GET /basic HTTP/1.0\r\n\r\n"), response);
    ASSERT_EQ(response.GetResponseCode(), 401);

    CURL url(("http://127.0.0.1:" + port + "/basic").c_str());
    HTTPAuthenticator auth(url, cancel);
    EXPECT_FALSE(auth.Authentification(response));
    EXPECT_TRUE(auth.IsAborted());
    EXPECT_FALSE(auth.Authentification(response));
    EXPECT_EQ(questions, 1);

    CURL icon(("http://127.0.0.1:" + port + "/favicon.ico").c_str());
    HTTPAuthenticator iconAuth(icon, cancel);
    EXPECT_FALSE(iconAuth.Authentification(response));
    EXPECT_EQ(questions, 1);
}

TEST_F(Credentials, StoredCredentialsAreTriedOnceThenTheUserIsAsked) {
    WWWAuthList::Add("h.example", "old", "stale", "tolm", false, 0, true, true, "http", "/dir/page");
    CURL url("http://h.example/dir/other");
    int questions = 0;
    HTTPAuthenticator auth(url, [&](const HTTPAuthenticator::Question&, HTTPAuthenticator::Answer& a) {
        ++questions;
        a.user = "new";
        a.password = "fresh";
        return true;
    });
    EXPECT_TRUE(auth.Authentification(std::string("tolm"), false));
    EXPECT_STREQ(url.GetUserName(), "old");
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(auth.Authentification(std::string("tolm"), false));
    EXPECT_STREQ(url.GetUserName(), "new");
    EXPECT_EQ(questions, 1);
    // Unsaved: kept for the run only, for this host, realm and directory.
    EXPECT_EQ(Look("h.example", "tolm", 0, "http", "/dir/x").user, "new");
    EXPECT_EQ(Look("h.example", "", 0, "http", "/elsewhere/").index, 0);
    EXPECT_EQ(Preferences::sInternetAuth.Count(), 0);
}

TEST_F(Credentials, EntriesChooseByPortAndNeverCrossFromHttpsToHttp) {
    WWWAuthList::Add("h.example", "plain", "p1", "r", true, 0, true, false, "http", "");
    WWWAuthList::Add("h.example", "eighty", "p2", "r", true, 8080, true, false, "http", "");
    WWWAuthList::Add("s.example", "tls", "p3", "r", true, 0, false, false, "https", "");
    WWWAuthList::DeleteCache();  // a new run: only the persistent entries
    EXPECT_EQ(Look("h.example", "r", 8080, "http").user, "eighty");
    EXPECT_EQ(Look("h.example", "r", 8081, "http").user, "plain");
    EXPECT_EQ(Look("h.example", "R", 0, "http").user, "plain");
    const Found tls = Look("s.example", "r", 443, "https");
    EXPECT_EQ(tls.user, "tls");
    EXPECT_FALSE(tls.basic);
    EXPECT_TRUE(tls.save);
    EXPECT_EQ(Look("s.example", "r", 80, "http").index, 0);

    // An entry of an older file has no scheme: nothing tells where it was given.
    Preferences::sInternetAuth.Add("old.example:21");
    Preferences::sInternetAuth.Add("user\npass\n");
    Preferences::sInternetAuth.Add("");
    EXPECT_EQ(Look("old.example", "", 21, "ftp").user, "user");
    std::string host, user, password, realm, scheme;
    bool save = false, basic = false;
    UInt16 port = 0;
    ASSERT_TRUE(WWWAuthList::Get(3, host, user, password, realm, save, port, basic, &scheme));
    EXPECT_EQ(host, "s.example");
    EXPECT_EQ(scheme, "https");
}

TEST_F(Credentials, SavedPasswordsGoToTheKeychainOnly) {
    Preferences::sUseKeychainManager = 1;
    ASSERT_TRUE(WWWAuthList::Add("k.example", "kim", "secret", "realm", true, 443, false, true, "https", "/a/b"));
    EXPECT_EQ(Preferences::sInternetAuth.Count(), 0);
    WWWAuthList::DeleteCache();
    const Found found = Look("k.example", "realm", 443, "https");
    EXPECT_EQ(found.index, 1);
    EXPECT_EQ(found.user, "kim");
    EXPECT_EQ(found.password, "secret");
    EXPECT_FALSE(found.basic);
    EXPECT_EQ(Look("k.example", "realm", 443, "http").index, 0);
}

TEST_F(Credentials, AProxyThatAskedOnceGetsBasicCredentialsOnEveryRequest) {
    WWWAuthList::Add("proxy.example", "pat", "pw", "gate", true, 3128, true, true, "http", "");
    CURL url("http://www.example.org/");
    HTTPAuthenticator auth(url, nullptr, [](CURL&, std::string& host, UInt16& port) {
        host = "proxy.example";
        port = 3128;
        return true;
    });
    LHTTPMessage before;
    auth.SetProxyAuthHeader(before, "GET");
    EXPECT_EQ(before.GetArbitraryField("Proxy-Authorization"), nullptr);
    HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = true;
    HTTPAuthenticator::sHTTPProxyAuthorisationRealm = "gate";
    LHTTPMessage after;
    auth.SetProxyAuthHeader(after, "GET");
    ASSERT_NE(after.GetArbitraryField("Proxy-Authorization"), nullptr);
    EXPECT_STREQ(after.GetArbitraryField("Proxy-Authorization"), "Basic cGF0OnB3");
}
