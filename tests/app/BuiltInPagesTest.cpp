// The pages the program makes itself, opened in a window as the user types their addresses:
// the help book and its links to the program's windows, the web cache's pages (a page of the cached files at a time, as the form's choices say, the
// choices kept in the settings), the plug-ins page and the placeholder of a refused frame.
// Each page's tree is read through the page's own scripts.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/AppCommands.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/http/HTTPStores.h"
#include "net/store/GlobalCache.h"
#include "net/store/NetStores.h"
#include "net/url/CURL.h"
#include "platform/files/ProfileFolders.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/text/UTF.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/XvfbBrowser.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/HistoryWindow.h"
#include "tests/support/SaveAsChooser.h"
#include "platform/toolbox/Clock.h"
#include <fstream>
#include <sstream>

namespace {

class BuiltInPagesTest : public ProgramInProcessTest {
protected:
    // Opens the address in the tab as the user does and waits for the page it makes.
    ::testing::AssertionResult Show(const std::string& inURL) { return ShowInTab(mTab, inURL); }
    // What a script of the page answers.
    std::string Ask(const std::string& inScript) {
        bool answered = false;
        return UTF16ToUTF8(mTab->RunScript(inScript, nullptr, answered));
    }
    void OpenWindow(const std::string& inURL) {
        BrowserWindow* window = BrowserWindow::Open(CURL(inURL.c_str()), true);
        ASSERT_NE(window, nullptr);
        window->Select();
        mTab = window->GetCurrentTab();
        ASSERT_TRUE(WaitFor([&] { return mTab->GetDocument() && mTab->GetDocument()->IsLoadComplete(); }));
    }

