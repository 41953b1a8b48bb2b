#pragma once

// The table boxes: tables, row groups, rows, columns, cells and captions. Table parts are
// recognised by their computed display, never by tag.
//
// A table rebuilds its grid (TableGrid) from the node tree on every layout and every
// intrinsic-width query, fixes the column widths (fixed or automatic table layout), lays out
// its caption and cells in the boxes it gives them, sets the row heights from the cells and
// the rows' and its own heights, aligns the cells vertically and places them. Rows, row
// groups and columns are helper boxes: they hold no content and measure nothing. In the
// collapsing border model the table resolves, for every slot, the border that wins on each
// side among the cell, its row, row group, column, column group, the table and the
// neighbouring cells; cells keep half of each as extra padding and painting draws the
// winners as merged line sections (TableBorderSections).
//
// Floating, absolutely positioned and inline tables are placed by layout parts not built
// yet: laying one out refuses clearly.

#include "document/layout/LayoutBlock.h"
#include "document/layout/TableGrid.h"

#include <vector>

class LayoutTable : public LayoutBlock {
public:
    // Table flag bits.
    enum : uint8_t {
        kFixedLayout = 0x01,
        kCollapse = 0x02,
        kShowEmptyCells = 0x04,
        kCaptionOnTop = 0x08,
        kHasCaption = 0x10,
        kLeftToRight = 0x20,
        kNarrowBelowMinimum = 0x40,  // columns may shrink to their cell minimums
    };

    explicit LayoutTable(Node* node);
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTable); }
    bool IsTable() const override { return true; }
    void Layout(bool childrenOnly) override;
    void GetMinMaxWidth(long* minimum, long* maximum, bool flag) override;
    // 1 when the width property counts the borders and padding (an HTML table), else 0.
    int32_t WidthTakesBorders() const;
    int32_t GetMinContentWidth(bool noFloats, bool overflowToo) override;
    long GetTopToBaseline(bool first) override;

    // Lays one cell out again and redoes the row heights and placement.
    void LayoutCell(Node* cell, bool childrenOnly);

    // ---- What painting and hit testing read ----
    uint8_t GetTableFlags() const { return mTableFlags; }
    bool IsCollapsing() const { return (mTableFlags & kCollapse) != 0; }
    bool ShowEmptyCells() const { return (mTableFlags & kShowEmptyCells) != 0; }
    int32_t GetCaptionHeight() const { return mCaptionHeight; }
    int32_t GetColumnCount() const { return mGrid.ColumnCount(); }
    int32_t GetRowCount() const { return mGrid.RowCount(); }
    int32_t GetRowHeight(int32_t row) const;
    Node* GetRow(int32_t row) const;
    int32_t GetColWidth(int32_t column) const;
    Node* GetColNode(int32_t column) const;
    int32_t GetHorizontalSpacing() const { return mSpacingH; }
    int32_t GetVerticalSpacing() const { return mSpacingV; }
    // The collapsed outer half borders: left, right, top, bottom.
    int32_t GetHalfBorderLeft() const { return mHalfLeft; }
    int32_t GetHalfBorderRight() const { return mHalfRight; }
    int32_t GetHalfBorderTop() const { return mHalfTop; }
    int32_t GetHalfBorderBottom() const { return mHalfBottom; }
    // The rows a vertical band [top, bottom) crosses, widened upwards to the first row of any
    // cell reaching into it; false when none.
    bool GetRowsHit(int32_t top, int32_t bottom, int32_t& first, int32_t& last) const;
    const TableGrid& Grid() const { return mGrid; }

    // The resolved collapsed borders of slot (column, row), top, left, bottom, right.
    struct SlotBorders {
        TableBorders::Side side[4];  // top, left, bottom, right
    };
    SlotBorders ResolveSlot(int32_t column, int32_t row, Node* cell);

