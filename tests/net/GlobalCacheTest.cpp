// The disk cache on a private folder: keys, data files, the index across restarts and its
// damage, eviction, the revalidation policy and the garbage collector.

#include "net/store/GlobalCache.h"

#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Events.h"
#include "tests/net/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Drives the disk cache through its static calls and checks what a caller would see, both in the
// answers and in the files left on disk. Cases that need a real cache run on a fixture that sets
// the preferences first, then initializes, then points the cache at a folder under the test's own
// profile; key comparison and file naming need none of that. Store writes a finished entry, Read
// takes its bytes back, and Restart closes and reopens the cache so that an entry has to come back
// from the index. The cache and the preferences are global state, so the fixture closes the one
// and puts back those of the others it saved.
class DiskCache : public ::testing::Test {
protected:
    void SetUp() override {
        mSize = Preferences::sCacheSize;
        mCheck = Preferences::sCacheCheck;
        mDelete = Preferences::sCacheDelete;
        mKeepFree = Preferences::sCacheKeepFree;
        // The preferences are set before Initialize because that call takes the size limit from
        // them. 30 << 20 is 31457280, far above what a test stores, so nothing is evicted unless a
        // test lowers the limit itself.
        Preferences::sCacheKeepFree = 0;
        Preferences::sCacheDelete = 0;
        Preferences::sCacheSize = 30 << 20;
        GlobalCache::Initialize();
        GlobalCache::SetPath(Folder(), true, true);
    }
    void TearDown() override {
        // Closed before the preferences go back, so the close still runs under the values the test
        // worked with, and while mProfile and its folder path still exist.
        GlobalCache::Close(true);
        Preferences::sCacheSize = mSize;
        Preferences::sCacheCheck = mCheck;
        Preferences::sCacheDelete = mDelete;
        Preferences::sCacheKeepFree = mKeepFree;
        Preferences::sOfflineMode = 0;
    }
    FSSpec Folder() const { return FSSpec(mProfile.Path() + "/cache"); }
    std::string Path(const std::string& relative) const { return mProfile.Path() + "/cache/" + relative; }

    // A complete entry holding the text; closed again.
    static void Store(const char* url, const std::string& data, const char* post = nullptr) {
        unsigned char needsData = false;
        void* entry = GlobalCache::OpenFile(url, post, true, needsData, false, true);
        // A failed ASSERT returns from this helper alone; the calling test runs on and meets the
        // missing entry in its own checks.
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(GlobalCache::SetFileData(entry, 0, data.data(), long(data.size())));
        // The status matters to later opens: an entry marked new would be reported as still
        // needing its data, a complete one is not.
        GlobalCache::SetStatus(entry, kCacheEntryComplete);
        GlobalCache::SetResponseCode(entry, 200);
        GlobalCache::CloseFile(entry, true);
    }
    static std::string Read(void* entry) {
        // Holds at most the first 8192 bytes; longer data would come back cut, so compare only
        // short texts through this helper.
        char buffer[8192];
        const long count = GlobalCache::GetFileData(entry, 0, buffer, sizeof buffer);
        return std::string(buffer, size_t(count));
    }
    // Path and size limit stay as SetUp left them, since neither SetPath nor Initialize is called
    // again. Handles taken before a restart must be looked up anew after it.
    static void Restart() {
        GlobalCache::Close(true);
        GlobalCache::Open();
    }

    StoreProfile mProfile;
    SInt32 mSize = 0, mKeepFree = 0;
    UInt8 mCheck = 0, mDelete = 0;
};

}  // namespace

