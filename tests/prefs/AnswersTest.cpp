/*
 * Checks how site patterns match URLs and how the records stored for sites become the answer for
 * one page. The tests add references to configurations, store records on them with SetPrefs, then
 * ask GetPreferences with a URL. Most kinds of record answer from the first enabled match, while
 * embed records are merged over the matching configurations. Lookups also move hit counters, so
 * the number and order of calls matter to later checks. Answers holding text or rule lists own
 * their copies and are released with FreePreferences. ShowObject finally applies an embed record
 * to single objects.
 */
#include "net/url/URLServices.h"
#include "tests/prefs/FilterTestSupport.h"

#include <cstring>

// A pattern with a scheme is compared part by part, so text before an "@" can't pass for the host,
// and a path has to end at a boundary: /dir covers /dir/page and /dir?x but not /directory. A
// pattern without a port accepts any port, while one with a port also accepts a URL that leaves
// out the scheme's default, as 80 does for http. A host pattern ending in [:/]* even matches a URL
// that stops right after the host.
TEST(SitePatternTest, MatchesSchemeHostPortAndPathBoundary) {
    struct Case {
        const char* pattern;
        const char* url;
        bool matches;
    } cases[] = {
        {"http://ok.example", "http://ok.example/", true},
        {"http://ok.example", "http://ok.example", true},
        {"http://ok.example", "http://ok.example/deep/page?q=1", true},
        {"http://ok.example", "http://ok.example:8080/", true},  // no port in the pattern: any
        {"http://ok.example", "http://ok.example.evil.net/", false},
        {"http://ok.example", "http://ok.example@evil.net/", false},
        {"http://ok.example", "http://user:pw@ok.example/", true},
        {"http://ok.example", "https://ok.example/", false},
        {"http://ok.example", "http://OK.example/", false},  // case-sensitive
        {"http://[Oo][Kk].example", "http://OK.example/", true},
        {"http*://ok.example", "https://ok.example/", true},
        {"http://*.example.com", "http://www.example.com/a", true},
        {"http://*.example.com", "http://example.com.evil.net/", false},
        {"http://?k.example", "http://ok.example/", true},
        {"http://?k.example", "http://look.example/", false},
        {"http://o*.ex?mple", "http://odd.example/", true},   // more than one star
        {"http://[]ok.example", "http://ok.example/", true},  // an empty class is skipped
        {"http://ok.example:8080", "http://ok.example:8080/x", true},
        {"http://ok.example:8080", "http://ok.example/x", false},
        {"http://ok.example:80", "http://ok.example/x", true},  // the scheme's default port
        {"http://ok.example/dir", "http://ok.example/dir", true},
        {"http://ok.example/dir", "http://ok.example/dir/page", true},
        {"http://ok.example/dir", "http://ok.example/dir?x", true},
        {"http://ok.example/dir", "http://ok.example/directory", false},
        {"http://ok.example/dir/", "http://ok.example/dir/page", true},
        {"http://ok.example/d?r*", "http://ok.example/dir/page", true},
        {"http*://*", "https://anything.example:444/p", true},
        {"http*://*", "about:blank", false},
        {"http*://*[Aa][Bb].[Cc]9[:/]*", "http://ab.c9/", true},
        {"http*://*[Aa][Bb].[Cc]9[:/]*", "https://www.AB.c9:8443/x", true},
        {"http*://*[Aa][Bb].[Cc]9[:/]*", "http://ab.c9", true},
        {"http*://*[Aa][Bb].[Cc]9[:/]*", "http://ab.c9.evil.net/", false},
        {"http*://*[Aa][Bb].[Cc]9[:/]*", "http://ab.c9@evil.net/", false},
        {"*ads*", "http://server.example/ads/banner.gif", true},  // no scheme: the whole text
        {"*secret*", "http://secret:pw@server.example/", false},  // never the credentials
        {"", "http://x.example/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SitePattern(c.pattern).Matches(c.url), c.matches) << c.pattern << " ~ " << c.url;
}

TEST_F(FilterTest, AnswersComeFromTheFirstMatchingConfigurationOrTheGlobalRecord) {
    Configuration* first = Config("first");
    Configuration* second = Config("second");
    Configuration* off = Config("off");
    // The configuration and the panel switched off here later get a reference that matches every
    // web address, so any leak through either would show up as mMarquee 0.
    GFM::SetConfigEnabled(off, false);
    Configuration* panelOff = Config("panel off");
    GFM::SetPrefsPanelEnabled(panelOff, GFM::kDisplay, false);

    URLRef* a = GFM::AddURLRef(first, GFM::kDisplay, "http://a.example", true);
    PrefsDisplay display;
    display.mUsePageColors = 0;
    ASSERT_TRUE(GFM::SetPrefs(a, display));
    // This wildcard also covers the site of the first configuration's reference, so that page
    // tests the order of configurations and not just the matching.
    URLRef* both = GFM::AddURLRef(second, GFM::kDisplay, "http*://*.example", true);
    display = PrefsDisplay();
    display.mUsePageFonts = 0;
    ASSERT_TRUE(GFM::SetPrefs(both, display));
    // Comes after the wildcard in the same configuration and is disabled, so its mBlink of 0 must
    // never reach an answer.
    URLRef* disabled = GFM::AddURLRef(second, GFM::kDisplay, "http://d.example", false);
    display = PrefsDisplay();
    display.mBlink = 0;
    GFM::SetPrefs(disabled, display);
    // Each record differs from the defaults in one field of its own, so a wrong answer tells which
    // reference it came from.
    for (Configuration* c : {off, panelOff}) {
        URLRef* ref = GFM::AddURLRef(c, GFM::kDisplay, "http*://*", true);
        display = PrefsDisplay();
        display.mMarquee = 0;
        GFM::SetPrefs(ref, display);
    }
    // Each panel kind answers through its own record.
    URLRef* script = GFM::AddURLRef(first, GFM::kScript, "http://s.example", true);
    PrefsScript s;
    s.mRunScripts = 2;  // "as the global setting says"
    s.mReadCookies = 0;
    GFM::SetPrefs(script, s);
    URLRef* cookie = GFM::AddURLRef(first, GFM::kCookie, "http://c.example", true);
    PrefsCookie k;
    k.mAcceptMode = 1;
    GFM::SetPrefs(cookie, k);
    URLRef* compat = GFM::AddURLRef(second, GFM::kCompatibility, "http://*", true);
    PrefsCompatibility co;
    co.mComP = 1;
    GFM::SetPrefs(compat, co);
    // A display record offered to a script reference is left alone.
    EXPECT_FALSE(GFM::SetPrefs(script, PrefsDisplay()));

    struct Case {
        const char* url;
        // Expected values; 1 is what an untouched record gives, and 0 marks the field changed by
        // the reference that answered.
        UInt8 colors, fonts, blink, marquee;
    } cases[] = {
        {"http://a.example/", 0, 1, 1, 1},  // the earlier configuration wins
        {"http://b.example/", 1, 0, 1, 1},  // the later one's wildcard
        {"http://d.example/", 1, 0, 1, 1},  // a disabled reference is passed over
        {"http://z.other/", 1, 1, 1, 1},    // disabled configuration and panel never match
        {"", 1, 1, 1, 1},
        {nullptr, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        PrefsDisplay out;
        GFM::GetPreferences(c.url, out);
        const std::string url = c.url ? c.url : "(none)";
        EXPECT_EQ(out.mUsePageColors, c.colors) << url;
        EXPECT_EQ(out.mUsePageFonts, c.fonts) << url;
        EXPECT_EQ(out.mBlink, c.blink) << url;
        EXPECT_EQ(out.mMarquee, c.marquee) << url;
    }
    // Six lookups ran. The first page counted for the first configuration alone, although the
    // wildcard fits it too, since the search stops at the first match. The next two pages both
    // went to the wildcard, hence 2. The remaining three matched nothing and counted nowhere.
    EXPECT_EQ(a->mHits, 1u);
    EXPECT_EQ(first->mHits, 1u);
    EXPECT_EQ(both->mHits, 2u);
    EXPECT_EQ(disabled->mHits, 0u);

    // The site's record holds 2 in this field, which defers to the global value; setting that to 0
    // makes the two distinguishable.
    Preferences::sScript.mRunScripts = 0;
    PrefsScript sOut;
    GFM::GetPreferences("http://s.example/x", sOut);
    EXPECT_EQ(sOut.mRunScripts, 0);   // the global first field
    EXPECT_EQ(sOut.mReadCookies, 0);  // the record's other fields
    PrefsCookie kOut;
    GFM::GetPreferences("http://c.example/", kOut);
    EXPECT_EQ(kOut.mAcceptMode, 1);
    // kOut still holds the answer of the previous call, so this also shows that a lookup without a
    // match overwrites it with the global record.
    GFM::GetPreferences("http://elsewhere.example/", kOut);
    EXPECT_EQ(kOut.mAcceptMode, Preferences::sCookies.mAcceptMode);
    PrefsCompatibility coOut;
    GFM::GetPreferences("http://any.where/", coOut);
    EXPECT_EQ(coOut.mComP, 1);

    // Switched off: the global record, and no counter moves.
    Preferences::sFilterManager = 0;
    PrefsDisplay out;
    GFM::GetPreferences("http://a.example/", out);
    EXPECT_EQ(out.mUsePageColors, 1);
    // The same page was looked up once before; a second count here would mean that the references
    // were still searched.
    EXPECT_EQ(a->mHits, 1u);
}

TEST_F(FilterTest, NetworkAnswersOwnTheirText) {
    Configuration* config = Config("net");
    URLRef* ref = GFM::AddURLRef(config, GFM::kNetwork, "http://n.example", true);
    PrefsNetwork in;
    in.mIdentity = 9;
    // Allocated on the heap because a successful SetPrefs hands the pointer over; the test must
    // not free it afterwards.
    in.mUserAgent = strdup("Custom/1.0");
    ASSERT_TRUE(GFM::SetPrefs(ref, in));  // the reference takes the text
    PrefsNetwork out;
    GFM::GetPreferences("http://n.example/", out);
    ASSERT_NE(out.mUserAgent, nullptr);
    EXPECT_STREQ(out.mUserAgent, "Custom/1.0");
    // Equal text at a different address: the answer has its own copy, so freeing it leaves the
    // reference's text intact.
    EXPECT_NE(out.mUserAgent, ref->mNetwork.mUserAgent);
    GFM::FreePreferences(out);
    EXPECT_EQ(out.mUserAgent, nullptr);

    PrefsNetwork tooLong;
    const std::string text(256, 'x');
    // The text belongs to the std::string. That works only because a refused record is not taken
    // over: 256 characters are turned down, the pointer stays with the caller and the reference
    // keeps its old text.
    tooLong.mUserAgent = const_cast<char*>(text.c_str());
    EXPECT_FALSE(GFM::SetPrefs(ref, tooLong));
    EXPECT_STREQ(ref->mNetwork.mUserAgent, "Custom/1.0");
}

namespace {

// Makes one rule on the heap with its own copy of the pattern, since the record that receives the
// chain takes charge of both. Passing next builds a list from back to front in one expression,
// with the outermost call first.
PrefsEmbedURLRule* URLRule(const char* pattern, UInt8 allow, PrefsEmbedURLRule* next = nullptr) {
    return new PrefsEmbedURLRule{1, allow, strdup(pattern), 0, next};
}

}  // namespace

TEST_F(FilterTest, EmbedAnswersMergeEveryMatchingConfiguration) {
    Preferences::sEmbed.mURLRulesJava = 0;  // new references start from it
    Configuration* first = Config("first");
    Configuration* second = Config("second");
    Configuration* third = Config("third");
    URLRef* r1 = GFM::AddURLRef(first, GFM::kEmbed, "http://page.example", true);
    PrefsEmbed e1;
    // Starts from what the new reference already holds, so the fields not set below keep the
    // values copied from the global record.
    GFM::GetPrefs(r1, e1);
    e1.mSiteSwitch = 0;
    e1.mShowImages = 0;
    e1.mURLRulesImages = 0;
    e1.mURLRulesFrames = 1;
    // Java rules are off in this record and, through the global value, in the second one too. That
    // leaves the third as the only record that could turn them on.
    e1.mURLRulesPlugins = e1.mURLRulesJava = 0;
    e1.mURLRules = URLRule("*one*", 0);
    e1.mSizeRulesImages = 0;
    e1.mSizeRulesFrames = e1.mSizeRulesPlugins = e1.mSizeRulesJava = 0;
    ASSERT_TRUE(GFM::SetPrefs(r1, e1));
    URLRef* r2 = GFM::AddURLRef(second, GFM::kEmbed, "http*://*", true);
    PrefsEmbed e2;
    GFM::GetPrefs(r2, e2);
    e2.mShowImages = 1;
    e2.mURLRulesImages = 1;
    e2.mURLRules = URLRule("*two*", 1, URLRule("*three*", 0));
    e2.mSizeRules = new PrefsEmbedSizeRule{1, 0, 468, 60, 5, nullptr};
    ASSERT_TRUE(GFM::SetPrefs(r2, e2));
    // Switches on, but no rules: it switches nothing on.
    URLRef* r3 = GFM::AddURLRef(third, GFM::kEmbed, "http*://*", true);
    PrefsEmbed e3;
    GFM::GetPrefs(r3, e3);
    e3.mURLRulesJava = 1;
    e3.mSizeRulesJava = 0;
    e3.mSizeRulesImages = e3.mSizeRulesFrames = e3.mSizeRulesPlugins = 0;
    GFM::SetPrefs(r3, e3);

    PrefsEmbed out;
    // All three configurations match this page. Single settings come from the first, rule switches
    // are joined, and rule lists are put one after another.
    GFM::GetPreferences("http://page.example/", out);
    EXPECT_EQ(out.mShowImages, 0);      // fields 1 to 9 from the first match
    EXPECT_EQ(out.mURLRulesImages, 1);  // switched on by the second
    EXPECT_EQ(out.mURLRulesFrames, 1);
    EXPECT_EQ(out.mURLRulesJava, 0);  // the third has no URL rules
    // Off in the first and third records, so it can only come from the second, which also supplies
    // the one size rule.
    EXPECT_EQ(out.mSizeRulesImages, 1);
    std::string patterns;
    // The order shows how the lists are joined: by configuration first, then by the order of rules
    // within each.
    for (PrefsEmbedURLRule* rule = out.mURLRules; rule; rule = rule->mNext)
        patterns += std::string(rule->mPattern) + " ";
    EXPECT_EQ(patterns, "*one* *two* *three* ");
    ASSERT_NE(out.mSizeRules, nullptr);
    // The hit count of 5 stored with the rule travels with the copy.
    EXPECT_EQ(out.mSizeRules->mHits, 5);
    EXPECT_NE(out.mURLRules->mPattern, r1->mEmbed.mURLRules->mPattern);  // copies
    GFM::FreePreferences(out);
    EXPECT_EQ(out.mURLRules, nullptr);

    // With field 22 on in the first match, fields 1 to 9 are the global ones.
    r1->mEmbed.mSiteSwitch = 1;
    GFM::GetPreferences("http://page.example/", out);
    EXPECT_EQ(out.mShowImages, Preferences::sEmbed.mShowImages);
    GFM::FreePreferences(out);

    // Nothing matches: the global record without rules.
    for (Configuration* c : {second, third}) GFM::SetConfigEnabled(c, false);
    GFM::GetPreferences("http://other.example/", out);
    EXPECT_EQ(out.mURLRules, nullptr);
    EXPECT_EQ(out.mSizeRules, nullptr);
    GFM::FreePreferences(out);
}

namespace {

// Stands in for the disk cache and claims to hold exactly one URL, so the two lookups further down
// differ only in the cache's answer.
class CachedServices : public URLServices {
public:
    bool CacheContains(const char* url, const char*) override {
        return std::strcmp(url, "http://cdn.other/in-cache.png") == 0;
    }
};

}  // namespace

TEST_F(FilterTest, ShowObjectWalksSizeURLAndNameRulesThenTheSwitches) {
    PrefsEmbed embed;  // the defaults: everything shown, every rule kind switched on
    // Two size rules: 100 by 50 is allowed, 468 by 60 is blocked. Most objects below are 1 by 1 so
    // that neither applies.
    embed.mSizeRules = new PrefsEmbedSizeRule{1, 1, 100, 50, 0, new PrefsEmbedSizeRule{1, 0, 468, 60, 0, nullptr}};
    embed.mURLRules = URLRule("*/block/*", 0, URLRule("*/allow/*", 1));
    embed.mNameRules = URLRule("hidden*", 0);
    // Images must come from the page's own domain. A different host within it, such as img instead
    // of www, still counts as the same.
    embed.mImagesOwnDomainOnly = 1;
    const char* page = "http://www.site.example/index.html";
    // The rows follow the order of the tests. An allowing size does not settle the matter, as the
    // URL rules can still block; a blocking size ends it before an allowing URL is seen. Addresses
    // without a host, such as data and javascript, pass the domain test, and an unknown kind like
    // 7 is not shown.
    struct Case {
        SInt16 kind;
        const char* object;
        const char* name;
        SInt16 width, height;
        bool shown;
    } cases[] = {
        {PrefsEmbed::kImage, "http://img.site.example/block/a.png", nullptr, 100, 50,
         false},  // allowing size, blocking URL
        {PrefsEmbed::kImage, "http://img.site.example/allow/a.png", nullptr, 468, 60, false},  // blocking size first
        {PrefsEmbed::kImage, "http://cdn.other/allow/a.png", nullptr, 1, 1,
         true},  // an allow rule skips the domain test
        {PrefsEmbed::kImage, "http://img.site.example/a.png", "hidden-logo", 1, 1, false},
        {PrefsEmbed::kImage, "http://cdn.other/a.png", nullptr, 1, 1, false},  // another domain
        {PrefsEmbed::kImage, "http://img.site.example/a.png", nullptr, 1, 1, true},
        {PrefsEmbed::kImage, "data:image/png;base64,AAAA", nullptr, 1, 1, true},
        {PrefsEmbed::kImage, "javascript:void(0)", nullptr, 1, 1, true},
        {PrefsEmbed::kFrame, "http://cdn.other/frame.html", nullptr, 1, 1, true},  // frames: no domain switch
        {7, "http://img.site.example/a.png", nullptr, 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GFM::ShowObject(c.kind, page, c.object, c.name, c.width, c.height, embed), c.shown) << c.object;
    // One hit each: the first row had the allowed size and the second row the blocked one.
    EXPECT_EQ(embed.mSizeRules->mHits, 1);
    EXPECT_EQ(embed.mSizeRules->mNext->mHits, 1);

    // Blocked objects already in the disk cache may be shown when the setting says so.
    embed.mShowImages = 0;
    CachedServices services;
    SetURLServices(&services);
    Preferences::sImageDisplayCache = 1;
    // The object is also on another domain, so being in the cache outweighs both the switch and
    // the domain test.
    EXPECT_TRUE(GFM::ShowObject(PrefsEmbed::kImage, page, "http://cdn.other/in-cache.png", nullptr, 1, 1, embed));
    EXPECT_FALSE(GFM::ShowObject(PrefsEmbed::kImage, page, "http://cdn.other/not.png", nullptr, 1, 1, embed));
    Preferences::sImageDisplayCache = 0;
    EXPECT_FALSE(GFM::ShowObject(PrefsEmbed::kImage, page, "http://cdn.other/in-cache.png", nullptr, 1, 1, embed));
    // The services object is a local, so the global pointer to it has to be cleared before the
    // test returns.
    SetURLServices(nullptr);
    GFM::FreePreferences(embed);
}
