/*
 * Sizes a table's columns and rows and settles its collapsed borders, working on a grid with one
 * slot for each column and row pair. Resize allocates the grid and PlaceCell writes a cell and its
 * span markers into the slots it covers. For automatic layout, ColumnMinMax turns the slots'
 * minimums and maximums into column limits, and Distribute turns those limits into widths, so it
 * relies on ColumnMinMax having run. FixedLayout instead works from the column units alone, which
 * WidthsFromSpans can fill in beforehand. The border and height functions keep no state and change
 * just the Side or the rows passed to them.
 */
#include "document/layout/TableGrid.h"

#include "document/values/CSSIdentifiers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Products of widths and factors are truncated toward zero and kept inside 32 bits.
int32_t Clamp32(double value) {
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined. Within them the fraction is dropped: 33.9 gives 33 and -2.7 gives -2.
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
// Lets callers add in 64 bits and saturate instead of wrapping. A plain int32_t argument would be
// ambiguous between the two overloads, so callers widen one operand to int64_t or cast to double
// first.
int32_t Clamp32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// a × b / c in 64 bits; c is never 0 at the callers.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) { return Clamp32(a * b / c); }

// Restores minimum <= maximum after a minimum was raised, and adds the same amount to the caller's
// running sum of maximums. A column with minimum 50 and maximum 40 gets maximum 50, and smax grows
// by 10.
void RaiseMaximum(TableColumn& column, int64_t& smax) {
    if (column.minimum > column.maximum) {
        smax += column.minimum - column.maximum;
        column.maximum = column.minimum;
    }
}

}  // namespace

// ---- The grid ----

void TableGrid::Clear() {
    // The counts drop to zero together with the vectors, so they do not describe storage that is
    // gone.
    mColumnCount = mRowCount = 0;
    mColumns.clear();
    mRows.clear();
    mSlots.clear();
}

// The old contents are lost even when this fails. A false result, for a size of zero or less or
// for lack of memory, leaves an empty grid.
bool TableGrid::Resize(int32_t columns, int32_t rows) {
    Clear();
    if (columns <= 0 || rows <= 0) return false;
    // A failure in the second or third allocation would leave the vectors with sizes that do not
    // match, so both handlers clear everything again.
    try {
        mColumns.assign(size_t(columns), TableColumn{});
        mRows.assign(size_t(rows), TableRow{});
        // Multiplied as size_t because 50000 columns by 50000 rows is 2,500,000,000 slots, which
        // does not fit in int32_t.
        mSlots.assign(size_t(columns) * size_t(rows), TableSlot{});
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    } catch (const std::length_error&) {
        Clear();
        return false;
    }
    // The counts are set last, once all three vectors have their full size.
    mColumnCount = columns;
    mRowCount = rows;
    return true;
}

// Writes the same cell, width and height into each slot of the span. Nothing is clipped here, so
// the caller must keep the span inside the grid. A slot that already holds a cell is overwritten,
// and a span of zero or less writes nothing.
void TableGrid::PlaceCell(Node* cell, int32_t c, int32_t r, int32_t colSpan, int32_t rowSpan, const CSS2Unit& width,
                          const CSS2Unit& height) {
    for (int32_t dr = 0; dr < rowSpan; ++dr) {
        for (int32_t dc = 0; dc < colSpan; ++dc) {
            TableSlot& slot = Slot(c + dc, r + dr);
            slot.cell = cell;
            slot.width = width;
            slot.height = height;
            // The first column holds the span itself and the others hold minus the number of
            // columns left to the cell's right end: a span of 3 gives 3, -2, -1. A positive marker
            // thus identifies the cell's first column. Rows are marked the same way.
            slot.colMarker = dc == 0 ? colSpan : -(colSpan - dc);
            slot.rowMarker = dr == 0 ? rowSpan : -(rowSpan - dr);
        }
    }
}

// ---- Column widths ----

