// The scheduler, the download thread's messages and the request helper, driven by scripted
// fetches: message traces, connection limits, stops, synchronous waits and the pass cap.

#include <gtest/gtest.h>

#include "net/load/LoadServices.h"
#include "platform/toolbox/Clock.h"
#include "net/dlm/DLItem.h"
#include "net/url/CURL.h"
#include "tests/net/LoadTestSupport.h"
#include "tests/support/KioskHost.h"
#include "tests/support/LoopbackTCP.h"

#include <sys/socket.h>

#include <string>

namespace {

// Builds a step that answers with the status and content type and hands over each string of blocks
// as its own piece of the body. The split shows in the trace: "Hello, " and "world" arrive as 7@0
// and 5@7, each length followed by the offset where the piece starts.
FetchStep Deliver(long status, const char* type, std::vector<std::string> blocks) {
    FetchStep step;
    step.kind = FetchStep::kDeliver;
    step.status = status;
    step.text = type;
    step.blocks = std::move(blocks);
    return step;
}

// Builds a step of any other kind from a text and a list of strings, whose meaning depends on the
// kind: the redirect step carries its target in the text, the cookie step its cookies in the list.
// Fields not set here keep the defaults of FetchStep.
FetchStep Step(FetchStep::Kind kind, std::string text = std::string(), std::vector<std::string> blocks = {}) {
    FetchStep step;
    step.kind = kind;
    step.text = std::move(text);
    step.blocks = std::move(blocks);
    return step;
}

}  // namespace

// Pins the full message sequence of a plain load. The trace compares as one string, so a message
// added, dropped or moved anywhere in the load fails this test.
TEST_F(LoadTest, SuccessfulLoadSendsItsMessagesInOrder) {
    mServices.scripts["http://a.test/page"] = {Deliver(200, "text/html; charset=utf-8", {"Hello, ", "world"})};
    RecordingListener listener;
    ASSERT_TRUE(GlobalDownloadManager::Add("http://a.test/page", nullptr, &listener));
    // The listener is a local whose address went to the manager, so the test pumps until the
    // listener has heard the end before it leaves the scope.
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(listener.Trace(),
              "75035, 75044, 75045, 75000, 75024, 75011, 75023 200, 75007 0, 75005, 75009 text/html; charset=utf-8, "
              "75010, 75004 7@0, 75004 5@7, 75006 0, 75023 200, 75001 200");
    EXPECT_EQ(listener.body, "Hello, world");
}

// An error status does not cut the load short: the four bytes of "gone" still arrive as 4@0.
// Against the successful trace, 75019 404 stands where 75010 stood, and the closing 75001 carries
// 404 instead of 200.
TEST_F(LoadTest, FailedLoadDeliversItsBodyAndReportsTheError) {
    mServices.scripts["http://a.test/missing"] = {Deliver(404, "text/html", {"gone"})};
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/missing", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(listener.Trace(),
              "75035, 75044, 75045, 75000, 75024, 75011, 75023 404, 75007 0, 75005, 75009 text/html, 75019 404, "
              "75004 4@0, 75006 0, 75023 404, 75001 404");
}

// The fetcher throws before any answer exists, so the trace goes from 75024 straight to the
// closing message, whose status is 0. The listener must hear that end even on this path, or it
// would wait for a load that is over.
TEST_F(LoadTest, AnExceptionInAFetcherEndsTheDownloadWithItsEnd) {
    FetchStep fail;
    fail.kind = FetchStep::kThrow;
    fail.code = kPeerClosedErr;
    mServices.scripts["http://a.test/x"] = {fail};
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/x", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(listener.Trace(), "75035, 75044, 75045, 75000, 75024, 75001 0");
}

