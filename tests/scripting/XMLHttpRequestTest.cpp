// Page scripts fetch data with XMLHttpRequest from a server on 127.0.0.1: asynchronous and
// synchronous requests, the ready-state steps and load events, status and headers, text in the
// reply's charset, XML replies as documents, abort, a time-out, redirects, requests that the
// page's origin does not allow, and the ActiveXObject names.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "foundation/UnicodeText.h"
#include "net/http/CHTTPConnection.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Fixture for tests that run a script in a headless page and compare what it recorded. SetUp turns
// the port of the Python server into mBase, Run builds a page under that address around the test's
// script and returns the script's log, and Eval reads further values out of the same page
// afterwards. Everything crosses from script to C++ as text, so expectations are strings such as
// "4" or "true". The connection time-out is shared by the whole program, so TearDown puts it back
// after each test.
class XMLHttpRequestTest : public ScriptPageTest {
protected:
    void SetUp() override {
        ScriptPageTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with an
        // address ending in port 0.
        ASSERT_NE(mServer.Port(), 0);
        // No slash at the end: scripts write base + '/echo', and Run appends "/page.html".
        mBase = "http://127.0.0.1:" + std::to_string(mServer.Port());
    }
    void TearDown() override {
        CHTTPConnection::sTimeoutSeconds = CHTTPConnection::kDefaultTimeout;
        ScriptPageTest::TearDown();
    }

    // The value of an expression in the page, as text.
    static std::string Eval(HeadlessPage& page, const std::string& expression) {
        Zeph* engine = page.GetDocument().GetEngine();
        // A marker instead of a crash: the comparison then fails and shows this text.
        if (engine == nullptr) return "<no engine>";
        const char16_t* units = nullptr;
        // The String() wrapper makes null arrive as "null" and 200 as "200". It also means the
        // argument must be one expression: statements need a function around them, and a comma at
        // the top level would only pass String a second argument that it ignores.
        const int32_t length = engine->resolveJavaScriptURL(("String(" + expression + ")").c_str(), &units, -1, 0, 0);
        std::string text;
        // Units of 128 and above become '?', so a test of accented text has to compare inside the
        // page and fetch only "true" or "false". A length of zero or less leaves the text empty.
        for (int32_t i = 0; i < length; ++i) text.push_back(units[i] < 128 ? char(units[i]) : '?');
        return text;
    }

    // Loads a page of the server's origin that runs the script; with waitFor, turns the event
    // loop until that expression is true. Answers the page's `log` joined by "|".
    std::string Run(HeadlessPage& page, const std::string& script, const std::string& waitFor = "") {
        // The helpers and the test's script share one script element, so a syntax error in the
        // test's script also takes away log and rethrown. rethrown prefers a numeric code over a
        // name: an exception with code 11 reads "threw 11", an error without a code reads like
        // "threw TypeError".
        const std::string html = "<html><body><script>var log = [], base = '" + mBase +
                                 "';\nfunction note(x) { log.push(x); }\n"
                                 "function rethrown(f) { try { f(); return 'ok'; } catch (e) { return 'threw ' + "
                                 "(e.code !== undefined ? e.code : e.name); } }\n" +
                                 script + "\n</script></body></html>";
        // The address under mBase gives the page the server's origin; without it the requests to
        // base would count as going to another site.
        if (!LoadHTML(page, html, mBase + "/page.html")) return "not loaded";
        if (!waitFor.empty()) {
            // The condition is evaluated again and again while the loop turns, so it should change
            // nothing and must hold up against the log as the script left it.
            const bool done =
                HeadlessPage::PumpUntil([&] { return Eval(page, waitFor) == "true"; }, TestDeadline().count());
            // EXPECT rather than ASSERT, since ASSERT cannot return from a function that answers a
            // string. After a time-out the log so far is still returned, and the caller's own
            // checks run too.
            EXPECT_TRUE(done) << "waiting for " << waitFor << "; log: " << Eval(page, "log.join('|')");
        }
        // Without waitFor this is the log as it stands once the page has loaded, which is enough
        // for synchronous requests only.
        return Eval(page, "log.join('|')");
    }

    std::string mBase;
    // GoogleTest builds a new fixture for each test, so each has its own server. Pages are locals
    // of the test body and are gone before the server is destroyed.
    LoopbackServer mServer{{"/usr/bin/python3", SourceDir() + "/tests/net/oracles/xhr_server.py", "/nonexistent"}};
};

