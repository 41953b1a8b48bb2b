/*
 * Checks when bookmarks are tested for changes, what each test requests and how its result is
 * written back to the entries. Most cases subscribe entries, call GlobalHotlist::Check or the
 * periodic checker, and read the requests that a recording service collected; results are then fed
 * in by calling SetCheckResults directly. The store and the preferences are static, so the fixture
 * saves the settings it changes and the table cases reset the store for each row. The last case
 * uses the plain HotlistTest fixture and sends file URLs through the real download manager
 * instead.
 */
#include "tests/userdata/HotlistTestSupport.h"

#include "tests/fakes/RecordingHotlistCheckService.h"
#include "userdata/bookmarks/HotlistChecker.h"

#include "foundation/DateTools.h"
#include "platform/toolbox/Clock.h"
#include "net/load/Download.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/LoadServices.h"
#include "platform/framework/LPeriodical.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/DebugOutput.h"

namespace {

// Bits 16 to 22, one for each weekday; the low bits of the same word hold the interval, so a final
// | 1 with kMinutes means every minute.
constexpr UInt32 kAllDays = 0x7F0000;
constexpr UInt32 kTuesday = 0x20000;
constexpr UInt32 kPeriodic = 0x4000000;
constexpr UInt32 kMinutes = 1u << 28;

class CheckTest : public HotlistTest {
protected:
    void SetUp() override {
        HotlistTest::SetUp();
        GlobalHotlist::SetCheckService(&mScheduler);
        // TearDown restores these by index, so both lists must keep the same order.
        mSaved = {Preferences::sHotlistNotify, Preferences::sHotlistSound, Preferences::sOfflineMode,
                  Preferences::sHotlistConnect, Preferences::sHotlistLocal};
    }
    void TearDown() override {
        Preferences::sHotlistNotify = mSaved[0];
        Preferences::sHotlistSound = mSaved[1];
        Preferences::sOfflineMode = mSaved[2];
        Preferences::sHotlistConnect = mSaved[3];
        Preferences::sHotlistLocal = mSaved[4];
        GlobalHotlist::sAskConnect = nullptr;
        HotlistTest::TearDown();
    }
    // Adds a bookmark, turns its checking on and then sets its schedule or selection flags. The
    // table cases fetch a new pointer after each Reset rather than keep the old one.
    HotlistEntry* Subscribed(const char* url, UInt32 flags) {
        HotlistEntry* item = GlobalHotlist::Add(nullptr, -1, url, u"page", nullptr, false);
        GlobalHotlist::SetCheck(item, true, false);
        GlobalHotlist::SetFlags(item, flags, false);
        return item;
    }
    // Time stands still until a test advances mClock, so results can be compared with Now()
    // exactly. It starts at 1700000000 less the remainder 80000, which is midnight, plus 43200 for
    // noon: 1699963200.
    SInt64 Now() const { return GetDateTime64(); }

    // Tuesday, 14 November 2023, noon.
    VirtualClock mClock{1000, 1700000000 - 1700000000 % 86400 + 12 * 3600};
    // Must stay below mClock: members are built in order and destroyed in reverse, so the clock
    // outlives its use here.
    StPlatformClock mUseClock{mClock};
    RecordingHotlistCheckService mScheduler;
    std::array<UInt8, 5> mSaved{};
};

}  // namespace

