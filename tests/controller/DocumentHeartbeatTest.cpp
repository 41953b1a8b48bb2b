// The document's heartbeat: what the page's elements set on their document, layout
// scheduling (timed, forced and partial layouts) under a virtual clock, the load count
// across stops at every stage, and refreshes.

#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentRefresh.h"
#include "document/controller/HistoryDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/style/CSS2Parser.h"
#include "document/style/StyleDump.h"
#include "document/style/StyleSheet.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "net/load/DownloadMessages.h"
#include "platform/toolbox/Clock.h"
#include "tests/controller/DocumentTestSupport.h"
#include "tests/support/LoopbackTCP.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The first element of a tag in document order.
Node* FindTag(Node* root, int16_t tag) {
    NodeIterator walk(root, nullptr);
    for (Node* n = root; n != nullptr; n = walk.GetNext()) {
        if (n->IsElement() && n->GetTag() == tag) return n;
    }
    return nullptr;
}

// The style dump's line of the first element whose line starts so.
std::string StyleLine(const std::string& dump, const std::string& start) {
    const size_t at = dump.find(start);
    return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
}

}  // namespace

TEST_F(DocumentTest, APagesHeadElementsSetTitleBaseRefreshAndSheets) {
    const std::string sheet = MakeFile("linked.css", "p { text-indent: 7px }");
    const std::string url =
        MakeFile("page.html",
                 "<html><head><title>  My \n  page </title><base href=\"http://example.test/dir/\" target=side>"
                 "<meta http-equiv=refresh content=\"5; url=next.html\">"
                 "<style>p { color: green }</style><link rel=stylesheet href=\"" +
                     sheet +
                     "\">"
                     "</head><body><p>x</p></body></html>");
    Document page(&mView, nullptr);
    CURL address(url.c_str());
    page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
    ASSERT_TRUE(PumpUntil([&] { return page.IsLoadComplete(); }));

    EXPECT_EQ(page.GetTitle(), u"My page");
    EXPECT_STREQ(page.GetBaseURL(), "http://example.test/dir/");
    EXPECT_EQ(ToU16String(page.GetBaseTarget()), u"side");
    // The refresh goes on from the page's own URL, and counts from the end of the load.
    RefreshTimeout* refresh = page.GetRefreshTimer();
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->IsReload());
    EXPECT_EQ(std::string(refresh->GetURLText()), CURL(address.GetURL(), "next.html").GetURL());
    EXPECT_EQ(refresh->GetInterval(), 5u * 60);
    EXPECT_TRUE(refresh->IsIdling());
    // The style element's sheet, then the linked one, in source order; both apply to the page.
    ASSERT_EQ(page.CountPageStyleSheets(), 2);
    EXPECT_STREQ(page.GetPageStyleSheet(2)->GetParser()->GetURL(), CURL(sheet.c_str()).GetURL());
    const std::string p = StyleLine(DumpStyle(page.GetRootNode(), page.GetElementList()), "<p>");
    EXPECT_NE(p.find("color: rgb(0, 128, 0)"), std::string::npos) << p;
    EXPECT_NE(p.find("text-indent: 7px"), std::string::npos) << p;
    // The load completed after the layout that followed the sheets.
    const std::string trace = mView.Trace({"Refresh", "FinishLoading"});
    EXPECT_EQ(trace.substr(trace.rfind("Refresh")), "Refresh, FinishLoading") << trace;
    SInt32 width = 0, height = 0;
    page.GetDocumentSize(width, height);
    EXPECT_GT(height, 0);
}

