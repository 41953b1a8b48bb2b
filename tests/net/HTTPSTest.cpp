// https: requests against TLS servers on 127.0.0.1 that present certificates made for each
// test: every bad certificate is refused with its error before the server gets a byte, and
// the user's own roots are trusted while they are imported and enabled.

#include <gtest/gtest.h>

#include "net/http/HTTPFetch.h"
#include "net/http/HTTPStores.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/LTLSSession.h"
#include "platform/net/NetErrors.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/net/TLSTestSupport.h"

namespace {

const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n\r\nsecret";

class HTTPSTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        SetLoadServices(&mHTTP);
        LTLSSession::SetSystemRootsFile("");  // only the roots a test imports
        LTLSSession::DeleteAllUserRootCerts();
        LTLSSession::AddCertificate(mRoot.PEM().c_str(), long(mRoot.PEM().size()));
    }
    void TearDown() override {
        LTLSSession::DeleteAllUserRootCerts();
        LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
        LoadTest::TearDown();
        SetLoadServices(&mServices);
    }
    void Fetch(const std::string& inURL, RecordingListener& ioListener) {
        ASSERT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), nullptr, &ioListener, nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    static TestCertificate::Spec Leaf(std::vector<std::string> inNames) {
        TestCertificate::Spec spec;
        spec.commonName = "server";
        spec.altNames = std::move(inNames);
        return spec;
    }
    static TestCertificate::Spec Authority(const char* inName) {
        TestCertificate::Spec spec;
        spec.commonName = inName;
        spec.authority = true;
        spec.validToDays = 365;
        return spec;
    }

    RealHTTPServices mHTTP;
    TestCertificate mRoot{Authority("Tolm Test Root"), nullptr};
};

bool Has(const RecordingListener& inListener, const std::string& inMessage) {
    return std::find(inListener.messages.begin(), inListener.messages.end(), inMessage) != inListener.messages.end();
}

}  // namespace

