// What script, style, link, meta, base and title elements tell their document, read from the
// recording page document while the real parser builds the page.

#include "document/tree/MetaRefresh.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeScript.h"
#include "document/tree/NodeText.h"
#include "document/tree/NodeTitle.h"
#include "tests/tree/TreeBuilderTestSupport.h"
#include "tests/tree/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The calls the page document got from parsing the markup, those of the named kinds only.
struct ParsedPage {
    // Made empty; the constructor parses into it. The document it holds is reached through
    // page.load.mDocument.mTreeDocument and goes away with it.
    TreePage page;
    // Filled once, at the end of the constructor, in the order the calls were recorded. Calls made
    // later show up only in Document().mCalls, which tests that go on working with the page read
    // instead.
    std::vector<std::string> calls;

    // setUp runs before the parse because elements report to the document while the page is being
    // built: a switch such as mRunScripts set afterwards would come too late. The default is an
    // empty function, which tests false and is skipped.
    ParsedPage(const std::string& markup, const std::vector<std::string>& kinds,
               const std::function<void(FakeElementDocument&)>& setUp = {}) {
        if (setUp) setUp(Document());
        page.Parse(markup);
        for (const std::string& call : Document().mCalls) {
            for (const std::string& kind : kinds) {
                // A kind matches a whole call name, not just its start: "SetCharset" takes
                // "SetCharset | koi8-r | 1", where a space follows, and "SetKioskRootPage" takes a
                // call without arguments, where the sizes are equal. The size test comes first so
                // that the index after it stays inside the string.
                if (call.compare(0, kind.size(), kind) == 0 &&
                    (call.size() == kind.size() || call[kind.size()] == ' ')) {
                    calls.push_back(call);
                    // One match is enough; going on could add the same call twice if two kinds
                    // matched it.
                    break;
                }
            }
        }
    }
    // Hands out the page's own document, so the reference must not be used after this object is
    // gone.
    FakeElementDocument& Document() { return page.load.mDocument.mTreeDocument; }

    // Gives the first element with the tag in the iterator's order, or null when there is none, so
    // callers assert before using it. The cast is unchecked: T has to be the class the parser
    // makes for that tag, or a base such as Node.
    template <typename T>
    T* First(int16_t tag) {
        NodeIterator walk(page.load.mDocument.mRoot, nullptr);
        // The root is tested before the iterator moves, since the first GetNext already leaves it.
        for (Node* n = page.load.mDocument.mRoot; n; n = walk.GetNext())
            if (n->IsElement() && n->GetTag() == tag) return static_cast<T*>(n);
        return nullptr;
    }
};

// One page and the calls it must cause. An empty list of calls is a real expectation: the markup
// must cause none of the kinds asked for.
struct CallCase {
    const char* name;
    std::string markup;
    std::vector<std::string> calls;
};

// Parses every case into a page of its own, with setUp applied to each, so no case sees the calls
// or switches of another. Whole lists are compared, so a missing call, an extra one or a changed
// order fails, and the remaining cases still run.
void CheckCalls(const std::vector<CallCase>& cases, const std::vector<std::string>& kinds,
                const std::function<void(FakeElementDocument&)>& setUp = {}) {
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedPage page(c.markup, kinds, setUp);
        EXPECT_EQ(page.calls, c.calls);
    }
}

}  // namespace

