// The table box: its place and size, the column widths and the layout pass. The grid is read
// from the node tree in LayoutTableGrid.cpp, the cells laid out in LayoutTableCell.cpp and the
// collapsed borders resolved in LayoutTableBorders.cpp. The arithmetic of widths, heights and
// border priorities is TableGrid's; these files read the nodes and styles and carry out what it
// decides.

#include "document/layout/LayoutTable.h"

#include "document/layout/LayoutBlockPass.h"
#include "document/layout/LayoutDepth.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutTableNodes.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/PrefsRecords.h"

#include <algorithm>
#include <limits>

using namespace TableNodes;

namespace TableNodes {

// A style width or height in table units: pixels (ems turned into pixels), percent, or auto.
void ToTableUnit(LayoutObject* box, const CSS2Unit* value, float& outValue, uint32_t& outUnit) {
    outValue = 0;
    outUnit = kTableUnitAuto;
    if (!value || value->unit == kCSSUnitAuto) return;
    if (value->unit == kCSSUnitPercent) {
        outValue = value->value;
        outUnit = kTableUnitPercent;
        return;
    }
    outValue = float(box ? box->GetPixels(value, 0) : int32_t(value->value));
    outUnit = kTableUnitPixels;
}

// A cell's padding and, when drawn, borders across its width or height, from its style (the
// box's own edges are those of its last layout).
int32_t CellEdges(const LayoutObject* cell, bool vertical, bool borders) {
    const LayoutProperties* style = StyleOf(cell->GetNode());
    if (!style) return 0;
    const auto border = [&](int16_t kind, const CSS2Unit* width) {
        return borders && kind != kCSSValueNone && kind != kCSSValueHidden ? std::max(0, cell->GetPixels(width, 0)) : 0;
    };
    if (vertical)
        return std::max(0, cell->GetPixels(style->GetPaddingTop(), 0)) +
               std::max(0, cell->GetPixels(style->GetPaddingBottom(), 0)) +
               border(style->GetBorderStyleTop(), style->GetBorderWidthTop()) +
               border(style->GetBorderStyleBottom(), style->GetBorderWidthBottom());
    return std::max(0, cell->GetPixels(style->GetPaddingLeft(), 0)) +
           std::max(0, cell->GetPixels(style->GetPaddingRight(), 0)) +
           border(style->GetBorderStyleLeft(), style->GetBorderWidthLeft()) +
           border(style->GetBorderStyleRight(), style->GetBorderWidthRight());
}

}  // namespace TableNodes

// ---- The table box ----

LayoutTable::LayoutTable(Node* node) : LayoutBlock(node) {
    mTableFlags = kShowEmptyCells | kCaptionOnTop | kLeftToRight;
    if (!Compatibility(node).mComC && IsTableDisplay(DisplayOf(node))) mTableFlags |= kNarrowBelowMinimum;
}

int32_t LayoutTable::GetRowHeight(int32_t row) const {
    return row >= 0 && row < mGrid.RowCount() ? mGrid.Row(row).height : 0;
}

Node* LayoutTable::GetRow(int32_t row) const {
    return row >= 0 && row < mGrid.RowCount() ? mGrid.Row(row).node : nullptr;
}

int32_t LayoutTable::GetColWidth(int32_t column) const {
    return column >= 0 && column < mGrid.ColumnCount() ? mGrid.Column(column).width : 0;
}

Node* LayoutTable::GetColNode(int32_t column) const {
    return column >= 0 && column < mGrid.ColumnCount() ? mGrid.Column(column).node : nullptr;
}

int32_t LayoutTable::GetMinContentWidth(bool, bool) {
    if (mTableFlags & kFixedLayout) return ContentWidth();
    int64_t sum = int64_t(mSpacingH) * (mGrid.ColumnCount() + 1);
    for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) sum += mGrid.Column(c).width;
    return Saturate(sum);
}

bool LayoutTable::GetRowsHit(int32_t top, int32_t bottom, int32_t& first, int32_t& last) const {
    first = last = -1;
    const int32_t rows = mGrid.RowCount();
    if (rows <= 0) return false;
    const int32_t tableTop = GetTop();
    const int32_t tableBottom = GetBottom();
    if (top >= tableBottom || bottom <= tableTop) return false;
    // Row tops grow with the index: the first row below each edge is found by halving.
    const auto firstBelow = [&](int32_t y) {
        int32_t lo = 0;
        int32_t hi = rows;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            const LayoutObject* box = LayoutObject::Of(mGrid.Row(mid).node);
            if (box && box->GetTop() > y)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int32_t a = firstBelow(top);
    const int32_t b = firstBelow(bottom);
    if (a < rows) first = std::max(0, a - 1);
    if (b < rows) last = std::max(0, b - 1);
    if (first < 0) first = 0;
    if (last < 0) last = rows - 1;
    first = std::max(0, first - mGrid.Row(first).spanBack);
    return true;
}

// ---- Column widths ----

void LayoutTable::MeasureCells() {
    for (int32_t r = 0; r < mGrid.RowCount(); ++r) {
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            TableSlot& slot = mGrid.Slot(c, r);
            if (!slot.IsOrigin()) continue;
            long minimum = -1;
            long maximum = -1;
            if (LayoutTableCell* box = CellBox(slot.cell)) box->SetCellWidth(0);
            slot.cell->GetMinMaxWidth(minimum, maximum, false);
            slot.minimum = Saturate(minimum);
            slot.maximum = Saturate(maximum);
        }
    }
}