private:
    // The passes of Layout, in the order it runs them.
    struct TablePass;
    // The containing block, borders, padding, margins and a first width from the style.
    void CalcTableGeometry(TablePass& pass);
    // Places the table by its kind, in the flow beside the floats; true when a positioned
    // table must wait for its containing block's height.
    bool PlaceTable(TablePass& pass);
    // The column widths and the table's width from them, the caption laid out at that width
    // (above the rows when it goes on top); the top of the first row.
    int32_t SizeColumnsAndCaption(const TablePass& pass);
    // The row heights (shared out of a definite table height), the cells laid out and
    // aligned in them; the bottom of the table's border box.
    int32_t LayoutRows(const TablePass& pass, int32_t y);
    // A caption below the rows goes under the table's bottom; the new bottom.
    int32_t PlaceBottomCaption(const TablePass& pass, int32_t end);
    // Auto margins in the flow share the room the table's width leaves; the content moves
    // with the left margin.
    void CalcHorizontalMargins(const TablePass& pass);
    // The caption again at its final place and at the table's final width.
    void RelayoutCaption(const TablePass& pass, int32_t end);
    // Rows, row groups and columns are placed by the table and need no layout of their own.
    void MarkRowsAndColumnsLaidOut();

    bool BuildGrid();
    void CountColsAndRows(int32_t& columns, int32_t& rows, bool& sawColumns, Node*& header, Node*& footer);
    void ApplyColumns();
    void ApplyColProperties(Node* col, int32_t& index);
    void InitRowGroup(Node* group, int32_t& rowIndex);
    void InitArrayRow(Node* row, int32_t rowIndex, int32_t rowsLeftInGroup);
    void CalcCollapsedBorders();
    // Adds the cells' collapsed half borders to the column widths and row heights their
    // widths and heights gave.
    void CollapsedBordersInSizes();
    void InitCellProperties();
    void FindCaption();
    void VeryWideColumns();
    void MeasureCells();
    void AutomaticLayout(int32_t contentWidth);
    void ReadTableStyle(bool forMinMax);

    void LayoutCells(int32_t y);
    // A table of fixed height with percentage rows: each row without a height of its own is
    // first raised to the pixel heights its cells' replaced children ask for, so that the
    // percentages share only the room those rows leave.
    void RaiseAutoRowsToReplacedContent(std::vector<TableRow>& rows) const;
    void CalcCellHeights();
    int32_t AlignCells(int32_t y);
    void LayoutCaption(int32_t y, int32_t width);
    int32_t CellsLeft() const;

    // Offers the borders of a node and its ancestors to the sides of a slot.
    void OfferNode(int32_t column, int32_t row, Node* node, TableBorders::Side sides[4]);

    TableGrid mGrid;
    Node* mCaption = nullptr;
    int32_t mCaptionHeight = 0;
    int32_t mHalfLeft = 0;
    int32_t mHalfRight = 0;
    int32_t mHalfTop = 0;
    int32_t mHalfBottom = 0;
    int32_t mSpacingH = 0;
    int32_t mSpacingV = 0;
    uint8_t mTableFlags = 0;
    bool mSpanningCells = false;
    bool mSawColumns = false;
    Node* mHeader = nullptr;
    Node* mFooter = nullptr;
};

class LayoutTableRow : public LayoutBlock {
public:
    explicit LayoutTableRow(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableRow); }
    bool IsTableRow() const override { return true; }
    bool IsHelperNode() const override { return true; }
    // Placed by their table; they measure nothing.
    void Layout(bool) override { SetFlag(kLayouted, true); }
    void GetMinMaxWidth(long*, long*, bool) override {}
    int32_t GetMinContentWidth(bool, bool) override { return 0; }
    int32_t ContentWidth() const override { return 0; }
    int32_t ContentHeight() const override { return 0; }
};

class LayoutTableRowGroup : public LayoutTableRow {
public:
    explicit LayoutTableRowGroup(Node* node) : LayoutTableRow(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableRowGroup); }
    bool IsTableRow() const override { return false; }
    bool IsTableRowGroup() const override { return true; }
};

class LayoutTableColumn : public LayoutBlock {
public:
    explicit LayoutTableColumn(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableColumn); }
    bool IsTableColumn() const override { return true; }
    bool IsHelperNode() const override { return true; }
    // Placed by its table; outside a table it takes no room where the flow stands.
    void Layout(bool) override;
    void GetMinMaxWidth(long*, long*, bool) override {}
    int32_t GetMinContentWidth(bool, bool) override { return 0; }
};