// Asks JavaScriptSupported directly, without a page. The answer is one bit per language version,
// and 0 for what is not run: no version gives 0x01, 1.2 gives 0x04, 1.6 gives 0x80, while 1.7 and
// 2.0 give 0 although the name is known.
TEST(ScriptElement, ChoosesTheLanguagesThePageMayRun) {
    struct Case {
        // Null stands for a missing attribute, here and in language; with both missing the answer
        // is 0x01.
        const char* type;
        const char* language;
        uint8_t bit;
    };
    const Case cases[] = {
        {"text/javascript", nullptr, 0x01},
        {"TEXT/JavaScript; version=1.5", nullptr, 0x20},
        {"text/javascript;  1.6", nullptr, 0x80},
        {"application/x-javascript1.2", nullptr, 0x04},
        {"text/ecmascript;", nullptr, 0x01},
        {"text/javascript; version=2.0", nullptr, 0},
        {"text/javascript1.7", nullptr, 0},
        {"text/vbscript", "javascript", 0},  // a type decides before a language
        {"", "JScript", 0x40},
        {nullptr, nullptr, 0x01},
        {nullptr, "LiveScript", 0x01},
        {nullptr, "javascript1.2", 0x04},
        {nullptr, "JavaScript1.6", 0x80},
        {nullptr, "javascript2", 0},
        {nullptr, "vbscript", 0},
    };
    for (const Case& c : cases) {
        // Null is printed as "-", because a std::string must not be built from a null pointer.
        SCOPED_TRACE(std::string(c.type ? c.type : "-") + " / " + (c.language ? c.language : "-"));
        // The optionals keep the converted texts alive until the call below has returned, and one
        // left empty is passed on as null.
        std::optional<U16> type, language;
        if (c.type) type.emplace(c.type);
        if (c.language) language.emplace(c.language);
        EXPECT_EQ(NodeScript::JavaScriptSupported(type ? type->get() : nullptr, language ? language->get() : nullptr),
                  c.bit);
    }
}

// A RunScript record gives the text, column:line, the kind, the source URL, the for and event
// attributes, and whether the script is deferred. LoadScript gives the resolved URL, the charset
// and the same last field.
TEST(ScriptElement, HandsInlineAndLoadedScriptsOver) {
    // These 28 characters shift every column below. The first case adds a start tag of 33, so its
    // closing bracket has the zero-based column 28 + 33 - 1 = 60, recorded as 60:1. In the second
    // case the first script takes 38 more and the next start tag 31, which gives 96.
    const std::string page = "<html><head><title>T</title>";
    CheckCalls(
        {
            {"inline, where its start tag ended (the line break after it is not part of the text)",
             page + "<script defer for=w event=onload>\nrun()</script>",
             {"RunScript | run() | 60:1 | 0 | null | w | onload | defer"}},
            {"a language the settings switch off (JScript is off by default)",
             page + "<script language=JScript>no()</script><script language=javascript1.2>yes()</script>",
             {"RunScript | yes() | 96:1 | 0 | null | null | null | now"}},
            {"another language never runs", page + "<script type=text/tcl>puts x</script>", {}},
            {"external: loaded with its charset, nothing runs until the text arrives",
             page + "<script src=lib.js charset=shift_jis>inline()</script>",
             {"LoadScript | http://example.test/dir/lib.js | shift_jis | now"}},
            {"an empty src is no src",
             page + "<script src=''>inline()</script>",
             {"RunScript | inline() | 42:1 | 0 | null | null | null | now"}},
        },
        {"RunScript", "LoadScript"});
    // Scripts off for the page: nothing at all.
    CheckCalls({{"scripts off", page + "<script>x()</script><script src=a.js></script>", {}}},
               {"RunScript", "LoadScript"}, [](FakeElementDocument& d) { d.mScript.mRunScripts = 0; });
}

