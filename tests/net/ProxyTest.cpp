// Proxy selection from the environment and from an auto-config script's answers, the SOCKS5
// handshake against a Python firewall, and proxy authentication through tinyproxy, all on
// 127.0.0.1.

#include "net/store/Proxy.h"

#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/store/WWWAuth.h"
#include "net/url/CURL.h"
#include "platform/framework/LException.h"
#include "platform/net/LHTTPMessage.h"
#include "platform/net/LTCPEndpoint.h"
#include "platform/net/NetErrors.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Sets proxy variables for one test and puts the old environment back afterwards.
class ProxyEnvironment : public ::testing::Test {
protected:
    // SetUp and TearDown clear exactly these names. A test that sets another proxy variable must
    // add it here, or the variable stays set for the tests after it.
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                             "ftp_proxy",  "FTP_PROXY",  "all_proxy",   "ALL_PROXY",
                                             "no_proxy",   "NO_PROXY",   "socks_proxy", "SOCKS_PROXY"};
    void SetUp() override {
        for (const char* name : kNames) {
            // The value is copied before unsetenv, since the pointer from getenv need not stay
            // valid after the environment changes. Variables that were not set get no entry.
            if (const char* value = std::getenv(name)) mSaved[name] = value;
            unsetenv(name);
        }
        mProxy = Preferences::sProxy;
        mFTPIsHTTP = Preferences::sFTPProxyIsHTTPProxy;
        mFTPTalksHTTP = Preferences::sFTPProxyTalksHTTP;
        // Tests start with the proxy settings in use. Those about an auto-config script set this
        // to 0 themselves.
        Preferences::sProxy = 1;
        Proxy::sDownloadingScript = false;
    }
    void TearDown() override {
        // Clearing everything first also removes variables that a test set and the old environment
        // did not have.
        for (const char* name : kNames) unsetenv(name);
        for (const auto& [name, value] : mSaved) setenv(name.c_str(), value.c_str(), 1);
        Preferences::sProxy = mProxy;
        Preferences::sFTPProxyIsHTTPProxy = mFTPIsHTTP;
        Preferences::sFTPProxyTalksHTTP = mFTPTalksHTTP;
        Preferences::sAutoProxyValid = 0;
        // The string is freed with free, so a test must set it with strdup or another malloc
        // allocation. Null is fine, as free ignores it.
        std::free(Preferences::sAutoProxy);
        Preferences::sAutoProxy = nullptr;
        Proxy::sDownloadingScript = false;
    }
    // Puts FindProxy's three results in one string, such as "1 cache.example.org:3128". A result
    // without a host is the kind alone. In these tests 0 is direct, 1 an HTTP proxy, 2 a SOCKS
    // firewall and 3 an FTP gateway.
    static std::string Route(Proxy& proxy, const char* url, bool forAuthentication = false) {
        CURL address(url);
        std::string host;
        UInt16 port = 0;
        const SInt16 kind = proxy.FindProxy(address, host, port, forAuthentication);
        return std::to_string(kind) + (host.empty() ? "" : " " + host + ":" + std::to_string(port));
    }
    std::map<std::string, std::string> mSaved;
    UInt8 mProxy = 1, mFTPIsHTTP = 0, mFTPTalksHTTP = 1;
};

// An evaluator that answers the script's own text, so each test script is the answer.
class EchoEvaluator final : public ProxyAutoConfigEvaluator {
public:
    explicit EchoEvaluator(std::string text) : mText(std::move(text)) {}
    // The URL and host are ignored, so one script gives the same answer for every request.
    std::optional<std::string> FindProxyForURL(const std::string&, const std::string&) override { return mText; }

private:
    std::string mText;
};

