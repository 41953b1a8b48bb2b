// The cookie store: tables of Set-Cookie values and requests, one per rule of RFC 6265, run
// through the store and through tough-cookie; the cookie file; the decisions the settings make.

#include "net/store/Cookie.h"

#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/toolbox/Clock.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The cookie jar, the settings and the question hook are static, so each test starts with an empty
// jar and default settings, and hands the earlier settings back at the end.
class CookieStore : public ::testing::Test {
protected:
    void SetUp() override {
        Cookie::RemoveAll();
        mSaved = Preferences::sCookies;
        // Default settings keep the outcome independent of whatever preferences were in force
        // before the test.
        Preferences::sCookies = PrefsCookie();
    }
    void TearDown() override {
        Cookie::RemoveAll();
        Preferences::sCookies = mSaved;
        // SettingsDecide installs a lambda that refers to one of its local variables; left in
        // place, it would be called after that variable is gone.
        Cookie::sAskHook = nullptr;
    }
    // Stores a header as if a server had sent it. The page's own cookies take another route: their
    // test calls Cookie::Add directly with Source::kPage.
    static void Set(const char* url, const char* header, const PrefsCookie* settings = nullptr) {
        CURL address(url);
        Cookie::Add(&address, header, settings);
    }
    // Returns what would be sent to a URL, or what a script may read when forScript is true. A
    // small size shows how Get cuts its text.
    static std::string Header(const char* url, bool forScript = false, long size = 4096) {
        CURL address(url);
        // Filled with question marks and one byte longer than Get is told, so a text without its
        // closing zero shows up as stray marks in the result.
        std::vector<char> buffer(size_t(size) + 1, '?');
        Cookie::Get(&address, buffer.data(), size, forScript);
        return buffer.data();
    }
    PrefsCookie mSaved;
};

// One line of a table. The url is unused for "wait", the header is unused for "get", and expect is
// unused for both "set" and "wait".
struct Step {
    const char* verb;  // "set", "get" or "wait" (seconds in `header`)
    const char* url;
    const char* header = "";
    const char* expect = "";  // for "get": the Cookie header RFC 6265 gives, in its order
};

std::string Quote(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // The cast keeps bytes from 0x80 up out of this branch: as signed characters they would be
        // negative and be taken for control characters.
        if (static_cast<unsigned char>(*p) < 0x20) {
            // Six characters and the closing zero need seven bytes, so eight are enough.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(*p));
            out += escape;
            continue;
        }
        // A quote or backslash gets a backslash in front and is then copied like any other
        // character.
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out + "\"";
}

// One table per rule of RFC 6265, run in one jar each; every "get" is the header the store must
// send, byte for byte.
struct Rule {
    const char* name;
    std::vector<Step> steps;
};