class LayoutTableCell : public LayoutBlock {
public:
    explicit LayoutTableCell(Node* node);
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableCell); }
    bool IsTableCell() const override { return true; }
    void Layout(bool childrenOnly) override;
    void GetMinMaxWidth(long* minimum, long* maximum, bool flag) override;
    long GetTopToBaseline(bool first) override;
    // Cells have no margins.
    int32_t GetMarginTop() const override { return 0; }
    int32_t GetMarginLeft() const override { return 0; }
    int32_t GetMarginBottom() const override { return 0; }
    int32_t GetMarginRight() const override { return 0; }
    int32_t GetMarginInitLeft() const override { return 0; }
    int32_t GetMarginInitRight() const override { return 0; }
    int32_t GetMarginTopMaxPositive() const override { return 0; }
    int32_t GetMarginTopMaxNegative() const override { return 0; }
    int32_t GetMarginBottomMaxPositive() const override { return 0; }
    int32_t GetMarginBottomMaxNegative() const override { return 0; }

    // Whether painting draws the cell's background and borders when it is empty.
    virtual bool ShowEmptyCells();

    void SetCellTextAlign(int16_t align) { mTextAlign = align; }
    void SetCellVAlign(int16_t align) { mVAlign = align; }
    void SetCellLocation(int32_t x, int32_t y) {
        mGivenX = x;
        mGivenY = y;
    }
    // A negative width gives the room against which the cell's own style width resolves.
    void SetCellWidth(int32_t width) { mGivenWidth = width; }
    void SetCellHeight(int32_t height) { mGivenHeight = height; }
    void SetDrawBorders(bool draw) { mDrawBorders = draw; }
    void SetColIdx(int32_t column) { mColumn = column; }
    void SetRowIdx(int32_t row) { mRow = row; }
    void SetCellBorder(int32_t top, int32_t left, int32_t bottom, int32_t right) {
        mCollapsed[0] = top;
        mCollapsed[1] = left;
        mCollapsed[2] = bottom;
        mCollapsed[3] = right;
    }
    bool GetDrawBorders() const { return mDrawBorders; }
    // The width the table gave (negative: the room for the cell's own width).
    int32_t GetCellWidth() const { return mGivenWidth; }
    int32_t GetColIdx() const { return mColumn; }
    int32_t GetRowIdx() const { return mRow; }
    int16_t GetCellTextAlign() const { return mTextAlign; }
    int16_t GetCellVAlign() const { return mVAlign; }
    // The collapsed border share of a side: 0 top, 1 left, 2 bottom, 3 right.
    int32_t GetCollapsedBorder(int side) const { return mCollapsed[side]; }

private:
    int16_t mTextAlign = 0;
    int16_t mVAlign = 0;
    int32_t mGivenX = 0;
    int32_t mGivenY = 0;
    int32_t mGivenWidth = 0;
    int32_t mGivenHeight = -1;
    int32_t mCollapsed[4] = {0, 0, 0, 0};
    int32_t mRow = 0;
    int32_t mColumn = 0;
    bool mDrawBorders = true;
};

class LayoutTableCaption : public LayoutTableCell {
public:
    explicit LayoutTableCaption(Node* node) : LayoutTableCell(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableCaption); }
    bool IsTableCell() const override { return false; }
    bool IsTableCaption() const override { return true; }
    bool ShowEmptyCells() override { return true; }
};

// One straight piece of collapsed border to draw: horizontal pieces have y1 = y2, vertical
// ones x1 = x2; document pixels.
struct TableBorderSection {
    CSS2Color color;
    int32_t y1 = 0;
    int32_t x1 = 0;
    int32_t y2 = 0;
    int32_t x2 = 0;
    int32_t width = 0;
    int16_t style = 0;
    int32_t priority = 0;
};

// The collapsed borders of a laid-out table as the pieces painting draws, in drawing order
// (ascending priority; among equal priorities the later piece first): runs of equal
// priority and colour along each grid line merge into one piece, and pieces run on over a
// joint where the crossing border has the same style and colour. left and top are the
// document position of the table's border box (below a caption on top).
std::vector<TableBorderSection> TableBorderSections(LayoutTable& table, int32_t left, int32_t top);
