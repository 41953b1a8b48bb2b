// https: requests against TLS servers on 127.0.0.1 that present certificates made for each
// test: every bad certificate is refused with its error before the server gets a byte, and
// the user's own roots are trusted while they are imported and enabled.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "net/http/HTTPFetch.h"
#include "net/http/HTTPStores.h"
#include "platform/framework/LException.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/LTLSSession.h"
#include "platform/net/NetErrors.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/TLSTestSupport.h"

namespace {

// Content-Length is 6, the length of "secret". Tests look for that word in the listener's body to
// tell whether the server's reply came through.
const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n\r\nsecret";

// The root list and the system roots file are static settings of LTLSSession, shared by the whole
// process, so the fixture sets both before a test and puts them back afterwards. GoogleTest builds
// a new fixture object for each test, so mRoot is made before SetUp imports it.
class HTTPSTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        // This comes after the base SetUp so that the requests of these tests go through mHTTP,
        // whatever services the base class put in place.
        SetLoadServices(&mHTTP);
        LTLSSession::SetSystemRootsFile("");  // only the roots a test imports
        LTLSSession::DeleteAllUserRootCerts();
        // The list has just been emptied, so mRoot becomes entry 0. A root that a test imports
        // itself is therefore entry 1, and tests that switch or delete by index rely on this.
        LTLSSession::AddCertificate(mRoot.PEM().c_str(), long(mRoot.PEM().size()));
    }
    void TearDown() override {
        LTLSSession::DeleteAllUserRootCerts();
        LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
        LoadTest::TearDown();
        // mHTTP is a member and dies with the fixture, so the load services must point elsewhere
        // before that. The base TearDown still runs with mHTTP in place.
        SetLoadServices(&mServices);
    }
    // Starts the download and pumps until the listener is marked gone. The listener lives on the
    // caller's stack, so it has to outlast the download that reports to it. A failed ASSERT leaves
    // only this helper; the caller's own checks still run.
    void Fetch(const std::string& inURL, RecordingListener& ioListener) {
        ASSERT_TRUE(GlobalDownloadManager::Add(inURL.c_str(), nullptr, &ioListener, nullptr, 0, false));
        ASSERT_TRUE(PumpUntil([&] { return ioListener.gone; }, 2000000));
    }
    // Names carry their kind as a prefix, "DNS:" or "IP:". The common name "server" is not a host
    // that these tests ask for, so whether the host matches is decided by inNames alone.
    static TestCertificate::Spec Leaf(std::vector<std::string> inNames) {
        TestCertificate::Spec spec;
        spec.commonName = "server";
        spec.altNames = std::move(inNames);
        return spec;
    }
    // Makes the spec of a certificate that can sign others. It becomes a root when it is built
    // with a null issuer, and an intermediate when it is built with another authority as issuer.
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

// Compares whole messages, number and value together: looking for "75007 1" does not find "75007
// 10".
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
    // Only the start of the Host line is compared, since the port differs from run to run. The
    // query has to arrive with the path.
    EXPECT_TRUE(server.Request().starts_with("GET /private?x=1 HTTP/1.1\r\nHost: localhost:"));
    EXPECT_TRUE(Has(listener, "75007 1")) << listener.Trace();
    // Checking the last entry also shows that nothing is reported after the closing message, which
    // carries the reply's status 200.
    EXPECT_EQ(listener.messages.back(), "75001 200");
}

TEST_F(HTTPSTest, ChainThroughAnIntermediateAndAnAddressNameAreAccepted) {
    // Only mRoot is imported, so the client has to build the path leaf, intermediate, mRoot from
    // the intermediate that the server sends along with its leaf.
    TestCertificate intermediate(Authority("Tolm Test Intermediate"), &mRoot);
    TestCertificate leaf(Leaf({"DNS:other.test", "IP:127.0.0.1"}), &intermediate);
    TLSTestServer server(leaf, {&intermediate}, kReply);
    RecordingListener listener;
    Fetch("https://127.0.0.1:" + std::to_string(server.Port()) + "/", listener);
    EXPECT_EQ(listener.body, "secret") << listener.Trace();
}

