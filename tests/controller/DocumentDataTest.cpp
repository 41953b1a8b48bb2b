// What the document makes of a response: accepted for parsing or handed to the download
// manager by its media type, and the content type and charset set by sources of rank.

#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentSetup.h"
#include "document/controller/InternalHTML.h"
#include "platform/framework/LStream.h"
#include "document/tree/NodeLayoutBox.h"
#include "net/url/URLServices.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"
#include "net/load/DownloadMessages.h"
#include "net/load/NetworkError.h"
#include "tests/controller/DocumentTestSupport.h"
#include <string>
#include <vector>
#include "foundation/settings/Preferences.h"
#include "foundation/StringList.h"
#include "net/load/Prefetch.h"

// Plays the loading side by hand: the tests send a Document the download messages or call its
// setters, then look at what it answered, kept or passed on. Calls to the outside gather in
// mServices.mCalls and notices to the page view in mView's trace, so tests that check the calls
// clear them first. Answers mostly come back through the message's own parameter, which the page
// writes to. Settings and hooks are static and outlive a test, so the tests that change them
// restore or clear them at the end.
TEST_F(DocumentTest, ResponsesAreParsedOrDownloadedByTheirType) {
    struct Case {
        const char* type;
        const char* url;
        bool attachment;
        const char* sample;
        bool parsed;
    };
    const Case cases[] = {
        {"text/html", "http://site.test/page.html", false, "", true},
        {"text/html; charset=utf-8", "http://site.test/page", false, "", true},
        {"application/xhtml+xml", "http://site.test/page.xhtml", false, "", true},
        {"text/xml", "http://site.test/data.xml", false, "", true},
        {"text/css", "http://site.test/style.css", false, "", true},
        {"application/x-javascript", "http://site.test/code.js", false, "", true},
        {"text/plain", "http://site.test/notes.txt", false, "", true},
        // A text type on a file whose name says the program cannot show it.
        {"text/plain", "http://site.test/archive.zip", false, "", false},
        {"application/octet-stream", "http://site.test/setup.bin", false, "", false},
        {"application/pdf", "http://site.test/paper.pdf", false, "", false},
        {"text/html", "http://site.test/page.html", true, "", false},  // asked for as a download
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.url);
        // The services are shared by the rows, and the count below must cover this row alone.
        mServices.mCalls.clear();
        Document page(&mView, nullptr);
        CURL shown("http://site.test/from.html");
        // The page already shows an address, which the download call must name as the place the
        // link came from.
        page.SetNewURL(shown);
        CURL url(c.url);
        DownloadAcceptQuery query;
        query.contentType = c.type;
        query.sample = c.sample;
        query.url = &url;
        // Set to true so that the false expected after a download can only come from the page's
        // handling.
        query.useCache = true;
        query.attachment = c.attachment;
        page.ListenToMessage(msg_DownloadAccept, &query);
        // An unchanged listener means the page keeps the data and parses it; a changed one means
        // the response went elsewhere.
        EXPECT_EQ(!query.listenerChanged, c.parsed);
        // The answer is true in both outcomes: handing a response to the download manager is not a
        // refusal.
        EXPECT_TRUE(query.answer);
        if (c.parsed) {
            EXPECT_TRUE(mServices.mCalls.empty());
        } else {
            // Stops the test here if nothing was recorded, as the next line reads the first entry.
            ASSERT_EQ(mServices.mCalls.size(), 1u);
            EXPECT_EQ(mServices.mCalls[0], std::string("Download ") + c.url + " from http://site.test/from.html");
            EXPECT_FALSE(query.useCache);  // the download manager took it over
        }
    }
}

