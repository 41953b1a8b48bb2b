// The cookie window driven on the headless display: it lists the store's cookies with the
// session ones said so, finds a cookie by its words and goes on after a removal, and its
// contextual menu deletes the row clicked.

#include "userdata/listwindows/CookieWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/CStatusPanel.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/store/Cookie.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "browser/window/WindowTools.h"
#include "tests/support/HeadlessUI.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

class CookieWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
        Cookie::RemoveAll();
        mSavedCookies = Preferences::sCookies;
        Preferences::sCookies = PrefsCookie();
        mSavedDelete = Preferences::sDelete;
        std::memcpy(mSavedKeyword, Preferences::sSearchKeyword, sizeof mSavedKeyword);
        Set("http://alpha.example/", "session=a; Path=/");
        Set("http://beta.example/shop/", "cart=apple; Path=/shop; Expires=Wed, 01 Jan 2031 00:00:00 GMT");
        Set("http://gamma.example/", "theme=apple-green; Path=/");
    }
    void TearDown() override {
        HeadlessUITest::TearDown();
        Cookie::RemoveAll();
        Preferences::sCookies = mSavedCookies;
        Preferences::sDelete = mSavedDelete;
        std::memcpy(Preferences::sSearchKeyword, mSavedKeyword, sizeof mSavedKeyword);
    }
    static void Set(const char* url, const char* header) {
        CURL address(url);
        Cookie::Add(&address, header, nullptr);
    }
    CListWindow* OpenWindow() {
        EXPECT_TRUE(OpenListWindowForCommand(kShowCookies));
        auto* window = CListWindow::FindWindow(kCookieWindowID, nullptr);
        if (window) {
            window->UpdatePort();
            mTable = window->GetTable();
        }
        return window;
    }
    std::vector<std::string> Column(TableIndexT col) { return ColumnTexts(*mTable, col); }
    Point RowPoint(TableIndexT r) {
        Rect cell;
        mTable->GetLocalCellRect(STableCell{r, 2}, cell);
        Point p{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + 10)};
        mTable->LocalToPortPoint(p);
        return p;
    }
    void SearchFor(CListWindow* window, const char* words) {
        window->SearchFor(words);
        RunPending();
    }

    TemporaryProfile mProfile;
    CListOutlineTable* mTable = nullptr;
    PrefsCookie mSavedCookies;
    UInt8 mSavedDelete = 0;
    Str255 mSavedKeyword = {0};
};

TEST_F(CookieWindowTest, ListsEveryCookieBySiteWithTheSessionOnesSaidSo) {
    ASSERT_NE(OpenWindow(), nullptr);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"alpha.example", "beta.example", "gamma.example"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"session", "cart", "theme"}));
    const std::vector<std::string> expiry = Column(5);  // the path (column 4) is hidden at first
    EXPECT_EQ(expiry[0], "At the end of the session");
    EXPECT_NE(expiry[1].find("/31"), std::string::npos) << expiry[1];
    EXPECT_STREQ(mTable->GetListData()->GetStatus(nullptr, 2), "cart=apple");
    // A cookie set while the window is open shows at once.
    Set("http://delta.example/", "late=1");
    RunPending();
    EXPECT_EQ(Column(1).back(), "delta.example");
}

TEST_F(CookieWindowTest, TheRowCheckBoxStopsSendingACookieAndKeepsIt) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    auto* row = static_cast<CListOutlineItem*>(mTable->FindItemForRow(2));
    Rect box;
    SInt32 message = 0;
    ASSERT_EQ(row->GetCheckbox(box, message), 1);
    EXPECT_EQ(message, 10002);
    Point where{SInt16((box.top + box.bottom) / 2), SInt16((box.left + box.right) / 2)};
    mTable->LocalToPortPoint(where);
    Click(window, where.h, where.v);
    RunPending();
    EXPECT_EQ(Cookie::GetCookieUsage(2), 0);
    EXPECT_EQ(Cookie::Count(), 3);
    EXPECT_FALSE(mTable->RowIsSelected(2));  // the box is not the row
    CURL shop("http://beta.example/shop/");
    char header[256] = {0};
    Cookie::Get(&shop, header, sizeof header, 0);
    EXPECT_EQ(std::string(header).find("cart="), std::string::npos) << header;
    Click(window, where.h, where.v);
    RunPending();
    EXPECT_EQ(Cookie::GetCookieUsage(2), 1);
}

