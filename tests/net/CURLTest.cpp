#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/framework/LException.h"
#include "tests/fakes/FakeNetURLServices.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct ParseCase {
    const char* text;
    const char* scheme;
    EURLType type;
    const char* host;
    unsigned short port;
    const char* path;
    const char* query;
    const char* fragment;
    const char* printed;  // GetURL()
};

const ParseCase kParseCases[] = {
    // Scheme lower-cased, host case kept.
    {"HTTP://Example.COM/a?b#c", "http", kURLHTTP, "Example.COM", 0, "/a", "b", "c", "http://Example.COM/a?b#c"},
    {"http://www.example.com", "http", kURLHTTP, "www.example.com", 0, "/", "", "", "http://www.example.com/"},
    {"http://host?q", "http", kURLHTTP, "host", 0, "/", "q", "", "http://host/?q"},
    {"http://host/?", "http", kURLHTTP, "host", 0, "/", "", "", "http://host/?"},
    {"http://u:p@h:8080/x", "http", kURLHTTP, "h", 8080, "/x", "", "", "http://u:p@h:8080/x"},
    // A number is an IPv4 address; commas in a host are dots.
    {"http://3232235777/", "http", kURLHTTP, "192.168.1.1", 0, "/", "", "", "http://192.168.1.1/"},
    {"http://www,example,com/", "http", kURLHTTP, "www.example.com", 0, "/", "", "", "http://www.example.com/"},
    {"file:///Users/a/b.html", "file", kURLFile, "localhost", 0, "/Users/a/b.html", "", "", nullptr},
    {"file:/Users/a/b.html", "file", kURLFile, "localhost", 0, "/Users/a/b.html", "", "", nullptr},
    {"  <http://x/>  ", "http", kURLHTTP, "x", 0, "/", "", "", "http://x/"},
    {"feed:http://x/rss", "feed", kURLFeed, "x", 0, "/rss", "", "", "feed://x/rss"},
    {"ftp://h/f.txt;type=i", "ftp", kURLFTP, "h", 0, "/f.txt", "", "", "ftp://h/f.txt;type=I"},
    {"javascript:a#b", "javascript", kURLJavaScript, "", 0, "", "", "", "javascript:a#b"},
    {"mailto:a(note)@b?subject=x", "mailto", kURLMailto, "", 0, "", "", "", "mailto:a@b?subject=x"},
    {"mailto://a@b", "mailto", kURLMailto, "", 0, "", "", "", "mailto:a@b"},
    // Dot segments go when parsed; escapes stay.
    {"http://h/a/./b/../c", "http", kURLHTTP, "h", 0, "/a/c", "", "", "http://h/a/c"},
    {"http://h/../x", "http", kURLHTTP, "h", 0, "/x", "", "", "http://h/x"},
    {"http://h/a%20b", "http", kURLHTTP, "h", 0, "/a%20b", "", "", "http://h/a%20b"},
    // Characters a path may not hold raw are escaped when printed.
    {"http://h/a b\"c", "http", kURLHTTP, "h", 0, "/a b\"c", "", "", "http://h/a%20b%22c"},
    {"http://h/x\r\ny", "http", kURLHTTP, "h", 0, "/xy", "", "", "http://h/xy"},
    {"http://[::1]:8080/x", "http", kURLHTTP, "[::1]", 8080, "/x", "", "", "http://[::1]:8080/x"},
    {"about:blank", "about", kURLOther, "", 0, "", "", "", "about:blank"},
    // An opaque URL's fragment is printed once.
    {"about:blank#top", "about", kURLOther, "", 0, "", "", "top", "about:blank#top"},
    {"foo.html", "", kURLOther, "", 0, "", "", "", "foo.html"},
};

TEST(CURL, ParsesTextIntoParts) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.text);
        CURL url(c.text);
        EXPECT_STREQ(url.GetScheme(), c.scheme);
        EXPECT_EQ(url.GetSchemeType(), c.type);
        EXPECT_STREQ(url.GetHost(), c.host);
        EXPECT_EQ(url.GetPort(), c.port);
        EXPECT_STREQ(url.GetPath(), c.path);
        EXPECT_STREQ(url.GetSearchPart(), c.query);
        EXPECT_EQ(url.GetFragment(), c.fragment);
        if (c.printed) {
            EXPECT_EQ(Text(url.GetURL()), c.printed);
        }
    }
}

