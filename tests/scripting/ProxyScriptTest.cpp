// Proxy auto-config scripts run in an engine of their own: the helper functions, the answers
// that choose the route, scripts that fail or loop, and a script served over HTTP that sends
// some pages through tinyproxy while the browser loads them.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "net/load/LoadServices.h"
#include "net/store/NetStores.h"
#include "net/store/Proxy.h"
#include "net/url/CURL.h"
#include "scripting/bridge/ScriptBridge.h"
#include "scripting/bridge/ScriptProxyConfig.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/scripting/ScriptSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Keeps the proxy settings and the environment's proxy variables for one test.
class ProxyScriptTest : public ::testing::Test {
protected:
    // The settings touched here are statics shared by the whole test program, so each is put in a
    // known state first: no manual proxy, a script address, and no script loaded yet.
    void SetUp() override {
        ScriptBridge::Install(true);
        SetLoadServices(&mServices);
        // Proxy variables from the developer's shell would otherwise decide routes. They are not
        // put back, and clearing them here also removes the http_proxy that the fallback test
        // sets.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "no_proxy"})
            unsetenv(name);
        // Saved before it is cleared, since the tests watch this flag turn on when a script fails.
        mProxy = Preferences::sProxy;
        Preferences::sProxy = 0;
        // A heap copy, because TearDown and the HTTP test release the address with std::free.
        Preferences::sAutoProxy = strdup("http://config.example/proxy.pac");
        Preferences::sAutoProxyValid = 0;
        Proxy::sDownloadingScript = false;
    }
    // Runs even when an ASSERT ends a test early, so the shortened time limit and the saved proxy
    // flag are put back here and not in the test bodies.
    void TearDown() override {
        std::free(Preferences::sAutoProxy);
        Preferences::sAutoProxy = nullptr;
        Preferences::sAutoProxyValid = 0;
        Preferences::sProxy = mProxy;
        Proxy::sDownloadingScript = false;
        ScriptProxyConfig::sTimeLimitSeconds = 15;
        // The registered pointer is to a member of this fixture, so it must be withdrawn before
        // the fixture is destroyed.
        SetLoadServices(nullptr);
        ScriptBridge::Install(false);
    }

    // Writes the route as the kind, then host and port if a host was given: "0" for a direct
    // route, "1 cache.example:3128" for a PROXY answer, "2 gate.example:1080" for a SOCKS one.
    static std::string Route(Proxy& proxy, const std::string& url) {
        CURL address(url.c_str());
        std::string host;
        UInt16 port = 0;
        const SInt16 kind = proxy.FindProxy(address, host, port, false);
        return std::to_string(kind) + (host.empty() ? "" : " " + host + ":" + std::to_string(port));
    }

    // Plays the messages of a script download by hand, with the whole text in one block and zero
    // as the closing status. Begin, data and end must come in this order. The script has been
    // loaded or rejected by the time this returns, so callers check the outcome at once. The block
    // points into the caller's text and is good only during the call.
    static void Deliver(Proxy& proxy, const std::string& text) {
        proxy.StartScriptDownload();
        CURL url("http://config.example/proxy.pac");
        proxy.ListenToMessage(msg_DownloadBeginData, &url);
        DownloadBuffer block;
        block.data = text.data();
        block.length = long(text.size());
        proxy.ListenToMessage(msg_DownloadData, &block);
        long complete = 0;
        proxy.ListenToMessage(msg_DownloadEndData, &complete);
    }

    // Counts the alerts the selector shows.
    class Services final : public LoadServices {
    public:
        SInt16 DialogDo(SInt16 id) override {
            alerts.push_back(id);
            return 900;
        }
        std::vector<SInt16> alerts;
    };

    Services mServices;
    UInt8 mProxy = 1;
};

// A script whose answer is the value of the expression given as its URL.
const char kEvalScript[] = "function FindProxyForURL(url, host) { return String(eval(url)); }";

}  // namespace