TEST_F(DocumentTest, RefreshValuesAndHeadersScheduleTheRightTimer) {
    struct Case {
        const char* value;
        const char* fallback;  // a meta element's url attribute
        const char* target;    // relative to the page; "" a reload; null no timer
        UInt32 seconds;
    };
    const Case cases[] = {
        {"5;url=next.html", nullptr, "next.html", 5},
        {"5; url='next.html'", nullptr, "next.html", 5},
        {"5 ; href = \"next.html\"", nullptr, "next.html", 5},
        {"0", nullptr, nullptr, 0},                               // nothing to do
        {"3", nullptr, "", 3},                                    // reloads
        {"0; url=page.html", nullptr, "", 1},                     // itself without delay: waits a second, no spin
        {"2; url=page.html#part", nullptr, "page.html#part", 2},  // a fragment move, not a reload
        {"4", "other.html", "other.html", 4},
        {"999999999999", nullptr, "", 24 * 60 * 60},  // clamped, no wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Document page(&mView, nullptr);
        CURL url("http://site.test/dir/page.html");
        page.ListenToMessage(msg_DownloadBeginData, &url);
        page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
        Tick(page);
        ASSERT_TRUE(page.IsLoading());
        UniChar* value = UnicodeText::NewUniCharStringFromUTF8(c.value, long(std::strlen(c.value)));
        page.SetHTTPRefresh(value, c.fallback);
        UnicodeText::FreeUniCharString(value);
        RefreshTimeout* timer = page.GetRefreshTimer();
        if (c.target == nullptr) {
            EXPECT_EQ(timer, nullptr);
            continue;
        }
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->IsReload(), *c.target == 0);
        if (*c.target != 0) {
            EXPECT_EQ(std::string(timer->GetURLText()), CURL(url.GetURL(), c.target).GetURL());
        }
        EXPECT_EQ(timer->GetInterval(), c.seconds * 60);
        EXPECT_FALSE(timer->IsIdling()) << "it waits for the load";
        page.Stop(false);
    }
    // A Refresh header of a remote page may not send the reader to a script or a local file.
    for (const char* header : {"0; url=javascript:alert(1)", "1; url=file:///etc/passwd", "1;url=data:text/html,x"}) {
        SCOPED_TRACE(header);
        Document page(&mView, nullptr);
        CURL url("http://site.test/page.html");
        page.ListenToMessage(msg_DownloadBeginData, &url);
        Tick(page);
        page.ListenToMessage(msg_DownloadRefresh, const_cast<char*>(header));
        EXPECT_EQ(page.GetRefreshTimer(), nullptr);
        page.Stop(false);
    }
}

// A script of one site sends the page to another, whose Refresh header names a relative URL with
// a token: it is read against the new page, never the one shown until then (the token would go
// to the first site).
TEST_F(DocumentTest, ARefreshHeaderIsReadAgainstThePageThatSentIt) {
    Document page(&mView, nullptr);
    CURL shown("http://hostile.test/evil.html");
    page.ListenToMessage(msg_DownloadBeginData, &shown);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    Tick(page);
    ASSERT_STREQ(page.GetURL(), "http://hostile.test/evil.html");

    page.ListenToMessage(msg_DownloadQueued, nullptr);
    CURL next("http://victim.test/secret");
    page.ListenToMessage(msg_DownloadBeginData, &next);
    page.ListenToMessage(msg_DownloadRefresh, const_cast<char*>("5; url=/next?token=T"));
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    Tick(page);
    ASSERT_STREQ(page.GetURL(), "http://victim.test/secret");
    ASSERT_NE(page.GetRefreshTimer(), nullptr);
    EXPECT_STREQ(page.GetRefreshTimer()->GetURLText(), "http://victim.test/next?token=T");
    page.Stop(false);
}