    BrowserArea* mTab = nullptr;
};

// The addresses the page's links go to, one a line.
constexpr const char* kLinks =
    "var t=''; for (var i=0; i<document.links.length; i++) t += document.links[i].href + '\\n'; t";

TEST_F(BuiltInPagesTest, TheWebCachePageListsTheCachedFilesAPageAtATimeAndKeepsTheChoices) {
    LoopbackPageServer server({
        {"/site.html",
         "<html><head><title>Site</title><link rel=stylesheet href=look.css></head><body><img "
         "src=pic.png></body></html>"},
        {"/look.css", "body { color: #333 }"},
        {"/pic.png", "not really a picture"},
    });
    server.SetType("/look.css", "text/css");
    server.SetType("/pic.png", "image/png");
    // The disk cache in the test's profile, open as the program opens it at its start.
    NetStores stores;
    GlobalCache::Initialize();
    GlobalCache::Open();
    SetHTTPStores(&stores);
    GlobalCache::ClearAll();
    // An entry whose address holds quotes and markup (the loader escapes them in what it
    // fetches; an index may still hold one).
    const std::string odd = "http://127.0.0.1:1/a'b\"<i>c.png";
    unsigned char needsData = 0;
    void* entry = GlobalCache::OpenFile(odd.c_str(), nullptr, true, needsData, false, true);
    ASSERT_NE(entry, nullptr);
    GlobalCache::SetContentType(entry, "image/png");
    ASSERT_TRUE(GlobalCache::AddFileData(entry, "png", 3));
    GlobalCache::SetStatus(entry, kCacheEntryComplete);
    GlobalCache::CloseFile(entry, false);

    OpenWindow(server.URL("/site.html"));
    for (const char* path : {"/site.html", "/look.css", "/pic.png"})
        ASSERT_TRUE(WaitFor([&] { return GlobalCache::Contains(server.URL(path).c_str(), nullptr); })) << path;

    // The list of every type, by address, 25 a page.
    ASSERT_TRUE(Show("about:cache?page=1&display=0&sort=url&pagesize=25&types=511"));
    EXPECT_EQ(UTF16ToUTF8(mTab->GetDocument()->GetTitle()), "Web Cache");
    EXPECT_EQ(Preferences::sCacheBrowserDisplay, 0);
    EXPECT_EQ(Preferences::sCacheBrowserPageSize, 25);
    EXPECT_EQ(Preferences::sCacheBrowserSortByURL, 1);
    EXPECT_EQ(Preferences::sCacheBrowserTypes, 0);
    EXPECT_EQ(Ask("document.getElementsByTagName('tr').length"), std::to_string(GlobalCache::Count(0) + 1));
    // Each file once for itself and once for the download manager.
    const std::string links = Ask(kLinks);
    for (const char* path : {"/look.css", "/pic.png", "/site.html"}) {
        const std::string line = server.URL(path) + "\n";
        size_t count = 0;
        for (size_t at = links.find(line); at != std::string::npos; at = links.find(line, at + 1)) ++count;
        EXPECT_EQ(count, 2u) << path << " in\n" << links;
    }
    // The odd address is the first row's link, whole, and adds no element.
    EXPECT_EQ(Ask("document.getElementsByTagName('tr')[1].getElementsByTagName('a')[0].getAttribute('href')"), odd);
    EXPECT_EQ(Ask("document.getElementsByTagName('i').length"), "0");
    // The form shows the choices in use: every type box checked.
    EXPECT_EQ(Ask("document.forms.f.pagesize.value + ' ' + document.forms.f.sort.value"), "25 url");
    EXPECT_EQ(Ask("var n=0; var b=document.getElementsByTagName('input'); for (var i=0;i<b.length;i++) "
                  "if (b[i].type=='checkbox' && b[i].checked) n++; n"),
              "9");

    // The style sheets alone: the type boxes the form sends.
    ASSERT_TRUE(Show("about:cache?page=1&display=0&sort=url&pagesize=25&showcss=on"));
    EXPECT_EQ(Preferences::sCacheBrowserTypes, 2);
    EXPECT_EQ(Ask("document.getElementsByTagName('tr').length"), "2");
    EXPECT_NE(Ask(kLinks).find(server.URL("/look.css")), std::string::npos);

    // The images display: pictures only, the choice kept for the next visit.
    ASSERT_TRUE(Show("about:cache?display=1"));
    EXPECT_EQ(Preferences::sCacheBrowserDisplay, 1);
    // (A file cached for an image element keeps no content type, so only files whose type
    // says image are shown.)
    const std::string images =
        Ask("var t=''; for (var i=0; i<document.images.length; i++) t += document.images[i].getAttribute('src') + "
            "'\\n'; t");
    EXPECT_NE(images.find(odd + "\n"), std::string::npos) << images;
    EXPECT_EQ(images.find("site.html"), std::string::npos) << images;
    EXPECT_EQ(images.find("look.css"), std::string::npos) << images;
    EXPECT_EQ(Ask("document.getElementsByTagName('table').length"), "0");

    // One entry a page (by the address's query): the second page holds the second entry in
    // the order of the addresses, and the page links lead to the others.
    ASSERT_TRUE(Show("about:cache?display=0&pagesize=1&page=2&types=511"));
    EXPECT_EQ(Ask("document.getElementsByTagName('tr').length"), "2");
    EXPECT_EQ(Ask("document.getElementsByTagName('tr')[1].getElementsByTagName('a')[0].getAttribute('href')"),
              GlobalCache::GetURL(GlobalCache::GetFileByIndex(1, true, 0)));
    EXPECT_EQ(Ask("document.getElementsByTagName('span')[0].innerHTML"), "&nbsp;2&nbsp;");
    EXPECT_NE(Ask(kLinks).find("about:cache?page=3"), std::string::npos);

    // The settings keep the last choices.
    Preferences::LoadFromBytes(mSettings);
    Preferences::Load();
    EXPECT_EQ(Preferences::sCacheBrowserPageSize, 1);
    EXPECT_EQ(Preferences::sCacheBrowserDisplay, 0);
    // The cache closes (its index written) while the profile is still there.
    while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
    SetHTTPStores(nullptr);
    GlobalCache::Finalize();
}

TEST_F(BuiltInPagesTest, ThePlugInsPageAndTheRefusedFramesPlaceholderShow) {
    OpenWindow("about:blank");
    ASSERT_TRUE(Show("about:plugins"));
    EXPECT_EQ(UTF16ToUTF8(mTab->GetDocument()->GetTitle()), "Plug-ins");
    EXPECT_EQ(Ask("document.getElementsByTagName('h1')[0].innerHTML"), "Plug-ins");
    // The program has no plug-ins: none is listed (nor offered to scripts).
    EXPECT_EQ(Ask("document.getElementsByTagName('h3').length"), "0");
    EXPECT_EQ(Ask("navigator.plugins.length"), "0");

    // The refused address is a link to itself, written as text: markup in it adds nothing.
    const std::string refused = "http://ads.test/frame?a=1&b=\"><script>document.title='taken'</script>";
    ASSERT_TRUE(Show("about:filtered?" + refused));
    EXPECT_EQ(UTF16ToUTF8(mTab->GetDocument()->GetTitle()), "-");
    EXPECT_EQ(Ask("document.getElementsByTagName('script').length"), "0");
    EXPECT_EQ(Ask("document.links.length"), "1");
    EXPECT_EQ(Ask("document.links[0].innerText || document.links[0].textContent"), refused);
    EXPECT_EQ(Ask("document.images.length + ' ' + document.images[0].getAttribute('src')"), "1 internal-icon-filter");
}

size_t CountHistoryWindows() {
    size_t count = 0;
    for (LWindow* window : LWindow::GetWindowList()) count += dynamic_cast<CHistoryWindow*>(window) != nullptr;
    return count;
}

// Help > Tolm Help shows the help book the build puts beside the program. The book's links to
// the program's windows open them; the same link on a web page does nothing.
TEST_F(BuiltInPagesTest, TolmHelpShowsTheBookBesideTheProgramWhoseWindowLinksAWebPageCannotUse) {
    const char* binary = std::getenv("TOLM_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const FSSpec program(std::string(binary) + "/app");
    SetApplicationFolder(&program);
    struct Restore {
        ~Restore() { SetApplicationFolder(nullptr); }
    } restore;

    // A web page that tries, in a frame (the page's load completes after its frame's) and by
    // going there.
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/page.html",
         "<html><head><title>Site</title></head><body><iframe src='help:open=cmd://History'></iframe>"
         "<a href='help:open=cmd://History'>history</a></body></html>"}});
    OpenWindow("about:blank");
    ASSERT_TRUE(Show(server.URL("/page.html")));
    ASSERT_EQ(Ask("document.links.length + ' ' + frames.length"), "1 1");
    Ask("location.href = document.links[0].href");
    ASSERT_TRUE(Show(server.URL("/page.html?again")));  // the tab's next load ends after that request
    EXPECT_EQ(CountHistoryWindows(), 0u) << "a web page opened the history window";

    LCommander::GetTopCommander()->ProcessCommand(cmd_AppHelpPage, nullptr);
    BrowserArea* help = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (LWindow* window : LWindow::GetWindowList())
            if (auto* browser = dynamic_cast<BrowserWindow*>(window); browser && browser->GetCurrentTab()) {
                Document* page = browser->GetCurrentTab()->GetDocument();
                if (page && page->IsLoadComplete() && page->GetTitle() == u"Tolm Help") help = browser->GetCurrentTab();
            }
        return help != nullptr;
    }));
    mTab = help;
    const std::string book = "file://localhost" + program.GetPath() + "/builtin-pages/";
    EXPECT_EQ(Ask("location.href"), book + "index.html");
    // Every page of the book is reached from its start, and each shows.
    EXPECT_EQ(Ask("var t=''; for (var i=0; i<document.links.length; i++) if (document.links[i].href.indexOf('file:')"
                  " == 0) t += document.links[i].href.replace(/.*\\//, '') + ' '; t"),
              "menus.html windows.html pages.html site-settings.html ");
    // A help: name is the book's page of that name.
    mTab->Open(CURL("help:windows#history"));
    ASSERT_TRUE(WaitFor([&] { return mTab->GetDocument()->GetTitle() == u"Tolm Help: The Windows"; }));
    EXPECT_EQ(Ask("location.href"), book + "windows.html#history");

    Ask("location.href = 'help:open=cmd://History'");
    EXPECT_TRUE(WaitFor([] { return CountHistoryWindows() == 1; })) << "the help page's link did not open it";
}