TEST(CacheKeys, CompareIgnoresFragmentsAndOrdersBodiesAfterNone) {
    struct Case {
        const char *a, *postA, *b, *postB;
        int sign;
    };
    // In the last case the first differing bytes are 0xC3 and 'a'. As a signed character 0xC3 is
    // -61, below 97, so the first key sorts lower; read as 195 it would sort higher.
    const Case cases[] = {
        {"http://h/p#a", nullptr, "http://h/p", nullptr, 0},
        {"http://h/p#a", nullptr, "http://h/p#b", nullptr, 0},
        {"http://h/p", nullptr, "http://h/q", nullptr, -1},
        {"http://h/p", nullptr, "http://h/p", "x=1", -1},
        {"http://h/p", "x=2", "http://h/p", "x=1", 1},
        // Bytes above 0x7F are negative characters, whatever the processor's char.
        {"http://h/\xC3\xA9", nullptr, "http://h/a", nullptr, -1},
    };
    for (const Case& c : cases) {
        const int got = GlobalCache::Compare(c.a, c.postA, c.b, c.postB);
        // Reduces the result to -1, 0 or 1, because only its sign is compared: a result of 17
        // gives 1 - 0 = 1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
    }
}

// The number becomes eight uppercase hex digits, so 27 gives 0000001B. Query and fragment are left
// out, and only the last dot of the last path segment starts an extension: "a.b/c" has none. Other
// characters are dropped, so "p:h:p" gives "php", and four are kept at most, so "extension" gives
// "exte". When nothing remains, the dot goes too.
TEST(CacheKeys, DataFileNamesTakeOnlyLettersAndDigitsFromTheExtension) {
    struct Case {
        SInt32 number;
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        {27, "http://h/photo.jpeg?x=1", "0000001B.jpeg"},
        {1, "http://h/archive.tar.gz#top", "00000001.gz"},
        {2, "http://h/a.b/c", "00000002"},
        {3, "http://h/x.p:h:p", "00000003.php"},
        {4, "http://h/evil.%2F/..", "00000004"},
        {7, "http://h/a.%2F", "00000007.2F"},
        {5, "http://h/trail.", "00000005"},
        {6, "http://h/long.extension", "00000006.exte"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalCache::DataFileName(c.number, c.url), c.name);
    }
    // The way back from name to number: 0x2A is 42. Zero means the name is not a data file's, as
    // with a ninth character that is not a dot; the collector test below expects such a file to be
    // left alone.
    EXPECT_EQ(GlobalCache::GetFileID("0000002A.html"), 42);
    EXPECT_EQ(GlobalCache::GetFileID("0000002A"), 42);
    EXPECT_EQ(GlobalCache::GetFileID("notes.txt"), 0);
    EXPECT_EQ(GlobalCache::GetFileID("0000002Ax"), 0);
}

TEST_F(DiskCache, EntriesAreFoundByKeyAndKeepTheirDataAcrossARestart) {
    Store("http://h/photo.jpeg?x=1", "jpeg bytes");
    Store("http://h/form", "posted", "a=1");
    Store("http://h/form", "plain");
    // The fragment is not part of the key, so this finds the entry stored without one. The fields
    // set next are changed on a closed entry and must still reach the index.
    void* photo = GlobalCache::Find("http://h/photo.jpeg?x=1#frag", nullptr);
    ASSERT_NE(photo, nullptr);
    GlobalCache::SetContentType(photo, "image/jpeg");
    GlobalCache::SetEtag(photo, "\"v1\"");
    GlobalCache::SetContentEncoding(photo, "GZIP");
    EXPECT_NE(GlobalCache::Find("http://h/form", "a=1"), GlobalCache::Find("http://h/form", nullptr));
    EXPECT_EQ(GlobalCache::Count(0), 3);

    Restart();
    ASSERT_EQ(GlobalCache::Count(0), 3);
    // Starts as true so that the false expected below can only come from OpenFile.
    unsigned char needsData = true;
    void* again = GlobalCache::OpenFile("http://h/photo.jpeg?x=1", nullptr, false, needsData, false, true);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(needsData);
    EXPECT_EQ(Read(again), "jpeg bytes");
    EXPECT_STREQ(GlobalCache::GetContentType(again), "image/jpeg");
    EXPECT_STREQ(GlobalCache::GetEtag(again), "\"v1\"");
    EXPECT_EQ(GlobalCache::GetResponseCode(again), 200);
    EXPECT_EQ(GlobalCache::GetStatus(again), kCacheEntryComplete);
    GlobalCache::CloseFile(again, false);
    // The first entry stored has number 1, and its file keeps that name across the restart.
    EXPECT_TRUE(std::filesystem::exists(Path("b/00000001.jpeg")));

    // The POST body is not stored: its entry comes back without one and is checked again.
    void* posted = GlobalCache::GetFileByIndex(1, true, 0);
    ASSERT_NE(posted, nullptr);
    EXPECT_STREQ(GlobalCache::GetURL(posted), "http://h/form");
    // The status tells this entry from the plain one, which has the same URL.
    EXPECT_EQ(GlobalCache::GetStatus(posted), kCacheEntryHadPost);
    // Under setting 0 an ordinary complete entry is not checked, as the revalidation test shows,
    // so the true below is owed to the lost POST body.
    Preferences::sCacheCheck = 0;
    EXPECT_TRUE(GlobalCache::ShouldCheckForUpdate(posted));
}