// Two ways to the same fallback: the site is refused before any load is asked for, or the load is
// asked for and brings nothing.
TEST(ScriptElement, RunsInlineContentWhenTheSiteOrTheLoadSaysNo) {
    // Scripts are off for the script's own site: the element's content runs instead.
    ParsedPage off("<script src='http://ads.test/a.js'>fallback()</script>", {"RunScript", "LoadScript"},
                   [](FakeElementDocument& d) { d.mScriptsOffFor.insert("http://ads.test/a.js"); });
    // No LoadScript comes before it: the refusal is known from the resolved src alone. Column 34
    // is the closing bracket of the 35 character start tag.
    EXPECT_EQ(off.calls, std::vector<std::string>{"RunScript | fallback() | 34:1 | 0 | null | null | null | now"});

    // The load ends at once without text (a refused URL): the content runs.
    FakeTreeServices services;
    // Declared before the script, so that it is destroyed after it; the script holds a pointer to
    // this document.
    FakeElementDocument document;
    NodeScript script(&document);
    auto* src = new NodeAttr(&document, kAttrSrc);
    src->SetSourceValue("gone.js");
    script.AddAttribute(src, false);
    const U16 content("fallback()");
    auto* cdata = new NodeCDATA(&document, content, content.length());
    // No parser runs here, so the position is given by hand. Column and line differ so that a swap
    // would show: they come out as 21:3.
    cdata->mColumn = 21;
    cdata->mLine = 3;
    script.AddLastChild(cdata);
    // Has to be set before Finalize, so that it is in place when the load is asked for.
    document.mEndLoadAtOnce = &script;
    script.Finalize();
    // The order matters: the load is tried first, and only its failure runs the content. The
    // position is the text node's, and the URL field is null because the text did not come from
    // gone.js.
    EXPECT_EQ(document.mCalls, (std::vector<std::string>{
                                   "LoadScript | http://example.test/dir/gone.js | null | now",
                                   "RunScript | fallback() | 21:3 | 0 | null | null | null | now",
                               }));
    // The failed load leaves no source URL behind, which agrees with the null in the record above.
    EXPECT_EQ(script.GetSourceURL(), nullptr);
}

TEST(ScriptElement, RunsEachDeliveredTextOnce) {
    ParsedPage page("<script src=lib.js defer></script>", {"RunScript", "LoadScript"});
    auto* script = page.First<NodeScript>(kTagScript);
    // First gives null when the parser made no such element, and the lines below use the pointer.
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetSourceURL(), "http://example.test/dir/lib.js");
    FakeElementDocument& document = page.Document();
    // Drops the LoadScript recorded during the parse, so that the comparison at the end sees only
    // what the deliveries cause.
    document.mCalls.clear();
    const U16 text("loaded()");
    // Loaded text has no place in the page, so it is reported at 0:0, with the URL it came from
    // instead; the defer attribute still applies.
    script->SetScriptData(text, text.length());
    // The text is let go once it has run, so a second delivery runs again; clearing runs nothing.
    script->SetScriptData(nullptr, 0);
    // The length decides, not the terminator: 6 of the 8 characters are taken and "loaded" runs.
    script->SetScriptData(text, 6);
    EXPECT_EQ(document.mCalls,
              (std::vector<std::string>{
                  "RunScript | loaded() | 0:0 | 0 | http://example.test/dir/lib.js | null | null | defer",
                  "RunScript | loaded | 0:0 | 0 | http://example.test/dir/lib.js | null | null | defer",
              }));
}

