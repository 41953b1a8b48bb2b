/*
 * Shows a tree of items as rows and columns, with selection, dragging, hosted panes and editing in
 * place. The tree owns the items, while mRows is a flat list of those now shown, in drawing order.
 * A change to the tree updates mRows, then calls RowsChanged to drop the cached row tops and move
 * the hosted panes, and then AdjustImageSize. Selection is a flag on each item plus one column for
 * single-cell mode, and SelectionChanged is called once the flags are set. Clicks pass from the
 * table to the item, which may open an edit field that reports back to it when the edit ends.
 */
#include "platform/views/LOutlineTable.h"

#include <algorithm>
#include <unordered_map>

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

namespace {

// A second click within this time makes a double click, which opens rather than edits.
constexpr UInt32 kDoubleClickTicks = 30;

// Right and bottom edges are exclusive, so rectangles that only touch do not meet: one ending at
// 10 and one starting at 10 give false.
bool RectsMeet(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// LOutlineTable

LOutlineTable::LOutlineTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, ESelection inSelection)
    : LView(inID, inFrame, inSuperView), mSelectionMode(inSelection) {}

// Deleting the first-level items deletes the whole tree, since each item deletes its own
// sub-items. mRows points at those same items and is only cleared. The base view still exists
// meanwhile, which matters to an editable item, whose destructor deletes a field that was created
// inside this table.
LOutlineTable::~LOutlineTable() {
    mHostedPanes.clear();  // the panes go with the view
    for (LOutlineItem* item : mFirstLevelItems) delete item;
    mFirstLevelItems.clear();
    mRows.clear();
}

LPane* LOutlineTable::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* table = new LOutlineTable(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                    inData.GetBool("singleCell", false) ? ESelection::SingleCell : ESelection::Rows);
    URegistrar::ApplyPaneData(*table, inData);
    table->SetDefaultRowHeight(std::max<SInt32>(1, inData.GetInt("rowHeight", 18)));
    const std::vector<double> widths = inData.GetNumbers("columns");
    // Each column goes after the last one, which keeps the order of the data. Negative widths
    // become 0.
    for (double w : widths) table->InsertCols(1, table->CountCols(), SInt32(std::max(0.0, w)));
    return table;
}

// --- Columns and rows ---

void LOutlineTable::InsertCols(TableIndexT inHowMany, TableIndexT inAfterCol, SInt32 inWidth) {
    // 0 puts the new columns before the first, and a number past the end is brought back to the
    // last column.
    inAfterCol = std::min<TableIndexT>(inAfterCol, CountCols());
    mColWidths.insert(mColWidths.begin() + inAfterCol, inHowMany, std::max<SInt32>(0, inWidth));
    AdjustImageSize(ERedraw::Yes);
}

// Columns count from 1. The range is cut to the columns that exist, so a large inTo means up to
// the last one.
void LOutlineTable::SetColWidth(SInt32 inWidth, TableIndexT inFrom, TableIndexT inTo) {
    for (TableIndexT c = std::max<TableIndexT>(1, inFrom); c <= inTo && c <= CountCols(); ++c)
        mColWidths[c - 1] = std::max<SInt32>(0, inWidth);
    PlaceHostedPanes();
    AdjustImageSize(ERedraw::Yes);
}

SInt32 LOutlineTable::GetColWidth(TableIndexT inCol) const {
    return inCol >= 1 && inCol <= CountCols() ? mColWidths[inCol - 1] : 0;
}

// Reaches only items that have a row now. The height is at least 1, and RowsChanged is needed
// because the cached tops of the rows below are no longer right.
void LOutlineTable::SetRowHeight(SInt32 inHeight, TableIndexT inFrom, TableIndexT inTo) {
    for (TableIndexT r = std::max<TableIndexT>(1, inFrom); r <= inTo && r <= CountRows(); ++r)
        mRows[r - 1]->mRowHeight = std::max<SInt32>(1, inHeight);
    RowsChanged();
    AdjustImageSize(ERedraw::Yes);
}

SInt32 LOutlineTable::GetRowHeight(TableIndexT inRow) const {
    return inRow >= 1 && inRow <= CountRows() ? mRows[inRow - 1]->mRowHeight : 0;
}

// The cache holds one entry more than there are rows, the last being the total height. Heights of
// 18, 18 and 20 give 0, 18, 36, 56, so RowTop(4) is the bottom of row 3. A wrong size triggers a
// rebuild; a changed height leaves the size as it was, so whoever changes one must clear the cache
// through RowsChanged. Row 0 gives 0 and rows past the end give the total.
SInt32 LOutlineTable::RowTop(TableIndexT inRow) const {
    if (mRowTops.size() != mRows.size() + 1) {
        mRowTops.assign(mRows.size() + 1, 0);
        for (size_t i = 0; i < mRows.size(); ++i) mRowTops[i + 1] = mRowTops[i] + mRows[i]->mRowHeight;
    }
    return mRowTops[std::min<size_t>(inRow > 0 ? inRow - 1 : 0, mRows.size())];
}

// For the column after the last this gives the width of all columns together, which
// AdjustImageSize relies on.
SInt32 LOutlineTable::ColLeft(TableIndexT inCol) const {
    SInt32 left = 0;
    for (TableIndexT c = 1; c < inCol && c <= CountCols(); ++c) left += mColWidths[c - 1];
    return left;
}

// The tops are cleared first because placing the panes reads them again through GetLocalCellRect.
void LOutlineTable::RowsChanged() {
    mRowTops.clear();
    PlaceHostedPanes();
}

// --- Items ---

void LOutlineTable::CollectShownSubItems(const LOutlineItem* inItem, std::vector<LOutlineItem*>& outRows) const {
    // Goes depth first, each sub-item ahead of its own sub-items, which is the order of the rows.
    // inItem itself is not added.
    if (!inItem->mExpanded) return;
    for (LOutlineItem* sub : inItem->mSubItems) {
        outRows.push_back(sub);
        CollectShownSubItems(sub, outRows);
    }
}

