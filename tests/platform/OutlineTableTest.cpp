// The outline table driven by scripted clicks and keys on the headless display.

#include "platform/views/LOutlineTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/text/UTF.h"
#include "platform/views/LStdControl.h"
#include "tests/support/HeadlessUI.h"

namespace {

// A row named by its text; "folder" rows make sub-rows "<name>.1".."<name>.<n>" when expanded,
// and every one of their cells can be edited.
class NamedItem : public LEditableOutlineItem {
public:
    NamedItem(std::string inName, int inChildren = 0) : name(std::move(inName)), children(inChildren) {}
    std::string name;
    int children;
    // Where double clicks are noted; the list belongs to the fixture, and null means they are not
    // recorded.
    std::vector<std::string>* opened = nullptr;
    IconSuiteRef icon;  // shown in the first column when set

    bool CanExpand() const override { return children > 0; }

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        // The first column shows the bare name and the others add their number, so alpha's second
        // cell reads "alpha/2".
        ioContents.outTextString = UTF8ToUTF16(inCell.col == 1 ? name : name + "/" + std::to_string(inCell.col));
        ioContents.outShowSelection = true;
        ioContents.outCanDoInPlaceEdit = true;
        if (inCell.col == 1) ioContents.outIconSuite = icon;
    }
    void ExpandSelf() override {
        // The first sub-row goes in with no predecessor and each later one after the sub-row
        // before it, which keeps them in counting order: beta with two children gives beta.1, then
        // beta.2. Sub-rows get no children of their own, so they cannot expand.
        LOutlineItem* after = nullptr;
        for (int i = 1; i <= children; ++i) {
            auto* sub = new NamedItem(name + "." + std::to_string(i));
            sub->opened = opened;
            GetOutlineTable()->InsertItem(sub, this, after);
            after = sub;
        }
    }
    void DoubleClick(const STableCell&, const SMouseDownEvent&, const SOutlineDrawContents&, bool) override {
        if (opened) opened->push_back(name);
    }
};

class CountingTable : public LOutlineTable {
public:
    using LOutlineTable::LOutlineTable;
    // Counts notifications; tests compare it before and after a step, since earlier clicks have
    // already raised it.
    int selectionChanges = 0;

protected:
    void SelectionChanged() override { ++selectionChanges; }
};

class EditRecorder : public LListener {
public:
    std::vector<std::string> texts;
    int tabs = 0;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        // The parameter's type depends on the message. 500000 is the value message the edit test
        // gives its field, whose parameter is the field itself, while a key press carries the
        // event record, with 9 as the tab character.
        if (inMessage == 500000) texts.push_back(static_cast<LInPlaceEditField*>(ioParam)->GetDescriptor());
        if (inMessage == msg_KeyPress && (static_cast<EventRecord*>(ioParam)->message & charCodeMask) == 9) ++tabs;
    }
};

class OutlineTableTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mWindow = MakeWindow("");
        // Rows of 20 pixels in columns of 150 and 100, at (10, 10) in the window.
        mTable = new CountingTable(7, Rect{10, 10, 210, 270}, mWindow);
        mTable->SetDefaultRowHeight(20);
        // Both columns start at 150 pixels, then column 2 alone is set to 100, so the image is 250
        // wide.
        mTable->InsertCols(2, 0, 150);
        mTable->SetColWidth(100, 2, 2);
        mTable->Activate();
        LOutlineItem* after = nullptr;
        for (const char* name : {"alpha", "beta", "gamma"}) {
            auto* item = new NamedItem(name, std::string(name) == "beta" ? 2 : 0);
            item->opened = &mOpened;
            mTable->InsertItem(item, nullptr, after);
            after = item;
        }
        mWindow->UpdatePort();
    }

    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        // Rows count from 1. The cast holds because the fixture and ExpandSelf put in nothing but
        // NamedItem rows.
        for (TableIndexT r = 1; r <= mTable->CountRows(); ++r)
            names.push_back(static_cast<NamedItem*>(mTable->FindItemForRow(r))->name);
        return names;
    }
    std::vector<TableIndexT> SelectedRows() const {
        std::vector<TableIndexT> rows;
        for (TableIndexT r = 1; r <= mTable->CountRows(); ++r)
            if (mTable->RowIsSelected(r)) rows.push_back(r);
        return rows;
    }
    // A point in the window on the text of a row's first column.
    void ClickRow(TableIndexT inRow, uint32_t inModifiers = 0, int32_t inClicks = 1) {
        // Horizontally 16 pixels for the triangle and 30 more, which reaches the text; vertically
        // the middle of the row, so row 3 is clicked at (56, 60). RunPending then handles what the
        // click left waiting.
        Click(mWindow, 10 + 16 + 30, 10 + SInt32(inRow - 1) * 20 + 10, inModifiers, inClicks);
        RunPending();
    }

    LWindow* mWindow = nullptr;
    CountingTable* mTable = nullptr;
    std::vector<std::string> mOpened;
};