void LayoutTable::AutomaticLayout(int32_t contentWidth) {
    const int32_t available = Saturate(int64_t(contentWidth) - int64_t(mSpacingH) * (mGrid.ColumnCount() + 1));
    TableWidths::OneAutomaticColumn(mGrid);
    MeasureCells();
    TableWidths::ColumnMinMax(mGrid, available);
    TableWidths::AutoContext context;
    context.available = available;
    context.specifiedWidth = HasFixedWidth();
    context.narrowBelowMinimum = (mTableFlags & kNarrowBelowMinimum) != 0;
    const LayoutDocument* document = LayoutDocument::Of(mNode);
    context.standards = document && document->IsStandardsMode();
    TableWidths::Distribute(mGrid, context);
}

// The width of an HTML table is that of its border box, as pages expect; a box made a table
// by its display is sized as any other box: its width is that of its content.
int32_t LayoutTable::WidthTakesBorders() const { return mNode->GetTag() == kTagTable ? 1 : 0; }

void LayoutTable::GetMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (mNode->IsHidden() || mNode->IsPositioned() || !StyleOf(mNode)) return;
    ReadTableStyle(true);
    const LayoutProperties* style = StyleOf(mNode);
    const CSS2Unit* width = style->GetWidth();
    int32_t specified =
        width && width->unit != kCSSUnitAuto && width->unit != kCSSUnitPercent ? GetPixels(width, 0) : 0;
    if (specified <= 0 && (IsInline() || IsFloating())) mTableFlags &= uint8_t(~kFixedLayout);
    specified = std::max(0, specified);
    SetContentWidth(specified);
    SetFlag(kFixedWidth, specified > 0);
    const bool collapse = (mTableFlags & kCollapse) != 0;
    int64_t extra = collapse ? int64_t(std::max(0, GetPixels(style->GetMarginLeft(), 0))) +
                                   std::max(0, GetPixels(style->GetMarginRight(), 0))
                             : GetMBP(false);
    // A width that leaves out the borders and padding has them added around it.
    int64_t outside = WidthTakesBorders() || specified <= 0 ? 0 : extra;
    *minimum = std::max<long>(*minimum, long(specified + outside));
    *maximum = std::max<long>(*maximum, long(specified + outside));
    if (!BuildGrid()) return;
    // So do the halves of collapsed borders the table keeps.
    if (collapse && !WidthTakesBorders() && specified > 0) {
        outside += mHalfLeft + mHalfRight;
        *minimum = std::max<long>(*minimum, long(specified + outside));
        *maximum = std::max<long>(*maximum, long(specified + outside));
    }
    extra += int64_t(mSpacingH) * (mGrid.ColumnCount() + 1) + mHalfLeft + mHalfRight;
    int64_t tableWidth = specified + outside;
    if (mTableFlags & kFixedLayout) {
        int32_t content = Saturate(specified + outside - extra);
        TableWidths::FixedLayout(mGrid, content, 0, -1);
        tableWidth = extra + content;
        *minimum = std::max<long>(*minimum, long(tableWidth));
        *maximum = std::max<long>(*maximum, long(tableWidth));
    } else {
        AutomaticLayout(specified);
        int64_t widths = 0;
        int64_t minimums = 0;
        int64_t maximums = 0;
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            widths += mGrid.Column(c).width;
            minimums += mGrid.Column(c).minimum;
            maximums += mGrid.Column(c).maximum;
        }
        *minimum = std::max<long>(*minimum, long(extra + std::min(widths, minimums)));
        if (specified <= 0) *maximum = std::max<long>(*maximum, long(extra + maximums));
    }
    if (mCaption) {
        if (LayoutTableCell* box = CellBox(mCaption)) box->SetCellWidth(tableWidth > 0 ? -Saturate(tableWidth) : -1);
        long captionMin = -1;
        long captionMax = -1;
        mCaption->GetMinMaxWidth(captionMin, captionMax, flag);
        *minimum = std::max(*minimum, captionMin);
        *maximum = std::max(*maximum, captionMax);
    }
    *maximum = std::max(*maximum, *minimum);
}

// ---- The layout pass ----

void LayoutTable::LayoutCaption(int32_t y, int32_t width) {
    LayoutTableCell* box = CellBox(mCaption);
    if (!box || mCaption->IsHidden()) return;
    box->SetCellTextAlign(0);
    box->SetCellVAlign(0);
    box->SetCellLocation(GetLeft() + GetMarginLeft(), y);
    // A table without width still leaves a caption the width of its own (a width of 0 is given,
    // not room).
    const LayoutProperties* style = StyleOf(mCaption);
    const bool ownWidth = style && style->GetWidth() && style->GetWidth()->unit != kCSSUnitAuto;
    box->SetCellWidth(width > 0 ? -width : ownWidth ? -1 : 0);
    box->SetFlag(kLayouted, false);
    box->SetLayoutedChilds(false, false);
    box->Layout(false);
    mCaptionHeight = box->GetTotalHeight();
}

