// The table's grid read from the node tree: its style, the columns and rows with their
// groups, the slots the cells cover, the caption and the cell properties the grid keeps.

#include "document/layout/LayoutTable.h"

#include "document/layout/LayoutTableNodes.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeTableCell.h"
#include "document/tree/NodeTableCol.h"
#include "foundation/settings/PrefsRecords.h"

#include <algorithm>
#include <limits>

using namespace TableNodes;

namespace {

// Spans are compared with >= against this value. CountColsAndRows counts a column span this large
// as one column, so it does not widen the table, while InitArrayRow stretches the cell over the
// room left in its row if no other cell follows.
constexpr long kSpanToEnd = NodeTableCell::kSpanToEnd;  // a span of 0 in markup: to the end of the table

}  // namespace

// ---- The grid ----

void LayoutTable::ReadTableStyle(bool forMinMax) {
    // With forMinMax set only what bears on widths is read from the style: the caption side, the
    // empty cells setting and the vertical spacing are passed over, and mSpacingV stays 0.
    const LayoutProperties* style = StyleOf(mNode);
    const auto set = [&](uint8_t bit, bool on) {
        mTableFlags = on ? uint8_t(mTableFlags | bit) : uint8_t(mTableFlags & ~bit);
    };
    mHalfLeft = mHalfRight = mHalfTop = mHalfBottom = 0;
    set(kHasCaption, false);
    set(kCaptionOnTop, true);
    if (!forMinMax) set(kShowEmptyCells, true);
    mSpacingH = mSpacingV = 0;
    // Without a style the direction, fixed layout and collapse bits keep the values they had
    // before the call. The halves, the spacing and the caption bits were reset above, so they are
    // defined on this path too.
    if (!style) return;
    set(kLeftToRight, style->GetLTRDirection());
    set(kFixedLayout, style->GetFixedTableLayout());
    set(kCollapse, style->GetBorderCollapse());
    if (!forMinMax) {
        set(kCaptionOnTop, style->GetCaptionSide() != kCSSValueBottom);
        set(kShowEmptyCells, style->GetShowEmptyCells());
    }
    // In collapsed mode both spacings keep the 0 set above, as the cells then share their borders.
    // A negative spacing is cut to 0.
    if (!(mTableFlags & kCollapse)) {
        mSpacingH = std::max(0, GetPixels(style->GetBorderSpacingH(), 0));
        if (!forMinMax) mSpacingV = std::max(0, GetPixels(style->GetBorderSpacingV(), 0));
    }
}

// Fills the grid in passes that rest on one another: the count sizes it, the columns give their
// widths, the rows place the cells, and then come the widths from spans, the collapsed borders and
// the cell boxes' properties. Returns false when the grid cannot take the counted size; no column
// or row is then read into it.
bool LayoutTable::BuildGrid() {
    mGrid.Clear();
    mCaption = nullptr;
    mSpanningCells = false;
    int32_t columns = 0;
    int32_t rows = 0;
    CountColsAndRows(columns, rows, mSawColumns, mHeader, mFooter);
    if (!mGrid.Resize(columns, rows)) {
        // The caption lies outside the grid, so it is looked up even when the grid could not be
        // made; mCaption was cleared above.
        FindCaption();
        return false;
    }
    // This has to come before the rows: in fixed layout InitArrayRow leaves alone a column that
    // already has a width, which is how column elements win over the first row's cells.
    if (mSawColumns) ApplyColumns();
    int32_t rowIndex = 0;
    // The first header group takes the first rows and the first footer group the last, wherever
    // they stand in the tree. The loop between them skips just these two, so a second header group
    // keeps its place among the bodies. rowIndex runs on through all the calls.
    if (mHeader) InitRowGroup(mHeader, rowIndex);
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!Visible(child)) continue;
        const int16_t display = DisplayOf(child);
        // A row directly in the table has no group to end its cells' row spans, so it passes the
        // largest int and only the table's last row limits them.
        if (display == kCSSValueTableRow)
            InitArrayRow(child, rowIndex++, std::numeric_limits<int32_t>::max());
        else if (IsRowGroup(display) && child != mHeader && child != mFooter)
            InitRowGroup(child, rowIndex);
    }
    if (mFooter) InitRowGroup(mFooter, rowIndex);
    bool anyWithoutWidth = false;
    for (int32_t c = 0; c < columns; ++c) anyWithoutWidth |= mGrid.Column(c).widthUnit == kTableUnitAuto;
    // Needed only when some cell spans columns and some column still has no width. It comes before
    // VeryWideColumns so that the widths it leaves meet that limit too.
    if (mSpanningCells && anyWithoutWidth) TableWidths::WidthsFromSpans(mGrid, (mTableFlags & kFixedLayout) != 0);
    VeryWideColumns();
    FindCaption();
    if (mTableFlags & kCollapse) CalcCollapsedBorders();
    InitCellProperties();
    // Runs last because it reads each box's collapsed borders, and InitCellProperties has just
    // handed those to the boxes.
    if (mTableFlags & kCollapse) CollapsedBordersInSizes();
    return true;
}