// Stopping works differently for the two states. A queued request ends inside Stop, while a
// running one only hears 75036 there and gets its 75001 later, once its download has ended.
TEST_F(LoadTest, StoppingAListenerStopsItsQueuedAndRunningLoads) {
    Preferences::sMultipleConnection = 0;  // one connection: the second request stays queued
    mServices.scripts["http://a.test/slow"] = {Step(FetchStep::kWaitRelease)};
    mServices.scripts["http://a.test/next"] = {Deliver(200, "text/html", {"x"})};
    RecordingListener running;
    RecordingListener queued;
    GlobalDownloadManager::Add("http://a.test/slow", nullptr, &running);
    GlobalDownloadManager::Add("http://a.test/next", nullptr, &queued);
    // Waits until the slow fetch has really begun, so that the first Stop meets a request in the
    // queue and the second meets one that runs.
    ASSERT_TRUE(PumpUntil([&] { return mServices.fetches.size() == 1; }));
    EXPECT_EQ(Running(), 1);

    GlobalDownloadManager::Stop(&queued);
    // Checked with no turn in between: the whole trace, end included, is sent before Stop returns.
    EXPECT_EQ(queued.Trace(), "75035, 75036, 75001 0");
    GlobalDownloadManager::Stop(&running);
    EXPECT_EQ(running.messages.back(), "75036");
    // The slow script is not released here, so it is the stop alone that brings its fetch to an
    // end.
    ASSERT_TRUE(PumpUntil([&] { return running.gone; }));
    EXPECT_EQ(running.messages.back(), "75001 0");
    EXPECT_EQ(mServices.fetches.size(), 1u);  // the queued one never ran
}

// Checks two limits at once: how many inline requests one turn may start, and how many downloads
// may run together. Every script waits for its release, so the running count can only grow until
// the test lets go.
TEST_F(LoadTest, DefaultLimitsRunTwelveAndStartFiveInlineRequestsPerTurn) {
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (int i = 0; i < 20; ++i) {
        const std::string url = "http://a.test/image" + std::to_string(i);
        mServices.scripts[url] = {Step(FetchStep::kWaitRelease)};
        // Each listener is allocated on its own, because the manager keeps the raw pointer and a
        // vector of plain objects would move them as it grows.
        listeners.push_back(std::make_unique<RecordingListener>());
        // The final true marks the request as inline, which places it under the limit of five per
        // turn and behind pages in the queue.
        GlobalDownloadManager::Add(url.c_str(), nullptr, listeners.back().get(), nullptr, 0, true);
    }
    Turn();
    EXPECT_EQ(Running(), 5);
    // A page queued meanwhile goes before the remaining images.
    mServices.scripts["http://a.test/page"] = {Step(FetchStep::kWaitRelease)};
    RecordingListener page;
    GlobalDownloadManager::Add("http://a.test/page", nullptr, &page);
    Turn();
    // The sum is 5 images from the first turn, the page, and 5 more images from this turn.
    EXPECT_EQ(Running(), 11);  // the page does not count against the five
    EXPECT_TRUE(PumpUntil([&] { return mServices.fetches.size() == 11; }));
    // Index 5 is the sixth fetch, directly after the first five images: the page overtook the 15
    // images queued before it.
    EXPECT_EQ(mServices.fetches[5], "http://a.test/page");
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(Running(), 12);  // 8 connections give 4 * 8 - 21 + 1

    // Releases the images still queued as well as the running ones, so that the last of the twenty
    // can start and finish.
    for (auto& [url, steps] : mServices.scripts) mServices.Release(url);
    EXPECT_TRUE(PumpUntil([&] { return page.gone && listeners.back()->gone; }));
}