// The collapsed table's outer half border counts in its box, as its vertical halves do.
int32_t LayoutTable::CellsLeft() const {
    return GetLeft() + GetMarginLeft() + GetBorderLeft() + GetPaddingLeft() + mSpacingH + mHalfLeft;
}

void LayoutTable::LayoutCells(int32_t y) {
    const bool fixedHeight = HasFixedHeight();
    const int32_t x0 = CellsLeft();
    for (int32_t r = 0; r < mGrid.RowCount(); ++r) {
        int32_t x = x0;
        const TableRow& row = mGrid.Row(r);
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            TableSlot& slot = mGrid.Slot(c, r);
            if (slot.cell && slot.colMarker > 0) {
                LayoutTableCell* box = CellBox(slot.cell);
                if (box) {
                    box->SetCellLocation(x, y);
                    int64_t w = int64_t(mSpacingH) * (slot.colMarker - 1);
                    for (int32_t k = c; k < c + slot.colMarker && k < mGrid.ColumnCount(); ++k)
                        w += mGrid.Column(k).width;
                    int64_t h = row.height;
                    if (h == 0 && fixedHeight) {
                        h = ContentHeight();
                        for (int32_t k = 0; k < mGrid.RowCount(); ++k) {
                            if (k == r) continue;
                            const TableRow& other = mGrid.Row(k);
                            if (other.heightUnit == kTableUnitPixels)
                                h -= int64_t(other.heightValue);
                            else if (other.heightUnit == kTableUnitPercent)
                                h -= int64_t(double(ContentHeight()) * other.heightValue / 100.0);
                        }
                    }
                    if (h > 0) box->SetCellHeight(Saturate(h));
                    box->SetCellWidth(Saturate(w));
                    if (slot.rowMarker > 0) {
                        box->SetLayoutedChildsForNewWidth();
                        box->Layout(false);
                        slot.cellHeight = box->GetTotalHeight();
                    }
                }
            }
            x = Saturate(int64_t(x) + mSpacingH + mGrid.Column(c).width);
        }
        y = Saturate(int64_t(y) + mSpacingV + row.height);
    }
}

void LayoutTable::CalcCellHeights() {
    const int32_t rows = mGrid.RowCount();
    const int32_t columns = mGrid.ColumnCount();
    struct Spanning {
        int32_t column;
        int32_t row;
    };
    std::vector<Spanning> remembered;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            if (!slot.IsOrigin()) continue;
            if (slot.rowMarker == 1) {
                mGrid.Row(r).height = std::max(mGrid.Row(r).height, slot.cellHeight);
            } else if (slot.height.unit == kCSSUnitPercent) {
                for (int32_t k = r; k < r + slot.rowMarker && k < rows; ++k) {
                    TableRow& row = mGrid.Row(k);
                    if (row.heightUnit != kTableUnitAuto) continue;
                    row.heightUnit = kTableUnitPercent;
                    row.heightValue = slot.height.value / float(slot.rowMarker);
                }
            } else if (slot.height.unit != kCSSUnitAuto) {
                remembered.push_back({c, r});
            }
        }
    }
    for (const Spanning& at : remembered) {
        const TableSlot& slot = mGrid.Slot(at.column, at.row);
        float value = 0;
        uint32_t unit = kTableUnitAuto;
        ToTableUnit(LayoutObject::Of(slot.cell), &slot.height, value, unit);
        const int32_t last = std::min(rows, at.row + slot.rowMarker);
        int64_t sum = 0;
        for (int32_t k = at.row; k < last; ++k) {
            const TableRow& row = mGrid.Row(k);
            sum += row.heightUnit == kTableUnitPixels ? std::max<int64_t>(row.height, int64_t(row.heightValue))
                                                      : row.height;
        }
        int64_t d = int64_t(value) - sum;
        if (d < 1) continue;
        for (int32_t k = at.row; k < last; ++k) {
            TableRow& row = mGrid.Row(k);
            const int64_t share = d / (last - k);
            if (row.heightUnit != kTableUnitAuto) continue;
            row.heightUnit = unit;
            row.heightValue = float(row.height + share);
            d -= share;
        }
    }
    // Pixel rows, percentage rows of a table of fixed height.
    int64_t pixelSum = 0;
    int32_t percentSum = 0;
    int64_t autoSum = 0;
    const bool fixedHeight = HasFixedHeight();
    for (int32_t r = 0; r < rows; ++r) {
        TableRow& row = mGrid.Row(r);
        if (row.heightUnit == kTableUnitPixels) {
            if (int32_t(row.heightValue) > row.height) row.height = int32_t(row.heightValue);
            pixelSum += row.height;
        } else if (row.heightUnit == kTableUnitPercent) {
            if (fixedHeight) percentSum = Saturate(int64_t(double(percentSum) + row.heightValue));
        } else {
            autoSum += row.height;
        }
    }
    if (percentSum >= 1) {
        if (percentSum > 100 || (percentSum < 100 && autoSum == 0)) {
            for (int32_t r = 0; r < rows; ++r)
                if (mGrid.Row(r).heightUnit == kTableUnitPercent)
                    mGrid.Row(r).heightValue = mGrid.Row(r).heightValue * 100.0f / float(percentSum);
            percentSum = 100;
        }
        int64_t base = int64_t(ContentHeight()) - pixelSum - int64_t(rows + 1) * mSpacingV - mCaptionHeight - mHalfTop -
                       mHalfBottom;
        if (percentSum == 100) base -= autoSum;
        for (int32_t r = 0; r < rows; ++r) {
            TableRow& row = mGrid.Row(r);
            if (row.heightUnit != kTableUnitPercent) continue;
            row.height = std::max(row.height, Saturate(int64_t(double(base) * row.heightValue / 100.0)));
        }
    }
    // Row-spanning cells taller than their rows.
    std::vector<TableRow> rowList;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            if (!slot.IsOrigin() || slot.rowMarker < 2) continue;
            // The rows live in the grid; the spreading works on a copy of the spanned ones.
            const int32_t last = std::min(rows, r + slot.rowMarker);
            rowList.assign(size_t(last - r), TableRow{});
            for (int32_t k = r; k < last; ++k) rowList[size_t(k - r)] = mGrid.Row(k);
            TableHeights::SpreadSpanningCell(rowList, 0, last - r, slot.cellHeight, mSpacingV);
            for (int32_t k = r; k < last; ++k) mGrid.Row(k).height = rowList[size_t(k - r)].height;
        }
    }
    if (fixedHeight) {
        int64_t h = ContentHeight();
        if (!(mTableFlags & kCollapse)) h -= GetBorderTop() + GetBorderBottom() + GetPaddingTop() + GetPaddingBottom();
        h -= mCaptionHeight;
        rowList.assign(size_t(rows), TableRow{});
        for (int32_t r = 0; r < rows; ++r) rowList[size_t(r)] = mGrid.Row(r);
        TableHeights::SpreadExtraHeight(rowList, Saturate(h), mSpacingV);
        for (int32_t r = 0; r < rows; ++r) mGrid.Row(r).height = rowList[size_t(r)].height;
    }
}