// Every handler notes the state it sees; the load events end the run.
const char kTrace[] =
    "function trace(x) {\n"
    "  x.onreadystatechange = function () { note('state ' + x.readyState); };\n"
    "  x.onload = function () { note('load ' + x.status); };\n"
    "  x.onerror = function () { note('error ' + x.readyState); };\n"
    "  return x;\n"
    "}\n";

}  // namespace

TEST_F(XMLHttpRequestTest, AnAsynchronousGETStepsThroughItsStatesThenLoads) {
    HeadlessPage page(400, 300);
    const std::string log = Run(page,
                                std::string(kTrace) +
                                    "var x = trace(new XMLHttpRequest());\n"
                                    "x.open('GET', base + '/echo?first');\n"
                                    "note('status ' + rethrown(function () { return x.status; }));\n"
                                    "note('text [' + x.responseText + ']');\n"
                                    "x.send(null);\n"
                                    "note('sent ' + x.readyState);\n",
                                "log[log.length - 1] == 'load 200'");
    // open calls the handler at once, giving "state 1". send has already moved readyState to 2
    // when it returns, hence "sent 2", but the handler's call for state 2 comes only after the
    // script's last note. Reading status before a reply throws 11, while responseText is merely
    // empty.
    EXPECT_EQ(log, "state 1|status threw 11|text []|sent 2|state 2|state 3|state 4|load 200");
    EXPECT_EQ(Eval(page, "x.statusText"), "OK");
    EXPECT_EQ(Eval(page, "x.getResponseHeader('x-test')"), "yes");
    // A header the reply lacks gives an empty string; null would show here as "null".
    EXPECT_EQ(Eval(page, "x.getResponseHeader('X-Not-There')"), "");
    EXPECT_EQ(Eval(page, "/Content-Type: text\\/plain/.test(x.getAllResponseHeaders())"), "true");
    EXPECT_EQ(Eval(page, "x.responseText.split('\\n')[0]"), "GET /echo?first");
    EXPECT_EQ(Eval(page, "x.responseXML"), "null");
    // Assigning a read-only property is an error, not a change.
    EXPECT_EQ(Eval(page, "rethrown(function () { x.status = 5; }) + ' ' + x.status"), "threw RuntimeError 200");
}

TEST_F(XMLHttpRequestTest, ASynchronousRequestReturnsDoneAndCallsOnlyTheOpenHandler) {
    HeadlessPage page(400, 300);
    const std::string log =
        Run(page, std::string(kTrace) +
                      "var x = trace(new XMLHttpRequest());\n"
                      "x.open('get', base + '/echo?sync', false);\n"
                      "x.send();\n"
                      "note('after ' + x.readyState + ' ' + x.status + ' ' + x.responseText.split('\\n')[0]);\n"
                      "var y = new XMLHttpRequest(); y.open('GET', base + '/missing', false); y.send();\n"
                      "note(y.status + ' ' + y.statusText);\n");
    // Only open reaches the handler: a synchronous send passes states 2 to 4 without a call and
    // without onload. The method given as 'get' goes out as GET, and a 404 is an ordinary finished
    // reply, not an exception.
    EXPECT_EQ(log, "state 1|after 4 200 GET /echo?sync|404 Not Here");
    // Nothing comes later either.
    HeadlessPage::PumpUntil([] { return false; }, 0.5);
    // The condition above never holds, so the loop turns for the full half second and a late event
    // would add a fourth entry to the three notes.
    EXPECT_EQ(Eval(page, "log.length"), "3");
}