// Raises pixel widths and heights by the collapsed borders that InitArrayRow had to leave out.
// Each size is worked out afresh from the slot's style value and merged by maximum, so the order
// of the cells does not matter and nothing is added twice.
void LayoutTable::CollapsedBordersInSizes() {
    const bool fixed = (mTableFlags & kFixedLayout) != 0;
    for (int32_t r = 0; r < mGrid.RowCount(); ++r) {
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            LayoutTableCell* box = slot.IsOrigin() ? CellBox(slot.cell) : nullptr;
            if (!box) continue;
            float value = 0;
            uint32_t unit = kTableUnitAuto;
            TableColumn& column = mGrid.Column(c);
            // Fixed layout sizes its columns from their col elements, else the first row.
            const LayoutProperties* columnStyle = column.node ? StyleOf(column.node) : nullptr;
            const bool columnGiven =
                columnStyle && columnStyle->GetWidth() && columnStyle->GetWidth()->unit != kCSSUnitAuto;
            ToTableUnit(box, &slot.width, value, unit);
            // Percentages and automatic sizes stay as they are. In fixed layout only first row
            // cells may raise a column, and only if the column's own style gives no width, the
            // same precedence InitArrayRow follows.
            if (slot.colMarker == 1 && unit == kTableUnitPixels && column.widthUnit == kTableUnitPixels &&
                !(fixed && (r != 0 || columnGiven))) {
                // A cell 50 pixels wide with 4 of padding and collapsed borders of 1 and 2 comes
                // to 57, which replaces the 54 recorded for it without borders.
                value += float(CellEdges(box, false, false) + box->GetCollapsedBorder(1) + box->GetCollapsedBorder(3));
                column.widthValue = std::max(column.widthValue, value);
            }
            ToTableUnit(box, &slot.height, value, unit);
            TableRow& row = mGrid.Row(r);
            // Fixed layout is not tested here, since it settles column widths from the first row
            // but not row heights.
            if (slot.rowMarker == 1 && unit == kTableUnitPixels && row.heightUnit == kTableUnitPixels) {
                value += float(CellEdges(box, true, false) + box->GetCollapsedBorder(0) + box->GetCollapsedBorder(2));
                row.heightValue = std::max(row.heightValue, value);
            }
        }
    }
}