TEST_F(CheckTest, ThePeriodicTestFollowsTheSchedule) {
    struct Case {
        const char* why;
        UInt32 flags;
        SInt64 lastUpdateAgo;
        SInt64 dateFromAhead;  // 0: open
        SInt64 dateToAhead;
        bool requested;
    };
    // The interval must be exceeded, not just reached: with one minute set, 61 seconds is due and
    // 60 is not. An interval of 0 is never due, even after 100000 seconds.
    const Case cases[] = {
        {"due after one minute", kPeriodic | kMinutes | kAllDays | 1, 61, 0, 0, true},
        {"not yet due", kPeriodic | kMinutes | kAllDays | 1, 60, 0, 0, false},
        {"interval 0", kPeriodic | kMinutes | kAllDays, 100000, 0, 0, false},
        {"today's weekday left out", kPeriodic | kMinutes | (kAllDays & ~kTuesday) | 1, 100000, 0, 0, false},
        {"only today", kPeriodic | kMinutes | kTuesday | 1, 100000, 0, 0, true},
        {"window ended yesterday", kPeriodic | kMinutes | kAllDays | 1, 100000, 0, -86400, false},
        {"window starts tomorrow", kPeriodic | kMinutes | kAllDays | 1, 100000, 86400, 0, false},
        {"not periodic", kMinutes | kAllDays | 1, 100000, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Reset();
        // The recorder lives as long as the fixture, so requests of the row before would otherwise
        // be counted again.
        mScheduler.requests.clear();
        HotlistEntry* item = Subscribed("http://page/", c.flags);
        item->lastUpdate = Now() - c.lastUpdateAgo;
        // An offset of 0 is stored as 0, an open end, instead of becoming the current time.
        item->dateFrom = c.dateFromAhead ? Now() + c.dateFromAhead : 0;
        item->dateTo = c.dateToAhead ? Now() + c.dateToAhead : 0;
        EXPECT_EQ(GlobalHotlist::Check(item, Now()), c.requested);
        EXPECT_EQ(mScheduler.requests.size(), c.requested ? 1u : 0u);
    }
}

TEST_F(CheckTest, TheCheckerRunsOnceAMinute) {
    HotlistEntry* item = Subscribed("http://page/", kPeriodic | kMinutes | kAllDays | 1);
    item->lastUpdate = Now() - 120;
    ASSERT_NE(GlobalHotlist::sChecker, nullptr);
    EXPECT_TRUE(GlobalHotlist::sChecker->Contains(item));
    const EventRecord event{};
    GlobalHotlist::sChecker->SpendTime(event);
    GlobalHotlist::sChecker->SpendTime(event);  // within the same minute: nothing
    EXPECT_EQ(mScheduler.requests.size(), 1u);
    // 61 seconds at 60 ticks each, just past the checker's minute. The earlier request did not
    // touch lastUpdate, so the entry is still due.
    mClock.AdvanceTicks(61 * 60);
    GlobalHotlist::sChecker->SpendTime(event);  // no result came: asked again
    EXPECT_EQ(mScheduler.requests.size(), 2u);
    // A removed bookmark has to leave the checker's list too, or the checker would go on asking
    // for it.
    GlobalHotlist::Remove(nullptr, 1, false);
    EXPECT_FALSE(GlobalHotlist::sChecker->Contains(item));
}

TEST_F(CheckTest, ResultsMarkEveryBookmarkOfTheURL) {
    struct Case {
        SInt32 status;
        SInt64 lastModified;  // relative to the stored date; 0: none reported
        SInt32 result;
    };
    // Only status 200 with a date newer than the stored 5000, here 5001, counts as changed. Status
    // 304 gives the error result even with that date, and status 0 leaves the result at 0.
    const Case cases[] = {{200, 0, 0},
                          {200, 1, kHotlistResultChanged},
                          {304, 1, kHotlistResultError},
                          {404, 0, kHotlistResultError},
                          {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Reset();
        HotlistEntry* first = Subscribed("http://page/", 0x1000000);
        HotlistEntry* second = Subscribed("http://page/", 0x1000000);
        first->lastModified = second->lastModified = 5000;
        GlobalHotlist::StartCheck("http://page/");
        EXPECT_EQ(first->checking, 1);
        GlobalHotlist::SetCheckResults("http://page/", c.lastModified ? 5000 + c.lastModified : 0, c.status);
        // Results are matched by URL, so both entries are marked, and lastUpdate moves to now
        // whatever the status was.
        for (HotlistEntry* item : {first, second}) {
            EXPECT_EQ(item->checking, 0);
            EXPECT_EQ(item->lastResult, c.result);
            EXPECT_EQ(item->lastUpdate, Now());
        }
    }
}

TEST_F(CheckTest, NotificationsFollowTheSettingAndSoundAtMostEveryTenSeconds) {
    Preferences::sHotlistSound = 1;
    Preferences::sHotlistNotify = 2;  // only on error
    Subscribed("http://page/", 0x1000000);
    const unsigned long before = GetBeepCount();
    GlobalHotlist::SetCheckResults("http://page/", GetDateTime64(), 200);  // changed: silent
    EXPECT_EQ(GetBeepCount(), before);
    // Forgets any earlier beep, so that the first error below is not silenced by the ten-second
    // limit.
    GlobalHotlist::sLastBeep = 0;
    GlobalHotlist::SetCheckResults("http://page/", 0, 500);
    GlobalHotlist::SetCheckResults("http://page/", 0, 500);  // within ten seconds
    EXPECT_EQ(GetBeepCount(), before + 1);
    // Ten seconds are 600 ticks, so 601 is just past the limit.
    mClock.AdvanceTicks(601);
    GlobalHotlist::SetCheckResults("http://page/", 0, 500);
    EXPECT_EQ(GetBeepCount(), before + 2);
}

TEST_F(CheckTest, TheCommandWhileOfflineAsksOnceAndStillChecksFiles) {
    Preferences::sOfflineMode = 1;
    Preferences::sHotlistConnect = 1;
    Preferences::sHotlistLocal = 1;
    static int asked = 0;
    // The counter is static so that the lambda can reach it without a capture; it therefore keeps
    // its value when the test is repeated and must be cleared.
    asked = 0;
    GlobalHotlist::sAskConnect = [] {
        ++asked;
        return false;
    };
    Subscribed("http://one/", 0x1000000);
    Subscribed("file:///tmp/page.html", 0x1000000);
    Subscribed("http://two/", 0x1000000);
    GlobalHotlist::Check(0x1000000);
    // The refusal holds for the whole pass: the second http bookmark is skipped without another
    // question, while the file between the two is still requested.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(mScheduler.requests.size(), 1u);
    EXPECT_EQ(mScheduler.requests[0].url, "file:///tmp/page.html");
}

TEST_F(CheckTest, RequestsCarryTheCredentials) {
    HotlistEntry* item = Subscribed("http://members/", 0x2000000);
    item->user = "ann";
    item->password = "pw";
    item->realm = "Members";
    GlobalHotlist::Check(0x2000000);
    // Stops the test here if nothing was requested, since requests[0] below needs an element.
    ASSERT_EQ(mScheduler.requests.size(), 1u);
    EXPECT_EQ(mScheduler.requests[0].user, "ann");
    EXPECT_EQ(mScheduler.requests[0].password, "pw");
    EXPECT_EQ(mScheduler.requests[0].realm, "Members");
}

TEST_F(HotlistTest, ChecksGoThroughTheLoadScheduler) {
    // Before the scheduler runs, requests are refused rather than lost silently.
    HotlistEntry* missing = GlobalHotlist::Add(nullptr, -1, "file:///nonexistent/tolm-check", u"m", nullptr, false);
    missing->subscribe = 1;
    missing->flags = 0x1000000;
    missing->lastModified = 0;
    GlobalHotlist::Check(0x1000000);
    // A refused request leaves lastUpdate at 0, which the waiting loop below relies on as the sign
    // that no result has come.
    EXPECT_EQ(missing->lastUpdate, 0);

    const std::string path = mProfile.GetPath() + "/page.html";
    WriteFile(path, "<p>page");
    HotlistEntry* present = GlobalHotlist::Add(nullptr, -1, ("file://" + path).c_str(), u"p", nullptr, false);
    present->subscribe = 1;
    present->flags = 0x1000000;
    // The loading services pass the reports to the store, as the application's do.
    struct BookmarkReports : LoadServices {
        void StartBookmarkCheck(const char* url) override { GlobalHotlist::StartCheck(url); }
        void SetBookmarkCheckResults(const char* url, SInt64 modified, long status) override {
            GlobalHotlist::SetCheckResults(url, modified, SInt32(status));
        }
    } reports;
    // Installed before the manager starts, so that the reports of its loads reach the store.
    SetLoadServices(&reports);
    GlobalDownloadManager::Initialize();
    GlobalHotlist::Check(0x1000000);
    EventRecord event{};
    // Loading advances only in the time given here. Errors set lastUpdate as well, so the loop
    // ends for both entries, and the limit on turns makes a lost result fail the checks below
    // instead of hanging.
    for (int turn = 0; turn < 20000 && (missing->lastUpdate == 0 || present->lastUpdate == 0); ++turn) {
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    // Results can arrive before their downloads are gone, so the remaining ones and the starter
    // get time to finish before Finalize.
    for (int turn = 0; turn < 2000 && (Download::sDownloads.Count() != 0 || GlobalDownloadManager::sStarter->IsBusy());
         ++turn) {
        LPeriodical::DevoteTimeToRepeaters(event);
        LPeriodical::DevoteTimeToIdlers(event);
        LThread::Yield();
    }
    GlobalDownloadManager::Finalize();
    // Unset only after Finalize, and before the local reports object goes out of scope.
    SetLoadServices(nullptr);
    EXPECT_EQ(missing->lastResult, kHotlistResultError);    // 404
    EXPECT_EQ(present->lastResult, kHotlistResultChanged);  // a new modification date
    EXPECT_NE(present->lastModified, 0);
    EXPECT_EQ(present->checking, 0);
}
