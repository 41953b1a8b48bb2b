// Collapsed borders: the border that wins each side of every slot, and the winners as merged
// line sections for painting.

#include "document/layout/LayoutTable.h"

#include "document/layout/LayoutTableNodes.h"

#include <algorithm>

using namespace TableNodes;

namespace {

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

}  // namespace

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
    const bool startsAtCell = DisplayOf(node) == kCSSValueTableCell;
    const auto groupOfColumn = [&](int32_t c) -> Node* {
        if (c < 0 || c > lastColumn) return nullptr;
        Node* n = mGrid.Column(c).node;
        if (n && DisplayOf(n) == kCSSValueTableColumn) n = n->GetParent();
        return n && DisplayOf(n) == kCSSValueTableColumnGroup ? n : nullptr;
    };
    const auto groupOfRow = [&](int32_t r) -> Node* {
        if (r < 0 || r > lastRow || !mGrid.Row(r).node) return nullptr;
        Node* n = mGrid.Row(r).node->GetParent();
        return n && IsRowGroup(DisplayOf(n)) ? n : nullptr;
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
        const int16_t display = DisplayOf(node);
        bool competes[4] = {false, false, false, false};  // top, left, bottom, right
        sidesOf(display, competes);
        offer(node, competes, TableBorders::OriginRank(display));
        if (IsTableDisplay(display) || display == kCSSValueTableColumn || display == kCSSValueTableColumnGroup) break;
        bool allHidden = true;
        for (int side = 0; side < 4; ++side) allHidden = allHidden && sides[side].style == kCSSValueHidden;
        if (allHidden) break;
        Node* parent = node->GetParent();
        if (parent && IsTableDisplay(DisplayOf(parent)) && !columnsOffered) {
            columnsOffered = true;
            // Column and column group before the table.
            Node* chain[2] = {columnNode, columnGroup};
            for (Node* n : chain) {
                if (!n) continue;
                const int16_t d = DisplayOf(n);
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
