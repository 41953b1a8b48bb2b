// Dragging rows out of a list table (as URLs, or as text for rows without one) and dropping
// into it: URLs from elsewhere are added where the mouse shows, and rows dragged between
// tables of the same kind of list (the bookmark window and its folder windows) move in the
// store. While a drag passes over the table, the drop position is a row and an outline level,
// shown as an insertion line or as a framed container row.

#include <algorithm>

#include "browser/controls/CDragAndDrop.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LWindow.h"
#include "platform/views/UTextDrawing.h"
#include "userdata/listwindows/CListOutlineTable.h"

namespace {

// Used both to turn the mouse's x into a level and to turn a level back into the marker's x, so
// the two stay in step.
constexpr SInt32 kLevelWidth = 22;    // one outline level, for drops
// With rows 18 high the middle of the first is at 9, so v from 5 to 13 inclusive drops into the
// container.
constexpr SInt32 kContainerSlop = 4;  // the middle of a container row drops into it

// Levels of real rows start at 1, which leaves 0 for "no row" and lets a negated level mean "into
// this container".
SInt16 LevelOf(const LOutlineItem* inItem) { return inItem ? SInt16(inItem->GetIndentDepth() + 1) : 0; }

}  // namespace

bool CListOutlineTable::CanDrag() const { return mListData && mListData->AllowDrag(); }

void CListOutlineTable::TrackDrag(const STableCell&, const SMouseDownEvent& inMouseDown) {
    if (!CanDrag()) return;
    CDragTask drag(inMouseDown.macEvent);
    ItemReference ref = 0;
    for (TableIndexT r = 1; r <= CountRows(); ++r) {
        if (!RowIsSelected(r)) continue;
        auto* item = static_cast<CListOutlineItem*>(FindItemForRow(r));
        Rect rect;
        GetLocalCellRect(STableCell{r, 1}, rect);
        const char* url = mListData->GetURL(item->GetParent(), item->GetIndex());
        const char* title = mListData->GetTitle(item->GetParent(), item->GetIndex());
        const std::string titleText = title ? title : "";
        if (!titleText.empty()) {
            // The dragged outline shrinks to the title's measured width plus 29, but never grows
            // past the cell.
            const SInt32 width = SInt32(
                UTextDrawing::MeasureText(UTF8ToUTF16(titleText), UTextDrawing::ThemeStyle(kThemeSmallSystemFont)));
            rect.right = std::min<SInt32>(rect.right, rect.left + width + 29);
        }
        // References count the selected rows from 1; a count still 0 after the loop means there is
        // nothing to drag.
        ++ref;
        if (url && *url) {
            drag.AddURL(*this, rect, ref, url, titleText);
        } else {
            // A row with neither URL nor title still needs some text to carry, hence the dash.
            const std::string text = titleText.empty() ? "-" : titleText;
            drag.AddItem(*this, rect, ref, kFlavorTypeText, text.data(), Size(text.size()));
        }
    }
    if (ref == 0) return;
    // Set for the whole of DoDrag, because ItemIsAcceptable and DoDragReceive use it to recognise
    // rows coming from a list table; cleared afterwards so that later drags from elsewhere are not
    // taken for moves.
    sDragSource = this;
    (void)drag.DoDrag();
    sDragSource = nullptr;
}

bool CListOutlineTable::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    if (mListData && mListData->ItemIsAcceptable(inDrag, inItem)) return true;
    return sDragSource == this && mListData && mListData->OwnItemsAreAcceptable();
}

void CListOutlineTable::EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) {
    // No row is -1, so the first position worked out over the table counts as a change and gets
    // drawn.
    mDropRow = -1;
    mDropLevel = -1;
    mDropShown = true;
    CDragAndDrop::EnterDropArea(inDrag, inDragHasLeftSender);
}

void CListOutlineTable::InsideDropArea(DragReference inDrag) {
    CDragAndDrop::InsideDropArea(inDrag);
    LWindow* window = GetWindow();
    if (!window) return;
    // The mouse comes in global coordinates and must go through port to local ones, since the
    // destination is found by dividing by the row height.
    Point local = inDrag->GetMouse();
    window->GlobalToPortPoint(local);
    PortToLocalPoint(local);
    SInt16 row = -1, level = -1;
    GetDragDestination(local, row, level);
    // Redraws only when the marker would move.
    if (row == mDropRow && level == mDropLevel) return;
    mDropRow = row;
    mDropLevel = level;
    Refresh();
}

void CListOutlineTable::LeaveDropArea(DragReference inDrag) {
    // The marker goes; the position stays for a drop that follows.
    mDropShown = false;
    Refresh();
    CDragAndDrop::LeaveDropArea(inDrag);
}

