// The cookie store: a table of Set-Cookie values and requests run through the store and
// through Python's http.cookiejar, the cookie file, and the decisions the settings make.

#include "net/store/Cookie.h"

#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/toolbox/Clock.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CookieStore : public ::testing::Test {
protected:
    void SetUp() override {
        Cookie::RemoveAll();
        mSaved = Preferences::sCookies;
        Preferences::sCookies = PrefsCookie();
    }
    void TearDown() override {
        Cookie::RemoveAll();
        Preferences::sCookies = mSaved;
        Cookie::sAskHook = nullptr;
    }
    static void Set(const char* url, const char* header, const PrefsCookie* settings = nullptr) {
        CURL address(url);
        Cookie::Add(&address, header, settings);
    }
    static std::string Header(const char* url, bool forScript = false, long size = 4096) {
        CURL address(url);
        std::vector<char> buffer(size_t(size) + 1, '?');
        Cookie::Get(&address, buffer.data(), size, forScript);
        return buffer.data();
    }
    PrefsCookie mSaved;
};

struct Step {
    const char* verb;  // "set" or "get"
    const char* url;
    const char* header = "";
    // Where the store must answer otherwise than http.cookiejar, what it answers and why.
    const char* ours = nullptr;
};

// The header's pairs in byte order: cookiejar orders cookies of equal path length by its own
// dictionaries, the store by its list (the longest path first in both; tested below).
std::string Pairs(const std::string& header) {
    std::vector<std::string> pairs;
    size_t at = 0;
    while (at < header.size()) {
        const size_t end = header.find("; ", at);
        pairs.push_back(header.substr(at, end - at));
        at = end == std::string::npos ? header.size() : end + 2;
    }
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const std::string& pair : pairs) out += (out.empty() ? "" : " ") + pair;
    return out;
}

std::string Quote(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

// Host-only and domain cookies, paths, expiry, public suffixes and Secure, in one jar, in order.
const std::vector<Step> kSteps = {
    {"set", "http://www.example.com/a/b", "id=7; path=/; expires=Thu, 01-Jan-2037 00:00:00 GMT"},
    {"get", "http://www.example.com/"},
    {"set", "http://www.example.com/a/b", "sub=1"},
    {"get", "http://www.example.com/a/x"},
    {"get", "http://www.example.com/b"},
    {"set", "http://www.example.com/", "d=1; domain=.example.com"},
    {"get", "http://other.example.com/"},
    {"get", "http://example.com/"},
    {"get", "http://notexample.com/"},
    {"set", "http://www.example.com/", "x=1; domain=example.org"},
    {"get", "http://www.example.org/"},
    {"set", "http://www.example.com/", "y=1; domain=.com"},
    {"get", "http://foo.com/"},
    // A public suffix is never a cookie's domain; cookiejar only guesses at some of them.
    {"set", "http://www.shop.co.uk/", "p=1; domain=.co.uk"},
    {"get", "http://other.co.uk/", "", ""},
    {"set", "http://www.shop.co.uk/", "p=2; domain=shop.co.uk"},
    {"get", "http://img.shop.co.uk/", "", "p=2"},
    {"set", "http://www.example.com/", "h=1"},
    {"get", "http://a.www.example.com/"},
    {"get", "http://www.example.com/"},
    {"set", "https://secure.example.net/", "s=1; secure"},
    {"get", "http://secure.example.net/"},
    {"get", "https://secure.example.net/"},
    {"set", "http://www.example.com/a/b", "id=7; path=/; expires=Thu, 01-Jan-1998 00:00:00 GMT"},
    {"get", "http://www.example.com/"},
    {"set", "http://www.example.com/", "pp=1; Path=/docs; Domain=EXAMPLE.com"},
    {"get", "http://www.example.com/docs/x"},
    // The store matches paths by prefix; cookiejar also wants a "/" after the cookie's path.
    {"get", "http://www.example.com/docsx", "", "d=1; h=1; pp=1"},
    {"set", "http://www.example.com/", "h=2"},
    {"get", "http://www.example.com/"},
    {"set", "http://127.0.0.1/", "ip=1"},
    {"get", "http://127.0.0.1/"},
    // An address has no domains above it; cookiejar takes its last parts for one.
    {"set", "http://127.0.0.1/", "ip=2; domain=.0.0.1"},
    {"get", "http://127.0.0.1/", "", "ip=1"},
    {"set", "http://deep.a.b.example.com/x/y/z", "deep=1"},
    {"set", "http://deep.a.b.example.com/x/y/z", "mid=1; path=/x"},
    {"get", "http://deep.a.b.example.com/x/y/q"},
};

}  // namespace

