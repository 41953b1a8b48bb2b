// The download window and the properties dialog on the headless display: the list shows the
// download manager's items, takes a URL dropped on it, a hidden column stays hidden, a running download is removed only
// after the user agreed, starting remote items offline asks once, and the dialog maps its
// panes to the item.

#include "userdata/listwindows/DownloadWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/dialogs/Dialog.h"
#include "browser/toolbars/CStatusPanel.h"
#include "foundation/settings/Preferences.h"
#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerHost.h"
#include "net/load/GlobalDownloadManager.h"
#include "platform/display/Display.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/LEditField.h"
#include "tests/support/DialogUser.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

// The host as the program has it for the window and the dialog; the questions are answered
// by the test.
class DownloadTestHost : public DownloadManagerHost {
public:
    // The fixture holds this host as a member, so it is registered before SetUp adds the first
    // item and taken away only after TearDown has emptied the manager.
    DownloadTestHost() { SetDownloadManagerHost(this); }
    ~DownloadTestHost() override { SetDownloadManagerHost(nullptr); }
    // Shows nothing: it notes the question's dialog ID and hands back the answer set beforehand.
    // Since asked keeps one entry for each call, a test can check which question came and also how
    // often.
    SInt16 Ask(SInt16 inDialogID) override {
        asked.push_back(inDialogID);
        return answer;
    }
    // Runs the real dialog instead of a prepared answer, so a DialogUser has to be in place before
    // the call. An answer other than kDLAnswerOK gives false.
    bool EditProperties(const std::vector<SInt16>& inRows) override {
        return Dialog::DLProperties(inRows) == kDLAnswerOK;
    }
    std::vector<SInt16> asked;
    SInt16 answer = kDLAnswerCancel;
};

// Starts each test with two items in the manager, report.pdf as row 1 and movie.ogv as row 2,
// which tests reach by row number or through mFirst and mSecond.
class DownloadWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        // Kept for TearDown, because one test switches the program to offline mode.
        mSavedOffline = Preferences::sOfflineMode;
        // The login in this address is there on purpose: the list has to show the address without
        // it.
        mFirst = GlobalDownloadManager::Add(-1, "http://me:pw@files.example/get/report.pdf", nullptr, false);
        mFirst->statusText = "Finished (12 KB)";
        mSecond = GlobalDownloadManager::Add(-1, "http://files.example/get/movie.ogv", nullptr, false);
    }
    void TearDown() override {
        // Looked up by its ID, since some tests work on CDLMListData alone and open no window. It
        // is closed before RemoveAll, so no open list is left showing items that go away.
        if (CListWindow* window = CListWindow::FindWindow(kDownloadWindowID, nullptr)) window->DoClose();
        HeadlessUITest::TearDown();
        GlobalDownloadManager::RemoveAll();
        Preferences::sOfflineMode = mSavedOffline;
    }
    // Column reads through mTable, which is set only here, so a test must open the window before
    // it asks for a column. If the window is not found, mTable stays null and the caller gets null
    // to assert on.
    CListWindow* OpenWindow() {
        EXPECT_TRUE(OpenListWindowForCommand(kShowDownloads));
        auto* window = CListWindow::FindWindow(kDownloadWindowID, nullptr);
        if (window != nullptr) {
            window->UpdatePort();
            mTable = window->GetTable();
        }
        return window;
    }
    std::vector<std::string> Column(TableIndexT col) { return ColumnTexts(*mTable, col); }
    // Null when the pane is missing or is no edit field. Text uses the result unchecked, so it
    // must be given the ID of an edit field.
    static LEditField* Field(LWindow& dialog, PaneIDT id) { return dynamic_cast<LEditField*>(dialog.FindPaneByID(id)); }
    static LControl* Control(LWindow& dialog, PaneIDT id) { return dynamic_cast<LControl*>(dialog.FindPaneByID(id)); }
    static std::string Text(LWindow& dialog, PaneIDT id) { return UTF16ToUTF8(Field(dialog, id)->GetText()); }
    static void Press(LWindow& dialog, PaneIDT id) { Control(dialog, id)->SimulateHotSpotClick(1); }

    TemporaryProfile mProfile;
    DownloadTestHost mHost;
    CListOutlineTable* mTable = nullptr;
    DLItem* mFirst = nullptr;
    DLItem* mSecond = nullptr;
    UInt8 mSavedOffline = 0;
};