TEST_F(XMLHttpRequestTest, APOSTSendsItsBodyAndTheHeadersTheScriptMaySet) {
    HeadlessPage page(400, 300);
    Run(page,
        "var x = new XMLHttpRequest();\n"
        "note(rethrown(function () { x.setRequestHeader('X-Early', '1'); }));\n"
        "x.open('POST', base + '/echo?post', false);\n"
        "x.setRequestHeader('X-Extra', 'extra value');\n"
        "x.setRequestHeader('Host', 'elsewhere.example');\n"
        "x.setRequestHeader('Proxy-Authorization', 'Basic eA==');\n"
        "x.setRequestHeader('X-Bad:Name', 'v');\n"
        "x.setRequestHeader('X-Split', 'a\\r\\nX-Injected: yes');\n"
        "x.setRequestHeader('Content-Type', 'text/plain');\n"
        "x.send('caf\\u00e9 & more');\n");
    // Only the call before open is wrapped in rethrown. A throw from any later setRequestHeader
    // would end the script before send and leave no echo, so these checks also show that refused
    // headers are dropped silently.
    const std::string echo = Eval(page, "x.responseText");
    EXPECT_EQ(Eval(page, "log.join()"), "threw 11");
    EXPECT_EQ(echo.substr(0, echo.find('\n')), "POST /echo?post");
    EXPECT_NE(echo.find("X-Extra: extra value"), std::string::npos) << echo;
    EXPECT_NE(echo.find("Content-Type: text/plain"), std::string::npos) << echo;
    // The Host line is still the connection's own, whatever the script asked for.
    EXPECT_NE(echo.find("Host: 127.0.0.1:"), std::string::npos) << echo;
    // The value with a line break must vanish whole: looking for X-Split as well as X-Injected
    // rules out a header that was merely cut at the break.
    for (const char* refused : {"elsewhere.example", "Proxy-Authorization", "X-Bad", "X-Injected", "X-Split"})
        EXPECT_EQ(echo.find(refused), std::string::npos) << refused << " in " << echo;
    // The body went as UTF-8; the echo answers in UTF-8 too.
    EXPECT_EQ(Eval(page, "x.responseText.substring(x.responseText.length - 11) == 'caf\\u00e9 & more'"), "true");
}

// setRequestHeader drops every name the page may not set (any case): a request split on a kept
// connection, a forged cookie, referrer, origin or host would follow from them.
TEST_F(XMLHttpRequestTest, ForbiddenRequestHeaderNamesAreDropped) {
    const char* const kForbidden[] = {
        "Transfer-Encoding", "TE",         "Expect",         "Upgrade",         "Cookie",       "Cookie2",
        "Referer",           "Origin",     "Host",           "Connection",      "Keep-Alive",   "Content-Length",
        "Trailer",           "Via",        "Date",           "DNT",             "Set-Cookie",   "Accept-Charset",
        "Accept-Encoding",   "Proxy-Auth", "Sec-Fetch-Mode", "Proxy-Authorization", "If-None-Match", "Range"};
    std::string script = "var x = new XMLHttpRequest();\nx.open('POST', base + '/echo?headers', false);\n";
    // Each name goes in twice, as written and in lower case, with the same marker as its value, so
    // one search of the echo for INJECTED covers all 24 names.
    for (const char* name : kForbidden) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        script += std::string("x.setRequestHeader('") + name + "', 'INJECTED');\n";
        script += "x.setRequestHeader('" + lower + "', 'INJECTED');\n";
    }
    // The doubled backslash leaves the escape for the script to decode; a real NUL in this C++
    // literal would end the appended text there. X-Allowed is the counter-check: without it, a
    // request that lost all its headers would pass as well.
    script += "x.setRequestHeader('X-Nul\\u0000Name', 'INJECTED');\nx.setRequestHeader('X-Allowed', 'yes');\n"
              "x.send('body');\n";
    HeadlessPage page(400, 300);
    Run(page, script);
    const std::string echo = Eval(page, "x.responseText");
    EXPECT_EQ(echo.substr(0, echo.find('\n')), "POST /echo?headers");
    EXPECT_EQ(echo.find("INJECTED"), std::string::npos) << echo;
    EXPECT_NE(echo.find("X-Allowed: yes"), std::string::npos) << echo;
    // The echo ends with the request body, so this shows that the body arrived intact after the
    // many refused headers.
    EXPECT_TRUE(echo.ends_with("\nbody")) << echo;
}

TEST_F(XMLHttpRequestTest, TheTextIsDecodedInTheRepliesCharset) {
    HeadlessPage page(400, 300);
    // The requests are synchronous, so the variables hold their texts by the time Run returns.
    Run(page,
        "function get(path) { var x = new XMLHttpRequest(); x.open('GET', base + path, false); x.send(); return "
        "x.responseText; }\n"
        "var latin = get('/latin1'), declared = get('/declared'), echo = get('/echo');\n");
    // Compared in the page because Eval would turn the accented letter into '?'. Bytes read in the
    // wrong charset would give another character or another length, and so "false".
    EXPECT_EQ(Eval(page, "latin == 'caf\\u00e9'"), "true");
    // Greater than 0, not merely found: something must stand before the element in the text, and a
    // missing match gives -1.
    EXPECT_EQ(Eval(page, "declared.indexOf('<a>\\u00e9</a>') > 0"), "true");
}