TEST_F(HTTPSTest, BadCertificatesAreRefusedBeforeTheServerGetsAByte) {
    // This root is never imported. The server does not send it either, so a leaf signed by it
    // leads to no known authority.
    TestCertificate stranger(Authority("Unknown Root"), nullptr);
    TestCertificate::Spec expired = Leaf({"DNS:localhost"});
    // The validity runs from 60 days ago to yesterday, so only the date can be at fault: the name
    // and the issuer are good.
    expired.validFromDays = -60;
    expired.validToDays = -1;
    TestCertificate::Spec early = Leaf({"DNS:localhost"});
    // The validity starts two days from now. The same error code as for an expired certificate is
    // expected.
    early.validFromDays = 2;
    TestCertificate::Spec selfSigned = Leaf({"DNS:localhost"});
    struct Case {
        const char* what;
        TestCertificate::Spec spec;
        const TestCertificate* issuer;
        long error;
        const char* reason;  // what the error page says
    };
    // Each row spoils one property and leaves the others good, so the expected error can come from
    // that property alone. A null issuer makes the certificate sign itself, which is told apart
    // from an issuer that is merely unknown.
    const Case cases[] = {
        {"expired", expired, &mRoot, kCertExpiredErr, "has expired or is not yet valid"},
        {"not yet valid", early, &mRoot, kCertExpiredErr, "has expired or is not yet valid"},
        {"self-signed", selfSigned, nullptr, kCertSelfSignedErr, "is signed by itself"},
        {"unknown authority", Leaf({"DNS:localhost"}), &stranger, kCertUntrustedErr, "is not trusted"},
        {"another host", Leaf({"DNS:www.example.org"}), &mRoot, kCertInvalidErr, "does not belong to"},
        {"address not named", Leaf({"IP:127.0.0.2"}), &mRoot, kCertInvalidErr, "does not belong to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCertificate leaf(c.spec, c.issuer != nullptr ? c.issuer : nullptr);
        TLSTestServer server(leaf, {}, kReply);
        RecordingListener listener;
        Fetch("https://localhost:" + std::to_string(server.Port()) + "/", listener);
        // The alert learns the error, once; the page shows the reason and the code.
        EXPECT_EQ(std::count(listener.messages.begin(), listener.messages.end(), "75019 " + std::to_string(c.error)),
                  1)
            << listener.Trace();
        // The body is now the error page in place of the reply. It has to hold both the reason in
        // words and the number of the error.
        EXPECT_NE(listener.body.find(c.reason), std::string::npos) << listener.body;
        EXPECT_NE(listener.body.find(std::to_string(c.error)), std::string::npos) << listener.body;
        EXPECT_EQ(listener.body.find("secret"), std::string::npos);
        // An empty request shows that the refusal came before any HTTP text was sent, so the path
        // and headers of the URL did not reach the server.
        EXPECT_EQ(server.Request(), "");
    }
}

TEST_F(HTTPSTest, AnImportedRootIsTrustedUntilItIsRemovedOrSwitchedOff) {
    TestCertificate ownRoot(Authority("My Own Root"), nullptr);
    TestCertificate leaf(Leaf({"DNS:localhost"}), &ownRoot);
    // Each call starts a new server and a new connection with the same leaf, so a different
    // outcome can only come from the state of the root list. Null expects the reply; any other
    // value is the message that has to be heard.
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
    // Entry 1 is ownRoot, after mRoot at 0. Switching it off keeps it in the list, which is why
    // the same index can switch it on again below without a second import.
    LTLSSession::SetRootUserCertEnabled(1, false);
    fetch(untrusted.c_str());
    LTLSSession::SetRootUserCertEnabled(1, true);
    fetch(nullptr);
    LTLSSession::DeleteRootUserCert(1);
    fetch(untrusted.c_str());
}

// This test does not use the fixture, so it sets up the roots itself and restores them at the end.
// Each row makes a leaf under a trusted root, which leaves the host name as the only ground for
// refusal.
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
        {"example.org", {}, "example.org", true},  // the common name without alternatives
        {"example.org", {}, "shop.example.org", false},
        {"example.org", {"DNS:other.org"}, "example.org", false},  // alternatives replace the common name
        {"x", {"IP:127.0.0.1"}, "127.0.0.1", true},
        {"127.0.0.1", {}, "127.0.0.1", false},  // an address must be an address entry
        {"", {}, "localhost", false},
    };
    // The session itself refuses a certificate that does not name the host: a caller that
    // asks nothing is protected all the same.
    LTLSSession::SetSystemRootsFile("");
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::AddCertificate(root.PEM().c_str(), long(root.PEM().size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " for " + c.commonName);
        TestCertificate::Spec spec;
        spec.commonName = c.commonName;
        spec.altNames = c.altNames;
        TestCertificate leaf(spec, &root);
        TLSTestServer server(leaf, {}, "");
        LTCPEndpoint endpoint;
        endpoint.Connect("127.0.0.1", server.Port(), 5);
        // Stays 0 when StartTLS does not throw, which is the value expected for a matching name.
        ExceptionCode refused = 0;
        try {
            endpoint.StartTLS(c.host, 5);
        } catch (const LException& e) {
            refused = e.GetErrorCode();
        }
        EXPECT_EQ(refused, c.match ? 0 : kCertInvalidErr);
        ASSERT_NE(endpoint.GetTLSSession(), nullptr);
        // Asks the session directly as well, also after a refusal. The session therefore has to
        // remain available when StartTLS has thrown, and its answer has to agree with what the
        // handshake decided.
        EXPECT_EQ(endpoint.GetTLSSession()->CertificateNamesHost(c.host), c.match);
        endpoint.Disconnect();
    }
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
}