TEST_F(DownloadWindowTest, ListsTheItemsWithoutTheirLoginAndShowsNewOnesAtOnce) {
    ASSERT_NE(OpenWindow(), nullptr);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"report.pdf", "movie.ogv"}));
    EXPECT_EQ(Column(2)[0], "Finished (12 KB)");
    const std::vector<std::string> urls = Column(5);
    EXPECT_EQ(urls[0], "http://files.example/get/report.pdf");
    GlobalDownloadManager::Add(-1, "http://files.example/get/notes.txt", nullptr, false);
    RunPending();
    EXPECT_EQ(Column(1).back(), "notes.txt");
    // The row's check box marks the item for fetching.
    auto* row = static_cast<CListOutlineItem*>(mTable->FindItemForRow(2));
    Rect box;
    SInt32 message = 0;
    ASSERT_EQ(row->GetCheckbox(box, message), 1);
    // The message is 10000 plus the item's id, not its row: an item with id 7 would give 10007.
    EXPECT_EQ(message, SInt32(10000 + mSecond->id));
    // The message is sent back as a command, with the box's new state behind the last pointer; 0
    // takes the mark away.
    SInt32 off = 0;
    mTable->GetListData()->ObeyCommand(nullptr, nullptr, CommandT(message), &off);
    EXPECT_EQ(mSecond->marked, 0);
}

// A URL another program drags onto the list (the desktop's file manager, another browser) is
// taken in after the row it was dropped below.
TEST_F(DownloadWindowTest, AURLDroppedOnTheListBecomesAnItemAfterTheRowBelowWhichItFell) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    Rect cell{};
    mTable->GetLocalCellRect(STableCell{1, 1}, cell);
    // A Point takes the vertical place first. Four below the middle puts the drop in the row's
    // lower half, which means after row 1: a cell from 20 to 36 has its middle at 28 and is hit at
    // 32.
    Point where{SInt16((cell.top + cell.bottom) / 2 + 4), SInt16(cell.left + 40)};
    // The drag handler is given a global point, so the place goes from table to port coordinates
    // and then from port to global ones, in that order.
    mTable->LocalToPortPoint(where);
    window->PortToGlobalPoint(where);
    DisplayEvent drag;
    drag.window = window->GetDisplayWindow();
    drag.uris = {"http://files.example/get/dropped.zip"};
    // One event serves for both steps, with only its kind changed: the drag passes over the list
    // first and is then let go at the same point.
    for (DisplayEventKind kind : {DisplayEventKind::DragOver, DisplayEventKind::DragDropped}) {
        drag.kind = kind;
        LDragTask::HandleDisplayDrag(drag, where);
    }
    RunPending();
    // The new item stands between the two old ones; appended at the end it would be third.
    EXPECT_EQ(Column(5),
              (std::vector<std::string>{"http://files.example/get/report.pdf", "http://files.example/get/dropped.zip",
                                        "http://files.example/get/movie.ogv"}));
}

TEST_F(DownloadWindowTest, AHiddenColumnStaysHiddenAfterTheWindowCloses) {
    // The preference holds width and visibility in one number: a negative value is a hidden column
    // whose width is the value without its sign. A width of 80 becomes -80 when hidden, and is
    // still reported as 80.
    const SInt16 saved = Preferences::sDLMTimeWidth;
    {
        // The inner block ends this list data before the preference is read, so the second object
        // below can know of the hidden column only from what was stored.
        CDLMListData data;
        EXPECT_TRUE(data.GetColumnVisibilityByIndex(3));
        data.SetColumnVisibilityByIndex(3, false);
    }
    EXPECT_EQ(Preferences::sDLMTimeWidth, -std::abs(saved));
    CDLMListData again;
    EXPECT_FALSE(again.GetColumnVisibilityByIndex(3));
    EXPECT_EQ(again.GetColumnWidth(3), std::abs(saved));
    // TearDown does not restore this width, so the test does it.
    Preferences::sDLMTimeWidth = saved;
}

TEST_F(DownloadWindowTest, ARunningDownloadIsRemovedOnlyWhenTheUserAgrees) {
    CDLMListData data;
    // Only the status field is set; that is enough for Remove to treat the item as running.
    mFirst->statusCode = kDLStatusRunning;
    mHost.answer = kDLAnswerCancel;
    // Null stands for the top level of the list, and rows count from 1, so this is mFirst.
    EXPECT_FALSE(data.Remove(nullptr, 1, true));
    EXPECT_EQ(GlobalDownloadManager::Count(), 2);
    EXPECT_EQ(mHost.asked, std::vector<SInt16>{kDLAskRemoveRunning});
    mHost.answer = kDLAnswerOK;
    // The manager drops mFirst here, so the pointer must not be used below. The movie moves up and
    // becomes row 1, which is why the next removal names row 1 again.
    EXPECT_TRUE(data.Remove(nullptr, 1, true));
    EXPECT_EQ(GlobalDownloadManager::Count(), 1);
    // An idle item goes without a question.
    mHost.asked.clear();
    EXPECT_TRUE(data.Remove(nullptr, 1, true));
    EXPECT_TRUE(mHost.asked.empty());
    EXPECT_EQ(GlobalDownloadManager::Count(), 0);
}