TEST_F(XMLHttpRequestTest, AnXMLReplyIsADocumentScriptsRead) {
    HeadlessPage page(400, 300);
    Run(page,
        "var x = new XMLHttpRequest(); x.open('GET', base + '/data.xml', false); x.send();\n"
        "var doc = x.responseXML;\n");
    EXPECT_EQ(Eval(page, "doc.nodeType"), "9");
    EXPECT_EQ(Eval(page, "doc.documentElement.nodeName"), "list");
    EXPECT_EQ(Eval(page, "doc.getElementsByTagName('item').length"), "2");
    EXPECT_EQ(Eval(page, "doc.getElementsByTagName('item').item(1).firstChild.nodeValue"), "two");
    // The first child answers getAttribute, so it is the first item element itself and not a text
    // node.
    EXPECT_EQ(Eval(page, "doc.documentElement.firstChild.getAttribute('id')"), "a");
    EXPECT_EQ(Eval(page, "doc.documentElement.ownerDocument.nodeType"), "9");
    // The page's own document is another one.
    EXPECT_EQ(Eval(page, "document.getElementsByTagName('item').length"), "0");
    // A text reply has no document; overriding its type gives one.
    Run(page,
        "var t = new XMLHttpRequest(); t.open('GET', base + '/files/none', false); t.send();\n"
        "var o = new XMLHttpRequest(); o.overrideMimeType('text/xml');\n"
        "o.open('GET', 'data:text/plain,%3Croot%3E%3Cleaf/%3E%3C/root%3E', false); o.send();\n");
    // The second Run loaded a new page, so x and doc of the first are gone; checks on them have to
    // stay above it.
    EXPECT_EQ(Eval(page, "t.responseXML"), "null");
    // The data address decodes to <root><leaf/></root> and is labelled text/plain. The override is
    // set before open and must survive it for the reply to be parsed as XML.
    EXPECT_EQ(Eval(page, "o.responseXML.documentElement.firstChild.nodeName"), "leaf");
}

TEST_F(XMLHttpRequestTest, AbortStopsTheLoadAndTheRequestCanOpenAgain) {
    HeadlessPage page(400, 300);
    const std::string log = Run(page, std::string(kTrace) +
                                          "var x = trace(new XMLHttpRequest());\n"
                                          "x.open('GET', base + '/slow');\n"
                                          "x.send();\n"
                                          "x.abort();\n"
                                          "note('aborted ' + x.readyState);\n");
    // A full second of events, so that anything the cancelled load still delivered would land in
    // the log before it is read.
    HeadlessPage::PumpUntil([] { return false; }, 1);
    // There is no "state 2", because send leaves that call for later and abort comes first. abort
    // calls the handler with readyState already back at 0, before it returns to the script.
    EXPECT_EQ(Eval(page, "log.join('|')"), "state 1|state 0|aborted 0");
    // The function wrapper packs several statements into the single expression Eval can take.
    // Using the same object shows that abort leaves it fit for another request.
    EXPECT_EQ(Eval(page,
                   "(function () { x.open('GET', base + '/echo?again', false); x.send();"
                   " return x.readyState + ' ' + x.status; })()"),
              "4 200");
    (void)log;
}

// Abort announces the end of a sent request once; a request never sent (never opened, or
// opened only) calls nothing, and a handler that aborts its own request ends there.
TEST_F(XMLHttpRequestTest, AbortCallsTheHandlerOnceAndOnlyForASentRequest) {
    HeadlessPage page(400, 300);
    const std::string log = Run(page,
                                "var calls = 0;\n"
                                "var fresh = new XMLHttpRequest();\n"
                                "fresh.onreadystatechange = function () { calls++; };\n"
                                "fresh.abort();\n"
                                "note('fresh ' + calls);\n"
                                "var opened = new XMLHttpRequest();\n"
                                "opened.open('GET', base + '/slow');\n"
                                "opened.onreadystatechange = function () { note('opened ' + opened.readyState); };\n"
                                "opened.abort();\n"
                                "var self = new XMLHttpRequest(), depth = 0;\n"
                                "self.open('GET', base + '/slow');\n"
                                "self.send();\n"
                                "self.onreadystatechange = function () { depth++; self.abort(); };\n"
                                "self.abort();\n"
                                "note('self ' + depth + ' ' + self.readyState);\n");
    // The handlers of opened and self are set after open, so its own "state 1" call does not
    // count. opened notes nothing. For self, the outer abort calls the handler, depth becomes 1,
    // and the abort inside finds no sent request and calls nothing; otherwise depth would grow
    // with each call.
    EXPECT_EQ(log, "fresh 0|self 1 0");
}