// Walks the table's children three times: for the columns standing before the rows, for the number
// of rows, and for the widest row together with the header and footer groups. The second walk must
// precede the third, which needs the row count to limit row spans. The column count is the larger
// of what the columns ask for and what the widest row needs.
void LayoutTable::CountColsAndRows(int32_t& columns, int32_t& rows, bool& sawColumns, Node*& header, Node*& footer) {
    columns = rows = 0;
    sawColumns = false;
    header = footer = nullptr;
    const auto columnSpan = [](Node* node) {
        const long span = node->GetColSpan();
        return span >= kSpanToEnd || span < 1 ? 1 : int32_t(span);
    };
    int64_t fromColumns = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->IsElement() || child->IsHidden()) continue;
        const int16_t display = DisplayOf(child);
        if (display == kCSSValueTableColumn) {
            fromColumns += columnSpan(child);
            sawColumns = true;
        } else if (display == kCSSValueTableColumnGroup) {
            int64_t sum = 0;
            for (Node* col = child->GetFirstChild(); col; col = col->GetNextSibling())
                if (Visible(col) && DisplayOf(col) == kCSSValueTableColumn) sum += columnSpan(col);
            // A group with visible columns counts as the sum of their spans, and its own span
            // matters only when it has none: a group with a span of 4 around two plain columns
            // counts as 2.
            fromColumns += sum ? sum : columnSpan(child);
            sawColumns = true;
        } else if (display != kCSSValueTableCaption) {
            // The first visible element that is neither a column, a column group nor a caption
            // ends the count, so columns placed after a row add nothing.
            break;
        }
    }
    int64_t rowCount = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!Visible(child)) continue;
        const int16_t display = DisplayOf(child);
        if (display == kCSSValueTableRow) {
            ++rowCount;
        } else if (IsRowGroup(display)) {
            for (Node* row = child->GetFirstChild(); row; row = row->GetNextSibling())
                if (Visible(row) && DisplayOf(row) == kCSSValueTableRow) ++rowCount;
        }
    }
    // Columns taken in later rows by cells spanning down, as running differences by row.
    std::vector<int64_t> carry(size_t(rowCount) + 2, 0);
    int64_t carried = 0;
    int64_t counted = 0;  // rows counted so far, in document order
    int64_t widest = fromColumns;
    const auto countRow = [&](Node* row) {
        // Adding up the differences gives the columns that cells of earlier rows still occupy in
        // this one; the row's own cells are counted on top of them.
        carried += carry[size_t(counted)];
        int64_t count = carried;
        for (Node* cell = row->GetFirstChild(); cell; cell = cell->GetNextSibling()) {
            if (!Visible(cell) || DisplayOf(cell) != kCSSValueTableCell) continue;
            long span = cell->GetColSpan();
            if (span >= kSpanToEnd || span < 1) span = 1;
            count += span;
            long rowSpan = cell->GetRowSpan();
            if (rowSpan >= kSpanToEnd) rowSpan = long(rowCount);
            if (rowSpan > 1) {
                const int64_t from = counted + 1;
                // The end is capped at rowCount + 1, the last index of carry, which is why the
                // vector has two entries more than there are rows.
                const int64_t to = std::min<int64_t>(counted + rowSpan, rowCount + 1);
                if (from < to) {
                    // A cell in row 0 spanning 2 columns and 3 rows adds 2 at entry 1 and takes 2
                    // away at entry 3, so rows 1 and 2 each start with 2 columns taken. This costs
                    // two writes however long the span is.
                    carry[size_t(from)] += span;
                    carry[size_t(to)] -= span;
                }
            }
        }
        ++counted;
        widest = std::max(widest, count);
    };
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!Visible(child)) continue;
        const int16_t display = DisplayOf(child);
        if (display == kCSSValueTableRow) {
            countRow(child);
        } else if (IsRowGroup(display)) {
            // Only the first group of each kind is singled out; BuildGrid treats later ones as
            // ordinary row groups.
            if (display == kCSSValueTableHeaderGroup && !header) header = child;
            if (display == kCSSValueTableFooterGroup && !footer) footer = child;
            for (Node* row = child->GetFirstChild(); row; row = row->GetNextSibling())
                if (Visible(row) && DisplayOf(row) == kCSSValueTableRow) countRow(row);
        }
    }
    // The sums are kept in 64 bits because large spans in the markup could overflow 32. The
    // clamped result may still be huge, and BuildGrid gives up if Resize refuses it.
    columns = Saturate(widest);
    rows = Saturate(rowCount);
}

// Hands each column or column group before the rows to ApplyColProperties. index counts columns in
// reading order for either direction; the mirroring for right to left tables is done at the point
// of writing.
void LayoutTable::ApplyColumns() {
    int32_t index = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->IsElement()) {
            const int16_t display = DisplayOf(child);
            if (display == kCSSValueTableColumnGroup || display == kCSSValueTableColumn) {
                child->InitBackgroundImage();
                const int32_t start = index;
                ApplyColProperties(child, index);
                if (display == kCSSValueTableColumnGroup && !child->IsHidden()) {
                    // The group's own columns override it from its first column on.
                    int32_t inner = start;
                    for (Node* col = child->GetFirstChild(); col; col = col->GetNextSibling())
                        if (Visible(col) && DisplayOf(col) == kCSSValueTableColumn) ApplyColProperties(col, inner);
                    // The group and its columns may cover different numbers of columns, and the
                    // next sibling starts after the longer. A group without a span attribute
                    // around two columns of span 2 covers 2 itself, its columns reach 4, so index
                    // goes on from 4.
                    index = std::max(index, inner);
                }
                continue;
            }
            if (child->IsHidden() || display == kCSSValueTableCaption) continue;
            break;
        }
        if (child->IsTextNode()) break;
    }
}