// Each expression travels as the URL argument, is evaluated inside the script and comes back
// through String(), so a boolean arrives as "true" and a missing answer as "undefined". The
// evaluator is used directly, without a Proxy.
TEST_F(ProxyScriptTest, TheHelperFunctionsAnswerAsScriptsExpect) {
    auto evaluator = ScriptProxyConfig::MakeEvaluator(kEvalScript);
    ASSERT_NE(evaluator, nullptr);
    struct Case {
        const char* expression;
        const char* value;
    };
    // Malformed patterns and wrong argument counts give undefined, not false. Four backslashes
    // here become two in the script's source and one in the pattern, which makes the star literal:
    // 'a*b' matches and 'axb' does not. A negated class still needs a character, so '' fails
    // '[^a]'. The ranges expected to be true span the whole week, day or year, so the results do
    // not depend on when the test runs.
    const Case cases[] = {
        {"shExpMatch('www.example.com', '*.example.com')", "true"},
        {"shExpMatch('www.example.com', '*.EXAMPLE.COM')", "false"},
        {"shExpMatch('www.example.com', '[www')", "undefined"},
        {"shExpMatch('b', '[^a-z]')", "false"},
        {"shExpMatch('5', '[^a-z]')", "true"},
        {"shExpMatch('', '[^a]')", "false"},
        {"shExpMatch('q', '[pqr]')", "true"},
        {"shExpMatch('www.example.com', '(www|mail).example.com')", "true"},
        {"shExpMatch('mail.example.com', '(www|mail).example.com')", "true"},
        {"shExpMatch('ftp.example.com', '(www|mail).example.com')", "false"},
        {"shExpMatch('a.b', 'a?b')", "true"},
        {"shExpMatch('ab', 'a?b')", "false"},
        {"shExpMatch('a*b', 'a\\\\*b')", "true"},
        {"shExpMatch('axb', 'a\\\\*b')", "false"},
        {"shExpMatch('ab', 'ab\\\\')", "undefined"},
        {"shExpMatch('ab', 'ab$')", "true"},
        {"shExpMatch('a$b', 'a$b')", "undefined"},
        {"shExpMatch('x')", "undefined"},
        {"dnsDomainIs('www.example.com', '.example.com')", "true"},
        {"dnsDomainIs('www.example.org', '.example.com')", "false"},
        {"dnsDomainLevels('www.example.com')", "2"},
        {"isPlainHostName('intranet')", "true"},
        {"isPlainHostName('www.example.com')", "false"},
        {"localHostOrDomainIs('www', 'www.example.com')", "true"},
        {"localHostOrDomainIs('www.example.com', 'www.example.com')", "true"},
        {"localHostOrDomainIs('www.example.org', 'www.example.com')", "false"},
        {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", "true"},
        {"isInNet('11.1.2.3', '10.0.0.0', '255.0.0.0')", "false"},
        {"isInNet('127.0.0.1', '127.0.0.0', '255.255.255.0')", "true"},
        {"isInNet('10.1.2.3', '10.0.0.0')", "undefined"},
        {"dnsResolve('127.0.0.1')", "127.0.0.1"},
        {"isResolvable('127.0.0.1')", "true"},
        {"/^[0-9]+[.][0-9]+[.][0-9]+[.][0-9]+$/.test(myIpAddress())", "true"},
        {"weekdayRange('Mon')", "undefined"},
        {"weekdayRange('SUN', 'SAT')", "true"},
        {"weekdayRange('SUN', 'SAT', 'GMT')", "true"},
        {"weekdayRange('MON', 'TUE', 'WED')", "undefined"},
        {"timeRange(0, 24)", "true"},
        {"timeRange(1, 2, 3)", "undefined"},
        {"dateRange(1970, 2999)", "true"},
        {"dateRange('JAN', 'DEC')", "true"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> answer = evaluator->FindProxyForURL(c.expression, "");
        EXPECT_EQ(answer.value_or("<none>"), c.value) << c.expression;
    }
    // Nothing of a page is there to reach.
    EXPECT_EQ(evaluator->FindProxyForURL("typeof document + typeof window + typeof alert", "").value_or(""),
              "undefinedundefinedundefined");
    EXPECT_TRUE(mServices.alerts.empty());
}

TEST_F(ProxyScriptTest, TheScriptsAnswerChoosesTheRoute) {
    Proxy proxy;
    Deliver(proxy,
            "function FindProxyForURL(url, host) {\n"
            "  if (dnsDomainIs(host, '.intranet.example')) return 'DIRECT';\n"
            "  if (isInNet(host, '10.0.0.0', '255.0.0.0')) return 'SOCKS gate.example:1080';\n"
            "  if (shExpMatch(url, 'https:*')) return 'PROXY secure.example:8443; DIRECT';\n"
            "  if (host == 'nothing.example') return null;\n"
            "  return 'PROXY cache.example:3128';\n"
            "}\n");
    ASSERT_TRUE(Preferences::sAutoProxyValid);
    EXPECT_EQ(Route(proxy, "http://wiki.intranet.example/"), "0");
    EXPECT_EQ(Route(proxy, "http://10.1.2.3/"), "2 gate.example:1080");
    EXPECT_EQ(Route(proxy, "https://www.example.org/"), "1 secure.example:8443");
    EXPECT_EQ(Route(proxy, "http://www.example.org/"), "1 cache.example:3128");
    // A null answer means a direct route and does not count as a failure: no alert follows and the
    // manual proxy flag stays off.
    EXPECT_EQ(Route(proxy, "http://nothing.example/"), "0");
    EXPECT_TRUE(mServices.alerts.empty());
    EXPECT_FALSE(Preferences::sProxy);
}

TEST_F(ProxyScriptTest, AScriptThatCannotServeFallsBackToTheInternetSettings) {
    // Stands for the Internet settings, so a fallback shows up as "1 manual.example:8080" and
    // cannot be mistaken for a direct route.
    setenv("http_proxy", "http://manual.example:8080", 1);
    // Lets the endless loops below end after about a second.
    ScriptProxyConfig::sTimeLimitSeconds = 1;
    struct Case {
        const char* what;
        const char* script;
    };
    // Each fails while loading: the alert once, and the Internet settings decide.
    const Case loading[] = {
        {"a syntax error", "function FindProxyForURL(url, host) { return 'DIRECT' "},
        {"no FindProxyForURL", "var answer = 'DIRECT';"},
        {"FindProxyForURL not a function", "var FindProxyForURL = 'PROXY x:1';"},
        {"an exception", "throw new Error('no');"},
        {"a loop", "while (true) {}"},
    };
    for (const Case& c : loading) {
        Proxy proxy;
        // The previous case left this flag on and an alert recorded; without the reset the checks
        // below could pass or fail on old results.
        Preferences::sProxy = 0;
        mServices.alerts.clear();
        const auto start = std::chrono::steady_clock::now();
        Deliver(proxy, c.script);
        // Far above the one-second limit, to leave room for a slow machine while still proving
        // that the loop was cut off.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
        EXPECT_EQ(mServices.alerts, std::vector<SInt16>{204}) << c.what;
        EXPECT_TRUE(Preferences::sProxy) << c.what;
        EXPECT_EQ(Route(proxy, "http://www.example.org/"), "1 manual.example:8080") << c.what;
    }

    // One that fails at a call: that request goes direct, the later ones by the settings.
    const Case calling[] = {
        {"a throw", "function FindProxyForURL(url, host) { throw 'no'; }"},
        {"a loop", "function FindProxyForURL(url, host) { for (;;) {} }"},
    };
    for (const Case& c : calling) {
        Proxy proxy;
        Preferences::sProxy = 0;
        mServices.alerts.clear();
        Deliver(proxy, c.script);
        // Loading only defines the function, so the script counts as valid until its first call.
        ASSERT_TRUE(Preferences::sAutoProxyValid) << c.what;
        // Two identical requests get different answers: the first runs the script, fails and goes
        // direct, raising the alert and turning the flag on; the second then follows http_proxy.
        EXPECT_EQ(Route(proxy, "http://www.example.org/"), "0") << c.what;
        EXPECT_EQ(mServices.alerts, std::vector<SInt16>{204}) << c.what;
        EXPECT_TRUE(Preferences::sProxy) << c.what;
        EXPECT_EQ(Route(proxy, "http://www.example.org/"), "1 manual.example:8080") << c.what;
    }
}

// The settings name a script on a server; the browser loads it before its first page and
// sends the pages it names through tinyproxy, the others direct.
TEST_F(ProxyScriptTest, AScriptServedOverHTTPSendsSomePagesThroughTheProxy) {
    StoreProfile profile;
    // Started before the script is written, because the script's text contains this port.
    LoopbackServer proxyServer({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/run_tinyproxy.py", "--open"});
    ASSERT_NE(proxyServer.Port(), 0) << "tinyproxy must be installed";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // web server starts.
    std::ofstream(profile.Path() + "/proxy.pac")
        << "function FindProxyForURL(url, host) {\n"
           "  if (isPlainHostName(host) || shExpMatch(url, '*/echo?direct*')) return 'DIRECT';\n"
           "  if (isInNet(host, '127.0.0.0', '255.0.0.0') && dnsResolve(host) == '127.0.0.1')\n"
           "    return 'PROXY 127.0.0.1:" +
               std::to_string(proxyServer.Port()) +
               "; DIRECT';\n"
               "  return 'DIRECT';\n"
               "}\n";
    LoopbackServer web({"/usr/bin/python3", SourceDir() + "/tests/net/oracles/xhr_server.py", profile.Path()});
    ASSERT_NE(web.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(web.Port());
    // Releases the address from SetUp; TearDown frees the new one.
    std::free(Preferences::sAutoProxy);
    Preferences::sAutoProxy = strdup((base + "/files/proxy.pac").c_str());
    // Paired with FinishNetStores at the end. The checks in between are EXPECTs, so a failed one
    // does not skip that call.
    InstallNetStores();

    // Uses a new view for each page and copies the tree out as text before the view goes.
    auto page = [&](const std::string& url) {
        HeadlessPage view(800, 600);
        std::string error;
        EXPECT_TRUE(view.Load(url.c_str(), 60, error)) << error;
        return ScriptPageTest::Tree(view);
    };
    const std::string proxied = page(base + "/echo?proxied");
    EXPECT_TRUE(Preferences::sAutoProxyValid);
    EXPECT_NE(proxied.find("Via: 1.1 tolm-test-proxy"), std::string::npos) << proxied;
    const std::string direct = page(base + "/echo?direct");
    // Shows that the echo page really arrived; otherwise an empty page would also pass the check
    // for no Via header.
    EXPECT_NE(direct.find("GET /echo?direct"), std::string::npos) << direct;
    EXPECT_EQ(direct.find("Via:"), std::string::npos) << direct;
    EXPECT_TRUE(mServices.alerts.empty());
    FinishNetStores();
}
