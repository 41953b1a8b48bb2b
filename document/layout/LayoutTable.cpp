// The table box: the grid from the node tree, column widths, the layout pass and the
// collapsed borders. The arithmetic of widths, heights and border priorities is TableGrid's;
// this file reads the nodes and styles and carries out what it decides.

#include "document/layout/LayoutTable.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutBlockPass.h"
#include "document/layout/LayoutDepth.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/TextLayoutObject.h"
#include "document/style/CSSIdentifiers.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeTableCell.h"
#include "document/tree/NodeTableCol.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/PrefsRecords.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr long kSpanToEnd = NodeTableCell::kSpanToEnd;  // a span of 0 in markup: to the end of the table

int16_t Display(Node* node) { return node ? node->GetDisplayComputedType() : int16_t(0); }

bool Visible(Node* node) { return node && node->IsElement() && !node->IsHidden(); }

bool IsRowGroup(int16_t display) {
    return display == kCSSValueTableRowGroup || display == kCSSValueTableHeaderGroup ||
           display == kCSSValueTableFooterGroup;
}

bool IsTableDisplay(int16_t display) { return display == kCSSValueTable || display == kCSSValueInlineTable; }

const LayoutProperties* StyleOf(Node* node) { return node ? node->GetLayoutPropertiesIfAny() : nullptr; }

LayoutTableCell* CellBox(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    return box && (box->IsTableCell() || box->IsTableCaption()) ? static_cast<LayoutTableCell*>(box) : nullptr;
}