TEST_F(DiskCache, ATruncatedIndexKeepsTheRecordsBeforeTheDamage) {
    Store("http://h/1", "one");
    Store("http://h/2", "two");
    Store("http://h/3", "three");
    GlobalCache::Close(true);
    const std::string index = Path("Tolm Cache 2");
    const auto full = std::filesystem::file_size(index);
    // Cuts 104 bytes off the end, so the third record is incomplete while the two before it are
    // untouched.
    std::filesystem::resize_file(index, full - 4 - 100);  // into the last record's reserved bytes
    GlobalCache::Open();
    EXPECT_EQ(GlobalCache::Count(0), 2);
    EXPECT_TRUE(GlobalCache::Contains("http://h/2", nullptr));
    EXPECT_FALSE(GlobalCache::Contains("http://h/3", nullptr));

    // Garbage instead of an index: an empty cache, not a crash.
    GlobalCache::Close(true);
    // The explicit length 8 covers the four raw bytes and "junk". The temporary stream closes at
    // the end of the statement, so the bytes are on disk before Open reads them.
    std::ofstream(index, std::ios::binary) << std::string("\x7F\xFF\xFF\xFFjunk", 8);
    GlobalCache::Open();
    EXPECT_EQ(GlobalCache::Count(0), 0);
}

TEST_F(DiskCache, TheLeastRecentlyVisitedGoFirstAndEntriesInUseStay) {
    const std::string block(5000, 'x');  // two file system blocks on disk
    Store("http://h/old", block);
    unsigned char needsData = false;
    // Kept open on purpose: this is the oldest entry and would otherwise be the first to go.
    void* held = GlobalCache::OpenFile("http://h/old", nullptr, false, needsData, false, false);
    Store("http://h/a", block);
    Store("http://h/b", block);
    // Measured rather than assumed, since usage counts whole blocks: with blocks of 4096 bytes,
    // 5000 bytes take 8192, three entries 24576, and the limit set below becomes 16384.
    const SInt64 each = GlobalCache::BytesUsed() / 3;
    ASSERT_GT(each, 0);
    GlobalCache::SetSize(long(each * 2));
    // "old" is in use, so "a" goes instead.
    EXPECT_TRUE(GlobalCache::Contains("http://h/old", nullptr));
    EXPECT_FALSE(GlobalCache::Contains("http://h/a", nullptr));
    EXPECT_TRUE(GlobalCache::Contains("http://h/b", nullptr));
    GlobalCache::CloseFile(held, false);
    // The third entry again exceeds room for two. With its handle closed "old" has lost its
    // protection, and being visited longest ago it goes before "b".
    Store("http://h/c", block);
    EXPECT_FALSE(GlobalCache::Contains("http://h/old", nullptr));
    EXPECT_LE(GlobalCache::BytesUsed(), each * 2);
    // Eviction has to delete the data file as well as the entry; "old" was stored first, so its
    // number is 1.
    EXPECT_FALSE(std::filesystem::exists(Path("b/00000001")));
}