// Must follow the same walk as CollectShownSubItems, since the result is used as the length of an
// item's block in mRows. An expanded item with two sub-items, one of them expanded with three
// more, counts 5.
size_t LOutlineTable::CountShownDescendants(const LOutlineItem* inItem) const {
    if (!inItem->mExpanded) return 0;
    size_t n = 0;
    for (const LOutlineItem* sub : inItem->mSubItems) n += 1 + CountShownDescendants(sub);
    return n;
}

// Puts the item in the tree and, if its super item is expanded and shown, gives it and its shown
// sub-items their rows. The table owns the item from then on. A caller adding many items can pass
// false for inAdjustImageSize and adjust the image once at the end.
void LOutlineTable::InsertItem(LOutlineItem* inItem, LOutlineItem* inSuperItem, LOutlineItem* inAfterItem,
                               ERedraw inRefresh, bool inAdjustImageSize) {
    if (!inItem) return;
    std::vector<LOutlineItem*>& siblings = inSuperItem ? inSuperItem->mSubItems : mFirstLevelItems;
    // Rows are mostly added one after the other: the last sibling is tried before a search.
    const auto after = !inAfterItem ? siblings.end()
                       : !siblings.empty() && siblings.back() == inAfterItem
                           ? siblings.end() - 1
                           : std::find(siblings.begin(), siblings.end(), inAfterItem);
    // Kept as a flag because the insertion below invalidates the iterator.
    const bool placedAfter = after != siblings.end();
    if (placedAfter)
        siblings.insert(after + 1, inItem);
    else
        siblings.insert(siblings.begin(), inItem);  // no (known) item before it: first of its siblings
    inItem->mOutlineTable = this;
    inItem->mSuperItem = inSuperItem;
    if (inItem->mRowHeight <= 0) inItem->mRowHeight = mDefaultRowHeight;

    // Whether it shows a row, and where: after the row block of the sibling before it.
    const bool shown = !inSuperItem || (inSuperItem->mExpanded && FindRowForItem(inSuperItem) != 0);
    // An item below a collapsed or unshown super item is in the tree only. ShowSubItems can give
    // it a row later.
    if (!shown) return;
    size_t at;
    if (placedAfter && !mRows.empty() && mRows.back() == inAfterItem && !inAfterItem->mExpanded) {
        at = mRows.size();  // the common case of rows added one after the other
    } else if (placedAfter) {
        // A 1-based row number is also the 0-based index just after that row. With inAfterItem in
        // row 3 and two shown descendants, at is 5 and the new item becomes row 6.
        at = FindRowForItem(inAfterItem) + CountShownDescendants(inAfterItem);
    } else {
        at = inSuperItem ? FindRowForItem(inSuperItem) : 0;
    }
    // The item may arrive already expanded with sub-items of its own, so a whole block goes in.
    std::vector<LOutlineItem*> block{inItem};
    CollectShownSubItems(inItem, block);
    for (LOutlineItem* row : block)
        if (row->mRowHeight <= 0) row->mRowHeight = mDefaultRowHeight;
    mRows.insert(mRows.begin() + SInt64(at), block.begin(), block.end());
    RowsChanged();
    if (inAdjustImageSize) AdjustImageSize(ERedraw::No);
    if (inRefresh == ERedraw::Yes) Refresh();
}

// Drops what the table holds on to for an item and everything below it, shown or not: the
// shift-click anchor and the hosted panes. It walks the sub-items, so it has to run before the
// item is deleted.
void LOutlineTable::ForgetItem(LOutlineItem* inItem) {
    if (mAnchor == inItem) mAnchor = nullptr;
    for (auto it = mHostedPanes.begin(); it != mHostedPanes.end();) {
        if (it->item == inItem) {
            LPane* pane = it->pane;
            // The entry leaves the list before its pane is deleted, so the list does not hold a
            // dead pane meanwhile.
            it = mHostedPanes.erase(it);
            delete pane;
        } else {
            ++it;
        }
    }
    for (LOutlineItem* sub : inItem->mSubItems) ForgetItem(sub);
}

// Deletes the item with all its sub-items; an item of another table is ignored. The rows go first,
// while the subtree can still be counted. The selection is announced last, when rows and tree
// agree again, and by then inItem no longer exists.
void LOutlineTable::RemoveItem(LOutlineItem* inItem, ERedraw inRefresh, bool inAdjustImageSize) {
    if (!inItem || inItem->mOutlineTable != this) return;
    bool hadSelection = false;
    if (const TableIndexT row = FindRowForItem(inItem)) {
        const size_t n = 1 + CountShownDescendants(inItem);
        for (size_t i = row - 1; i < row - 1 + n; ++i) hadSelection = hadSelection || mRows[i]->mSelected;
        // Takes out one contiguous block: for row 4 with two shown descendants, the indices 3 to
        // 5.
        mRows.erase(mRows.begin() + (row - 1), mRows.begin() + SInt64(row - 1 + n));
    }
    ForgetItem(inItem);
    std::vector<LOutlineItem*>& siblings = inItem->mSuperItem ? inItem->mSuperItem->mSubItems : mFirstLevelItems;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), inItem), siblings.end());
    delete inItem;
    RowsChanged();
    if (inAdjustImageSize) AdjustImageSize(ERedraw::No);
    if (inRefresh == ERedraw::Yes) Refresh();
    if (hadSelection) SelectionChanged();
}

void LOutlineTable::RemoveAllItems(ERedraw inRefresh) {
    bool hadSelection = false;
    for (const LOutlineItem* row : mRows) hadSelection = hadSelection || row->mSelected;
    for (const HostedPane& hosted : mHostedPanes) delete hosted.pane;
    mHostedPanes.clear();
    mAnchor = nullptr;
    // The rows are emptied before the items are deleted, so mRows does not point at deleted items.
    mRows.clear();
    while (!mFirstLevelItems.empty()) {
        LOutlineItem* last = mFirstLevelItems.back();
        mFirstLevelItems.pop_back();
        delete last;
    }
    RowsChanged();
    AdjustImageSize(ERedraw::No);
    if (inRefresh == ERedraw::Yes) Refresh();
    if (hadSelection) SelectionChanged();
}