// Writes one column node's width, alignment and identity into the grid columns it spans and moves
// index past them. For a group it runs before the group's own columns, so whatever a column does
// not set keeps the group's value.
void LayoutTable::ApplyColProperties(Node* node, int32_t& index) {
    const int32_t columns = mGrid.ColumnCount();
    long span = node->GetColSpan();
    if (span < 1) span = 1;
    // A span of 1 can be the default as well as a written value, so the attribute itself is looked
    // up. A group without it covers as many columns as it has column children, at least one.
    if (DisplayOf(node) == kCSSValueTableColumnGroup && span == 1 && !node->GetAttribute(int16_t(kAttrSpan))) {
        long children = 0;
        for (Node* col = node->GetFirstChild(); col; col = col->GetNextSibling())
            if (col->IsElement() && DisplayOf(col) == kCSSValueTableColumn) ++children;
        span = std::max(1L, children);
    }
    const bool ltr = (mTableFlags & kLeftToRight) != 0;
    const bool isColElement = node->GetTag() == kTagCol || node->GetTag() == kTagColgroup;
    float lastValue = 0;
    uint32_t lastUnit = kTableUnitAuto;
    // A box made a column by its display takes its width from its style, within its minimum
    // and maximum widths (a minimum alone sets the width).
    const LayoutProperties* boxStyle = isColElement ? nullptr : StyleOf(node);
    if (boxStyle) {
        const auto pixels = [&](const CSS2Unit* unit) -> long {
            // The -1 stands for no pixel length and keeps that case apart from a real width of 0,
            // which is a valid result below.
            if (!unit || unit->unit == kCSSUnitAuto || unit->unit == kCSSUnitPercent) return -1;
            return std::max(0L, node->GetPixels(*unit, 0));
        };
        const CSS2Unit* width = boxStyle->GetWidth();
        long value = pixels(width);
        if (width && width->unit == kCSSUnitPercent) {
            lastValue = width->value;
            lastUnit = kTableUnitPercent;
        }
        // The maximum is applied first and the minimum second, so the minimum wins where they
        // conflict: a width of 200 with a maximum of 150 and a minimum of 180 becomes 150 and then
        // 180.
        if (const long maximum = pixels(boxStyle->GetMaxWidth()); value >= 0 && maximum >= 0)
            value = std::min(value, maximum);
        if (const long minimum = pixels(boxStyle->GetMinWidth()); minimum > 0) value = std::max(value, minimum);
        if (value >= 0) {
            lastValue = float(value);
            lastUnit = kTableUnitPixels;
        }
    }
    // The test against columns stops a span that reaches past the grid; index then stays at the
    // column count.
    for (long k = 1; k <= span && index < columns; ++k, ++index) {
        // In a right to left table the first column read is the rightmost: of 4 columns, index 0
        // goes to column 3.
        TableColumn& column = mGrid.Column(ltr ? index : columns - 1 - index);
        // The node is recorded even when it gives no width, as InitCellProperties takes alignment
        // from its style and CollapsedBordersInSizes checks there for a width.
        column.node = node;
        if (!isColElement) {
            if (lastUnit != kTableUnitAuto) {
                column.widthValue = lastValue;
                column.widthUnit = lastUnit;
            }
            continue;
        }
        const LayoutProperties* style = StyleOf(node);
        if (style && style->IsSet(StyleBit::TextAlign)) column.textAlign = style->GetTextAlign();
        // The cast relies on the tag test in isColElement; boxes made columns by their display
        // have already left through the continue above. GetWidth takes a short, so k is capped at
        // the largest one.
        const MultiLengthValue* width =
            static_cast<NodeTableCol*>(node)->GetWidth(short(std::min<long>(k, std::numeric_limits<short>::max())));
        // lastValue and lastUnit outlive the iteration: when no width comes back for a later
        // column of the span, it repeats the one before it.
        if (width) {
            lastValue = float(width->value);
            lastUnit = width->kind == MultiLengthValue::kPercentage ? kTableUnitPercent
                       : width->kind == MultiLengthValue::kRelative ? kTableUnitRelative
                                                                    : kTableUnitPixels;
        }
        if (lastUnit != kTableUnitAuto) {
            column.widthValue = lastValue;
            column.widthUnit = lastUnit;
        }
    }
}