// InlineSheet records the text, the media bits, the base URL and column:line; LinkedSheet records
// the URL, the media bits, alternate or preferred, and the title. Without media a style element
// gets 511 and a link 64, or 16 while printing, the same value as media=print.
TEST(StyleAndLinkElements, RegisterSheetsInSourceOrderWithMediaAndTitles) {
    const std::string head = "<html><head><title>T</title>";
    // Columns count from the start of the markup, as for scripts. The first style ends its start
    // tag at 28 + 7 - 1 = 34; its text and end tag take 11 more and the next start tag 19, which
    // gives 64. ReflowCSS follows the sheet found in the body, and the sheets in the head cause
    // none.
    CheckCalls(
        {
            {"style elements: media, base URL and where the text starts; a reflow once there is a body",
             head + "<style>p{}</style><style media=print>q{}</style></head><body><style type='text/css'>r{}</style>",
             {"InlineSheet | p{} | 511 | http://example.test/dir/page.html | 34:1",
              "InlineSheet | q{} | 16 | http://example.test/dir/page.html | 64:1",
              "InlineSheet | r{} | 511 | http://example.test/dir/page.html | 111:1", "ReflowCSS | 0"}},
            {"a style element of a script type runs as a script of kind 1",
             head + "<style type=text/javascript>go()</style>",
             {"RunScript | go() | 55:1 | 1 | null | null | null | now"}},
            {"an unknown type does nothing", head + "<style type=text/sass>p{}</style>", {}},
            {"the default style type from a meta element",
             head + "<meta http-equiv=Content-Style-Type content=text/javascript><style>go()</style>",
             {"RunScript | go() | 94:1 | 1 | null | null | null | now"}},
            {"linked: alternate and titled in mixed case, without a reflow",
             head + "<link rel='Alternate StyleSheet' title=Big href=big.css></head><body>"
                    "<link rel=stylesheet href=main.css title=Main>",
             {"LinkedSheet | http://example.test/dir/big.css | 64 | alternate | Big",
              "LinkedSheet | http://example.test/dir/main.css | 64 | preferred | Main", "ReflowCSS | 0"}},
            {"linked for print: no title",
             head + "<link rel=stylesheet media=print title=P href=p.css>",
             {"LinkedSheet | http://example.test/dir/p.css | 16 | preferred | null"}},
            {"a linked sheet of another type is not loaded",
             head + "<link rel=stylesheet type=text/xsl href=x.xsl>",
             {}},
        },
        {"InlineSheet", "LinkedSheet", "ReflowCSS", "RunScript"});
    // Printing: a linked sheet without media is for print.
    CheckCalls({{"printing",
                 head + "<link rel=stylesheet href=a.css>",
                 {"LinkedSheet | http://example.test/dir/a.css | 16 | preferred | null"}}},
               {"LinkedSheet"}, [](FakeElementDocument& d) { d.mPrinting = true; });
}

TEST(StyleAndLinkElements, RegisterPageRelations) {
    const std::string head = "<html><head><title>T</title>";
    // LinkedSheet is among the kinds although no case expects it: a relation taken for a style
    // sheet as well would then fail the comparison.
    CheckCalls(
        {
            {"icon", head + "<link rel='shortcut icon' href=/f.ico>", {"SetFavIcon | http://example.test/f.ico"}},
            {"font", head + "<link rel=fontdef src=f.pfr>", {"AddPFRFont | http://example.test/dir/f.pfr"}},
            {"prefetch",
             head + "<link rel=prefetch href=n.html>",
             {"PrefetchAdd | http://example.test/dir/n.html | 1"}},
            {"next: prefetched and a relation",
             head + "<link rel=next href=2.html>",
             {"PrefetchAdd | http://example.test/dir/2.html | 1",
              "AddStdLink | " + std::to_string(kValueNext) + " | http://example.test/dir/2.html | next | -1"}},
            {"a feed named by its title",
             head + "<link rel=alternate type=application/rss+xml title=News href=r.xml>",
             {"AddRSSFeed | http://example.test/dir/r.xml | News"}},
            {"rev",
             head + "<link rev=made href=mailto:a@b.test>",
             {"AddStdLink | " + std::to_string(kValueMade) + " | mailto:a@b.test | made | 1"}},
            {"without href nothing", head + "<link rel=next>", {}},
        },
        {"SetFavIcon", "AddPFRFont", "PrefetchAdd", "AddRSSFeed", "AddStdLink", "LinkedSheet"});
}

TEST(StyleAndLinkElements, RegisterOnceAndSwitchTheirSheets) {
    ParsedPage page("<link rel=stylesheet href=a.css><p>x", {"LinkedSheet", "StyleSheetChanged", "DisableStyleSheet"});
    Node* link = page.First<Node>(kTagLink);
    ASSERT_NE(link, nullptr);
    // A restyle computes the presentational style again: the sheet is not registered twice.
    link->ApplyStyleSheets(0, 0, false);
    // Disabling must both set the flag on the node and tell the document, which the next checks
    // look at separately.
    link->SetDisabled(true);
    EXPECT_TRUE(link->HasFlag(Node::kFlagDisabled));
    // page.calls was copied when the parse ended, so the document's own list is read again. It
    // still holds the first registration, and a second LinkedSheet from the restyle would appear
    // as an extra entry. Any call with "Sheet" in its record is taken.
    std::vector<std::string> calls;
    for (const std::string& call : page.Document().mCalls)
        if (call.find("Sheet") != std::string::npos) calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"LinkedSheet | http://example.test/dir/a.css | 64 | preferred | null",
                                               "StyleSheetChanged", "DisableStyleSheet | off"}));
}