namespace {

int16_t VerticalAlignOf(Node* cell) {
    const LayoutProperties* style = StyleOf(cell);
    if (!style || !style->IsSet(StyleBit::VAlign)) return kCSSValueBaseline;
    const int32_t keyword = style->GetVAlign()->keyword;
    return keyword ? int16_t(keyword) : int16_t(kCSSValueBaseline);
}

}  // namespace

// An inline table sits in its line by the baseline of its first row: the lowest first-line
// baseline of the row's baseline-aligned cells, else the first cell's (a cell without a line
// gives the bottom of its content); a table without rows by its bottom.
long LayoutTable::GetTopToBaseline(bool) {
    if (mGrid.RowCount() < 1) return GetTotalHeight();
    long best = -1;
    long first = -1;
    for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
        const TableSlot& slot = mGrid.Slot(c, 0);
        if (!slot.IsOrigin()) continue;
        LayoutTableCell* cell = CellBox(slot.cell);
        if (!cell) continue;
        long baseline = cell->GetTopToBaseline(true);
        if (baseline <= 0) baseline = cell->GetContentBottom() - cell->GetTop();
        baseline += cell->GetTop() - GetTop();
        if (first < 0) first = baseline;
        if (VerticalAlignOf(slot.cell) == kCSSValueBaseline) best = std::max(best, baseline);
    }
    if (best < 0) best = first;
    return best < 0 ? GetTotalHeight() : best;
}