TEST_F(OutlineTableTest, TriangleExpandsAndCollapsesRowsInPlace) {
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    SDimension32 image;
    mTable->GetImageSize(image);
    EXPECT_EQ(image.height, 60);
    EXPECT_EQ(image.width, 250);

    // 8 pixels into the 16 of the triangle, at the middle of row 2, which spans 30 to 50.
    Click(mWindow, 10 + 8, 10 + 20 + 10);  // beta's triangle
    RunPending();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"alpha", "beta", "beta.1", "beta.2", "gamma"}));
    mTable->GetImageSize(image);
    EXPECT_EQ(image.height, 100);
    // A sub-row's text starts one level further in.
    SOutlineDrawContents top, sub;
    mTable->FindItemForRow(2)->GetDrawContents(STableCell{2, 1}, top);
    mTable->FindItemForRow(3)->GetDrawContents(STableCell{3, 1}, sub);
    EXPECT_EQ(sub.prTextFrame.left - top.prTextFrame.left, mTable->GetLevelIndent());
    EXPECT_EQ(mTable->FindRowForItem(mTable->FindItemForRow(4)), 4u);
    // A click on the triangle selects nothing.
    EXPECT_TRUE(SelectedRows().empty());

    Click(mWindow, 10 + 8, 10 + 20 + 10);
    RunPending();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    mTable->GetImageSize(image);
    EXPECT_EQ(image.height, 60);
}

TEST_F(OutlineTableTest, ClicksSelectByTheirModifierKeys) {
    ClickRow(1);
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{1}));
    ClickRow(3, kShiftKeyMask);
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{1, 2, 3}));
    // Command takes row 2 out, as it was already selected, and leaves the rows on either side.
    ClickRow(2, kCmdKeyMask);
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{1, 3}));
    // Cells in row order: both columns of each selected row.
    std::vector<std::pair<TableIndexT, TableIndexT>> cells;
    // A default cell starts the walk; each call moves it to the next selected cell until none is
    // left.
    for (STableCell cell; mTable->GetNextSelectedCell(cell);) cells.emplace_back(cell.row, cell.col);
    EXPECT_EQ(cells, (std::vector<std::pair<TableIndexT, TableIndexT>>{{1, 1}, {1, 2}, {3, 1}, {3, 2}}));
    ClickRow(2);
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{2}));
    const int changes = mTable->selectionChanges;
    ClickRow(2);  // already the selection: nothing changes
    EXPECT_EQ(mTable->selectionChanges, changes);
    // A click below the rows clears the selection.
    Click(mWindow, 60, 200);
    RunPending();
    EXPECT_TRUE(SelectedRows().empty());

    // One cell at a time in single-cell mode; Command does not add.
    mTable->SetSelectionMode(LOutlineTable::ESelection::SingleCell);
    ClickRow(1);
    ClickRow(3, kCmdKeyMask);
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{3}));
    EXPECT_TRUE(mTable->CellIsSelected(STableCell{3, 1}));
    // Row 3 counts as selected although just its first cell is.
    EXPECT_FALSE(mTable->CellIsSelected(STableCell{3, 2}));
}

TEST_F(OutlineTableTest, MarqueeSelectsTheRowsWhoseTextItTouches) {
    // From empty space right of the short texts in column 1 up across rows 3 and 2.
    Drag(mWindow, Point{10 + 100, 10 + 200}, Point{10 + 20, 10 + 50});
    // Point takes the vertical value first: the drag runs from 110, below the last row, up to 30,
    // where row 2 starts. Row 1 spans 10 to 30 and stays out.
    RunPending();
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{2, 3}));
    // A marquee across every row in the gap between the two columns' texts touches nothing.
    Drag(mWindow, Point{10 + 100, 10 + 120}, Point{10 + 5, 10 + 100});
    // Vertically 15 to 110 crosses all three rows, but horizontally 110 to 130 lies past the short
    // names and before column 2, which starts at 160. The earlier selection is dropped as well.
    RunPending();
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(OutlineTableTest, ArrowKeysMoveAndExtendTheSelection) {
    static_cast<LCommander*>(mWindow)->AddAttachment(new LTableKeyAttachment(mTable));
    // With nothing selected, the down arrow starts at the first row.
    Key(mWindow, kKeyDownArrow);
    RunPending();
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{1}));
    Key(mWindow, kKeyDownArrow, kShiftKeyMask);
    RunPending();
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{1, 2}));
    // Without Shift the move goes on from row 2, the end that was extended, and replaces the whole
    // selection.
    Key(mWindow, kKeyDownArrow);
    Key(mWindow, kKeyDownArrow);  // stays on the last row
    RunPending();
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{3}));
    Key(mWindow, kKeyUpArrow);
    RunPending();
    EXPECT_EQ(SelectedRows(), (std::vector<TableIndexT>{2}));
}