TEST_F(DocumentTest, AnImageResponseBecomesAPageThatShowsTheImage) {
    mServices.mCalls.clear();
    Document page(&mView, nullptr);
    // The address holds an ampersand and quotes, the characters that need escaping inside the
    // attribute.
    CURL url("http://site.test/picture.png?a=1&b=\"2\"");
    DownloadAcceptQuery query;
    query.contentType = "image/png";
    query.url = &url;
    query.useCache = true;
    page.ListenToMessage(msg_DownloadAccept, &query);
    EXPECT_TRUE(query.listenerChanged);  // the response itself is not parsed
    EXPECT_TRUE(mServices.mCalls.empty()) << "not handed to the download manager";
    // The wrapper is built here from the same address, not taken from the page, so the text check
    // covers InternalHTML alone.
    std::unique_ptr<LStream> wrapper = InternalHTML::ImageFile(url);
    ASSERT_NE(wrapper, nullptr);
    // The string gets its full length first, because ReadData writes straight into its buffer.
    std::string text(size_t(wrapper->GetLength()), '\0');
    wrapper->ReadData(text.data(), SInt64(text.size()));
    // The URL is written as an attribute value that cannot end early.
    EXPECT_NE(
        text.find(
            "<img id='i' class='l' onclick='c(this)' src=\"http://site.test/picture.png?a=1&amp;b=&quot;2&quot;\">"),
        std::string::npos)
        << text;
}

// A feed is neither parsed as it comes nor downloaded, so both signs are needed: the listener
// changed, yet no download call was recorded.
TEST_F(DocumentTest, AFeedResponseBecomesTheReaderPage) {
    for (const char* type : {"application/rss+xml", "application/atom+xml"}) {
        SCOPED_TRACE(type);
        mServices.mCalls.clear();
        Document page(&mView, nullptr);
        CURL url("http://site.test/feed");
        DownloadAcceptQuery query;
        query.contentType = type;
        query.sample = "<rss version=\"2.0\">";
        query.url = &url;
        query.useCache = true;
        page.ListenToMessage(msg_DownloadAccept, &query);
        EXPECT_TRUE(query.listenerChanged);  // not parsed as XML: the reader reads it again
        EXPECT_TRUE(mServices.mCalls.empty()) << "not handed to the download manager";
    }
}

// The ranks rise from document to header to script. A type that is accepted also changes the
// element list's tag type, even after the file has started, as the move from XHTML to XML shows.
TEST_F(DocumentTest, ContentTypeRanksDecideTheMarkupKind) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.xhtml");
    page.StartFile(&url);
    page.SetContentType("application/xhtml+xml", kRankHeader);
    EXPECT_TRUE(page.IsServedAsXHTML());
    EXPECT_EQ(page.GetElementList()->GetTagType(), kElementTypeXHTML);
    page.SetContentType("text/html", kRankDocument);  // a lower rank is refused
    EXPECT_STREQ(page.GetContentType(), "application/xhtml+xml");
    page.SetContentType("text/xml", kRankScript);
    EXPECT_EQ(page.GetElementList()->GetTagType(), kElementTypeXML);
    page.Stop(true);
}