LOutlineItem* LOutlineTable::FindItemForRow(TableIndexT inRow) const {
    return inRow >= 1 && inRow <= CountRows() ? mRows[inRow - 1] : nullptr;
}

// Searches the rows from the top, so the cost grows with their number; avoid it inside loops over
// rows. 0 means the item has no row, for instance because an item above it is collapsed.
TableIndexT LOutlineTable::FindRowForItem(const LOutlineItem* inItem) const {
    const auto it = std::find(mRows.begin(), mRows.end(), inItem);
    return it == mRows.end() ? 0 : TableIndexT(it - mRows.begin() + 1);
}

// Inserts rows for the whole shown subtree without checking for existing ones, so none of the
// sub-items may have a row yet or it would appear twice. The image size is left to the caller.
void LOutlineTable::ShowSubItems(LOutlineItem* inItem) {
    const TableIndexT row = FindRowForItem(inItem);
    if (!row) return;
    std::vector<LOutlineItem*> block;
    CollectShownSubItems(inItem, block);
    for (LOutlineItem* sub : block)
        if (sub->mRowHeight <= 0) sub->mRowHeight = mDefaultRowHeight;
    mRows.insert(mRows.begin() + row, block.begin(), block.end());
    RowsChanged();
}

// --- Geometry ---

bool LOutlineTable::GetCellHitBy(Point inLocalPt, STableCell& outCell) const {
    outCell = STableCell{};
    if (mRows.empty() || inLocalPt.v < 0 || inLocalPt.h < 0) return false;
    RowTop(1);  // builds the cache
    // With tops of 0, 18, 36 a point at 20 finds the entry 36 at index 2, which is row 2. A point
    // at 36 or below runs off the end, giving 3, which is more than the 2 rows, and so misses.
    const auto it = std::upper_bound(mRowTops.begin(), mRowTops.end(), SInt32(inLocalPt.v));
    const size_t row = size_t(it - mRowTops.begin());  // 1-based: the first top below the point
    if (row < 1 || row > mRows.size()) return false;
    SInt32 left = 0;
    for (TableIndexT c = 1; c <= CountCols(); ++c) {
        if (inLocalPt.h >= left && inLocalPt.h < left + mColWidths[c - 1]) {
            outCell = STableCell{TableIndexT(row), c};
            return true;
        }
        left += mColWidths[c - 1];
    }
    return false;
}

bool LOutlineTable::GetLocalCellRect(const STableCell& inCell, Rect& outRect) const {
    outRect = Rect{};
    if (inCell.row < 1 || inCell.row > CountRows() || inCell.col < 1 || inCell.col > CountCols()) return false;
    const SInt32 top = RowTop(inCell.row), left = ColLeft(inCell.col);
    outRect = Rect{top, left, top + mRows[inCell.row - 1]->mRowHeight, left + mColWidths[inCell.col - 1]};
    return true;
}

bool LOutlineTable::GetLocalRowRect(TableIndexT inRow, Rect& outRect) const {
    outRect = Rect{};
    if (inRow < 1 || inRow > CountRows()) return false;
    const SInt32 top = RowTop(inRow);
    // Reaches past the last column to the edge of the image or frame, whichever is further right,
    // so that a row's background fills the full width.
    outRect = Rect{top, 0, top + mRows[inRow - 1]->mRowHeight, std::max(ColLeft(CountCols() + 1), mImageSize.width)};
    Rect frame;
    if (CalcLocalFrameRect(frame)) outRect.right = std::max<SInt32>(outRect.right, frame.right);
    return true;
}

void LOutlineTable::ScrollCellIntoFrame(const STableCell& inCell) {
    Rect cell;
    if (GetLocalCellRect(inCell, cell)) ScrollToPanel(cell, ERedraw::Yes);
}

void LOutlineTable::AdjustImageSize(ERedraw inRefresh) {
    ResizeImageTo(ColLeft(CountCols() + 1), RowTop(CountRows() + 1), inRefresh);
}

void LOutlineTable::RefreshCell(const STableCell& inCell) {
    Rect cell;
    if (!GetLocalCellRect(inCell, cell) || !IsVisible()) return;
    RefreshRow(inCell.row);  // the port refreshes by pane; a row is the least that is worth it
}

void LOutlineTable::RefreshRow(TableIndexT) { Refresh(); }

// Row rectangles stretch to the frame's right edge, so a new width changes what each row paints.
void LOutlineTable::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    Refresh();
}

// --- Selection ---

void LOutlineTable::SetSelectionMode(ESelection inMode) {
    if (inMode == mSelectionMode) return;
    // Has to come before the mode changes, because SetRowSelected uses the mode to decide which
    // cells to redraw and whether to reset the column.
    UnselectAllCells();
    mSelectionMode = inMode;
}

bool LOutlineTable::RowIsSelected(TableIndexT inRow) const {
    const LOutlineItem* item = FindItemForRow(inRow);
    return item && item->mSelected;
}

// In Rows mode a selected row makes all its cells count as selected; in single-cell mode only the
// one in mSingleCol does.
bool LOutlineTable::CellIsSelected(const STableCell& inCell) const {
    if (inCell.col < 1 || inCell.col > CountCols() || !RowIsSelected(inCell.row)) return false;
    return mSelectionMode == ESelection::Rows || inCell.col == mSingleCol;
}

// Sets the flag and redraws but does not announce anything. Callers change as many rows as they
// need and then call SelectionChanged once. A row already in the wanted state is left alone, inCol
// included.
void LOutlineTable::SetRowSelected(TableIndexT inRow, bool inSelected, TableIndexT inCol) {
    LOutlineItem* item = FindItemForRow(inRow);
    if (!item || item->mSelected == inSelected) return;
    item->mSelected = inSelected;
    if (mSelectionMode == ESelection::SingleCell) {
        if (inSelected) mSingleCol = inCol;
        HiliteCell(STableCell{inRow, mSingleCol}, inSelected);
        // Reset only after HiliteCell, which still needs the old column.
        if (!inSelected) mSingleCol = 0;
    } else {
        for (TableIndexT c = 1; c <= CountCols(); ++c) HiliteCell(STableCell{inRow, c}, inSelected);
    }
}