TEST_F(CookieStore, AgreesWithPythonsCookieJarExceptWhereNoted) {
    std::string json = "[";
    std::vector<std::string> ours;
    std::vector<const char*> overrides;
    for (const Step& step : kSteps) {
        if (json.size() > 1)
            json += ",";
        json += "[" + Quote(step.verb) + "," + Quote(step.url) + "," + Quote(step.header) + "]";
        if (std::string(step.verb) == "set") {
            Set(step.url, step.header);
        } else {
            ours.push_back(Header(step.url));
            overrides.push_back(step.ours);
        }
    }
    json += "]";
    int status = 0;
    const std::string source = std::getenv("TOLM_SOURCE_DIR") ? std::getenv("TOLM_SOURCE_DIR") : ".";
    const std::string theirs =
        RunWithInput("/usr/bin/python3 " + source + "/tests/net/oracles/cookiejar_oracle.py", json, &status);
    ASSERT_EQ(status, 0) << theirs;
    std::istringstream lines(theirs);
    std::string line;
    size_t i = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(i, ours.size());
        if (overrides[i]) {
            EXPECT_NE(Pairs(line), Pairs(overrides[i])) << "no longer a difference at request " << i;
            EXPECT_EQ(Pairs(ours[i]), Pairs(overrides[i])) << "request " << i;
        } else {
            EXPECT_EQ(Pairs(ours[i]), Pairs(line)) << "request " << i;
        }
        ++i;
    }
    EXPECT_EQ(i, ours.size());
}