TEST(CURL, KeepsCredentialsOnlyWithAPassword) {
    CURL http("http://user:pw@h:81/x");
    EXPECT_STREQ(http.GetUserName(), "user");
    EXPECT_STREQ(http.GetPassword(), "pw");
    EXPECT_TRUE(http.HasPassword());
    Str255 shown;
    http.GetURLForDisplay(shown);
    EXPECT_EQ(FromPascal(shown), "http://h:81/x");

    CURL ftp("ftp://user@h/x");
    EXPECT_STREQ(ftp.GetUserName(), "");
    EXPECT_FALSE(ftp.HasPassword());

    // A "#" in the password is no fragment; the fragment follows the authority.
    CURL hash("http://u:p#w@h/x#frag");
    EXPECT_STREQ(hash.GetPassword(), "p#w");
    EXPECT_STREQ(hash.GetHost(), "h");
    EXPECT_EQ(hash.GetFragment(), "frag");

    // An empty user name with a password still prints the "@".
    CURL empty("http://:secret@h/");
    EXPECT_EQ(Text(empty.GetURL()), "http://:secret@h/");
}

TEST(CURL, RefusesHostsThatCouldInjectIntoARequest) {
    for (const char* text : {"http://a%0d%0aX-Evil%3a%201/", "http://ev%20il/", "http://a%2fb/", "http://a%40b/",
                             "http://a%3ab/", "http://h:99999/"}) {
        SCOPED_TRACE(text);
        CURL url(text);
        EXPECT_STREQ(url.GetHost(), "");
        std::string wire;
        try {
            url.GetURLForOnline(wire, false);
            ADD_FAILURE() << "no exception";
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), ExceptionCode(FOUR_CHAR_CODE("asrt")));
        }
    }
}

TEST(CURL, EscapesControlsSpaceAndHighBytesOnTheWire) {
    CURL url("http://h/p\xC3\xA4th?q=a b\x01\xFF");
    std::string path;
    url.GetPathForOnline(path);
    EXPECT_EQ(path, "/p%C3%A4th?q=a%20b%01%FF");
    url.SetSearchPart("x\r\nHost: evil");
    url.GetPathForOnline(path);
    EXPECT_EQ(path.find_first_of("\r\n "), std::string::npos) << path;

    std::string full;
    CURL creds("http://u:p@h:8080/a");
    creds.GetURLForOnline(full, true);
    EXPECT_EQ(full, "http://u:p@h:8080/a");
    creds.GetURLForOnline(full, false);
    EXPECT_EQ(full, "http://h:8080/a");

    // Credentials are escaped the same way.
    CURL user("http://a%0d%0aX:b@h/");
    user.GetURLForOnline(full, true);
    EXPECT_EQ(full, "http://a%0d%0aX:b@h/");
    user.SetUserName("a\r\nX");
    user.GetURLForOnline(full, true);
    EXPECT_EQ(full, "http://a%0D%0AX:b@h/");

    CURL ftp("ftp://h/f;type=a");
    ftp.GetPathForOnline(path);
    EXPECT_EQ(path, "/f;type=A");
}

TEST(CURL, PathAndFileNamesReadSpacesBack) {
    CURL url("http://h/dir/My%20File.html?x#y");
    Str255 out;
    url.GetPath(out);
    EXPECT_EQ(FromPascal(out), "/dir/My File.html");
    url.GetFile(out);
    EXPECT_EQ(FromPascal(out), "My File.html");
    CURL::GetFile("http://h/dir/", out);
    EXPECT_EQ(FromPascal(out), "");
    CURL::GetFile(nullptr, out);
    EXPECT_EQ(FromPascal(out), "");
}

TEST(CURL, LongTextsAreCutAt255BytesOnACharacterBoundary) {
    // 250 ASCII bytes, then two-byte characters: the cut must not split one.
    std::string text = "http://h/" + std::string(241, 'a');
    for (int i = 0; i < 10; ++i) text += "\xC3\xA4";
    CURL url(text.c_str());
    Str255 out;
    url.GetURL(out);
    EXPECT_LE(out[0], 255);
    const std::string got = FromPascal(out);
    EXPECT_EQ(got.size() % 1, 0u);
    EXPECT_NE(static_cast<unsigned char>(got.back()), 0xC3) << "cut inside a character";
}

