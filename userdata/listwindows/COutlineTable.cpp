/*
 * Builds the rows of a small outline table from what a subclass supplies, and handles their
 * selection, removal, copying and scrolling. The subclass hooks are virtual, so the first rows are
 * made in FinishCreateSelf and not in the constructor, where the subclass would not exist yet.
 * Rows count from 1 and are added in rising order, each after the one before it. Scrolling goes
 * through ScrollImageTo, which announces sideways movement so that a column header can follow.
 */
#include "userdata/listwindows/COutlineTable.h"

#include <algorithm>

#include "browser/controls/ScrapTools.h"
#include "browser/controls/SmallViews.h"
#include "browser/dialogs/Dialog.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/LWindow.h"

COutlineTable::COutlineTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper,
                             bool inKeepMarquee)
    : LOutlineTable(inID, inFrame, inSuperView, ESelection::Rows), LCommander(inSuper), mKeepMarquee(inKeepMarquee) {
    LCommander::AddAttachment(new LTableKeyAttachment(this));
}

// RemoveSelf is not called for these rows, and could not reach the subclass any more: its part of
// the object is already destroyed when this runs.
COutlineTable::~COutlineTable() { RemoveAllItems(ERedraw::No); }

namespace {

// The window's column header, found by its kind: a header has no id of its own to be found by.
CTableHeader* FindColumnHeader(LView* view) {
    // Searches depth first and takes the first header found. A pane that is not a view becomes
    // null in the cast below and ends its branch here, as does a table without a window.
    if (view == nullptr) return nullptr;
    for (LPane* pane : view->GetSubPanes()) {
        if (auto* header = dynamic_cast<CTableHeader*>(pane)) return header;
        if (CTableHeader* inside = FindColumnHeader(dynamic_cast<LView*>(pane))) return inside;
    }
    return nullptr;
}

}  // namespace

void COutlineTable::FinishCreateSelf() {
    LOutlineTable::FinishCreateSelf();
    const SInt32 count = GetCount();
    for (SInt32 row = 1; row <= count; ++row) AddRow(TableIndexT(row), false);
    // A column header of the window scrolls sideways with the table, and the table with it.
    if (CTableHeader* header = FindColumnHeader(GetWindow())) {
        AddListener(header);
        header->AddListener(this);
    }
}

// The old selection is cleared even when inSelect is false. The new row is selected and announced
// only if AddRowSelf answers true.
LOutlineItem* COutlineTable::AddRow(TableIndexT inRow, bool inSelect) {
    if (inSelect && !IsTarget()) LCommander::SwitchTarget(this);
    UnselectAllCells();
    // Looked up before the insertion: for a new row 4 this is the item now in row 3.
    LOutlineItem* before = inRow > 1 ? FindItemForRow(inRow - 1) : nullptr;
    if (AddRowSelf(inRow, nullptr, before, inSelect) && inSelect) {
        SelectOnly(STableCell{inRow, 1});
        ScrollCellIntoFrame(STableCell{inRow, 1});
        BroadcastMessage(GetPaneID(), nullptr);
    }
    return before;
}

// Rows are removed from the last to the first without RemoveSelf, so what stands behind them is
// kept and only the items are made anew. Drawing is held back until the Refresh at the end.
void COutlineTable::UpdateAll() {
    while (CountRows() > 0) RemoveItem(FindItemForRow(CountRows()), ERedraw::No, false);
    const SInt32 count = GetCount();
    for (SInt32 row = 1; row <= count; ++row) AddRow(TableIndexT(row), false);
    AdjustImageSize(ERedraw::No);
    ScrollImageTo(0, 0, ERedraw::No);
    Refresh();
}

void COutlineTable::Remove(bool inAsk) {
    if (inAsk && Dialog::Delete(nullptr, ManySelected()) != msg_OK) return;
    // The first selected cell is fetched again each round because removal shifts the rows below.
    // With rows 2 and 4 selected, row 2 goes first and the old row 4 is then found as row 3.
    // RemoveSelf comes before RemoveItem, while the cell still names the right row.
    for (STableCell cell = GetFirstSelectedCell(); !cell.IsNullCell(); cell = GetFirstSelectedCell()) {
        RemoveSelf(cell);
        RemoveItem(FindItemForRow(cell.row), ERedraw::No, true);
    }
    BroadcastMessage(GetPaneID(), nullptr);
    Refresh();
}