TEST_F(OutlineTableTest, DoubleClickOpensAndRemovingASelectedRowTellsTheSelection) {
    ClickRow(3);
    // Only the click with a count of 2 opens the row; the plain one before it adds nothing to
    // mOpened.
    ClickRow(3, 0, 2);
    EXPECT_EQ(mOpened, (std::vector<std::string>{"gamma"}));
    const int changes = mTable->selectionChanges;
    // Row 3 is still selected, so taking it out has to report exactly one change.
    mTable->RemoveItem(mTable->FindItemForRow(3));
    EXPECT_EQ(mTable->selectionChanges, changes + 1);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(mTable->GetFirstSelectedCell().IsNullCell());
}

TEST_F(OutlineTableTest, InPlaceEditKeepsTextOnReturnAndDropsItOnEscape) {
    auto* alpha = static_cast<NamedItem*>(mTable->FindItemForRow(1));
    EditRecorder recorder;
    ClickRow(1);
    EXPECT_FALSE(alpha->IsEditing());  // the first click only selects
    // A second single click on a row that is already selected starts the edit.
    ClickRow(1);
    ASSERT_TRUE(alpha->IsEditing());
    LInPlaceEditField* field = alpha->GetEditField();
    // The message and the listener must be in place before typing ends, since the recorder learns
    // the text only from the broadcast.
    field->SetValueMessage(500000);
    field->AddListener(&recorder);
    EXPECT_TRUE(field->IsTarget());
    EXPECT_EQ(field->GetDescriptor(), "alpha");
    Type(mWindow, "omega");  // replaces the selected text
    // Tab ends the edit and keeps the text: the recorder gets one value message and one key press,
    // and the window becomes the target again.
    Key(mWindow, kKeyTab);
    RunPending();
    EXPECT_FALSE(alpha->IsEditing());
    EXPECT_FALSE(field->IsVisible());
    EXPECT_EQ(recorder.texts, (std::vector<std::string>{"omega"}));
    EXPECT_EQ(recorder.tabs, 1);
    EXPECT_EQ(LCommander::GetTarget(), mWindow);

    alpha->StartInPlaceEdit(STableCell{1, 2});
    Type(mWindow, "dropped");
    Key(mWindow, kKeyEscape);
    RunPending();
    EXPECT_FALSE(alpha->IsEditing());
    EXPECT_EQ(recorder.texts.size(), 1u);

    // Removing the row while it is edited leaves no field and no target behind.
    alpha->StartInPlaceEdit(STableCell{1, 1});
    mTable->RemoveItem(alpha);
    EXPECT_EQ(LCommander::GetTarget(), mWindow);
    EXPECT_EQ(recorder.texts.size(), 1u);
}

TEST_F(OutlineTableTest, PanesHostedInCellsFollowTheirRows) {
    // Held by pointer because the row number changes: gamma moves from 3 to 5 when beta expands.
    auto* gamma = mTable->FindItemForRow(3);
    auto* box = new LCheckBox(9, Rect{0, 0, 20, 20}, nullptr, 0, "");
    mTable->HostPaneInCell(box, STableCell{3, 2}, Point{1, 10});
    SPoint32 where;
    box->GetFrameLocation(where);
    // Table origin 10, column 1's width of 150 and the offset 10 give 170 across; origin 10, two
    // rows of 20 above and the offset 1 give 51 down. Expanding beta adds two rows, 40 pixels,
    // hence 91.
    EXPECT_EQ(where, (SPoint32{10 + 150 + 10, 10 + 40 + 1}));
    mTable->FindItemForRow(2)->Expand();
    box->GetFrameLocation(where);
    EXPECT_EQ(where, (SPoint32{10 + 150 + 10, 10 + 80 + 1}));
    EXPECT_EQ(mTable->GetHostedPane(STableCell{5, 2}), box);
    // The hosted pane goes with its row, so its ID is no longer found.
    mTable->RemoveItem(gamma);
    EXPECT_EQ(mTable->FindPaneByID(9), nullptr);
}