TEST_F(XMLHttpRequestTest, AServerThatDoesNotAnswerEndsInAnError) {
    // Set before the request is made; TearDown restores the default even when a check fails.
    CHTTPConnection::sTimeoutSeconds = 2;
    HeadlessPage page(400, 300);
    const auto start = std::chrono::steady_clock::now();
    // The condition calls indexOf on the last entry, which works on the first turn only because
    // open has already noted "state 1"; on an empty log it would fail.
    const std::string log = Run(page,
                                std::string(kTrace) +
                                    "var x = trace(new XMLHttpRequest());\n"
                                    "x.open('GET', base + '/slow');\n"
                                    "x.send();\n",
                                "log[log.length - 1].indexOf('error') == 0");
    // A wide margin over the two seconds for slow machines, yet still a bound on how long the
    // silent server may hold the request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The last entry of the log. With no "|" in it, rfind gives npos, npos + 1 wraps to 0, and the
    // whole log is compared. A failed request ends in state 4 just as a finished one does, so the
    // state alone does not tell them apart.
    EXPECT_EQ(log.substr(log.rfind('|') + 1), "error 4");
    EXPECT_EQ(log.find("load"), std::string::npos) << log;
}

TEST_F(XMLHttpRequestTest, RequestsGoOnlyWhereThePagesOriginAllows) {
    HeadlessPage page(400, 300);
    // Same scheme and port as the page, only the host differs; the https address in the script
    // differs only in its scheme.
    const std::string other = "http://127.0.0.2:" + std::to_string(mServer.Port()) + "/echo";
    Run(page,
        "var x = new XMLHttpRequest();\n"
        "note(rethrown(function () { x.open('GET', '" +
            other +
            "'); }) + ' ' + x.readyState);\n"
            "note(rethrown(function () { x.open('GET', 'https://127.0.0.1:" +
            std::to_string(mServer.Port()) +
            "/echo'); }) + ' ' + x.readyState);\n"
            "x.open('GET', '/echo?same', false); x.send(); note(x.responseText.split('\\n')[0]);\n"
            "var d = new XMLHttpRequest(); d.open('GET', 'data:text/plain,from%20data', false); d.send(); "
            "note(d.responseText);\n"
            "var r = new XMLHttpRequest(); r.open('GET', base + '/redirect', false); r.send();\n"
            "note(r.status + ' ' + r.responseText.split('\\n')[0]);\n");
    // Refusal happens in open itself and leaves readyState at 0, after which the same object can
    // still open an allowed address. A redirect inside the origin is followed unseen: the script
    // gets the final 200 and the text of /echo?moved.
    EXPECT_EQ(Eval(page, "log.join('|')"),
              "threw RuntimeError 0|threw RuntimeError 0|GET /echo?same|from data|200 GET /echo?moved");
}

// A redirect to another origin ("localhost" is not the page's 127.0.0.1) ends the request as a
// network error: neither the redirect's status nor anything of the target's reply (its cookie,
// ETag, Refresh token, date, length, text) is left for the page, whichever way it asks.
TEST_F(XMLHttpRequestTest, ARedirectToAnotherOriginEndsAsANetworkErrorShowingNothing) {
    const std::string target = "http://localhost:" + std::to_string(mServer.Port()) + "/secret";
    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        HeadlessPage page(400, 300);
        // The asynchronous wait ends on load as well as on error, so a redirect wrongly followed
        // fails in the checks below at once instead of running into the deadline. The target is
        // encoded so that it stays one query value.
        const std::string log = Run(page,
                                    std::string(kTrace) +
                                        "var x = trace(new XMLHttpRequest());\n"
                                        "x.open('GET', base + '/redirect?to=' + encodeURIComponent('" +
                                        target + "'), " + (async ? "true" : "false") +
                                        ");\n"
                                        "x.send(null);\n",
                                    async ? "/error|load/.test(log[log.length - 1])" : "");
        // A synchronous send calls neither load nor error handlers, so its log has nothing to say
        // here; the properties read below cover both kinds.
        if (async) {
            EXPECT_EQ(log.substr(log.rfind('|') + 1), "error 4") << log;
            EXPECT_EQ(log.find("load"), std::string::npos) << log;
        }
        EXPECT_EQ(Eval(page, "x.readyState"), "4");
        const std::string seen = Eval(page,
                                      "x.status + '|' + x.statusText + '|' + x.getAllResponseHeaders() + '|' + "
                                      "x.getResponseHeader('ETag') + '|' + x.getResponseHeader('Refresh') + '|' + "
                                      "x.responseText + '|' + x.responseXML");
        // Seven values with six bars between them: status 0, five empty strings, and null for the
        // document. The header list is an empty string here, unlike the null it gives before any
        // request is sent.
        EXPECT_EQ(seen, "0||||||null");
        for (const char* secret : {"SECRET", "etag", "302", "Last-Modified", "Content-Length"})
            EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " in " << seen;
    }
}