int32_t LayoutTable::AlignCells(int32_t y) {
    const int32_t rows = mGrid.RowCount();
    const int32_t columns = mGrid.ColumnCount();
    const int32_t x0 = CellsLeft();
    const int32_t start = y;
    // Row groups and columns get their places anew on every pass, as rows do: the table
    // later moves all its children by the change of its left margin, and a box only ever
    // moved would move again on every relayout. A row group starts at its first row.
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        LayoutObject* box = LayoutObject::Of(child);
        if (!box || (!box->IsTableRowGroup() && !box->IsTableColumn())) continue;
        box->SetLeft(x0);
        box->SetTop(start);
        for (Node* inner = child->GetFirstChild(); inner; inner = inner->GetNextSibling())
            if (LayoutObject* col = LayoutObject::Of(inner); col && col->IsTableColumn()) {
                col->SetLeft(x0);
                col->SetTop(start);
            }
    }
    Node* placedGroup = nullptr;
    for (int32_t r = 0; r < rows; ++r) {
        TableRow& row = mGrid.Row(r);
        if (LayoutObject* rowBox = LayoutObject::Of(row.node)) {
            rowBox->SetTop(y);
            rowBox->SetLeft(x0);
            Node* group = row.node->GetParent();
            if (group != mNode && group != placedGroup) {
                if (LayoutObject* groupBox = LayoutObject::Of(group); groupBox && groupBox->IsTableRowGroup())
                    groupBox->SetTop(y);
                placedGroup = group;
            }
        }
        // Baseline-aligned cells move down to the deepest first baseline; the row grows only by
        // what one of them then reaches below its rows, not by the whole spread of the baselines
        // (the tallest cell often covers it already). Each cell's part of that is the deepest
        // baseline less its own baseline and less the room its rows leave below its content.
        int32_t largest = 0;
        int64_t beyondRows = std::numeric_limits<int64_t>::min();
        bool adjust = false;
        for (int32_t c = 0; c < columns; ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            mGrid.Column(c).baselineScratch = 0;
            if (!slot.IsOrigin()) continue;
            LayoutObject* box = LayoutObject::Of(slot.cell);
            if (!box) continue;
            int64_t spanned = int64_t(mSpacingV) * (slot.rowMarker - 1);
            for (int32_t k = r; k < r + slot.rowMarker && k < rows; ++k) spanned += mGrid.Row(k).height;
            const int32_t oldHeight = box->ContentHeight();
            const int32_t newHeight = Saturate(spanned - box->GetBorderTop() - box->GetBorderBottom() -
                                               box->GetPaddingTop() - box->GetPaddingBottom());
            box->SetContentHeight(newHeight);
            int32_t offset = 0;
            switch (VerticalAlignOf(slot.cell)) {
                case kCSSValueBottom: offset = newHeight - oldHeight; break;
                case kCSSValueTop: offset = 0; break;
                case kCSSValueBaseline:
                    offset = int32_t(slot.cell->GetTopToBaseline(true));
                    if (offset > 0) {
                        largest = std::max(largest, offset);
                        beyondRows = std::max(beyondRows, -int64_t(offset) - (int64_t(newHeight) - oldHeight));
                    }
                    break;
                default: offset = (newHeight - oldHeight) / 2; break;
            }
            mGrid.Column(c).baselineScratch = offset;
            if (offset >= 1) adjust = true;
        }
        if (adjust) {
            const int32_t grow = largest > 0 ? Saturate(std::max<int64_t>(0, largest + beyondRows)) : 0;
            row.height += grow;
            for (int32_t c = 0; c < columns; ++c) {
                const TableSlot& slot = mGrid.Slot(c, r);
                if (!slot.IsOrigin()) continue;
                LayoutObject* box = LayoutObject::Of(slot.cell);
                if (!box) continue;
                const int32_t offset = mGrid.Column(c).baselineScratch;
                int32_t shift = 0;
                switch (VerticalAlignOf(slot.cell)) {
                    case kCSSValueBottom: shift = grow + offset; break;
                    case kCSSValueTop: shift = 0; break;
                    case kCSSValueBaseline: shift = offset > 0 ? largest - offset : 0; break;
                    default: shift = grow / 2 + offset; break;
                }
                if (shift > 0) {
                    for (Node* child = slot.cell->GetFirstChild(); child; child = child->GetNextSibling()) {
                        LayoutObject* childBox = LayoutObject::Of(child);
                        if (childBox && !child->IsPositioned()) childBox->MoveNodeBy(0, shift);
                    }
                }
                if (grow > 0) box->SetContentHeight(box->ContentHeight() + grow);
            }
        }
        y = Saturate(int64_t(y) + mSpacingV + row.height);
    }
    // Final places: the cells move with their content to their slots.
    int32_t rowY = start;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t x = x0;
        for (int32_t c = 0; c < columns; ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            if (slot.IsOrigin()) {
                if (LayoutObject* box = LayoutObject::Of(slot.cell))
                    box->MoveNodeBy(x - box->GetLeft(), rowY - box->GetTop());
            }
            x = Saturate(int64_t(x) + mSpacingH + mGrid.Column(c).width);
        }
        rowY = Saturate(int64_t(rowY) + mSpacingV + mGrid.Row(r).height);
    }
    return y;
}

// The working state of one table layout: the block's, with what the table's passes hand on.
// An inline table is placed as an inline-block (pass.inlineBlock).
struct LayoutTable::TablePass : LayoutBlock::Pass {
    bool collapse = false;  // collapsed borders: no borders or padding of the table's own
    int32_t edges = 0;      // the table's horizontal borders and padding
    int32_t available = 0;  // the width the table may take: its containing block's, or the band beside floats
    bool grid = false;      // the table has rows
};