TEST_F(CookieWindowTest, FindAgainGoesOnWithTheCookieAfterARemovedHit) {
    Preferences::sDelete = 0;
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    SearchFor(window, "apple");
    ASSERT_TRUE(mTable->RowIsSelected(2));
    // Removing the hit: Find Again goes on with the cookie that followed it.
    Key(window, 0x7F);
    RunPending();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"session", "theme"}));
    EXPECT_EQ(Cookie::Count(), 2);
    EXPECT_TRUE(window->Search(true));
    EXPECT_TRUE(mTable->RowIsSelected(2));
    EXPECT_FALSE(window->Search(true));  // nothing more: a beep
    SearchFor(window, "apple");          // and a new Find starts at the top
    EXPECT_TRUE(mTable->RowIsSelected(2));
}

TEST_F(CookieWindowTest, TheContextualMenuDeletesTheRowClicked) {
    Preferences::sDelete = 0;
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // On a row: Help, Information, Copy, Delete.
    const Point first = RowPoint(1);
    Click(window, first.h, first.v, kControlKeyMask);
    for (int i = 0; i < 4; ++i) Key(window, 0x1F);
    Key(window, 0x0D);
    RunPending();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"cart", "theme"}));
}

TEST_F(CookieWindowTest, TheInformationSheetShowsTheCookieAndOnlyOKKeepsItsSessionChoice) {
    CListWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const auto caption = [](LWindow* sheet, PaneIDT id) { return WindowTools::GetText(sheet, id); };
    // A double click on the second row: the shop's cookie, whole.
    const Point second = RowPoint(2);
    Click(window, second.h, second.v, 0, 2);
    RunPending();
    LWindow* sheet = window->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(caption(sheet, 3), "cart");
    EXPECT_EQ(caption(sheet, 4), "apple");
    EXPECT_EQ(caption(sheet, 5), "beta.example");
    EXPECT_EQ(caption(sheet, 6), "/shop");
    EXPECT_NE(caption(sheet, 7).find("/31"), std::string::npos) << caption(sheet, 7);
    EXPECT_EQ(WindowTools::GetValue(sheet, 8), 0);
    // Cancel: the cookie keeps its date.
    WindowTools::SetValue(sheet, 8, 1);
    Key(sheet, 0x1B);
    RunPending();
    EXPECT_EQ(Cookie::GetCookieFlags(2) & 1, 0);
    // OK by the command on the selected row: it now ends with the session, and its row says so.
    mTable->ProcessCommand(cmd_CookieInfo, nullptr);
    RunPending();
    sheet = window->GetSheet();
    ASSERT_NE(sheet, nullptr);
    WindowTools::SetValue(sheet, 8, 1);
    Key(sheet, 0x0D);
    RunPending();
    EXPECT_EQ(Cookie::GetCookieFlags(2) & 1, 1);
    EXPECT_EQ(Column(5)[1].rfind("At the end of the session (", 0), 0u) << Column(5)[1];
    // A session cookie's sheet says so in place of a date.
    Click(window, RowPoint(1).h, RowPoint(1).v, 0, 2);
    RunPending();
    ASSERT_NE(window->GetSheet(), nullptr);
    EXPECT_EQ(caption(window->GetSheet(), 7), "At the end of the session");
    Key(window->GetSheet(), 0x1B);
    RunPending();
}

}  // namespace