// First checks how the limits follow from the preferences, then that download-manager items and
// the bookmark check hold back while page loads leave too few connections free.
TEST_F(LoadTest, DownloadManagerRequestsAndChecksWaitForTheReserve) {
    struct Case {
        UInt8 connections;
        SInt16 total, manager;
    };
    // Each row gives the connection setting, the total and the manager's share. Settings 8 and 12
    // follow 4 * n - 20, giving 12 and 28. That formula would give -4 for 4 and -16 for 1, and
    // there the total is n + 1 instead, so 5 and 2.
    const Case cases[] = {{8, 12, 4}, {4, 5, 4}, {12, 28, 4}, {1, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.connections));
        Preferences::sNumConnection = c.connections;
        EXPECT_EQ(GlobalDownloadManager::sStarter->GetMaxNumberConnections(), c.total);
        EXPECT_EQ(GlobalDownloadManager::sStarter->GetMaxNumberDLMConnections(), c.manager);
    }
    Preferences::sNumDLMConnection = 10;
    // The loop has left the connection setting at 1, with a total of 2, so the 16 shows that this
    // limit is not cut down to the total.
    EXPECT_EQ(GlobalDownloadManager::sStarter->GetMaxNumberDLMConnections(), 16);
    Preferences::sNumDLMConnection = 4;
    // Back to 8 connections, a total of 12, on which the counts in the rest of the test depend.
    Preferences::sNumConnection = 8;
    Preferences::sMultipleConnection = 0;
    EXPECT_EQ(GlobalDownloadManager::sStarter->GetMaxNumberConnections(), 1);
    Preferences::sMultipleConnection = 1;

    // Nine page loads leave three connections free, fewer than the reserve of four.
    std::vector<std::unique_ptr<RecordingListener>> pages;
    for (int i = 0; i < 9; ++i) {
        const std::string url = "http://a.test/p" + std::to_string(i);
        mServices.scripts[url] = {Step(FetchStep::kWaitRelease)};
        pages.push_back(std::make_unique<RecordingListener>());
        GlobalDownloadManager::Add(url.c_str(), nullptr, pages.back().get());
    }
    DLItem items[6];  // the items the manager reads and updates
    for (int i = 0; i < 6; ++i) {
        const std::string url = "http://a.test/file" + std::to_string(i);
        mServices.scripts[url] = {Step(FetchStep::kWaitRelease)};
        CURL u(url.c_str());
        // Goes to the starter directly, since this form takes the DLItem. No listener is passed,
        // so progress can only be followed through the counts and the item.
        GlobalDownloadManager::sStarter->Add(u, nullptr, nullptr, nullptr, 0, false, false, nullptr, false, false, true,
                                             &items[i], false);
    }
    GlobalDownloadManager::StartCheck("file:///nonexistent-check", "", "", "");
    for (int i = 0; i < 20; ++i) Turn();
    // Twenty turns change nothing: only the nine pages run, and both the six items and the check
    // are still waiting.
    EXPECT_EQ(Running(), 9);
    EXPECT_TRUE(GlobalDownloadManager::IsChecking());

    // With the pages gone the items start, one per null event, at most four of them; the
    // check starts beside them while four connections stay free.
    for (int i = 0; i < 9; ++i) mServices.Release("http://a.test/p" + std::to_string(i));
    // Four items running out of six means the manager's limit holds them now, not the reserve:
    // with the pages gone, 8 of the 12 connections are free.
    ASSERT_TRUE(PumpUntil([&] { return pages.back()->gone && Running() == 4; }));
    Turn(mouseDown);
    EXPECT_LE(GlobalDownloadManager::sStarter->GetCurrNumberDLMConnections(), 4);
    for (int i = 0; i < 20; ++i) Turn();
    EXPECT_EQ(GlobalDownloadManager::sStarter->GetCurrNumberDLMConnections(), 4);
    // The check has started and finished in these turns although two items are still queued, so
    // waiting items do not block it.
    EXPECT_FALSE(GlobalDownloadManager::IsChecking());

    // Stops the running and the queued items alike, before the array they live in goes out of
    // scope. The count falls to 0 without another turn.
    for (int i = 0; i < 6; ++i) GlobalDownloadManager::sStarter->Stop(&items[i]);
    EXPECT_EQ(GlobalDownloadManager::sStarter->GetCurrNumberDLMConnections(), 0);
}

// With a single connection the synchronous request cannot start until the busy one is over, so Add
// itself has to keep the other load moving while it waits.
TEST_F(LoadTest, SynchronousRequestWaitsUntilItsDownloadHasEnded) {
    Preferences::sMultipleConnection = 0;
    mServices.scripts["http://a.test/busy"] = {Step(FetchStep::kWaitRelease)};
    mServices.scripts["http://a.test/sync"] = {Deliver(200, "text/plain", {"done"})};
    RecordingListener busy;
    GlobalDownloadManager::Add("http://a.test/busy", nullptr, &busy);
    ASSERT_TRUE(PumpUntil([&] { return Running() == 1 && mServices.fetches.size() == 1; }));
    // The busy request ends while the synchronous one waits for the connection.
    mServices.Release("http://a.test/busy");
    RecordingListener waiting;
    // The last false asks for the synchronous form. Add returns false even though the load
    // succeeds with 200, so its result does not tell whether the load worked; the listener does.
    // The release has to come before this call, as the test gets no control back until the
    // download has ended.
    EXPECT_FALSE(GlobalDownloadManager::Add("http://a.test/sync", nullptr, &waiting, nullptr, 0, false, false, nullptr,
                                            false, false, false));
    // No pumping since the release: both ends were delivered from inside Add.
    EXPECT_TRUE(busy.gone);
    EXPECT_TRUE(waiting.gone);
    EXPECT_EQ(waiting.body, "done");
    EXPECT_EQ(waiting.messages.back(), "75001 200");
}