TEST(TLSSessionTest, AServerNotTrustedIsRefusedAtTheHandshakeAfterTheInspectorReadIt) {
    // No roots at all: every server is refused at the handshake with its reason, and an
    // inspector still reads the chain first.
    LTLSSession::SetSystemRootsFile("");
    LTLSSession::DeleteAllUserRootCerts();
    TestCertificate::Spec spec;
    spec.commonName = "server";
    spec.altNames = {"DNS:localhost"};
    TestCertificate selfSigned(spec, nullptr);
    TLSTestServer server(selfSigned, {}, "");
    LTCPEndpoint endpoint;
    endpoint.Connect("127.0.0.1", server.Port(), 5);
    // -1 means that the inspector was never called, so it can be told apart from a chain of length
    // 0.
    int inspected = -1;
    ExceptionCode refused = 0;
    try {
        // The inspector is called from within StartTLS and stores what it saw in a local variable,
        // because the exception that follows leaves no return value to read.
        endpoint.StartTLS("localhost", 5,
                          [&](const LTLSSession& inSession) { inspected = inSession.GetCertificateChainLength(); });
    } catch (const LException& e) {
        refused = e.GetErrorCode();
    }
    EXPECT_EQ(refused, kCertSelfSignedErr);
    // The self-signed certificate is the whole chain, hence 1. Since StartTLS also threw, the
    // inspector must have run before the refusal.
    EXPECT_EQ(inspected, 1);
    endpoint.Disconnect();
    EXPECT_EQ(server.Request(), "");
    LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
}

TEST(TLSSessionTest, UserRootTextsAreNormalisedAndDeletedInPlace) {
    LTLSSession::DeleteAllUserRootCerts();
    // A run of line ends becomes one "\n": "\r\r\n" after A and "\n\n" after B each shrink to a
    // single one. The text is no real certificate, so importing stores it without demanding that
    // it can be parsed.
    LTLSSession::AddCertificate("A\r\r\nB\n\nC", 9);
    EXPECT_EQ(LTLSSession::GetUserRootCert(0), "A\nB\nC");
    // A text of length 0 makes no entry, so the count stays at 1.
    LTLSSession::AddCertificate("", 0);
    EXPECT_EQ(LTLSSession::CountUserRootCerts(), 1);
    LTLSSession::AddCertificate("second", 6);
    LTLSSession::AddCertificate("third", 5);
    // The list is now the first text, "second" and "third" at 0, 1 and 2, and "second" is switched
    // off. Deleting entry 0 moves the others down by one, and the switch has to move with its
    // text: "second" is then entry 0 and still off, "third" entry 1 and on.
    LTLSSession::SetRootUserCertEnabled(1, false);
    LTLSSession::DeleteRootUserCert(0);
    ASSERT_EQ(LTLSSession::CountUserRootCerts(), 2);
    EXPECT_EQ(LTLSSession::GetUserRootCert(0), "second");
    EXPECT_FALSE(LTLSSession::IsRootUserCertEnabled(0));
    EXPECT_TRUE(LTLSSession::IsRootUserCertEnabled(1));
    LTLSSession::DeleteAllUserRootCerts();
}