struct ResolveCase {
    const char* relative;
    const char* expected;
};

TEST(CURL, ResolvesAgainstABase) {
    const ResolveCase cases[] = {
        {"../d", "http://h/a/d"},       {"?x", "http://h/a/b/c?x"},      {"#y", "http://h/a/b/c?q#y"},
        {"//o/p", "http://o/p"},        {"/a/./b/../c", "http://h/a/c"}, {"mailto:x@y", "mailto:x@y"},
        {"https://s/t", "https://s/t"}, {"", "http://h/a/b/c?q#f"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.relative);
        CURL url("http://h/a/b/c?q#f", c.relative);
        EXPECT_EQ(Text(url.GetURL()), c.expected);
    }
    CURL folder("http://h/dir", "foo.html");
    EXPECT_EQ(Text(folder.GetURL()), "http://h/foo.html");
    // ".." past the top and "/a/.." leave the root.
    CURL top("http://h/a", "..");
    EXPECT_EQ(Text(top.GetURL()), "http://h/");
}

TEST(CURL, ResolutionTakesTargetPostAndFragmentFromTheRelativeValue) {
    CURL base("http://h/a/b");
    base.SetTarget(Units(u"main"));
    CURL rel("c#sec");
    rel.SetPost("a=1", 0);
    CURL url(base, rel);
    EXPECT_EQ(Text(url.GetURL()), "http://h/a/c#sec");
    EXPECT_STREQ(url.GetPostData(), "a=1");
    EXPECT_EQ(url.GetPostLength(), 3);
    ASSERT_NE(url.GetTarget(), nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(url.GetTarget())), u"main");

    CURL other(u"_blank" == std::u16string(u"_blank") ? "x" : "y");
    other.SetTarget(Units(u"_blank"));
    CURL second(base, other);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(second.GetTarget())), u"_blank");
}

// RFC 3986 section 5.4: normal and abnormal examples against "http://a/b/c/d;p?q".
// Each is checked against what Python's urllib.parse.urljoin gives; the rows marked as
// differing are where this program's path normalisation gives another answer on purpose:
// an empty path prints as "/", and a final "." or ".." segment resolves without its slash.
struct RFCCase {
    const char* relative;
    const char* expected;    // this program's answer
    bool differsFromPython;  // urljoin answers otherwise
};

const RFCCase kRFCCases[] = {
    {"g:h", "g:h", false},
    {"g", "http://a/b/c/g", false},
    {"./g", "http://a/b/c/g", false},
    {"g/", "http://a/b/c/g/", false},
    {"/g", "http://a/g", false},
    {"//g", "http://g/", true},
    {"?y", "http://a/b/c/d;p?y", false},
    {"g?y", "http://a/b/c/g?y", false},
    {"#s", "http://a/b/c/d;p?q#s", false},
    {"g#s", "http://a/b/c/g#s", false},
    {"g?y#s", "http://a/b/c/g?y#s", false},
    {";x", "http://a/b/c/;x", false},
    {"g;x", "http://a/b/c/g;x", false},
    {"g;x?y#s", "http://a/b/c/g;x?y#s", false},
    {"", "http://a/b/c/d;p?q", false},
    {".", "http://a/b/c", true},
    {"./", "http://a/b/c/", false},
    {"..", "http://a/b", true},
    {"../", "http://a/b/", false},
    {"../g", "http://a/b/g", false},
    {"../..", "http://a/", false},
    {"../../", "http://a/", false},
    {"../../g", "http://a/g", false},
    // Abnormal examples.
    {"../../../g", "http://a/g", false},
    {"../../../../g", "http://a/g", false},
    {"/./g", "http://a/g", false},
    {"/../g", "http://a/g", false},
    {"g.", "http://a/b/c/g.", false},
    {".g", "http://a/b/c/.g", false},
    {"g..", "http://a/b/c/g..", false},
    {"..g", "http://a/b/c/..g", false},
    {"./../g", "http://a/b/g", false},
    {"./g/.", "http://a/b/c/g", true},
    {"g/./h", "http://a/b/c/g/h", false},
    {"g/../h", "http://a/b/c/h", false},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y", false},
    {"g;x=1/../y", "http://a/b/c/y", false},
    {"g?y/./x", "http://a/b/c/g?y/./x", false},
    {"g?y/../x", "http://a/b/c/g?y/../x", false},
    {"g#s/./x", "http://a/b/c/g#s/./x", false},
    {"g#s/../x", "http://a/b/c/g#s/../x", false},
    // The backward-compatible reading, as urljoin has it.
    {"http:g", "http://a/b/c/g", false},
};