TEST_F(DownloadWindowTest, StartingRemoteItemsOfflineAsksOnce) {
    Preferences::sOfflineMode = 1;
    CDLMListData data;
    const std::vector<ListRowRef> rows{{nullptr, 1}, {nullptr, 2}};
    mHost.answer = kDLAnswerCancel;
    // True although the user declined: the command was dealt with, even if nothing was started.
    EXPECT_TRUE(data.ObeyCommand(nullptr, &rows, cmd_DLStart, nullptr));
    // Two rows were given and the list holds one entry, so the question is put for the whole
    // selection and not for each item.
    EXPECT_EQ(mHost.asked, std::vector<SInt16>{kDLAskGoOnline});
    EXPECT_NE(mFirst->statusCode, kDLStatusRunning);
    EXPECT_NE(mSecond->statusCode, kDLStatusRunning);
    EXPECT_EQ(Preferences::sOfflineMode, 1);
}

TEST_F(DownloadWindowTest, ThePropertiesDialogShowsAndStoresTheItemsFields) {
    // The login fields are emptied and the login is written into the address, so what the dialog
    // shows in fields 4 and 32 can only come from taking the address apart.
    mFirst->user.clear();
    mFirst->password.clear();
    mFirst->url = "http://me:pw@files.example/get/report.pdf";
    mFirst->depth = -1;
    // Makes the second item the running one, for the last step below.
    mSecond->statusCode = kDLStatusRunning;
    // The steps run in order while EditProperties is showing the dialog: two on the first item,
    // then one on the second after pane 29 has moved on.
    DialogUser user(kDLPropertiesDialog, {
                                             [&](LWindow& dialog) {
                                                 // The login written into the address moves to the login fields.
                                                 EXPECT_EQ(Text(dialog, 3), "http://files.example/get/report.pdf");
                                                 EXPECT_EQ(Text(dialog, 4), "me");
                                                 EXPECT_EQ(Text(dialog, 32), "pw");
                                                 EXPECT_EQ(Text(dialog, 9), "4");
                                                 // Pane 29 leads to the next item and is enabled
                                                 // because row 2 follows; pane 30 is off while the
                                                 // first item is shown.
                                                 EXPECT_TRUE(dialog.FindPaneByID(29)->IsEnabled());
                                                 EXPECT_FALSE(dialog.FindPaneByID(30)->IsEnabled());
                                                 // This file only: no depth or filters, but the open choice.
                                                 EXPECT_FALSE(dialog.FindPaneByID(9)->IsEnabled());
                                                 EXPECT_FALSE(dialog.FindPaneByID(18)->IsEnabled());
                                                 EXPECT_TRUE(dialog.FindPaneByID(37)->IsEnabled());
                                                 Press(dialog, 6);  // pages below its folder
                                             },
                                             [&](LWindow& dialog) {
                                                 EXPECT_TRUE(dialog.FindPaneByID(9)->IsEnabled());
                                                 EXPECT_TRUE(dialog.FindPaneByID(18)->IsEnabled());
                                                 EXPECT_FALSE(dialog.FindPaneByID(37)->IsEnabled());
                                                 // An empty depth and a size of 0 are entered to see
                                                 // what is stored for them: 4 and -1, as checked at
                                                 // the end.
                                                 Field(dialog, 9)->SetText(u"");
                                                 Field(dialog, 12)->SetText(u"0");
                                                 Field(dialog, 18)->SetText(u".gif,.jpg");
                                                 // Moves to the second item. What was entered for the
                                                 // first has to survive this, since the dialog is
                                                 // closed from the second.
                                                 Press(dialog, 29);
                                             },
                                             [&](LWindow& dialog) {
                                                 // A running item: nothing of where it comes from or goes changes, no start.
                                                 EXPECT_FALSE(dialog.FindPaneByID(31)->IsEnabled());
                                                 EXPECT_FALSE(dialog.FindPaneByID(3)->IsEnabled());
                                                 EXPECT_FALSE(dialog.FindPaneByID(33)->IsEnabled());
                                                 Press(dialog, 1);
                                             },
                                         });
    EXPECT_TRUE(mHost.EditProperties({1, 2}));
    EXPECT_TRUE(user.Answered());
    // The login is gone from the stored address and is found in the item's own fields instead.
    EXPECT_EQ(mFirst->url, "http://files.example/get/report.pdf");
    EXPECT_EQ(mFirst->user, "me");
    EXPECT_EQ(mFirst->password, "pw");
    EXPECT_EQ(mFirst->source, 1);
    EXPECT_EQ(mFirst->depth, 4);       // an empty depth
    EXPECT_EQ(mFirst->maxSizeKB, -1);  // 0: no limit
    EXPECT_EQ(mFirst->filters[0], ".gif,.jpg");
}

}  // namespace
