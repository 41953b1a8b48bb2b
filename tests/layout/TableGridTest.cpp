// The table arithmetic on grids of plain numbers: column widths of fixed and automatic table
// layout (with their truncation), spanning cells spread over their columns, collapsed-border
// priorities, and the row-height passes.

#include "document/layout/TableGrid.h"

#include "document/values/CSSIdentifiers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Col {
    uint32_t unit;
    float value = 0;
};

// A one-row grid with the given column units and no cells.
TableGrid Columns(const std::vector<Col>& columns) {
    TableGrid grid;
    EXPECT_TRUE(grid.Resize(int32_t(columns.size()), 1));
    for (size_t c = 0; c < columns.size(); ++c) {
        grid.Column(int32_t(c)).widthUnit = columns[c].unit;
        grid.Column(int32_t(c)).widthValue = columns[c].value;
    }
    return grid;
}

std::vector<int32_t> Widths(const TableGrid& grid) {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) out.push_back(grid.Column(c).width);
    return out;
}

// Any non-null node pointer stands for a cell: the arithmetic never looks into it.
Node* Cell(int n) { return reinterpret_cast<Node*>(uintptr_t(0x1000 + 16 * n)); }

// Puts a measured cell at (c, r) spanning columns.
void Measured(TableGrid& grid, int n, int32_t c, int32_t r, int32_t span, int32_t minimum, int32_t maximum,
              CSS2Unit width = {0, kCSSUnitAuto}) {
    grid.PlaceCell(Cell(n), c, r, span, 1, width, CSS2Unit{0, kCSSUnitAuto});
    grid.Slot(c, r).minimum = minimum;
    grid.Slot(c, r).maximum = maximum;
}

TEST(TableGrid, SpanMarkersDescribeTheCellRectangle) {
    TableGrid grid;
    ASSERT_TRUE(grid.Resize(4, 3));
    grid.PlaceCell(Cell(1), 1, 0, 3, 2, CSS2Unit{}, CSS2Unit{});
    // Columns 1..3 of rows 0..1: +3, -2, -1 across; +2, -1 down.
    const int32_t expectedColumns[] = {0, 3, -2, -1};
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(grid.Slot(c, 0).colMarker, expectedColumns[c]) << c;
        EXPECT_EQ(grid.Slot(c, 1).colMarker, expectedColumns[c]) << c;
        EXPECT_EQ(grid.Slot(c, 0).rowMarker, c ? 2 : 0);
        EXPECT_EQ(grid.Slot(c, 1).rowMarker, c ? -1 : 0);
    }
    EXPECT_TRUE(grid.Slot(1, 0).IsOrigin());
    EXPECT_FALSE(grid.Slot(2, 0).IsOrigin());
    EXPECT_FALSE(grid.Slot(1, 1).IsOrigin());
    EXPECT_EQ(grid.Slot(0, 2).cell, nullptr);
    EXPECT_FALSE(grid.Resize(0, 5));
    EXPECT_TRUE(grid.Empty());
}

TEST(TableGrid, SeventyThousandRowsNeedNoSixteenBitIndex) {
    TableGrid grid;
    ASSERT_TRUE(grid.Resize(2, 70000));
    grid.PlaceCell(Cell(1), 0, 69990, 1, 10, CSS2Unit{}, CSS2Unit{});
    EXPECT_EQ(grid.Slot(0, 69990).rowMarker, 10);
    EXPECT_EQ(grid.Slot(0, 69999).rowMarker, -1);
    EXPECT_EQ(grid.RowCount(), 70000);
}