// Plays the messages of a finished script download in their order: begin with the script's URL,
// the text as one block, then the end. The block only points into text, which lives until the
// function returns.
void DeliverScript(Proxy& proxy, const std::string& text) {
    CURL url("http://config.example/proxy.pac");
    proxy.ListenToMessage(msg_DownloadBeginData, &url);
    DownloadBuffer block;
    block.data = text.data();
    block.length = long(text.size());
    proxy.ListenToMessage(msg_DownloadData, &block);
    // Zero tells the listener that the download ran to its end.
    long aborted = 0;
    proxy.ListenToMessage(msg_DownloadEndData, &aborted);
}

}  // namespace

TEST_F(ProxyEnvironment, TheEnvironmentChoosesTheProxyAndNoProxyHostsGoDirect) {
    Proxy proxy;
    EXPECT_EQ(Route(proxy, "http://www.example.org/"), "0");
    // The value may be a URL, as here, or a bare host:port, as on the next line, which also uses
    // the upper-case name.
    setenv("http_proxy", "http://cache.example.org:3128/", 1);
    setenv("HTTPS_PROXY", "secure.example.org:8443", 1);
    // The blank after the comma is not part of the entry. The leading dot matches intranet.example
    // and names below it, but not notintranet.example. The port in the last entry does not limit
    // it: exact.example goes direct on the default port too.
    setenv("no_proxy", "localhost, .intranet.example,exact.example:8080", 1);
    EXPECT_EQ(Route(proxy, "http://www.example.org/"), "1 cache.example.org:3128");
    EXPECT_EQ(Route(proxy, "https://www.example.org/"), "1 secure.example.org:8443");
    EXPECT_EQ(Route(proxy, "http://localhost/"), "0");
    EXPECT_EQ(Route(proxy, "http://wiki.intranet.example/"), "0");
    EXPECT_EQ(Route(proxy, "http://intranet.example/"), "0");
    EXPECT_EQ(Route(proxy, "http://notintranet.example/"), "1 cache.example.org:3128");
    EXPECT_EQ(Route(proxy, "http://exact.example/"), "0");
    // Authentication takes the request's route: a host on the bypass list has no proxy to log in to.
    EXPECT_EQ(Route(proxy, "http://localhost/", true), "0");
    EXPECT_EQ(Route(proxy, "http://www.example.org/", true), "1 cache.example.org:3128");

    // FTP: its own gateway, or the HTTP proxy when the setting says so.
    EXPECT_EQ(Route(proxy, "ftp://files.example.org/"), "0");
    setenv("ftp_proxy", "gate.example.org:2121", 1);
    // The gateway stays the same, and this setting only changes how it is spoken to: kind 3 when
    // off, kind 1 when on.
    Preferences::sFTPProxyTalksHTTP = 0;
    EXPECT_EQ(Route(proxy, "ftp://files.example.org/"), "3 gate.example.org:2121");
    Preferences::sFTPProxyTalksHTTP = 1;
    EXPECT_EQ(Route(proxy, "ftp://files.example.org/"), "1 gate.example.org:2121");
    // This setting wins over ftp_proxy, which is still set: the route changes from the gateway to
    // the host in http_proxy.
    Preferences::sFTPProxyIsHTTPProxy = 1;
    EXPECT_EQ(Route(proxy, "ftp://files.example.org/"), "1 cache.example.org:3128");

    // While the auto-config script downloads, everything goes direct.
    Proxy::sDownloadingScript = true;
    // HTTPS_PROXY is still set, so without the flag the answer would be secure.example.org.
    EXPECT_EQ(Route(proxy, "https://www.example.org/"), "0");
}

// Wildcard entries and host:port entries of no_proxy, and a SOCKS firewall in socks_proxy, as
// the Internet settings read them for every other question.
TEST_F(ProxyEnvironment, WildcardBypassEntriesAndTheSocksVariableCount) {
    Proxy proxy;
    setenv("socks_proxy", "socks5://wall.example.org:1080", 1);
    setenv("no_proxy", "10.1.2.*, *.lan, exact.example:8080", 1);
    // With no HTTP proxy set, web requests take the firewall. The bypass list holds for it as
    // well, as the next check shows.
    EXPECT_EQ(Route(proxy, "http://www.example.org/"), "2 wall.example.org:1080");
    EXPECT_EQ(Route(proxy, "http://printer.lan/"), "0");
    // From here http_proxy comes before the firewall for web requests, and the same bypass entries
    // are tried against it.
    setenv("http_proxy", "cache.example.org:3128", 1);
    EXPECT_EQ(Route(proxy, "http://10.1.2.3/"), "0");
    EXPECT_EQ(Route(proxy, "http://10.1.3.3/"), "1 cache.example.org:3128");
    EXPECT_EQ(Route(proxy, "http://printer.lan/"), "0");
    EXPECT_EQ(Route(proxy, "http://exact.example/"), "0");
}