// Yields the row after which to insert (0 is above the first) and the level to insert at, or a
// container's own row with its level negated. For example, with rows 18 high and v = 40, the row
// is 40 / 18 + 1 = 3 with its middle at 45; 40 is above the container band of 41 to 49, so the
// drop goes after row 2.
void CListOutlineTable::GetDragDestination(Point inLocalPt, SInt16& outRow, SInt16& outLevel) const {
    const SInt32 h = GetRowHeight(1);
    const SInt32 rows = SInt32(CountRows());
    SInt32 row = h > 0 ? inLocalPt.v / h + 1 : 1;
    // Points below the last row count as the last row; an empty table gives row 0.
    row = std::clamp<SInt32>(row, rows > 0 ? 1 : 0, std::max<SInt32>(rows, 0));
    const SInt32 mid = (row - 1) * h + h / 2;
    const LOutlineItem* item = FindItemForRow(TableIndexT(row));
    SInt16 level = LevelOf(item);
    const SInt32 byMouse = (inLocalPt.h - GetFirstLevelIndent()) / kLevelWidth;
    if (item && item->CanExpand() && inLocalPt.v >= mid - kContainerSlop && inLocalPt.v <= mid + kContainerSlop) {
        outRow = SInt16(row);
        outLevel = SInt16(-level);
        return;
    }
    if (inLocalPt.v < mid) {
        row -= 1;
        const LOutlineItem* previous = FindItemForRow(TableIndexT(row));
        // At the top, or when the row above is no deeper, only this row's own level is possible in
        // the gap.
        if (!previous || level >= LevelOf(previous)) {
            outRow = SInt16(row);
            outLevel = level;
            return;
        }
        // The row above is deeper, so several levels end in this gap and the mouse's x picks one.
        // Between levels 3 and 1, an x 50 past the first indent gives 50 / 22 = 2.
        level = SInt16(std::max<SInt32>(level, std::min<SInt32>(LevelOf(previous), byMouse)));
    } else {
        const LOutlineItem* next = FindItemForRow(TableIndexT(row + 1));
        if (!next) {
            outRow = SInt16(row);
            outLevel = level;
            return;
        }
        // The same choice from the lower half of a row. If instead the row is an open container
        // with its contents below, the drop becomes the first place inside it.
        if (level > LevelOf(next))
            level = SInt16(std::min<SInt32>(level, std::max<SInt32>(LevelOf(next), byMouse)));
        else if (level < LevelOf(next) && item && item->IsExpanded())
            level = LevelOf(next);
    }
    outRow = SInt16(row);
    outLevel = level;
}

void CListOutlineTable::DrawDragDestination() {
    const SInt32 h = GetRowHeight(1);
    const SInt32 level = mDropLevel < 0 ? -mDropLevel : mDropLevel;
    // Level 0, from an empty table, is drawn like level 1.
    const SInt32 x = GetFirstLevelIndent() + kLevelWidth * (std::max<SInt32>(level, 1) - 1);
    const SInt32 right = GetColWidth(1) - 2;
    // The last pixel line of the drop row; for row 0 this is -1, which the insertion line's tops
    // clamp to 0.
    const SInt32 y = h * mDropRow - 1;
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    if (mDropLevel >= 0) {
        const Rect line{std::max<SInt32>(0, y - 1), x, std::max<SInt32>(0, y - 1) + 2, std::max(x + 1, right)};
        PaintRect(&line);
        const Rect head{std::max<SInt32>(0, y - 3), x - 3, std::max<SInt32>(0, y - 3) + 6, x};
        PaintRect(&head);
    } else {
        // Frames the container's own row: with rows 18 high and row 2, y is 35 and the frame runs
        // from 19 to 36.
        const Rect frame{y - h + 2, x, y + 1, std::max(x + 1, right)};
        FrameRect(&frame);
    }
}

// Turns the drop row and level into a parent and the index of the item to insert after. Index 0
// stands for the first place, and -1 goes with a container that was itself the target.
void* CListOutlineTable::GetDropDestination(SInt32& outIndex) const {
    outIndex = 0;
    if (!mListData || mDropRow < 1) return mRoot;
    auto* item = static_cast<CListOutlineItem*>(FindItemForRow(TableIndexT(mDropRow)));
    if (!item) return mRoot;
    // Must come before the level comparisons below, which expect a positive level.
    if (mDropLevel < 0) {
        outIndex = -1;
        return item->GetElement();
    }
    auto* next = static_cast<CListOutlineItem*>(FindItemForRow(TableIndexT(mDropRow + 1)));
    if (next && mDropLevel > LevelOf(item)) return next->GetParent();  // first place inside the open container
    // The drop is shallower than the row above the gap, so walk up to the nearest row at the drop
    // level and insert after it. With rows at levels 1, 2, 3 and a drop after the third at level
    // 2, the second row supplies both index and parent.
    if (LevelOf(item) > mDropLevel) {
        for (SInt32 r = mDropRow - 1; r >= 1; --r) {
            auto* above = static_cast<CListOutlineItem*>(FindItemForRow(TableIndexT(r)));
            if (LevelOf(above) == mDropLevel) {
                outIndex = above->GetIndex();
                return above->GetParent();
            }
        }
    }
    outIndex = item->GetIndex();
    return item->GetParent();
}

void CListOutlineTable::DoDragReceive(DragReference inDrag) {
    CListOutlineTable* from = sDragSource;
    // Equal, nonzero window IDs mean both tables show the same kind of list, so the rows are moved
    // instead of being added again as URLs.
    if (from && mListData && mListData->GetWindowID() != 0 && from->mListData &&
        from->mListData->GetWindowID() == mListData->GetWindowID()) {
        // The order matters: start the move, push the source table's selected rows, then move them
        // all in one call.
        mListData->InitMove();
        for (const ListRowRef& row : from->GetSelectedRows()) mListData->Push(row.parent, row.index);
        SInt32 index = 0;
        void* parent = GetDropDestination(index);
        // Cleared only after GetDropDestination has read them.
        mDropRow = mDropLevel = -1;
        mListData->DoMove(parent, index);
        return;
    }
    CDragAndDrop::DoDragReceive(inDrag);
}

void CListOutlineTable::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    if (!mListData) return;
    std::string title;
    const std::string url = DragDropTools::GetDragURLTitle(inDrag, inItem, title, false, true);
    // An item that yields no URL, such as a row dragged as plain text, adds nothing here.
    if (url.empty()) return;
    SInt32 index = 0;
    void* parent = GetDropDestination(index);
    mDropRow = mDropLevel = -1;
    mListData->Add(parent, index, url.c_str(), title.c_str());
}