namespace {

// Gives the same proxy for any request and a fixed authorization header, so a test only has to
// fill in proxy before it installs the object with SetHTTPStores.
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
    // The stores are a local object and only their address is handed over, so the pointer is taken
    // back right after the fetch, before the object goes out of scope.
    SetHTTPStores(&stores);
    RecordingListener listener;
    Fetch("https://localhost:" + std::to_string(server.Port()) + "/inside?q=1", listener);
    SetHTTPStores(nullptr);
    EXPECT_EQ(listener.body, "secret") << listener.Trace();
    const std::string host = "localhost:" + std::to_string(server.Port());
    // Comparing the whole text shows that the proxy is told only the host and port, and gets the
    // authorization. The path "/inside?q=1" must not appear there, because it travels inside the
    // tunnel.
    EXPECT_EQ(proxy.Request(), "CONNECT " + host + " HTTP/1.1\r\nHost: " + host +
                                   "\r\nConnection: Keep-Alive\r\nProxy-Authorization: Basic cHJveHk6cGFzcw==\r\n\r\n");
    const std::string request = server.Request();
    // Inside the tunnel the request line holds only the path, as for a direct connection. The
    // proxy's authorization belongs to the CONNECT request and must not reach the server.
    EXPECT_TRUE(request.starts_with("GET /inside?q=1 HTTP/1.1\r\n")) << request;
    EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos) << request;
}

