#pragma once

// TableGrid: the grid a table box rebuilds from its node tree on every layout and every
// intrinsic-width query: one record per column, one per row and one slot per (row, column),
// kept row-major. The column-width passes, the row-height passes and the collapsed-border
// offering below work on the grid alone (plain numbers and style values), so they can be run
// and checked without a node tree; LayoutTable fills the grid and carries out what they
// decide.
//
// Indexes, spans, span markers and counts are 32-bit: a table may have any number of rows
// the memory holds.
//
// A cell covers a rectangle of slots, all holding its node. Column marker: +span in the
// cell's leftmost column, elsewhere minus the number of columns from the slot to the cell's
// right edge (inclusive), so the rightmost column of a wide cell holds -1. Row marker
// likewise by rows. The top-left slot (both markers positive) is the cell's origin; an empty
// slot has markers 0 and no cell.

#include "document/values/CSS2Values.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Node;

// Column width units (and row height units, which use none, percent and pixels).
enum : uint32_t { kTableUnitAuto = 0, kTableUnitPercent = 1, kTableUnitPixels = 3, kTableUnitRelative = 4 };

struct TableColumn {
    float widthValue = 0;
    uint32_t widthUnit = kTableUnitAuto;
    int32_t cellMinimum = -1;  // largest minimum of the single-column cells; -1 when none gave one
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t width = 0;  // the final width
    int32_t percentEdges =
        0;  // fixed layout: paddings and borders of the first-row cell whose percentage gives the width
    int32_t baselineScratch = 0;  // per-row work value of the vertical alignment
    int16_t textAlign = 0;
    Node* node = nullptr;  // the col or colgroup that describes the column
};

struct TableRow {
    float heightValue = 0;
    uint32_t heightUnit = kTableUnitAuto;
    int32_t height = 0;
    int16_t groupDisplay = 0;  // display keyword of the row's group, or table-row
    Node* node = nullptr;
    int32_t spanBack = 0;  // how many rows above a cell reaching into this one starts at most
    bool spanningCells = false;
};

struct TableSlot {
    CSS2Unit width{0, kCSSUnitAuto};   // the cell's style width as given
    CSS2Unit height{0, kCSSUnitAuto};  // the cell's style height as given
    int32_t minimum = -1;              // measured minimum width of the cell (origin slot)
    int32_t maximum = -1;
    int32_t cellHeight = 0;  // total height of the laid-out cell (origin slot)
    int32_t colMarker = 0;
    int32_t rowMarker = 0;
    Node* cell = nullptr;

    bool IsOrigin() const { return cell && colMarker >= 1 && rowMarker >= 1; }
};

class TableGrid {
public:
    // Drops the grid; Resize then makes columns × rows zeroed records (false when the sizes
    // are not positive or the memory cannot be had: the grid stays empty).
    void Clear();
    bool Resize(int32_t columns, int32_t rows);
    bool Empty() const { return mColumnCount <= 0 || mRowCount <= 0; }

    int32_t ColumnCount() const { return mColumnCount; }
    int32_t RowCount() const { return mRowCount; }
    TableColumn& Column(int32_t c) { return mColumns[size_t(c)]; }
    const TableColumn& Column(int32_t c) const { return mColumns[size_t(c)]; }
    TableRow& Row(int32_t r) { return mRows[size_t(r)]; }
    const TableRow& Row(int32_t r) const { return mRows[size_t(r)]; }
    TableSlot& Slot(int32_t c, int32_t r) { return mSlots[size_t(r) * size_t(mColumnCount) + size_t(c)]; }
    const TableSlot& Slot(int32_t c, int32_t r) const { return mSlots[size_t(r) * size_t(mColumnCount) + size_t(c)]; }

    // Puts a cell on the slots of the rectangle from (c, r), span columns and rows (clipped
    // by the caller), with the markers above.
    void PlaceCell(Node* cell, int32_t c, int32_t r, int32_t colSpan, int32_t rowSpan, const CSS2Unit& width,
                   const CSS2Unit& height);

private:
    int32_t mColumnCount = 0;
    int32_t mRowCount = 0;
    std::vector<TableColumn> mColumns;
    std::vector<TableRow> mRows;
    std::vector<TableSlot> mSlots;
};

namespace TableWidths {

// Merges a width (or height) given on a cell into its column's (or row's): pixels replace
// anything but larger pixels; percentages replace auto, relative and smaller percentages;
// relative values replace auto and smaller relative values; other units change nothing.
// Units are column units (auto, percent, pixels, relative).
void SetIfGreater(float& targetValue, uint32_t& targetUnit, float sourceValue, uint32_t sourceUnit);

// Widths from spanning cells whose width covers columns without one, until nothing changes
// (only the first row counts with fixed layout).
void WidthsFromSpans(TableGrid& grid, bool fixedLayout);

// Fixed table layout: the widths given on columns; contentWidth may grow (to minContent when
// given, then by what the columns need beyond the room).
void FixedLayout(TableGrid& grid, int32_t& contentWidth, int32_t spacing, int32_t minContent);

// Column minimum and maximum widths from the slots' measured cell widths, spanning cells
// spread over their columns, against the available width.
void ColumnMinMax(TableGrid& grid, int32_t available);

// The rule of the one automatic column: beside percentage columns only, it takes what they
// leave plus one point.
void OneAutomaticColumn(TableGrid& grid);

struct AutoContext {
    int32_t available = 0;            // content width less the spacing
    bool specifiedWidth = false;      // the table has a width of its own
    bool narrowBelowMinimum = false;  // columns may shrink towards their cell minimums
    bool standards = false;
};
// Automatic table layout after the measurement: distributes the available width (narrowed
// when the table has no width of its own) and takes back what does not fit.
void Distribute(TableGrid& grid, const AutoContext& context);

}  // namespace TableWidths

namespace TableBorders {

// A resolved side of a slot in the collapsing border model.
struct Side {
    int32_t width = 0;
    int16_t style = 0;
    CSS2Color color{183, 0, 0, 0};
    // width × 128 + style rank × 8 + origin rank; 0 for hidden. 32-bit: a wide border must
    // not wrap into a low priority.
    int32_t priority = 0;
};

int StyleRank(int16_t style);
int OriginRank(int16_t display);
// Offers one border to one side: hidden wins outright, then the wider, then the better
// style at the same width; among equals the first offered stays.
void Offer(Side& side, int16_t style, int32_t width, const CSS2Color* color, int originRank);

}  // namespace TableBorders

namespace TableHeights {

// Rows of a table of fixed height before the cells are laid out: pixel rows take their
// value, percentage rows a share of the room (the content height less spacing, caption and
// half borders) that the pixel rows leave. Rows without unit weigh with their height (at
// least 1) when the percentages add up to 100.
void PreCalc(std::vector<TableRow>& rows, int32_t room);

// Spreads the missing height of a row-spanning cell over its rows (rows first .. first +
// span - 1): by the rows' heights over the non-pixel rows, the rest to the last row.
void SpreadSpanningCell(std::vector<TableRow>& rows, int32_t first, int32_t span, int32_t cellHeight, int32_t spacing);

// A table of fixed height taller than its rows: the difference goes evenly to the rows
// without unit (all rows when each has one), the remainder to the last that got a share.
void SpreadExtraHeight(std::vector<TableRow>& rows, int32_t height, int32_t spacing);

}  // namespace TableHeights