TEST_F(OutlineTableTest, MadeFromAViewResource) {
    LWindow* window = MakeWindow(R"({"class": "otab", "id": 3, "frame": [0, 0, 300, 200], "columns": [120, 80, 40],
                                     "rowHeight": 17, "singleCell": true})");
    auto* table = dynamic_cast<LOutlineTable*>(window->FindPaneByID(3));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->CountCols(), 3u);
    EXPECT_EQ(table->GetColWidth(2), 80);
    EXPECT_EQ(table->GetSelectionMode(), LOutlineTable::ESelection::SingleCell);
    table->InsertItem(new NamedItem("one"), nullptr, nullptr);
    EXPECT_EQ(table->GetRowHeight(1), 17);
    // Nothing half-made from a malformed description.
    EXPECT_THROW(MakeWindow(R"({"class": "otab", "id": 4})"), LException);
}

// Reads from TOLM_SOURCE_DIR, or the current folder when it is unset. A file that cannot be opened
// gives an empty string instead of an error, so callers have to notice that themselves.
std::string ReadSourceFile(const std::string& inPath) {
    const char* top = std::getenv("TOLM_SOURCE_DIR");
    std::ifstream in(std::string(top ? top : ".") + "/" + inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IconSuite, MadeFromResourcesAndPNGsAndRefusesTheRest) {
    IconSuiteRef suite;
    ASSERT_EQ(GetIconSuite(&suite, 200), noErr);  // a page-state icon, 20 x 20
    ASSERT_NE(suite, nullptr);
    IconSuiteRef again;
    ASSERT_EQ(GetIconSuite(&again, 200), noErr);
    EXPECT_EQ(again, suite);  // made once
    IconSuiteRef missing;
    EXPECT_EQ(GetIconSuite(&missing, 9999), resNotFound);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(NewIconSuiteFromPNG(&missing, "not a picture"), paramErr);
    // Two sizes: the smallest that is large enough, else the largest.
    IconSuite sizes;
    ASSERT_EQ(sizes.AddMember(ReadSourceFile("resources/icons/folder.png")), noErr);  // 32 x 32
    ASSERT_EQ(sizes.AddMember(ReadSourceFile("resources/cicns/200.png")), noErr);     // 20 x 20
    // Both sizes cover 16, so the smaller wins; 20 is too small for 24, which leaves 32; nothing
    // covers 64, so the largest is taken.
    EXPECT_EQ(sizes.BestMember(16, 16)->Width(), 20);
    EXPECT_EQ(sizes.BestMember(24, 24)->Width(), 32);
    EXPECT_EQ(sizes.BestMember(64, 64)->Width(), 32);
}

TEST_F(OutlineTableTest, RowIconsComeBeforeTheTextAndDarkenWhenSelected) {
    auto* alpha = static_cast<NamedItem*>(mTable->FindItemForRow(1));
    ASSERT_EQ(NewIconSuiteFromPNG(&alpha->icon, ReadSourceFile("resources/icons/folder.png")), noErr);
    SOutlineDrawContents contents;
    alpha->GetDrawContents(STableCell{1, 1}, contents);
    // Table at (10, 10): the icon after the 2-pixel margin and the triangle's 16, the text 4 after it.
    EXPECT_EQ(contents.prIconFrame.left, 2 + 16);
    EXPECT_EQ(contents.prIconFrame.right - contents.prIconFrame.left, kOutlineIconSize);
    EXPECT_EQ(contents.prTextFrame.left, contents.prIconFrame.right + 4);
    SOutlineDrawContents plain;
    mTable->FindItemForRow(2)->GetDrawContents(STableCell{2, 1}, plain);
    EXPECT_EQ(plain.prTextFrame.left, 2 + 16);

    mTable->Refresh();
    mWindow->UpdatePort();
    // The darkest pixel inside the icon's frame, in window coordinates.
    auto darkest = [&] {
        // Starts at white, 255 * 3 = 765, and keeps the smallest sum of red, green and blue; a
        // lower sum is darker.
        unsigned least = 255 * 3;
        for (SInt32 v = 0; v < kOutlineIconSize; ++v)
            for (SInt32 h = 0; h < kOutlineIconSize; ++h) {
                // The frames count from the table's corner, so its 10 pixels each way are added to
                // reach window coordinates.
                const uint32_t p = mWindow->GetWindowPort()->GetPixel(10 + contents.prIconFrame.left + h,
                                                                      10 + contents.prIconFrame.top + v);
                least = std::min(least, ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
            }
        return least;
    };
    const unsigned drawn = darkest();
    EXPECT_LT(drawn, 255u * 3 - 60);  // something was drawn
    // The same icon is measured again after selecting its row; the redraw must come first, or the
    // old pixels would be read.
    mTable->SelectOnly(STableCell{1, 1});
    mTable->Refresh();
    mWindow->UpdatePort();
    EXPECT_LT(darkest(), drawn);
}

}  // namespace