namespace TableWidths {

// Ranks the units pixels, percent, relative, automatic, and compares values only within the same
// unit. So 10 pixels replace 80 percent, 30 percent do not replace 10 pixels, and 50 percent
// replace 30 percent. An automatic or unknown source changes nothing.
void SetIfGreater(float& targetValue, uint32_t& targetUnit, float sourceValue, uint32_t sourceUnit) {
    bool replace = false;
    switch (sourceUnit) {
        case kTableUnitPixels: replace = targetUnit != kTableUnitPixels || targetValue < sourceValue; break;
        case kTableUnitPercent:
            replace = targetUnit == kTableUnitAuto || targetUnit == kTableUnitRelative ||
                      (targetUnit == kTableUnitPercent && targetValue < sourceValue);
            break;
        case kTableUnitRelative:
            replace = targetUnit == kTableUnitAuto || (targetUnit == kTableUnitRelative && targetValue < sourceValue);
            break;
        default: break;
    }
    if (replace) {
        targetValue = sourceValue;
        targetUnit = sourceUnit;
    }
}

namespace {

// Units other than percent and pixels count as automatic, so a cell with such a width gives
// WidthsFromSpans nothing to work with.
uint32_t ColumnUnitOf(const CSS2Unit& unit) {
    switch (unit.unit) {
        case kCSSUnitPercent: return kTableUnitPercent;
        case kCSSUnitPixels: return kTableUnitPixels;
        case kCSSUnitAuto: return kTableUnitAuto;
        default: return kTableUnitAuto;
    }
}

}  // namespace

// Gives an automatic column the part of a spanning cell's width that its neighbours do not account
// for. With a 300 pixel cell over two columns, the second 120 pixels wide, the first becomes 180
// pixels.
void WidthsFromSpans(TableGrid& grid, bool fixedLayout) {
    const int32_t columns = grid.ColumnCount();
    // Fixed layout looks at the cells of the first row only; an empty grid leaves zero rows to
    // visit.
    const int32_t rows = fixedLayout ? std::min<int32_t>(1, grid.RowCount()) : grid.RowCount();
    // Each pass fills at least one more column or stops, so there are at most as many
    // passes as columns.
    for (int32_t pass = 0; pass <= columns; ++pass) {
        bool changed = false;
        for (int32_t c = 0; c < columns; ++c) {
            if (grid.Column(c).widthUnit != kTableUnitAuto) continue;
            for (int32_t r = 0; r < rows; ++r) {
                const TableSlot& slot = grid.Slot(c, r);
                const uint32_t unit = ColumnUnitOf(slot.width);
                // An empty slot, a single-column cell or a cell without a usable width cannot say
                // anything about this column.
                if (!slot.cell || slot.colMarker == 1 || slot.colMarker == 0 || unit == kTableUnitAuto) continue;
                float sum = 0;
                bool usable = true;
                if (slot.colMarker > 0) {
                    for (int32_t k = c + 1; k < c + slot.colMarker && k < columns; ++k) {
                        // The sum makes sense only in one unit: 20 percent cannot be subtracted
                        // from 300 pixels, and a neighbour that is still automatic has no value to
                        // subtract.
                        if (grid.Column(k).widthUnit != unit) {
                            usable = false;
                            break;
                        }
                        sum += grid.Column(k).widthValue;
                    }
                } else {
                    // Only the columns to the left, down to the cell's leftmost one.
                    const int32_t first = c - (grid.Slot(c, r).colMarker < 0 ? 0 : 0);
                    int32_t k = first - 1;
                    for (; k >= 0; --k) {
                        const TableSlot& left = grid.Slot(k, r);
                        if (grid.Column(k).widthUnit != unit) {
                            usable = false;
                            break;
                        }
                        sum += grid.Column(k).widthValue;
                        // A positive marker is the cell's first column, so the walk to the left
                        // must end here or it would add columns of the neighbouring cell.
                        if (left.colMarker > 0) break;
                    }
                }
                if (!usable) continue;
                const int32_t rest = int32_t(slot.width.value - sum);
                // Neighbours that already use up the cell's width leave the column automatic. The
                // row loop goes on after a success, so when several rows can supply a width, the
                // lowest of them decides.
                if (rest > 0) {
                    grid.Column(c).widthValue = float(rest);
                    grid.Column(c).widthUnit = unit;
                    changed = true;
                }
            }
        }
        // A column filled in this pass can complete the sum for another one, so the passes repeat
        // until one changes nothing.
        if (!changed) break;
    }
}

// Sets every column's width without looking at the cells. contentWidth goes in as the width wanted
// and comes out larger when the columns or minContent need more.
void FixedLayout(TableGrid& grid, int32_t& contentWidth, int32_t spacing, int32_t minContent) {
    const int32_t columns = grid.ColumnCount();
    if (columns <= 0) return;
    // There is one gap more than there are columns, as both outer edges have one. A width of 500
    // with three columns and a spacing of 2 leaves 500 - 8 = 492.
    const int32_t room = Clamp32(int64_t(contentWidth) - int64_t(spacing) * (columns + 1));
    int64_t used = 0;
    int32_t percentCount = 0;
    int32_t percentSum = 0;
    int32_t relativeCount = 0;
    int32_t relativeSum = 0;
    for (int32_t c = 0; c < columns; ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit == kTableUnitPixels) {
            column.width = Clamp32(double(column.widthValue));
            used += column.width;
        } else if (column.widthUnit == kTableUnitPercent) {
            ++percentCount;
            percentSum = Clamp32(double(percentSum) + column.widthValue);
        } else {
            // An automatic column counts as a relative one with factor 1. The change is written to
            // the grid, so the column is no longer automatic for code that runs later.
            if (column.widthUnit != kTableUnitRelative) {
                column.widthUnit = kTableUnitRelative;
                column.widthValue = 1.0f;
            }
            ++relativeCount;
            relativeSum = Clamp32(double(relativeSum) + column.widthValue);
        }
    }
    // Percentages above 100 in total are scaled back to 100: 80 and 70 add up to 150 and become
    // about 53.3 and 46.7.
    if (percentSum > 100) {
        for (int32_t c = 0; c < columns; ++c) {
            TableColumn& column = grid.Column(c);
            if (column.widthUnit == kTableUnitPercent)
                column.widthValue = column.widthValue * 100.0f / float(percentSum);
        }
    }
    if (percentCount) {
        // Percentages apply to what the pixel columns leave, not to the whole width. With a room
        // of 492 and 92 used, a 25 percent column gets 100, plus its percentEdges.
        const int64_t base = std::max<int64_t>(0, room - used);
        for (int32_t c = 0; c < columns; ++c) {
            TableColumn& column = grid.Column(c);
            if (column.widthUnit != kTableUnitPercent) continue;
            column.width = Clamp32(double(base) * column.widthValue / 100.0 + column.percentEdges);
            used += column.width;
        }
    }
    if (relativeCount) {
        // Relative columns share what pixels and percentages left over. A base of 300 with factors
        // 1 and 2 gives 100 and 200; if nothing is left, the base is 0 rather than negative.
        const int64_t base = std::max<int64_t>(0, room - used);
        int32_t left = relativeCount;
        int64_t rest = base;
        for (int32_t c = 0; c < columns; ++c) {
            TableColumn& column = grid.Column(c);
            if (column.widthUnit != kTableUnitRelative) continue;
            // Factors that add up to less than one share the room equally rather than divide by 0.
            column.width = relativeSum > 0 ? Clamp32(double(base) * column.widthValue / double(relativeSum))
                                           : Clamp32(rest / left);
            // Rest and left shrink together, so the equal split loses no pixel to rounding: 100
            // over three columns gives 33, 33 and 34.
            rest -= column.width;
            --left;
            used += column.width;
        }
    }
    if (contentWidth < minContent) contentWidth = minContent;
    // The columns are not cut to fit here; the table grows by the amount they exceed the room.
    if (used > room) {
        contentWidth = Clamp32(int64_t(contentWidth) + used - room);
    } else if (used < room) {
        // Unused room is spread over all columns, pixel columns included, and the last one also
        // takes the rounding remainder: 11 over three columns adds 3, 3 and 5.
        const int64_t difference = room - used;
        const int64_t share = difference / columns;
        for (int32_t c = 0; c < columns - 1; ++c) grid.Column(c).width = Clamp32(grid.Column(c).width + share);
        grid.Column(columns - 1).width = Clamp32(grid.Column(columns - 1).width + difference - share * (columns - 1));
    }
}