TEST_F(DocumentTest, LayoutsRunByTheirDueTimeUnderAVirtualClock) {
    VirtualClock clock(10000);
    StPlatformClock installed(clock);
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.ListenToMessage(msg_DownloadBeginData, &url);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    const std::string body =
        "<body><div id=a style=\"position:absolute;left:1px;top:1px\"></div>"
        "<div id=f style=\"position:fixed;left:1px;top:1px\"></div><p>text</p>";
    DownloadBuffer block{body.data(), long(body.size()), 0};
    page.ListenToMessage(msg_DownloadData, &block);
    Tick(page);
    // The parser thread builds the tree while the page is still loading (no end of data yet).
    ASSERT_TRUE(PumpUntil([&] { return FindTag(page.GetRootNode(), kTagP) != nullptr; }));
    ASSERT_TRUE(page.IsLoading());
    // What the boxes asked for while they were made runs now.
    page.ScheduleLayout(true, nullptr);
    Tick(page);
    ASSERT_FALSE(page.IsLayoutPending());
    const long baseCount = page.GetLoadCount();

    Node* absolute = FindTag(page.GetRootNode(), kTagDiv);
    Node* fixed = absolute->GetNextSibling();
    ASSERT_NE(LayoutObject::Of(absolute), nullptr);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool pending;      // a layout is still due afterwards
        long partial;      // queued partial roots (-1: none asked)
        long countChange;  // against the count before any layout was asked for
    };
    const Step steps[] = {
        {"a timed layout is asked for", [&] { page.ScheduleLayout(false, nullptr); }, true, -1, 1},
        {"a tick before its due time",
         [&] {
             clock.AdvanceTicks(60);
             Tick(page);
         },
         true, -1, 1},
        {"a second request does not postpone it", [&] { page.ScheduleLayout(false, nullptr); }, true, -1, 1},
        {"it runs once 120 ticks have passed",
         [&] {
             clock.AdvanceTicks(61);
             Tick(page);
         },
         false, -1, 0},
        {"three open tables hold a timed layout back",
         [&] {
             page.AddOpenTablesAndControls(3);
             page.ScheduleLayout(false, nullptr);
             clock.AdvanceTicks(500);
             Tick(page);
         },
         true, -1, 1},
        {"a forced one runs at once",
         [&] {
             page.ScheduleLayout(true, nullptr);
             Tick(page);
         },
         false, -1, 0},
        {"the tables close", [&] { page.AddOpenTablesAndControls(-3); }, false, -1, 0},
        {"a moved absolute box is laid out alone", [&] { page.Reflow(absolute); }, true, 1, 1},
        {"and a fixed one beside it", [&] { page.Reflow(fixed); }, true, 2, 1},
        {"both run on the next tick", [&] { Tick(page); }, false, -1, 0},
        {"a whole-page request", [&] { page.ScheduleLayout(false, nullptr); }, true, -1, 1},
        {"a partial request then adds nothing", [&] { page.Reflow(absolute); }, true, -1, 1},
        {"the whole page is laid out",
         [&] {
             page.ScheduleLayout(true, nullptr);
             Tick(page);
         },
         false, -1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(page.IsLayoutPending(), step.pending);
        EXPECT_EQ(page.CountPartialLayouts(), step.partial);
        EXPECT_EQ(page.GetLoadCount(), baseCount + step.countChange);
    }
    page.Stop(false);
}

// A load that ends last (a frame, a sheet) while a timed layout is pending leaves only that
// layout to wait for: it runs on the next tick and the page completes, without the clock
// moving on to its due time.
TEST_F(DocumentTest, ATimedLayoutLeftAloneByTheLastLoadRunsAtOnce) {
    VirtualClock clock(10000);
    StPlatformClock installed(clock);
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.ListenToMessage(msg_DownloadBeginData, &url);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    const std::string body = "<body><p>text</p>";
    DownloadBuffer block{body.data(), long(body.size()), 0};
    page.ListenToMessage(msg_DownloadData, &block);
    Tick(page);
    // The page's frame, still on its way.
    ASSERT_TRUE(page.IncreaseDownloadCount());
    long end = 0, status = 200;
    page.ListenToMessage(msg_DownloadEndData, &end);
    page.ListenToMessage(msg_DownloadGone, &status);
    ASSERT_TRUE(PumpUntil([&] { return !page.IsLoading() && !page.IsLayoutPending() && page.GetLoadCount() == 1; }));
    ASSERT_FALSE(page.IsLoadComplete());

    // A box changes while the frame loads: a timed layout.
    page.ScheduleLayout(false, nullptr);
    ASSERT_TRUE(page.IsLayoutPending());
    ASSERT_FALSE(page.IsLayoutDue(UInt32(TickCount())));
    // The frame completes.
    page.DecreaseDownloadCount();
    EXPECT_TRUE(page.IsLayoutDue(UInt32(TickCount())));
    Tick(page);
    EXPECT_FALSE(page.IsLayoutPending());
    EXPECT_EQ(page.GetLoadCount(), 0);
    EXPECT_TRUE(page.IsLoadComplete());
    page.Stop(false);
}

