#include "userdata/history/GlobalHistory.h"

#include "document/controller/HistoryDocument.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

constexpr SInt64 kDay = 86400;

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        mSavedDelete = Preferences::sHCacheDelete;
        GlobalHistory::Initialize();
        GlobalHistory::sMaxCount = 100;
    }
    void TearDown() override {
        Reset();
        Preferences::sHCacheDelete = mSavedDelete;
    }
    static void Reset() {
        for (auto& list : GlobalHistory::sHistory)
            while (!list.empty()) GlobalHistory::Remove(nullptr, 1, false);
        GlobalHistory::RemoveAll();
        GlobalHistory::sToday = 0;
        GlobalHistory::sModified = false;
        GlobalHistory::sTimeLastSaved = GetDateTime64();  // no save due inside a test
    }
    // The URLs of the group with number g (1-14), oldest first.
    static std::string Group(int g) {
        std::string out;
        for (const auto& entry : GlobalHistory::sHistory[size_t(g - 1)]) out += (out.empty() ? "" : " ") + entry->url;
        return out;
    }
    SInt64 Now() const { return PlatformSecondsNow(); }
    static SInt64 PlatformSecondsNow() { return GetDateTime64(); }

    TemporaryProfile mProfile;
    StTimeZone mZone{"UTC"};
    VirtualClock mClock{1000, 1700000000 + 12 * 3600};  // noon
    StPlatformClock mUseClock{mClock};
    UInt8 mSavedDelete = 0;
};

}  // namespace

TEST_F(HistoryTest, AVisitAgainMovesTheURLToTodayAsItsNewest) {
    GlobalHistory::Add("http://a/", u"A", Now() - 3 * kDay, false);
    GlobalHistory::Add("http://b/", u"B", 0, false);
    GlobalHistory::Add("http://a/", u"A again", 0, false);
    EXPECT_EQ(Group(1), "http://b/ http://a/");
    EXPECT_EQ(Group(4), "");
    EXPECT_EQ(GlobalHistory::Count(nullptr), 1);
    SInt32 index = 0;
    EXPECT_EQ(GlobalHistory::Contains("http://a/", index), reinterpret_cast<HistoryHandle>(1));
    EXPECT_EQ(index, 1);  // the newest
}

TEST_F(HistoryTest, AFinishedPageEntersWithItsTitle) {
    HistoryDocument page("http://ann:pw@example.com/page", u"The page");
    GlobalHistory::Add(page);
    ASSERT_EQ(GlobalHistory::sHistory[0].size(), 1u);
    EXPECT_EQ(GlobalHistory::sHistory[0][0]->url, "http://example.com/page");
    EXPECT_EQ(GlobalHistory::sHistory[0][0]->title, u"The page");
    // An "@" in the query is no credential: the URL stays whole.
    GlobalHistory::Add("http://example.com?to=me@here", u"", 0, false);
    SInt32 index = 0;
    EXPECT_NE(GlobalHistory::Contains("http://example.com?to=me@here", index), nullptr);
    EXPECT_EQ(GlobalHistory::Contains("http://here", index), nullptr);
}

TEST_F(HistoryTest, SkipsScriptURLsCaseSensitively) {
    GlobalHistory::Add("javascript:void(0)", u"", 0, false);
    GlobalHistory::Add("JAVASCRIPT:void(0)", u"", 0, false);
    GlobalHistory::Add("", u"empty", 0, false);
    EXPECT_EQ(Group(1), "JAVASCRIPT:void(0)");
}

TEST_F(HistoryTest, KeepsTheNewestEntriesUpToTheLimit) {
    for (int i = 0; i < 101; ++i)
        GlobalHistory::Add("http://site/" + std::to_string(i), u"", Now() - (i < 50 ? kDay : 0), false);
    EXPECT_EQ(GlobalHistory::Count(reinterpret_cast<HistoryHandle>(1)) +
                  GlobalHistory::Count(reinterpret_cast<HistoryHandle>(2)),
              100);
    EXPECT_FALSE(GlobalHistory::Contains(u"http://site/0"));  // the oldest visit of yesterday
    EXPECT_TRUE(GlobalHistory::Contains(u"http://site/1"));
}

TEST_F(HistoryTest, ANewDayShiftsTheGroups) {
    GlobalHistory::Add("http://old/", u"", Now() - 20 * kDay, false);
    GlobalHistory::Add("http://yesterday/", u"", Now() - kDay, false);
    GlobalHistory::Add("http://today/", u"", 0, false);
    mClock.SetUnixTime(mClock.GetUnixTime() + kDay);
    GlobalHistory::Add("http://next/", u"", 0, false);
    EXPECT_EQ(Group(1), "http://next/");
    EXPECT_EQ(Group(2), "http://today/");
    EXPECT_EQ(Group(3), "http://yesterday/");
    mClock.SetUnixTime(mClock.GetUnixTime() + 3 * kDay);
    GlobalHistory::Add("http://later/", u"", 0, false);
    EXPECT_EQ(Group(4), "http://next/");
    EXPECT_EQ(Group(5), "http://today/");
    EXPECT_EQ(Group(14), "http://old/");
    mClock.SetUnixTime(mClock.GetUnixTime() + 30 * kDay);
    GlobalHistory::Add("http://much-later/", u"", 0, false);
    EXPECT_EQ(Group(14), "http://old/ http://yesterday/ http://today/ http://next/ http://later/");
}