// View > Link List lists the links of the page and of its frames in a page of its own, in a
// new window: the list in a frame on the left, the links opening beside it. What the list
// shows of a site is text: its markup stays text, and its script links are not links there.
TEST_F(BuiltInPagesTest, TheLinkListListsThePagesAndItsFramesLinksAsText) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/page.html",
         "<html><head><title>Site &lt;b&gt;</title></head><body>"
         "<a href='/one.html'>First\n   link</a> <a href='two.html'></a>"
         "<a href=\"javascript:document.title='run'\">Script</a>"
         "<a href='/three.html'>&lt;img src=x onerror=alert(1)&gt;</a>"
         "<iframe src='/inner.html'></iframe></body></html>"},
        {"/inner.html", "<html><head><title>Inner</title></head><body><a href='/four.html'>Four</a></body></html>"}});
    OpenWindow("about:blank");
    ASSERT_TRUE(Show(server.URL("/page.html")));
    BrowserArea* page = mTab;

    LCommander::GetTopCommander()->ProcessCommand(cmd_AppLinkList, nullptr);
    Document* list = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (LWindow* window : LWindow::GetWindowList())
            if (auto* browser = dynamic_cast<BrowserWindow*>(window); browser && browser->GetCurrentTab() != page) {
                Document* frames = browser->GetCurrentTab() ? browser->GetCurrentTab()->GetDocument() : nullptr;
                if (!frames || !frames->IsLoadComplete() || frames->GetChildDocuments().size() != 2) continue;
                list = frames->GetChildDocuments()[0];
                return list->IsLoadComplete();
            }
        return false;
    }));
    ASSERT_EQ(std::string(list->GetURL()).rfind("file:", 0), 0u) << list->GetURL();
    std::u16string answer;
    GetDocumentScripting().ResolveJavaScriptURL(
        *list,
        "var t=''; for (var i=0; i<document.links.length; i++) t += document.links[i].innerHTML + ' ' + "
        "document.links[i].href + '\\n'; t + document.getElementsByTagName('h1').length + ' ' +"
        " document.getElementsByTagName('img').length + ' ' + "
        "document.getElementsByTagName('base')[0].getAttribute('target')",
        answer);
    const std::string site = server.URL("");
    // Each page's title is a heading; a link without text shows its address; links open in
    // the frame beside the list.
    EXPECT_EQ(UTF16ToUTF8(answer), "First link " + site + "/one.html\n" + site + "/two.html " + site +
                                       "/two.html\n&lt;img src=x onerror=alert(1)&gt; " + site + "/three.html\n" +
                                       "Four " + site + "/four.html\n2 0 main");
    answer.clear();
    GetDocumentScripting().ResolveJavaScriptURL(*list, "document.body.innerText || document.body.textContent", answer);
    EXPECT_NE(UTF16ToUTF8(answer).find("Script (javascript:"), std::string::npos) << UTF16ToUTF8(answer);
    EXPECT_NE(UTF16ToUTF8(answer).find("Site <b>"), std::string::npos) << UTF16ToUTF8(answer);
}