void LOutlineTable::HiliteCell(const STableCell& inCell, bool) { RefreshCell(inCell); }

// Adds to the selection in Rows mode and replaces it in single-cell mode.
void LOutlineTable::SelectCell(const STableCell& inCell) {
    if (inCell.row < 1 || inCell.row > CountRows() || inCell.col < 1 || inCell.col > CountCols()) return;
    if (CellIsSelected(inCell)) return;
    if (mSelectionMode == ESelection::SingleCell) {
        for (TableIndexT r = 1; r <= CountRows(); ++r)
            if (r != inCell.row) SetRowSelected(r, false);
        // Without this SetRowSelected would see the row as selected already and keep the old
        // column.
        if (RowIsSelected(inCell.row)) SetRowSelected(inCell.row, false);  // another column of the same row
    }
    SetRowSelected(inCell.row, true, inCell.col);
    SelectionChanged();
}

void LOutlineTable::UnselectCell(const STableCell& inCell) {
    if (!CellIsSelected(inCell)) return;
    SetRowSelected(inCell.row, false);
    SelectionChanged();
}

void LOutlineTable::SelectAllCells() {
    if (mSelectionMode == ESelection::SingleCell) {
        // Only one cell can be selected in this mode, so the first is chosen, and only when there
        // is no selection yet.
        if (CountRows() > 0 && CountCols() > 0 && GetFirstSelectedCell().IsNullCell()) SelectCell(STableCell{1, 1});
        return;
    }
    bool changed = false;
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        // Read before SetRowSelected, which changes the flag.
        changed = changed || !mRows[r - 1]->mSelected;
        SetRowSelected(r, true);
    }
    if (changed) SelectionChanged();
}

void LOutlineTable::UnselectAllCells() {
    bool changed = false;
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        changed = changed || mRows[r - 1]->mSelected;
        SetRowSelected(r, false);
    }
    if (changed) SelectionChanged();
}

// Makes the cell, or its row in Rows mode, the whole selection. Nothing is announced when it
// already was, and a change of several rows is announced once.
void LOutlineTable::SelectOnly(const STableCell& inCell) {
    if (inCell.row < 1 || inCell.row > CountRows() || inCell.col < 1 || inCell.col > CountCols()) return;
    bool changed = false;
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        if (r != inCell.row && mRows[r - 1]->mSelected) {
            SetRowSelected(r, false);
            changed = true;
        }
    }
    if (!CellIsSelected(inCell)) {
        if (RowIsSelected(inCell.row)) SetRowSelected(inCell.row, false);
        SetRowSelected(inCell.row, true, inCell.col);
        changed = true;
    }
    if (changed) SelectionChanged();
}

// Start with a null cell and pass each answer back in until the result is false, which also makes
// the cell null again. In Rows mode each column of a selected row is visited: with three columns
// and only row 2 selected, the answers are (2,1), (2,2), (2,3) and then the end. Single-cell mode
// gives one answer.
bool LOutlineTable::GetNextSelectedCell(STableCell& ioCell) const {
    TableIndexT row = ioCell.IsNullCell() ? 1 : ioCell.row;
    TableIndexT col = ioCell.IsNullCell() ? 1 : ioCell.col + 1;
    for (; row <= CountRows(); ++row, col = 1) {
        if (!mRows[row - 1]->mSelected) continue;
        if (mSelectionMode == ESelection::SingleCell) {
            if (col <= mSingleCol) {
                ioCell = STableCell{row, mSingleCol};
                return true;
            }
            continue;
        }
        if (col <= CountCols()) {
            ioCell = STableCell{row, col};
            return true;
        }
    }
    ioCell = STableCell{};
    return false;
}

STableCell LOutlineTable::GetFirstSelectedCell() const {
    STableCell cell;
    GetNextSelectedCell(cell);
    return cell;
}

TableIndexT LOutlineTable::CountSelectedRows() const {
    return TableIndexT(std::count_if(mRows.begin(), mRows.end(), [](const LOutlineItem* i) { return i->mSelected; }));
}

// --- Hosted panes ---

void LOutlineTable::HostPaneInCell(LPane* inPane, const STableCell& inCell, Point inOffset) {
    LOutlineItem* item = FindItemForRow(inCell.row);
    // With no item in that row nothing happens, and the pane stays with the caller.
    if (!inPane || !item) return;
    inPane->PutInside(this);
    // The entry names the item, not the row number, so the pane follows its item when rows are
    // inserted or removed above it. ForgetItem deletes the pane together with the item.
    mHostedPanes.push_back(HostedPane{inPane, item, inCell.col, inOffset});
    PlaceHostedPanes();
}

LPane* LOutlineTable::GetHostedPane(const STableCell& inCell) const {
    const LOutlineItem* item = FindItemForRow(inCell.row);
    for (const HostedPane& hosted : mHostedPanes)
        if (hosted.item == item && hosted.col == inCell.col) return hosted.pane;
    return nullptr;
}

void LOutlineTable::PlaceHostedPanes() {
    if (mHostedPanes.empty()) return;
    std::unordered_map<const LOutlineItem*, TableIndexT> rows;
    // One pass builds an index of all rows, which saves a search through mRows for each hosted
    // pane.
    for (TableIndexT r = 1; r <= CountRows(); ++r) rows[mRows[r - 1]] = r;
    for (const HostedPane& hosted : mHostedPanes) {
        const auto it = rows.find(hosted.item);
        Rect cell;
        if (it == rows.end() || !GetLocalCellRect(STableCell{it->second, hosted.col}, cell)) {
            // The item has no row at present or the column does not exist. The pane is kept and
            // shown again once its cell has a place.
            hosted.pane->Hide();
            continue;
        }
        hosted.pane->PlaceInSuperImageAt(cell.left + hosted.offset.h, cell.top + hosted.offset.v, ERedraw::Yes);
        hosted.pane->Show();
    }
}