// The firewall in ALL_PROXY serves schemes with no proxy variable of their own, such as telnet. It
// is a last resort: once http_proxy is set, telnet goes direct instead of through the firewall.
TEST_F(ProxyEnvironment, ASocksFirewallServesWhenNoOtherProxyIsSet) {
    Proxy proxy;
    setenv("ALL_PROXY", "socks5://gate.example.org:1080", 1);
    EXPECT_EQ(Route(proxy, "http://www.example.org/"), "2 gate.example.org:1080");
    EXPECT_EQ(Route(proxy, "telnet://host.example.org/"), "2 gate.example.org:1080");
    setenv("http_proxy", "cache.example.org:3128", 1);
    EXPECT_EQ(Route(proxy, "telnet://host.example.org/"), "0");
}

// The evaluator returns the script text as its answer, so each case delivers the answer it wants
// to test and reads the route that comes of it.
TEST_F(ProxyEnvironment, TheScriptsAnswersChooseTheRoute) {
    auto saved = Proxy::sCreateEvaluator;
    Proxy::sCreateEvaluator = [](const std::string& text) { return std::make_unique<EchoEvaluator>(text); };
    // The proxy settings off and a script address set are what make NeedAutoConfigScript true
    // below.
    Preferences::sProxy = 0;
    Preferences::sAutoProxy = strdup("http://config.example/proxy.pac");
    // While a script is valid this variable has no say. It decides only at the end, when the
    // script is refused.
    setenv("http_proxy", "ignored.example.org:1", 1);
    Proxy proxy;
    EXPECT_TRUE(Proxy::NeedAutoConfigScript());
    struct Case {
        const char* answer;
        const char* route;
    };
    // The first usable entry of an answer decides: "DIRECT; PROXY ..." goes direct although a
    // proxy follows. A proxy without a port gives port 0, and an answer with no known word means
    // direct.
    const Case cases[] = {
        {"PROXY cache.example.org:3128; DIRECT", "1 cache.example.org:3128"},
        {"DIRECT; PROXY cache.example.org:3128", "0"},
        {"SOCKS gate.example.org:1080", "2 gate.example.org:1080"},
        {"PROXY cache.example.org", "1 cache.example.org:0"},
        {"nothing useful", "0"},
    };
    for (const Case& c : cases) {
        // Cleared in each pass, so that the check below proves this delivery set it again.
        Preferences::sAutoProxyValid = 0;
        DeliverScript(proxy, c.answer);
        EXPECT_TRUE(Preferences::sAutoProxyValid);
        EXPECT_FALSE(Proxy::NeedAutoConfigScript());
        EXPECT_EQ(Route(proxy, "http://www.example.org/"), c.route) << c.answer;
    }

    // A script the evaluator cannot take: the Internet settings decide from now on.
    Proxy::sCreateEvaluator = [](const std::string&) { return std::unique_ptr<ProxyAutoConfigEvaluator>(); };
    Proxy broken;
    DeliverScript(broken, "syntax error(");
    // Refusing the script switches the proxy settings back on, and that is why the next route
    // comes from http_proxy.
    EXPECT_TRUE(Preferences::sProxy);
    EXPECT_EQ(Route(broken, "http://www.example.org/"), "1 ignored.example.org:1");
    // TearDown does not restore the factory, so each test that changes it has to.
    Proxy::sCreateEvaluator = saved;
}