TEST(TableWidths, SetIfGreaterMergesByUnit) {
    struct Case {
        uint32_t targetUnit;
        float targetValue;
        uint32_t sourceUnit;
        float sourceValue;
        uint32_t unit;
        float value;
    };
    const Case cases[] = {
        {kTableUnitAuto, 0, kTableUnitPixels, 50, kTableUnitPixels, 50},
        {kTableUnitPercent, 30, kTableUnitPixels, 50, kTableUnitPixels, 50},
        {kTableUnitPixels, 80, kTableUnitPixels, 50, kTableUnitPixels, 80},
        {kTableUnitPixels, 80, kTableUnitPercent, 50, kTableUnitPixels, 80},
        {kTableUnitRelative, 2, kTableUnitPercent, 10, kTableUnitPercent, 10},
        {kTableUnitPercent, 20, kTableUnitPercent, 10, kTableUnitPercent, 20},
        {kTableUnitPercent, 20, kTableUnitRelative, 3, kTableUnitPercent, 20},
        {kTableUnitRelative, 2, kTableUnitRelative, 3, kTableUnitRelative, 3},
        {kTableUnitPixels, 80, kTableUnitAuto, 0, kTableUnitPixels, 80},
    };
    for (const Case& c : cases) {
        float value = c.targetValue;
        uint32_t unit = c.targetUnit;
        TableWidths::SetIfGreater(value, unit, c.sourceValue, c.sourceUnit);
        EXPECT_EQ(unit, c.unit) << c.targetUnit << " <- " << c.sourceUnit;
        EXPECT_EQ(value, c.value) << c.targetUnit << " <- " << c.sourceUnit;
    }
}

TEST(TableWidths, FixedLayoutSharesTheRoomByClass) {
    // 100 px, 30 % and auto in 500: the percentage of what the pixels leave, the rest to the
    // auto column, which became relative 1.
    TableGrid grid = Columns({{kTableUnitPixels, 100}, {kTableUnitPercent, 30}, {kTableUnitAuto}});
    int32_t content = 500;
    TableWidths::FixedLayout(grid, content, 0, -1);
    EXPECT_EQ(Widths(grid), (std::vector<int32_t>{100, 120, 280}));
    EXPECT_EQ(grid.Column(2).widthUnit, kTableUnitRelative);
    EXPECT_EQ(content, 500);

    // Percentages above 100 are scaled: 80 and 60 become 57.14 and 42.86 of 700, truncated
    // to 399 and 300; the pixel left over goes to the last column.
    grid = Columns({{kTableUnitPercent, 80}, {kTableUnitPercent, 60}});
    content = 700;
    TableWidths::FixedLayout(grid, content, 0, -1);
    EXPECT_EQ(Widths(grid), (std::vector<int32_t>{399, 301}));

    // Pixel columns wider than the room widen the table; none shrinks.
    grid = Columns({{kTableUnitPixels, 300}, {kTableUnitPixels, 250}});
    content = 500;
    TableWidths::FixedLayout(grid, content, 5, -1);
    EXPECT_EQ(Widths(grid), (std::vector<int32_t>{300, 250}));
    EXPECT_EQ(content, 500 + (550 - (500 - 15)));

    // Ten pixels left over among three columns: 3, 3 and the last 4.
    grid = Columns({{kTableUnitPixels, 30}, {kTableUnitPixels, 30}, {kTableUnitPixels, 30}});
    content = 100;
    TableWidths::FixedLayout(grid, content, 0, -1);
    EXPECT_EQ(Widths(grid), (std::vector<int32_t>{33, 33, 34}));
}

TEST(TableWidths, FixedLayoutWithRelativeFactorsAddingUpToNothingSharesEqually) {
    // 0.3* and 0.4* sum to 0 once truncated: the room is shared, not divided by zero.
    TableGrid grid = Columns({{kTableUnitRelative, 0.3f}, {kTableUnitRelative, 0.4f}, {kTableUnitPixels, 10}});
    int32_t content = 111;
    TableWidths::FixedLayout(grid, content, 0, -1);
    EXPECT_EQ(Widths(grid), (std::vector<int32_t>{50, 51, 10}));
}