// An empty expectation on a "get" means that no cookie may be sent. Steps build on the ones before
// them in the same table. In the Max-Age table, m1 and m2 live 60 seconds and are gone after the
// wait of 61, while m4 with 600 and the session cookie m6 remain. In the path table, a cookie set
// from /a/b/c gets the path /a/b, so it is sent to /a/b/ but not to /a/bc; one set from /a gets
// "/" and goes everywhere.
const std::vector<Rule> kRules = {
    {"blanks around names, values and attributes are trimmed",
     {{"set", "http://www.example.com/", " a = 1 "},
      {"set", "http://www.example.com/", "\tb\t=\ttwo words\t;\tpath\t=\t/\t"},
      {"set", "http://www.example.com/", "c=\"quoted\" ; Path = /x "},
      {"get", "http://www.example.com/x", "", "c=\"quoted\"; a=1; b=two words"}}},
    {"a pair without \"=\" or without a name is ignored",
     {{"set", "http://www.example.com/", "novalue"},
      {"set", "http://www.example.com/", "novalue; path=/"},
      {"set", "http://www.example.com/", "=nameless"},
      {"set", "http://www.example.com/", " =x; path=/"},
      {"set", "http://www.example.com/", "empty="},
      {"get", "http://www.example.com/", "", "empty="}}},
    {"unknown and malformed attributes are skipped and the cookie kept",
     {{"set", "http://www.example.com/d/e", "u1=1; foo=bar; path=/; ; =; bogus"},
      {"set", "http://www.example.com/d/e", "u2=1; expires=not a date; path=/"},
      {"set", "http://www.example.com/d/e", "u3=1; max-age=abc; path=/"},
      {"set", "http://www.example.com/d/e", "u4=1; max-age=1x; max-age=+5; max-age=; path=/"},
      {"set", "http://www.example.com/d/e", "u5=1; domain=; path=/"},
      {"set", "http://www.example.com/d/e", "u6=1; path=relative"},
      {"set", "http://www.example.com/d/e", "u7=1; secure=no; path=/"},
      {"get", "http://www.example.com/d/e", "", "u6=1; u1=1; u2=1; u3=1; u4=1; u5=1"},
      {"get", "https://www.example.com/", "", "u1=1; u2=1; u3=1; u4=1; u5=1; u7=1"},
      {"get", "http://sub.www.example.com/", "", ""}}},
    {"Expires is read by the cookie date algorithm",
     {{"set", "http://www.example.com/", "e1=1; expires=Wed, 09-Jun-2121 10:18:14 GMT"},
      {"set", "http://www.example.com/", "e2=1; expires=Jun 9 10:18:14 2121"},
      {"set", "http://www.example.com/", "e3=1; expires=09 Jun 2121 10:18:14 +0100 (junk)"},
      {"set", "http://www.example.com/", "e4=1; expires=2121 jUnE 9 1:2:3"},
      {"set", "http://www.example.com/", "e5=1; expires=Thu, 01 Jan 70 00:00:00 GMT"},
      {"set", "http://www.example.com/", "e6=1; expires=Thu, 01 Jan 99 00:00:00 GMT"},
      {"set", "http://www.example.com/", "e7=1; expires=Fri, 30 Feb 2121 10:00:00 GMT"},
      {"set", "http://www.example.com/", "e8=1; expires=Mon, 01 Jan 1600 00:00:00 GMT"},
      {"set", "http://www.example.com/", "e9=1; expires=Wed, 09 Jun 2121 24:00:00 GMT"},
      {"set", "http://www.example.com/", "e10=1; expires=Wed, 09 Jun 12121 10:00:00 GMT"},
      {"get", "http://www.example.com/", "", "e1=1; e2=1; e3=1; e4=1; e7=1; e8=1; e9=1; e10=1"},
      // A date long past deletes the cookie that is there; a malformed date does not.
      {"set", "http://www.example.com/", "e1=1; expires=Sat, 01 Jan 2000 00:00:00 GMT"},
      {"set", "http://www.example.com/", "e2=1; expires=Thu, 01 Jan 1970 00:00:00 GMT; expires=Feb 2121 1:0:0"},
      {"get", "http://www.example.com/", "", "e3=1; e4=1; e7=1; e8=1; e9=1; e10=1"}}},
    {"Max-Age counts seconds from now, wins over Expires, and the last one holds",
     {{"set", "http://www.example.com/", "m1=1; max-age=60"},
      {"set", "http://www.example.com/", "m2=1; max-age=60; expires=Sat, 01 Jan 2000 00:00:00 GMT"},
      {"set", "http://www.example.com/", "m3=1; expires=Wed, 09 Jun 2121 10:18:14 GMT; max-age=0"},
      {"set", "http://www.example.com/", "m4=1; max-age=0; max-age=600"},
      {"set", "http://www.example.com/", "m5=1; max-age=-1"},
      {"set", "http://www.example.com/", "m6=1"},
      {"get", "http://www.example.com/", "", "m1=1; m2=1; m4=1; m6=1"},
      {"wait", "", "61"},
      {"get", "http://www.example.com/", "", "m4=1; m6=1"},
      {"set", "http://www.example.com/", "m6=1; max-age=0"},
      {"set", "http://www.example.com/", "m4=1; max-age=-100"},
      {"get", "http://www.example.com/", "", ""}}},
    {"Domain: the host and the names under it, never a public suffix or another site",
     {{"set", "http://www.example.com/", "d1=1; domain=.example.com"},
      {"set", "http://www.example.com/", "d2=1; domain=EXAMPLE.com"},
      {"set", "http://www.example.com/", "d3=1; domain=www.example.com"},
      {"set", "http://www.example.com/", "d4=1"},
      {"set", "http://www.example.com/", "d5=1; domain=ample.com"},
      {"set", "http://www.example.com/", "d6=1; domain=sub.www.example.com"},
      {"set", "http://www.example.com/", "d7=1; domain=example.org"},
      {"set", "http://www.example.com/", "d8=1; domain=com"},
      {"set", "http://www.shop.co.uk/", "d9=1; domain=co.uk"},
      {"set", "http://www.shop.co.uk/", "d10=1; domain=shop.co.uk"},
      {"set", "http://127.0.0.1/", "d11=1; domain=0.0.1"},
      {"set", "http://127.0.0.1/", "d12=1"},
      {"set", "http://www.example.com/", "d13=1; domain=example.org; domain=example.com"},
      {"get", "http://www.example.com/", "", "d1=1; d2=1; d3=1; d4=1; d13=1"},
      {"get", "http://a.www.example.com/", "", "d1=1; d2=1; d3=1; d13=1"},
      {"get", "http://example.com/", "", "d1=1; d2=1; d13=1"},
      {"get", "http://badexample.com/", "", ""},
      {"get", "http://img.shop.co.uk/", "", "d10=1"},
      {"get", "http://other.co.uk/", "", ""},
      {"get", "http://127.0.0.1/", "", "d12=1"},
      {"get", "http://1.127.0.0.1/", "", ""}}},
    {"the default path is the URL's directory, and paths match on \"/\" boundaries",
     {{"set", "http://www.example.com/a/b/c", "p1=1"},
      {"set", "http://www.example.com/a", "p2=1"},
      {"set", "http://www.example.com/a/b/c?q=/x/y/z", "p3=1"},
      {"set", "http://www.example.com/", "p4=1; path=/docs"},
      {"set", "http://www.example.com/", "p5=1; path=/docs/"},
      {"get", "http://www.example.com/a/b", "", "p1=1; p3=1; p2=1"},
      {"get", "http://www.example.com/a/b/", "", "p1=1; p3=1; p2=1"},
      {"get", "http://www.example.com/a/bc", "", "p2=1"},
      {"get", "http://www.example.com/docs", "", "p4=1; p2=1"},
      {"get", "http://www.example.com/docs/x", "", "p5=1; p4=1; p2=1"},
      {"get", "http://www.example.com/docsx", "", "p2=1"},
      {"get", "http://www.example.com/Docs/x", "", "p2=1"}}},
    {"the Cookie header sends longer paths first, then older cookies",
     {{"set", "http://www.example.com/", "a=1; path=/"},
      {"wait", "", "1"},
      {"set", "http://www.example.com/", "b=1; path=/x"},
      {"wait", "", "1"},
      {"set", "http://www.example.com/", "c=1; path=/"},
      {"set", "http://www.example.com/", "d=1; path=/"},
      {"wait", "", "1"},
      {"set", "http://www.example.com/", "a=2; path=/"},
      {"set", "http://www.example.com/", "c=2; path=/"},
      {"set", "http://www.example.com/", "b=2; path=/x/y"},
      {"get", "http://www.example.com/x/y", "", "b=2; b=1; a=2; c=2; d=1"},
      {"get", "http://www.example.com/", "", "a=2; c=2; d=1"}}},
    {"Secure cookies go only over HTTPS",
     {{"set", "https://www.example.com/", "s=1; Secure"},
      {"set", "http://www.example.com/", "t=1; secure; HttpOnly"},
      {"set", "https://www.example.com/", "u=1"},
      {"get", "http://www.example.com/", "", "u=1"},
      {"get", "https://www.example.com/", "", "s=1; t=1; u=1"}}},
};