namespace {

// Tells WidenForPercentages whether the table consists of spanning cells alone. Only the column
// marker matters, so a slot covered by a row span counts as well.
bool AnySingleColumnCell(const TableGrid& grid) {
    for (int32_t r = 0; r < grid.RowCount(); ++r)
        for (int32_t c = 0; c < grid.ColumnCount(); ++c)
            if (grid.Slot(c, r).cell && grid.Slot(c, r).colMarker == 1) return true;
    return false;
}

// Spreads d evenly over the listed columns, adding to the field; returns what was left.
template <typename Field>
int64_t ShareEvenly(TableGrid& grid, const std::vector<int32_t>& columns, int64_t d, Field field, int64_t& smax) {
    // Dividing by the number of columns still to come hands out everything: 10 over three columns
    // gives 3, 3 and 4. With an empty list d comes back unchanged.
    int64_t left = int64_t(columns.size());
    for (int32_t c : columns) {
        if (left < 1 || d < 1) break;
        const int64_t share = d / left;
        field(grid.Column(c)) = Clamp32(field(grid.Column(c)) + share);
        d -= share;
        --left;
        // Needed when the field is the minimum, which may just have passed the column's maximum.
        RaiseMaximum(grid.Column(c), smax);
    }
    return d;
}

// Running totals for the columns of one span. The steps that raise columns adjust the sums that
// later steps read, while the counts stay as SumSpan found them.
struct SpanSums {
    // Sum of the cell minimums. A column without a measured cell contributes -1, so the sum can be
    // negative.
    int64_t s2 = 0;
    int64_t smin = 0;
    int64_t smax = 0;
    int32_t automatic = 0;
    int32_t growable = 0;  // automatic columns whose minimum is below their maximum
    float percent = 0;
    int32_t percentCount = 0;
};

// The range is half open: first is included, last is not.
SpanSums SumSpan(const TableGrid& grid, int32_t first, int32_t last) {
    SpanSums s;
    for (int32_t k = first; k < last; ++k) {
        const TableColumn& column = grid.Column(k);
        s.s2 += column.cellMinimum;
        s.smin += column.minimum;
        s.smax += column.maximum;
        if (column.widthUnit == kTableUnitAuto) {
            ++s.automatic;
            if (column.minimum < column.maximum) ++s.growable;
        } else if (column.widthUnit == kTableUnitPercent) {
            s.percent += column.widthValue;
            ++s.percentCount;
        }
    }
    return s;
}

// Nothing measured yet: the cell is shared evenly. An empty cell (-1) adds nothing.
void ShareUnmeasured(TableGrid& grid, int32_t first, int32_t n, int64_t m, int64_t bigM) {
    // Negative measurements are treated as 0, so an empty cell cannot shrink a column.
    int64_t restMin = std::max<int64_t>(0, m);
    int64_t restMax = std::max<int64_t>(0, bigM);
    for (int32_t k = 0; k < n; ++k) {
        TableColumn& column = grid.Column(first + k);
        // Dividing by the columns still to come leaves no remainder: a minimum of 100 over three
        // columns gives 33, 33 and 34.
        const int64_t left = n - k;
        const int64_t a = restMin / left;
        const int64_t b = restMax / left;
        column.minimum = Clamp32(column.minimum + a);
        column.cellMinimum = Clamp32(column.cellMinimum + a);
        column.maximum = Clamp32(column.maximum + b);
        restMin -= a;
        restMax -= b;
    }
}

// Before the cell's width is spread: a cell over all columns of a table of spanning cells takes
// the whole width; a percentage cell makes every percentage column at least its share of the
// width; the percentage columns of a span adding up to 100 % take the cell's excess.
void WidenForPercentages(TableGrid& grid, const TableSlot& slot, int32_t first, int32_t last, int32_t available,
                         bool anySingle, int32_t& percentTotal, SpanSums& s) {
    const int32_t columns = grid.ColumnCount();
    const int32_t n = last - first;
    const int64_t m = slot.minimum;
    // Only the sums change, not the columns. As they now equal available, which is at least m, the
    // two minimum steps return at once, and the maximum step acts only for a cell maximum above
    // available.
    if (m <= available && n == columns && !anySingle) {
        s.s2 = s.smin = s.smax = available;
    } else if (slot.width.unit == kCSSUnitPercent && n != columns) {
        // percentTotal lives in ColumnMinMax and is shared by all its spanning cells. A negative
        // value means not added up yet, and one sum serves them all because the units do not
        // change in between.
        if (percentTotal < 0) {
            int64_t total = 0;
            for (int32_t k = 0; k < columns; ++k)
                if (grid.Column(k).widthUnit == kTableUnitPercent)
                    total = Clamp32(double(total) + grid.Column(k).widthValue);
            percentTotal = int32_t(std::max<int64_t>(0, total));
        }
        if (percentTotal <= 0) return;
        for (int32_t k = 0; k < columns; ++k) {
            TableColumn& column = grid.Column(k);
            if (column.widthUnit != kTableUnitPercent) continue;
            // With 400 available, a 25 percent column is raised to at least 100. A column that is
            // already wider keeps its limits.
            const int32_t w = Clamp32(double(available) * column.widthValue / 100.0);
            if (column.minimum < w) {
                s.smin += w - column.minimum;
                column.minimum = w;
            }
            if (column.maximum < w) {
                s.smax += w - column.maximum;
                column.maximum = w;
            }
        }
    } else if (s.percent == 100 && m > s.smin) {
        // What the cell needs beyond the span's minimums is split by percentage. A cell minimum of
        // 200 over minimums of 100 leaves 100, so columns of 60 and 40 percent gain 60 and 40.
        const int64_t extra = m - s.smin;
        for (int32_t k = first; k < last; ++k) {
            TableColumn& column = grid.Column(k);
            if (column.widthUnit != kTableUnitPercent) continue;
            const float product = float(extra) * column.widthValue;
            const int32_t add = Clamp32(double(product) / 100.0);
            column.minimum = Clamp32(column.minimum + int64_t(add));
            s.smin += add;
            RaiseMaximum(column, s.smax);
        }
    }
}

// The automatic columns of a span, and those of them that can still grow.
struct SpanAutomatic {
    // Both lists hold column indexes from left to right, and growable is a subset of all.
    std::vector<int32_t> all;
    std::vector<int32_t> growable;
    int32_t countedGrowable = 0;  // as counted before the span was widened
    int32_t counted = 0;