TEST_F(DiskCache, NoNewEntriesWithoutRoomButOldOnesStillOpen) {
    Store("http://h/kept", "data");
    Preferences::sCacheSize = 0;
    GlobalCache::Initialize();  // takes the limit without trimming
    unsigned char needsData = false;
    EXPECT_EQ(GlobalCache::OpenFile("http://h/new", nullptr, true, needsData, false, true), nullptr);
    // Differs from the refused call only in the fifth argument, which gets an entry even with a
    // limit of 0.
    void* replaced = GlobalCache::OpenFile("http://h/new", nullptr, true, needsData, true, true);
    EXPECT_NE(replaced, nullptr);
    EXPECT_TRUE(needsData);
    GlobalCache::CloseFile(replaced, false);
    // The limit holds back new entries only; one already in the cache opens as before.
    void* kept = GlobalCache::OpenFile("http://h/kept", nullptr, false, needsData, false, false);
    EXPECT_NE(kept, nullptr);
    GlobalCache::CloseFile(kept, false);
}

TEST_F(DiskCache, OpeningTellsWhetherTheDataMustBeFetched) {
    Store("http://h/page", "page");
    void* page = GlobalCache::Find("http://h/page", nullptr);
    unsigned char needsData = false;
    GlobalCache::SetStatus(page, kCacheEntryNew);
    // The handle is closed at once because only the flag counts here. OpenFile has written
    // needsData by the time CloseFile runs.
    GlobalCache::CloseFile(GlobalCache::OpenFile("http://h/page", nullptr, false, needsData, false, true), false);
    EXPECT_TRUE(needsData);
    // Same entry, still without complete data: offline there is nowhere to fetch it from, so the
    // answer turns to false.
    Preferences::sOfflineMode = 1;
    GlobalCache::CloseFile(GlobalCache::OpenFile("http://h/page", nullptr, false, needsData, false, true), false);
    EXPECT_FALSE(needsData);
    Preferences::sOfflineMode = 0;
    // Online again and with no new status set, the 301 alone makes the answer false: a redirect is
    // of use without its body.
    GlobalCache::SetResponseCode(page, 301);
    GlobalCache::CloseFile(GlobalCache::OpenFile("http://h/page", nullptr, false, needsData, false, true), false);
    EXPECT_FALSE(needsData);
}

TEST_F(DiskCache, RevalidationFollowsTheSetting) {
    VirtualClock clock(1000, 1800000000);
    StPlatformClock installed(clock);
    // Initialize marks the start of the run, here 1800000000. The entry is stored 100 seconds
    // later, which is what lets the once-per-run setting count it as already checked.
    GlobalCache::Initialize();  // the program starts now
    clock.SetUnixTime(1800000100);
    Store("http://h/page", "page");
    void* page = GlobalCache::Find("http://h/page", nullptr);

    Preferences::sCacheCheck = 0;
    EXPECT_FALSE(GlobalCache::ShouldCheckForUpdate(page));
    Preferences::sCacheCheck = 3;
    EXPECT_TRUE(GlobalCache::ShouldCheckForUpdate(page));

    // Once per run: checked and visited since the start, so not again.
    Preferences::sCacheCheck = 1;
    EXPECT_FALSE(GlobalCache::ShouldCheckForUpdate(page));

    // After an interval of 3 hours.
    Preferences::sCacheCheck = 2;
    Preferences::sCacheCheckValue = 3;
    Preferences::sCacheCheckUnit = 2;
    // Two hours are 7200 seconds, short of the interval's 10800; the four hours tried next are
    // 14400 and past it.
    clock.SetUnixTime(1800000100 + 2 * 3600);
    EXPECT_FALSE(GlobalCache::ShouldCheckForUpdate(page));
    clock.SetUnixTime(1800000100 + 4 * 3600);
    // Asking is not free of effect: a true answer records the check, so the same question at the
    // same time then gives false. Call it once per decision.
    EXPECT_TRUE(GlobalCache::ShouldCheckForUpdate(page));
    EXPECT_FALSE(GlobalCache::ShouldCheckForUpdate(page));  // just checked
    // The flag makes the interval setting count once per run: checked in this run already.
    EXPECT_FALSE(GlobalCache::ShouldCheckForUpdate("http://h/page", true));
    Preferences::sCacheCheckUnit = 3;
}