// The page redirects to itself, so only the cap on passes can end the load. The first fetch counts
// as a pass, which makes 25 fetches in all, and 75024 is sent once for each.
TEST_F(LoadTest, RedirectLoopStopsAfterTwentyFivePasses) {
    mServices.scripts["http://a.test/loop"] = {Step(FetchStep::kRedirect, "http://a.test/loop")};
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/loop", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(mServices.fetches.size(), 25u);
    EXPECT_EQ(std::count(listener.messages.begin(), listener.messages.end(), "75024"), 25);
}

// One step hands over three cookies while the download thread is suspended. They must be stored in
// order under the page's address, and the body "ok" shows that the thread then went on to its next
// step.
TEST_F(LoadTest, RequestHelperStoresAllCookiesThenResumesTheThreadOnce) {
    mServices.scripts["http://a.test/c"] = {Step(FetchStep::kStoreCookies, "", {"a=1", "b=2", "c=3"}),
                                            Deliver(200, "text/html", {"ok"})};
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/c", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(mServices.cookies,
              (std::vector<std::string>{"http://a.test/c|a=1", "http://a.test/c|b=2", "http://a.test/c|c=3"}));
    EXPECT_EQ(listener.body, "ok");
}

// The dialog is asked once, and its answer must leave the download marked so that no further
// credential dialog appears. The flag is recorded after the question, hence the single true.
TEST_F(LoadTest, CancelledCredentialsStopFurtherQuestions) {
    mServices.scripts["http://a.test/auth"] = {Step(FetchStep::kAskCredentials, "Realm"),
                                               Deliver(401, "text/html", {"no"})};
    mServices.dialogAnswer = 901;
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/auth", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(mServices.dialogs, std::vector<std::string>{"auth http://a.test/auth Realm"});
    EXPECT_EQ(mServices.noCredentialDialogAfterAsking, std::vector<bool>{true});
}

// Covers a stop that arrives while the download thread is suspended and its request sits in the
// shared queue. Stop must take the request out, or the helper would later serve a download that
// was already aborted.
TEST_F(LoadTest, AbortingADownloadThatWaitsForTheHelperDropsItsRequest) {
    mServices.scripts["http://a.test/wait"] = {Step(FetchStep::kStoreCookies, "", {"a=1"}),
                                               Deliver(200, "text/html", {"late"})};
    mHelper.StopIdling();  // the helper does not serve: the thread stays suspended
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/wait", nullptr, &listener);
    // A filled queue is the sign that the thread has handed over its request and now waits.
    ASSERT_TRUE(PumpUntil([&] { return !Download::sRequests.IsEmpty(); }));
    GlobalDownloadManager::Stop(&listener);
    EXPECT_TRUE(Download::sRequests.IsEmpty());
    // The helper resumes only after the queue was seen empty, which proves that Stop removed the
    // request and not the helper by serving it.
    mHelper.StartIdling();
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_TRUE(mServices.cookies.empty());
    EXPECT_EQ(listener.body, "");  // aborted before its data
}