TEST(TableWidths, FixedLayoutGrowsToTheMinimumContentWidth) {
    TableGrid grid = Columns({{kTableUnitPixels, 40}, {kTableUnitAuto}});
    int32_t content = 100;
    TableWidths::FixedLayout(grid, content, 0, 150);
    // The room stays that of the width before: the auto column takes 60 of 100.
    EXPECT_EQ(content, 150);
    EXPECT_EQ(Widths(grid), (std::vector<int32_t>{40, 60}));
}

TEST(TableWidths, WidthsFromSpansSubtractOnlyTheColumnsToTheLeft) {
    TableGrid grid = Columns({{kTableUnitPixels, 100}, {kTableUnitAuto}, {kTableUnitPixels, 100}});
    grid.PlaceCell(Cell(1), 0, 0, 3, 1, CSS2Unit{300, kCSSUnitPixels}, CSS2Unit{0, kCSSUnitAuto});
    TableWidths::WidthsFromSpans(grid, false);
    EXPECT_EQ(grid.Column(1).widthUnit, kTableUnitPixels);
    EXPECT_EQ(grid.Column(1).widthValue, 200);

    // A column of another unit on the way gives nothing.
    grid = Columns({{kTableUnitPercent, 10}, {kTableUnitAuto}});
    grid.PlaceCell(Cell(1), 0, 0, 2, 1, CSS2Unit{300, kCSSUnitPixels}, CSS2Unit{0, kCSSUnitAuto});
    TableWidths::WidthsFromSpans(grid, false);
    EXPECT_EQ(grid.Column(1).widthUnit, kTableUnitAuto);
}

TEST(TableWidths, SingleColumnCellsGiveMinimumsMaximumsAndCellMinimums) {
    TableGrid grid;
    ASSERT_TRUE(grid.Resize(2, 2));
    Measured(grid, 1, 0, 0, 1, 30, 80);
    Measured(grid, 2, 0, 1, 1, 50, 60);
    Measured(grid, 3, 1, 0, 1, -1, -1);  // an empty cell
    TableWidths::ColumnMinMax(grid, 500);
    EXPECT_EQ(grid.Column(0).minimum, 50);
    EXPECT_EQ(grid.Column(0).maximum, 80);
    EXPECT_EQ(grid.Column(0).cellMinimum, 50);
    EXPECT_EQ(grid.Column(1).minimum, 0);
    EXPECT_EQ(grid.Column(1).cellMinimum, 0);
}

TEST(TableWidths, ASpanningCellOverUnmeasuredColumnsIsSharedEvenly) {
    TableGrid grid;
    ASSERT_TRUE(grid.Resize(2, 2));
    Measured(grid, 1, 0, 0, 2, 300, 401);
    TableWidths::ColumnMinMax(grid, 1000);
    EXPECT_EQ(grid.Column(0).minimum, 150);
    EXPECT_EQ(grid.Column(1).minimum, 150);
    EXPECT_EQ(grid.Column(0).cellMinimum, 149);
    EXPECT_EQ(grid.Column(1).cellMinimum, 149);
    EXPECT_EQ(grid.Column(0).maximum, 200);
    EXPECT_EQ(grid.Column(1).maximum, 201);
    EXPECT_TRUE(grid.Row(0).spanningCells);
}

TEST(TableWidths, ASpanningCellWidensItsColumnsByTheirShare) {
    // Two measured columns without automatic ones take the excess in proportion to their
    // minimums; automatic columns share it evenly.
    TableGrid grid;
    ASSERT_TRUE(grid.Resize(2, 2));
    grid.Column(0).widthUnit = grid.Column(1).widthUnit = kTableUnitPixels;
    grid.Column(0).widthValue = 100;
    grid.Column(1).widthValue = 300;
    Measured(grid, 1, 0, 1, 2, 600, 600);
    TableWidths::ColumnMinMax(grid, 500);
    EXPECT_EQ(grid.Column(0).minimum, 150);
    EXPECT_EQ(grid.Column(1).minimum, 450);

    ASSERT_TRUE(grid.Resize(3, 2));
    Measured(grid, 1, 0, 0, 1, 10, 10);
    Measured(grid, 2, 1, 0, 1, 20, 20);
    Measured(grid, 3, 2, 0, 1, 30, 30);
    Measured(grid, 4, 0, 1, 3, 90, 90);
    TableWidths::ColumnMinMax(grid, 1000);
    EXPECT_EQ(grid.Column(0).minimum, 20);
    EXPECT_EQ(grid.Column(1).minimum, 30);
    EXPECT_EQ(grid.Column(2).minimum, 40);
}

