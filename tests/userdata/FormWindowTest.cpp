// The form data window driven on the headless display: its three panels, rows added and typed
// into in place, removed (the pairs by twos, the saved pages out of the keychain too), the
// remove buttons following the selection, and the panel chosen last coming back.

#include "userdata/listwindows/FormWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/window/WindowTools.h"
#include "document/controller/HistoryForm.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "userdata/forms/FormDataList.h"
#include "userdata/listwindows/COutlineTable.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

std::vector<std::string> Entries(const UnicodeList& inList) {
    std::vector<std::string> entries;
    for (UInt16 i = 1; i <= inList.Count(); ++i) {
        unsigned char text[256] = {0};
        inList.Get(i, text);
        entries.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    return entries;
}

void Fill(UnicodeList& outList, std::initializer_list<const char*> inTexts) {
    outList.RemoveAll();
    for (const char* text : inTexts) outList.Add(text);
}

std::unique_ptr<HistoryForm> MakeForm(std::u16string_view inValue) {
    auto form = std::make_unique<HistoryForm>(u"/submit", u"post", u"f");
    auto element = std::make_unique<HistoryFormElement>();
    element->SetName(u"q");
    element->SetValue(inValue);
    element->SetType(u"text");
    form->AddFormElement(std::move(element));
    return form;
}

class FormWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterListWindows();
        Fill(Preferences::sFormStrings, {"alpha", "beta"});
        Fill(Preferences::sFormGeneralStrings, {"name", "Anne", "city", "Oslo", "zip", "0150"});
        FormDataList& saved = FormDataList::GetSavedForms();
        saved.RemoveAll();
        saved.Add("http://one.example/form", 1, MakeForm(u"first"));
        saved.Add("http://two.example/form", 1, MakeForm(u"second"));
        mSavedAutoComplete = Preferences::sFormAutoComplete;
    }
    void TearDown() override {
        HeadlessUITest::TearDown();  // closes the window
        Preferences::sFormStrings.RemoveAll();
        Preferences::sFormGeneralStrings.RemoveAll();
        FormDataList::GetSavedForms().RemoveAll();
        Preferences::sFormAutoComplete = mSavedAutoComplete;
    }

    LWindow* OpenWindow() {
        EXPECT_TRUE(OpenListWindowForCommand(kShowFormData));
        LWindow* window = WindowTools::FindWindowByID(kFormWindowID);
        if (window) window->UpdatePort();
        return window;
    }
    COutlineTable* Table(LWindow* inWindow, PaneIDT inID) {
        return dynamic_cast<COutlineTable*>(inWindow->FindPaneByID(inID));
    }
    void ClickPane(LWindow* inWindow, PaneIDT inID, uint32_t inModifiers = 0) {
        LPane* pane = inWindow->FindPaneByID(inID);
        ASSERT_NE(pane, nullptr) << inID;
        Rect frame;
        pane->CalcPortFrameRect(frame);
        Click(inWindow, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2, inModifiers);
        RunPending();
    }
    void ClickRow(LWindow* inWindow, COutlineTable* inTable, TableIndexT inRow, uint32_t inModifiers = 0) {
        Rect cell;
        inTable->GetLocalCellRect(STableCell{inRow, 1}, cell);
        Point p{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + 8)};
        inTable->LocalToPortPoint(p);
        Click(inWindow, p.h, p.v, inModifiers);
        RunPending();
    }
    static bool Visible(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        return pane && pane->IsVisible();
    }
    static bool Enabled(LWindow* inWindow, PaneIDT inID) {
        LPane* pane = inWindow->FindPaneByID(inID);
        return pane && pane->IsEnabled();
    }

    TemporaryProfile mProfile;
    UInt8 mSavedAutoComplete = 1;
};