// View > Cache Contents shows the cache's page in a window of its own.
TEST_F(BuiltInPagesTest, CacheContentsOpensTheCachePageInAWindowOfItsOwn) {
    OpenWindow("about:blank");
    LCommander::GetTopCommander()->ProcessCommand(cmd_AppCacheContents, nullptr);
    BrowserArea* shown = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (LWindow* window : LWindow::GetWindowList())
            if (auto* browser = dynamic_cast<BrowserWindow*>(window); browser && browser->GetCurrentTab() != mTab) {
                Document* page = browser->GetCurrentTab() ? browser->GetCurrentTab()->GetDocument() : nullptr;
                if (page && page->IsLoadComplete() && page->GetURL() && std::string(page->GetURL()) == "about:cache")
                    shown = browser->GetCurrentTab();
            }
        return shown != nullptr;
    }));
    mTab = shown;
    EXPECT_NE(Ask("document.forms.length"), "0") << "not the cache page's form";
    ASSERT_NE(shown->GetName(), nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown->GetName())), u"Tolm-CacheBrowser");
}

// History > Export History… writes the visits as a page, a heading per day, newest first,
// whatever the pages' titles hold written as text; the written page reads back as links.
TEST_F(BuiltInPagesTest, ExportHistoryWritesThePageOfTheVisitsByDay) {
    GlobalHistory::RemoveAll();
    const SInt64 now = GetDateTime64();
    GlobalHistory::Add("http://a.test/old?x=1&y=2", u"Yesterday's", now - 86400, false);
    GlobalHistory::Add("http://b.test/", u"<script>document.title='run'</script>B & co", now - 60, false);
    GlobalHistory::Add("http://c.test/\"onmouseover=x", u"", now, false);
    SaveAsChooser chooser(mProfile.GetPath(), "history.html");
    LCommander::GetTopCommander()->ProcessCommand(cmd_AppExportHistory, nullptr);
    EXPECT_EQ(chooser.suggested, "History.html");
    std::ifstream file(mProfile.GetPath() + "/history.html");
    ASSERT_TRUE(file.good()) << "nothing written";
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().find("<script>"), std::string::npos) << text.str();
    GlobalHistory::RemoveAll();

    OpenWindow("about:blank");
    mTab->Open(CURL(("file://" + mProfile.GetPath() + "/history.html").c_str()));
    ASSERT_TRUE(WaitFor(
        [&] { return mTab->GetDocument()->GetTitle() == u"History" && mTab->GetDocument()->IsLoadComplete(); }));
    EXPECT_EQ(Ask("document.getElementsByTagName('h3').length"), "2");
    EXPECT_EQ(Ask(kLinks), "http://c.test/%22onmouseover=x\nhttp://b.test/\nhttp://a.test/old?x=1&y=2\n");
    EXPECT_EQ(Ask("document.links[1].innerHTML"), "&lt;script&gt;document.title='run'&lt;/script&gt;B &amp; co");
}