    // Growable columns take d first when only some columns can grow.
    bool GrowableFirst() const { return !growable.empty() && countedGrowable < counted; }
};

// The lists are taken once per spanning cell and serve both the minimum and the maximum step, so a
// column stays listed as growable even if the first step closes its gap.
SpanAutomatic AutomaticColumns(const TableGrid& grid, int32_t first, int32_t last, const SpanSums& s) {
    SpanAutomatic a;
    a.counted = s.automatic;
    a.countedGrowable = s.growable;
    for (int32_t k = first; k < last; ++k) {
        const TableColumn& column = grid.Column(k);
        if (column.widthUnit != kTableUnitAuto) continue;
        a.all.push_back(k);
        if (column.minimum < column.maximum) a.growable.push_back(k);
    }
    return a;
}

// Raises the span's minimums to the cell's minimum m: with one automatic column the growable
// percentage columns take their part first; then the automatic columns share evenly, or, with
// none, every column in proportion to its minimum.
void RaiseSpanMinimum(TableGrid& grid, int32_t first, int32_t last, int64_t m, const SpanAutomatic& automatic,
                      SpanSums& s) {
    // The span already holds the cell's minimum, so its columns stay as they are.
    if (s.smin >= m) return;
    if (s.automatic == 1 && s.percent > 0) {
        int64_t sum = 0;
        for (int32_t k = first; k < last; ++k) {
            TableColumn& column = grid.Column(k);
            if (column.widthUnit != kTableUnitPercent || column.minimum >= column.maximum) continue;
            const int32_t add = Clamp32(double(m - s.smin) * (double(column.minimum) / 100.0));
            column.minimum = Clamp32(column.minimum + int64_t(add));
            sum += add;
            RaiseMaximum(column, s.smax);
        }
        s.smin += sum;
    }
    int64_t d = m - s.smin;
    if (automatic.all.empty()) {
        // Each column takes its part of what is still to be given, measured against the minimums
        // still to come. Minimums of 30 and 10 with 20 missing gain 15 and 5. The remaining >= 1
        // test also keeps the divisor from being 0.
        int64_t remaining = s.smin;
        for (int32_t k = first; k < last && remaining >= 1 && d >= 1; ++k) {
            TableColumn& column = grid.Column(k);
            const int64_t share = Clamp32(d * column.minimum / remaining);
            // This must come before the minimum is raised, because remaining is a sum of the old
            // minimums.
            remaining -= column.minimum;
            d -= share;
            column.minimum = Clamp32(column.minimum + share);
            RaiseMaximum(column, s.smax);
        }
        return;
    }
    const auto minimumOf = [](TableColumn& column) -> int32_t& { return column.minimum; };
    // ShareEvenly gives its last column all that is left, so after this pass d is at most 0 and
    // the call below adds nothing. That call does the work when the growable pass is skipped.
    if (automatic.GrowableFirst()) d = ShareEvenly(grid, automatic.growable, d, minimumOf, s.smax);
    ShareEvenly(grid, automatic.all, d, minimumOf, s.smax);
}

// The same for the maximums and the cell's maximum bigM.
void RaiseSpanMaximum(TableGrid& grid, int32_t first, int32_t last, int64_t bigM, const SpanAutomatic& automatic,
                      SpanSums& s) {
    // Runs after the minimums were raised; smax already contains the maximums that RaiseMaximum
    // pushed up along the way, so they are not added twice.
    if (s.smax >= bigM) return;
    if (s.automatic == 1 && s.percent > 0) {
        int64_t sum = 0;
        for (int32_t k = first; k < last; ++k) {
            TableColumn& column = grid.Column(k);
            if (column.widthUnit != kTableUnitPercent || column.minimum >= column.maximum) continue;
            const int32_t add = Clamp32(double(bigM - s.smax) * (double(column.maximum) / 100.0));
            column.maximum = Clamp32(column.maximum + int64_t(add));
            sum += add;
        }
        s.smax += sum;
    }
    int64_t d = bigM - s.smax;
    if (automatic.all.empty()) {
        // Same scheme as for the minimums: maximums of 60 and 20 with 40 missing gain 30 and 10.
        int64_t remaining = s.smax;
        for (int32_t k = first; k < last && remaining >= 1 && d >= 1; ++k) {
            TableColumn& column = grid.Column(k);
            const int64_t share = Clamp32(d * column.maximum / remaining);
            remaining -= column.maximum;
            d -= share;
            column.maximum = Clamp32(column.maximum + share);
        }
        return;
    }
    const auto maximumOf = [](TableColumn& column) -> int32_t& { return column.maximum; };
    // ShareEvenly needs a sum to update, but nothing reads the sum of maximums after this step.
    int64_t ignored = 0;
    if (automatic.GrowableFirst()) d = ShareEvenly(grid, automatic.growable, d, maximumOf, ignored);
    ShareEvenly(grid, automatic.all, d, maximumOf, ignored);
}

// Raises the span's cell minimums to m: first up to each column's minimum, then in proportion
// to the cell minimums within each column's range, then into the ranges in order, then evenly.
void RaiseSpanCellMinimum(TableGrid& grid, int32_t first, int32_t last, int64_t m, SpanSums& s) {
    // Works on cellMinimum only and leaves minimum and maximum alone. Each stage passes what it
    // could not place on to the next through d.
    if (s.s2 >= m) return;
    const int32_t n = last - first;
    int64_t d = m - s.s2;
    if (s.s2 >= 1) {
        for (int32_t k = first; k < last && d >= 1; ++k) {
            TableColumn& column = grid.Column(k);
            if (column.minimum <= column.cellMinimum) continue;
            // Takes no more than the gap to the column's minimum: a cell minimum of 20 under a
            // minimum of 50 with d at 40 gains 30, and 10 go on to the next columns.
            const int64_t add = std::min<int64_t>(int64_t(column.minimum) - column.cellMinimum, d);
            column.cellMinimum = Clamp32(column.cellMinimum + add);
            d -= add;
            s.s2 += add;
        }
    }
    // A working copy of the divisor. It shrinks by each column's value from before the raise, so
    // that the later columns share in proportion among themselves.
    int64_t s2 = s.s2;
    for (int32_t k = first; k < last && s2 >= 1 && d >= 1; ++k) {
        TableColumn& column = grid.Column(k);
        const int64_t previous = column.cellMinimum;
        const int64_t add =
            std::max<int64_t>(0, std::min<int64_t>(int64_t(column.maximum) - column.minimum, d * previous / s2));
        column.cellMinimum = Clamp32(column.cellMinimum + add);
        d -= add;
        s2 -= previous;
    }
    for (int32_t k = first; k < last && d >= 1; ++k) {
        TableColumn& column = grid.Column(k);
        const int64_t add = std::max<int64_t>(0, std::min<int64_t>(int64_t(column.maximum) - column.minimum, d));
        column.cellMinimum = Clamp32(column.cellMinimum + add);
        d -= add;
    }
    // The final stage has no upper limit, so it places whatever remains: 7 over two columns adds 3
    // and 4.
    for (int32_t k = 0; k < n && d >= 1; ++k) {
        const int64_t share = d / (n - k);
        grid.Column(first + k).cellMinimum = Clamp32(grid.Column(first + k).cellMinimum + share);
        d -= share;
    }
}

// Makes the columns under one spanning cell wide enough for it. Sums come first, then the
// percentage rules, and only then the three raising steps, which depend on the sums the earlier
// ones adjusted.
void SpreadSpanningCell(TableGrid& grid, const TableSlot& slot, int32_t first, int32_t span, int32_t available,
                        bool anySingle, int32_t& percentTotal) {
    // A span reaching past the last column is cut at the grid's edge.
    const int32_t last = std::min(grid.ColumnCount(), first + span);
    SpanSums s = SumSpan(grid, first, last);
    // With all minimums at 0 there are no proportions to share by, so the cell is split evenly and
    // the other steps are skipped.
    if (s.smin == 0) {
        ShareUnmeasured(grid, first, last - first, slot.minimum, slot.maximum);
        return;
    }
    // A span whose percentages already reach 100 and whose minimums hold the cell is left alone,
    // so a larger cell maximum does not widen it either. This does not apply if every column of
    // the table is a percentage column in the span.
    if (s.percent >= 100 && s.percentCount != grid.ColumnCount() && slot.minimum <= s.smin) return;
    WidenForPercentages(grid, slot, first, last, available, anySingle, percentTotal, s);
    const SpanAutomatic automatic = AutomaticColumns(grid, first, last, s);
    RaiseSpanMinimum(grid, first, last, slot.minimum, automatic, s);
    RaiseSpanMaximum(grid, first, last, slot.maximum, automatic, s);
    RaiseSpanCellMinimum(grid, first, last, slot.minimum, s);
}

}  // namespace