TEST_F(FormWindowTest, AnAddedStringIsTypedInPlaceAndAnEmptiedOneKeepsAQuestionMark) {
    LWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    COutlineTable* strings = Table(window, 22001);
    ASSERT_NE(strings, nullptr);
    EXPECT_TRUE(Visible(window, 22001));
    EXPECT_FALSE(Visible(window, 16001));
    EXPECT_EQ(ColumnTexts(*strings, 1), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_FALSE(Enabled(window, 22004));  // nothing selected: nothing to remove
    ClickPane(window, 22002);
    ASSERT_EQ(strings->CountRows(), 3u);
    EXPECT_TRUE(strings->RowIsSelected(3));
    EXPECT_EQ(ColumnTexts(*strings, 1)[2], "???");
    ASSERT_NE(dynamic_cast<LInPlaceEditField*>(LCommander::GetTarget()), nullptr);
    Type(window, "gamma");
    Key(window, 0x09);  // Tab keeps the edit's text and stores nothing else
    Key(window, 0x0D);
    RunPending();
    EXPECT_EQ(Entries(Preferences::sFormStrings), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_TRUE(Enabled(window, 22004));  // the new row is selected
    // A second one, emptied: "?".
    ClickPane(window, 22002);
    Key(window, 0x08);
    Key(window, 0x0D);
    RunPending();
    EXPECT_EQ(Entries(Preferences::sFormStrings), (std::vector<std::string>{"alpha", "beta", "gamma", "?"}));
    // The completion setting follows its box.
    Preferences::sFormAutoComplete = 1;
    ClickPane(window, 22003);
    EXPECT_EQ(Preferences::sFormAutoComplete, 0);
}

TEST_F(FormWindowTest, RemovingPairsTakesNameAndValueAndSavedPagesLeaveTheKeychain) {
    LWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickPane(window, 702);
    EXPECT_TRUE(Visible(window, 16001));
    EXPECT_FALSE(Visible(window, 22001));
    COutlineTable* pairs = Table(window, 16001);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(ColumnTexts(*pairs, 1), (std::vector<std::string>{"name", "city", "zip"}));
    EXPECT_EQ(ColumnTexts(*pairs, 2), (std::vector<std::string>{"Anne", "Oslo", "0150"}));
    ClickRow(window, pairs, 1);
    ClickRow(window, pairs, 2, kShiftKeyMask);
    ASSERT_EQ(pairs->CountSelectedRows(), 2u);
    ClickPane(window, 16004);
    EXPECT_EQ(Entries(Preferences::sFormGeneralStrings), (std::vector<std::string>{"zip", "0150"}));
    EXPECT_EQ(ColumnTexts(*pairs, 1), (std::vector<std::string>{"zip"}));
    EXPECT_FALSE(Enabled(window, 16004));
    // A new pair: "???" twice, the name open for typing.
    ClickPane(window, 16003);
    Type(window, "email");
    Key(window, 0x0D);
    RunPending();
    EXPECT_EQ(Entries(Preferences::sFormGeneralStrings), (std::vector<std::string>{"zip", "0150", "email", "???"}));

    ClickPane(window, 703);
    COutlineTable* pages = Table(window, 5001);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(ColumnTexts(*pages, 1), (std::vector<std::string>{"http://one.example/form", "http://two.example/form"}));
    ClickRow(window, pages, 1);
    ClickPane(window, 5004);
    EXPECT_EQ(FormDataList::GetSavedForms().CountURLs(), 1);
    EXPECT_EQ(FormDataList::GetSavedForms().Count("http://one.example/form"), 0);
    // Written at once: what the keychain now holds has the other page only.
    EXPECT_EQ(Preferences::sFormSpecialDataDirty, 0);
    FormDataList stored;
    stored.SetFlatData(Preferences::sFormSpecialData);
    ASSERT_EQ(stored.CountURLs(), 1);
    EXPECT_EQ(*stored.GetURL(1), "http://two.example/form");
    ClickPane(window, 701);  // the next test starts on the first panel again
}

TEST_F(FormWindowTest, ThePanelChosenLastComesBackAndSavedFormsShowAfterUpdate) {
    LWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ClickPane(window, 703);
    window->DoClose();
    RunPending();
    ASSERT_EQ(WindowTools::FindWindowByID(kFormWindowID), nullptr);
    window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Visible(window, 5001));
    EXPECT_EQ(dynamic_cast<LControl*>(window->FindPaneByID(703))->GetValue(), 1);
    // Forms saved meanwhile show after the window is told.
    FormDataList::GetSavedForms().Add("http://three.example/", 1, MakeForm(u"third"));
    CFormWindow::Update();
    EXPECT_EQ(Table(window, 5001)->CountRows(), 3u);
    ClickPane(window, 701);  // the next test starts on the first panel again
}

}  // namespace