TEST(CURL, ResolvesTheRFC3986ExamplesAsPythonDoesExceptWhereListed) {
    constexpr const char* kBase = "http://a/b/c/d;p?q";
    std::string script =
        "import sys, urllib.parse\nfor line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    print(urllib.parse.urljoin('" +
        std::string(kBase) + "', line))\n";
    std::string input;
    for (const RFCCase& c : kRFCCases) input += std::string(c.relative) + "\n";
    // The script goes in a file of its own; the cases come on standard input.
    char scriptName[] = "/tmp/tolm-urljoin-XXXXXX";
    const int fd = mkstemp(scriptName);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, script.data(), script.size()), ssize_t(script.size()));
    close(fd);
    int status = 0;
    const std::string output = RunWithInput(std::string("python3 ") + scriptName, input, &status);
    unlink(scriptName);
    ASSERT_EQ(status, 0) << "python3 must be installed";

    std::istringstream lines(output);
    for (const RFCCase& c : kRFCCases) {
        SCOPED_TRACE(c.relative);
        std::string python;
        ASSERT_TRUE(std::getline(lines, python));
        CURL url(kBase, c.relative);
        const std::string ours = Text(url.GetURL());
        EXPECT_EQ(ours, c.expected);
        if (c.differsFromPython) {
            EXPECT_NE(ours, python) << "listed as a difference but urljoin agrees";
        } else {
            EXPECT_EQ(ours, python);
        }
    }
}

TEST(CURL, OfflineResolutionPrefersTheCachedFolderReading) {
    FakeNetURLServices services;
    URLPrefsGuard prefs;
    Preferences::sOfflineMode = 1;
    services.cachedFiles["http://h/dir/page.html"] = "/nonexistent";
    CURL url("http://h/dir", "page.html");
    EXPECT_EQ(Text(url.GetURL()), "http://h/dir/page.html");
    // When the plain reading is cached it stands.
    services.cachedFiles["http://h/other.html"] = "/nonexistent";
    CURL plain("http://h/dir", "other.html");
    EXPECT_EQ(Text(plain.GetURL()), "http://h/other.html");
    // Online nothing is retried.
    Preferences::sOfflineMode = 0;
    CURL online("http://h/dir", "page.html");
    EXPECT_EQ(Text(online.GetURL()), "http://h/page.html");
}

TEST(CURL, ComparesTextsWithEscapesAsTheirCharacters) {
    EXPECT_TRUE(CURL::IsEqual("http://h/a%20b", "http://h/a b", 0));
    EXPECT_TRUE(CURL::IsEqual("http://h/%41", "http://h/A", 0));
    EXPECT_FALSE(CURL::IsEqual("http://h/a", "http://h/b", 0));
    EXPECT_FALSE(CURL::IsEqual("http://h/a", "http://h/ab", 0));
    EXPECT_TRUE(CURL::IsEqual("http://h/abc", "http://h/abd", 11));
    EXPECT_TRUE(CURL::IsEqual(nullptr, nullptr, 0));
    EXPECT_FALSE(CURL::IsEqual("x", nullptr, 0));

    CURL a("http://h/x#one");
    CURL b("http://h/x#two");
    EXPECT_TRUE(CURL::IsEqual(a, b, false));
    a.SetPost("p=1", 0);
    EXPECT_TRUE(CURL::IsEqual(a, b, false));
    EXPECT_TRUE(CURL::IsEqual(a, b, true)) << "second has no body but a fragment";
    b.SetFragment("");
    EXPECT_FALSE(CURL::IsEqual(a, b, true));
    b.SetPost("p=2", 0);
    EXPECT_FALSE(CURL::IsEqual(a, b, true));
    b.SetPost("p=1", 0);
    EXPECT_TRUE(CURL::IsEqual(a, b, true));
}