// --- Drawing ---

void LOutlineTable::DrawRowBackground(TableIndexT inRow, const Rect& inRowRect) {
    if (LOutlineItem* item = FindItemForRow(inRow)) item->DrawRowAdornments(inRowRect);
}

void LOutlineTable::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    PaintRect(&frame);
    if (mRows.empty()) return;
    RowTop(1);  // builds the cache
    // The first row that reaches into the frame. With tops of 0, 18, 36, 54 and a frame top of 20
    // this is row 2. A frame top above the first row would give 0, which the next line raises to
    // 1.
    TableIndexT row =
        TableIndexT(std::upper_bound(mRowTops.begin(), mRowTops.end(), SInt32(frame.top)) - mRowTops.begin());
    row = std::max<TableIndexT>(row, 1);
    for (; row <= CountRows() && RowTop(row) < frame.bottom; ++row) {
        LOutlineItem* item = mRows[row - 1];
        Rect rowRect;
        GetLocalRowRect(row, rowRect);
        DrawRowBackground(row, rowRect);
        for (TableIndexT col = 1; col <= CountCols(); ++col) {
            Rect cell;
            GetLocalCellRect(STableCell{row, col}, cell);
            if (!RectsMeet(cell, frame)) continue;
            SOutlineDrawContents contents;
            item->GetDrawContents(STableCell{row, col}, contents);
            item->DrawCell(STableCell{row, col}, contents);
            if (col == 1 && item->CanExpand()) {
                // DisclosureHit works out the same left edge and width, so the two have to change
                // together.
                const SInt32 left = cell.left + SInt32(item->GetIndentDepth()) * mLevelIndent;
                const SInt32 mid = (cell.top + cell.bottom) / 2;
                const Rect box{mid - kDisclosureWidth / 2, left, mid + kDisclosureWidth / 2, left + kDisclosureWidth};
                ThemeButtonDrawInfo info;
                info.state = IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive;
                info.value = item->mExpanded ? kThemeButtonOn : kThemeButtonOff;
                DrawThemeButton(&box, kThemeDisclosureButton, &info, nullptr, nullptr, nullptr, 0);
            }
        }
    }
}

// --- Mouse ---

bool LOutlineTable::DisclosureHit(const STableCell& inCell, Point inLocalPt) const {
    // Tests only the horizontal span, as the caller has already found the row by the point.
    const LOutlineItem* item = FindItemForRow(inCell.row);
    if (inCell.col != 1 || !item || !item->CanExpand()) return false;
    Rect cell;
    GetLocalCellRect(inCell, cell);
    const SInt32 left = cell.left + SInt32(item->GetIndentDepth()) * mLevelIndent;
    return inLocalPt.h >= left && inLocalPt.h < left + kDisclosureWidth;
}

// A click outside the cells starts a marquee, and one on the disclosure button opens or closes the
// item without touching the selection in this method. What remains goes to ClickCell.
void LOutlineTable::ClickSelf(const SMouseDownEvent& inMouseDown) {
    STableCell cell;
    if (!GetCellHitBy(inMouseDown.whereLocal, cell)) {
        TrackMarquee(inMouseDown);
        return;
    }
    if (DisclosureHit(cell, inMouseDown.whereLocal)) {
        LOutlineItem* item = FindItemForRow(cell.row);
        if (item->IsExpanded())
            item->Collapse();
        else
            item->Expand();
        return;
    }
    ClickCell(cell, inMouseDown);
}

// Modifier clicks come first, then double clicks, then plain ones. A plain click on an unselected
// cell only selects it or starts a drag. SingleClick, which can begin an edit, is reached only by
// a click on a cell that was selected before.
void LOutlineTable::ClickCell(const STableCell& inCell, const SMouseDownEvent& inMouseDown) {
    LOutlineItem* item = FindItemForRow(inCell.row);
    if (!item) return;
    const EventModifiers mods = inMouseDown.macEvent.modifiers;
    // The event's message carries the click count; 0 or less is taken as a single click.
    const SInt32 clicks = SInt32(inMouseDown.macEvent.message) > 0 ? SInt32(inMouseDown.macEvent.message) : 1;
    const bool wasSelected = CellIsSelected(inCell);

    if ((mods & cmdKey) && mSelectionMode == ESelection::Rows) {
        if (wasSelected)
            UnselectCell(inCell);
        else
            SelectCell(inCell);
        mAnchor = item;
        return;
    }
    // Selects exactly the rows from the anchor to the clicked one. The anchor stays, so with it in
    // row 3 a shift-click on row 6 selects 3 to 6 and another on row 1 then selects 1 to 3. If the
    // anchor has no row any more, the click is handled as a plain one.
    if ((mods & shiftKey) && mSelectionMode == ESelection::Rows && mAnchor) {
        const TableIndexT anchor = FindRowForItem(mAnchor);
        if (anchor) {
            const TableIndexT lo = std::min(anchor, inCell.row), hi = std::max(anchor, inCell.row);
            bool changed = false;
            for (TableIndexT r = 1; r <= CountRows(); ++r) {
                const bool want = r >= lo && r <= hi;
                changed = changed || mRows[r - 1]->mSelected != want;
                SetRowSelected(r, want);
            }
            if (changed) SelectionChanged();
            return;
        }
    }

    SOutlineDrawContents contents;
    if (clicks >= 2) {
        if (!wasSelected) SelectOnly(inCell);
        item->GetDrawContents(inCell, contents);
        const bool hitText = PtInRect(inMouseDown.whereLocal, &contents.prTextFrame);
        item->DoubleClick(inCell, inMouseDown, contents, hitText);
        return;
    }
    if (!wasSelected) {
        SelectOnly(inCell);
        mAnchor = item;
        if (CanDrag()) {
            // Draws the new selection before the wait for the mouse, which would otherwise delay
            // it.
            if (LWindow* window = GetWindow()) window->UpdatePort();
            if (UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) TrackDrag(inCell, inMouseDown);
        }
        return;
    }
    // Checked before the selection is narrowed, so that several selected rows can be dragged
    // together. Without a drag the click leaves only this cell selected.
    if (CanDrag() && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        TrackDrag(inCell, inMouseDown);
        return;
    }
    SelectOnly(inCell);
    mAnchor = item;
    item->GetDrawContents(inCell, contents);
    const bool hitText = PtInRect(inMouseDown.whereLocal, &contents.prTextFrame);
    item->SingleClick(inCell, inMouseDown, contents, hitText);
}