TEST_F(HTTPSTest, AProxyThatRefusesTheTunnelEndsTheRequestWithAnErrorPage) {
    // A redirect from the proxy is the proxy's, not the server's: nobody follows it.
    ScriptedServer elsewhere({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlure"}, false);
    // The port is known only once the server runs, so the address for the Location line of the 302
    // case is put together here.
    const std::string lure = "http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/";
    struct Case {
        std::string refusal;
        long code;
    };
    const Case cases[] = {
        {"HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nno", 403},
        {"HTTP/1.1 302 Found\r\nLocation: " + lure + "\r\nContent-Length: 0\r\n\r\n", 302},
        {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The proxy answers CONNECT with the given refusal. No TLS server stands behind it in this
        // test, so whatever the listener gets comes from handling that answer.
        TunnelProxy proxy(1, c.refusal);
        ProxyStores stores;
        stores.proxy = {HTTPProxyChoice::kHTTPProxy, "127.0.0.1", proxy.Port()};
        SetHTTPStores(&stores);
        RecordingListener listener;
        Fetch("https://localhost/", listener);
        SetHTTPStores(nullptr);
        // The URL gives no port, so CONNECT has to name 443, the default for https.
        EXPECT_TRUE(proxy.Request().starts_with("CONNECT localhost:443 HTTP/1.1\r\n"));
        EXPECT_FALSE(Has(listener, "75003")) << listener.Trace();  // no new address
        EXPECT_NE(listener.body.find("was refused"), std::string::npos) << listener.body;
        EXPECT_NE(listener.body.find(std::to_string(c.code)), std::string::npos) << listener.body;
        EXPECT_EQ(listener.body.find("lure"), std::string::npos);
    }
    // Checked after all the cases: had the 302 been followed, the other server would have recorded
    // a request, even if its body had not been shown.
    EXPECT_EQ(elsewhere.Request(), "");
}

namespace {

// What the openssl tool says of a certificate, in the texts' own forms.
struct CertificateOracle {
    std::string fingerprint, serial, notBefore, notAfter;
};

// Sets a colon between pairs of digits: "0A1B" becomes "0A:1B". A last digit without a partner is
// dropped, so the caller has to pass an even number; AskOpenSSL puts a zero in front for that,
// turning "ABC" into "0ABC" and then "0A:BC".
std::string ColonHex(const std::string& inDigits) {
    std::string text;
    for (size_t i = 0; i + 1 < inDigits.size(); i += 2) text += (text.empty() ? "" : ":") + inDigits.substr(i, 2);
    return text;
}

// "2026-12-15 08:54:40Z" as "2026-12-15, 08:54:40 GMT".
std::string OracleDate(const std::string& inISO) {
    // The date takes characters 0 to 9 and the time 11 to 18 of the 20. Shorter text is returned
    // unchanged, since substr throws when its start lies past the end.
    return inISO.size() < 20 ? inISO : inISO.substr(0, 10) + ", " + inISO.substr(11, 8) + " GMT";
}

// Feeds the PEM text to the tool and reads its "name=value" lines. The option for ISO dates is
// needed because OracleDate cuts at fixed positions. When the tool fails, the fields stay empty
// and ExpectOracle stops at the empty fingerprint.
CertificateOracle AskOpenSSL(const std::string& inPEM) {
    int status = 0;
    const std::string output =
        RunWithInput("openssl x509 -noout -fingerprint -sha1 -serial -dates -dateopt iso_8601", inPEM, &status);
    EXPECT_EQ(status, 0) << output;
    CertificateOracle oracle;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // Both spellings are accepted because openssl releases differ in the case of this label.
        if (key == "sha1 Fingerprint" || key == "SHA1 Fingerprint")
            oracle.fingerprint = value;
        else if (key == "serial")
            oracle.serial = ColonHex(value.size() % 2 == 0 ? value : "0" + value);
        else if (key == "notBefore")
            oracle.notBefore = OracleDate(value);
        else if (key == "notAfter")
            oracle.notAfter = OracleDate(value);
    }
    return oracle;
}

void ExpectOracle(const CertificateTexts& inTexts, const std::string& inPEM) {
    const CertificateOracle oracle = AskOpenSSL(inPEM);
    // Without this, an oracle that read nothing would be compared field by field, and empty texts
    // on both sides would count as agreement.
    ASSERT_FALSE(oracle.fingerprint.empty());
    EXPECT_EQ(inTexts.fingerprint, oracle.fingerprint);
    EXPECT_EQ(inTexts.serial, oracle.serial);
    EXPECT_EQ(inTexts.notBefore, oracle.notBefore);
    EXPECT_EQ(inTexts.notAfter, oracle.notAfter);
    EXPECT_EQ(inTexts.version, "3");
}

TestCertificate::Spec NamedAuthority() {
    TestCertificate::Spec spec;
    spec.commonName = "Tolm Test Root";
    spec.authority = true;
    spec.validToDays = 365;
    // Two OU entries, and a state beside the country, give parts with more than one value. The
    // slash in "Second/unit" has to come through as part of the value. The organisation expected
    // later is not set here, so TestCertificate supplies it.
    spec.names = {{"C", "DE"}, {"ST", "Berlin"}, {"L", "Mitte"}, {"OU", "Roots"}, {"OU", "Second/unit"}};
    return spec;
}

}  // namespace

// The texts of every certificate of a chain, and of the root the store found for it, against
// what the openssl tool reads from the same certificates.
TEST(TLSSessionTest, ChainTextsAgreeWithTheOpenSSLTool) {
    TestCertificate root(NamedAuthority(), nullptr);
    TestCertificate::Spec middleSpec;
    middleSpec.commonName = "Tolm Test Intermediate";
    middleSpec.authority = true;
    TestCertificate middle(middleSpec, &root);
    TestCertificate::Spec leafSpec;
    leafSpec.commonName = "server";
    leafSpec.altNames = {"IP:127.0.0.1"};
    TestCertificate leaf(leafSpec, &middle);
    LTLSSession::SetSystemRootsFile("");
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::AddCertificate(root.PEM().c_str(), long(root.PEM().size()));

    TLSTestServer server(leaf, {&middle}, "");
    LTCPEndpoint endpoint;
    endpoint.Connect("127.0.0.1", server.Port(), 5);
    endpoint.StartTLS("127.0.0.1", 5);
    LTLSSession* session = endpoint.GetTLSSession();
    ASSERT_NE(session, nullptr);
    // The length counts what the server sent, the leaf and the intermediate. The root comes from
    // the store and is still readable at index 2, which is why the loop below goes to 3.
    ASSERT_EQ(session->GetCertificateChainLength(), 2);
    const TestCertificate* sent[] = {&leaf, &middle, &root};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectOracle(session->GetCertificateTexts(i), sent[i]->PEM());
    }
    const CertificateTexts leafTexts = session->GetCertificateTexts(0);
    EXPECT_EQ(leafTexts.subject[CertificateTexts::kCommonName], "server");
    EXPECT_EQ(leafTexts.issuer[CertificateTexts::kCommonName], "Tolm Test Intermediate");
    EXPECT_EQ(leafTexts.subject[CertificateTexts::kOrganisation], "Tolm tests");
    // A part that the certificate lacks gives an empty text.
    EXPECT_EQ(leafTexts.subject[CertificateTexts::kCountry], "");

    // The root as the store holds it: several values of one part apart by a carriage return.
    const CertificateTexts rootTexts = session->GetCertificateTexts(2);
    // Listed in the order of the parts: country and state share the first, then locality, common
    // name, organisation and unit. For a root, subject and issuer are the same; the intermediate's
    // issuer equals them too, because this root signed it.
    const std::string expected[] = {"DE\rBerlin", "Mitte", "Tolm Test Root", "Tolm tests", "Roots\rSecond/unit"};
    for (int part = 0; part < CertificateTexts::kNameParts; ++part) {
        EXPECT_EQ(rootTexts.subject[part], expected[part]);
        EXPECT_EQ(rootTexts.issuer[part], expected[part]);
        EXPECT_EQ(session->GetCertificateTexts(1).issuer[part], expected[part]);
    }
    // The twin for a root's PEM text gives the same texts.
    const CertificateTexts fromText = LTLSSession::GetCertificateTexts(root.PEM());
    EXPECT_EQ(fromText.fingerprint, rootTexts.fingerprint);
    EXPECT_EQ(fromText.signature, rootTexts.signature);
    EXPECT_EQ(fromText.subject[CertificateTexts::kUnit], rootTexts.subject[CertificateTexts::kUnit]);

    // Past the root: nothing.
    const CertificateTexts none = session->GetCertificateTexts(3);
    // An index past the root is allowed and gives placeholders: "0" for the version and "-" for
    // the fingerprint, while name parts are empty.
    EXPECT_EQ(none.version, "0");
    EXPECT_EQ(none.fingerprint, "-");
    EXPECT_EQ(none.subject[CertificateTexts::kCommonName], "");
    endpoint.Disconnect();
    LTLSSession::DeleteAllUserRootCerts();
    LTLSSession::SetSystemRootsFile("/etc/ssl/certs/ca-certificates.crt");
}

// A certificate from the openssl tool: an RSA signature longer than the texts show, a serial
// of twenty bytes, and a validity that ends after 2049 (written in the other time form).
TEST(TLSSessionTest, PEMTextsCutLongSignaturesAndReadLateDates) {
    TempFolder folder;
    const std::string key = folder.Path() + "/key.pem";
    const std::string cert = folder.Path() + "/cert.pem";
    int status = 0;
    // 13000 days are about 35.6 years, so a certificate made in 2026 ends in 2061. X.509 writes
    // dates from 2050 on as GeneralizedTime with a four-digit year; earlier ones use UTCTime with
    // two digits.
    RunWithInput("openssl req -x509 -newkey rsa:2048 -nodes -days 13000 -subj '/CN=Late Root/O=Tolm tests' -keyout " +
                     key + " -out " + cert + " 2>&1",
                 "", &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(cert);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const CertificateTexts texts = LTLSSession::GetCertificateTexts(pem);
    ExpectOracle(texts, pem);
    EXPECT_GE(std::stoi(texts.notAfter.substr(0, 4)), 2050);
    // 256 signature bytes, of which the first 84 are shown.
    const std::string dump = RunWithInput("openssl x509 -noout -text", pem);
    const size_t value = dump.find("Signature Value:");
    ASSERT_NE(value, std::string::npos);
    std::string hex;
    // Starts at the line end after the label, since the label itself contains hex letters and a
    // colon. Spaces and line breaks are skipped and letters raised to capitals. 84 bytes make 168
    // digits and 83 colons, 251 characters or 84 * 3 - 1, where the loop stops.
    for (size_t i = dump.find('\n', value); i < dump.size() && hex.size() < 84 * 3 - 1; ++i)
        if (std::isxdigit(static_cast<unsigned char>(dump[i])) || dump[i] == ':')
            hex += char(std::toupper(static_cast<unsigned char>(dump[i])));
    EXPECT_EQ(texts.signature, hex);
    EXPECT_EQ(texts.signature.size(), size_t(84 * 3 - 1));
    EXPECT_EQ(texts.subject[CertificateTexts::kCommonName], "Late Root");

    // Text without a certificate gives the texts of none.
    const CertificateTexts none = LTLSSession::GetCertificateTexts("-----BEGIN CERTIFICATE-----\nnot base64\n");
    EXPECT_EQ(none.version, "0");
    EXPECT_EQ(none.signature, "-");
    EXPECT_EQ(none.serial, "-");
    EXPECT_EQ(none.notAfter, "");
}

namespace {

// Asks for the certificate chain (when it wants it) and keeps the last one it heard.
class ChainListener : public RecordingListener {
public:
    // The question is answered by writing 1 through ioParam; when the chain is not wanted, the
    // value is left as it came. The chain's texts are copied into strings, so nothing here points
    // into the message's data later. The base class is called for each message, so the trace stays
    // complete.
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_DownloadWantChain && wants) *static_cast<long*>(ioParam) = 1;
        if (inMessage == msg_DownloadChain) {
            const auto* chain = static_cast<const DownloadSSLChain*>(ioParam);
            count = chain->count;
            texts.clear();
            // The text list counts from 1, so entry i lands in texts[i - 1]. A null entry is kept
            // as an empty string, because leaving it out would shift the positions of those after
            // it.
            for (UInt16 i = 1; i <= chain->texts.Count(); ++i)
                texts.emplace_back(chain->texts.Get(i) != nullptr ? chain->texts.Get(i) : "");
        }
        RecordingListener::ListenToMessage(inMessage, ioParam);
    }
    bool wants = true;
    // -1 means that no chain was heard, which the second half of the test below checks.
    long count = -1;
    std::vector<std::string> texts;
};

}  // namespace