TEST_F(DiskCache, AStaleLockStartsTheCollectorWhichRemovesOrphanDataFiles) {
    Store("http://h/kept.html", "kept");
    // Closed first, because a clean close removes the lock; the leftovers of a crash can only be
    // laid down afterwards.
    GlobalCache::Close(true);
    // A crash leaves the lock behind, and a data file whose entry never reached the index.
    std::ofstream(Path("CacheBusy")) << "";
    // The name reads as number 42, which no entry has: the one stored here has number 1.
    std::ofstream(Path("q/0000002A.html")) << "orphan";
    std::ofstream(Path("q/notes.txt")) << "not ours";
    GlobalCache::Open();
    ASSERT_TRUE(GlobalCache::GetHelper()->IsCollecting());
    EventRecord event;
    event.when = 5000;
    // The collector works in slices, one for each SpendTime call. The bound of 200 turns a
    // collector that never finishes into a failed check instead of a hanging test.
    for (int i = 0; i < 200 && GlobalCache::GetHelper()->IsCollecting(); ++i) {
        GlobalCache::GetHelper()->SpendTime(event);
        event.when += 1;
    }
    EXPECT_FALSE(GlobalCache::GetHelper()->IsCollecting());
    EXPECT_FALSE(std::filesystem::exists(Path("q/0000002A.html")));
    EXPECT_TRUE(std::filesystem::exists(Path("q/notes.txt")));
    void* kept = GlobalCache::Find("http://h/kept.html", nullptr);
    // Guards the other side: a file whose entry is in the index must survive the collection.
    FSSpec file;
    ASSERT_TRUE(GlobalCache::GetFSSpec("http://h/kept.html", nullptr, file));
    EXPECT_TRUE(FSpExists(file));
    EXPECT_NE(kept, nullptr);

    // A clean close removes the lock: no collector at the next start.
    Restart();
    EXPECT_FALSE(GlobalCache::GetHelper()->IsCollecting());
}