void LOutlineTable::ConstrainMouse(Point&) const {}

// Selects rows as a rectangle is dragged over them, in Rows mode only. In single-cell mode the
// click just clears the selection. The listeners hear of the rows once, after the mouse is
// released.
void LOutlineTable::TrackMarquee(const SMouseDownEvent& inMouseDown) {
    const EventModifiers mods = inMouseDown.macEvent.modifiers;
    const bool extend = (mods & (shiftKey | cmdKey)) != 0 && mSelectionMode == ESelection::Rows;
    if (!extend) UnselectAllCells();
    LWindow* window = GetWindow();
    if (!window || mSelectionMode != ESelection::Rows) return;
    // The state at the start, by row index. The rows must therefore stay the same while the mouse
    // is tracked.
    std::vector<bool> before(mRows.size());
    for (size_t i = 0; i < mRows.size(); ++i) before[i] = mRows[i]->mSelected;
    const Point start = inMouseDown.whereLocal;
    bool changed = false;
    UEventLoop::TrackMouse(*window, inMouseDown.wherePort, [&](Point inPortPt) {
        Point now = inPortPt;
        PortToLocalPoint(now);
        ConstrainMouse(now);
        // The added 1 keeps the rectangle from being empty when the mouse has not moved.
        const Rect marquee{std::min(start.v, now.v), std::min(start.h, now.h), std::max(start.v, now.v) + 1,
                           std::max(start.h, now.h) + 1};
        for (TableIndexT r = 1; r <= CountRows(); ++r) {
            bool hit = false;
            Rect rowRect;
            GetLocalRowRect(r, rowRect);
            // The cheap vertical test comes first, because CellHitByMarquee collects the draw
            // contents and measures the text.
            if (rowRect.bottom > marquee.top && rowRect.top < marquee.bottom) {
                for (TableIndexT c = 1; c <= CountCols() && !hit; ++c)
                    hit = mRows[r - 1]->CellHitByMarquee(STableCell{r, c}, marquee);
            }
            // When extending, a hit row is the reverse of what it was at the start, and a row the
            // marquee has left again returns to its old state. Comparing with before, not with the
            // current flag, keeps rows from flickering on each move.
            const bool want = extend ? before[r - 1] != hit : hit;
            if (mRows[r - 1]->mSelected != want) {
                SetRowSelected(r, want);
                changed = true;
            }
        }
        window->UpdatePort();
    });
    if (changed) SelectionChanged();
}

// ---------------------------------------------------------------------------------------
// LOutlineItem

LOutlineItem::LOutlineItem() = default;

// Deletes the whole subtree but leaves the table's rows alone, so an item in a table is to be
// removed through RemoveItem.
LOutlineItem::~LOutlineItem() {
    for (LOutlineItem* sub : mSubItems) delete sub;
}

// Counts the items above this one: 0 on the first level, 1 for their sub-items.
UInt32 LOutlineItem::GetIndentDepth() const {
    UInt32 depth = 0;
    for (const LOutlineItem* up = mSuperItem; up; up = up->mSuperItem) ++depth;
    return depth;
}

void LOutlineItem::Expand() {
    if (mExpanded || !CanExpand() || !mOutlineTable) return;
    // Set first, because CollectShownSubItems finds nothing below a collapsed item. ShowSubItems
    // then runs ahead of ExpandSelf: a sub-item inserted from there gets its row from InsertItem
    // and would otherwise be added twice.
    mExpanded = true;
    mOutlineTable->ShowSubItems(this);  // sub-items inserted while it was collapsed
    ExpandSelf();
    mOutlineTable->AdjustImageSize(ERedraw::No);
    mOutlineTable->Refresh();
}

// For sub-items of an expanded item that are in the tree but have no rows yet. Those that already
// have one would be listed twice.
void LOutlineItem::ShowInsertedSubItems() {
    if (!mOutlineTable || !mExpanded) return;
    mOutlineTable->ShowSubItems(this);
    mOutlineTable->AdjustImageSize(ERedraw::No);
    mOutlineTable->Refresh();
}

// Deletes the sub-items, not just their rows, so pointers to them end here and a later Expand
// depends on ExpandSelf to bring them back. CollapseSelf runs while they still exist. Removing a
// selected one announces the change each time.
void LOutlineItem::Collapse() {
    if (!mExpanded || !mOutlineTable) return;
    CollapseSelf();
    LOutlineTable* table = mOutlineTable;
    while (!mSubItems.empty()) table->RemoveItem(mSubItems.back(), ERedraw::No, false);
    mExpanded = false;
    table->AdjustImageSize(ERedraw::No);
    table->Refresh();
}