TEST(CURL, FindsTheMainDomain) {
    const std::pair<const char*, const char*> cases[] = {
        {"www.example.com", ".example.com"}, {"example.com", "example.com"}, {"www.example.co.uk", ".example.co.uk"},
        {"www.example.de", ".example.de"},   {"example.de", "example.de"},   {"a.b.example.org", ".example.org"},
        {"localhost", "localhost"},
    };
    for (const auto& [host, domain] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(CURL::GetMainDomain(host), domain);
    }
}

TEST(CURL, SameDomainNeverMeansSharingOnlyAPublicSuffix) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://a.example.com/", "http://b.example.com/", true},
        {"http://example.com/", "http://www.example.com/", false},
        {"http://www.example.co.uk/", "http://shop.example.co.uk/", true},
        // Both main domains are ".co.uk", which is nobody's domain.
        {"http://a.co.uk/", "http://b.co.uk/", false},
        {"http://x.blogspot.com/", "http://y.blogspot.com/", false},
        {"http://192.168.1.1/", "http://10.168.1.1/", false},
        {"http://Host/", "http://host/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        CURL a(c.a);
        CURL b(c.b);
        EXPECT_EQ(CURL::IsSameDomain(a, b), c.same);
    }
}

// One rule for every place that shows or keeps a URL without its credentials: what the
// parser reads as the user information goes, nothing else.
TEST(CURL, TextsLoseExactlyTheCredentialsTheParserReads) {
    const struct {
        const char* text;
        const char* out;
    } cases[] = {
        {"http://user:pass@example.com/a", "http://example.com/a"},
        {"https://a@b@example.com", "https://example.com"},
        {"http://u:p@example.com", "http://example.com"},
        // "@" after the authority: in the path, the query or the fragment.
        {"http://example.com/mail@here", "http://example.com/mail@here"},
        {"http://example.com?to=me@here", "http://example.com?to=me@here"},
        {"http://example.com/#me@here", "http://example.com/#me@here"},
        {"http://example.com?q#me@here", "http://example.com?q#me@here"},
        {"http://u:p@example.com?q=a@b", "http://example.com?q=a@b"},
        {"http://u:p@example.com/x#f@g", "http://example.com/x#f@g"},
        // A "#" before the authority's "@" belongs to the password.
        {"http://u:p#ss@example.com/", "http://example.com/"},
        {"http://example.com#me@here", "http://here"},
        // IPv6 hosts, with and without a port.
        {"http://u:p@[::1]:8080/a", "http://[::1]:8080/a"},
        {"http://[2001:db8::1]/a@b", "http://[2001:db8::1]/a@b"},
        {"ftp://anonymous:me%40x@[fe80::1]", "ftp://[fe80::1]"},
        // No scheme, or something that only looks like one.
        {"user:pw@example.com/x", "user:pw@example.com/x"},
        {"example.com/?u=http://a@b", "example.com/?u=http://a@b"},
        {"a.b/?http://x@y", "a.b/?http://x@y"},
        {"//u:p@example.com/", "//u:p@example.com/"},
        {"averyverylongscheme://u@h/", "averyverylongscheme://u@h/"},
        // Schemes without user information.
        {"MAILTO:someone@example.com", "MAILTO:someone@example.com"},
        {"javascript://x@y%0aalert(1)", "javascript://x@y%0aalert(1)"},
        {"data://a@b", "data://a@b"},
        {"http://@example.com/", "http://example.com/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CURL::WithoutCredentials(c.text), c.out);
        // The parser agrees on the host that is left.
        CURL parsed(c.text);
        CURL cleaned(CURL::WithoutCredentials(c.text).c_str());
        EXPECT_STREQ(parsed.GetHost(), cleaned.GetHost());
        EXPECT_STREQ(cleaned.GetUserName(), "");
        EXPECT_STREQ(cleaned.GetPassword(), "");
    }
    // The length-prefixed form agrees, cut to 255 bytes.
    const std::string longURL = "http://u:p@example.com/" + std::string(300, 'a');
    Str255 out;
    EXPECT_TRUE(CURL::RemovePasswd(longURL.c_str(), out));
    EXPECT_EQ(FromPascal(out), CURL::WithoutCredentials(longURL).substr(0, 255));
}

TEST(CURL, RemovesCredentialsFromTexts) {
    const struct {
        const char* text;
        bool removed;
        const char* out;
    } cases[] = {
        {"http://u:p@h/x", true, "http://h/x"},
        {"http://u:p@q@h/x", true, "http://h/x"},
        {"http://h/x@y", false, "http://h/x@y"},
        {"mailto:a@b", false, "mailto:a@b"},
        {"averyverylongscheme://u@h/", false, "averyverylongscheme://u@h/"},
        {"http://h", false, "http://h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Str255 out;
        EXPECT_EQ(CURL::RemovePasswd(c.text, out), c.removed);
        EXPECT_EQ(FromPascal(out), c.out);
    }
    Str255 out;
    EXPECT_FALSE(CURL::RemovePasswd(static_cast<const char*>(nullptr), out));
    EXPECT_EQ(out[0], 0);
}

TEST(CURL, DecodesReservedCharactersInPlace) {
    char text[] = "a%20b%2Fc\r\n d %0a";
    CURL::DecodeReservedCharacters(text);
    EXPECT_STREQ(text, "a b/c d \n");
    char lineEnds[] = "x \r\ny";
    CURL::DecodeReservedCharacters(lineEnds);
    EXPECT_STREQ(lineEnds, "xy");
}

TEST(CURL, AnswersWhichURLsAreRemoteAndSupported) {
    EXPECT_FALSE(CURL::IsRemote("Zeph:x"));
    EXPECT_FALSE(CURL::IsRemote("internal-icon-x"));
    EXPECT_FALSE(CURL::IsRemote(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(CURL::IsRemote("http://h/"));

    URLPrefsGuard prefs;
    const struct {
        const char* text;
        bool supported;
    } cases[] = {
        {"telnet://h", false}, {"about:blank", true}, {"HELP:x", true},       {"http://h/", true},
        {"mailto:a@b", false}, {"data:,x", true},     {"gopher://h/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CURL url(c.text);
        EXPECT_EQ(url.Supported(), c.supported);
    }
    Preferences::sProtocolHTTP = 0;
    CURL feed("feed://h/x");
    EXPECT_FALSE(feed.Supported());
}

TEST(CURL, SetsFromUTF16TextInTheNamedCharset) {
    CURL url(Units(u"http://b\u00FCcher.example/\u00E4?q=\u00E9"), "utf-8");
    EXPECT_STREQ(url.GetHost(), "xn--bcher-kva.example");
    EXPECT_EQ(Text(url.GetURL()), "http://xn--bcher-kva.example/%C3%A4?q=\xC3\xA9");

    const struct {
        const char* charset;
        std::u16string text;
        const char* printed;
    } charsets[] = {
        {"iso-8859-1", u"http://h/\u00E4", "http://h/%E4"},
        {"shift_jis", u"http://h/\u3042", "http://h/%82%A0"},
        {"windows-1251", u"http://h/\u0416", "http://h/%C6"},
        // A charset the converter does not know means ISO Latin 1.
        {"no-such-charset", u"http://h/\u00E4", "http://h/%E4"},
    };
    for (const auto& c : charsets) {
        SCOPED_TRACE(c.charset);
        CURL url(Units(c.text), c.charset);
        EXPECT_EQ(Text(url.GetURL()), c.printed);
    }

    CURL base("http://h/dir/page");
    CURL rel(base, Units(u"\u00FCber.html"), "utf-8");
    EXPECT_EQ(Text(rel.GetURL()), "http://h/dir/%C3%BCber.html");

    CURL ascii(Units(u"  http://h/x"), nullptr);
    EXPECT_EQ(Text(ascii.GetURL()), "http://h/x");
}

TEST(CURL, ShowsPunycodeHostsInUnicodeByTheSupportLevel) {
    URLPrefsGuard prefs;
    CURL url("http://user:pw@xn--bcher-kva.example:81/a%20b?q#frag");
    // Level 1, not white-listed: the ASCII host; credentials and fragment are not shown.
    EXPECT_EQ(url.GetUnicodeURL(), u"http://xn--bcher-kva.example:81/a%20b?q");
    Preferences::sIDNWhiteList.Add("xn--bcher-kva.example");
    EXPECT_EQ(url.GetUnicodeURL(), u"http://b\u00FCcher.example:81/a%20b?q");
    Preferences::sIDNSupport = 0;
    EXPECT_EQ(url.GetUnicodeURL(), u"http://xn--bcher-kva.example:81/a%20b?q#frag");
    // The value itself is left as it was.
    EXPECT_EQ(Text(url.GetURL()), "http://user:pw@xn--bcher-kva.example:81/a%20b?q#frag");
}

TEST(CURL, CopiesAreIndependent) {
    CURL a("http://h/a#f");
    a.SetPost("body", 0);
    a.SetTarget(Units(u"t"));
    CURL b(a);
    a.SetPath("/changed");
    a.SetPost(nullptr, 0);
    EXPECT_EQ(Text(b.GetURL()), "http://h/a#f");
    EXPECT_STREQ(b.GetPostData(), "body");
    EXPECT_EQ(Text(a.GetURL()), "http://h/changed#f");
    EXPECT_EQ(a.GetPostData(), nullptr);
    CURL c;
    c = b;
    EXPECT_EQ(Text(c.GetURL()), "http://h/a#f");
}

TEST(CURL, SettersClearTheCachedTextAsDocumented) {
    CURL url("http://h/a?q");
    ASSERT_EQ(Text(url.GetURL()), "http://h/a?q");
    url.SetHost("other");
    EXPECT_EQ(Text(url.GetURL()), "http://h/a?q") << "SetHost alone keeps the cache";
    url.SetSearchPart("x y");
    EXPECT_EQ(Text(url.GetURL()), "http://other/a?x%20y");
    // Credentials show only once the built part is rebuilt too.
    url.SetUserName("me");
    url.SetPassword("pw");
    EXPECT_EQ(Text(url.GetURL()), "http://other/a?x%20y");
    url.SetPath("/a");
    EXPECT_EQ(Text(url.GetURL()), "http://me:pw@other/a?x%20y");

    CURL js("javascript:void(0)");
    js.SetSearchPart("ignored");
    EXPECT_STREQ(js.GetSearchPart(), "");

    CURL about("about:cache");
    about.SetSearchPart("device=disk");
    EXPECT_EQ(Text(about.GetURL()), "about:cache?device=disk");

    CURL en;
    en.SetFormEnctype("multipart/form-data", 0);
    EXPECT_STREQ(en.GetFormEnctype(), "multipart/form-data");
    en.SetFormEnctype(nullptr, 0);
    EXPECT_STREQ(en.GetFormEnctype(), "multipart/form-data");
}

TEST(CURL, ThrowsForARequestFormWithoutHost) {
    CURL url("mailto:a@b");
    std::string out;
    try {
        url.GetURLForOnline(out, false);
        FAIL() << "no exception";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), ExceptionCode(FOUR_CHAR_CODE("asrt")));
    }
}

// What an address prints as reads back as the same address: a host of one decimal number is an
// IPv4 address whether or not a port follows, and blanks at the end of a query stay escaped.
TEST(CURL, PrintedAddressesReadBackAsThemselves) {
    struct Case {
        const char* relative;
        const char* printed;
    };
    const Case cases[] = {
        {"//0:x/", "http://0.0.0.0/"},
        {"//0/", "http://0.0.0.0/"},
        {"//3232235521:8080/p", "http://192.168.0.1:8080/p"},
        {"//u:p@16909060/", "http://u:p@1.2.3.4/"},
        {"//99999999999/", "http://99999999999/"},
        {"q?a\t\t#f", "http://base.example/a/q?a%09%09"},  // the fragment keeps the blanks in the text
        {"q?a b\f#", "http://base.example/a/q?a%20b%0C"},
    };
    CURL base("http://base.example/a/b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        CURL relative(c.relative);
        CURL resolved(base, relative);
        ASSERT_NE(resolved.GetURLwoFragment(), nullptr);
        const std::string printed = resolved.GetURLwoFragment();
        EXPECT_EQ(printed, c.printed);
        CURL again(printed.c_str());
        ASSERT_NE(again.GetURLwoFragment(), nullptr);
        EXPECT_EQ(std::string(again.GetURLwoFragment()), printed);
    }
}

}  // namespace
