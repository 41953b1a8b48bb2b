// A news feed opened as a page shows in the reader page, not as XML: its title and entries as
// text (markup in them is shown, never run), with live links only to web addresses. The reader
// is a page of the feed's own site: another site's page cannot read it or drive it.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <vector>
#include <string>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/XvfbBrowser.h"

namespace {

// An RSS feed whose texts carry markup, a script and a javascript: link.
constexpr const char* kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<rss version=\"2.0\"><channel><title>Loopback &lt;b&gt;News&lt;/b&gt;</title>"
    "<link>http://127.0.0.1/</link>"
    "<item><title>First story</title><link>http://127.0.0.1/first.html</link>"
    "<description>&lt;script&gt;document.title='run'&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"
    "</description></item>"
    "<item><title>Second story</title><link>javascript:document.title='clicked'</link>"
    "<description><![CDATA[<b>bold</b> words]]></description></item>"
    "</channel></rss>";

class FeedReaderTest : public ProgramInProcessTest {
protected:
    std::string Ask(BrowserArea& inTab, const std::string& inScript) {
        bool answered = false;
        return UTF16ToUTF8(inTab.RunScript(inScript, nullptr, answered));
    }
    BrowserArea* OpenTab(const std::string& inURL) {
        BrowserWindow* window = BrowserWindow::Open(CURL("about:blank"), true);
        if (window == nullptr) return nullptr;
        window->Select();
        BrowserArea* tab = window->GetCurrentTab();
        if (!WaitFor([&] { return tab->GetDocument() && tab->GetDocument()->IsLoadComplete(); })) return nullptr;
        tab->Open(CURL(inURL.c_str()));
        return tab;
    }
};

TEST_F(FeedReaderTest, AFeedShowsInTheReaderAsTextWithOnlyWebLinksLive) {
    LoopbackPageServer server(std::map<std::string, std::string>{{"/news.xml", kFeed}});
    server.SetType("/news.xml", "application/rss+xml");
    BrowserArea* tab = OpenTab(server.URL("/news.xml"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        Document* page = tab->GetDocument();
        return page != nullptr && page->IsLoadComplete() &&
               Ask(*tab, "document.getElementsByTagName('h2').length") == "2";
    })) << Ask(*tab, "document.body ? document.body.innerHTML : 'no body'");
    // The reader page, not the XML: the feed's title heads it, as text.
    EXPECT_EQ(Ask(*tab, "document.title"), "Loopback <b>News</b>");
    EXPECT_EQ(Ask(*tab, "document.getElementsByTagName('h1')[0].firstChild.firstChild.nodeValue"),
              "Loopback <b>News</b>");
    EXPECT_EQ(Ask(*tab, "document.getElementsByTagName('b').length"), "0");
    EXPECT_EQ(Ask(*tab, "document.getElementsByTagName('img').length"), "0");
    EXPECT_EQ(Ask(*tab, "document.getElementsByTagName('script').length"), "1");  // the reader's own
    // The entries' texts as they were written, markup and all.
    EXPECT_EQ(Ask(*tab, "document.getElementsByTagName('div')[2].firstChild.nodeValue"),
              "<script>document.title='run'</script><img src=x onerror=alert(1)>");
    // Web links are live; the javascript: one is text only.
    EXPECT_EQ(Ask(*tab, "var l=document.links, t=''; for (var i=0;i<l.length;i++) t+=l[i].href+' '; t"),
              "http://127.0.0.1/ http://127.0.0.1/first.html ");
    EXPECT_EQ(Ask(*tab, "document.getElementsByTagName('h2')[1].firstChild.nodeValue"), "Second story");
}

TEST_F(FeedReaderTest, AFeedAddressOpensTheFeedInTheReader) {
    // Served as plain XML under a name that says nothing of feeds: the feed: address alone
    // makes it one.
    LoopbackPageServer server(std::map<std::string, std::string>{{"/data", kFeed}});
    server.SetType("/data", "text/xml");
    const std::string http = server.URL("/data");
    const std::string rest = http.substr(std::string("http:").size());  // "//127.0.0.1:port/data"
    for (const std::string& address : {"feed:" + rest, "feed:" + http, "FEED:" + http}) {
        SCOPED_TRACE(address);
        BrowserArea* tab = OpenTab(address);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            Document* page = tab->GetDocument();
            return page != nullptr && page->IsLoadComplete() &&
                   Ask(*tab, "document.getElementsByTagName('h2').length") == "2";
        })) << Ask(*tab, "location.href + ' ' + (document.body ? document.body.innerHTML : 'no body')");
        EXPECT_EQ(Ask(*tab, "document.title"), "Loopback <b>News</b>");
        // The page's address is the feed's, written as the program writes feed addresses.
        EXPECT_EQ(Ask(*tab, "location.href"), "feed:" + rest);
    }
}

