// Sheets on the headless display: made from their resources for a parent window, ended by
// their buttons and keys, telling the parent once, and leaving the parent's sheet mark when
// they go.

#include "browser/dialogs/SheetWindow.h"

#include <gtest/gtest.h>

#include "browser/controls/ControlClasses.h"
#include "browser/window/WindowTools.h"
#include "platform/framework/LListener.h"
#include "tests/support/HeadlessUI.h"

namespace {

// A parent window that notes what its sheets tell it.
class ListeningWindow : public LWindow, public LListener {
public:
    // The rectangle is top, left, bottom, right: 300 high and 400 wide.
    ListeningWindow() : LWindow(Rect{100, 100, 400, 500}, "Parent") {}
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (inMessage == msg_BroadcasterDied) return;  // its parameter is the sheet itself
        // The number is copied out during the call, and -1 marks a message that came without a
        // parameter.
        heard.push_back({inMessage, ioParam ? *static_cast<const SInt32*>(ioParam) : -1});
    }
    std::vector<std::pair<MessageT, SInt32>> heard;
};

class SheetTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        mParent = new ListeningWindow;
        mParent->Show();
    }
    ListeningWindow* mParent = nullptr;
};

TEST_F(SheetTest, ButtonsAndKeysEndASheetWithOKOrCancelAndTellTheParentOnce) {
    struct Case {
        const char* name;
        // Gets the running test, which owns the Click and Key helpers, and the sheet to act on.
        std::function<void(HeadlessUITest&, LWindow*)> act;
        MessageT result;
    };
    // The sheet (420 wide) sits centred over the top of the 400-wide parent: OK at (360, 91)
    // and Cancel at (260, 91) in its own coordinates.
    const Case cases[] = {
        {"OK clicked", [](HeadlessUITest& t, LWindow* w) { t.Click(w, 360, 91); }, msg_OK},
        {"Cancel clicked", [](HeadlessUITest& t, LWindow* w) { t.Click(w, 260, 91); }, msg_Cancel},
        {"Return", [](HeadlessUITest& t, LWindow* w) { t.Key(w, kKeyReturn); }, msg_OK},
        {"Enter", [](HeadlessUITest& t, LWindow* w) { t.Key(w, kKeyEnter); }, msg_OK},
        {"Escape", [](HeadlessUITest& t, LWindow* w) { t.Key(w, kKeyEscape); }, msg_Cancel},
        {"Command-period", [](HeadlessUITest& t, LWindow* w) { t.Key(w, '.', kCmdKeyMask); }, msg_Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent outlives each case, so its notes are emptied; otherwise the exact comparison
        // below would also see the messages of earlier cases.
        mParent->heard.clear();
        SheetWindow* sheet = SheetWindow::Create(226, mParent, 226);
        ASSERT_NE(sheet, nullptr);
        // Create marks the parent at once but leaves the sheet hidden until ShowSheet.
        EXPECT_FALSE(sheet->IsVisible());
        EXPECT_TRUE(SheetWindow::HasSheet(mParent));
        sheet->ShowSheet();
        EXPECT_EQ(sheet->GetGlobalBounds().top, mParent->GetGlobalBounds().top);
        // Set before the sheet ends, to show that the text outlasts the ending.
        WindowTools::SetText(sheet, 3, "example.org");
        c.act(*this, sheet);
        RunPending();
        EXPECT_EQ(sheet->GetResult(), c.result);
        EXPECT_FALSE(sheet->IsVisible());
        // Comparing the whole vector proves both the message and that it came just once. Its
        // number is the 226 given to Create.
        EXPECT_EQ(mParent->heard, (std::vector<std::pair<MessageT, SInt32>>{{SheetWindow::msg_Ended, 226}}));
        EXPECT_EQ(WindowTools::GetText(sheet, 3), "example.org");  // the owner reads it afterwards
        // Ending a sheet only hides it. Result and fields stay readable until the owner deletes
        // it, which is why the deletion comes last.
        delete sheet;
        EXPECT_FALSE(SheetWindow::HasSheet(mParent));
    }
}

// Return is pressed while the text field has the focus: it must still reach the sheet and end it
// with OK, and must not end up in the text.
TEST_F(SheetTest, TypingGoesIntoTheSheetsField) {
    SheetWindow* sheet = SheetWindow::Create(227, mParent, 227);
    ASSERT_NE(sheet, nullptr);
    sheet->ShowSheet();
    Click(sheet, 100, 55);  // into the field
    Type(sheet, "tolm");
    Key(sheet, kKeyReturn);
    RunPending();
    EXPECT_EQ(sheet->GetResult(), msg_OK);
    EXPECT_EQ(WindowTools::GetText(sheet, 3), "tolm");
    delete sheet;
}

TEST_F(SheetTest, AnotherControlReportsThroughTheSheetAndLeavesItOpen) {
    // Built from text and not through Create, so no parent is set up as listener and the test adds
    // its own.
    auto* sheet = static_cast<SheetWindow*>(UReanimator::CreateFromText(
        R"({"class": "Shee", "bounds": [0, 0, 300, 100], "panes": [
              {"class": "push", "id": 1, "frame": [200, 60, 280, 82], "title": "OK", "message": 900},
              {"class": "push", "id": 5, "frame": [20, 60, 100, 82], "title": "More", "message": 5}]})",
        nullptr, mApp.get()));
    ListeningWindow owner;
    sheet->AddListener(&owner);
    sheet->ShowSheet();
    // Inside the "More" button, which spans 20 to 100 across and 60 to 82 down.
    Click(sheet, 50, 70);
    RunPending();
    // The button's own message, 5, arrives as the value of msg_Control, so the owner listens only
    // to the sheet.
    EXPECT_EQ(owner.heard, (std::vector<std::pair<MessageT, SInt32>>{{SheetWindow::msg_Control, 5}}));
    EXPECT_TRUE(sheet->IsVisible());
    // 0 means not ended yet.
    EXPECT_EQ(sheet->GetResult(), 0);
    // The listener lives on the stack, so the sheet goes first, while owner still exists.
    delete sheet;
}

TEST_F(SheetTest, OnlySheetResourcesMakeSheets) {
    // Counted beforehand, so that a refused Create that left a window behind would show.
    const size_t windows = LWindow::GetWindowList().size();
    EXPECT_EQ(SheetWindow::Create(-1, mParent, 0), nullptr);
    EXPECT_EQ(SheetWindow::Create(206, mParent, 0), nullptr);   // an alert, not a sheet
    EXPECT_EQ(SheetWindow::Create(9999, mParent, 0), nullptr);  // no such resource
    EXPECT_EQ(LWindow::GetWindowList().size(), windows);
    EXPECT_FALSE(SheetWindow::HasSheet(mParent));
}

TEST_F(SheetTest, DeletingAnOpenSheetClearsTheParentsMark) {
    SheetWindow* sheet = SheetWindow::Create(228, mParent, 228);
    ASSERT_NE(sheet, nullptr);
    sheet->ShowSheet();
    EXPECT_TRUE(SheetWindow::HasSheet(mParent));
    delete sheet;
    EXPECT_FALSE(SheetWindow::HasSheet(mParent));
    // A sheet deleted without having ended sends no msg_Ended. The parent does not note
    // msg_BroadcasterDied, so that message would not show here.
    EXPECT_TRUE(mParent->heard.empty());
}

}  // namespace
