// What a page's scripts change after the load, in the running program: a frame or iframe given
// a new src shows the new page, form controls follow the attributes a script sets on them, a
// new width reaches the element's box, and a frameset given new rows lays its frames out again.
// The pages come from a server on loopback and set their title when they have seen what they
// wait for; the test then looks at the pages as the program holds them.

#include "tests/app/AppWiring.h"

#include "document/tree/forms/NodeSelect.h"
#include "foundation/StoreFiles.h"

#include <map>

namespace page_changes_test {

using AppPageChangesTest = AppWiringTest;

const char* const kReport = "<html><body><script>parent.arrived(location.search.substring(1));</script></body></html>";

// The pages by path; anything else is an empty page.
class PageSite {
public:
    explicit PageSite(std::initializer_list<std::pair<const std::string, std::string>> pages)
        : mPages(pages), mServer([this](const std::string& request) {
              const size_t start = request.find(' ') + 1;
              std::string path = request.substr(start, request.find(' ', start) - start);
              path = path.substr(0, path.find('?'));
              auto at = mPages.find(path);
              return PageServer::Answer(200, at != mPages.end() ? at->second : "<html><body></body></html>");
          }) {}
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mServer.Port()) + path; }
    PageServer& Server() { return mServer; }

private:
    std::map<std::string, std::string> mPages;
    PageServer mServer;
};

bool TitleStarts(Document* page, const std::string& start) { return page && Title(page).rfind(start, 0) == 0; }

Node* ElementByID(Node* root, const char16_t* id) {
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (node == nullptr) continue;
        if (node->IsElement()) {
            const UniChar* own = node->GetIDAttribute();
            if (own != nullptr && std::u16string(reinterpret_cast<const char16_t*>(own)) == id) return node;
        }
        for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            stack.push_back(child);
    }
    return nullptr;
}