TEST_F(XMLHttpRequestTest, BadCallsThrowTheirCodes) {
    HeadlessPage page(400, 300);
    Run(page,
        "var x = new XMLHttpRequest();\n"
        "note(rethrown(function () { x.send(); }));\n"
        "note(rethrown(function () { x.open('HEAD', base + '/echo'); }));\n"
        "note(rethrown(function () { x.open('PUT', base + '/echo'); }));\n"
        "note(rethrown(function () { x.open('GET', ''); }));\n"
        "note(rethrown(function () { x.open('GET'); }) + ' ' + x.readyState);\n"
        "note(x.getAllResponseHeaders() + ' [' + x.getResponseHeader('X-Test') + ']');\n"
        "note(rethrown(function () { x.statusText; }));\n"
        "note(rethrown(function () { x.open.call({}, 'GET', base); }));\n");
    // The failed calls to open leave x unopened, which is why reading statusText still throws 11
    // near the end. open with a single argument neither throws nor moves the state ("ok 0"), and
    // calling open on a foreign object passes without an exception.
    EXPECT_EQ(Eval(page, "log.join('|')"), "threw 11|threw 9|threw 9|threw 12|ok 0|null []|threw 11|ok");

    // A local page asks for its own file, which is not there (a local page reaches no other file).
    HeadlessPage local(400, 300);
    // open stands outside the try on purpose of the check: the error has to come from send,
    // because a throw from open would leave result undefined and not "8".
    ASSERT_TRUE(LoadHTML(local,
                         "<script>var x = new XMLHttpRequest(), result; x.open('GET', 'file:///nonexistent/tolm-page.html');"
                         " try { x.send(); result = 'sent'; } catch (e) { result = e.code; }</script>",
                         "file:///nonexistent/tolm-page.html"));
    EXPECT_EQ(Eval(local, "result"), "8");
}

TEST_F(XMLHttpRequestTest, TheActiveXNamesMakeRequestsAndDocuments) {
    // ActiveXObject comes with the old object model's setting only.
    struct Restore {
        // Saves the setting when constructed and puts it back when the test ends by any path.
        // Being declared before the page, it is destroyed after it, so the page lives wholly under
        // the changed setting.
        UInt8 saved = Preferences::sScript.mEngineFlag0;
        ~Restore() { Preferences::sScript.mEngineFlag0 = saved; }
    } restore;
    // Must be set before the page is made and loaded, so that its script world is built with the
    // name ActiveXObject in it.
    Preferences::sScript.mEngineFlag0 = 1;
    HeadlessPage page(400, 300);
    // kind answers "ok" only for an object with an open method. Its thrown string has neither code
    // nor name, so a wrong object would show as "threw undefined".
    Run(page,
        "function kind(name) { return rethrown(function () { var o = new ActiveXObject(name);\n"
        "  if (typeof o.open != 'function') throw 'no request'; }); }\n"
        "note(kind('Microsoft.XMLHTTP')); note(kind('MICROSOFT.XMLHTTP')); note(kind('Msxml2.XMLHTTP.6.0'));\n"
        "note(kind('Shell.Application'));\n"
        "note(rethrown(function () { ActiveXObject('Microsoft.XMLHTTP'); }));\n"
        "note(rethrown(function () { new ActiveXObject(); }));\n"
        "var dom = new ActiveXObject('Microsoft.XMLDOM'); note(dom.nodeType + ' ' + dom.documentElement);\n"
        "var plain = XMLHttpRequest(); note(typeof plain.send + ' ' + plain.readyState);\n");
    // Names match in any case and with a version suffix. An unknown name and a call without new
    // both throw 9, while a missing name is a TypeError. The XMLDOM object is a document still
    // without a root, and XMLHttpRequest, unlike ActiveXObject, also works without new.
    EXPECT_EQ(Eval(page, "log.join('|')"), "ok|ok|ok|threw 9|threw 9|threw TypeError|9 null|function 0");
}