// With no factory at all the script is dropped as if it had been refused. Its text names the proxy
// x:1, which must not appear in the route.
TEST_F(ProxyEnvironment, WithoutAScriptEngineTheScriptIsNotUsed) {
    auto saved = Proxy::sCreateEvaluator;
    Proxy::sCreateEvaluator = nullptr;
    Preferences::sProxy = 0;
    Preferences::sAutoProxy = strdup("http://config.example/proxy.pac");
    setenv("http_proxy", "cache.example.org:3128", 1);
    Proxy proxy;
    DeliverScript(proxy, "function FindProxyForURL(url, host) { return \"PROXY x:1\"; }");
    EXPECT_FALSE(Preferences::sAutoProxyValid);
    EXPECT_TRUE(Preferences::sProxy);
    EXPECT_EQ(Route(proxy, "http://www.example.org/"), "1 cache.example.org:3128");
    Proxy::sCreateEvaluator = saved;
}

TEST(ProxyScriptQuestions, AddressesAndNets) {
    // The highest byte comes first: 0x0A is 10, then 1, 2 and 3.
    EXPECT_EQ(Proxy::GetIPString(0x0A010203), "10.1.2.3");
    EXPECT_EQ(Proxy::GetIPString(0), "");
    // The mask keeps only the first number: 10 equals 10 here, while 11 on the next line does not.
    EXPECT_TRUE(Proxy::IsInNet("10.1.2.3", "10.0.0.0", "255.0.0.0"));
    EXPECT_FALSE(Proxy::IsInNet("11.1.2.3", "10.0.0.0", "255.0.0.0"));
    EXPECT_EQ(Proxy::DNSResolve("127.0.0.1"), "127.0.0.1");
    // The .invalid domain is reserved and never resolves, so this holds on any network.
    EXPECT_EQ(Proxy::DNSResolve("name.invalid"), "");
    std::string host;
    // Starts at a value other than 0, so the check below proves that blank data resets the port.
    UInt16 port = 7;
    Proxy::GetProxyData("  ", host, port);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 0);
}