TEST_F(AppPageChangesTest, AFrameOrIframeGivenANewSrcShowsTheNewPage) {
    PageSite site({{"/report.html", kReport},
               {"/iframes.html",
                "<html><head><title>start</title></head><body>"
                "<iframe id=a src=\"/blank.html\"></iframe><iframe id=b src=\"/blank.html\"></iframe>"
                "<iframe id=c src=\"/blank.html\"></iframe><script>"
                "var seen = {};"
                "function arrived(name) { seen[name] = 1; if (seen.a && seen.b) document.title = 'done'; }"
                "window.onload = function() {"
                // By property, by setAttribute, and "#" which an iframe keeps as it is.
                "  document.getElementById('a').src = '/report.html?a';"
                "  document.getElementById('b').setAttribute('src', '/report.html?b');"
                "  document.getElementById('c').setAttribute('src', '#');"
                "};</script></body></html>"}});
    bool done = false;
    RunProgram(
        site.URL("/iframes.html"), [](LWindow&) {},
        [] { return Title(FrontPage()) == "done" && !FrontPage()->IsBusy(); }, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(site.Server().CountRequests("GET /report.html?a"), 1u);
    EXPECT_EQ(site.Server().CountRequests("GET /report.html?b"), 1u);
    EXPECT_EQ(site.Server().CountRequests("GET /iframes.html"), 1u);
}

TEST_F(AppPageChangesTest, AFramesetGivenNewRowsLaysOutItsFramesAndAFrameGivenANewSrcShowsIt) {
    PageSite site({{"/report.html", kReport},
               {"/set.html",
                "<html><head><title>start</title><script>"
                "function arrived(name) { document.title = 'done ' + name; }"
                "</script></head><frameset id=fs rows=\"100%,*\">"
                "<frame name=one src=\"/first.html\"><frame name=two src=\"/blank.html\"></frameset></html>"},
               {"/first.html",
                "<html><body>first<script>"
                "setTimeout(function() {"
                "  parent.document.getElementById('fs').rows = '50%,50%';"
                "  parent.document.getElementsByTagName('frame')[1].src = '/report.html?two';"
                "}, 200);</script></body></html>"}});
    SInt32 secondHeight = -1;
    std::string title;
    RunProgram(
        site.URL("/set.html"), [](LWindow&) {},
        [] {
            Document* page = FrontPage();
            return Title(page) == "done two" && !page->IsBusy();
        },
        [&] {
            title = Title(FrontPage());
            Document* second = FrontPage() ? FrontPage()->GetFrame(2) : nullptr;
            SDimension32 size{};
            if (second != nullptr && second->GetScrollView() != nullptr) {
                second->GetScrollView()->GetFrameSize(size);
                secondHeight = size.height;
            }
        });
    EXPECT_EQ(title, "done two");
    // Half the page view, where it had none before.
    EXPECT_GT(secondHeight, 150);
}

TEST_F(AppPageChangesTest, FormControlsAndBoxesFollowTheAttributesAScriptSets) {
    PageSite site({{"/form.html",
                "<html><head><title>start</title></head><body><form>"
                "<input id=t value=old><input id=r><input id=d><input id=e disabled>"
                "<select id=s><option>1<option>2</select><textarea id=a>text</textarea></form>"
                "<img id=i width=10 height=10 src=\"/missing.gif\" alt=\"\">"
                "<iframe id=f width=100 height=50 src=\"/blank.html\"></iframe>"
                "<script>"
                "window.onload = function() {"
                "  var t = document.getElementById('t');"
                "  t.setAttribute('value', 'new');"
                "  document.getElementById('r').setAttribute('readonly', 'readonly');"
                "  document.getElementById('d').setAttribute('disabled', 'disabled');"
                "  document.getElementById('e').removeAttribute('disabled');"
                "  document.getElementById('s').setAttribute('multiple', 'multiple');"
                "  document.getElementById('a').setAttribute('readonly', 'readonly');"
                "  document.getElementById('i').setAttribute('width', '40');"
                "  document.getElementById('f').setAttribute('width', '200');"
                "  setTimeout(function() {"
                "    var shown = t.value;"
                // The new value is also the one a reset comes back to.
                "    t.value = 'typed'; t.form.reset();"
                "    document.title = 'done ' + shown + ' ' + t.value + ' ' + document.getElementById('i').offsetWidth + ' ' +"
                "      document.getElementById('f').offsetWidth;"
                "  }, 0);"
                "};</script></body></html>"}});
    std::string title;
    bool readOnly = false, disabled = false, enabled = false, multiple = false, areaReadOnly = false;
    RunProgram(
        site.URL("/form.html"), [](LWindow&) {}, [] { return TitleStarts(FrontPage(), "done"); },
        [&] {
            title = Title(FrontPage());
            Node* root = FrontPage()->GetRootNode();
            auto control = [root](const char16_t* id) { return dynamic_cast<NodeFormElement*>(ElementByID(root, id)); };
            readOnly = control(u"r") != nullptr && control(u"r")->IsReadOnly();
            disabled = control(u"d") != nullptr && control(u"d")->IsDisabled();
            enabled = control(u"e") != nullptr && !control(u"e")->IsDisabled();
            auto* select = dynamic_cast<NodeSelect*>(control(u"s"));
            multiple = select != nullptr && select->IsMultiple();
            areaReadOnly = control(u"a") != nullptr && control(u"a")->IsReadOnly();
        });
    // The iframe's box: 200 and its border of a pixel on each side.
    EXPECT_EQ(title, "done new new 40 202");
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(multiple);
    EXPECT_TRUE(areaReadOnly);
}

// An iframe a script puts in the page has its window and its blank document at once, and shows
// its page once: it is not loaded again when the page lays it out, and the page's own load
// does not run again.
TEST_F(AppPageChangesTest, AnInsertedIframeHasItsWindowAtOnceAndLoadsOnce) {
    PageSite site({{"/report.html", kReport},
                   {"/insert.html",
                    "<html><head><title>start</title></head><body onload=\"loaded()\"><script>"
                    "var loads = 0, result = '', arrivals = 0;"
                    "function arrived(name) { arrivals++; }"
                    "function loaded() {"
                    "  if (++loads > 1) { document.title = 'loaded again'; return; }"
                    "  var blank = document.createElement('iframe');"
                    "  document.body.appendChild(blank);"
                    "  var w = blank.contentWindow, d = blank.contentDocument;"
                    "  result = (w ? 'window' : 'none') + ' ' + (d ? 'document' : 'none') + ' ' +"
                    "    (w && w.document === d ? 'same' : 'other');"
                    "  var page = document.createElement('iframe');"
                    "  page.src = '/report.html?inserted';"
                    "  document.body.appendChild(page);"
                    "  result += ' ' + (page.contentWindow ? 'window' : 'none');"
                    "  document.title = 'done ' + result;"
                    "}</script></body></html>"}});
    std::string title;
    RunProgram(
        site.URL("/insert.html"), [](LWindow&) {},
        [&] {
            Document* page = FrontPage();
            return TitleStarts(page, "done") && site.Server().CountRequests("/report.html?inserted") > 0 &&
                   !page->IsBusy();
        },
        [&] { title = Title(FrontPage()); });
    EXPECT_EQ(title, "done window document same window");
    EXPECT_EQ(site.Server().CountRequests("GET /report.html?inserted"), 1u);
}

// A script element runs once: a new src given to one that has run, by property or by
// setAttribute, is stored and the page laid out again, but nothing is fetched or run. A script
// element that a script makes and inserts still runs its file.
TEST_F(AppPageChangesTest, AScriptThatRanGivenANewSrcFetchesAndRunsNothing) {
    PageSite site({{"/one.js", "runs++;"},
                   {"/two.js", "document.title = 'ran two';"},
                   {"/three.js", "document.title = 'done ' + runs + ' ' + "
                                 "(document.getElementById('s').src.indexOf('/two.js') > 0 ? 'kept' : 'lost');"},
                   {"/script.html",
                    "<html><head><title>start</title><script>var runs = 0;</script>"
                    "<script id=s src=\"/one.js\"></script><script id=t src=\"/one.js\"></script></head><body>"
                    "<script>"
                    "window.onload = function() {"
                    "  document.getElementById('s').src = '/two.js';"
                    "  document.getElementById('t').setAttribute('src', '/two.js');"
                    // A layout of the page between the changes and the end.
                    "  document.body.className = 'changed'; document.body.offsetWidth;"
                    "  setTimeout(function() {"
                    "    var last = document.createElement('script');"
                    "    last.src = '/three.js';"
                    "    document.body.appendChild(last);"
                    "  }, 0);"
                    "};</script></body></html>"}});
    std::string title;
    RunProgram(
        site.URL("/script.html"), [](LWindow&) {},
        [&] { return TitleStarts(FrontPage(), "done") && !FrontPage()->IsBusy(); },
        [&] { title = Title(FrontPage()); });
    EXPECT_EQ(title, "done 2 kept");
    EXPECT_EQ(site.Server().CountRequests("GET /two.js"), 0u);
    EXPECT_EQ(site.Server().CountRequests("GET /three.js"), 1u);
}

// A page's scripts move and size its window, and read back where it is and how large, within
// the site's switch "Move and resize windows".
const char* const kWindowMoves =
    "<html><head><title>start</title></head><body><script>"
    "window.onload = function() {"
    "  var r = [], x, y;"
    "  moveTo(40, 50); r.push(screenX == 40 && screenY == 50 ? 'moved' : 'stayed');"
    "  x = screenX; y = screenY;"
    "  moveBy(10, 5); r.push(screenX == x + 10 && screenY == y + 5 ? 'movedby' : 'stayedby');"
    "  resizeTo(640, 480); r.push(outerWidth == 640 && outerHeight == 480 ? 'sized' : 'unsized');"
    "  var w = innerWidth, h = innerHeight;"
    "  resizeBy(20, 10); r.push(innerWidth == w + 20 && innerHeight == h + 10 ? 'sizedby' : 'unsizedby');"
    "  var wanted = outerWidth + 60;"
    "  outerWidth = wanted; r.push(outerWidth == wanted ? 'outer' : 'noouter');"
    "  innerHeight = 300; r.push(innerHeight == 300 ? 'inner' : 'noinner');"
    // The page's view lies inside the window, below its bars.
    "  r.push(screenLeft >= screenX && screenTop > screenY && screenTop < screenY + outerHeight ? 'view' : 'noview');"
    "  document.title = 'done ' + r.join(' ');"
    "};</script></body></html>";

TEST_F(AppPageChangesTest, APageMovesAndSizesItsWindowAndReadsItsPlace) {
    struct Case {
        bool allowed;
        const char* expected;
    };
    const Case cases[] = {
        {true, "done moved movedby sized sizedby outer inner view"},
        {false, "done stayed stayedby unsized unsizedby noouter noinner view"},
    };
    const PrefsScript saved = Preferences::sScript;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The program reads its settings as it starts: the switch as the settings file keeps
        // it, 'JSWP', two bytes of length and its byte.
        FSSpec file;
        ASSERT_EQ(GetPrefsFile(&file, kSettingsItem, true), noErr);
        std::ofstream(file.GetPath(), std::ios::binary) << std::string("JSWP\0\1", 6) << char(c.allowed ? 1 : 0);
        PageSite site({{"/moves.html", kWindowMoves}});
        std::string title;
        RunProgram(
            site.URL("/moves.html"), [](LWindow&) {}, [] { return TitleStarts(FrontPage(), "done"); },
            [&] { title = Title(FrontPage()); });
        EXPECT_EQ(title, c.expected);
    }
    Preferences::sScript = saved;
}

// A page's blur() puts its window behind the program's next one, and focus() brings it back.
TEST_F(AppPageChangesTest, APageLowersAndRaisesItsWindow) {
    PageSite site({{"/opener.html",
                    "<html><head><title>opener</title></head><body><script>"
                    "window.onload = function() { window.open('/popup.html', 'pop', 'width=300,height=200'); };"
                    "</script></body></html>"},
                   {"/popup.html",
                    "<html><head><title>popup</title></head><body><script>"
                    "window.onload = function() { blur(); opener.document.title = 'lowered'; };"
                    "</script></body></html>"}});
    Document* popup = nullptr;
    bool lowered = false, raised = false;
    RunProgram(
        site.URL("/opener.html"), [](LWindow&) {},
        [&] {
            Document* front = FrontPage();
            if (!lowered && Title(front) == "lowered") {
                lowered = true;
                for (Document* page : Document::LiveDocuments())
                    if (Title(page) == "popup") popup = page;
                std::u16string answer;
                if (popup != nullptr) popup->ScriptDebugCall("focus()", answer);
            }
            raised = lowered && popup != nullptr && front == popup;
            return raised;
        });
    EXPECT_TRUE(lowered);
    EXPECT_TRUE(raised);
}

}  // namespace page_changes_test
