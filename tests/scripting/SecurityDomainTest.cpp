// Which documents a page's scripts may reach: the origin (scheme, host, port) of each page,
// document.domain shortening a page's security domain to an ending of its host (never to a
// public suffix), the comparison of two pages (relaxed only where both set the same domain),
// the same-domain setting that switches it all off, and frames without an origin taking their
// parent's.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "tests/scripting/AnsweringDialogs.h"
#include "tests/scripting/ScriptSupport.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<HeadlessPage> PageAt(const std::string& url) {
    auto page = std::make_unique<HeadlessPage>(400, 300);
    ScriptPageTest::LoadHTML(*page, "<p>page</p>", url);
    return page;
}

// What the engine of the caller's page hears when its script reaches into the target's page.
bool EngineAllows(Document& caller, Document& target) {
    ZephAccessMessage block{int32_t(caller.GetDocumentID()), int32_t(target.GetDocumentID()), 0};
    caller.GetEngine()->BroadcastMessage(kZephMsgCrossDocumentAccess, &block);
    return block.allowed != 0;
}

}  // namespace

class SecurityDomain : public ScriptPageTest {};

TEST_F(SecurityDomain, DocumentDomainTakesOnlyALabelBoundedEndingOfTheHost) {
    struct Case {
        const char* url;
        const char* set;
        const char* domain;  // nullptr: refused, the domain unchanged
    };
    const Case cases[] = {
        {"http://www.example.com/", "example.com", "example.com"},
        {"http://www.example.com/", ".example.com", "example.com"},
        {"http://www.Example.com/", "EXAMPLE.COM", "EXAMPLE.COM"},
        {"http://www.example.com:8080/", "www.example.com", "www.example.com"},  // the port is dropped
        {"http://www.example.com/", "ample.com", nullptr},                       // not at a label boundary
        {"http://www.example.com/", "com", nullptr},                             // a public suffix
        {"http://www.example.co.uk/", "co.uk", nullptr},
        {"http://www.example.com/", "other.org", nullptr},
        {"http://www.example.com/", "example.com/", nullptr},
        {"http://www.example.com/", "", nullptr},
        {"http://192.168.1.5/", "168.1.5", nullptr},  // addresses have no labels
        {"http://192.168.1.5/", "192.168.1.5", "192.168.1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " <- " + c.set);
        auto page = PageAt(c.url);
        Document& document = page->GetDocument();
        const std::string before = document.GetSecurityDomain();
        const std::string script = std::string("var error = 'none'; try { document.domain = '") + c.set +
                                   "'; } catch (e) { error = e.name; } var domain = document.domain;";
        document.GetEngine()->Call(script.c_str(), 0, 0, nullptr);
        EXPECT_EQ(PageGlobal(document, "domain"), c.domain != nullptr ? c.domain : before);
        EXPECT_EQ(PageGlobal(document, "error") == "none", c.domain != nullptr) << PageGlobal(document, "error");
    }
}

TEST_F(SecurityDomain, PagesReachEachOtherWithinOneOriginOrAnAgreedDomain) {
    struct Case {
        const char* what;
        const char* caller;
        const char* target;
        const char* callerDomain;  // document.domain set by the page (nullptr: none)
        const char* targetDomain;
        bool allowed;
    };
    const Case cases[] = {
        {"same origin", "http://a.example/x", "http://a.example/y", nullptr, nullptr, true},
        {"the default port named", "http://a.example/", "http://a.example:80/", nullptr, nullptr, true},
        {"another port", "http://a.example/", "http://a.example:8080/", nullptr, nullptr, false},
        {"another scheme", "https://a.example/", "http://a.example/", nullptr, nullptr, false},
        {"another host", "http://a.example/", "http://b.example/", nullptr, nullptr, false},
        {"sibling hosts", "http://www.shop.example/", "http://pay.shop.example/", nullptr, nullptr, false},
        {"one side set the domain", "http://www.shop.example/", "http://pay.shop.example/", "shop.example", nullptr,
         false},
        {"both set it", "http://www.shop.example/", "http://pay.shop.example/", "shop.example", "shop.example", true},
        {"both set, another scheme", "https://www.shop.example/", "http://pay.shop.example/", "shop.example",
         "shop.example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto caller = PageAt(c.caller);
        auto target = PageAt(c.target);
        if (c.callerDomain) {
            ASSERT_TRUE(caller->GetDocument().SetSecurityDomain(c.callerDomain));
        }
        if (c.targetDomain) {
            ASSERT_TRUE(target->GetDocument().SetSecurityDomain(c.targetDomain));
        }
        EXPECT_EQ(Document::CheckSameOrigin(&caller->GetDocument(), &target->GetDocument()), c.allowed);
        EXPECT_EQ(EngineAllows(caller->GetDocument(), target->GetDocument()), c.allowed);
    }
}

TEST_F(SecurityDomain, WithTheSettingOffEveryPageReachesEveryOther) {
    const auto setting = Preferences::sJScriptSameDomain;
    Preferences::sJScriptSameDomain = 0;
    auto caller = PageAt("http://a.example/");
    auto target = PageAt("https://b.example:444/");
    EXPECT_TRUE(Document::CheckSameOrigin(&caller->GetDocument(), &target->GetDocument()));
    EXPECT_TRUE(EngineAllows(caller->GetDocument(), target->GetDocument()));
    Preferences::sJScriptSameDomain = setting;
}

// A frame whose page has no origin of its own (a script's result, data, about:blank) takes its
// parent's.
TEST_F(SecurityDomain, AFrameWithoutAnOriginOfItsOwnTakesItsParents) {
    HeadlessPage page(400, 300);
    ASSERT_TRUE(LoadHTML(page, "<p>top</p>", "http://host.example:8080/"));
    Document& top = page.GetDocument();
    Document frame(&page, &top);
    EXPECT_EQ(frame.GetSecurityDomain(), "host.example:8080");
    EXPECT_TRUE(Document::CheckSameOrigin(&top, &frame));
    EXPECT_TRUE(Document::CheckSameOrigin(&frame, &top));
    auto other = PageAt("http://other.example/");
    EXPECT_FALSE(Document::CheckSameOrigin(&other->GetDocument(), &frame));
}