void LayoutTable::Layout(bool childrenOnly) {
    if (IsLayouted() || mNode->IsHidden()) return;
    LayoutDepth depth;
    if (!depth.Allowed()) return;
    (void)childrenOnly;  // a table always lays out whole: its cells depend on each other
    // Out of the flow, a table is placed by the steps of a positioned box, a float or an
    // inline-block; its width comes from its columns as in the flow.
    TablePass pass;
    pass.positioned = IsPositioned();
    pass.floating = IsFloating();
    pass.inlineBlock = IsInline() && !pass.floating && !pass.positioned;
    pass.document = LayoutDocument::Of(mNode);

    mGrid.Clear();
    mNode->InitBackgroundImage();
    mNode->ResetLayout();
    ReadTableStyle(false);
    pass.collapse = (mTableFlags & kCollapse) != 0;

    CalcTableGeometry(pass);
    // A table that waits for its containing block's height is laid out when that block has
    // finished.
    if (PlaceTable(pass)) return;
    pass.grid = BuildGrid();
    const int32_t rowsTop = SizeColumnsAndCaption(pass);
    const int32_t end = PlaceBottomCaption(pass, LayoutRows(pass, rowsTop));
    int32_t height = end - GetTop() - GetMarginTop();
    if (!pass.collapse) height -= GetBorderTop() + GetBorderBottom() + GetPaddingTop() + GetPaddingBottom();
    SetContentHeight(std::max(0, height));
    CalcHorizontalMargins(pass);
    if (pass.grid && mCaption) RelayoutCaption(pass, end);
    MarkRowsAndColumnsLaidOut();

    // Placement outside the flow, now that the size is known.
    MoveAnchoredBox(pass);
    if (pass.floating && mNode->GetParent()) PositionFloat(pass, false);
    if (pass.inlineBlock) JoinInlineContext();
    SetFlag(kLayouted, true);
    CalcDelayedNodes();
}

void LayoutTable::CalcTableGeometry(TablePass& pass) {
    Node* cb = pass.cb = mNode->GetContainingBlock(nullptr);
    if (cb == mNode || !cb) {
        int32_t viewWidth = 0;
        int32_t viewHeight = 0;
        if (pass.document) pass.document->GetViewSize(viewWidth, viewHeight);
        pass.cbWidth = std::max(0, viewWidth);
        pass.cbHeight = std::max(0, viewHeight);
    } else if (const LayoutObject* cbBox = Of(cb)) {
        pass.cbLeft = cbBox->GetContentLeft();
        pass.cbTop = cbBox->GetContentTop();
        pass.cbWidth = cbBox->ContentWidth();
        pass.cbHeight = cbBox->HasFixedHeight() ? cbBox->ContentHeight() : 0;
    }
    pass.cbRight = pass.cbLeft + pass.cbWidth;
    if (pass.positioned && cb && cb != mNode) PositionedContainingBlock(pass);
    const int32_t cbWidth = pass.cbWidth;
    const int32_t cbHeight = pass.cbHeight;
    if (pass.collapse) {
        SetBorderTop(0);
        SetBorderLeft(0);
        SetBorderBottom(0);
        SetBorderRight(0);
        SetPaddingTop(0);
        SetPaddingLeft(0);
        SetPaddingBottom(0);
        SetPaddingRight(0);
    } else {
        CalcBorderPadding(cbWidth);
    }
    SizeBounds& size = pass.size;
    CalcMinMaxWidthHeight(cb, cbWidth, cbHeight, size, false);
    if (size.width < 0) mTableFlags &= uint8_t(~kFixedLayout);
    pass.edges = GetBorderLeft() + GetBorderRight() + GetPaddingLeft() + GetPaddingRight();
    SetFlag(kFixedWidth, size.width >= 0);
    SetFlag(kFixedHeight, size.height >= 0);
    SetContentHeight(std::max(0, size.height));
    CalcRelativePosition(cbWidth, cbHeight);
    CalcMargins(cbWidth, cbHeight);
    ResetMarginMaxima();
    FeedBottomMargin(GetMarginBottom());
    FeedTopMargin(GetMarginTop());
    if (size.width >= 0)
        SetContentWidth(std::max(0, size.width - WidthTakesBorders() * pass.edges));
    else
        SetContentWidth(std::max(0, cbWidth - GetMarginLeft() - GetMarginRight() - pass.edges));
    if (size.maxWidth > 0 && ContentWidth() > size.maxWidth) SetContentWidth(size.maxWidth);
    pass.available = cbWidth;
}