// Derives each column's limits in two passes. Single-column cells come first, so that a spanning
// cell has to spread only what its columns do not already provide. The column units must be set
// before the call.
void ColumnMinMax(TableGrid& grid, int32_t available) {
    const int32_t columns = grid.ColumnCount();
    for (int32_t c = 0; c < columns; ++c) {
        TableColumn& column = grid.Column(c);
        // A pixel width is the starting value for both limits; wider cells can still raise them
        // below.
        if (column.widthUnit == kTableUnitPixels) {
            column.minimum = column.maximum = Clamp32(double(column.widthValue));
        } else {
            column.minimum = column.maximum = 0;
        }
        // -1 means that no cell has been measured in this column, which is different from a
        // measured minimum of 0.
        column.cellMinimum = -1;
    }
    bool anySpanning = false;
    for (int32_t r = 0; r < grid.RowCount(); ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const TableSlot& slot = grid.Slot(c, r);
            // A cell is counted in its first row only; the rows it continues into have negative
            // row markers.
            if (!slot.cell || slot.rowMarker < 1) continue;
            if (slot.colMarker > 1) {
                grid.Row(r).spanningCells = true;
                anySpanning = true;
            }
            if (slot.colMarker != 1) continue;
            TableColumn& column = grid.Column(c);
            // An empty cell has a negative minimum that does not beat the starting -1. The second
            // branch then sets 0, which records that the column does have a cell.
            if (slot.minimum > column.cellMinimum)
                column.cellMinimum = slot.minimum;
            else if (slot.minimum < 0 && column.cellMinimum < 0)
                column.cellMinimum = 0;
            column.minimum = std::max(column.minimum, slot.minimum);
            column.maximum = std::max(column.maximum, slot.maximum);
        }
    }
    if (!anySpanning) return;
    const bool anySingle = AnySingleColumnCell(grid);
    // Not added up yet; the first percentage cell that needs the total fills it in for the others.
    int32_t percentTotal = -1;
    for (int32_t r = 0; r < grid.RowCount(); ++r) {
        if (!grid.Row(r).spanningCells) continue;
        // Cells are spread row by row from left to right, and each one sees the limits its
        // predecessors raised. The order therefore affects the result.
        for (int32_t c = 0; c < columns;) {
            const TableSlot& slot = grid.Slot(c, r);
            if (slot.IsOrigin() && slot.colMarker >= 2) {
                SpreadSpanningCell(grid, slot, c, slot.colMarker, available, anySingle, percentTotal);
                // Skips the columns this cell covers, as they hold no other cell's origin in this
                // row.
                c += slot.colMarker;
            } else {
                ++c;
            }
        }
    }
}

// Turns the table's one automatic column into a percentage column, based on the percentages of the
// others. Pixel columns neither prevent this nor enter the total.
void OneAutomaticColumn(TableGrid& grid) {
    int32_t automatic = -1;
    int32_t total = -1;
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) {
        const TableColumn& column = grid.Column(c);
        // A relative column, or a second automatic one below, ends the search. The grid is changed
        // only after the loop, so these returns leave it untouched.
        if (column.widthUnit == kTableUnitRelative) return;
        if (column.widthUnit == kTableUnitAuto) {
            if (automatic >= 0) return;
            automatic = c;
        } else if (column.widthUnit == kTableUnitPercent) {
            total = Clamp32(double(total) + column.widthValue);
        }
    }
    if (automatic >= 0 && total >= 0 && total <= 99) {
        grid.Column(automatic).widthUnit = kTableUnitPercent;
        grid.Column(automatic).widthValue = float(100 - total);
    }
}

namespace {

// One pass of taking width back: the columns that pass the filter give up part of what they
// have above their floor, in proportion to it, until the rest is no longer negative.
template <typename Filter, typename Floor>
void TakeBack(TableGrid& grid, int64_t& rest, Filter filter, Floor floor) {
    // The slack is everything the chosen columns hold above their floors. With rest at -30 and
    // columns 40 and 20 above, the first gives 30 × 40 / 60 = 20 and the second the last 10. Slack
    // shrinks by each column passed, which keeps the proportions right.
    int64_t slack = 0;
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) {
        const TableColumn& column = grid.Column(c);
        if (filter(column) && column.width > floor(column)) slack += column.width - floor(column);
    }
    for (int32_t c = 0; c < grid.ColumnCount() && rest < 0 && slack > 0; ++c) {
        TableColumn& column = grid.Column(c);
        if (!filter(column) || column.width <= floor(column)) continue;
        const int64_t above = int64_t(column.width) - floor(column);
        int64_t t = rest * above / slack;
        // When more is missing than the columns can give, each one stops exactly at its floor and
        // rest stays negative for the next pass.
        if (t < -above) t = -above;
        column.width = Clamp32(column.width + t);
        rest -= t;
        slack -= above;
    }
}

// The columns counted and summed by their kind of width.
struct UnitSums {
    int32_t fixedCount = 0, percentCount = 0, autoCount = 0, relativeCount = 0;
    // The sums of minimums and maximums: f for pixel columns, p for percentage, a for automatic
    // and r for relative ones.
    int64_t fmin = 0, fmax = 0, pmin = 0, pmax = 0, amin = 0, amax = 0, rmin = 0, rmax = 0;
    int32_t ptot = 0;
    int32_t relativeTotal = 0;
    // These two hold the last column of their kind, so they identify the only one just when the
    // matching count is 1.
    int32_t onlyPercent = -1;
    int32_t onlyAuto = -1;
};

// A column barely wider at most than its cells' minimum keeps the minimum.
void SnapToMinimum(TableGrid& grid) {
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) {
        TableColumn& column = grid.Column(c);
        // A gap of 1 to 3 pixels is closed: minimum 50 and maximum 52 become 50 and 50. A gap of 4
        // or more stays, as does a column whose minimum does not come from its cells.
        const int32_t over = column.maximum - column.minimum;
        if (column.widthUnit == kTableUnitAuto && column.cellMinimum == column.minimum && over >= 1 && over <= 3)
            column.maximum = column.minimum;
    }
}

// Starts every column at its minimum (a pixel width raises it; a percentage of nothing becomes
// zero pixels) and sums the columns by kind.
UnitSums SumByUnit(TableGrid& grid) {
    UnitSums s;
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit == kTableUnitPixels) {
            const int32_t value = Clamp32(double(column.widthValue));
            column.minimum = std::max(column.minimum, value);
            column.maximum = std::max(column.maximum, value);
        }
        // Such a column joins the pixel columns in the switch below but keeps its measured
        // minimum, so its content still has room. Percentage columns counted there thus have a
        // value above 0.
        if (column.widthUnit == kTableUnitPercent && column.widthValue <= 0) {
            column.widthUnit = kTableUnitPixels;
            column.widthValue = 0;
        }
        // Since the width starts at the minimum, a column that no later step reaches still has a
        // valid width.
        column.width = column.minimum;
        switch (column.widthUnit) {
            case kTableUnitPixels:
                ++s.fixedCount;
                s.fmin += column.minimum;
                s.fmax += column.maximum;
                break;
            case kTableUnitPercent:
                ++s.percentCount;
                s.onlyPercent = c;
                s.ptot = Clamp32(double(s.ptot) + column.widthValue);
                s.pmin += column.minimum;
                s.pmax += column.maximum;
                break;
            case kTableUnitRelative:
                ++s.relativeCount;
                s.relativeTotal = Clamp32(double(s.relativeTotal) + column.widthValue);
                s.rmin += column.minimum;
                s.rmax += column.maximum;
                break;
            default:
                ++s.autoCount;
                s.onlyAuto = c;
                s.amin += column.minimum;
                s.amax += column.maximum;
                break;
        }
    }
    return s;
}