// Where tough-cookie lives: TOLM_TOUGH_COOKIE, or the global node modules.
std::string ToughCookieFolder() {
    // The variable is taken as it is, without looking into the folder. A wrong path therefore
    // shows up as a failed run and not as a skipped comparison.
    if (const char* folder = std::getenv("TOLM_TOUGH_COOKIE")) return folder;
    // The folder returned is the one that contains tough-cookie, not the package's own; a readable
    // package.json decides, and the first hit wins.
    for (const char* folder : {"/usr/lib/node_modules", "/usr/local/lib/node_modules"})
        if (access((std::string(folder) + "/tough-cookie/package.json").c_str(), R_OK) == 0) return folder;
    // An empty result tells the caller to check the store alone.
    return {};
}

}  // namespace

// Each rule's table runs through the store and, when tough-cookie (a maintained RFC 6265
// cookie jar) is installed, through it too: the expected headers are checked against both.
TEST_F(CookieStore, FollowsEachRuleOfRFC6265) {
    const std::string toughCookie = ToughCookieFolder();
    // Without the variable the script's path is relative, so the test must then be started in the
    // source folder.
    const std::string source = std::getenv("TOLM_SOURCE_DIR") ? std::getenv("TOLM_SOURCE_DIR") : ".";
    if (toughCookie.empty())
        std::fprintf(stderr,
                     "tough-cookie is not installed (npm install -g tough-cookie@4): the tables are checked "
                     "against the store alone\n");
    for (const Rule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        Cookie::RemoveAll();
        // Starts at the real time and moves when a "wait" step says so, which keeps a slow machine
        // from adding seconds between two steps. It is declared before the guard that installs it,
        // so it is still alive when the guard is destroyed.
        VirtualClock clock(1000, std::time(nullptr));
        StPlatformClock installed(clock);
        std::string json = "[";
        std::vector<const char*> expected;
        for (const Step& step : rule.steps) {
            const std::string verb = step.verb;
            // A length above 1 means an element already follows the opening bracket, so a comma is
            // due.
            if (json.size() > 1) json += ",";
            if (verb == "wait") {
                // The seconds go in without quotes, as a JSON number.
                json += "[\"wait\"," + std::string(step.header) + "]";
                // The wait costs no real time, because the clock is set forward instead of
                // sleeping.
                clock.SetUnixTime(clock.GetUnixTime() + std::atoi(step.header));
                continue;
            }
            // The expectation is left out of what is sent; the other jar has to work out the
            // header by itself.
            json += "[" + Quote(step.verb) + "," + Quote(step.url) + "," + Quote(step.header) + "]";
            if (verb == "set") {
                Set(step.url, step.header);
            } else {
                EXPECT_EQ(Header(step.url), step.expect) << step.url;
                // Collected for lookups alone, so the index used below counts "get" steps and not
                // all steps of the table.
                expected.push_back(step.expect);
            }
        }
        json += "]";
        // By now the store has been checked against the table, so skipping here loses just the
        // second opinion.
        if (toughCookie.empty()) continue;
        int status = 0;
        const std::string theirs = RunWithInput(
            "node " + source + "/tests/net/oracles/tough_cookie_oracle.js '" + toughCookie + "'", json, &status);
        // Checked before the output is read; on failure the output itself is shown, as it may hold
        // the error text.
        ASSERT_EQ(status, 0) << theirs;
        std::istringstream lines(theirs);
        std::string line;
        size_t i = 0;
        // One line per lookup, in order. An empty header gives an empty line, which std::getline
        // still delivers, so the count stays right.
        while (std::getline(lines, line)) {
            // Stops before an extra line would index past the end of the expectations.
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(line, expected[i]) << "tough-cookie disagrees with the table at lookup " << i;
            ++i;
        }
        // Catches the opposite case, in which fewer answers came back than there were lookups.
        EXPECT_EQ(i, expected.size());
    }
}