bool LayoutTable::PlaceTable(TablePass& pass) {
    mNode->SetFlag(Node::kFlagCollapseWithParentMargin, false);
    if (pass.positioned || pass.floating || pass.inlineBlock) {
        // Margins never collapse out here. The steps give the table its place and, without a
        // width of its own, the room its columns may take.
        mNode->SetFlag(Node::kFlagCollapseWithPrevMargin, false);
        if (pass.positioned) {
            if (CalcPositioned(pass)) return true;
        } else if (pass.floating) {
            FindPreviousInFlow(pass);
            CalcFloat(pass);
        } else {
            FindPreviousInFlow(pass);
            CalcInlineBlock(pass);
        }
        SetFlag(kFixedWidth, pass.size.width >= 0);
        return false;
    }
    // Below the previous in-flow sibling by the collapsed margins, past the floats it clears.
    const int32_t cbLeft = pass.cbLeft;
    const int32_t cbWidth = pass.cbWidth;
    Node* previous = mNode->GetPrevNonPosOrFloatElementNode(true);
    int32_t base = pass.cbTop;
    if (const LayoutObject* box = Of(previous)) {
        base = box->GetBottom() - box->GetMarginBottom();
        SetMarginTopMaxPositive(box->GetMarginBottomMaxPositive());
        SetMarginTopMaxNegative(box->GetMarginBottomMaxNegative());
    }
    int32_t borderTop = base + GetCollapsedTopMargin();
    mNode->SetFlag(Node::kFlagCollapseWithPrevMargin, previous != nullptr);
    const int32_t cleared = CalcClearance(base, pass.cb, previous);
    if (cleared > base) {
        borderTop = cleared;
        mNode->SetFlag(Node::kFlagCollapseWithPrevMargin, false);
    }
    SetLeft(cbLeft);
    SetTop(borderTop - GetMarginTop());
    if (!mNode->GetParent()) return false;
    int32_t left = cbLeft;
    int32_t right = cbLeft + cbWidth;
    if (GetFloatBorders(GetTop() + GetMarginTop(), cbLeft, cbLeft + cbWidth, left, right)) {
        // Beside floats: the table takes the band they leave.
        SetLeft(left);
        pass.available = std::max(0, right - left);
        if (pass.size.width < 0)
            SetContentWidth(std::max(0, pass.available - GetMarginLeft() - GetMarginRight() - pass.edges));
    }
    return false;
}

int32_t LayoutTable::SizeColumnsAndCaption(const TablePass& pass) {
    int32_t y = GetTop() + GetMarginTop();
    if (pass.grid) {
        const int32_t halves = mHalfLeft + mHalfRight;
        // A width of the box's own is of its content: the halves of collapsed borders come
        // around it, as borders do (an HTML table's width is of its border box).
        if (pass.size.width >= 0 && !WidthTakesBorders()) SetContentWidth(ContentWidth() + halves);
        if (mTableFlags & kFixedLayout) {
            int32_t content = std::max(0, ContentWidth() - halves);
            TableWidths::FixedLayout(mGrid, content, mSpacingH, pass.size.minWidth);
            SetContentWidth(content + halves);
        } else {
            AutomaticLayout(std::max(0, ContentWidth() - halves));
            int64_t total = int64_t(mSpacingH) * (mGrid.ColumnCount() + 1) + halves;
            for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) total += mGrid.Column(c).width;
            // A table of automatic width narrower than its minimum width is laid out again at
            // that width, as one given it.
            if (pass.size.width < 0 && pass.size.minWidth > total) {
                SetFlag(kFixedWidth, true);
                AutomaticLayout(std::max(0, pass.size.minWidth - halves));
                SetFlag(kFixedWidth, false);
                total = int64_t(mSpacingH) * (mGrid.ColumnCount() + 1) + halves;
                for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) total += mGrid.Column(c).width;
            }
            SetContentWidth(Saturate(total));
        }
        if (mCaption) {
            LayoutCaption(GetTop(), ContentWidth());
            if (mTableFlags & kCaptionOnTop) {
                if (LayoutObject* box = Of(mCaption)) box->MoveNodeBy(0, y - box->GetTop());
                y += mCaptionHeight;
            }
        }
    }
    return y + mHalfTop + mSpacingV + GetPaddingTop() + GetBorderTop();
}

int32_t LayoutTable::LayoutRows(const TablePass& pass, int32_t y) {
    int32_t end = y;
    // A table without rows is as tall as its height asks.
    if (!pass.grid && HasFixedHeight()) end = std::max(end, y - mSpacingV + ContentHeight());
    if (pass.grid) {
        if (HasFixedHeight()) {
            std::vector<TableRow> rows(size_t(mGrid.RowCount()));
            for (int32_t r = 0; r < mGrid.RowCount(); ++r) rows[size_t(r)] = mGrid.Row(r);
            const int64_t room = int64_t(ContentHeight()) - int64_t(mGrid.RowCount() + 1) * mSpacingV - mCaptionHeight -
                                 mHalfTop - mHalfBottom;
            RaiseAutoRowsToReplacedContent(rows);
            TableHeights::PreCalc(rows, Saturate(room));
            for (int32_t r = 0; r < mGrid.RowCount(); ++r) mGrid.Row(r) = rows[size_t(r)];
        }
        LayoutCells(y);
        CalcCellHeights();
        end = AlignCells(y);
    }
    return end + mHalfBottom + GetPaddingBottom() + GetBorderBottom();
}

int32_t LayoutTable::PlaceBottomCaption(const TablePass& pass, int32_t end) {
    if (!pass.grid || !mCaption || (mTableFlags & kCaptionOnTop)) return end;
    if (LayoutObject* box = Of(mCaption)) box->MoveNodeBy(0, end - box->GetTop());
    mCaptionHeight += GetMarginBottom();
    return end + mCaptionHeight;
}