// A table without a width of its own is no wider than its columns want. One percentage column
// beside one automatic column makes the automatic one take the rest of the percentages.
int64_t NarrowToContent(TableGrid& grid, UnitSums& s, int64_t available) {
    if (s.percentCount == 0) {
        // Automatic and relative columns count with their maximums, pixel columns with their
        // minimums. With 600 available, pixel columns of 100 and automatic maximums of 250, the
        // table becomes 350 wide.
        available = std::min<int64_t>(available, s.fmin + s.amax + s.rmax);
        // Making the sums equal keeps GiveOut from calling GrowFixedColumns for a gain of 3 pixels
        // or less.
        if (s.fmax - s.fmin <= 3) s.fmax = s.fmin;
    } else if (s.percentCount == 1 && s.ptot > 99) {
        if (s.relativeCount + s.autoCount + s.fixedCount == 0)
            available = std::min<int64_t>(available, grid.Column(s.onlyPercent).maximum);
    } else if (s.percentCount == 1 && s.autoCount == 1 && s.relativeCount == 0 && s.fixedCount == 0) {
        available = std::min<int64_t>(available, std::max<int64_t>(s.pmin, s.amax * s.ptot / 100));
        grid.Column(s.onlyAuto).widthUnit = kTableUnitPercent;
        grid.Column(s.onlyAuto).widthValue = float(100.0 - double(s.ptot));
        // The counts follow the change of unit, so GiveOut serves both columns in the percentage
        // step and skips the automatic one.
        s.percentCount = 2;
        s.autoCount = 0;
        s.ptot = 100;
    } else if (s.ptot <= 99) {
        // The other columns must fit in the share the percentages leave. If they need 300 and the
        // percentages take 40, the table needs 300 × 100 / 60 = 500, plus pmin. The test for at
        // most 99 keeps the divisor above 0.
        const int64_t e = (s.fmin + s.amax + s.rmin) * 100 / (100 - s.ptot) + s.pmin;
        if (e != 0 && available > e) {
            // Adds room for the percentage columns to reach their maximums. With e at 550 and 30
            // more to gain, 700 available becomes 580, while 560 stays 560 because 580 would not
            // fit.
            const int64_t e2 = e + (s.pmax - s.pmin);
            if (e2 > 0 && e2 < available) available = e2;
        }
    }
    return available;
}

// Percentages are taken of the whole available width, not of rest. Raising a column to its minimum
// can push rest below 0, which Distribute later takes back from the columns.
void GivePercentColumns(TableGrid& grid, int64_t available, int64_t& rest) {
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit != kTableUnitPercent) continue;
        column.width = std::max(Clamp32(double(available) * column.widthValue / 100.0), column.minimum);
        rest -= column.width;
    }
}

void GiveRelativeColumns(TableGrid& grid, const UnitSums& s, int64_t& rest) {
    // The minimums were already subtracted from rest by Distribute. They are added back because
    // the widths set below include them.
    rest += s.rmin;
    // The sum of factors is limited to the 16-bit range, so a total above 32767 counts as 32767.
    float f = float(int16_t(std::clamp<int32_t>(s.relativeTotal, INT16_MIN, INT16_MAX)));
    for (int32_t c = 0; c < grid.ColumnCount() && f > 0; ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit != kTableUnitRelative) continue;
        // With rest at 300 and factors 1 and 2, the first column gets 100, and the second gets 200
        // × 2 / 2 = 200. Rest and f both shrink after each column, so rounding and raised minimums
        // are absorbed by the columns that follow.
        column.width = column.widthValue > 0
                           ? std::max(Clamp32(double(column.widthValue) * double(rest) / double(f)), column.minimum)
                           : column.minimum;
        rest -= column.width;
        f = float(int32_t(f - column.widthValue));
    }
}

// Automatic columns share by their maximums; with nothing measured, evenly.
void GiveAutoColumns(TableGrid& grid, const UnitSums& s, int64_t& rest) {
    // Without any maximums there is no proportion to share by, and the division further down would
    // have no divisor.
    if (s.amax == 0 && s.amin == 0) {
        int32_t left = s.autoCount;
        for (int32_t c = 0; c < grid.ColumnCount() && left > 0; ++c) {
            TableColumn& column = grid.Column(c);
            if (column.widthUnit != kTableUnitAuto) continue;
            column.width = Clamp32(rest / left);
            rest -= column.width;
            --left;
        }
        return;
    }
    // As with the relative columns, the minimums return to rest because each width below is a full
    // width and not an addition.
    rest += s.amin;
    int64_t remaining = s.amax;
    for (int32_t c = 0; c < grid.ColumnCount() && remaining > 0; ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit != kTableUnitAuto) continue;
        // With rest at 300 and maximums of 100 and 200 the columns get 100 and 200. If the first
        // has a minimum of 150, it gets 150 and the second is left with 150 × 200 / 200 = 150.
        column.width = std::max(MulDiv(rest, column.maximum, remaining), column.minimum);
        rest -= column.width;
        remaining -= column.maximum;
    }
}

// Fixed columns whose cells want more than their width grow towards their maximums.
void GrowFixedColumns(TableGrid& grid, const UnitSums& s, int64_t& rest) {
    // The caller has checked that fmax is above fmin, so d can serve as a divisor. Limiting g to d
    // keeps the columns from growing past their maximums.
    const int64_t d = s.fmax - s.fmin;
    const int64_t g = std::min(rest, d);
    int64_t left = g;
    for (int32_t c = 0; c < grid.ColumnCount() && left > 0; ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit != kTableUnitPixels || column.maximum <= column.minimum) continue;
        // With 30 to give and columns that could gain 40 and 20, the shares are 20 and 10. Pixels
        // lost to rounding stay in rest for SpreadLeftover.
        const int64_t add = std::min<int64_t>(left, int64_t(column.maximum - column.minimum) * g / d);
        column.width = Clamp32(column.width + add);
        left -= add;
        rest -= add;
    }
}

// What is still left goes to the percentage columns by their percentages, else to the fixed
// columns by their maximums, else evenly to all.
void SpreadLeftover(TableGrid& grid, const UnitSums& s, int64_t& rest) {
    const int32_t columns = grid.ColumnCount();
    // The divisor shrinks with each column, so the last one takes the remainder: 50 over columns
    // of 60 and 40 percent adds 30, then 20 × 40 / 40 = 20.
    if (s.percentCount && s.ptot > 0) {
        int32_t remaining = s.ptot;
        for (int32_t c = 0; c < columns && remaining > 0; ++c) {
            TableColumn& column = grid.Column(c);
            if (column.widthUnit != kTableUnitPercent) continue;
            const int32_t add = Clamp32(double(rest) * column.widthValue / double(remaining));
            column.width = Clamp32(int64_t(column.width) + add);
            rest -= add;
            remaining = Clamp32(double(remaining) - column.widthValue);
        }
    } else if (s.fixedCount) {
        int64_t remaining = s.fmax;
        for (int32_t c = 0; c < columns && remaining > 0; ++c) {
            TableColumn& column = grid.Column(c);
            if (column.widthUnit != kTableUnitPixels) continue;
            const int32_t add = MulDiv(rest, column.maximum, remaining);
            column.width = Clamp32(int64_t(column.width) + add);
            rest -= add;
            remaining -= column.maximum;
        }
    } else {
        for (int32_t c = 0; c < columns; ++c) {
            // Here the later columns get the extra pixels: 10 over four columns adds 2, 2, 3 and
            // 3.
            const int64_t add = rest / (columns - c);
            grid.Column(c).width = Clamp32(grid.Column(c).width + add);
            rest -= add;
        }
    }
}