std::u16string COutlineTable::GetSelection(TableIndexT inFirst, TableIndexT inLast) const {
    std::u16string text;
    TableIndexT lastRow = 0;
    for (TableIndexT row = 1; row <= CountRows(); ++row) {
        if (!RowIsSelected(row)) continue;
        LOutlineItem* item = FindItemForRow(row);
        for (TableIndexT col = std::max<TableIndexT>(inFirst, 1); col <= std::min(inLast, CountCols()); ++col) {
            // The separator goes before each cell except the very first. Rows 2 and 5 with two
            // columns give: a, tab, b, return, c, tab, d. An empty cell keeps its separator, so
            // the columns stay aligned.
            if (lastRow != 0) text += row == lastRow ? u'\t' : u'\r';
            lastRow = row;
            const STableCell cell{row, col};
            // The two row bases are separate classes that each declare GetContent, so both are
            // tried. An item of another class adds no text.
            if (auto* plain = dynamic_cast<COutlineItem*>(item))
                text += plain->GetContent(cell);
            else if (auto* editable = dynamic_cast<CEditableOutlineItem*>(item))
                text += editable->GetContent(cell);
        }
    }
    return text;
}

void COutlineTable::ScrapCopy(const std::u16string& inText) {
    const std::string text = UTF16ToUTF8(inText);
    ScrapTools::PutText(text.c_str(), SInt32(text.size()));
}

bool COutlineTable::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_Copy) {
        // With nothing selected the clipboard keeps its contents, yet the command still counts as
        // handled.
        if (IsSelected()) ScrapCopy(GetSelection(1, CountCols()));
        return true;
    }
    return LCommander::ObeyCommand(inCommand, ioParam);
}

void COutlineTable::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    if (inCommand == cmd_Copy) {
        outEnabled = IsSelected();
        return;
    }
    LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

void COutlineTable::Click(SMouseDownEvent& inMouseDown) {
    // The table takes the keys (arrows, Copy) of its window once clicked.
    if (!IsTarget()) LCommander::SwitchTarget(this);
    LOutlineTable::Click(inMouseDown);
    // Sent after the base has handled the click, so that a listener sees the new selection.
    BroadcastMessage(GetPaneID(), nullptr);
}

// The position is read before and after because the base may stop short of the place asked for.
// Going from 50 to 200 but stopping at 80, the message carries 30. It points to a local, so a
// listener may read it only during the call.
void COutlineTable::ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) {
    SPoint32 before;
    GetScrollPosition(before);
    LOutlineTable::ScrollImageTo(inLeftLocation, inTopLocation, inRefresh);
    SPoint32 after;
    GetScrollPosition(after);
    SInt32 moved = after.h - before.h;
    if (moved != 0) BroadcastMessage(msg_TableScrolledHorizontally, &moved);
}

bool COutlineTable::WheelMoved(Point, SInt32 inDeltaH, SInt32 inDeltaV) {
    SPoint32 position;
    GetScrollPosition(position);
    // Goes through the table's own ScrollImageTo, so a turn of the wheel moves the column header
    // as well.
    ScrollImageTo(position.h + inDeltaH, position.v + inDeltaV, ERedraw::Yes);
    return true;
}

void COutlineTable::HiliteCell(const STableCell& inCell, bool inHilite) {
    if (inHilite) PlayThemeSound(FOUR_CHAR_CODE("fsel"));
    LOutlineTable::HiliteCell(inCell, inHilite);
}

void COutlineTable::DisableSelf() {
    UnselectAllCells();
    LOutlineTable::DisableSelf();
}

void COutlineTable::ConstrainMouse(Point& ioLocalPt) const {
    LOutlineTable::ConstrainMouse(ioLocalPt);
    if (!mKeepMarquee) return;
    Rect frame;
    // The right edge itself lies outside the frame: with right at 200, a mouse at 250 is held at
    // 199.
    if (CalcLocalFrameRect(frame) && ioLocalPt.h >= frame.right) ioLocalPt.h = SInt16(frame.right - 1);
}

// Asks the item for what it would draw, so the copied text matches the text on screen unless a
// subclass overrides this.
std::u16string COutlineItem::GetContent(const STableCell& inCell) {
    SOutlineDrawContents contents;
    GetDrawContents(inCell, contents);
    return contents.outTextString;
}

std::u16string CEditableOutlineItem::GetContent(const STableCell& inCell) {
    SOutlineDrawContents contents;
    GetDrawContents(inCell, contents);
    return contents.outTextString;
}