// SetCharset's result says whether the name is acceptable, not whether it took effect: big5 from a
// meta element returns true although the header's koi8-r stays.
TEST_F(DocumentTest, CharsetRanksDecideWhichDeclarationHolds) {
    struct Step {
        const char* name;
        SInt8 rank;
        bool accepted;
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
        // Null means that no step left a charset behind.
        const char* result;
    };
    // Only a strictly higher rank replaces the name held. Names are cleaned first: quotes, outer
    // blanks and whatever follows a semicolon are cut off. The words for no charset and for UCS-2
    // are matched in either case.
    const std::vector<Case> cases = {
        {"the header beats a meta element", {{"koi8-r", kRankHeader, true}, {"big5", kRankDocument, true}}, "koi8-r"},
        {"a meta element gives way to the header",
         {{"big5", kRankDocument, true}, {"koi8-r", kRankHeader, true}},
         "koi8-r"},
        {"a script beats both",
         {{"big5", kRankDocument, true}, {"koi8-r", kRankHeader, true}, {"shift_jis", kRankScript, true}},
         "shift_jis"},
        {"equal ranks keep the first", {{"koi8-r", kRankHeader, true}, {"big5", kRankHeader, true}}, "koi8-r"},
        {"quotes, blanks and parameters go", {{"  \"iso-8859-2\" ; format=flowed", kRankHeader, true}}, "iso-8859-2"},
        {"single quotes and trailing blanks", {{"'utf-8'  ", kRankHeader, true}}, "utf-8"},
        {"none is refused", {{"koi8-r", kRankDocument, true}, {"NONE", kRankHeader, false}}, "koi8-r"},
        {"an equals sign is refused", {{"charset=utf-8", kRankHeader, false}}, nullptr},
        {"a page cannot declare itself UCS-2",
         {{"ucs-2", kRankDocument, false}, {"UCS2", kRankDocument, false}},
         nullptr},
        {"a script can", {{"ucs-2", kRankScript, true}}, "ucs-2"},
        {"an empty name changes nothing", {{"koi8-r", kRankDocument, true}, {"", kRankScript, true}}, "koi8-r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Document page(&mView, nullptr);
        for (const Step& step : c.steps) EXPECT_EQ(page.SetCharset(step.name, step.rank), step.accepted) << step.name;
        if (c.result != nullptr) {
            EXPECT_STREQ(page.GetCharset(), c.result);
        } else {
            // Rank 0 is the state before a declaration has been taken, so the refused names left
            // no trace.
            EXPECT_EQ(page.GetCharsetRank(), 0);
        }
    }
}

// A declaration is still reported as accepted while the user's choice is on, but neither the name
// nor the rank changes. The script rank is used because it beats the other two.
TEST_F(DocumentTest, TheUsersEncodingBeatsEveryDeclaration) {
    mView.mEncoding = 0;
    Document page(&mView, nullptr);
    page.SetUserChosenEncoding(true);
    EXPECT_TRUE(page.SetCharset("koi8-r", kRankScript));
    EXPECT_EQ(page.GetCharsetRank(), 0);
    EXPECT_STREQ(page.GetCharset(), UnicodeText::PrefsToEncoding(UnicodeText::sDefaultEncoding));
}

TEST_F(DocumentTest, StatusAndSecureStateGoToThePageView) {
    Document page(&mView, nullptr);
    long secure = 1;
    page.ListenToMessage(msg_DownloadSecure, &secure);
    // The message parameter is not const, hence the cast; the page may only read the text, as it
    // is a literal.
    page.ListenToMessage(msg_DownloadStatusText, const_cast<char*>("Reading"));
    // A rate of -1 is shown as the word "stalled".
    long stalled = -1;
    page.ListenToMessage(msg_DownloadRate, &stalled);
    DownloadProgress progress;
    // 20480 / 1024 is 20 and 40960 / 1024 is 40, which gives "20/40 KB".
    progress.bytesDone = 20480;  // above 10 KB the sizes are counted in KB
    progress.total = 40960;
    page.ListenToMessage(msg_DownloadProgress, &progress);
    EXPECT_EQ(mView.Trace(),
              "40001, 40002 1, 40005 \"Reading\", 40005 \"stalled\", 40005 \"Receiving data: 20/40 KB\"");
    EXPECT_TRUE(page.IsSecure());
    // The page answers by writing its own address into the variable.
    void* asker = nullptr;
    page.ListenToMessage(msg_DownloadAskingDocument, &asker);
    EXPECT_EQ(asker, &page);
}

TEST_F(DocumentTest, MovingBetweenSecureAndPlainPagesAlertsOnlyWithTheWarningOn) {
    struct Case {
        bool warning;
        std::vector<long> states;  // the secure states the page's downloads report, in turn
        const char* alerts;
    };
    // An alert comes on a change of state, not on each report. The states 1, 1, 0, 0 after a plain
    // start give one alert on the first 1 and one on the first 0.
    const Case cases[] = {
        {true, {1}, "Alert 184"},
        {true, {1, 0}, "Alert 184, Alert 207"},
        {true, {1, 1, 0, 0}, "Alert 184, Alert 207"},  // no alert while the state stays
        {true, {0}, ""},                               // a plain page after a plain page
        {false, {1, 0}, ""},
    };
    const UInt8 saved = Preferences::sSecureSSL;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.warning) + " " + std::to_string(c.states.size()));
        Preferences::sSecureSSL = c.warning;
        mServices.mCalls.clear();
        // The view outlives each row's page, so the secure state left by one row must not count as
        // the starting state of the next.
        mView.mSecure = false;
        Document page(&mView, nullptr);
        for (long state : c.states) page.ListenToMessage(msg_DownloadSecure, &state);
        std::string alerts;
        // The calls are joined whole, so an extra call or a wrong order also fails the row.
        for (const std::string& call : mServices.mCalls) alerts += (alerts.empty() ? "" : ", ") + call;
        EXPECT_EQ(alerts, c.alerts);
    }
    Preferences::sSecureSSL = saved;
}