// Three connections: one the firewall passes on, one it refuses, and one to a server that does not
// speak SOCKS at all.
TEST(SOCKS5, ConnectsThroughTheFirewallAndFailsWithANetworkErrorWhenRefused) {
    LoopbackServer web({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/auth_server.py"});
    LoopbackServer socks({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/socks5_server.py"});
    ASSERT_NE(web.Port(), 0);
    ASSERT_NE(socks.Port(), 0);
    {
        LTCPEndpoint endpoint;
        endpoint.Connect("127.0.0.1", socks.Port(), 5);
        // The endpoint is connected to the firewall, and this call asks it to go on to the web
        // server. Afterwards the same endpoint carries plain HTTP.
        SOCKS5Connect(endpoint, "localhost", web.Port(), 5);
        const std::string request = "GET /basic HTTP/1.0\r\n\r\n";
        endpoint.SendData(request.data(), UInt32(request.size()), 5);
        char line[64] = {};
        // Leaves one of the 64 bytes for the terminating zero, which the array already holds.
        UInt32 length = sizeof line - 1;
        ASSERT_TRUE(endpoint.ReceiveLine(line, length, 5));
        // The /basic page asks for a login, so a 401 shows that the request reached the web server
        // and its answer came back.
        EXPECT_EQ(std::string(line).substr(0, 12), "HTTP/1.0 401");
    }
    LTCPEndpoint refused;
    refused.Connect("127.0.0.1", socks.Port(), 5);
    try {
        SOCKS5Connect(refused, "refused.invalid", 80, 5);
        ADD_FAILURE() << "the firewall's refusal went unnoticed";
    } catch (const LException& e) {
        // The refusal must arrive as the platform's own code for a refused connection, so callers
        // need no special case for a firewall.
        EXPECT_EQ(e.GetErrorCode(), kECONNREFUSEDErr);
    }
    // An HTTP server is no SOCKS firewall: the answer is malformed or the peer closes.
    LTCPEndpoint wrong;
    wrong.Connect("127.0.0.1", web.Port(), 5);
    EXPECT_THROW(SOCKS5Connect(wrong, "localhost", web.Port(), 1), LException);
}

TEST_F(ProxyEnvironment, ProxyCredentialsGetThroughTinyproxy) {
    StoreProfile profile;
    // Known logins and the flag below are shared by the whole process. They are cleared here and
    // at the end, so a login from another test cannot answer the proxy in this one, nor this one's
    // in a later test.
    WWWAuthList::DeleteCache();
    HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
    LoopbackServer proxyServer({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/run_tinyproxy.py"});
    LoopbackServer web({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/auth_server.py"});
    ASSERT_NE(proxyServer.Port(), 0) << "tinyproxy must be installed";
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxyServer.Port())).c_str(), 1);
    setenv("no_proxy", "direct.example", 1);

    Proxy proxy;
    const std::string target = "http://127.0.0.1:" + std::to_string(web.Port()) + "/basic";
    CURL url(target.c_str());
    std::string proxyHost;
    UInt16 proxyPort = 0;
    // The loop below sends its requests to proxyPort, so it makes no sense to go on without an
    // HTTP proxy.
    ASSERT_EQ(proxy.FindProxy(url, proxyHost, proxyPort, false), kProxyHTTP);
    EXPECT_EQ(Route(proxy, "http://direct.example/"), "0");

    int questions = 0;
    // The first callback supplies the login when one is asked for. The second tells the
    // authenticator which proxy the request takes, using FindProxy in its authentication mode.
    HTTPAuthenticator auth(
        url,
        [&](const HTTPAuthenticator::Question& q, HTTPAuthenticator::Answer& a) {
            ++questions;
            EXPECT_TRUE(q.proxy);
            EXPECT_EQ(q.host, "127.0.0.1");
            a.user = "pat";
            a.password = "proxypw";
            return true;
        },
        [&](CURL& u, std::string& host, UInt16& port) { return proxy.FindProxy(u, host, port, true) == kProxyHTTP; });
    std::string statusLine;
    // The first request meets the proxy's 407, Authentification gets the login from the callback,
    // and the second request carries it. The origin's 401 then ends the loop. The bound of three
    // keeps a login that is refused from repeating without end.
    for (int pass = 0; pass < 3; ++pass) {
        LHTTPMessage message;
        auth.SetProxyAuthHeader(message, "GET");
        // A request to a proxy names the full URL, not just the path.
        const std::string request = "GET " + target + " HTTP/1.0\r\n" + message.BuildHeader() + "\r\n";
        LHTTPResponse response;
        ParseReply(Exchange(proxyPort, request), response);
        statusLine = response.GetResponse();
        if (response.GetResponseCode() != 407 || !auth.Authentification(response)) break;
    }
    // The origin's own challenge came back through the proxy.
    EXPECT_EQ(statusLine.substr(9, 3), "401") << statusLine;
    // The login was asked for once and used again from there on.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(HTTPAuthenticator::sNeedsHTTPProxyAuthorisation);

    // The proxy's password goes with requests through it, and never to a host that bypasses it.
    auto route = [&](CURL& u, std::string& host, UInt16& port) {
        return proxy.FindProxy(u, host, port, true) == kProxyHTTP;
    };
    for (const auto& [address, sent] : {std::pair{target.c_str(), true}, std::pair{"http://direct.example/", false}}) {
        CURL other(address);
        // There is no question callback here, so the header can only come from the login stored by
        // the loop above.
        HTTPAuthenticator next(other, nullptr, route);
        LHTTPMessage message;
        next.SetProxyAuthHeader(message, "GET");
        EXPECT_EQ(message.GetArbitraryField("Proxy-Authorization") != nullptr, sent) << address;
    }
    HTTPAuthenticator::sNeedsHTTPProxyAuthorisation = false;
    WWWAuthList::DeleteCache();
}