TEST_F(HistoryTest, KeepsWholeURLsWithoutCredentialsAndCutsTitles) {
    const std::string longURL = "http://example.com/" + std::string(2000, 'x');
    GlobalHistory::Add(longURL, std::u16string(500, u't'), 0, false);
    GlobalHistory::Add("http://ann:secret@example.com/private", u"", 0, false);
    GlobalHistory::Add("http://example.com/private", u"", 0, false);  // the same page
    GlobalHistory::Add("mailto:ann@example.com", u"", 0, false);
    const auto& today = GlobalHistory::sHistory[0];
    ASSERT_EQ(today.size(), 3u);
    EXPECT_EQ(today[0]->url, longURL);
    EXPECT_EQ(today[0]->title.size(), GlobalHistory::kMaxTitleUnits);
    EXPECT_EQ(today[1]->url, "http://example.com/private");
    EXPECT_EQ(today[2]->url, "mailto:ann@example.com");
    const std::string huge = "http://example.com/" + std::string(100000, 'y');
    GlobalHistory::Add(huge, u"", 0, false);
    EXPECT_EQ(GlobalHistory::sHistory[0].back()->url.size(), GlobalHistory::kMaxURLLength);
}

TEST_F(HistoryTest, TheFileRoundTripsAndDamagedFilesLoadWhatTheyCan) {
    GlobalHistory::Add("http://old/", u"Old", Now() - 5 * kDay, false);
    GlobalHistory::Add("http://today/", u"Heute \xFC", 0, false);
    const std::string bytes = GlobalHistory::Write();
    ASSERT_EQ(GlobalHistory::Save(), noErr);
    Reset();
    GlobalHistory::Load();
    EXPECT_EQ(Group(1), "http://today/");
    EXPECT_EQ(Group(6), "http://old/");
    EXPECT_EQ(GlobalHistory::Write(), bytes);

    for (size_t length = 0; length < bytes.size(); ++length) {
        Reset();
        GlobalHistory::Read(std::string_view(bytes).substr(0, length));
    }
    Reset();
    // Today's group is written first, so cutting the last record loses the old visit.
    GlobalHistory::Read(std::string_view(bytes).substr(0, bytes.size() - 1));
    EXPECT_EQ(Group(1), "http://today/");
    EXPECT_EQ(Group(6), "");
    // A length no writer makes ends the reading there.
    Reset();
    std::string damaged = bytes.substr(0, 4) + std::string("\x7F\xFF\xFF\xFF", 4) + "rest";
    GlobalHistory::Read(damaged);
    EXPECT_EQ(GlobalHistory::Count(nullptr), 0);
}

TEST_F(HistoryTest, ASaveKeepsAPartlyReadFileUnderASecondName) {
    GlobalHistory::Add("http://a/", u"A", 0, false);
    GlobalHistory::Add("http://b/", u"B", 0, false);
    ASSERT_EQ(GlobalHistory::Save(), noErr);
    FSSpec file;
    ASSERT_EQ(GetPrefsFile(&file, kHistoryItem, false), noErr);
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(file, bytes), noErr);
    bytes += std::string("\0\0\0\1\x7F\xFF\xFF\xFF", 8);  // a record no writer makes
    ASSERT_EQ(WriteFileAtomically(file, bytes), noErr);

    Reset();
    GlobalHistory::Load();
    EXPECT_EQ(Group(1), "http://a/ http://b/");
    GlobalHistory::Add("http://c/", u"C", 0, false);
    ASSERT_EQ(GlobalHistory::Save(), noErr);
    std::string kept;
    ASSERT_EQ(ReadWholeFile(FSSpec(file.GetPath() + ".damaged"), kept), noErr);
    EXPECT_EQ(kept, bytes);

    // The new file is whole: loading it again keeps nothing aside.
    Reset();
    GlobalHistory::Load();
    EXPECT_EQ(Group(1), "http://a/ http://b/ http://c/");
    GlobalHistory::Add("http://d/", u"D", 0, false);
    ASSERT_EQ(GlobalHistory::Save(), noErr);
    EXPECT_FALSE(FSpExists(FSSpec(file.GetPath() + ".damaged.1")));
}

TEST_F(HistoryTest, NoHistoryAcrossRunsLeavesTheFileEmpty) {
    Preferences::sHCacheDelete = 1;
    GlobalHistory::Add("http://a/", u"", 0, false);
    ASSERT_EQ(GlobalHistory::Save(), noErr);
    Reset();
    GlobalHistory::Load();
    EXPECT_EQ(GlobalHistory::Count(nullptr), 0);
}

TEST_F(HistoryTest, VisitedLinkTest) {
    GlobalHistory::Add("http://example.com/docs/page.html", u"", 0, false);
    GlobalHistory::Add("http://example.com/other/file.html", u"", 0, false);
    EXPECT_TRUE(GlobalHistory::Contains("http://example.com/docs/sub/", u"../page.html", nullptr));
    EXPECT_FALSE(GlobalHistory::Contains("http://example.com/docs/sub/", u"../file.html", nullptr));
    EXPECT_TRUE(GlobalHistory::Contains("http://example.com/docs/", u"page.html", nullptr));
    EXPECT_FALSE(GlobalHistory::Contains("http://example.com/", u"missing.html", nullptr));
}