TEST_F(DocumentTest, ThePageKeepsTheLatestCertificateChainForTheViewer) {
    // Static, so the hook below can write to them without capturing.
    static SInt32 shownCount;
    static std::string shownTexts;
    Document::sOpenCertificateWindow = [](SInt32 count, const StringList& texts) {
        shownCount = count;
        shownTexts.clear();
        // The list counts from 1, and a null text becomes "-" because a string cannot be built
        // from null.
        for (UInt16 i = 1; i <= texts.Count(); ++i) shownTexts += std::string(texts.Get(i) ? texts.Get(i) : "-") + ";";
    };
    Document page(&mView, nullptr);
    page.OpenCertificate();
    EXPECT_EQ(shownCount, 0) << "no viewer without a chain";

    // Follows the order of a connection: the page is first asked whether it wants a chain and
    // answers 1, then the chain arrives.
    auto deliver = [&](SInt32 count, std::vector<const char*> texts) {
        long wanted = 0;
        page.ListenToMessage(msg_DownloadWantChain, &wanted);
        EXPECT_EQ(wanted, 1);
        DownloadSSLChain chain;
        chain.count = count;
        for (const char* text : texts) chain.texts.Add(text);
        page.ListenToMessage(msg_DownloadChain, &chain);
    };
    deliver(1, {"TLS_AES_128_GCM_SHA256", "old"});
    // The second chain replaces the first as a whole. The count is 2 for leaf and root, while the
    // list holds three texts because the cipher suite's name comes first.
    deliver(2, {"TLS_AES_256_GCM_SHA384", "leaf", "root"});
    page.OpenCertificate();
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(shownTexts, "TLS_AES_256_GCM_SHA384;leaf;root;");

    // A new connection that brings no chain leaves none behind.
    long wanted = 0;
    page.ListenToMessage(msg_DownloadWantChain, &wanted);
    // No chain delivered here has this count, so a viewer call would show.
    shownCount = -1;
    page.OpenCertificate();
    EXPECT_EQ(shownCount, -1);
    // The hook is static and would otherwise still be called by pages of later tests.
    Document::sOpenCertificateWindow = nullptr;
}

// Prefetchers are made as links are taken, and the turn goes on across changes of the settings:
// links 1 to 4 go to 0, 1, 2 and 0, and link 5 to 1.
TEST_F(DocumentTest, LinksGoToThreePrefetchersInTurnByTheSettings) {
    const UInt8 saved[] = {Preferences::sPrefetch, Preferences::sSecureLinkPrefetch, Preferences::sOfflineMode};
    Preferences::sPrefetch = 1;
    Preferences::sSecureLinkPrefetch = 1;
    Preferences::sOfflineMode = 0;
    Document page(&mView, nullptr);
    page.PrefetchAdd("http://site.test/unmarked.html", false);  // only marked links while so set
    page.PrefetchAdd("https://site.test/secure.html", true);    // only http:
    // Both links were turned down, so not even the first prefetcher was made.
    EXPECT_EQ(page.GetPrefetcher(0), nullptr);
    // The second address has its scheme in capitals and must still count as http.
    for (const char* url :
         {"http://site.test/1.html", "HTTP://site.test/2.html", "http://site.test/3.html", "http://site.test/4.html"})
        page.PrefetchAdd(url, true);
    // The third prefetcher is made last, so the two before it exist as well once this holds.
    ASSERT_NE(page.GetPrefetcher(2), nullptr);
    EXPECT_EQ(page.GetPrefetcher(0)->CountWaiting(), 2) << "the fourth link goes to the first again";
    EXPECT_EQ(page.GetPrefetcher(1)->CountWaiting(), 1);
    // The page's data is not coming (any more): links the parse reaches now are fetched at once.
    EXPECT_TRUE(page.GetPrefetcher(0)->IsIdling());
    Preferences::sSecureLinkPrefetch = 0;
    page.PrefetchAdd("http://site.test/5.html", false);
    // With the setting off the unmarked link is taken too, and joins link 2.
    EXPECT_EQ(page.GetPrefetcher(1)->CountWaiting(), 2);
    Preferences::sOfflineMode = 1;
    page.PrefetchAdd("http://site.test/6.html", true);
    // Link 6 would have been this prefetcher's second; the count stays at 1 because the program is
    // offline.
    EXPECT_EQ(page.GetPrefetcher(2)->CountWaiting(), 1);
    // Stopping the page ends its prefetchers.
    page.Stop(true);
    EXPECT_EQ(page.GetPrefetcher(0), nullptr);
    Preferences::sPrefetch = saved[0];
    Preferences::sSecureLinkPrefetch = saved[1];
    Preferences::sOfflineMode = saved[2];
}