// A mailto address goes to the mail program from within Add, which returns false and sends the
// listener nothing. In kiosk mode the address is dropped as well, so the count of mails stays at
// 1.
TEST_F(LoadTest, PageRequestsForOtherProgramsNeverReachAThread) {
    const UInt8 savedMailto = Preferences::sProtocolMAILTO;
    Preferences::sProtocolMAILTO = 1;
    RecordingListener listener;
    EXPECT_FALSE(GlobalDownloadManager::Add("mailto:someone@example.org", nullptr, &listener));
    EXPECT_EQ(mServices.mails, std::vector<std::string>{"mailto:someone@example.org"});
    {
        const ScopedKioskMode kiosk;
        EXPECT_FALSE(GlobalDownloadManager::Add("mailto:other@example.org", nullptr, &listener));
    }
    EXPECT_EQ(mServices.mails.size(), 1u);
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_FALSE(GlobalDownloadManager::sStarter->IsBusy());
    // The preference is static and would carry over into later tests. The checks above are all
    // EXPECT, which do not leave the function, so this line runs even when one fails.
    Preferences::sProtocolMAILTO = savedMailto;
}

// A remote request stays queued while the script that may choose its proxy is loading. Clearing
// needAutoConfig alone lets it go; autoConfigLoading is still true at that point.
TEST_F(LoadTest, NoRemoteRequestStartsWhileTheAutoConfigScriptLoads) {
    mServices.needAutoConfig = true;
    mServices.autoConfigLoading = true;
    RecordingListener remote;
    mServices.scripts["http://a.test/r"] = {Deliver(200, "text/html", {"r"})};
    GlobalDownloadManager::Add("http://a.test/r", nullptr, &remote);
    for (int i = 0; i < 10; ++i) Turn();
    EXPECT_EQ(Running(), 0);
    mServices.needAutoConfig = false;
    ASSERT_TRUE(PumpUntil([&] { return remote.gone; }));
}

// Runs on a virtual clock, so that half a minute of silence takes no real time. The script sends
// 6000 of 12000 expected bytes and then holds the connection open, which takes the rate from
// positive through 0 to -1.
TEST_F(LoadTest, RateFallsToStalledAfterFifteenSecondsWithoutBytes) {
    VirtualClock clock;
    StPlatformClock useClock(clock);
    FetchStep data = Deliver(200, "text/html", {std::string(6000, 'x')});
    data.expected = 12000;
    mServices.scripts["http://a.test/stall"] = {data, Step(FetchStep::kWaitRelease)};
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/stall", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return !listener.body.empty(); }));
    // One second per step: the first sample comes about three seconds in, then one a second.
    for (int second = 0; second < 30; ++second) {
        // At 60 ticks a second, 61 is just over one second; thirty steps make 1830 ticks, well
        // past the 900 after which the rate reads as stalled.
        clock.AdvanceTicks(61);
        Turn();
    }
    ASSERT_GE(listener.rates.size(), 20u);
    EXPECT_GT(listener.rates.front(), 0);  // bytes arrived within the window
    // The time left is the 6000 missing bytes divided by the rate, in whole seconds: a rate of
    // 2000 would give 3.
    EXPECT_EQ(listener.timesLeft.front(), 6000 / listener.rates.front());
    EXPECT_EQ(listener.rates.back(), -1);  // nothing new for more than 900 ticks
    EXPECT_EQ(listener.timesLeft.back(), -1);
    const auto firstZero = std::find(listener.rates.begin(), listener.rates.end(), 0);
    ASSERT_NE(firstZero, listener.rates.end());
    // The rate stays 0 for 15 seconds (about 15 samples) before it reads as stalled.
    EXPECT_GE(std::count(listener.rates.begin(), listener.rates.end(), 0), 14);
    mServices.Release("http://a.test/stall");
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
}

// Feeds raw connection messages through a fetch and checks what the listener is shown. Six
// messages give only four texts: the second 604 does not repeat "Receiving data:".
TEST_F(LoadTest, ConnectionMessagesBecomeStatusTextsAndProgress) {
    auto message = [](long code, long total = 0, long done = 0) {
        FetchStep step;
        step.kind = FetchStep::kConnectionMessage;
        step.code = code;
        // This kind of step borrows two fields: status holds the total and expected the amount
        // done, so message(604, 100, 40) comes out as 75041 40/100.
        step.status = total;
        step.expected = done;
        return step;
    };
    mServices.scripts["http://a.test/dir/file.html"] = {message(601), message(602), message(604, 100, 40),
                                                        message(604), message(608), message(619)};
    RecordingListener listener;
    GlobalDownloadManager::Add("http://a.test/dir/file.html", nullptr, &listener);
    ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
    EXPECT_EQ(listener.statusTexts, (std::vector<std::string>{"Connecting to a.test…", "Connected to a.test",
                                                              "Receiving data:", "Loaded “file.html”"}));
    EXPECT_TRUE(std::find(listener.messages.begin(), listener.messages.end(), "75041 40/100") !=
                listener.messages.end());
    EXPECT_EQ(listener.messages.back(), "75001 200");  // 608 makes the status 200
}

