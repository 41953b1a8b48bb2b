#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "tests/fakes/FakeNetURLServices.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedAddress, TellsWhetherTextIsAlreadyAURL) {
    const struct {
        const char* text;
        bool complete;
    } cases[] = {
        {"mailto:a@b", true},
        {"about:blank", true},
        {"http:foo", false},
        {"ftp:x", false},
        {"www.example.com", false},
        {"file:///x", true},
        {"http://h/", true},
        {"http:///x", false},
        {"HTTP:///x", true},  // only a lower-case "h" is refused with a third slash
        {"javascript:alert(1)", true},
        {"/usr/share", false},
        {"localhost:8080", true},
        {"averylongword:x", false},  // more than 11 letters before ":"
        {"internal-icon", true},
        {"internal-a.b", false},
        {"internal-"
         "0123456789012345678901234.png",
         true},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CURL::IsComplete(c.text), c.complete);
        const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        EXPECT_EQ(CURL::IsComplete(Units(wide)), c.complete);
    }
    EXPECT_FALSE(CURL::IsComplete(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(CURL::IsComplete(Units(u".hidden:x")));
    EXPECT_TRUE(CURL::IsComplete(".hidden:x") == false);
}

std::string Complete(const char* text, bool* changed = nullptr) {
    Str255 p;
    ToPascal(text, p);
    const bool c = CURL::AutoComplete(p);
    if (changed) *changed = c;
    return FromPascal(p);
}

TEST(TypedAddress, CompletesTypedAddresses) {
    FakeNetURLServices services;
    services.resolvableNames = {{"intranet", "intranet.corp.example"}, {"printer", ""}};
    services.specialCompletionHost = "start.tolm.example";
    URLPrefsGuard prefs;
    const struct {
        const char* text;
        const char* completed;
        bool changed;
    } cases[] = {
        {"example", "http://www.example.com", true},
        {"www.example.org/a", "http://www.example.org/a", true},
        {"ftp.example.org", "ftp://ftp.example.org", true},
        {"localhost", "http://localhost/", true},
        {"LocalHost", "http://localhost/", true},
        {"localhost:8080", "localhost:8080", false},
        {"www.example.com:8080", "http://www.example.com:8080", true},
        {"/Users/a/x.html", "file:///Users/a/x.html", true},
        {"Tolm", "http://start.tolm.example", true},
        // The lookup's answer counts: a canonical name with dots is not completed further,
        // a name that resolves as it stands still is.
        {"intranet/page", "http://intranet.corp.example/page", true},
        {"printer", "http://www.printer.com", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool changed = false;
        EXPECT_EQ(Complete(c.text, &changed), c.completed);
        EXPECT_EQ(changed, c.changed);

        std::u16string wide = FromUTF8ForTest(c.text);
        EXPECT_EQ(CURL::AutoComplete(wide), c.changed);
        EXPECT_EQ(wide, FromUTF8ForTest(c.completed));
    }
    Preferences::sURLAutoComplete = 0;
    EXPECT_EQ(Complete("example"), "http://example");
    Preferences::sURLAutoComplete = 1;
    ToPascal("", Preferences::sURLAutoCompleteFirst);
    ToPascal("net", Preferences::sURLAutoCompleteLast);
    EXPECT_EQ(Complete("example"), "http://example.net");
    // The UTF-16 form allows up to 13 letters before ":".
    std::u16string longScheme = u"thirteenchars:x";
    EXPECT_FALSE(CURL::AutoComplete(longScheme));
}

TEST(TypedAddress, DNSResolveAsksTheResolver) {
    FakeNetURLServices services;
    services.resolvableNames = {{"known", "known.example"}};
    Str255 name;
    ToPascal("known", name);
    EXPECT_TRUE(CURL::DNSResolve(name));
    EXPECT_EQ(FromPascal(name), "known.example");
    ToPascal("unknown", name);
    EXPECT_FALSE(CURL::DNSResolve(name));
}

TEST(TypedAddress, FindsURLsInRunningText) {
    const char* text = "see http://a/x and ftp://b/y now";
    const struct {
        short index;
        const char* url;
        const char* label;
    } cases[] = {
        {1, "http://a/x", "and"},
        {2, "ftp://b/y", "now"},
        {0, nullptr, ""},
        {3, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Str255 label;
        const std::optional<std::string> url = CURL::FindURL(text, 0, c.index, label);
        EXPECT_EQ(url.has_value(), c.url != nullptr);
        if (c.url) {
            EXPECT_EQ(*url, c.url);
        }
        EXPECT_EQ(FromPascal(label), c.label);
    }
    Str255 label;
    EXPECT_EQ(CURL::FindURL("HTTPS://h/a\tfile:///b", 0, 2, label).value_or(""), "file:///b");
    EXPECT_EQ(CURL::FindURL("x http://h/a  tail  ", 0, 1, label).value_or(""), "http://h/a");
    EXPECT_EQ(FromPascal(label), "tail");
    EXPECT_FALSE(CURL::FindURL(nullptr, 0, 1, label));
    EXPECT_FALSE(CURL::FindURL("no links here", 0, 1, label));
}

}  // namespace