TEST_F(DiskCache, DatesAfter2040OrderAgeAndRevalidateAndTheIndexClampsThem) {
    // Counted from 1904 this is 2366841600 + 2082844800 = 4449686400, time zone aside, above the
    // 4294967295 that 32 bits hold.
    const SInt64 start = 2366841600;  // 2045-01-01 UTC, past the last 32-bit platform date
    VirtualClock clock(1000, start);
    StPlatformClock installed(clock);
    GlobalCache::Initialize();
    Store("http://h/old", "old");
    clock.SetUnixTime(start + 2 * 86400);
    Store("http://h/new", "new");
    void* fresh = GlobalCache::Find("http://h/new", nullptr);
    EXPECT_EQ(GlobalCache::GetLastVisitedDate(fresh), UnixTimeToPlatformSeconds(start + 2 * 86400));
    EXPECT_LT(GlobalCache::GetLastVisitedDate(GlobalCache::Find("http://h/old", nullptr)),
              GlobalCache::GetLastVisitedDate(fresh));

    // Checked again after the 3-hour interval.
    Preferences::sCacheCheck = 2;
    // The fixture does not save these four, so the test keeps them and puts them back at its end.
    const UInt16 checkValue = Preferences::sCacheCheckValue, ageValue = Preferences::sCacheAgeValue;
    const UInt8 checkUnit = Preferences::sCacheCheckUnit, ageUnit = Preferences::sCacheAgeUnit;
    Preferences::sCacheCheckValue = 3;
    Preferences::sCacheCheckUnit = 2;
    clock.SetUnixTime(start + 2 * 86400 + 4 * 3600);
    EXPECT_TRUE(GlobalCache::ShouldCheckForUpdate(fresh));
    EXPECT_FALSE(GlobalCache::ShouldCheckForUpdate(fresh));

    // Closing removes what was visited more than a day ago; a date the index holds comes
    // back unchanged, a later one clamped to the last it holds.
    const SInt64 modified = UnixTimeToPlatformSeconds(1900000000);
    GlobalCache::SetLastModifiedDate(fresh, modified);
    Preferences::sCacheDelete = 1;
    Preferences::sCacheAgeValue = 1;
    Preferences::sCacheAgeUnit = 3;
    // Passing false lets the quit setting act. At this moment "old" was visited two days and four
    // hours ago and goes; "new" was visited four hours ago and stays.
    GlobalCache::Close(false);
    Preferences::sCacheDelete = 0;
    GlobalCache::Open();
    EXPECT_FALSE(GlobalCache::Contains("http://h/old", nullptr));
    fresh = GlobalCache::Find("http://h/new", nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GlobalCache::GetLastModifiedDate(fresh), modified);
    // Also shows that Find does not count as a visit, or the date would be the clock's current
    // one, above this limit.
    EXPECT_EQ(GlobalCache::GetLastVisitedDate(fresh), SInt64(0xFFFFFFFF));
    Preferences::sCacheCheckValue = checkValue;
    Preferences::sCacheCheckUnit = checkUnit;
    Preferences::sCacheAgeValue = ageValue;
    Preferences::sCacheAgeUnit = ageUnit;
}

TEST_F(DiskCache, ClosingAppliesTheQuitSetting) {
    Store("http://h/1", "one");
    Store("http://h/2", "two");
    // Setting 2 drops everything at the close, where 1 goes by age.
    Preferences::sCacheDelete = 2;
    GlobalCache::Close(false);
    GlobalCache::Open();
    EXPECT_EQ(GlobalCache::Count(0), 0);
    EXPECT_EQ(GlobalCache::BytesUsed(), 0);

    // Emptied while open (Clear Cache), the cache leaves an empty index: nothing comes back.
    Preferences::sCacheDelete = 0;
    Store("http://h/3", "three");
    // Puts the entry into the index on disk first, so the emptied cache has an old index to
    // replace; otherwise the last checks would prove little.
    Restart();
    ASSERT_EQ(GlobalCache::Count(0), 1);
    GlobalCache::ClearAll();
    Restart();
    EXPECT_EQ(GlobalCache::Count(0), 0);
    EXPECT_FALSE(GlobalCache::Contains("http://h/3", nullptr));
}

TEST_F(DiskCache, AppendsAndStreamsFillTheDataFile) {
    unsigned char needsData = false;
    void* entry = GlobalCache::OpenFile("http://h/s", nullptr, true, needsData, false, true);
    ASSERT_TRUE(GlobalCache::AddFileData(entry, "abc", 3));
    ASSERT_TRUE(GlobalCache::AddFileData(entry, "def", 3));
    // Offset -1 appends like AddFileData, so the size is 3 + 3 + 1 = 7.
    ASSERT_TRUE(GlobalCache::SetFileData(entry, -1, "g", 1));
    EXPECT_EQ(GlobalCache::GetFileSize(entry), 7);
    EXPECT_EQ(Read(entry), "abcdefg");
    // Writing at an offset also ends the file there: "ab" is kept, "Z" follows and the old "defg"
    // is gone, leaving three bytes.
    ASSERT_TRUE(GlobalCache::SetFileData(entry, 2, "Z", 1));
    EXPECT_EQ(Read(entry), "abZ");
    GlobalCache::CloseFile(entry, false);
    // Unavailable handles answer nothing.
    EXPECT_EQ(GlobalCache::GetURL(nullptr), nullptr);
    EXPECT_EQ(GlobalCache::GetStatus(nullptr), kCacheEntryFailed);
}