// The header name is matched without regard to case and by its start, so "refreshing" counts as
// refresh. Only http-equiv is looked at for headers: name=refresh causes no call.
TEST(MetaElement, PassesHeadersToTheDocument) {
    // With a content type, SetContentType comes before SetCharset. A refresh is passed on unsplit,
    // with its delay and URL still in one text; the second field is filled only from a separate
    // url attribute, already resolved.
    CheckCalls(
        {
            {"content type with its charset parameter",
             "<meta http-equiv=Content-Type content='text/html; charset=Shift_JIS'>",
             {"SetContentType | text/html; charset=Shift_JIS | 1", "SetCharset | Shift_JIS | 1"}},
            {"the charset attribute wins",
             "<meta http-equiv=content-type content='text/html; charset=a' charset=koi8-r>",
             {"SetContentType | text/html; charset=a | 1", "SetCharset | koi8-r | 1"}},
            {"a content type without charset",
             "<meta http-equiv=content-type content=text/html>",
             {"SetContentType | text/html | 1"}},
            {"refresh: the whole content, no separate URL",
             "<meta http-equiv=refresh content='5; url=next.html'>",
             {"SetHTTPRefresh | 5; url=next.html | null"}},
            {"refresh with a url attribute",
             "<meta http-equiv=Refresh content=3 url=later.html>",
             {"SetHTTPRefresh | 3 | http://example.test/dir/later.html"}},
            {"cookie", "<meta http-equiv=Set-Cookie content='a=b; path=/'>", {"SetCookie | a=b; path=/"}},
            {"default style", "<meta http-equiv=default-style content=Big>", {"SetDefaultStyleSheet | Big | 1"}},
            {"link header",
             "<meta http-equiv=link content='<a.css>; rel=stylesheet'>",
             {"SetLinkHeader | <a.css>; rel=stylesheet"}},
            {"matched by its start", "<meta http-equiv=refreshing content=1>", {"SetHTTPRefresh | 1 | null"}},
            {"no content, no call", "<meta http-equiv=refresh>", {}},
            {"unknown headers", "<meta http-equiv=expires content=0><meta name=refresh content=1>", {}},
            {"the kiosk root outside kiosk mode", "<meta name=TolmKioskRoot>", {}},
        },
        {"SetContentType", "SetCharset", "SetHTTPRefresh", "SetCookie", "SetDefaultStyleSheet", "SetLinkHeader",
         "SetKioskRootPage"});
    // Two elements whose names differ only in case must lead to a single call in all.
    CheckCalls(
        {{"the kiosk root in kiosk mode", "<meta name=TolmKioskRoot><meta name=tolmkioskroot>", {"SetKioskRootPage"}}},
        {"SetKioskRootPage"}, [](FakeElementDocument& d) { d.mKiosk = true; });
}

// The test page has an http address, which makes it remote. The target is checked wherever it
// stands: in the content, quoted or not, with url in either case, or in the url attribute. A
// refused refresh is dropped whole, with no call at all.
TEST(MetaElement, RefusesRefreshesFromRemotePagesToScriptsFilesAndData) {
    const std::vector<std::string> kinds = {"SetHTTPRefresh"};
    CheckCalls(
        {
            {"to a script", "<meta http-equiv=refresh content='0; URL=javascript:steal()'>", {}},
            {"to a local file, quoted", "<meta http-equiv=refresh content=\"0;url='file:///etc/passwd'\">", {}},
            {"to data", "<meta http-equiv=refresh content=1 url='data:text/html,x'>", {}},
            {"to another page",
             "<meta http-equiv=refresh content='0; url=http://other.test/'>",
             {"SetHTTPRefresh | 0; url=http://other.test/ | null"}},
        },
        kinds);
    // A local page may.
    CheckCalls({{"local",
                 "<meta http-equiv=refresh content='0; url=file:///tmp/b.html'>",
                 {"SetHTTPRefresh | 0; url=file:///tmp/b.html | null"}}},
               kinds, [](FakeElementDocument& d) { d.mURL = "file:///tmp/a.html"; });
}