void LayoutTable::InitRowGroup(Node* group, int32_t& rowIndex) {
    group->InitBackgroundImage();
    int32_t rows = 0;
    for (Node* row = group->GetFirstChild(); row; row = row->GetNextSibling())
        if (Visible(row) && DisplayOf(row) == kCSSValueTableRow) ++rows;
    for (Node* row = group->GetFirstChild(); row; row = row->GetNextSibling()) {
        if (!Visible(row) || DisplayOf(row) != kCSSValueTableRow) continue;
        // The count passed includes the row itself, so a group of three rows passes 3, 2 and 1.
        // InitArrayRow uses it to stop row spans at the end of the group.
        InitArrayRow(row, rowIndex++, rows--);
    }
}

// Places one row's cells into the free slots of grid row r and merges their sizes into the columns
// and the row. Rows must come in increasing order, because cells spanning down from earlier rows
// have to hold their slots before this row's cells look for free ones.
void LayoutTable::InitArrayRow(Node* rowNode, int32_t r, int32_t rowsLeftInGroup) {
    rowNode->InitBackgroundImage();
    if (r >= mGrid.RowCount()) return;
    const int32_t columns = mGrid.ColumnCount();
    const bool ltr = (mTableFlags & kLeftToRight) != 0;
    const bool fixed = (mTableFlags & kFixedLayout) != 0;
    TableRow& row = mGrid.Row(r);
    row.node = rowNode;
    Node* parent = rowNode->GetParent();
    row.groupDisplay = parent && IsRowGroup(DisplayOf(parent)) ? DisplayOf(parent) : int16_t(kCSSValueTableRow);
    if (const LayoutProperties* style = StyleOf(rowNode))
        ToTableUnit(LayoutObject::Of(rowNode), style->GetHeight(), row.heightValue, row.heightUnit);
    const int32_t rowsLeft = std::min(mGrid.RowCount() - r, rowsLeftInGroup);

    // position is the next slot in reading order, moving right from 0 or left from the last
    // column. Slots with a rowMarker other than 0 are already covered from above and are stepped
    // over; once none is free, the row's remaining cells are not placed.
    int32_t position = ltr ? 0 : columns - 1;
    for (Node* cell = rowNode->GetFirstChild(); cell; cell = cell->GetNextSibling()) {
        if (!Visible(cell) || DisplayOf(cell) != kCSSValueTableCell) continue;
        if (ltr) {
            while (position < columns && mGrid.Slot(position, r).rowMarker != 0) ++position;
            if (position >= columns) break;
        } else {
            while (position >= 0 && mGrid.Slot(position, r).rowMarker != 0) --position;
            if (position < 0) break;
        }
        const int32_t room = ltr ? columns - position : position + 1;
        long colSpan = cell->GetColSpan();
        if (colSpan >= kSpanToEnd) {
            // To the end of the row, unless another cell follows it.
            bool followed = false;
            for (Node* next = cell->GetNextSibling(); next && !followed; next = next->GetNextSibling())
                followed = Visible(next) && DisplayOf(next) == kCSSValueTableCell;
            colSpan = followed ? 1 : room;
        }
        // The span is cut to the room left in the row: at position 3 of 5 columns, left to right,
        // a span of 4 becomes 2. The lower bound turns 0 and negative spans into 1.
        const int32_t span = int32_t(std::clamp<long>(colSpan, 1, room));
        long rowSpanValue = cell->GetRowSpan();
        if (rowSpanValue >= kSpanToEnd) rowSpanValue = mGrid.RowCount();
        const int32_t rowSpan = int32_t(std::clamp<long>(rowSpanValue, 1, std::max(1, rowsLeft)));
        // Each row a cell reaches into records how far back that cell starts, keeping the largest
        // distance. A cell in row 2 spanning 3 rows gives row 3 at least 1 and row 4 at least 2.
        for (int32_t k = 1; k < rowSpan; ++k) mGrid.Row(r + k).spanBack = std::max(mGrid.Row(r + k).spanBack, k);
        if (span > 1) mSpanningCells = true;

        LayoutObject* box = LayoutObject::Of(cell);
        const LayoutProperties* style = StyleOf(cell);
        const CSS2Unit* styleWidth = style ? style->GetWidth() : nullptr;
        const CSS2Unit* styleHeight = style ? style->GetHeight() : nullptr;
        float widthValue = 0;
        uint32_t widthUnit = kTableUnitAuto;
        float heightValue = 0;
        uint32_t heightUnit = kTableUnitAuto;
        ToTableUnit(box, styleWidth, widthValue, widthUnit);
        ToTableUnit(box, styleHeight, heightValue, heightUnit);
        // Width and height are of the cell's content, the columns and rows hold its border box.
        // Collapsed borders are shared with the neighbours: they count once the table knows them
        // (CollapsedBordersInSizes).
        if (box && (widthUnit == kTableUnitPixels || heightUnit == kTableUnitPixels)) {
            const bool borders = !(mTableFlags & kCollapse);
            if (widthUnit == kTableUnitPixels) widthValue += float(CellEdges(box, false, borders));
            if (heightUnit == kTableUnitPixels) heightValue += float(CellEdges(box, true, borders));
        }
        // PlaceCell and the loops below count from the left edge whatever the direction. Right to
        // left, a cell at position 4 spanning 2 columns covers 3 and 4, so its leftmost is 3.
        const int32_t leftmost = ltr ? position : position - span + 1;
        TableColumn& column = mGrid.Column(position);
        // In fixed layout only the first row may give widths, and only to a column that has none
        // yet; in automatic layout every row contributes.
        if (!(fixed && (r != 0 || column.widthUnit != kTableUnitAuto))) {
            if (span == 1) {
                TableWidths::SetIfGreater(column.widthValue, column.widthUnit, widthValue, widthUnit);
                // A percentage gives the cell's content width: its paddings and borders come on top.
                if (fixed && box && widthUnit == kTableUnitPercent && column.widthUnit == kTableUnitPercent)
                    column.percentEdges = CellEdges(box, false, !(mTableFlags & kCollapse));
            } else if (widthUnit == kTableUnitPercent && !(widthValue == 100 && span == columns)) {
                // A percentage across several columns goes to those still without a width: 60
                // percent over three such columns gives each 20. Percentages already present are
                // deducted first, the share does not fall below 0, and columns with a width keep
                // it. A cell of 100 percent across the whole table is left out, as it says nothing
                // about single columns.
                float taken = 0;
                for (int32_t k = leftmost; k < leftmost + span; ++k)
                    if (mGrid.Column(k).widthUnit == kTableUnitPercent) taken += mGrid.Column(k).widthValue;
                const float share = std::max(0.0f, (widthValue - taken) / float(span));
                for (int32_t k = leftmost; k < leftmost + span; ++k) {
                    if (mGrid.Column(k).widthUnit != kTableUnitAuto) continue;
                    mGrid.Column(k).widthValue = share;
                    mGrid.Column(k).widthUnit = kTableUnitPercent;
                }
            }
        }
        // A cell covering several rows does not set this row's height, since its height belongs to
        // all of them together.
        if (rowSpan == 1) TableWidths::SetIfGreater(row.heightValue, row.heightUnit, heightValue, heightUnit);
        const CSS2Unit autoUnit{0, kCSSUnitAuto};
        // The style's own width and height go into the slot, not the border box sizes worked out
        // above; CollapsedBordersInSizes starts again from slot.width and slot.height.
        mGrid.PlaceCell(cell, leftmost, r, span, rowSpan, styleWidth ? *styleWidth : autoUnit,
                        styleHeight ? *styleHeight : autoUnit);
        position += ltr ? span : -span;
    }
}