TEST(TableWidths, OneAutomaticColumnBesidePercentagesTakesThePointMore) {
    TableGrid grid = Columns({{kTableUnitPercent, 60}, {kTableUnitAuto}});
    TableWidths::OneAutomaticColumn(grid);
    EXPECT_EQ(grid.Column(1).widthUnit, kTableUnitPercent);
    EXPECT_EQ(grid.Column(1).widthValue, 41);
    // Two automatic columns, or a relative one, cancel the rule.
    for (auto columns : {std::vector<Col>{{kTableUnitPercent, 60}, {kTableUnitAuto}, {kTableUnitAuto}},
                         std::vector<Col>{{kTableUnitPercent, 60}, {kTableUnitAuto}, {kTableUnitRelative, 1}}}) {
        grid = Columns(columns);
        TableWidths::OneAutomaticColumn(grid);
        EXPECT_EQ(grid.Column(1).widthUnit, kTableUnitAuto);
    }
}

// An automatic layout of one row of single-column cells with the given (minimum, maximum).
TableGrid AutoLayout(const std::vector<Col>& units, const std::vector<std::pair<int32_t, int32_t>>& cells,
                     TableWidths::AutoContext context) {
    TableGrid grid = Columns(units);
    for (size_t c = 0; c < cells.size(); ++c) Measured(grid, int(c), int32_t(c), 0, 1, cells[c].first, cells[c].second);
    TableWidths::OneAutomaticColumn(grid);
    TableWidths::ColumnMinMax(grid, context.available);
    TableWidths::Distribute(grid, context);
    return grid;
}