// The end of an answer that was not 2xx says "Failed to load" only from 400 on: a 304 (the
// kept copy is shown) is loaded, a redirect says nothing as it goes on.
TEST_F(LoadTest, OnlyAFailedAnswerSaysFailedToLoad) {
    auto message = [](long code) {
        FetchStep step;
        step.kind = FetchStep::kConnectionMessage;
        step.code = code;
        return step;
    };
    auto answer = [](long status) {
        FetchStep step;
        step.kind = FetchStep::kDeliver;
        step.status = status;
        return step;
    };
    // The 302 row expects the text of the earlier 602 message, which proves that the end of a
    // redirect added no text of its own.
    const struct {
        long status;
        const char* last;
    } cases[] = {{304, "Loaded “file.html”"}, {302, "Connected to a.test"}, {404, "Failed to load “file.html”"},
                 {500, "Failed to load “file.html”"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The status in the path gives each case its own script, while the last part stays
        // file.html, the name the texts show.
        const std::string url = "http://a.test/" + std::to_string(c.status) + "/file.html";
        mServices.scripts[url] = {message(601), message(602), answer(c.status), message(609), message(619)};
        RecordingListener listener;
        GlobalDownloadManager::Add(url.c_str(), nullptr, &listener);
        ASSERT_TRUE(PumpUntil([&] { return listener.gone; }));
        // Stops the test here if no text came, since back() on an empty vector is undefined.
        ASSERT_FALSE(listener.statusTexts.empty());
        EXPECT_EQ(listener.statusTexts.back(), c.last);
    }
}

// The program ends (the manager with it) while requests still run: a page, a picture, a
// download-manager item and a bookmark check waiting on a server that never answers. Each is
// stopped once, its download ends and its listener hears the end; nothing is freed twice.
TEST_F(LoadTest, EndingTheManagerStopsEveryRequestStillRunningOnce) {
    // Reads until the client closes and sends nothing back, so the check stays open for as long as
    // the manager lets it.
    LoopbackTCPServer silent([](int client) {
        char block[512];
        while (recv(client, block, sizeof block, 0) > 0) {}
    });
    for (const char* url : {"http://a.test/page", "http://a.test/image", "http://a.test/file"})
        mServices.scripts[url] = {Step(FetchStep::kWaitRelease)};
    RecordingListener page;
    RecordingListener image;
    GlobalDownloadManager::Add("http://a.test/page", nullptr, &page);
    GlobalDownloadManager::Add("http://a.test/image", nullptr, &image, nullptr, 0, true);
    DLItem item;
    CURL file("http://a.test/file");
    GlobalDownloadManager::sStarter->Add(file, nullptr, nullptr, nullptr, 0, false, false, nullptr, false, false, true,
                                         &item, false);
    const std::string check = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/bookmark";
    GlobalDownloadManager::StartCheck(check.c_str(), "", "", "");
    // The check uses a real socket and not the scripted fetches, so it is awaited through the
    // server: three fetches plus one accepted connection make the four that run.
    ASSERT_TRUE(PumpUntil([&] { return mServices.fetches.size() == 3 && silent.Accepted(); }));
    ASSERT_EQ(Running(), 4);

    GlobalDownloadManager::Finalize();
    // Finalize may return before the downloads are over, so the loop is pumped until the shared
    // list is empty; only then are the listeners asked whether they heard their end.
    EXPECT_TRUE(PumpUntil([] { return Download::sDownloads.Count() == 0; })) << "every download ends";
    EXPECT_TRUE(page.gone);
    EXPECT_TRUE(image.gone);
    GlobalDownloadManager::Initialize();  // for the fixture's end
}
