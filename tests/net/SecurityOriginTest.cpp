// Origins of pages: network pages by scheme, host and port; a local file by its path alone;
// everything else unique (equal only to its own copies). And which addresses a page's scripts
// may read.

#include "net/url/CURL.h"
#include "net/url/SecurityOrigin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SecurityOrigin Of(const char* url) {
    CURL parsed(url);
    return SecurityOrigin::ForURL(parsed);
}

}  // namespace

TEST(SecurityOrigin, PagesShareAnOriginOnlyByTheirSchemeHostAndPortOrTheirFile) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"http://a.example/x", "http://a.example/y?q#f", true},
        {"http://a.example/", "http://A.EXAMPLE:80/", true},  // the default port named, the host's case
        {"https://a.example/", "https://a.example:443/", true},
        {"http://a.example/", "http://a.example:8080/", false},
        {"http://a.example/", "https://a.example/", false},
        {"http://a.example/", "http://b.example/", false},
        {"file:///home/u/page.html", "file:///home/u/page.html?x#y", true},  // a file is itself
        {"file:///home/u/page.html", "file:///home/u/other.html", false},    // and nothing else
        {"file:///home/u/page.html", "file:///etc/passwd", false},
        {"data:text/html,x", "data:text/html,x", false},  // each made apart is unique
        {"about:cache", "about:cache", false},
        {"about:blank", "about:blank", false},  // what it takes is its creator's, copied (Document)
        {"javascript:1", "javascript:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Of(c.a).MayScript(Of(c.b)), c.same);
        EXPECT_EQ(Of(c.b).MayScript(Of(c.a)), c.same);
    }
    // A copy is the same origin: the pages that take another's share it.
    const SecurityOrigin unique = Of("data:text/html,x");
    const SecurityOrigin copy = unique;
    EXPECT_TRUE(copy.MayScript(unique));
    EXPECT_TRUE(unique.IsUnique());
    EXPECT_TRUE(Of("file:///tmp/x.html").IsFile());
    EXPECT_TRUE(Of("ftp://a.example/").IsNetwork());
}

TEST(SecurityOrigin, ScriptsReadOnlyAddressesOfTheirOwnOrigin) {
    struct Case {
        const char* page;
        const char* url;
        bool readable;
    };
    const Case cases[] = {
        {"http://a.example/p", "http://a.example:80/data.xml", true},
        {"http://a.example/p", "http://a.example:81/data.xml", false},
        {"http://a.example/p", "file:///etc/passwd", false},
        {"file:///home/u/page.html", "file:///home/u/page.html", true},
        {"file:///home/u/page.html", "file:///etc/passwd", false},
        {"file:///home/u/page.html", "http://a.example/", false},
        {"data:text/html,x", "data:text/html,x", false},
        {"about:cache", "about:cache", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " reads " + c.url);
        CURL url(c.url);
        EXPECT_EQ(Of(c.page).MayRead(url), c.readable);
    }
}

// document.domain widens only between two pages that both set the same one, under one scheme;
// file and unique origins have no domain to set.
TEST(SecurityOrigin, AnAgreedDomainJoinsTwoHostsOfOneSchemeOnly) {
    SecurityOrigin shop = Of("http://www.shop.example/"), pay = Of("http://pay.shop.example/"),
                   secure = Of("https://pay.shop.example/");
    EXPECT_TRUE(shop.SetDomain("shop.example"));
    EXPECT_FALSE(shop.MayScript(pay));
    EXPECT_TRUE(pay.SetDomain("shop.example"));
    EXPECT_TRUE(shop.MayScript(pay));
    EXPECT_TRUE(secure.SetDomain("shop.example"));
    EXPECT_FALSE(shop.MayScript(secure));
    SecurityOrigin file = Of("file:///tmp/x.html"), unique = Of("about:cache");
    EXPECT_FALSE(file.SetDomain("tmp"));
    EXPECT_FALSE(unique.SetDomain(""));
    EXPECT_EQ(file.GetDomain(), "");
}