TEST_F(HTTPSTest, ListenersThatAskGetTheChainAlsoWhenTheCheckRefusesIt) {
    TestCertificate::Spec expiredSpec = Leaf({"DNS:localhost"});
    expiredSpec.validFromDays = -60;
    expiredSpec.validToDays = -1;
    TestCertificate expired(expiredSpec, &mRoot);
    {
        TLSTestServer server(expired, {}, kReply);
        ChainListener listener;
        Fetch("https://localhost:" + std::to_string(server.Port()) + "/", listener);
        const std::string refused = "75019 " + std::to_string(kCertExpiredErr);
        ASSERT_TRUE(Has(listener, refused)) << listener.Trace();
        // Gives the position of a message, or the number of messages when it is missing. As the
        // refusal is known to be present, a missing 75043 would fail the second comparison below.
        const auto at = [&](const std::string& inMessage) {
            return std::find(listener.messages.begin(), listener.messages.end(), inMessage) - listener.messages.begin();
        };
        EXPECT_LT(at("75042"), at("75043"));
        EXPECT_LT(at("75043"), at(refused));
        // The server's certificate and the root: 1 + 2 x 16 texts.
        ASSERT_EQ(listener.count, 2);
        ASSERT_EQ(listener.texts.size(), 33u);
        EXPECT_FALSE(listener.texts[0].empty());  // the cipher
        // Each certificate takes 16 texts after the cipher: the subject's five parts at offset 0,
        // the issuer's five at 5, the version at 10, the fingerprint at 12 and the end date at 15.
        // The first block starts at 1 and the root's at 1 + 16 = 17, so the root's fingerprint is
        // text 29.
        EXPECT_EQ(listener.texts[1 + CertificateTexts::kCommonName], "server");
        EXPECT_EQ(listener.texts[1 + 5 + CertificateTexts::kCommonName], "Tolm Test Root");
        EXPECT_EQ(listener.texts[1 + 10], "3");
        EXPECT_EQ(listener.texts[1 + 12], AskOpenSSL(expired.PEM()).fingerprint);
        EXPECT_EQ(listener.texts[1 + 15], AskOpenSSL(expired.PEM()).notAfter);
        EXPECT_EQ(listener.texts[17 + CertificateTexts::kCommonName], "Tolm Test Root");
        EXPECT_EQ(listener.texts[17 + 12], AskOpenSSL(mRoot.PEM()).fingerprint);
        EXPECT_EQ(server.Request(), "");
    }
    // A listener that does not ask costs nothing and hears no chain.
    TestCertificate good(Leaf({"DNS:localhost"}), &mRoot);
    TLSTestServer server(good, {}, kReply);
    ChainListener quiet;
    quiet.wants = false;
    Fetch("https://localhost:" + std::to_string(server.Port()) + "/", quiet);
    EXPECT_EQ(quiet.body, "secret") << quiet.Trace();
    // The question 75042 is still put to this listener. Only the chain message 75043 depends on
    // the answer, and the download goes through without it.
    EXPECT_TRUE(Has(quiet, "75042"));
    EXPECT_FALSE(Has(quiet, "75043"));
    EXPECT_EQ(quiet.count, -1);
}