TEST_F(HTTPSTest, TrustedServerGetsTheRequestAndTheDownloadIsSecure) {
    TestCertificate leaf(Leaf({"DNS:localhost"}), &mRoot);
    TLSTestServer server(leaf, {}, kReply);
    RecordingListener listener;
    Fetch("https://localhost:" + std::to_string(server.Port()) + "/private?x=1", listener);
    EXPECT_EQ(listener.body, "secret") << listener.Trace();
    EXPECT_TRUE(server.Request().starts_with("GET /private?x=1 HTTP/1.1\r\nHost: localhost:"));
    EXPECT_TRUE(Has(listener, "75007 1")) << listener.Trace();
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

TEST_F(HTTPSTest, ChainThroughAnIntermediateAndAnAddressNameAreAccepted) {
    TestCertificate intermediate(Authority("Tolm Test Intermediate"), &mRoot);
    TestCertificate leaf(Leaf({"DNS:other.test", "IP:127.0.0.1"}), &intermediate);
    TLSTestServer server(leaf, {&intermediate}, kReply);
    RecordingListener listener;
    Fetch("https://127.0.0.1:" + std::to_string(server.Port()) + "/", listener);
    EXPECT_EQ(listener.body, "secret") << listener.Trace();
}

TEST_F(HTTPSTest, BadCertificatesAreRefusedBeforeTheServerGetsAByte) {
    TestCertificate stranger(Authority("Unknown Root"), nullptr);
    TestCertificate::Spec expired = Leaf({"DNS:localhost"});
    expired.validFromDays = -60;
    expired.validToDays = -1;
    TestCertificate::Spec early = Leaf({"DNS:localhost"});
    early.validFromDays = 2;
    TestCertificate::Spec selfSigned = Leaf({"DNS:localhost"});
    struct Case {
        const char* what;
        TestCertificate::Spec spec;
        const TestCertificate* issuer;
        long error;
    };
    const Case cases[] = {
        {"expired", expired, &mRoot, kCertExpiredErr},
        {"not yet valid", early, &mRoot, kCertExpiredErr},
        {"self-signed", selfSigned, nullptr, kCertSelfSignedErr},
        {"unknown authority", Leaf({"DNS:localhost"}), &stranger, kCertUntrustedErr},
        {"another host", Leaf({"DNS:www.example.org"}), &mRoot, kCertInvalidErr},
        {"address not named", Leaf({"IP:127.0.0.2"}), &mRoot, kCertInvalidErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCertificate leaf(c.spec, c.issuer != nullptr ? c.issuer : nullptr);
        TLSTestServer server(leaf, {}, kReply);
        RecordingListener listener;
        Fetch("https://localhost:" + std::to_string(server.Port()) + "/", listener);
        EXPECT_TRUE(Has(listener, "75019 " + std::to_string(c.error))) << listener.Trace();
        EXPECT_EQ(listener.body, "");  // an alert, not an error page
        EXPECT_EQ(server.Request(), "");
    }
}

TEST_F(HTTPSTest, AnImportedRootIsTrustedUntilItIsRemovedOrSwitchedOff) {
    TestCertificate ownRoot(Authority("My Own Root"), nullptr);
    TestCertificate leaf(Leaf({"DNS:localhost"}), &ownRoot);
    auto fetch = [&](const char* inExpected) {
        TLSTestServer server(leaf, {}, kReply);
        RecordingListener listener;
        Fetch("https://localhost:" + std::to_string(server.Port()) + "/", listener);
        if (inExpected == nullptr)
            EXPECT_EQ(listener.body, "secret") << listener.Trace();
        else
            EXPECT_TRUE(Has(listener, inExpected)) << listener.Trace();
    };
    const std::string untrusted = "75019 " + std::to_string(kCertUntrustedErr);
    fetch(untrusted.c_str());
    const std::string pem = ownRoot.PEM();
    LTLSSession::AddCertificate(pem.c_str(), long(pem.size()));
    fetch(nullptr);
    LTLSSession::SetRootUserCertEnabled(1, false);
    fetch(untrusted.c_str());
    LTLSSession::SetRootUserCertEnabled(1, true);
    fetch(nullptr);
    LTLSSession::DeleteRootUserCert(1);
    fetch(untrusted.c_str());
}

TEST(TLSSessionTest, HostNamesMatchTheStandardWay) {
    TestCertificate::Spec rootSpec;
    rootSpec.commonName = "Names Root";
    rootSpec.authority = true;
    TestCertificate root(rootSpec, nullptr);
    struct Case {
        std::string commonName;
        std::vector<std::string> altNames;
        const char* host;
        bool match;
    };
    const Case cases[] = {
        {"x", {"DNS:*.example.org"}, "shop.example.org", true},
        {"x", {"DNS:*.example.org"}, "SHOP.Example.org", true},  // names ignore case
        {"x", {"DNS:*.example.org"}, "a.b.example.org", false},  // a wildcard covers one label
        {"x", {"DNS:*.example.org"}, "example.org", false},
        {"x", {"DNS:example.org"}, "shopexample.org", false},
        {"example.org", {}, "example.org", true},               // the common name without alternatives
        {"example.org", {}, "shop.example.org", false},
        {"example.org", {"DNS:other.org"}, "example.org", false},  // alternatives replace the common name
        {"x", {"IP:127.0.0.1"}, "127.0.0.1", true},
        {"127.0.0.1", {}, "127.0.0.1", false},                    // an address must be an address entry
        {"", {}, "localhost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " for " + c.commonName);
        TestCertificate::Spec spec;
        spec.commonName = c.commonName;
        spec.altNames = c.altNames;
        TestCertificate leaf(spec, &root);
        TLSTestServer server(leaf, {}, "");
        LTCPEndpoint endpoint;
        endpoint.Connect("127.0.0.1", server.Port(), 5);
        endpoint.StartTLS(c.host, 5);
        ASSERT_NE(endpoint.GetTLSSession(), nullptr);
        EXPECT_EQ(endpoint.GetTLSSession()->CertificateNamesHost(c.host), c.match);
        endpoint.Disconnect();
    }
}

TEST(TLSSessionTest, UserRootTextsAreNormalisedAndDeletedInPlace) {
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::AddCertificate("A\r\r\nB\n\nC", 9);
    EXPECT_EQ(LTLSSession::GetUserRootCert(0), "A\nB\nC");
    LTLSSession::AddCertificate("", 0);
    EXPECT_EQ(LTLSSession::CountUserRootCerts(), 1);
    LTLSSession::AddCertificate("second", 6);
    LTLSSession::AddCertificate("third", 5);
    LTLSSession::SetRootUserCertEnabled(1, false);
    LTLSSession::DeleteRootUserCert(0);
    ASSERT_EQ(LTLSSession::CountUserRootCerts(), 2);
    EXPECT_EQ(LTLSSession::GetUserRootCert(0), "second");
    EXPECT_FALSE(LTLSSession::IsRootUserCertEnabled(0));
    EXPECT_TRUE(LTLSSession::IsRootUserCertEnabled(1));
    LTLSSession::DeleteAllUserRootCerts();
}

namespace {

class ProxyStores : public HTTPStores {
public:
    HTTPProxyChoice FindProxy(CURL&) override { return proxy; }
    void SetProxyAuthHeader(Download&, LHTTPMessage& ioMessage) override {
        ioMessage.SetArbitraryField("Proxy-Authorization", "Basic cHJveHk6cGFzcw==");
    }
    HTTPProxyChoice proxy;
};

}  // namespace

TEST_F(HTTPSTest, ThroughAProxyTheRequestTravelsInATunnel) {
    TestCertificate leaf(Leaf({"DNS:localhost"}), &mRoot);
    TLSTestServer server(leaf, {}, kReply);
    TunnelProxy proxy(server.Port(), "");
    ProxyStores stores;
    stores.proxy = {HTTPProxyChoice::kHTTPProxy, "127.0.0.1", proxy.Port()};
    SetHTTPStores(&stores);
    RecordingListener listener;
    Fetch("https://localhost:" + std::to_string(server.Port()) + "/inside?q=1", listener);
    SetHTTPStores(nullptr);
    EXPECT_EQ(listener.body, "secret") << listener.Trace();
    const std::string host = "localhost:" + std::to_string(server.Port());
    EXPECT_EQ(proxy.Request(), "CONNECT " + host + " HTTP/1.1\r\nHost: " + host +
                                   "\r\nConnection: Keep-Alive\r\nProxy-Authorization: Basic cHJveHk6cGFzcw==\r\n\r\n");
    const std::string request = server.Request();
    EXPECT_TRUE(request.starts_with("GET /inside?q=1 HTTP/1.1\r\n")) << request;
    EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos) << request;
}

TEST_F(HTTPSTest, AProxyThatRefusesTheTunnelGivesItsOwnAnswer) {
    TunnelProxy proxy(1, "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nno");
    ProxyStores stores;
    stores.proxy = {HTTPProxyChoice::kHTTPProxy, "127.0.0.1", proxy.Port()};
    SetHTTPStores(&stores);
    RecordingListener listener;
    Fetch("https://localhost/", listener);
    SetHTTPStores(nullptr);
    EXPECT_TRUE(proxy.Request().starts_with("CONNECT localhost:443 HTTP/1.1\r\n"));
    EXPECT_EQ(listener.messages.back(), "75001 403") << listener.Trace();
}