void LayoutTable::VeryWideColumns() {
    if (Compatibility(mNode).mComW) return;
    for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
        TableColumn& column = mGrid.Column(c);
        // A pixel width of 2000 is kept, while anything above it becomes 100 percent, unless the
        // preference tested above turns this off. A column changed here is no longer in pixels, so
        // CollapsedBordersInSizes passes it by.
        if (column.widthUnit == kTableUnitPixels && column.widthValue > 2000) {
            column.widthUnit = kTableUnitPercent;
            column.widthValue = 100;
        }
    }
}

void LayoutTable::FindCaption() {
    mCaption = nullptr;
    mCaptionHeight = 0;
    mTableFlags &= uint8_t(~kHasCaption);
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        // The first caption in tree order is taken, and any later one is ignored.
        if (child->IsElement() && DisplayOf(child) == kCSSValueTableCaption) {
            mCaption = child;
            break;
        }
    }
    if (!mCaption) return;
    mTableFlags |= kHasCaption;
    const LayoutProperties* style = StyleOf(mCaption);
    // The caption's own style decides the side and replaces what ReadTableStyle took from the
    // table's style.
    if (style && style->GetCaptionSide() == kCSSValueBottom)
        mTableFlags &= uint8_t(~kCaptionOnTop);
    else
        mTableFlags |= kCaptionOnTop;
}