TEST_F(FeedReaderTest, AFeedThePageAnnouncesOpensInTheReaderWhateverItsType) {
    // Served as plain text, the feed would show as text; its page's feed item opens it as a
    // feed: address, which the reader shows.
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/data", kFeed},
        {"/page.html", "<html><head><title>Site</title>"
                       "<link rel=alternate type='application/rss+xml' title='News' href='/data'></head>"
                       "<body>site</body></html>"}});
    server.SetType("/data", "text/plain");
    BrowserArea* tab = OpenTab(server.URL("/page.html"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        Document* page = tab->GetDocument();
        return page != nullptr && page->IsLoadComplete() && page->HasRSSFeeds();
    }));
    tab->GetDocument()->OpenRSSFeed(1, false, false, false);
    ASSERT_TRUE(WaitFor([&] {
        Document* page = tab->GetDocument();
        return page != nullptr && page->IsLoadComplete() &&
               Ask(*tab, "document.getElementsByTagName('h2').length") == "2";
    })) << Ask(*tab, "location.href + ' ' + (document.body ? document.body.innerHTML : 'no body')");
    const std::string http = server.URL("/data");
    EXPECT_EQ(Ask(*tab, "location.href"), "feed:" + http.substr(5));
}

TEST_F(FeedReaderTest, AFeedAddressReachesNoLocalFileOrBuiltInPageFromANetworkPage) {
    // A file only the user's own pages may read, and the cache page, framed and opened by a
    // page from the network through feed: addresses.
    const std::string secret = mProfile.GetPath() + "/secret.xml";
    std::ofstream(secret) << "<?xml version=\"1.0\"?><rss><channel><title>SECRET-FEED-TEXT</title>"
                             "<item><title>SECRET-ITEM</title></item></channel></rss>";
    const std::string page = "<html><head><title>Hostile</title></head><body>"
                             "<iframe name=a src='feed:file://" + secret + "'></iframe>"
                             "<iframe name=b src='feed:about:cache'></iframe>"
                             "<iframe name=c src='feed:http:file://" + secret + "'></iframe></body></html>";
    LoopbackPageServer hostile(std::map<std::string, std::string>{{"/evil.html", page}});
    BrowserArea* tab = OpenTab(hostile.URL("/evil.html"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        Document* top = tab->GetDocument();
        if (top == nullptr || !top->IsLoadComplete() || top->IsBusy() || top->GetChildDocuments().size() != 3)
            return false;
        for (Document* frame : top->GetChildDocuments())
            if (!frame->IsLoadComplete()) return false;
        return true;
    }));
    // Nothing of the file or of the cache page is in any frame, nor readable by the page.
    for (Document* frame : tab->GetDocument()->GetChildDocuments()) {
        const std::string text = frame->GetAllText();
        SCOPED_TRACE(frame->GetURL() ? frame->GetURL() : "(no address)");
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        EXPECT_EQ(UTF16ToUTF8(frame->GetTitle()).find("SECRET"), std::string::npos);
        CURL& shown = frame->GetDocumentURL();
        EXPECT_NE(shown.GetSchemeType(), kURLFile);
    }
    for (const char* name : {"a", "b", "c"}) {
        const std::string read = Ask(*tab, std::string("var r='none'; try { r = frames['") + name +
                                               "'].document.body.innerHTML; } catch (e) { r = 'refused'; } r");
        EXPECT_EQ(read.find("SECRET"), std::string::npos) << name << ": " << read;
    }
}

TEST_F(FeedReaderTest, AnotherSitesPageCannotReadOrDriveTheReader) {
    LoopbackPageServer feedSite(std::map<std::string, std::string>{{"/news.xml", kFeed}});
    feedSite.SetType("/news.xml", "application/rss+xml");
    // The other site frames the reader and tries to read its text and to run its function.
    LoopbackPageServer other(std::map<std::string, std::string>{{"/spy.html",
                               "<html><body><iframe name=f src='" + feedSite.URL("/news.xml") +
                                   "'></iframe></body></html>"}});
    BrowserArea* tab = OpenTab(other.URL("/spy.html"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        Document* page = tab->GetDocument();
        if (page == nullptr || !page->IsLoadComplete() || page->IsBusy()) return false;
        // The framed reader has run: it asked for the feed a second time.
        int asked = 0;
        for (const std::string& request : feedSite.Requests()) asked += request.rfind("GET /news.xml", 0) == 0;
        return asked >= 2;
    }));
    const std::string read =
        Ask(*tab, "var r='none'; try { r = frames['f'].document.body.innerHTML; } catch (e) { r = 'refused'; } r");
    EXPECT_TRUE(read == "refused" || read.empty() || read == "undefined") << read;
    EXPECT_EQ(read.find("First story"), std::string::npos);
    const std::string drove =
        Ask(*tab, "var r='none'; try { frames['f'].show(); r='ran'; } catch (e) { r = 'refused'; } r");
    EXPECT_NE(drove, "ran");
}

}  // namespace