int32_t Saturate(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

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

// The border of one side of a node's computed style.
void BorderOf(Node* node, int side, int16_t& style, int32_t& width, const CSS2Color*& color) {
    const LayoutProperties* s = StyleOf(node);
    style = 0;
    width = 0;
    color = nullptr;
    if (!s) return;
    const CSS2Unit* w = nullptr;
    switch (side) {
        case 0:
            style = s->GetBorderStyleTop();
            w = s->GetBorderWidthTop();
            color = s->GetBorderColorTop();
            break;
        case 1:
            style = s->GetBorderStyleLeft();
            w = s->GetBorderWidthLeft();
            color = s->GetBorderColorLeft();
            break;
        case 2:
            style = s->GetBorderStyleBottom();
            w = s->GetBorderWidthBottom();
            color = s->GetBorderColorBottom();
            break;
        default:
            style = s->GetBorderStyleRight();
            w = s->GetBorderWidthRight();
            color = s->GetBorderColorRight();
            break;
    }
    LayoutObject* box = LayoutObject::Of(node);
    width = w && box ? box->GetPixels(w, 0) : (w ? int32_t(w->value) : 0);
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

const PrefsCompatibility& Compatibility(Node* node) { return PresentationalStyle::CompatibilityPrefs(node); }

}  // namespace

// ---- The table box ----

LayoutTable::LayoutTable(Node* node) : LayoutBlock(node) {
    mTableFlags = kShowEmptyCells | kCaptionOnTop | kLeftToRight;
    if (!Compatibility(node).mComC && IsTableDisplay(Display(node))) mTableFlags |= kNarrowBelowMinimum;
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

// ---- The grid ----

void LayoutTable::ReadTableStyle(bool forMinMax) {
    const LayoutProperties* style = StyleOf(mNode);
    const auto set = [&](uint8_t bit, bool on) {
        mTableFlags = on ? uint8_t(mTableFlags | bit) : uint8_t(mTableFlags & ~bit);
    };
    mHalfLeft = mHalfRight = mHalfTop = mHalfBottom = 0;
    set(kHasCaption, false);
    set(kCaptionOnTop, true);
    if (!forMinMax) set(kShowEmptyCells, true);
    mSpacingH = mSpacingV = 0;
    if (!style) return;
    set(kLeftToRight, style->GetLTRDirection());
    set(kFixedLayout, style->GetFixedTableLayout());
    set(kCollapse, style->GetBorderCollapse());
    if (!forMinMax) {
        set(kCaptionOnTop, style->GetCaptionSide() != kCSSValueBottom);
        set(kShowEmptyCells, style->GetShowEmptyCells());
    }
    if (!(mTableFlags & kCollapse)) {
        mSpacingH = std::max(0, GetPixels(style->GetBorderSpacingH(), 0));
        if (!forMinMax) mSpacingV = std::max(0, GetPixels(style->GetBorderSpacingV(), 0));
    }
}

bool LayoutTable::BuildGrid() {
    mGrid.Clear();
    mCaption = nullptr;
    mSpanningCells = false;
    int32_t columns = 0;
    int32_t rows = 0;
    CountColsAndRows(columns, rows, mSawColumns, mHeader, mFooter);
    if (!mGrid.Resize(columns, rows)) {
        FindCaption();
        return false;
    }
    if (mSawColumns) ApplyColumns();
    int32_t rowIndex = 0;
    if (mHeader) InitRowGroup(mHeader, rowIndex);
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!Visible(child)) continue;
        const int16_t display = Display(child);
        if (display == kCSSValueTableRow)
            InitArrayRow(child, rowIndex++, std::numeric_limits<int32_t>::max());
        else if (IsRowGroup(display) && child != mHeader && child != mFooter)
            InitRowGroup(child, rowIndex);
    }
    if (mFooter) InitRowGroup(mFooter, rowIndex);
    bool anyWithoutWidth = false;
    for (int32_t c = 0; c < columns; ++c) anyWithoutWidth |= mGrid.Column(c).widthUnit == kTableUnitAuto;
    if (mSpanningCells && anyWithoutWidth) TableWidths::WidthsFromSpans(mGrid, (mTableFlags & kFixedLayout) != 0);
    VeryWideColumns();
    FindCaption();
    if (mTableFlags & kCollapse) CalcCollapsedBorders();
    InitCellProperties();
    if (mTableFlags & kCollapse) CollapsedBordersInSizes();
    return true;
}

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
            if (slot.colMarker == 1 && unit == kTableUnitPixels && column.widthUnit == kTableUnitPixels &&
                !(fixed && (r != 0 || columnGiven))) {
                value += float(CellEdges(box, false, false) + box->GetCollapsedBorder(1) + box->GetCollapsedBorder(3));
                column.widthValue = std::max(column.widthValue, value);
            }
            ToTableUnit(box, &slot.height, value, unit);
            TableRow& row = mGrid.Row(r);
            if (slot.rowMarker == 1 && unit == kTableUnitPixels && row.heightUnit == kTableUnitPixels) {
                value += float(CellEdges(box, true, false) + box->GetCollapsedBorder(0) + box->GetCollapsedBorder(2));
                row.heightValue = std::max(row.heightValue, value);
            }
        }
    }
}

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
        const int16_t display = Display(child);
        if (display == kCSSValueTableColumn) {
            fromColumns += columnSpan(child);
            sawColumns = true;
        } else if (display == kCSSValueTableColumnGroup) {
            int64_t sum = 0;
            for (Node* col = child->GetFirstChild(); col; col = col->GetNextSibling())
                if (Visible(col) && Display(col) == kCSSValueTableColumn) sum += columnSpan(col);
            fromColumns += sum ? sum : columnSpan(child);
            sawColumns = true;
        } else if (display != kCSSValueTableCaption) {
            break;
        }
    }
    int64_t rowCount = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!Visible(child)) continue;
        const int16_t display = Display(child);
        if (display == kCSSValueTableRow) {
            ++rowCount;
        } else if (IsRowGroup(display)) {
            for (Node* row = child->GetFirstChild(); row; row = row->GetNextSibling())
                if (Visible(row) && Display(row) == kCSSValueTableRow) ++rowCount;
        }
    }
    // Columns taken in later rows by cells spanning down, as running differences by row.
    std::vector<int64_t> carry(size_t(rowCount) + 2, 0);
    int64_t carried = 0;
    int64_t counted = 0;  // rows counted so far, in document order
    int64_t widest = fromColumns;
    const auto countRow = [&](Node* row) {
        carried += carry[size_t(counted)];
        int64_t count = carried;
        for (Node* cell = row->GetFirstChild(); cell; cell = cell->GetNextSibling()) {
            if (!Visible(cell) || Display(cell) != kCSSValueTableCell) continue;
            long span = cell->GetColSpan();
            if (span >= kSpanToEnd || span < 1) span = 1;
            count += span;
            long rowSpan = cell->GetRowSpan();
            if (rowSpan >= kSpanToEnd) rowSpan = long(rowCount);
            if (rowSpan > 1) {
                const int64_t from = counted + 1;
                const int64_t to = std::min<int64_t>(counted + rowSpan, rowCount + 1);
                if (from < to) {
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
        const int16_t display = Display(child);
        if (display == kCSSValueTableRow) {
            countRow(child);
        } else if (IsRowGroup(display)) {
            if (display == kCSSValueTableHeaderGroup && !header) header = child;
            if (display == kCSSValueTableFooterGroup && !footer) footer = child;
            for (Node* row = child->GetFirstChild(); row; row = row->GetNextSibling())
                if (Visible(row) && Display(row) == kCSSValueTableRow) countRow(row);
        }
    }
    columns = Saturate(widest);
    rows = Saturate(rowCount);
}

void LayoutTable::ApplyColumns() {
    int32_t index = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->IsElement()) {
            const int16_t display = Display(child);
            if (display == kCSSValueTableColumnGroup || display == kCSSValueTableColumn) {
                child->InitBackgroundImage();
                const int32_t start = index;
                ApplyColProperties(child, index);
                if (display == kCSSValueTableColumnGroup && !child->IsHidden()) {
                    // The group's own columns override it from its first column on.
                    int32_t inner = start;
                    for (Node* col = child->GetFirstChild(); col; col = col->GetNextSibling())
                        if (Visible(col) && Display(col) == kCSSValueTableColumn) ApplyColProperties(col, inner);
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

void LayoutTable::ApplyColProperties(Node* node, int32_t& index) {
    const int32_t columns = mGrid.ColumnCount();
    long span = node->GetColSpan();
    if (span < 1) span = 1;
    if (Display(node) == kCSSValueTableColumnGroup && span == 1 && !node->GetAttribute(int16_t(kAttrSpan))) {
        long children = 0;
        for (Node* col = node->GetFirstChild(); col; col = col->GetNextSibling())
            if (col->IsElement() && Display(col) == kCSSValueTableColumn) ++children;
        span = std::max(1L, children);
    }
    const bool ltr = (mTableFlags & kLeftToRight) != 0;
    const bool isColElement = node->GetTag() == kTagCol || node->GetTag() == kTagColgroup;
    float lastValue = 0;
    uint32_t lastUnit = kTableUnitAuto;
    for (long k = 1; k <= span && index < columns; ++k, ++index) {
        TableColumn& column = mGrid.Column(ltr ? index : columns - 1 - index);
        column.node = node;
        if (!isColElement) continue;
        const LayoutProperties* style = StyleOf(node);
        if (style && style->IsSet(StyleBit::TextAlign)) column.textAlign = style->GetTextAlign();
        const MultiLengthValue* width =
            static_cast<NodeTableCol*>(node)->GetWidth(short(std::min<long>(k, std::numeric_limits<short>::max())));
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
        if (Visible(row) && Display(row) == kCSSValueTableRow) ++rows;
    for (Node* row = group->GetFirstChild(); row; row = row->GetNextSibling()) {
        if (!Visible(row) || Display(row) != kCSSValueTableRow) continue;
        InitArrayRow(row, rowIndex++, rows--);
    }
}

void LayoutTable::InitArrayRow(Node* rowNode, int32_t r, int32_t rowsLeftInGroup) {
    rowNode->InitBackgroundImage();
    if (r >= mGrid.RowCount()) return;
    const int32_t columns = mGrid.ColumnCount();
    const bool ltr = (mTableFlags & kLeftToRight) != 0;
    const bool fixed = (mTableFlags & kFixedLayout) != 0;
    TableRow& row = mGrid.Row(r);
    row.node = rowNode;
    Node* parent = rowNode->GetParent();
    row.groupDisplay = parent && IsRowGroup(Display(parent)) ? Display(parent) : int16_t(kCSSValueTableRow);
    if (const LayoutProperties* style = StyleOf(rowNode))
        ToTableUnit(LayoutObject::Of(rowNode), style->GetHeight(), row.heightValue, row.heightUnit);
    const int32_t rowsLeft = std::min(mGrid.RowCount() - r, rowsLeftInGroup);

    int32_t position = ltr ? 0 : columns - 1;
    for (Node* cell = rowNode->GetFirstChild(); cell; cell = cell->GetNextSibling()) {
        if (!Visible(cell) || Display(cell) != kCSSValueTableCell) continue;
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
                followed = Visible(next) && Display(next) == kCSSValueTableCell;
            colSpan = followed ? 1 : room;
        }
        const int32_t span = int32_t(std::clamp<long>(colSpan, 1, room));
        long rowSpanValue = cell->GetRowSpan();
        if (rowSpanValue >= kSpanToEnd) rowSpanValue = mGrid.RowCount();
        const int32_t rowSpan = int32_t(std::clamp<long>(rowSpanValue, 1, std::max(1, rowsLeft)));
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
        const int32_t leftmost = ltr ? position : position - span + 1;
        TableColumn& column = mGrid.Column(position);
        if (!(fixed && (r != 0 || column.widthUnit != kTableUnitAuto))) {
            if (span == 1) {
                TableWidths::SetIfGreater(column.widthValue, column.widthUnit, widthValue, widthUnit);
                // A percentage gives the cell's content width: its paddings and borders come on top.
                if (fixed && box && widthUnit == kTableUnitPercent && column.widthUnit == kTableUnitPercent)
                    column.percentEdges = CellEdges(box, false, !(mTableFlags & kCollapse));
            } else if (widthUnit == kTableUnitPercent && !(widthValue == 100 && span == columns)) {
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
        if (rowSpan == 1) TableWidths::SetIfGreater(row.heightValue, row.heightUnit, heightValue, heightUnit);
        const CSS2Unit autoUnit{0, kCSSUnitAuto};
        mGrid.PlaceCell(cell, leftmost, r, span, rowSpan, styleWidth ? *styleWidth : autoUnit,
                        styleHeight ? *styleHeight : autoUnit);
        position += ltr ? span : -span;
    }
}

void LayoutTable::VeryWideColumns() {
    if (Compatibility(mNode).mComW) return;
    for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
        TableColumn& column = mGrid.Column(c);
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
        if (child->IsElement() && Display(child) == kCSSValueTableCaption) {
            mCaption = child;
            break;
        }
    }
    if (!mCaption) return;
    mTableFlags |= kHasCaption;
    const LayoutProperties* style = StyleOf(mCaption);
    if (style && style->GetCaptionSide() == kCSSValueBottom)
        mTableFlags &= uint8_t(~kCaptionOnTop);
    else
        mTableFlags |= kCaptionOnTop;
}

void LayoutTable::InitCellProperties() {
    const bool collapse = (mTableFlags & kCollapse) != 0;
    for (int32_t r = 0; r < mGrid.RowCount(); ++r) {
        for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) {
            const TableSlot& slot = mGrid.Slot(c, r);
            if (!slot.IsOrigin()) continue;
            LayoutTableCell* box = CellBox(slot.cell);
            if (!box) continue;
            if (collapse) {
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
            for (Node* n = slot.cell; n && !(textAlign && vAlign);) {
                if (const LayoutProperties* style = StyleOf(n); style && n != mNode) {
                    if (!textAlign && style->IsSet(StyleBit::TextAlign)) textAlign = style->GetTextAlign();
                    if (!vAlign && style->IsSet(StyleBit::VAlign) && style->GetVAlign()->keyword)
                        vAlign = int16_t(style->GetVAlign()->keyword);
                }
                if (n == mNode) {
                    n = columnNode;
                    columnNode = nullptr;
                    continue;
                }
                const int16_t display = Display(n);
                if (display == kCSSValueTableColumn) {
                    Node* parent = n->GetParent();
                    n = parent && Display(parent) == kCSSValueTableColumnGroup ? parent : nullptr;
                    continue;
                }
                if (display == kCSSValueTableColumnGroup) break;
                Node* parent = n->GetParent();
                if (!parent) break;
                const int16_t up = Display(parent);
                if (parent == mNode || up == kCSSValueTableRow || IsRowGroup(up))
                    n = parent;
                else
                    break;
            }
            if (!textAlign)
                textAlign = slot.cell->GetTag() == kTagTh ? int16_t(kCSSValueCenter) : int16_t(kCSSValueLeft);
            if (!vAlign) vAlign = kCSSValueMiddle;
            box->SetCellTextAlign(textAlign);
            box->SetCellVAlign(vAlign);
            box->SetDrawBorders(!collapse);
            box->SetColIdx(c);
            box->SetRowIdx(r);
        }
    }
}

// ---- Collapsed borders ----

namespace {

// Whether the column group (or row group) holding index, of 0 .. last, has an edge on the
// start and end sides of that index: at the table's edges, and wherever the neighbouring
// index lies outside that group (in another group or in none). An index outside any group
// sees the edges of the table only.
template <typename GroupOf>
void GroupEdges(int32_t index, int32_t last, const GroupOf& groupOf, bool& start, bool& end) {
    Node* own = groupOf(index);
    start = index == 0 || (own && groupOf(index - 1) != own);
    end = index == last || (own && groupOf(index + 1) != own);
}

}  // namespace

void LayoutTable::OfferNode(int32_t column, int32_t row, Node* start, TableBorders::Side sides[4]) {
    const int32_t lastColumn = mGrid.ColumnCount() - 1;
    const int32_t lastRow = mGrid.RowCount() - 1;
    const TableSlot& slot = mGrid.Slot(column, row);
    Node* node = start ? start : (slot.cell ? slot.cell : mNode);
    const bool startsAtCell = Display(node) == kCSSValueTableCell;
    const auto groupOfColumn = [&](int32_t c) -> Node* {
        if (c < 0 || c > lastColumn) return nullptr;
        Node* n = mGrid.Column(c).node;
        if (n && Display(n) == kCSSValueTableColumn) n = n->GetParent();
        return n && Display(n) == kCSSValueTableColumnGroup ? n : nullptr;
    };
    const auto groupOfRow = [&](int32_t r) -> Node* {
        if (r < 0 || r > lastRow || !mGrid.Row(r).node) return nullptr;
        Node* n = mGrid.Row(r).node->GetParent();
        return n && IsRowGroup(Display(n)) ? n : nullptr;
    };
    // The column and its group come between a row (or row group) and the table.
    Node* columnNode = mGrid.Column(column).node;
    Node* columnGroup = groupOfColumn(column);
    if (columnGroup == columnNode) columnGroup = nullptr;
    // A node's borders on the sides where it competes, only on the slot's own edges of its
    // cell: left and top in the cell's first column and row, right and bottom in its last.
    const auto offer = [&](Node* n, bool competes[4], int rank) {
        competes[1] = competes[1] && slot.colMarker > 0;
        competes[3] = competes[3] && (slot.colMarker == 1 || slot.colMarker == -1);
        competes[0] = competes[0] && slot.rowMarker > 0;
        competes[2] = competes[2] && (slot.rowMarker == 1 || slot.rowMarker == -1);
        for (int side : {1, 3, 0, 2}) {
            if (!competes[side]) continue;
            int16_t style = 0;
            int32_t width = 0;
            const CSS2Color* color = nullptr;
            BorderOf(n, side, style, width, color);
            TableBorders::Offer(sides[side], style, width, color, rank);
        }
    };
    // The sides of a slot where a node of this display competes. Rows and row groups also
    // reach the table's left and right edges, columns and column groups its top and bottom
    // edges: a hidden border there hides the cells' borders as on their other sides.
    const auto sidesOf = [&](int16_t display, bool competes[4]) {
        switch (display) {
            case kCSSValueTable:
            case kCSSValueInlineTable:
                competes[1] = column == 0;
                competes[3] = column == lastColumn;
                competes[0] = row == 0;
                competes[2] = row == lastRow;
                break;
            case kCSSValueTableCell: competes[0] = competes[1] = competes[2] = competes[3] = true; break;
            case kCSSValueTableColumn:
                competes[1] = competes[3] = true;
                competes[0] = row == 0;
                competes[2] = row == lastRow;
                break;
            case kCSSValueTableColumnGroup:
                GroupEdges(column, lastColumn, groupOfColumn, competes[1], competes[3]);
                competes[0] = row == 0;
                competes[2] = row == lastRow;
                break;
            case kCSSValueTableRow:
                competes[0] = competes[2] = true;
                competes[1] = column == 0;
                competes[3] = column == lastColumn;
                break;
            case kCSSValueTableRowGroup:
            case kCSSValueTableHeaderGroup:
            case kCSSValueTableFooterGroup:
                GroupEdges(row, lastRow, groupOfRow, competes[0], competes[2]);
                competes[1] = column == 0;
                competes[3] = column == lastColumn;
                break;
            default: break;
        }
    };
    bool columnsOffered = false;
    while (node) {
        const int16_t display = Display(node);
        bool competes[4] = {false, false, false, false};  // top, left, bottom, right
        sidesOf(display, competes);
        offer(node, competes, TableBorders::OriginRank(display));
        if (IsTableDisplay(display) || display == kCSSValueTableColumn || display == kCSSValueTableColumnGroup) break;
        bool allHidden = true;
        for (int side = 0; side < 4; ++side) allHidden = allHidden && sides[side].style == kCSSValueHidden;
        if (allHidden) break;
        Node* parent = node->GetParent();
        if (parent && IsTableDisplay(Display(parent)) && !columnsOffered) {
            columnsOffered = true;
            // Column and column group before the table.
            Node* chain[2] = {columnNode, columnGroup};
            for (Node* n : chain) {
                if (!n) continue;
                const int16_t d = Display(n);
                const int r = TableBorders::OriginRank(d);
                bool c4[4] = {false, false, false, false};
                sidesOf(d, c4);
                offer(n, c4, r);
            }
        }
        node = parent;
    }
    if (startsAtCell) {
        for (int side = 0; side < 4; ++side) {
            if (sides[side].style == kCSSValueInset)
                sides[side].style = kCSSValueRidge;
            else if (sides[side].style == kCSSValueOutset)
                sides[side].style = kCSSValueGroove;
        }
    }
}

LayoutTable::SlotBorders LayoutTable::ResolveSlot(int32_t column, int32_t row, Node* cell) {
    SlotBorders result;
    if (column < 0 || row < 0 || column >= mGrid.ColumnCount() || row >= mGrid.RowCount()) return result;
    OfferNode(column, row, cell, result.side);
    // Each neighbour offers only its side facing this slot; its other sides are scratch,
    // preset to hidden so they never change.
    const auto neighbour = [&](int32_t c, int32_t r, int facing, int mine) {
        TableBorders::Side scratch[4];
        for (auto& side : scratch) side.style = kCSSValueHidden;
        scratch[facing] = result.side[mine];
        OfferNode(c, r, nullptr, scratch);
        result.side[mine] = scratch[facing];
    };
    if (column > 0) neighbour(column - 1, row, 3, 1);
    if (column < mGrid.ColumnCount() - 1) neighbour(column + 1, row, 1, 3);
    if (row > 0) neighbour(column, row - 1, 2, 0);
    if (row < mGrid.RowCount() - 1) neighbour(column, row + 1, 0, 2);
    return result;
}

void LayoutTable::CalcCollapsedBorders() {
    const int32_t columns = mGrid.ColumnCount();
    const int32_t lastRow = mGrid.RowCount() - 1;
    mHalfLeft = mHalfRight = mHalfTop = mHalfBottom = 0;
    for (int32_t c = 0; c < columns; ++c) {
        const SlotBorders first = ResolveSlot(c, 0, nullptr);
        if (c == 0) mHalfLeft = (first.side[1].width + 1) / 2;
        if (c == columns - 1) mHalfRight = first.side[3].width / 2;
        mHalfTop = std::max(mHalfTop, (first.side[0].width + 1) / 2);
        const SlotBorders last = lastRow > 0 ? ResolveSlot(c, lastRow, nullptr) : first;
        mHalfBottom = std::max(mHalfBottom, last.side[2].width / 2);
    }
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
    const int64_t outside = WidthTakesBorders() || specified <= 0 ? 0 : extra;
    *minimum = std::max<long>(*minimum, long(specified + outside));
    *maximum = std::max<long>(*maximum, long(specified + outside));
    if (!BuildGrid()) return;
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
        if (mTableFlags & kFixedLayout) {
            int32_t content = std::max(0, ContentWidth() - halves);
            TableWidths::FixedLayout(mGrid, content, mSpacingH, pass.size.minWidth);
            SetContentWidth(content + halves);
        } else {
            AutomaticLayout(std::max(0, ContentWidth() - halves));
            int64_t total = int64_t(mSpacingH) * (mGrid.ColumnCount() + 1) + halves;
            for (int32_t c = 0; c < mGrid.ColumnCount(); ++c) total += mGrid.Column(c).width;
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

// ---- Cells ----

void LayoutTableColumn::Layout(bool) {
    if (IsLayouted()) return;
    const LayoutObject* parent = Of(mNode->GetParent());
    if (parent && !parent->IsTable() && !parent->IsTableColumn()) {
        // A column outside a table (a stray display, generated content) shows nothing, but
        // the blocks after it are placed below it: it stands where the flow is, with the
        // margins before it handed on to the next block.
        Pass pass;
        pass.cb = mNode->GetContainingBlock(nullptr);
        if (const LayoutObject* cbBox = Of(pass.cb); cbBox && pass.cb != mNode) {
            pass.cbLeft = cbBox->GetContentLeft();
            pass.cbTop = cbBox->GetContentTop();
        }
        FindPreviousInFlow(pass);
        ResetMarginMaxima();
        int32_t top = pass.cbTop;
        if (const LayoutObject* previous = Of(pass.previous)) {
            top = previous->GetBottom() - previous->GetMarginBottom();
            SetMarginBottomMaxPositive(previous->GetMarginBottomMaxPositive());
            SetMarginBottomMaxNegative(previous->GetMarginBottomMaxNegative());
        }
        SetLeft(pass.cbLeft);
        SetTop(top);
    }
    SetFlag(kLayouted, true);
}

LayoutTableCell::LayoutTableCell(Node* node) : LayoutBlock(node) {
    const int16_t tag = node ? node->GetTag() : int16_t(0);
    mTextAlign = tag == 0 ? int16_t(0) : tag == kTagTh ? int16_t(kCSSValueCenter) : int16_t(kCSSValueLeft);
    mVAlign = kCSSValueMiddle;
}

bool LayoutTableCell::ShowEmptyCells() {
    if (IsTableCaption()) return true;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        LayoutObject* box = Of(child);
        if (child->IsElement() && box && box->IsBlock() && !box->IsInline() && !child->IsInlineContainer()) return true;
    }
    if (GetMinContentHeight() != 0) return true;
    for (Node* n = mNode->GetParent(); n; n = n->GetParent()) {
        if (IsTableDisplay(Display(n))) {
            const LayoutProperties* style = StyleOf(n);
            return !style || style->GetShowEmptyCells();
        }
    }
    return true;
}

void LayoutTableCell::GetMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (mNode->IsHidden()) return;
    const LayoutProperties* style = StyleOf(mNode);
    // Collapsed borders are the shares the table resolved, never the cell's own as well.
    const int64_t extra =
        int64_t(mDrawBorders ? GetMBP(false) : CellEdges(this, false, false)) + mCollapsed[1] + mCollapsed[3];
    int64_t w = mGivenWidth;
    const CSS2Unit* width = style ? style->GetWidth() : nullptr;
    bool hasWidth = width && width->unit != kCSSUnitAuto;
    if (mNode->IsReplaced() && !hasWidth) {
        long intrinsicWidth = 0;
        long intrinsicHeight = 0;
        mNode->GetIntrinsicDimensions(intrinsicWidth, intrinsicHeight, false);
        w = intrinsicWidth;
    }
    if (w < 0) {
        w = -w;
        if (hasWidth) w = width->unit == kCSSUnitPercent ? 0 : GetPixels(width, 0);
    }
    int64_t limit = 0;
    if (w >= 1) {
        *minimum = std::max<long>(*minimum, long(w));
        *maximum = std::max<long>(*maximum, long(w));
    } else if (hasWidth && width->unit != kCSSUnitPercent) {
        limit = GetPixels(width, 0);
    }
    long cmin = -1;
    long cmax = -1;
    long floatSum = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        child->GetMinMaxWidth(cmin, cmax, flag);
        const LayoutObject* box = Of(child);
        if (box && box->IsFloating()) floatSum += cmax;
    }
    if (floatSum > 0) cmax = std::max(cmax, floatSum);
    if (limit != 0) cmax = long(std::min<int64_t>(cmax, std::max<int64_t>(limit, cmin)));
    // An empty cell (no measure: -1) is as wide as its edges.
    *minimum = std::max<long>(*minimum, long(std::max(0L, cmin) + extra));
    *maximum = std::max<long>(*maximum, long(std::max(0L, cmax) + extra));
}

// The first line's baseline, measured from the cell's own top (line positions are page
// positions).
long LayoutTableCell::GetTopToBaseline(bool) {
    int32_t y = 0;
    return LineBaseline(true, y) ? y - GetTop() : 0;
}

void LayoutTableCell::Layout(bool childrenOnly) {
    if (IsLayouted() || mNode->IsHidden()) return;
    mNode->InitBackgroundImage();
    LayoutProperties* style = mNode->GetLayoutProperties();
    const bool textAlignSet = style && style->IsSet(StyleBit::TextAlign);
    const bool vAlignSet = style && style->IsSet(StyleBit::VAlign);
    const int16_t savedTextAlign = style ? style->GetTextAlign() : int16_t(0);
    const CSS2Length savedVAlign = style ? *style->GetVAlign() : CSS2Length{};
    // The alignment the cell takes from its row or column is set on it only where it reads
    // another already: each change of an inherited property makes every element read its
    // inherited properties anew, a walk up the tree for each.
    const bool imposeTextAlign = style && mTextAlign && mTextAlign != savedTextAlign;
    if (!childrenOnly) {
        SetLeft(mGivenX);
        SetTop(mGivenY);
        if (imposeTextAlign) style->SetTextAlign(mTextAlign);
        if (style && mVAlign) {
            const CSS2Length keyword{mVAlign, 0, kCSSUnitNumber};
            style->SetVAlign(&keyword);
        }
        int64_t w = mGivenWidth;
        const CSS2Unit* width = style ? style->GetWidth() : nullptr;
        if (w < 0) {
            w = -w;
            if (width && width->unit != kCSSUnitAuto) w = GetPixels(width, Saturate(w));
        }
        int32_t h = mGivenHeight;
        const CSS2Unit* height = style ? style->GetHeight() : nullptr;
        if (mNode->IsReplaced() && !(height && height->unit != kCSSUnitAuto)) {
            long intrinsicWidth = 0;
            long intrinsicHeight = 0;
            mNode->GetIntrinsicDimensions(intrinsicWidth, intrinsicHeight, false);
            h = Saturate(intrinsicHeight);
        }
        if (IsTableCaption()) {
            if (height && height->unit != kCSSUnitAuto && height->unit != kCSSUnitPercent) h = GetPixels(height, 0);
        } else if (h < 1) {
            const CSS2Unit* found = nullptr;
            Node* table = nullptr;
            for (Node* n = mNode; n; n = n->GetParent()) {
                if (!found) {
                    const LayoutProperties* s = StyleOf(n);
                    const CSS2Unit* value = s ? s->GetHeight() : nullptr;
                    if (value && value->unit != kCSSUnitAuto) found = value;
                }
                if (n != mNode && IsTableDisplay(Display(n))) {
                    table = n;
                    break;
                }
            }
            if (found && table) {
                const LayoutObject* tableBox = Of(table);
                h = GetPixels(found, tableBox ? tableBox->ContentHeight() : 0);
            }
        }
        CalcBorderPadding(Saturate(w));
        if (!mDrawBorders) {
            SetBorderTop(0);
            SetBorderLeft(0);
            SetBorderBottom(0);
            SetBorderRight(0);
        }
        SetPaddingTop(GetPaddingTop() + mCollapsed[0]);
        SetPaddingLeft(GetPaddingLeft() + mCollapsed[1]);
        SetPaddingBottom(GetPaddingBottom() + mCollapsed[2]);
        SetPaddingRight(GetPaddingRight() + mCollapsed[3]);
        const int64_t edges = GetBorderLeft() + GetBorderRight() + GetPaddingLeft() + GetPaddingRight();
        SetContentWidth(Saturate(std::max<int64_t>(0, w - edges)));
        SetContentHeight(std::max(0, h));
        SetFlag(kFixedWidth, true);
        SetFlag(kFixedHeight, IsTableCaption() && h >= 0);
        CalcRelativePosition(Saturate(w), 0);
    }
    // The children as a block's, in the box the table gave.
    LayoutBlock::Layout(true);
    if (!childrenOnly && !HasFixedHeight()) {
        int32_t height = 0;
        if (mNode->IsInlineContainer()) {
            if (TextLayoutObject* text = GetTextLayout(0)) height = text->GetContentHeight(true);
        } else {
            Node* first = mNode->GetFirstChildNonPosOrFloatElementNode();
            Node* last = mNode->GetLastChildNonPosOrFloatElementNode();
            if (first && last && first != last) {
                const LayoutProperties* lastStyle = StyleOf(last);
                if (!lastStyle || lastStyle->GetClear() == kCSSValueNone) {
                    while (last != first) {
                        const LayoutObject* box = Of(last);
                        if (box && (box->ContentHeight() || box->GetPaddingTop() || box->GetPaddingBottom() ||
                                    box->GetBorderTop() || box->GetBorderBottom()))
                            break;
                        Node* before = last->GetPrevNonPosOrFloatElementNode(true);
                        if (!before) break;
                        last = before;
                    }
                }
            }
            if (const LayoutObject* box = Of(last)) {
                height = box->GetBottom() - GetContentTop() + box->GetMarginBottomMaxNegative();
            } else if (mNode->IsReplaced()) {
                height = ContentHeight();
            }
        }
        SetContentHeight(std::max(0, height));
        LayoutDocument* document = LayoutDocument::Of(mNode);
        if (document && mNode->HasFlag(Node::kFlagHasFloats)) {
            const int32_t bottom = document->GetFloatRegistry().Clearance(GetContentBottom(), mNode, false, true);
            if (bottom > GetContentBottom()) SetContentHeight(bottom - GetContentTop());
        }
        InitScrollbars();
    }
    if (style && !childrenOnly) {
        if (imposeTextAlign && textAlignSet)
            style->SetTextAlign(savedTextAlign);
        else if (imposeTextAlign)
            style->Unset(StyleBit::TextAlign);
        if (vAlignSet)
            style->SetVAlign(&savedVAlign);
        else
            style->Unset(StyleBit::VAlign);
    }
    SetFlag(kLayouted, true);
}

// ---- Collapsed borders as pieces to draw ----

namespace {

bool SameColor(const CSS2Color& a, const CSS2Color& b) {
    if (a.keyword != b.keyword) return false;
    return a.keyword == kCSSValueTransparent || (a.red == b.red && a.green == b.green && a.blue == b.blue);
}

// The resolved borders of every slot, worked out once for all the lines that read them.
class ResolvedGrid {
public:
    explicit ResolvedGrid(LayoutTable& table) : mTable(table) {}
    const LayoutTable::SlotBorders& At(int32_t c, int32_t r) {
        const size_t index = size_t(r) * size_t(mTable.GetColumnCount()) + size_t(c);
        if (mSlots.empty()) {
            mSlots.resize(size_t(mTable.GetColumnCount()) * size_t(mTable.GetRowCount()));
            mKnown.assign(mSlots.size(), false);
        }
        if (!mKnown[index]) {
            mSlots[index] = mTable.ResolveSlot(c, r, nullptr);
            mKnown[index] = true;
        }
        return mSlots[index];
    }

private:
    LayoutTable& mTable;
    std::vector<LayoutTable::SlotBorders> mSlots;
    std::vector<bool> mKnown;
};

enum { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

struct Run {
    int32_t start = 0;
    TableBorders::Side side;
};

struct Pieces {
    std::vector<TableBorderSection> list;
    void Add(const TableBorders::Side& side, int32_t y1, int32_t x1, int32_t y2, int32_t x2) {
        // A piece without width or style draws nothing.
        if (side.width <= 0 || side.style == 0 || side.style == kCSSValueNone || side.style == kCSSValueHidden) return;
        TableBorderSection piece;
        piece.color = side.color;
        piece.y1 = y1;
        piece.x1 = x1;
        piece.y2 = y2;
        piece.x2 = x2;
        piece.width = side.width;
        piece.style = side.style;
        piece.priority = side.priority;
        list.push_back(piece);
    }
};

// How far a piece runs on at a joint: by the crossing border's width when it has the same
// style and colour, or by that of the border beyond the joint that continues it.
int32_t HorizontalEnding(ResolvedGrid& grid, int32_t rows, int32_t col, int32_t row, int32_t width, int16_t style,
                         int16_t crossStyle, const CSS2Color& color, const CSS2Color& crossColor, bool atStart) {
    const int32_t e = style == crossStyle && SameColor(color, crossColor) ? width : 0;
    if (row >= rows - 1) return e;
    const TableBorders::Side& below = grid.At(col, row + 1).side[atStart ? kLeft : kRight];
    return below.style == style && SameColor(below.color, color) ? std::max(e, below.width) : e;
}

int32_t VerticalEnding(ResolvedGrid& grid, int32_t columns, int32_t col, int32_t row, int32_t width, int16_t style,
                       int16_t crossStyle, const CSS2Color& color, const CSS2Color& crossColor, bool atStart) {
    const int32_t e = style == crossStyle && SameColor(color, crossColor) ? width : 0;
    if (col >= columns - 1) return e;
    const TableBorders::Side& beside = grid.At(col + 1, row).side[atStart ? kTop : kBottom];
    return beside.style == style && SameColor(beside.color, color) ? std::max(e, beside.width) : e;
}

void RowLine(LayoutTable& table, ResolvedGrid& grid, Pieces& pieces, int32_t row, int32_t y, int32_t x) {
    const int32_t columns = table.GetColumnCount();
    const int32_t rows = table.GetRowCount();
    const int32_t lineY = row < 0 ? y : y + table.GetRowHeight(row);
    const int32_t slotRow = row < 0 ? 0 : row;
    const int which = row < 0 ? kTop : kBottom;
    Run run;
    run.start = x;
    run.side.priority = -1;
    int32_t xc = x;
    const auto close = [&](int32_t end) {
        pieces.Add(run.side, lineY - (run.side.width + 1) / 2, run.start, lineY - (run.side.width + 1) / 2, end);
    };
    for (int32_t c = 0; c < columns; ++c) {
        const LayoutTable::SlotBorders& slot = grid.At(c, slotRow);
        const TableBorders::Side& border = slot.side[which];
        const TableBorders::Side& cross = slot.side[kLeft];
        if (!(border.priority == run.side.priority && SameColor(border.color, run.side.color))) {
            if (c > 0) {
                const int32_t e = HorizontalEnding(grid, rows, c, row, run.side.width, run.side.style, cross.style,
                                                   run.side.color, cross.color, true);
                close(xc + e / 2 - 1);
            }
            const int32_t s = HorizontalEnding(grid, rows, c, row, cross.width, border.style, cross.style, border.color,
                                               cross.color, true);
            run.start = s > 0 ? xc - (s + (c >= 1 ? 1 : 0)) / 2 : xc;
            run.side = border;
        }
        xc += table.GetColWidth(c);
    }
    const TableBorders::Side& lastRight = grid.At(columns - 1, slotRow).side[kRight];
    const int32_t e = HorizontalEnding(grid, rows, columns - 1, row, run.side.width, run.side.style, lastRight.style,
                                       run.side.color, lastRight.color, false);
    close(xc + e / 2 - 1);
}

void ColumnLine(LayoutTable& table, ResolvedGrid& grid, Pieces& pieces, int32_t col, int32_t y, int32_t x) {
    const int32_t columns = table.GetColumnCount();
    const int32_t rows = table.GetRowCount();
    const int32_t lineX = col < 0 ? x : x + table.GetColWidth(col);
    const int32_t slotColumn = col < 0 ? 0 : col;
    const int which = col < 0 ? kLeft : kRight;
    Run run;
    run.start = y;
    run.side.priority = -1;
    int32_t yr = y;
    for (int32_t r = 0; r < rows; ++r) {
        const LayoutTable::SlotBorders& slot = grid.At(slotColumn, r);
        const TableBorders::Side& border = slot.side[which];
        const TableBorders::Side& cross = slot.side[kTop];
        if (!(border.priority == run.side.priority && SameColor(border.color, run.side.color))) {
            if (r > 0) {
                const int32_t e = VerticalEnding(grid, columns, col, r, run.side.width, run.side.style, cross.style,
                                                 run.side.color, cross.color, true);
                const int32_t lx = lineX - (run.side.width + 1) / 2;
                pieces.Add(run.side, run.start, lx, yr + e / 2 - 1, lx);
            }
            const int32_t s = VerticalEnding(grid, columns, col, r, cross.width, border.style, cross.style,
                                             border.color, cross.color, true);
            run.start = s > 0 ? yr - (s + 1) / 2 : yr;
            run.side = border;
        }
        yr += table.GetRowHeight(r);
    }
    const TableBorders::Side& lastBottom = grid.At(slotColumn, rows - 1).side[kBottom];
    const int32_t e = VerticalEnding(grid, columns, col, rows - 1, run.side.width, run.side.style, lastBottom.style,
                                     run.side.color, lastBottom.color, false);
    // The table's left line keeps its larger half outside the grid, in the table's box.
    const int32_t columnWidth = col < 0 ? 1 : table.GetColWidth(col);
    const int32_t lx = lineX - (run.side.width + (columnWidth >= 1 ? 1 : 0)) / 2;
    pieces.Add(run.side, run.start, lx, yr + e / 2 - 1, lx);
}

}  // namespace

std::vector<TableBorderSection> TableBorderSections(LayoutTable& table, int32_t left, int32_t top) {
    Pieces pieces;
    if (!table.IsCollapsing() || table.GetColumnCount() <= 0 || table.GetRowCount() <= 0) return pieces.list;
    ResolvedGrid grid(table);
    // The grid lines, inside the table's box by its outer half borders.
    left += table.GetHalfBorderLeft();
    int32_t y = top + table.GetHalfBorderTop();
    RowLine(table, grid, pieces, -1, y, left);
    for (int32_t r = 0; r < table.GetRowCount(); ++r) {
        RowLine(table, grid, pieces, r, y, left);
        y += table.GetRowHeight(r);
    }
    int32_t x = left;
    y = top + table.GetHalfBorderTop();
    ColumnLine(table, grid, pieces, -1, y, x);
    for (int32_t c = 0; c < table.GetColumnCount(); ++c) {
        ColumnLine(table, grid, pieces, c, y, x);
        x += table.GetColWidth(c);
    }
    // Drawing order: by priority, higher over lower; among equals the later piece first.
    std::vector<size_t> order(pieces.list.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pieces.list[a].priority != pieces.list[b].priority)
            return pieces.list[a].priority < pieces.list[b].priority;
        return a > b;
    });
    std::vector<TableBorderSection> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(pieces.list[i]);
    return sorted;
}