// Gives each cell's box its share of the collapsed borders, its alignment and its grid position. A
// cell is handled once, at its origin slot, however many slots it covers.
void LayoutTable::InitCellProperties() {
    const bool collapse = (mTableFlags & kCollapse) != 0;
    for (int32_t r = 0; r < mGrid.RowCount(); ++r) {
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            if (!slot.IsOrigin()) continue;
            LayoutTableCell* box = CellBox(slot.cell);
            if (!box) continue;
            if (collapse) {
                // Each border is split between the two cells that share it, sides 0 and 1 rounding
                // down and sides 2 and 3 rounding up: a border 3 wide gives 1 to one cell and 2 to
                // the other, so no pixel is lost or counted twice.
                const SlotBorders borders = ResolveSlot(c, r, slot.cell);
                box->SetCellBorder(borders.side[0].width / 2, borders.side[1].width / 2,
                                   (borders.side[2].width + 1) / 2, (borders.side[3].width + 1) / 2);
            } else {
                box->SetCellBorder(0, 0, 0, 0);
            }
            // Alignment: the column's first, then the cell, its rows and groups, the column.
            int16_t textAlign = slot.colMarker == 1 ? mGrid.Column(c).textAlign : int16_t(0);
            int16_t vAlign = 0;
            Node* columnNode = mGrid.Column(c).node;
            // The walk ends as soon as both alignments are known. Each is taken from the first
            // node that sets it, so a cell's value wins over its row's, and the row's over its
            // group's.
            for (Node* n = slot.cell; n && !(textAlign && vAlign);) {
                if (const LayoutProperties* style = StyleOf(n); style && n != mNode) {
                    if (!textAlign && style->IsSet(StyleBit::TextAlign)) textAlign = style->GetTextAlign();
                    if (!vAlign && style->IsSet(StyleBit::VAlign) && style->GetVAlign()->keyword)
                        vAlign = int16_t(style->GetVAlign()->keyword);
                }
                // At the table, whose own style is not consulted, the walk jumps to the column's
                // node. Clearing columnNode lets this happen only once, so the loop cannot go
                // round again.
                if (n == mNode) {
                    n = columnNode;
                    columnNode = nullptr;
                    continue;
                }
                const int16_t display = DisplayOf(n);
                if (display == kCSSValueTableColumn) {
                    Node* parent = n->GetParent();
                    n = parent && DisplayOf(parent) == kCSSValueTableColumnGroup ? parent : nullptr;
                    continue;
                }
                if (display == kCSSValueTableColumnGroup) break;
                Node* parent = n->GetParent();
                if (!parent) break;
                const int16_t up = DisplayOf(parent);
                if (parent == mNode || up == kCSSValueTableRow || IsRowGroup(up))
                    n = parent;
                else
                    break;
            }
            // Nothing along the way set an alignment: header cells are then centred, other cells
            // go to the left, and both sit in the middle vertically.
            if (!textAlign)
                textAlign = slot.cell->GetTag() == kTagTh ? int16_t(kCSSValueCenter) : int16_t(kCSSValueLeft);
            if (!vAlign) vAlign = kCSSValueMiddle;
            box->SetCellTextAlign(textAlign);
            box->SetCellVAlign(vAlign);
            // With collapsed borders the cells are told not to draw their own, since each border
            // belongs to two neighbours.
            box->SetDrawBorders(!collapse);
            box->SetColIdx(c);
            box->SetRowIdx(r);
        }
    }
}