TEST(TableWidths, AutomaticLayoutDistributesByClass) {
    struct Case {
        const char* name;
        std::vector<Col> units;
        std::vector<std::pair<int32_t, int32_t>> cells;
        int32_t available;
        bool specified;
        std::vector<int32_t> widths;
    };
    const Case cases[] = {
        // Pixel and auto columns of a table without width: never wider than the pixel
        // minimums plus the auto maximums.
        {"NarrowToContent", {{kTableUnitPixels, 50}, {kTableUnitAuto}}, {{10, 20}, {30, 120}}, 1000, false, {50, 120}},
        // With a width of its own the table fills it: the auto columns by their maximums.
        {"AutoByMaximums", {{kTableUnitAuto}, {kTableUnitAuto}}, {{10, 100}, {10, 300}}, 800, true, {200, 600}},
        // 60 % and an auto column that becomes 41 %: the table takes the room, then gives back.
        {"SixtyAndFortyOne", {{kTableUnitPercent, 60}, {kTableUnitAuto}}, {{0, 0}, {0, 0}}, 400, false, {238, 162}},
        // Empty auto columns share the rest evenly.
        {"EmptyAutoColumns",
         {{kTableUnitAuto}, {kTableUnitAuto}, {kTableUnitAuto}},
         {{0, 0}, {0, 0}, {0, 0}},
         100,
         true,
         {33, 33, 34}},
        // Relative columns by their factors.
        {"Relative", {{kTableUnitRelative, 1}, {kTableUnitRelative, 3}}, {{0, 0}, {0, 0}}, 400, true, {100, 300}},
        // A 30 % column of a 500 wide table and an auto column taking the rest.
        {"PercentAndAuto",
         {{kTableUnitPercent, 30}, {kTableUnitAuto}, {kTableUnitAuto}},
         {{0, 0}, {10, 10}, {10, 30}},
         500,
         true,
         {150, 87, 263}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableWidths::AutoContext context;
        context.available = c.available;
        context.specifiedWidth = c.specified;
        const TableGrid grid = AutoLayout(c.units, c.cells, context);
        EXPECT_EQ(Widths(grid), c.widths);
    }
}

TEST(TableWidths, AutoColumnsBarelyWiderThanTheirCellsSnapToTheMinimum) {
    TableWidths::AutoContext context;
    context.available = 1000;
    context.specifiedWidth = true;
    TableGrid grid = Columns({{kTableUnitAuto}, {kTableUnitAuto}});
    Measured(grid, 1, 0, 0, 1, 50, 52);
    Measured(grid, 2, 1, 0, 1, 50, 54);
    TableWidths::ColumnMinMax(grid, 1000);
    TableWidths::Distribute(grid, context);
    EXPECT_EQ(grid.Column(0).maximum, 50);
    EXPECT_EQ(grid.Column(1).maximum, 54);
}

TEST(TableWidths, ColumnsThatDoNotFitShrinkOnlyWhenAllowed) {
    const std::vector<Col> units = {{kTableUnitPixels, 200}, {kTableUnitAuto}};
    const std::vector<std::pair<int32_t, int32_t>> cells = {{20, 40}, {150, 300}};
    TableWidths::AutoContext context;
    context.available = 250;
    context.specifiedWidth = true;
    // Without the switch the columns keep their minimums and the table overflows.
    EXPECT_EQ(Widths(AutoLayout(units, cells, context)), (std::vector<int32_t>{200, 150}));
    // With it (outside standards mode), the pixel column gives way towards its cells.
    context.narrowBelowMinimum = true;
    EXPECT_EQ(Widths(AutoLayout(units, cells, context)), (std::vector<int32_t>{100, 150}));
    // In standards mode the pixel pass is skipped, but the last pass still goes down to
    // the cells' minimums.
    context.standards = true;
    const TableGrid standards = AutoLayout(units, cells, context);
    EXPECT_EQ(Widths(standards), (std::vector<int32_t>{100, 150}));
}

TEST(TableBorders, TheWiderThenTheBetterStyleThenTheFirstOfferedWins) {
    using TableBorders::Side;
    const CSS2Color red{0, 65535, 0, 0};
    const CSS2Color blue{0, 0, 0, 65535};
    Side side;
    TableBorders::Offer(side, kCSSValueSolid, 2, &red, 5);
    EXPECT_EQ(side.priority, 2 * 128 + 9 * 8 + 5);
    TableBorders::Offer(side, kCSSValueDouble, 2, &blue, 4);
    EXPECT_EQ(side.style, kCSSValueDouble);
    EXPECT_EQ(side.color, blue);
    EXPECT_EQ(side.priority, 2 * 128 + 10 * 8 + 4);
    TableBorders::Offer(side, kCSSValueDouble, 2, &red, 5);  // equal: the first stays
    EXPECT_EQ(side.color, blue);
    TableBorders::Offer(side, kCSSValueDotted, 3, nullptr, 0);  // wider: without colour, the text colour
    EXPECT_EQ(side.style, kCSSValueDotted);
    EXPECT_EQ(side.width, 3);
    EXPECT_EQ(side.color.keyword, kCSSValueCurrentColor);
    TableBorders::Offer(side, kCSSValueNone, 9, &red, 5);
    EXPECT_EQ(side.width, 3);
    TableBorders::Offer(side, kCSSValueHidden, 0, &red, 5);
    EXPECT_EQ(side.style, kCSSValueHidden);
    EXPECT_EQ(side.width, 0);
    EXPECT_EQ(side.priority, 0);
    TableBorders::Offer(side, kCSSValueSolid, 20, &red, 5);  // hidden stays
    EXPECT_EQ(side.style, kCSSValueHidden);

    // A border 300 wide keeps a high priority instead of wrapping.
    Side wide;
    TableBorders::Offer(wide, kCSSValueSolid, 300, &red, 5);
    EXPECT_GT(wide.priority, 255 * 128);
}

TEST(TableBorders, RanksOfStylesAndOrigins) {
    const int16_t styles[] = {kCSSValueDouble,     kCSSValueSolid,  kCSSValueDashed, kCSSValueDotDash,
                              kCSSValueDotDotDash, kCSSValueDotted, kCSSValueRidge,  kCSSValueOutset,
                              kCSSValueGroove,     kCSSValueInset,  kCSSValueNone};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(TableBorders::StyleRank(styles[i]), 10 - i);
    EXPECT_EQ(TableBorders::OriginRank(kCSSValueTableCell), 5);
    EXPECT_EQ(TableBorders::OriginRank(kCSSValueTableRow), 4);
    EXPECT_EQ(TableBorders::OriginRank(kCSSValueTableFooterGroup), 3);
    EXPECT_EQ(TableBorders::OriginRank(kCSSValueTableColumn), 2);
    EXPECT_EQ(TableBorders::OriginRank(kCSSValueTableColumnGroup), 1);
    EXPECT_EQ(TableBorders::OriginRank(kCSSValueTable), 0);
}

std::vector<TableRow> Rows(const std::vector<std::pair<uint32_t, float>>& units) {
    std::vector<TableRow> rows(units.size());
    for (size_t r = 0; r < units.size(); ++r) {
        rows[r].heightUnit = units[r].first;
        rows[r].heightValue = units[r].second;
    }
    return rows;
}

std::vector<int32_t> Heights(const std::vector<TableRow>& rows) {
    std::vector<int32_t> out;
    for (const TableRow& row : rows) out.push_back(row.height);
    return out;
}

TEST(TableHeights, ARowSpanningCellSharesWhatIsMissingByRowHeight) {
    std::vector<TableRow> rows = Rows({{kTableUnitAuto, 0}, {kTableUnitAuto, 0}});
    rows[0].height = rows[1].height = 30;
    TableHeights::SpreadSpanningCell(rows, 0, 2, 100, 2);
    EXPECT_EQ(Heights(rows), (std::vector<int32_t>{48, 50}));

    // Pixel rows keep their height; the other row takes it all.
    rows = Rows({{kTableUnitPixels, 30}, {kTableUnitAuto, 0}});
    rows[0].height = rows[1].height = 30;
    TableHeights::SpreadSpanningCell(rows, 0, 2, 100, 0);
    EXPECT_EQ(Heights(rows), (std::vector<int32_t>{30, 70}));
}

TEST(TableHeights, ExtraHeightGoesToTheRowsWithoutUnit) {
    std::vector<TableRow> rows = Rows({{kTableUnitAuto, 0}, {kTableUnitAuto, 0}});
    rows[0].height = 50;
    rows[1].height = 80;
    TableHeights::SpreadExtraHeight(rows, 400, 0);
    EXPECT_EQ(Heights(rows), (std::vector<int32_t>{185, 215}));

    rows = Rows({{kTableUnitPixels, 10}, {kTableUnitAuto, 0}, {kTableUnitAuto, 0}});
    rows[0].height = 10;
    TableHeights::SpreadExtraHeight(rows, 111, 0);
    EXPECT_EQ(Heights(rows), (std::vector<int32_t>{10, 50, 51}));
}

TEST(TableHeights, PercentageRowsShareTheRoom) {
    // 30 % and 90 % are scaled to 25 % and 75 %.
    std::vector<TableRow> rows = Rows({{kTableUnitPercent, 30}, {kTableUnitPercent, 90}});
    TableHeights::PreCalc(rows, 400);
    EXPECT_EQ(Heights(rows), (std::vector<int32_t>{100, 300}));

    // Percentages that truncate to nothing share equally instead of dividing by zero.
    rows = Rows({{kTableUnitPercent, 0.25f}, {kTableUnitPercent, 0.5f}, {kTableUnitPixels, 100}});
    TableHeights::PreCalc(rows, 300);
    EXPECT_EQ(Heights(rows), (std::vector<int32_t>{100, 100, 100}));
}

}  // namespace