// Initialize fills the tag lookup and installs the error reporter and the box maker; Finalize must
// take back all three, since they are shared by the whole program.
TEST_F(DocumentTest, SetUpGivesTheURLCodeTheMarkupVocabulary) {
    DocumentSetup::Initialize();
    // The name is given in capitals, so the lookup must accept them.
    EXPECT_TRUE(GetURLServices().IsMarkupTagName("TABLE"));
    EXPECT_FALSE(GetURLServices().IsMarkupTagName("nosuchtag"));
    EXPECT_NE(Document::sNetworkError, nullptr);
    EXPECT_NE(GetLayoutBoxMaker(), nullptr) << "elements get layout's boxes";
    DocumentSetup::Finalize();
    EXPECT_FALSE(GetURLServices().IsMarkupTagName("table"));
    EXPECT_EQ(Document::sNetworkError, nullptr);
    EXPECT_EQ(GetLayoutBoxMaker(), nullptr);
}

// The error of the load that brings the next page (a refused connection, followed by its error
// page) waits for the idle time that shows it, though the error page replaces the page; the report
// of a page being replaced is dropped with it.
TEST_F(DocumentTest, ALoadsNetworkErrorOutlivesThePageItsErrorPageReplaces) {
    // The test's own reporter stands in for the shared one, so its waiting reports can be counted.
    NetworkError reporter;
    NetworkError* const saved = Document::sNetworkError;
    Document::sNetworkError = &reporter;
    Document page(&mView, nullptr);
    CURL shown("http://site.test/from.html");
    page.StartFile(&shown);
    const EventRecord idle{};

    // Marks the start of the next load, so the error that follows belongs to that load and not to
    // the page still shown.
    page.ListenToMessage(msg_DownloadQueued, nullptr);
    DownloadNetworkError refused;
    refused.code = -3170;
    refused.host = "127.0.0.1";
    refused.kind = 1;
    page.ListenToMessage(msg_DownloadNetworkError, &refused);
    CURL errorPage("http://127.0.0.1:9/");
    // The error page's data begins and replaces the old page; the report must survive this step.
    page.ListenToMessage(msg_DownloadBeginData, &errorPage);
    // Idle time is when the page acts on what waits, so the count is read only after it.
    page.SpendTime(idle);
    EXPECT_STREQ(page.GetURL(), "http://127.0.0.1:9/");
    EXPECT_EQ(reporter.CountWaiting(), 1u) << "the refused connection's report went with the page it replaced";

    // Once its file started the report is the error page's own: the next page drops it.
    page.ListenToMessage(msg_DownloadQueued, nullptr);
    CURL next("http://site.test/next.html");
    // No new error came with this load. The report counted above is already with the reporter, so
    // it has to be withdrawn from there when the page changes.
    page.ListenToMessage(msg_DownloadBeginData, &next);
    page.SpendTime(idle);
    EXPECT_EQ(reporter.CountWaiting(), 0u);
    // The static pointer must let go of the local reporter before the test returns, or it would
    // dangle.
    Document::sNetworkError = saved;
}