TEST_F(CookieStore, StoresWithTheDomainAndPathTheURLGives) {
    Set("http://www.example.com/a/b", "id=7; path=/; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Set("http://www.example.com/a/b", "id=8");
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_STREQ(Cookie::GetCookieDomain(1), "www.example.com");
    EXPECT_STREQ(Cookie::GetCookiePath(1), "/");
    EXPECT_NE(Cookie::GetCookieExpiry(1), 0);
    EXPECT_STREQ(Cookie::GetCookiePath(2), "/a/");
    EXPECT_EQ(Cookie::GetCookieExpiry(2), 0);
    // Longest path first.
    EXPECT_EQ(Header("http://www.example.com/a/b"), "id=8; id=7");
}

TEST_F(CookieStore, DatesAfter2040ExpireRightAndTheFileClampsThemNotWraps) {
    const SInt64 y2050 = 2524608000;  // 2050-01-01 UTC, past the last 32-bit platform date
    VirtualClock clock(1000, y2050);
    StPlatformClock installed(clock);
    Set("http://www.example.com/", "gone=1; expires=Sun, 01-Jan-2045 00:00:00 GMT");
    Set("http://www.example.com/", "live=1; expires=Thu, 01-Jan-2060 00:00:00 GMT");
    Set("http://www.example.com/", "far=1; expires=Fri, 31-Dec-9999 23:59:59 GMT");
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_EQ(Cookie::GetCookieExpiry(1), UnixTimeToPlatformSeconds(2840140800));
    EXPECT_EQ(Cookie::GetCookieAcceptDate(1), UnixTimeToPlatformSeconds(y2050));
    EXPECT_EQ(Header("http://www.example.com/"), "live=1; far=1");
    clock.SetUnixTime(2840140800 + 1);
    EXPECT_EQ(Header("http://www.example.com/"), "far=1");

    // In the file a date past the last one 32 bits hold is clamped to it; one they hold
    // comes back unchanged.
    Cookie::RemoveAll();
    clock.SetUnixTime(1900000000);  // 2030
    Set("http://www.example.com/", "near=1; expires=Mon, 01-Jan-2035 00:00:00 GMT");
    clock.SetUnixTime(y2050);
    Set("http://www.example.com/", "live=1; expires=Thu, 01-Jan-2060 00:00:00 GMT");
    clock.SetUnixTime(1900000000);  // saved while "near" is alive
    const std::string bytes = Cookie::SaveToBytes();
    Cookie::RemoveAll();
    ASSERT_TRUE(Cookie::LoadFromBytes(bytes));
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_EQ(Cookie::GetCookieExpiry(1), UnixTimeToPlatformSeconds(2051222400));
    EXPECT_EQ(Cookie::GetCookieAcceptDate(1), UnixTimeToPlatformSeconds(1900000000));
    EXPECT_EQ(Cookie::GetCookieExpiry(2), SInt64(0xFFFFFFFF));
    EXPECT_EQ(Cookie::GetCookieAcceptDate(2), SInt64(0xFFFFFFFF));
}

TEST_F(CookieStore, SecureAndHttpOnlyCookiesStayWhereTheyBelong) {
    Set("https://www.example.com/", "s=1; secure; httponly");
    Set("https://www.example.com/", "plain=1");
    EXPECT_EQ(Header("http://www.example.com/"), "plain=1");
    EXPECT_EQ(Header("https://www.example.com/"), "s=1; plain=1");
    EXPECT_EQ(Header("https://www.example.com/", true), "plain=1");
}

TEST_F(CookieStore, TheSameCookieAgainKeepsItsPlaceAndDate) {
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Set("http://www.example.com/", "b=1");
    const SInt64 accepted = Cookie::GetCookieAcceptDate(1);
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    EXPECT_STREQ(Cookie::GetCookieName(1), "a");
    EXPECT_EQ(Cookie::GetCookieAcceptDate(1), accepted);
    Set("http://www.example.com/", "a=2; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    EXPECT_STREQ(Cookie::GetCookieName(2), "a");
    EXPECT_STREQ(Cookie::GetCookieValue(2), "2");
}

TEST_F(CookieStore, SmallBuffersAreFilledAsFarAsWholePartsGo) {
    Set("http://www.example.com/", "name=value");
    CURL url("http://www.example.com/");
    char one[1] = {'?'};
    EXPECT_FALSE(Cookie::Get(&url, one, 1, false));
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(Header("http://www.example.com/", false, 6), "name=");
    EXPECT_EQ(Header("http://www.example.com/", false, 11), "name=");
    EXPECT_EQ(Header("http://www.example.com/", false, 12), "name=value");
}

TEST_F(CookieStore, SettingsDecide) {
    PrefsCookie reject;
    reject.mAcceptMode = 1;
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT", &reject);
    EXPECT_EQ(Cookie::Count(), 0);
    reject.mSessionCookies = 1;
    Set("http://www.example.com/", "session=1", &reject);
    EXPECT_EQ(Cookie::Count(), 1);

    PrefsCookie quietly;
    quietly.mAcceptMode = 3;
    Set("http://www.example.com/", "kept=1", &quietly);
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_EQ(Cookie::GetCookieUsage(2), 0);
    EXPECT_EQ(Header("http://www.example.com/"), "session=1");

    // Asking with nobody to ask refuses; an answer that is not Cancel keeps the cookie.
    PrefsCookie ask;
    ask.mAcceptMode = 2;
    Set("http://www.example.com/", "asked=1", &ask);
    EXPECT_EQ(Cookie::Count(), 2);
    int questions = 0;
    Cookie::sAskHook = [&](const CookieQuestion& question) -> SInt16 {
        ++questions;
        return std::string(question.cookie->name) == "no" ? kCookieAnswerCancel : 1;
    };
    Set("http://www.example.com/", "asked=1", &ask);
    Set("http://www.example.com/", "no=1", &ask);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(Cookie::Count(), 3);

    // Mode 5 makes a new persistent cookie end with the session.
    PrefsCookie session;
    session.mAcceptMode = 5;
    Set("http://www.example.com/", "p=1; expires=Thu, 01-Jan-2037 00:00:00 GMT", &session);
    EXPECT_EQ(Cookie::GetCookieFlags(4) & CookieEntry::kEndsWithSession, CookieEntry::kEndsWithSession);
}

TEST_F(CookieStore, TheLeastRecentlyUsedGoesPastThreeHundred) {
    for (int i = 0; i < 301; ++i)
        Set("http://www.example.com/", ("c" + std::to_string(i) + "=1").c_str());
    EXPECT_EQ(Cookie::Count(), 300);
    EXPECT_STREQ(Cookie::GetCookieName(1), "c1");
}

TEST_F(CookieStore, TheFileKeepsPersistentCookiesAndRoundTripsByteForByte) {
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT; secure; httponly");
    Set("http://www.example.com/x/", "session=1");
    Set("http://www.example.com/", "b=two words; path=/p; domain=example.com; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    const std::string bytes = Cookie::SaveToBytes();
    // Three 'Date' records, two 'Cook' records: the session cookie is never written.
    size_t dates = 0, cookies = 0;
    for (size_t at = 0; (at = bytes.find("Date", at)) != std::string::npos; ++at) ++dates;
    for (size_t at = 0; (at = bytes.find("Cook", at)) != std::string::npos; ++at) ++cookies;
    EXPECT_EQ(dates, 3u);
    EXPECT_EQ(cookies, 2u);

    StoreProfile profile;
    ASSERT_EQ(Cookie::Save(), noErr);
    Cookie::RemoveAll();
    Cookie::Load();
    ASSERT_EQ(Cookie::Count(), 2);
    EXPECT_STREQ(Cookie::GetCookieName(2), "b");
    EXPECT_STREQ(Cookie::GetCookieDomain(2), ".example.com");
    EXPECT_EQ(Cookie::GetCookieSecure(1), 1);
    EXPECT_EQ(Cookie::GetCookieFlags(1), CookieEntry::kHttpOnly);
    const std::string again = Cookie::SaveToBytes();
    Cookie::RemoveAll();
    Cookie::LoadFromBytes(again);
    EXPECT_EQ(Cookie::SaveToBytes(), again);

    // A damaged tail keeps what came before it.
    Cookie::RemoveAll();
    Cookie::LoadFromBytes(again.substr(0, again.size() - 3));
    EXPECT_EQ(Cookie::Count(), 1);
}

TEST_F(CookieStore, SessionCookiesGoAtTheEndOfTheSession) {
    Set("http://www.example.com/", "a=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Set("http://www.example.com/", "s=1");
    Cookie::SetExpireFlag(1, 1);
    Set("http://www.example.com/", "b=1; expires=Thu, 01-Jan-2037 00:00:00 GMT");
    Cookie::RemoveEndOfSessionCookies();
    ASSERT_EQ(Cookie::Count(), 1);
    EXPECT_STREQ(Cookie::GetCookieName(1), "b");
}

TEST_F(CookieStore, RowsSortAndMove) {
    StoreProfile profile;
    for (const char* header : {"c=1", "a=1", "b=1"}) Set("http://www.example.com/", header);
    Cookie::Sort(1);
    EXPECT_STREQ(Cookie::GetCookieName(1), "a");
    EXPECT_STREQ(Cookie::GetCookieName(3), "c");
    Cookie::InitMove();
    Cookie::Push(1);
    Cookie::DoMove(3);
    EXPECT_STREQ(Cookie::GetCookieName(1), "b");
    EXPECT_STREQ(Cookie::GetCookieName(2), "c");
    EXPECT_STREQ(Cookie::GetCookieName(3), "a");
}