// GetDrawContentsSelf fills in the text, icon and style, and the frames are worked out afterwards,
// since they depend on whether there is an icon. With a first-level indent of 20 and a level
// indent of 16, text at depth 2 in a first column at 0 starts at 2 + 20 + 32 = 54, and an icon
// moves it on by its size plus 4.
void LOutlineItem::GetDrawContents(const STableCell& inCell, SOutlineDrawContents& outContents) {
    outContents = SOutlineDrawContents{};
    outContents.outTextTraits = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    if (mOutlineTable) mOutlineTable->GetLocalCellRect(inCell, outContents.ioCellBounds);
    GetDrawContentsSelf(inCell, outContents);
    Rect& text = outContents.prTextFrame;
    text = outContents.ioCellBounds;
    text.left += 2;
    if (inCell.col == 1 && mOutlineTable)
        text.left += mOutlineTable->GetFirstLevelIndent() + SInt32(GetIndentDepth()) * mOutlineTable->GetLevelIndent();
    if (outContents.outIconSuite) {
        const Rect& cell = outContents.ioCellBounds;
        const SInt32 top = cell.top + (cell.bottom - cell.top - kOutlineIconSize) / 2;
        outContents.prIconFrame = Rect{top, text.left, top + kOutlineIconSize, text.left + kOutlineIconSize};
        text.left += kOutlineIconSize + 4;
    }
    // In a column too narrow for its indent the frame becomes empty, not inverted; DrawCell then
    // leaves out the text.
    text.right = std::max(text.left, text.right - 2);
}

void LOutlineItem::DrawCell(const STableCell& inCell, const SOutlineDrawContents& inContents) {
    // An icon that would stick out of the cell is not drawn at all.
    if (inContents.outIconSuite && inContents.prIconFrame.right <= inContents.ioCellBounds.right) {
        IconTransformType transform = inContents.outIconTransform;
        if (inContents.outShowSelection && mOutlineTable && mOutlineTable->CellIsSelected(inCell) &&
            mOutlineTable->IsActive())
            transform |= kTransformSelected;
        PlotIconSuite(&inContents.prIconFrame, kAlignAbsoluteCenter, transform, inContents.outIconSuite);
    }
    const Rect& frame = inContents.prTextFrame;
    if (frame.right <= frame.left) return;
    const std::u16string shown =
        inContents.outDoTruncation
            ? UTextDrawing::TruncateEnd(inContents.outTextString, frame.right - frame.left, inContents.outTextTraits)
            : inContents.outTextString;
    if (inContents.outShowSelection && mOutlineTable && mOutlineTable->CellIsSelected(inCell)) {
        // Measured on the truncated text, so the highlight hugs what is really drawn. It gets 2
        // pixels on each side and is cut at the cell's right edge.
        const SInt32 width = SInt32(UTextDrawing::MeasureText(shown, inContents.outTextTraits) + 0.5);
        const Rect hilite{inContents.ioCellBounds.top, frame.left - 2, inContents.ioCellBounds.bottom,
                          std::min<SInt32>(inContents.ioCellBounds.right, frame.left + width + 2)};
        // This colour stands if the theme does not supply one.
        RGBColor colour{0xB0B0, 0xC8C8, 0xF0F0};
        GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &colour);
        RGBForeColor(&colour);
        // An inactive table keeps its selection as an outline.
        if (mOutlineTable->IsActive())
            PaintRect(&hilite);
        else
            FrameRect(&hilite);
    }
    UTextDrawing::DrawWithJustification(shown, frame, inContents.outTextJust, inContents.outTextTraits);
}

void LOutlineItem::ShadeRow(const RGBColor& inColor, const Rect& inRowRect) {
    RGBForeColor(&inColor);
    PaintRect(&inRowRect);
}

// Only the text itself counts, not the icon or the empty space beside it, so a marquee can start
// in a row without selecting it. A cell without text is not hit.
bool LOutlineItem::CellHitByMarquee(const STableCell& inCell, const Rect& inMarquee) {
    SOutlineDrawContents contents;
    GetDrawContents(inCell, contents);
    if (contents.outTextString.empty()) return false;
    Rect text = contents.prTextFrame;
    const SInt32 width = SInt32(UTextDrawing::MeasureText(contents.outTextString, contents.outTextTraits) + 0.5);
    text.right = std::min<SInt32>(text.right, text.left + width);
    return RectsMeet(text, inMarquee);
}

// ---------------------------------------------------------------------------------------
// LEditableOutlineItem and its field

LEditableOutlineItem::~LEditableOutlineItem() {
    // Clearing the flag also keeps the field from calling back: if it loses the target while being
    // deleted, DontBeTarget sees no edit and does not reach this half-destroyed item.
    if (mEditField) {
        mEditField->mEditing = false;  // the row is going: nothing is announced
        delete mEditField;
    }
}

bool LEditableOutlineItem::IsEditing() const { return mEditField && mEditField->IsEditing(); }

void LEditableOutlineItem::SingleClick(const STableCell& inCell, const SMouseDownEvent&,
                                       const SOutlineDrawContents& inContents, bool inHitText) {
    if (!inHitText || !inContents.outCanDoInPlaceEdit) return;
    // A second click soon after makes a double click: that opens the row instead.
    const UInt32 until = TickCount() + kDoubleClickTicks;
    // Each pass waits for an event with a timeout of 1. The count of passes ends the loop even if
    // the tick count does not move on.
    for (UInt32 pass = 0; pass <= kDoubleClickTicks && TickCount() < until; ++pass) {
        EventRecord e;
        if (UEventLoop::NextEvent(e, 1)) {
            // The event goes back so that it is handled in the usual way. A mouse down cancels the
            // edit, while another kind of event ends the wait and lets it start.
            UEventLoop::PushBack(e);
            if (e.what == mouseDown) return;
            break;
        }
    }
    StartInPlaceEdit(inCell);
}