// A Ctrl-click on an address written as plain text opens it as a Ctrl-click on a link does,
// in a new window; the same click beside it opens nothing.
TEST_F(BuiltInPagesTest, ACtrlClickOnAnAddressWrittenAsTextOpensIt) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/next.html", "<html><head><title>Next</title></head><body>next</body></html>"}});
    const std::string next = server.URL("/next.html");
    LoopbackPageServer pages(std::map<std::string, std::string>{
        {"/page.html",
         "<html><head><title>Text</title></head><body style='margin:0'>"
         "<p style='margin:0; font-size:20px; line-height:30px'>" + next + " and more words</p>"
         "<p style='margin:0; font-size:20px; line-height:30px'>plain words only here</p></body></html>"}});
    OpenWindow("about:blank");
    ASSERT_TRUE(Show(pages.URL("/page.html")));
    BrowserWindow* window = dynamic_cast<BrowserWindow*>(mTab->GetWindow());
    ASSERT_NE(window, nullptr);
    Rect frame{};
    mTab->CalcPortFrameRect(frame);
    auto click = [&](SInt32 v) {
        mDisplay->PostClick(window->GetDisplayWindow(), Point{SInt32(frame.top + v), SInt32(frame.left + 30)},
                            kCmdKeyMask | kControlKeyMask, 1);
    };
    click(45);  // on the second line: no address there
    ASSERT_TRUE(WaitFor([&] { return mDisplay->PendingEvents() == 0; }));
    click(15);
    Document* opened = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (LWindow* other : LWindow::GetWindowList())
            if (auto* browser = dynamic_cast<BrowserWindow*>(other); browser && browser != window) {
                Document* page = browser->GetCurrentTab() ? browser->GetCurrentTab()->GetDocument() : nullptr;
                if (page && page->IsLoadComplete() && page->GetTitle() == u"Next") opened = page;
            }
        return opened != nullptr;
    }));
    EXPECT_EQ(std::string(opened->GetURL()), next);
    EXPECT_EQ(UTF16ToUTF8(mTab->GetDocument()->GetTitle()), "Text");
    EXPECT_EQ(server.Requests().size(), 1u) << "the click beside the address opened something";
}

}  // namespace