// Hands out the width in the order percentages, relative, automatic, fixed, leftover; stops as
// soon as nothing is left.
void GiveOut(TableGrid& grid, const UnitSums& s, int64_t available, int64_t& rest, bool narrow) {
    // With nothing beyond the minimums to give, the columns stay at the minimums SumByUnit set. A
    // narrow table goes on regardless, so that its percentage columns still get their share of the
    // available width.
    if (rest <= 0 && !narrow) return;
    if (s.percentCount) {
        GivePercentColumns(grid, available, rest);
        // Rest may be negative here, not just 0; Distribute then calls TakeBackOverdraw.
        if (rest <= 0) return;
    }
    if (s.relativeCount) {
        GiveRelativeColumns(grid, s, rest);
        if (rest <= 0) return;
    }
    if (s.autoCount) {
        GiveAutoColumns(grid, s, rest);
        if (rest <= 0) return;
    }
    if (s.fmax > s.fmin) {
        GrowFixedColumns(grid, s, rest);
        if (rest <= 0) return;
    }
    SpreadLeftover(grid, s, rest);
}

// In a narrow quirks table, fixed columns give up what their width holds above their cells'
// minimums.
void NarrowFixedColumns(TableGrid& grid, const UnitSums& s, int64_t& rest) {
    int64_t cellMinimums = 0;
    for (int32_t c = 0; c < grid.ColumnCount(); ++c)
        if (grid.Column(c).widthUnit == kTableUnitPixels) cellMinimums += grid.Column(c).cellMinimum;
    int64_t slack = s.fmin - cellMinimums;
    if (slack <= 0) return;
    // Both values are negative, and the larger one limits the cut to what is there: with 50
    // missing and a slack of 30, only 30 are taken back here.
    int64_t limit = std::max(rest, -slack);
    for (int32_t c = 0; c < grid.ColumnCount() && slack > 0 && limit < 0; ++c) {
        TableColumn& column = grid.Column(c);
        if (column.widthUnit != kTableUnitPixels) continue;
        const int64_t above = int64_t(column.minimum) - column.cellMinimum;
        const int64_t s2 = limit * above / slack;
        column.width = Clamp32(column.width + s2);
        limit -= s2;
        rest -= s2;
        slack -= above;
    }
}

// The last resort of a table allowed below its minimum: every column shrinks in proportion to
// what it holds above its floor until the columns fit.
template <typename Floor>
void SqueezeToFit(TableGrid& grid, int64_t available, Floor floor) {
    int64_t total = 0;
    for (int32_t c = 0; c < grid.ColumnCount(); ++c) total += grid.Column(c).width;
    if (available >= total) return;
    int64_t excess = available - total;
    for (int32_t c = 0; c < grid.ColumnCount() && total > 0 && excess < 0; ++c) {
        TableColumn& column = grid.Column(c);
        const int64_t above = int64_t(column.width) - floor(column);
        if (above <= 0) continue;
        int64_t t = excess * above / total;
        if (t < -above) t = -above;
        column.width = Clamp32(column.width + t);
        excess -= t;
        total -= above;
    }
}

// Takes back an overdraw: automatic columns first, then relative, (narrow fixed), percentage,
// then all columns down to their floors.
void TakeBackOverdraw(TableGrid& grid, const AutoContext& context, const UnitSums& s, int64_t available,
                      int64_t& rest, bool narrow) {
    const auto unitIs = [](uint32_t unit) {
        return [unit](const TableColumn& column) { return column.widthUnit == unit; };
    };
    const auto minimumFloor = [](const TableColumn& column) { return int64_t(column.minimum); };
    // Used for the last passes only. A column may go below its minimum down to its cells' minimum,
    // but only if the context allows it and a cell was measured; -1 is not a usable floor.
    const auto lastFloor = [&](const TableColumn& column) {
        return context.narrowBelowMinimum && column.cellMinimum >= 0
                   ? int64_t(std::min(column.minimum, column.cellMinimum))
                   : int64_t(column.minimum);
    };
    const auto all = [](const TableColumn&) { return true; };
    // Each pass starts with what the previous one could not recover, so a kind of column is
    // touched only after those before it have reached their floors.
    TakeBack(grid, rest, unitIs(kTableUnitAuto), minimumFloor);
    if (rest >= 0) return;
    TakeBack(grid, rest, unitIs(kTableUnitRelative), minimumFloor);
    if (rest >= 0) return;
    if (narrow) {
        NarrowFixedColumns(grid, s, rest);
        if (rest >= 0) return;
    }
    TakeBack(grid, rest, unitIs(kTableUnitPercent), minimumFloor);
    if (rest >= 0) return;
    TakeBack(grid, rest, all, lastFloor);
    if (rest >= 0 || !context.narrowBelowMinimum) return;
    SqueezeToFit(grid, available, lastFloor);
}

}  // namespace

// Turns the limits from ColumnMinMax into final widths. It also changes the grid's units, minimums
// and maximums on the way, so a second call does not start from the same data.
void Distribute(TableGrid& grid, const AutoContext& context) {
    if (grid.ColumnCount() <= 0) return;
    const bool narrow = context.narrowBelowMinimum && !context.standards;
    // Must run before SumByUnit, whose sums are built from the adjusted maximums.
    SnapToMinimum(grid);
    UnitSums sums = SumByUnit(grid);
    int64_t available = context.available;
    // A table with a specified width keeps it even when its content needs less.
    if (!context.specifiedWidth) available = NarrowToContent(grid, sums, available);
    // The percentage minimums are left out on purpose of the arithmetic: GivePercentColumns
    // subtracts whole widths, whereas the relative and automatic steps first add their own
    // minimums back.
    int64_t rest = available - sums.fmin - sums.amin - sums.rmin;
    GiveOut(grid, sums, available, rest, narrow);
    if (rest < 0) TakeBackOverdraw(grid, context, sums, available, rest, narrow);
}

}  // namespace TableWidths

// ---- Collapsed borders ----

