// The history window driven by a scripted user on the headless display: visits grouped by
// day, a day row removed with the Delete key, the search that finds a day by its date text,
// and the panel that shows one selected visit.

#include "userdata/listwindows/HistoryWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/CStatusPanel.h"
#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/URLText.h"
#include "platform/views/LCaption.h"
#include "platform/views/LEditField.h"
#include "tests/support/HeadlessUI.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/support/TimeZone.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

constexpr SInt64 kOneDay = 86400;
constexpr CommandT kShowHistoryCommand = 3002;

class HistoryWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mClock.SetUnixTime(1700000000 + 12 * 3600);  // noon
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        ClearHistory();
        GlobalHistory::Initialize();
        GlobalHistory::sMaxCount = 100;
        mSavedDelete = Preferences::sDelete;
        mSavedToolbar = Preferences::sHistoryToolbarOpen;
        std::memcpy(mSavedKeyword, Preferences::sSearchKeyword, sizeof mSavedKeyword);
        const SInt64 now = GetDateTime64();
        GlobalHistory::Add("http://old.example/", u"Old page", now - 3 * kOneDay, false);
        GlobalHistory::Add("http://first.example/", u"First", now - 60, false);
        GlobalHistory::Add("http://second.example/", u"", now - 30, false);
        mThreeDaysAgo = now - 3 * kOneDay;
    }
    void TearDown() override {
        HeadlessUITest::TearDown();
        ClearHistory();
        Preferences::sDelete = mSavedDelete;
        Preferences::sHistoryToolbarOpen = mSavedToolbar;
        std::memcpy(Preferences::sSearchKeyword, mSavedKeyword, sizeof mSavedKeyword);
    }
    static void ClearHistory() {
        GlobalHistory::RemoveAll();
        GlobalHistory::sToday = 0;
        GlobalHistory::sModified = false;
        GlobalHistory::sOpen.fill(false);
        GlobalHistory::sTimeLastSaved = GetDateTime64();
    }
    CListWindow* OpenWindow() {
        EXPECT_TRUE(OpenListWindowForCommand(kShowHistoryCommand));
        auto* window = CListWindow::FindWindow(kHistoryWindowID, nullptr);
        if (window) {
            window->UpdatePort();
            mTable = window->GetTable();
        }
        return window;
    }
    std::vector<std::string> Column(TableIndexT col) { return ColumnTexts(*mTable, col); }
    Point RowPoint(TableIndexT r, SInt32 inDx) {
        Rect cell;
        mTable->GetLocalCellRect(STableCell{r, 1}, cell);
        Point p{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + inDx)};
        mTable->LocalToPortPoint(p);
        return p;
    }
    void ClickAt(Point p) {
        Click(LWindow::GetFrontWindow(), p.h, p.v);
        RunPending();
    }
    static std::string DayTitle(SInt64 inTime) {
        Str255 text = {0};
        MacDateToString(inTime, text, false);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }

    StTimeZone mZone{"UTC"};
    TemporaryProfile mProfile;
    CListOutlineTable* mTable = nullptr;
    SInt64 mThreeDaysAgo = 0;
    UInt8 mSavedDelete = 0, mSavedToolbar = 0;
    Str255 mSavedKeyword = {0};
};

TEST_F(HistoryWindowTest, VisitsAreGroupedByDayNewestFirstAndAnUntitledVisitShowsItsAddress) {
    ASSERT_NE(OpenWindow(), nullptr);
    const std::vector<std::string> days = Column(1);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0], GlobalHistory::GetGroupTitle(1));  // today
    EXPECT_EQ(days[1], DayTitle(mThreeDaysAgo));
    // Opening today's row shows its visits, newest first.
    ClickAt(RowPoint(1, 4));
    EXPECT_EQ(Column(1), (std::vector<std::string>{days[0], "http://second.example/", "First", days[1]}));
    EXPECT_EQ(Column(3)[2], "http://first.example/");
    // A new visit while the window is open rebuilds the rows.
    GlobalHistory::Add("http://third.example/", u"Third", 0, true);
    RunPending();
    EXPECT_EQ(Column(1)[1], "Third");
}

TEST_F(HistoryWindowTest, DeleteOnADayRowRemovesEveryVisitOfThatDay) {
    Preferences::sDelete = 1;
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(RowPoint(1, 40));
    Key(window, 0x08);
    RunPending();
    EXPECT_EQ(Column(1), (std::vector<std::string>{DayTitle(mThreeDaysAgo)}));
    EXPECT_FALSE(GlobalHistory::Contains(u"http://first.example/"));
    EXPECT_TRUE(GlobalHistory::Contains(u"http://old.example/"));
}

TEST_F(HistoryWindowTest, TheContextualMenuOfAVisitDeletesIt) {
    Preferences::sDelete = 0;
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(RowPoint(1, 4));  // today's visits
    ASSERT_EQ(Column(1)[2], "First");
    // Help, Open, Open in New Window, Copy, Delete: a visit has nothing to collapse.
    const Point first = RowPoint(3, 40);
    Click(window, first.h, first.v, kControlKeyMask);
    for (int i = 0; i < 5; ++i) Key(window, 0x1F);
    Key(window, 0x0D);
    RunPending();
    EXPECT_FALSE(GlobalHistory::Contains(u"http://first.example/"));
    EXPECT_TRUE(GlobalHistory::Contains(u"http://second.example/"));
}

TEST_F(HistoryWindowTest, AWordOfTheDateTextFindsTheVisitsOfThatDay) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // The day's date as the date column shows it, searched from the search field.
    const std::string day = DayTitle(mThreeDaysAgo);
    LEditField* field = window->GetSearchField();
    ASSERT_NE(field, nullptr);
    Rect frame;
    field->CalcPortFrameRect(frame);
    Click(window, frame.left + 5, frame.top + 5);
    Type(window, "\"" + day + "\"");
    Key(window, 0x0D);
    RunPending();
    ASSERT_EQ(mTable->CountRows(), 3u);  // the older day opened
    EXPECT_TRUE(mTable->RowIsSelected(3));
    EXPECT_EQ(Column(1)[2], "Old page");
    // Nothing more: the window beeps and the selection stays.
    Key(window, 0x0D);
    RunPending();
    EXPECT_TRUE(mTable->RowIsSelected(3));
}

TEST_F(HistoryWindowTest, ThePanelShowsOneSelectedVisitAndEmptiesForTwo) {
    Preferences::sHistoryToolbarOpen = 1;
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickAt(RowPoint(1, 4));
    ClickAt(RowPoint(3, 40));
    auto text = [&](PaneIDT id) { return dynamic_cast<LCaption*>(window->FindPaneByID(id))->GetDescriptor(); };
    EXPECT_EQ(text(11), "http://first.example/");
    EXPECT_EQ(text(12), "First");
    EXPECT_FALSE(text(14).empty());
    Click(window, RowPoint(2, 40).h, RowPoint(2, 40).v, kCmdKeyMask);
    RunPending();
    EXPECT_EQ(text(11), "");
    EXPECT_EQ(text(14), "");
}

}  // namespace
