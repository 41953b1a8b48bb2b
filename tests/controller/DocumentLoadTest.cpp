// Pages loaded end to end: a local file through the scheduler, its download thread and the
// parser thread, with the messages the page view hears in their order; and the results of
// several download messages applied by one tick of the document.

#include "document/controller/DocumentMessages.h"
#include "document/controller/HistoryDocument.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleDump.h"
#include "document/style/StyleSheet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeText.h"
#include "foundation/UnicodeText.h"
#include "net/load/DownloadMessages.h"
#include "tests/controller/DocumentTestSupport.h"

TEST_F(DocumentTest, ALocalPageLoadTellsThePageViewInOrder) {
    const std::string url =
        MakeFile("page.html", "<html><head><title>T</title></head><body><p>Hello</p></body></html>");
    Document page(&mView, nullptr);
    CURL address(url.c_str());
    const std::string shown = address.GetURL();
    page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
    ASSERT_TRUE(PumpUntil([&] { return page.IsLoadComplete(); }));

    const std::vector<std::string> expected = {
        // The open stops what the page was doing and queues the request, which counts as a load.
        "40006", "40006", "40009 1",
        // The download starts: the view is told its history index and the default status is cleared.
        "UpdateHistory 0", "40004 \"\"", "40005 \"Reading the local file…\"",
        // The connection's secure state, once when it opens and once as the data begins.
        "40001", "40002 0", "40001", "40002 0",
        // The next tick starts the page: the old one goes, the new URL is shown, the encoding asked.
        "RemoveErrorDocument 0", "40000", "40007", "40008", "40009 1", "StartLoading " + shown, "40006",
        // The read is over: the status line no longer says it is reading.
        "40005 \"Loaded \u201Cpage.html\u201D\"",
        // The parse ends, then the load completes.
        "UpdateErrorReport", "FinishLoading", "40006", "40009 0"};
    std::string trace;
    for (const std::string& e : expected) trace += (trace.empty() ? "" : ", ") + e;
    EXPECT_EQ(mView.Trace(
                  {"4", "UpdateHistory", "UpdateErrorReport", "RemoveErrorDocument", "StartLoading", "FinishLoading"}),
              trace);
    EXPECT_EQ(TreeText(page.GetRootNode()), "THello");
    EXPECT_STREQ(page.GetDocumentURL().GetURL(), shown.c_str());
    EXPECT_FALSE(page.IsLoading());
    EXPECT_EQ(page.GetLoadCount(), 0);
}

TEST_F(DocumentTest, OneTickAppliesWhatSeveralDownloadMessagesLeft) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    // Data before the final URL waits in the pending stream.
    const std::string body = "<p>\xC1\xC2\xD2</p>";  // three Cyrillic letters in KOI8-R
    DownloadBuffer block{body.data(), long(body.size()), 0};
    page.ListenToMessage(msg_DownloadData, &block);
    page.ListenToMessage(msg_DownloadBeginData, &url);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    page.ListenToMessage(msg_DownloadCharset, const_cast<char*>("\"KOI8-R\""));
    page.ListenToMessage(msg_DownloadDefaultStyle, const_cast<char*>("  Big"));
    long end = 0;
    page.ListenToMessage(msg_DownloadEndData, &end);
    long status = 200;
    page.ListenToMessage(msg_DownloadGone, &status);
    EXPECT_EQ(page.GetDecoder(), nullptr);  // nothing happens before the tick

    Tick(page);
    EXPECT_STREQ(page.GetDocumentURL().GetURL(), "http://site.test/page.html");
    EXPECT_STREQ(page.GetContentType(), "text/html");
    EXPECT_EQ(page.GetContentTypeRank(), kRankHeader);
    EXPECT_STREQ(page.GetCharset(), "KOI8-R");
    EXPECT_EQ(ToU16String(page.GetPreferredStyleSheet()), u"Big");  // the header outlives the old page's removal
    ASSERT_TRUE(PumpUntil([&] { return page.IsLoadComplete(); }));
    EXPECT_EQ(TreeText(page.GetRootNode()), "\xD0\xB0\xD0\xB1\xD1\x80");  // а б р in UTF-8
}

TEST_F(DocumentTest, ALinkHeaderLoadsOnlyItsStyleSheetOnceTheParserRuns) {
    const std::string sheet = MakeFile("a.css", "p { color: green }");
    const std::string page1 = MakeFile("page.html", "<p>x</p>");
    Document page(&mView, nullptr);
    CURL url(page1.c_str());
    page.ListenToMessage(msg_DownloadBeginData, &url);
    page.ListenToMessage(msg_DownloadLink, const_cast<char*>("<a.css>; rel=\"stylesheet\", <next.html>; rel=next"));
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    const std::string body = "<p>x</p>";
    DownloadBuffer block{body.data(), long(body.size()), 0};
    page.ListenToMessage(msg_DownloadData, &block);
    long end = 0, status = 200;
    page.ListenToMessage(msg_DownloadEndData, &end);
    page.ListenToMessage(msg_DownloadGone, &status);
    ASSERT_TRUE(PumpUntil([&] { return page.IsLoadComplete() && page.CountPageStyleSheets() == 1; }));
    CURL expected(sheet.c_str());
    EXPECT_STREQ(page.GetPageStyleSheet(1)->GetParser()->GetURL(), expected.GetURL());
}

TEST_F(DocumentTest, ASiteWithoutPageStyleKeepsOnlyTheBuiltInSheets) {
    // The site settings switch page style off for one site.
    class NoPageStyle : public RecordingDocumentServices {
    public:
        void GetPreferences(const char* url, PrefsDisplay& display, PrefsEmbed& embed, PrefsScript& script,
                            PrefsNetwork& network, PrefsCookie& cookie, PrefsCompatibility& compatibility) override {
            DocumentServices::GetPreferences(url, display, embed, script, network, cookie, compatibility);
            if (url != nullptr && std::string(url).find("plain.test") != std::string::npos) display.mStyleSheets = 0;
        }
    } services;
    for (const char* site : {"http://styled.test/", "http://plain.test/"}) {
        SCOPED_TRACE(site);
        Document page(&mView, nullptr);
        CURL url(site);
        page.ListenToMessage(msg_DownloadBeginData, &url);
        page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
        const std::string body = "<p style=\"color: red\">x</p>";
        DownloadBuffer block{body.data(), long(body.size()), 0};
        page.ListenToMessage(msg_DownloadData, &block);
        long end = 0, status = 200;
        page.ListenToMessage(msg_DownloadEndData, &end);
        page.ListenToMessage(msg_DownloadGone, &status);
        ASSERT_TRUE(PumpUntil([&] { return page.IsLoadComplete(); }));
        const std::string style = DumpStyle(page.GetRootNode(), page.GetElementList());
        EXPECT_EQ(style.find("color: rgb(255, 0, 0)") != std::string::npos, std::string(site) == "http://styled.test/")
            << style;
        const size_t p = style.find("<p");
        ASSERT_NE(p, std::string::npos) << style;
        EXPECT_NE(style.substr(p, style.find('\n', p) - p).find("display: block"), std::string::npos)
            << "the built-in sheet still applies";
    }
}