namespace TableBorders {

// Decides between two borders of the same width; Offer compares widths first. Styles not listed,
// such as none, rank 0.
int StyleRank(int16_t style) {
    switch (style) {
        case kCSSValueDouble: return 10;
        case kCSSValueSolid: return 9;
        case kCSSValueDashed: return 8;
        case kCSSValueDotDash: return 7;
        case kCSSValueDotDotDash: return 6;
        case kCSSValueDotted: return 5;
        case kCSSValueRidge: return 4;
        case kCSSValueOutset: return 3;
        case kCSSValueGroove: return 2;
        case kCSSValueInset: return 1;
        default: return 0;
    }
}

// The closer the element is to the cell, the higher its rank. The rank enters the priority only
// and does not decide inside Offer.
int OriginRank(int16_t display) {
    switch (display) {
        case kCSSValueTableCell: return 5;
        case kCSSValueTableRow: return 4;
        case kCSSValueTableRowGroup:
        case kCSSValueTableHeaderGroup:
        case kCSSValueTableFooterGroup: return 3;
        case kCSSValueTableColumn: return 2;
        case kCSSValueTableColumnGroup: return 1;
        default: return 0;
    }
}

// Keeps the strongest border offered so far for one side. When width and style rank are equal the
// earlier offer stays, so the order of the calls decides such ties.
void Offer(Side& side, int16_t style, int32_t width, const CSS2Color* color, int originRank) {
    // Once a side is hidden no later offer can change it, while a border of style none never
    // competes.
    if (side.style == kCSSValueHidden || style == kCSSValueNone) return;
    // Hidden beats any width and style offered before, and the side then takes no room.
    if (style == kCSSValueHidden) {
        side.style = kCSSValueHidden;
        side.width = 0;
        side.priority = 0;
        return;
    }
    // Width counts before style: a 3 pixel dotted border beats a 2 pixel double one. At equal
    // width, solid replaces dashed but not the other way round.
    const bool wider = width > side.width;
    const bool better = width == side.width && style != side.style && StyleRank(style) > StyleRank(side.style);
    if (!wider && !better) return;
    side.style = style;
    if (wider) side.width = width;
    if (color)
        side.color = *color;
    else
        side.color.keyword = kCSSValueCurrentColor;
    // Packs width, style and origin into one comparable number. Style adds at most 80 and an
    // OriginRank at most 5, together less than the 128 of one pixel, so they cannot outweigh the
    // width. A 2 pixel solid cell border gives 256 + 72 + 5 = 333.
    side.priority = int32_t(std::min<int64_t>(int64_t(side.width) * 128 + StyleRank(style) * 8 + originRank,
                                              std::numeric_limits<int32_t>::max()));
}

}  // namespace TableBorders

// ---- Row heights ----

namespace TableHeights {

// Sets the heights of pixel and percentage rows. Automatic rows are only read, so their measured
// heights must be in place before the call.
void PreCalc(std::vector<TableRow>& rows, int32_t room) {
    int64_t pixels = 0;
    int32_t percentSum = 0;
    int32_t percentRows = 0;
    int64_t autoRows = 0;
    for (TableRow& row : rows) {
        if (row.heightUnit == kTableUnitPixels) {
            row.height = Clamp32(double(row.heightValue));
            pixels += row.height;
        } else if (row.heightUnit == kTableUnitPercent) {
            percentSum = Clamp32(double(percentSum) + row.heightValue);
            ++percentRows;
        } else {
            ++autoRows;
        }
    }
    if (percentRows == 0) return;
    if (percentSum > 0 && autoRows > 0) {
        // Turns the count of automatic rows into the sum of their heights, with at least 1 for
        // each: heights of 20 and 0 count as 2 and become 21.
        for (const TableRow& row : rows)
            if (row.heightUnit == kTableUnitAuto && row.height >= 1) autoRows += row.height - 1;
    }
    // Percentages are scaled to 100 when they exceed it, or when no automatic row could take the
    // rest: two rows of 30 percent alone become 50 each. Beside an automatic row they keep their
    // values.
    if (percentSum > 100 || (percentSum < 100 && autoRows == 0)) {
        for (TableRow& row : rows) {
            if (row.heightUnit != kTableUnitPercent) continue;
            // Percentages that add up to nothing share the room equally rather than divide by 0.
            row.heightValue =
                percentSum > 0 ? row.heightValue * 100.0f / float(percentSum) : 100.0f / float(percentRows);
        }
        percentSum = 100;
    }
    int64_t base = int64_t(room) - pixels;
    // Percentages of 100 would claim everything, so the automatic rows are set aside first. With a
    // room of 400, 100 in pixel rows and 21 in automatic ones, the base is 279; at 50 percent in
    // total it stays 300.
    if (percentSum == 100) base -= autoRows;
    for (TableRow& row : rows)
        if (row.heightUnit == kTableUnitPercent) row.height = Clamp32(double(base) * row.heightValue / 100.0);
}

// Raises the rows under a cell that spans several until they hold its height. Rows that are
// already high enough are left alone, and nothing shrinks.
void SpreadSpanningCell(std::vector<TableRow>& rows, int32_t first, int32_t span, int32_t cellHeight, int32_t spacing) {
    const int32_t last = std::min<int32_t>(int32_t(rows.size()), first + span) - 1;
    if (last < first) return;
    // The gaps between the spanned rows belong to the cell as well: three rows include two gaps.
    int64_t spanned = int64_t(spacing) * (last - first);
    int64_t pixelRows = 0;
    for (int32_t r = first; r <= last; ++r) {
        spanned += rows[size_t(r)].height;
        if (rows[size_t(r)].heightUnit == kTableUnitPixels) pixelRows += rows[size_t(r)].height;
    }
    if (spanned >= cellHeight) return;
    int64_t missing = cellHeight - spanned;
    // The height held by rows that are not pixel rows, used as the divisor. Rows of 20 and 40 with
    // 40 missing gain 13 and 27.
    int64_t f = spanned - pixelRows;
    for (int32_t r = first; r <= last && f >= 1; ++r) {
        TableRow& row = rows[size_t(r)];
        if (row.heightUnit == kTableUnitPixels) continue;
        const int64_t share = missing * row.height / f;
        // Subtracted before the row grows, since f is a sum of the old heights.
        f -= row.height;
        missing -= share;
        row.height = Clamp32(row.height + share);
    }
    // If the span has only pixel rows or rows of height 0, the loop gives out nothing and the last
    // row takes all that is missing, even if it is a pixel row.
    rows[size_t(last)].height = Clamp32(rows[size_t(last)].height + missing);
}

// Fills a table that is higher than its rows need. The automatic rows share the excess equally; if
// there are none, all rows do.
void SpreadExtraHeight(std::vector<TableRow>& rows, int32_t height, int32_t spacing) {
    if (rows.empty()) return;
    // Starts with one spacing because there is one gap more than there are rows.
    int64_t total = spacing;
    int32_t autoRows = 0;
    for (const TableRow& row : rows) {
        total += int64_t(row.height) + spacing;
        if (row.heightUnit == kTableUnitAuto) ++autoRows;
    }
    if (height <= total) return;
    const int64_t difference = height - total;
    const bool allRows = autoRows == 0;
    const int64_t count = allRows ? int64_t(rows.size()) : autoRows;
    const int64_t share = difference / count;
    TableRow* lastShared = nullptr;
    for (TableRow& row : rows) {
        if (!allRows && row.heightUnit != kTableUnitAuto) continue;
        row.height = Clamp32(row.height + share);
        lastShared = &row;
    }
    // The last row that shared also gets the rounding remainder: 10 over three rows adds 3, 3 and
    // 4.
    if (lastShared) lastShared->height = Clamp32(lastShared->height + difference - share * count);
}

}  // namespace TableHeights