void LayoutTable::CalcHorizontalMargins(const TablePass& pass) {
    // Only in the flow: auto margins of a float, an inline table or a positioned table stay 0
    // (a positioned table between two offsets had them shared when it was placed).
    const bool inFlow = !pass.positioned && !pass.floating && !pass.inlineBlock;
    const int32_t oldMarginLeft = GetMarginLeft();
    if (inFlow) {
        SetMarginLeft(GetMarginInitLeft());
        SetMarginRight(GetMarginInitRight());
    }
    const int32_t free = inFlow ? pass.available - ContentWidth() - pass.edges : 0;
    const bool leftAuto = !IsMarginDefinite(kDefiniteLeft);
    const bool rightAuto = !IsMarginDefinite(kDefiniteRight);
    const bool ltr = mNode->HasFlag(Node::kFlagLeftToRight);
    if (free > 0 || (free < 0 && leftAuto && !rightAuto)) {
        if (leftAuto && rightAuto) {
            SetMarginLeft(free / 2);
            SetMarginRight(free - free / 2);
        } else if (leftAuto) {
            SetMarginLeft(free - GetMarginRight());
        } else if (rightAuto) {
            if (!ltr) SetMarginRight(free - GetMarginLeft());
        } else if (!ltr) {
            SetMarginLeft(free - GetMarginRight());
        }
    }
    if (GetMarginLeft() != oldMarginLeft) {
        const int32_t dx = GetMarginLeft() - oldMarginLeft;
        for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling())
            if (LayoutObject* box = Of(child)) box->MoveNodeBy(dx, 0);
    }
}

void LayoutTable::RelayoutCaption(const TablePass& pass, int32_t end) {
    const int32_t captionY = (mTableFlags & kCaptionOnTop) ? GetTop() + GetMarginTop() : end - mCaptionHeight;
    const int32_t saved = mCaptionHeight;
    int32_t width = ContentWidth() + pass.edges;
    if (LayoutObject* box = Of(mCaption)) width = std::max(width, box->GetMinContentWidth(false, false));
    LayoutCaption(captionY, width);
    if (!(mTableFlags & kCaptionOnTop)) mCaptionHeight = saved;
}

void LayoutTable::MarkRowsAndColumnsLaidOut() {
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        LayoutObject* box = Of(child);
        if (!box || (!box->IsTableRow() && !box->IsTableRowGroup() && !box->IsTableColumn())) continue;
        box->SetFlag(kLayouted, true);
        for (Node* inner = child->GetFirstChild(); inner; inner = inner->GetNextSibling())
            if (LayoutObject* innerBox = Of(inner); innerBox && (innerBox->IsTableRow() || innerBox->IsTableColumn()))
                innerBox->SetFlag(kLayouted, true);
    }
}

void LayoutTable::RaiseAutoRowsToReplacedContent(std::vector<TableRow>& rows) const {
    int32_t percentSum = 0;
    bool autoRow = false;
    for (const TableRow& row : rows) {
        if (row.heightUnit == kTableUnitPercent)
            percentSum = Saturate(int64_t(double(percentSum) + row.heightValue));
        else if (row.heightUnit == kTableUnitAuto)
            autoRow = true;
    }
    if (percentSum <= 0 || !autoRow) return;
    for (int32_t r = 0; r < int32_t(rows.size()) && r < mGrid.RowCount(); ++r) {
        TableRow& row = rows[size_t(r)];
        if (row.heightUnit != kTableUnitAuto) continue;
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            // Slots a cell from another row or column covers count too.
            Node* cell = mGrid.Slot(c, r).cell;
            if (!Visible(cell)) continue;
            Node* holder = cell;
            if (Node* first = cell->GetFirstChild(); first && first->IsInlineContainer()) holder = first;
            for (Node* child = holder->GetFirstChild(); child; child = child->GetNextSibling()) {
                if (!child->IsReplaced() || !Visible(child) || child->IsPositioned()) continue;
                const LayoutProperties* style = StyleOf(child);
                const CSS2Unit* height = style ? style->GetHeight() : nullptr;
                if (!height || height->unit == kCSSUnitAuto || height->unit == kCSSUnitPercent) continue;
                const LayoutObject* box = Of(child);
                row.height = std::max(row.height, box ? box->GetPixels(height, 0) : int32_t(height->value));
            }
        }
    }
}

void LayoutTable::LayoutCell(Node* cell, bool childrenOnly) {
    if (mGrid.Empty() || !cell) return;
    LayoutTableCell* box = CellBox(cell);
    if (!box) return;
    bool found = false;
    for (int32_t r = 0; r < mGrid.RowCount() && !found; ++r)
        for (int32_t c = 0; c < mGrid.ColumnCount() && !found; ++c) {
            TableSlot& slot = mGrid.Slot(c, r);
            if (slot.cell == cell && slot.IsOrigin()) {
                box->SetFlag(kLayouted, false);
                box->Layout(childrenOnly);
                slot.cellHeight = box->GetTotalHeight();
                found = true;
            }
        }
    if (!found) return;
    const int32_t y = GetTop() + GetMarginTop() + ((mTableFlags & kCaptionOnTop) ? mCaptionHeight : 0) + mHalfTop +
                      mSpacingV + GetPaddingTop() + GetBorderTop();
    CalcCellHeights();
    AlignCells(y);
}