TEST_F(CookieStore, ReadsCookieDatesAsTheRFCDoes) {
    const SInt64 june2121 = UnixTimeToPlatformSeconds(4778907494);  // 2121-06-09 10:18:14 UTC
    // A result of 0 means the text is no date, and 0 is also the expiry of a session cookie. A
    // valid date before the platform's first second therefore gives 1, which counts as long past.
    // Two-digit years split at 70: "70" is read as 1970 and "69" as 2069. The year 1601 is the
    // earliest accepted, so 1600 gives 0.
    const struct {
        const char* text;
        SInt64 date;
    } cases[] = {
        {"Wed, 09 Jun 2121 10:18:14 GMT", june2121},
        {"Wed, 09-Jun-2121 10:18:14 GMT", june2121},
        {"Wednesday, 09-Jun-2121 10:18:14 GMT", june2121},
        {"Jun 9 10:18:14 2121", june2121},
        {"10:18:14 2121 JUNE 09", june2121},
        {"Thu, 01 Jan 70 00:00:00 GMT", UnixTimeToPlatformSeconds(0)},
        {"Thu, 01 Jan 69 00:00:00 GMT", UnixTimeToPlatformSeconds(3124224000)},
        {"Fri, 31 Dec 1999 23:59:59 GMT", UnixTimeToPlatformSeconds(946684799)},
        {"Sat, 01 Jan 1601 00:00:00 GMT", 1},  // before the platform's first date: long past
        {"Thu, 29 Feb 2024 00:00:00 GMT", UnixTimeToPlatformSeconds(1709164800)},
        {"Wed, 29 Feb 2023 00:00:00 GMT", 0},  // no such day (tough-cookie rolls it over to March)
        {"Wed, 09 Jun 2121 10:18 GMT", 0},
        {"Wed, 09 Jun 2121 10:60:00 GMT", 0},
        {"Wed, 32 Jun 2121 10:00:00 GMT", 0},
        {"Wed, 09 Jun 1600 10:00:00 GMT", 0},
        {"Wed, 009 Jun 2121 10:00:00 GMT", 0},
        {"Wed, 09 Jux 2121 10:00:00 GMT", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Cookie::ParseCookieDate(c.text), c.date) << c.text;
}

// The two cookies share a name and a host but differ in path, and the path is part of a cookie's
// identity, so the second does not replace the first.
TEST_F(CookieStore, StoresWithTheDomainAndPathTheURLGives) {
    Set("http://www.example.com/a/b", "id=7; path=/; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Set("http://www.example.com/a/b", "id=8");
    ASSERT_EQ(Cookie::Count(), 2);
    // Rows count from 1. Without a Domain attribute the host itself is stored, with no leading
    // dot.
    EXPECT_STREQ(Cookie::GetCookieDomain(1), "www.example.com");
    EXPECT_STREQ(Cookie::GetCookiePath(1), "/");
    EXPECT_NE(Cookie::GetCookieExpiry(1), 0);
    // No path was given, so it is derived from the URL: /a/b without its last segment leaves /a.
    EXPECT_STREQ(Cookie::GetCookiePath(2), "/a");
    // An expiry of 0 marks a cookie without a date, which ends with the session.
    EXPECT_EQ(Cookie::GetCookieExpiry(2), 0);
    // Longest path first.
    EXPECT_EQ(Header("http://www.example.com/a/b"), "id=8; id=7");
}

// In memory the dates are wider than 32 bits, and the limit applies when the file is written. The
// first half checks expiry beyond the limit, the second what a save and a load do to such dates.
TEST_F(CookieStore, DatesAfter2040ExpireRightAndTheFileClampsThemNotWraps) {
    const SInt64 y2050 = 2524608000;  // 2050-01-01 UTC, past the last 32-bit platform date
    VirtualClock clock(1000, y2050);
    StPlatformClock installed(clock);
    // 2045 is already past on this clock, so the cookie is not stored and the count below is 2,
    // not 3.
    Set("http://www.example.com/", "gone=1; expires=Sun, 01-Jan-2045 00:00:00 GMT");
    Set("http://www.example.com/", "live=1; expires=Thu, 01-Jan-2060 00:00:00 GMT");
    Set("http://www.example.com/", "far=1; expires=Fri, 31-Dec-9999 23:59:59 GMT");
    ASSERT_EQ(Cookie::Count(), 2);
    // 2840140800 is the first second of 2060, kept without loss although 32 bits cannot hold it as
    // a platform date.
    EXPECT_EQ(Cookie::GetCookieExpiry(1), UnixTimeToPlatformSeconds(2840140800));
    EXPECT_EQ(Cookie::GetCookieAcceptDate(1), UnixTimeToPlatformSeconds(y2050));
    EXPECT_EQ(Header("http://www.example.com/"), "live=1; far=1");
    // One second after that expiry the cookie is no longer sent, while the one from 9999 still is.
    clock.SetUnixTime(2840140800 + 1);
    EXPECT_EQ(Header("http://www.example.com/"), "far=1");

    // In the file a date past the last one 32 bits hold is clamped to it; one they hold
    // comes back unchanged.
    Cookie::RemoveAll();
    clock.SetUnixTime(1900000000);  // 2030
    Set("http://www.example.com/", "near=1; expires=Mon, 01-Jan-2035 00:00:00 GMT");
    // Set in 2050 so that the second cookie's accept date, and not just its expiry, lies past the
    // 32-bit limit.
    clock.SetUnixTime(y2050);
    Set("http://www.example.com/", "live=1; expires=Thu, 01-Jan-2060 00:00:00 GMT");
    clock.SetUnixTime(1900000000);  // saved while "near" is alive
    const std::string bytes = Cookie::SaveToBytes();
    Cookie::RemoveAll();
    ASSERT_TRUE(Cookie::LoadFromBytes(bytes));
    ASSERT_EQ(Cookie::Count(), 2);
    // 2051222400 is the start of 2035. It fits into 32 bits and comes back unchanged, as does the
    // accept date from 2030.
    EXPECT_EQ(Cookie::GetCookieExpiry(1), UnixTimeToPlatformSeconds(2051222400));
    EXPECT_EQ(Cookie::GetCookieAcceptDate(1), UnixTimeToPlatformSeconds(1900000000));
    // Both dates of the second cookie end at the largest 32-bit value. Had they wrapped round,
    // they would have become small numbers and the cookie would look long expired.
    EXPECT_EQ(Cookie::GetCookieExpiry(2), SInt64(0xFFFFFFFF));
    EXPECT_EQ(Cookie::GetCookieAcceptDate(2), SInt64(0xFFFFFFFF));
}

// The two attributes limit different things: Secure looks at the scheme, HttpOnly at who is
// asking. The script is refused the cookie even over HTTPS.
TEST_F(CookieStore, SecureAndHttpOnlyCookiesStayWhereTheyBelong) {
    Set("https://www.example.com/", "s=1; secure; httponly");
    Set("https://www.example.com/", "plain=1");
    EXPECT_EQ(Header("http://www.example.com/"), "plain=1");
    EXPECT_EQ(Header("https://www.example.com/"), "s=1; plain=1");
    EXPECT_EQ(Header("https://www.example.com/", true), "plain=1");
}

// The page's own cookie text (document.cookie, a meta element) can neither read, replace,
// expire nor make an HttpOnly cookie; its other cookies are stored as the server's are.
TEST_F(CookieStore, APageCannotReplaceDeleteOrMakeAnHttpOnlyCookie) {
    // Each case starts from a jar holding the server's HttpOnly cookie and lets the page write
    // once.
    struct Case {
        const char* page;    // what the page writes
        const char* header;  // the request's Cookie header afterwards
    };
    const Case cases[] = {
        {"sid=ATTACKER; path=/", "sid=SERVERSECRET"},
        {"sid=; expires=Thu, 01-Jan-1970 00:00:00 GMT; path=/", "sid=SERVERSECRET"},
        {"sid=gone; max-age=0", "sid=SERVERSECRET"},
        {"SID=other; path=/", "sid=SERVERSECRET; SID=other"},  // names are case-sensitive
        {"own=1; HttpOnly", "sid=SERVERSECRET"},
        {"own=1", "sid=SERVERSECRET; own=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Cookie::RemoveAll();
        Set("http://127.0.0.1/setho", "sid=SERVERSECRET; Path=/; HttpOnly");
        // Goes to Cookie::Add directly because Set has no parameter for the source, and the source
        // is what decides here.
        CURL page("http://127.0.0.1/setho");
        Cookie::Add(&page, c.page, nullptr, Cookie::Source::kPage);
        // Reads the header as sent to the server, where the HttpOnly cookie has to appear with its
        // value unchanged.
        EXPECT_EQ(Header("http://127.0.0.1/"), c.header);
        // The same lookup on behalf of a script must not show the value, whatever the page wrote
        // before.
        EXPECT_EQ(Header("http://127.0.0.1/", true).find("SERVERSECRET"), std::string::npos);
    }
    // The server itself still replaces its own.
    Set("http://127.0.0.1/", "sid=NEW; Path=/; HttpOnly");
    EXPECT_EQ(Header("http://127.0.0.1/"), "sid=NEW; own=1");
}

// Storing an identical cookie changes nothing, while a new value moves the cookie to the end of
// the list. This concerns the rows; the request header has an order of its own, by path and age.
TEST_F(CookieStore, TheSameCookieAgainKeepsItsPlaceAndDate) {
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Set("http://www.example.com/", "b=1");
    const SInt64 accepted = Cookie::GetCookieAcceptDate(1);
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    EXPECT_STREQ(Cookie::GetCookieName(1), "a");
    EXPECT_EQ(Cookie::GetCookieAcceptDate(1), accepted);
    Set("http://www.example.com/", "a=2; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    // Cookie a had row 1; with its new value it comes after b, in row 2.
    EXPECT_STREQ(Cookie::GetCookieName(2), "a");
    EXPECT_STREQ(Cookie::GetCookieValue(2), "2");
}

// Name and value are separate parts, and a part that does not fit is left out whole rather than
// cut.
TEST_F(CookieStore, SmallBuffersAreFilledAsFarAsWholePartsGo) {
    Set("http://www.example.com/", "name=value");
    CURL url("http://www.example.com/");
    // One byte has room for the closing zero alone, so Get reports false but still leaves a valid
    // empty string.
    char one[1] = {'?'};
    EXPECT_FALSE(Cookie::Get(&url, one, 1, false));
    EXPECT_EQ(one[0], 0);
    // "name=" takes five characters and the closing zero, which makes six. The full text with its
    // zero would be eleven, yet at eleven the value is still left out: Get wants one byte to
    // spare, so twelve is the smallest size that returns everything.
    EXPECT_EQ(Header("http://www.example.com/", false, 6), "name=");
    EXPECT_EQ(Header("http://www.example.com/", false, 11), "name=");
    EXPECT_EQ(Header("http://www.example.com/", false, 12), "name=value");
}

// The settings are passed with each call, so the modes can be tried in turn on one jar. The
// cookies add up, and the later counts and rows depend on the earlier steps.
TEST_F(CookieStore, SettingsDecide) {
    PrefsCookie reject;
    reject.mAcceptMode = 1;
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT", &reject);
    EXPECT_EQ(Cookie::Count(), 0);
    // Accept mode 1 still refuses cookies in general; this setting lets a session cookie, one
    // without a date, through.
    reject.mSessionCookies = 1;
    Set("http://www.example.com/", "session=1", &reject);
    EXPECT_EQ(Cookie::Count(), 1);

    PrefsCookie quietly;
    // Mode 3 stores the cookie but with usage 0, so it appears in the list and is not sent.
    quietly.mAcceptMode = 3;
    Set("http://www.example.com/", "kept=1", &quietly);
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_EQ(Cookie::GetCookieUsage(2), 0);
    EXPECT_EQ(Header("http://www.example.com/"), "session=1");

    // Asking with nobody to ask refuses; an answer that is not Cancel keeps the cookie.
    PrefsCookie ask;
    // Mode 2 leaves the decision to the hook. None is installed yet, so the cookie is refused and
    // the count stays at 2.
    ask.mAcceptMode = 2;
    Set("http://www.example.com/", "asked=1", &ask);
    EXPECT_EQ(Cookie::Count(), 2);
    int questions = 0;
    // Decides by name: "no" is cancelled and any other cookie gets an answer of 1, which keeps it.
    // The counter shows that each new cookie was asked about once.
    Cookie::sAskHook = [&](const CookieQuestion& question) -> SInt16 {
        ++questions;
        return std::string(question.cookie->name) == "no" ? kCookieAnswerCancel : 1;
    };
    Set("http://www.example.com/", "asked=1", &ask);
    Set("http://www.example.com/", "no=1", &ask);
    EXPECT_EQ(questions, 2);
    // Of the two cookies asked about one was kept, so two have become three.
    EXPECT_EQ(Cookie::Count(), 3);

    // Mode 5 makes a new persistent cookie end with the session.
    PrefsCookie session;
    session.mAcceptMode = 5;
    Set("http://www.example.com/", "p=1; expires=Thu, 01-Jan-2037 00:00:00 GMT", &session);
    // Row 4 follows session, kept and asked. Masking leaves other flag bits out of the comparison.
    EXPECT_EQ(Cookie::GetCookieFlags(4) & CookieEntry::kEndsWithSession, CookieEntry::kEndsWithSession);
}

// None of these cookies is ever sent, so the least recently used one is simply the first that was
// set. The 301st pushes out c0, which leaves c1 in row 1.
TEST_F(CookieStore, TheLeastRecentlyUsedGoesPastThreeHundred) {
    for (int i = 0; i < 301; ++i) Set("http://www.example.com/", ("c" + std::to_string(i) + "=1").c_str());
    EXPECT_EQ(Cookie::Count(), 300);
    EXPECT_STREQ(Cookie::GetCookieName(1), "c1");
}

// A cookie reaches the file if it has an expiry date. The test checks the raw bytes, then a real
// file, then a second save, and last a file that was cut short.
TEST_F(CookieStore, TheFileKeepsPersistentCookiesAndRoundTripsByteForByte) {
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT; secure; httponly");
    Set("http://www.example.com/x/", "session=1");
    Set("http://www.example.com/", "b=two words; path=/p; domain=example.com; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    const std::string bytes = Cookie::SaveToBytes();
    // Three 'Date' records, two 'Cook' records: the session cookie is never written.
    size_t dates = 0, cookies = 0;
    // Each hit moves the search on by one byte; the loop ends as soon as find reports nothing
    // more.
    for (size_t at = 0; (at = bytes.find("Date", at)) != std::string::npos; ++at) ++dates;
    for (size_t at = 0; (at = bytes.find("Cook", at)) != std::string::npos; ++at) ++cookies;
    EXPECT_EQ(dates, 3u);
    EXPECT_EQ(cookies, 2u);

    // Created before Save and Load so that both work in a test profile instead of a real one.
    StoreProfile profile;
    ASSERT_EQ(Cookie::Save(), noErr);
    Cookie::RemoveAll();
    Cookie::Load();
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_STREQ(Cookie::GetCookieName(2), "b");
    // The attribute was written without a dot. The stored leading dot marks a cookie that also
    // goes to names under the domain, unlike a cookie stored for its host alone.
    EXPECT_STREQ(Cookie::GetCookieDomain(2), ".example.com");
    EXPECT_EQ(Cookie::GetCookieSecure(1), 1);
    EXPECT_EQ(Cookie::GetCookieFlags(1), CookieEntry::kHttpOnly);
    // Written from cookies that came out of a file, then loaded and written once more. The two
    // texts must be equal, or repeated saves would slowly change the file.
    const std::string again = Cookie::SaveToBytes();
    Cookie::RemoveAll();
    Cookie::LoadFromBytes(again);
    EXPECT_EQ(Cookie::SaveToBytes(), again);

    // A damaged tail keeps what came before it.
    Cookie::RemoveAll();
    // The three bytes cut off belong to the second cookie, so it is dropped and the first is still
    // read.
    Cookie::LoadFromBytes(again.substr(0, again.size() - 3));
    EXPECT_EQ(Cookie::Count(), 1);
}

// Two kinds of cookie go: s because it has no date, and a because its flag says so despite its
// date. Cookie b has a date and no flag.
TEST_F(CookieStore, SessionCookiesGoAtTheEndOfTheSession) {
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Set("http://www.example.com/", "s=1");
    // Marks row 1, cookie a, before b is stored, so b does not get the flag.
    Cookie::SetExpireFlag(1, 1);
    Set("http://www.example.com/", "b=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Cookie::RemoveEndOfSessionCookies();
    ASSERT_EQ(Cookie::Count(), 1);
    // With the rows before it gone, b has moved up from row 3 to row 1.
    EXPECT_STREQ(Cookie::GetCookieName(1), "b");
}

TEST_F(CookieStore, RowsSortAndMove) {
    StoreProfile profile;
    for (const char* header : {"c=1", "a=1", "b=1"}) Set("http://www.example.com/", header);
    // Column 1 sorts by name, which turns c, a, b into a, b, c.
    Cookie::Sort(1);
    EXPECT_STREQ(Cookie::GetCookieName(1), "a");
    EXPECT_STREQ(Cookie::GetCookieName(3), "c");
    // A move takes three calls in this order: start an empty selection, add the rows to move, then
    // name the target. The row numbers are those before the move, so taking row 1 to row 3 turns
    // a, b, c into b, c, a.
    Cookie::InitMove();
    Cookie::Push(1);
    Cookie::DoMove(3);
    EXPECT_STREQ(Cookie::GetCookieName(1), "b");
    EXPECT_STREQ(Cookie::GetCookieName(2), "c");
    EXPECT_STREQ(Cookie::GetCookieName(3), "a");
}