// Parse splits a refresh text into seconds and URL. For " 10 ; URL = next.html " it skips the
// spaces, reads 10, passes the separator and the "URL =" and trims the end, leaving "next.html".
TEST(MetaElement, RefreshDelaysAreClampedAndTheirURLsFound) {
    struct Case {
        const char* content;
        long delay;
        const char* url;
    };
    // A comma separates as well as a semicolon, href works like url, and a bare address needs
    // neither. A fraction is dropped, so 2.5 gives 2. "-5" has no leading digits: the delay is 0
    // and the whole text is taken as the URL.
    const Case cases[] = {
        {"5", 5, ""},
        {" 10 ; URL = next.html ", 10, "next.html"},
        {"0,url=\"q.html\" ", 0, "q.html"},
        {"5 ; href = \"n.html\"", 5, "n.html"},
        {"2.5; a.html", 2, "a.html"},
        {"86401", MetaRefresh::kMaxDelay, ""},
        {"99999999999999999999;x", MetaRefresh::kMaxDelay, "x"},  // more digits than 64 bits hold: no wrap
        {"-5", 0, "-5"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The converted text is gone at the end of this statement, so the result must hold the URL
        // itself and not point into the input.
        const MetaRefresh refresh = MetaRefresh::Parse(U16(c.content));
        EXPECT_EQ(refresh.delay, c.delay);
        EXPECT_EQ(Narrow(refresh.url.data()), c.url);
    }
    // Null is allowed and reads as a delay of 0.
    EXPECT_EQ(MetaRefresh::Parse(nullptr).delay, 0);
}

// SetBaseURL gets a URL and a target, either of which may be null. Once a usable href has been
// taken, later elements pass null for it, and an element with nothing left to give makes no call.
// Schemes are matched without regard to case, as DATA: shows.
TEST(BaseElement, OnlyTheFirstUsableBaseSetsTheURL) {
    CheckCalls(
        {
            {"the first base with href; later ones only give a target",
             "<base href='http://cdn.test/x/' target=main><base href=http://other.test/ target=side><base>",
             {"SetBaseURL | http://cdn.test/x/ | main", "SetBaseURL | null | side"}},
            {"relative to the page", "<base href=../up/>", {"SetBaseURL | http://example.test/up/ | null"}},
            {"a script or data base is ignored and leaves room for the next",
             "<base href='javascript:alert(1)'><base href='DATA:text/html,x' target=t><base href=/ok/>",
             {"SetBaseURL | null | t", "SetBaseURL | http://example.test/ok/ | null"}},
            {"an empty href is no href",
             "<base href=''><base href=/b/>",
             {"SetBaseURL | http://example.test/b/ | null"}},
        },
        {"SetBaseURL"});
}

// A run of white space is replaced by its first character, not by a plain space. At the start it
// is dropped and at the end one character stays: the tab in "A\t B" survives, and the two trailing
// spaces become one.
TEST(TitleElement, SetsTheCollapsedTitleFromTheHeadOnly) {
    CheckCalls(
        {
            {"white space collapsed to its first character", "<title>\n  A\t B  </title>", {"SetTitle | A\tB "}},
            {"an empty title clears it", "<title></title>", {"SetTitle | null"}},
            {"a title in the body does nothing", "<title>T</title><body><p><title>late</title>", {"SetTitle | T"}},
        },
        {"SetTitle"});
    // Length 10 covers the whole text. The leading run goes, the four characters between x and y
    // shrink to the first, a space, and the final carriage return stays because a run at the end
    // keeps its first character.
    EXPECT_EQ(Narrow(NodeTitle::CollapseWhiteSpace(U16("\r\r x  \f y\r"), 10).data()), "x y\r");
}