TEST_F(DocumentTest, TheLoadCountNeitherLeaksNorGoesNegativeWhenLoadsStop) {
    const std::string sheet = MakeFile("s.css", "p { color: red }");
    std::string body = "<html><head><link rel=stylesheet href=\"" + sheet + "\"></head><body>";
    for (int i = 0; i < 300; ++i) body += "<p>paragraph " + std::to_string(i) + "</p>";
    const std::string url = MakeFile("page.html", body);
    // Stopped after a number of turns of the event loop: queued, reading, parsing, waiting
    // for the sheet, laying out, complete.
    for (int turns : {0, 1, 2, 4, 8, 16, 64, 256}) {
        SCOPED_TRACE(turns);
        Document page(&mView, nullptr);
        CURL address(url.c_str());
        page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
        for (int i = 0; i < turns; ++i) Turn();
        page.Stop(true);
        PumpUntil([] { return !GlobalDownloadManager::sStarter->IsBusy() && Download::sDownloads.Count() == 0; });
        for (int i = 0; i < 50; ++i) Turn();
        EXPECT_EQ(page.GetLoadCount(), 0);
        // The next load of the same document completes and leaves nothing counted.
        const auto finished = [&] { return std::count(mView.mTrace.begin(), mView.mTrace.end(), "FinishLoading"); };
        const auto before = finished();
        page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
        ASSERT_TRUE(PumpUntil([&] { return finished() > before && page.GetLoadCount() == 0; }));
        EXPECT_TRUE(page.IsLoadComplete());
        EXPECT_FALSE(page.IsLayoutPending());
    }
}

TEST_F(DocumentTest, RemovedNodesLeaveNoReferenceBehind) {
    Document page(&mView, nullptr);
    CURL url("http://site.test/page.html");
    page.ListenToMessage(msg_DownloadBeginData, &url);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    const std::string body =
        "<body><div style=\"position:absolute;left:1px;top:1px\"></div><b>one<i>two</i></b><p>three</p>";
    DownloadBuffer block{body.data(), long(body.size()), 0};
    page.ListenToMessage(msg_DownloadData, &block);
    long end = 0, status = 200;
    page.ListenToMessage(msg_DownloadEndData, &end);
    page.ListenToMessage(msg_DownloadGone, &status);
    ASSERT_TRUE(PumpUntil([&] { return page.IsLoadComplete() && !page.IsLayoutPending(); }));

    // A positioned box queued for a layout of its own is removed before the layout runs.
    Node* absolute = FindTag(page.GetRootNode(), kTagDiv);
    ASSERT_NE(absolute, nullptr);
    page.Reflow(absolute);
    ASSERT_EQ(page.CountPartialLayouts(), 1);
    Node* parent = absolute->GetParent();
    parent->RemoveChild(absolute);
    page.AddRemovedNodes(absolute, parent, nullptr);
    EXPECT_EQ(page.CountPartialLayouts(), 0) << "the pending layout lays out the whole page instead";
    Tick(page);
    EXPECT_FALSE(page.IsLayoutPending());

    // A subtree: its elements wait in the detached list, its text goes at once; a script
    // takes one element back and inserts it again.
    Node* bold = FindTag(page.GetRootNode(), kTagB);
    Node* italic = FindTag(bold, kTagI);
    const long detached = page.CountDetachedNodes();
    bold->GetParent()->RemoveChild(bold);
    page.AddRemovedNodes(bold, parent, nullptr);
    EXPECT_EQ(page.CountDetachedNodes(), detached + 2);
    EXPECT_EQ(bold->GetFirstChild(), nullptr);
    EXPECT_EQ(page.GetRemovedNode(italic), italic);
    EXPECT_EQ(page.GetRemovedNode(italic), nullptr) << "taken once";
    FindTag(page.GetRootNode(), kTagP)->AddLastChild(italic);
    page.ScheduleLayout(true, nullptr);
    Tick(page);
    EXPECT_EQ(page.CountDetachedNodes(), detached + 1);
    // The document is deleted with the test: the inserted element once (in the tree), the
    // detached one once (in the list); the sanitizer build reports any second delete.
}