void LEditableOutlineItem::StartInPlaceEdit(const STableCell& inCell) {
    LOutlineTable* table = mOutlineTable;
    if (!table) return;
    // Keeps the text of an edit still open. It comes before the contents are read, since the
    // listeners may change the item's text.
    if (IsEditing()) StopInPlaceEdit();
    SOutlineDrawContents contents;
    GetDrawContents(inCell, contents);
    if (!contents.outCanDoInPlaceEdit) return;
    table->ScrollCellIntoFrame(inCell);
    // A table that is itself a commander becomes the field's super commander, otherwise the window
    // does. It receives the target again when the edit stops.
    LCommander* commander = dynamic_cast<LCommander*>(table);
    if (!commander) commander = table->GetWindow();
    Rect frame = contents.prTextFrame;
    frame.left -= 3;  // the field's box sits around the text where it was drawn
    frame.top = contents.ioCellBounds.top;
    frame.bottom = contents.ioCellBounds.bottom;
    // The field is made on the first edit and then reused, so later edits only move it, resize it
    // and set its commander.
    if (!mEditField) {
        mEditField = new LInPlaceEditField(frame, table, commander, this);
    } else {
        mEditField->PlaceInSuperImageAt(frame.left, frame.top, ERedraw::Yes);
        mEditField->ResizeFrameTo(frame.right - frame.left, frame.bottom - frame.top, ERedraw::Yes);
        mEditField->SetSuperCommander(commander);
    }
    SInt32 maxChars = 255;
    ConfigureInPlaceEdit(inCell, maxChars);
    mEditField->SetMaxChars(maxChars);
    mEditField->SetText(contents.outTextString);
    mEditField->SelectAll();
    mEditField->Show();
    mEditField->Begin();
    mEditCell = inCell;
    LCommander::SwitchTarget(mEditField);
    mEditField->Refresh();
}

// Runs twice for an open edit. The first call passes to EndEdit, which clears the editing flag and
// calls back here; the second then hides the field and redraws the cell.
void LEditableOutlineItem::StopInPlaceEdit() {
    if (!mEditField) return;
    if (mEditField->IsEditing()) {
        mEditField->EndEdit(true);  // announces the text and comes back here
        return;
    }
    // If the field is already giving up the target, a new one is on its way, and switching here
    // would interfere with that.
    if (!mEditField->mLosingTarget && mEditField->IsOnDuty()) LCommander::SwitchTarget(mEditField->GetSuperCommander());
    mEditField->Hide();
    if (mOutlineTable) mOutlineTable->RefreshCell(mEditCell);
    mEditCell = STableCell{};
}

LInPlaceEditField::LInPlaceEditField(const Rect& inFrame, LView* inSuperView, LCommander* inSuper,
                                     LEditableOutlineItem* inItem)
    : LEditField(PaneIDT_Unspecified, inFrame, inSuperView, "", 255, true, inSuper), mItem(inItem) {}

bool LInPlaceEditField::HandleKeyPress(const EventRecord& inKeyEvent) {
    // Listeners get the key before it is acted on, including the keys that end the edit.
    BroadcastMessage(msg_KeyPress, const_cast<EventRecord*>(&inKeyEvent));
    switch (char16_t(inKeyEvent.message & charCodeMask)) {
        case 0x0D:  // Return
        case 0x03:  // Enter
        case 0x09:  // Tab
            // These three keys keep the text; Escape below ends the edit without announcing it.
            EndEdit(true);
            return true;
        case 0x1B:  // Escape
            EndEdit(false);
            return true;
        default: return LEditField::HandleKeyPress(inKeyEvent);
    }
}

void LInPlaceEditField::EndEdit(bool inKeep) {
    if (!mEditing) return;
    // Cleared before anything else, because both the broadcast and the change of target in
    // StopInPlaceEdit can lead back here through DontBeTarget. The second call then returns at
    // once, and the text is announced no more than once for each edit.
    mEditing = false;
    // Listeners receive the field itself and can read the text from it, as it is hidden only
    // afterwards. The item is used on the next line, so a listener must not delete it.
    if (inKeep && mValueMessage != msg_Nothing) BroadcastMessage(mValueMessage, this);
    mItem->StopInPlaceEdit();
}

// Clicking elsewhere keeps the text, just as Return does. mLosingTarget is set only around EndEdit
// and tells StopInPlaceEdit not to switch the target again.
void LInPlaceEditField::DontBeTarget() {
    LEditField::DontBeTarget();
    if (!mEditing) return;
    mLosingTarget = true;
    EndEdit(true);
    mLosingTarget = false;
}

// ---------------------------------------------------------------------------------------
// LTableKeyAttachment

LTableKeyAttachment::LTableKeyAttachment(LOutlineTable* inTable) : LAttachment(msg_KeyPress), mTable(inTable) {}

// Moves the selection with the up (0x1E) and down (0x1F) arrow keys. The host handles the key
// itself unless it is one of these, without command, option or control, and the table has rows.
void LTableKeyAttachment::ExecuteSelf(MessageT, void* ioParam) {
    const auto* event = static_cast<const EventRecord*>(ioParam);
    const char16_t c = char16_t(event->message & charCodeMask);
    SetExecuteHost(true);
    if ((c != 0x1E && c != 0x1F) || (event->modifiers & (cmdKey | optionKey | controlKey)) || !mTable ||
        mTable->CountRows() == 0)
        return;
    SetExecuteHost(false);
    const bool up = c == 0x1E;
    TableIndexT first = 0, last = 0;
    for (TableIndexT r = 1; r <= mTable->CountRows(); ++r) {
        if (!mTable->RowIsSelected(r)) continue;
        if (!first) first = r;
        last = r;
    }
    STableCell cell = mTable->GetFirstSelectedCell();
    const TableIndexT col = cell.IsNullCell() ? 1 : cell.col;
    // Up goes to the row above the first selected one, down to the row below the last. With rows 3
    // and 5 selected that is 2 or 6, held within the table at either end. With no selection, up
    // starts at the last row and down at the first.
    TableIndexT row;
    if (!first)
        row = up ? mTable->CountRows() : 1;
    else
        row = up ? (first > 1 ? first - 1 : 1) : std::min(last + 1, mTable->CountRows());
    // Shift keeps the rows selected so far and adds the next one, which only Rows mode allows.
    if ((event->modifiers & shiftKey) && mTable->GetSelectionMode() == LOutlineTable::ESelection::Rows)
        mTable->SelectCell(STableCell{row, col});
    else
        mTable->SelectOnly(STableCell{row, col});
    mTable->ScrollCellIntoFrame(STableCell{row, col});
}