TEST_F(DocumentTest, AFramesLoadHoldsItsParentsLoadOpen) {
    const std::string sheet = MakeFile("parent.css", "p { color: green }");
    const std::string pageURL = MakeFile("page.html", "");  // the bytes come below
    Document page(&mView, nullptr);
    RecordingDocumentView frameView;
    Document frame(&frameView, &page);
    // The download messages of a page, without its end, then its end.
    const auto begin = [](Document& document, const std::string& url, const std::string& body) {
        CURL address(url.c_str());
        document.ListenToMessage(msg_DownloadBeginData, &address);
        document.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
        DownloadBuffer block{body.data(), long(body.size()), 0};
        document.ListenToMessage(msg_DownloadData, &block);
        Tick(document);
    };
    const auto end = [](Document& document) {
        long length = 0, status = 200;
        document.ListenToMessage(msg_DownloadEndData, &length);
        document.ListenToMessage(msg_DownloadGone, &status);
    };
    const auto finishes = [&] { return std::count(mView.mTrace.begin(), mView.mTrace.end(), "FinishLoading"); };
    const auto settle = [&] { PumpUntil([&] { return page.GetLoadCount() <= 1 && frame.GetLoadCount() == 0; }); };

    struct Step {
        const char* what;
        std::function<void()> act;
        long count;     // the page's load count (-1: some)
        bool complete;  // the page's load
        long finishes;  // times the page view was told the load finished
    };
    const Step steps[] = {
        {"the page starts with a linked sheet",
         [&] { begin(page, pageURL, "<link rel=stylesheet href=\"" + sheet + "\"><p>page"); }, -1, false, 0},
        {"a frame starts loading", [&] { begin(frame, "http://site.test/frame.html", "<p>frame"); }, -1, false, 0},
        {"the page is parsed, its sheet in and laid out: it waits for the frame",
         [&] {
             end(page);
             settle();
             const std::string p = StyleLine(DumpStyle(page.GetRootNode(), page.GetElementList()), "<p>");
             EXPECT_NE(p.find("color: rgb(0, 128, 0)"), std::string::npos) << p;
         },
         1, false, 0},
        {"the frame completes, and with it the page",
         [&] {
             end(frame);
             settle();
         },
         0, true, 1},
        {"the frame opens another page: the complete page counts it",
         [&] { begin(frame, "http://site.test/f2.html", "<p>2"); }, 1, true, 1},
        {"that page completes: the page is told again, once",
         [&] {
             end(frame);
             settle();
         },
         0, true, 2},
        {"a third page of the frame is stopped alone: its count is given back",
         [&] {
             begin(frame, "http://site.test/f3.html", "<p>3");
             frame.Stop(true);
         },
         0, true, 3},
        {"the page stops while its frame loads: both counts go, nothing completes",
         [&] {
             begin(frame, "http://site.test/f4.html", "<p>4");
             page.Stop(true);
             end(frame);
             settle();
         },
         0, true, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (step.count < 0) {
            EXPECT_GT(page.GetLoadCount(), 0);
        } else {
            EXPECT_EQ(page.GetLoadCount(), step.count);
        }
        EXPECT_EQ(page.IsLoadComplete(), step.complete);
        EXPECT_EQ(finishes(), step.finishes) << mView.Trace({"Refresh", "FinishLoading"});
    }
    EXPECT_EQ(frame.GetLoadCount(), 0);
}

TEST_F(DocumentTest, APageInTheBackgroundIsServicedLessOften) {
    // A view whose tab can be put in the background, in a window of a number of tabs.
    struct TabView : RecordingDocumentView {
        bool IsViewActive() override { return active; }
        int CountWindowTabs() override { return tabs; }
        bool active = true;
        int tabs = 0;
    };
    struct Case {
        const char* what;
        bool active;
        int tabs;
        UInt32 interval;  // ticks between two services (0: every tick)
    };
    const Case cases[] = {
        {"in front", true, 4, 0},
        {"in the background, without a window", false, 0, 20},
        {"in the background of 4 tabs", false, 4, 40},
        {"in the background of 20 tabs: at most every 80 ticks", false, 20, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabView view;
        view.active = c.active;
        view.tabs = c.tabs;
        Document page(&view, nullptr);
        EventRecord event;
        // A due layout runs only on a tick that services the page.
        const auto serviced = [&](UInt32 when) {
            page.ScheduleLayout(true, nullptr);
            event.when = when;
            page.SpendTime(event);
            return !page.IsLayoutPending();
        };
        ASSERT_TRUE(serviced(1000));
        if (c.interval == 0) {
            EXPECT_TRUE(serviced(1001));
        } else {
            EXPECT_FALSE(serviced(1000 + c.interval - 1));
            EXPECT_TRUE(serviced(1000 + c.interval));
            EXPECT_FALSE(serviced(1000 + c.interval + 1)) << "counted from the last service";
        }
        // A tick that does not say when it came is not held back.
        EXPECT_TRUE(serviced(0));
        page.Stop(false);
    }
}

// A page that arrives slowly shows what has come: the first screenful almost at once, the
// rest by the timed layout while the server is still sending, not only once it has finished.
TEST_F(DocumentTest, APageStillArrivingIsLaidOutAndDrawnAsItComes) {
    VirtualClock clock(10000);
    StPlatformClock installed(clock);
    auto paragraphs = [](int from, int count) {
        std::string text;
        for (int i = from; i < from + count; ++i) text += "<p>paragraph " + std::to_string(i) + "</p>";
        return text;
    };
    // Each piece waits until the test lets it go: a few lines, then far more than a screen,
    // then a last paragraph and the end.
    const std::vector<std::string> pieces = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html><body>" + paragraphs(0, 3),
        paragraphs(3, 80), paragraphs(83, 1), "</body></html>"};
    std::atomic<int> allowed{1};
    LoopbackTCPServer server([&](int client) {
        char request[4096];
        (void)!recv(client, request, sizeof request, 0);
        for (int i = 0; i < int(pieces.size()); ++i) {
            for (int waited = 0; allowed <= i && waited < 3000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            send(client, pieces[size_t(i)].data(), pieces[size_t(i)].size(), MSG_NOSIGNAL);
        }
    });
    Document page(&mView, nullptr);
    CURL address(("http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.html").c_str());
    page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
    // The paragraph of that index (in document order), once parsed.
    auto parsed = [&](int index) {
        NodeIterator walk(page.GetRootNode(), nullptr);
        int seen = 0;
        for (Node* n = page.GetRootNode(); n != nullptr; n = walk.GetNext())
            if (n->IsElement() && n->GetTag() == kTagP && seen++ == index) return n;
        return static_cast<Node*>(nullptr);
    };
    auto laidOut = [&](int index) {
        Node* p = parsed(index);
        const LayoutObject* box = p != nullptr ? LayoutObject::Of(p) : nullptr;
        return box != nullptr && box->IsLayouted() && box->GetTop() > 0;
    };
    auto turnTicks = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            clock.AdvanceTicks(1);
            PumpUntil([] { return false; }, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server's thread runs
        }
    };
    // Time passes as the data comes (the download reports its data once a second).
    auto waitParsed = [&](int index) {
        for (int tick = 0; tick < 500 && parsed(index) == nullptr; ++tick) turnTicks(1);
        if (parsed(index) == nullptr) {
            int count = 0;
            while (parsed(count) != nullptr) ++count;
        }
        return parsed(index) != nullptr;
    };
    // The first lines: laid out within a few ticks.
    ASSERT_TRUE(waitParsed(2));
    turnTicks(10);
    EXPECT_TRUE(laidOut(2));
    EXPECT_NE(mView.Trace({"Refresh"}).find("Refresh"), std::string::npos);
    // More than a screenful: the view is not filled yet, so this too comes at once.
    allowed = 2;
    ASSERT_TRUE(waitParsed(82));
    turnTicks(10);
    EXPECT_TRUE(laidOut(82));
    // The view is full: what comes now waits for the timed layout, two seconds at most.
    turnTicks(130);
    allowed = 3;
    ASSERT_TRUE(waitParsed(83));
    turnTicks(10);
    EXPECT_FALSE(laidOut(83));
    turnTicks(115);
    EXPECT_TRUE(laidOut(83));
    EXPECT_TRUE(page.IsLoading());
    allowed = 4;
    EXPECT_TRUE(PumpUntil([&] { return page.IsLoadComplete(); }, 400000));
    server.Stop();
}

// A long page whose text has all come at once (a fast server, the cache): the parse lets the
// main thread in while it goes on, so the first rows are laid out long before the last is
// parsed, and the parse still ends with every row in place.
TEST_F(DocumentTest, ALongPageThatCameAtOnceIsLaidOutWhileItIsParsed) {
    VirtualClock clock(10000);
    StPlatformClock installed(clock);
    constexpr int kRows = 6000;
    std::string text = "<html><body><table border=1>";
    for (int i = 0; i < kRows; ++i) text += "<tr><td>row " + std::to_string(i) + "<td>some text in the second cell\n";
    text += "</table></body></html>";
    Document page(&mView, nullptr);
    CURL address("http://example.test/table.html");
    page.ListenToMessage(msg_DownloadBeginData, &address);
    page.ListenToMessage(msg_DownloadMIMEType, const_cast<char*>("text/html"));
    DownloadBuffer block{text.data(), long(text.size()), 0};
    page.ListenToMessage(msg_DownloadData, &block);
    long end = 0, status = 200;
    page.ListenToMessage(msg_DownloadEndData, &end);
    page.ListenToMessage(msg_DownloadGone, &status);
    auto row = [&](int index) {
        NodeIterator walk(page.GetRootNode(), nullptr);
        int seen = 0;
        for (Node* n = page.GetRootNode(); n != nullptr; n = walk.GetNext())
            if (n->IsElement() && n->GetTag() == kTagTd && seen++ == 2 * index) return n;
        return static_cast<Node*>(nullptr);
    };
    auto laidOut = [&](int index) {
        const LayoutObject* box = row(index) != nullptr ? LayoutObject::Of(row(index)) : nullptr;
        return box != nullptr && box->IsLayouted() && box->GetTotalHeight() > 0;
    };
    for (int turn = 0; turn < 400 && !laidOut(0); ++turn) {
        clock.AdvanceTicks(1);
        Turn();
    }
    ASSERT_TRUE(laidOut(0));
    EXPECT_EQ(row(kRows - 1), nullptr) << "the first rows waited for the whole parse";
    EXPECT_TRUE(PumpUntil([&] {
        clock.AdvanceTicks(1);
        return page.IsLoadComplete();
    }));
    EXPECT_TRUE(laidOut(kRows - 1));
}

// A long page that is one big table: its first rows are drawn while the table is still
// arriving; later rows wait for the table to close, as layouts deep in tables do.
TEST_F(DocumentTest, ALongTablePageShowsItsFirstRowsBeforeTheTableCloses) {
    VirtualClock clock(10000);
    StPlatformClock installed(clock);
    auto rows = [](int from, int count) {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += "<tr><td>row " + std::to_string(i) + "<td>some text in the second cell\n";
        return text;
    };
    // Past 64 K of text before the table opens, so the table holds timed layouts back.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html><body><!--" +
                             std::string(70000, '-') + "--><table border=1>";
    const std::vector<std::string> pieces = {head + rows(0, 100), rows(100, 100), "</table></body></html>"};
    std::atomic<int> allowed{1};
    LoopbackTCPServer server([&](int client) {
        char request[4096];
        (void)!recv(client, request, sizeof request, 0);
        for (int i = 0; i < int(pieces.size()); ++i) {
            for (int waited = 0; allowed <= i && waited < 3000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            send(client, pieces[size_t(i)].data(), pieces[size_t(i)].size(), MSG_NOSIGNAL);
        }
    });
    Document page(&mView, nullptr);
    CURL address(("http://127.0.0.1:" + std::to_string(server.Port()) + "/table.html").c_str());
    page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
    // The first cell of the row of that index, once parsed, and whether it is laid out.
    auto row = [&](int index) {
        NodeIterator walk(page.GetRootNode(), nullptr);
        int seen = 0;
        for (Node* n = page.GetRootNode(); n != nullptr; n = walk.GetNext())
            if (n->IsElement() && n->GetTag() == kTagTd && seen++ == 2 * index) return n;
        return static_cast<Node*>(nullptr);
    };
    auto laidOut = [&](int index) {
        const LayoutObject* box = row(index) != nullptr ? LayoutObject::Of(row(index)) : nullptr;
        return box != nullptr && box->IsLayouted() && box->GetTotalHeight() > 0;
    };
    auto turnTicks = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            clock.AdvanceTicks(1);
            PumpUntil([] { return false; }, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the server's thread runs
        }
    };
    auto waitParsed = [&](int index) {
        for (int tick = 0; tick < 500 && row(index) == nullptr; ++tick) turnTicks(1);
        return row(index) != nullptr;
    };
    ASSERT_TRUE(waitParsed(99));
    turnTicks(20);
    EXPECT_TRUE(laidOut(0));
    EXPECT_TRUE(laidOut(99));
    SInt32 width = 0, height = 0;
    page.GetDocumentSize(width, height);
    EXPECT_GE(height, 600) << "the view is filled";
    // The view is full: the next rows wait while the table is open, past the timed layout's delay.
    allowed = 2;
    ASSERT_TRUE(waitParsed(199));
    turnTicks(300);
    EXPECT_FALSE(laidOut(199));
    EXPECT_TRUE(page.IsLoading());
    allowed = 3;
    EXPECT_TRUE(PumpUntil([&] { return page.IsLoadComplete(); }, 400000));
    EXPECT_TRUE(laidOut(199));
    server.Stop();
}
