/*
 * Divides a frameset's rectangle into cells and the borders between them. Layout reads the cols
 * and rows lists, takes the gaps off the width and height, and has CalcFrameSizes turn the entries
 * into pixels; then it walks the grid row by row, handing out the frame and frameset children in
 * document order. Borders refer to cells by index, and each gathers from its neighbours whether it
 * can be dragged. In the lists entry 0 holds the count, so the sizes run from 1.
 */
#include "document/controller/FramesetGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/parser/HTMLVocabulary.h"

namespace {

// A cols or rows list with its header; a missing, empty or unreadable one is one relative
// entry of weight 1.
std::vector<MultiLengthValue> ReadList(Node* frameset, int16_t id) {
    NodeAttr* attribute = frameset->GetAttribute(id);
    MultiLengthValue* list = nullptr;
    std::vector<MultiLengthValue> out;
    // Copies the count entry along with the values, so the vector keeps the layout that
    // CalcFrameSizes expects.
    if (attribute != nullptr && attribute->GetValue(&list) && list != nullptr && list[0].value > 0)
        out.assign(list, list + 1 + list[0].value);
    // The list handed out by GetValue is released here, after the copy; free accepts the null left
    // when there was no list.
    std::free(list);
    if (out.empty()) out = {{0, 1}, {MultiLengthValue::kRelative, 1}};
    return out;
}

// Multiplies in long long, as the product can exceed a 32-bit long. The division truncates:
// Scale(100, 1, 3) is 33.
long Scale(long target, long value, long total) { return long((long long)target * value / total); }

// The entries of one kind grow so that they add up to target; without a total to share by,
// they share it equally.
void IncreaseFrameSizes(MultiLengthValue* list, int32_t kind, long total, long target, long count) {
    // What is still missing from target. Weights 1, 1, 1 with target 100 start at 97; the first
    // two become 33 and take 32 each, and the last gets 1 + 33 = 34, so truncation loses no pixel.
    long excess = target - total;
    long number = 0;
    for (int32_t i = 1; i <= list[0].value; ++i) {
        MultiLengthValue& entry = list[i];
        if (entry.kind != kind) continue;
        if (++number == count) {
            entry.value = int32_t(entry.value + excess);
            return;
        }
        const long grown = total != 0 ? Scale(target, entry.value, total) : target / count;
        excess -= grown - entry.value;
        entry.value = int32_t(grown);
        // The entries now add up to target, so the rest stay as they are.
        if (excess == 0) return;
    }
}

// The entries of one kind shrink so that they add up to target; none loses more than is left
// to take, and none goes below 0.
void ReduceFrameSizes(MultiLengthValue* list, int32_t kind, long total, long target, long count) {
    // What is still to be taken away. Sizes 60 and 60 with target 100 start at 20: the first drops
    // to its share of 50, and the last gives up the remaining 10.
    long overflow = total - target;
    if (overflow <= 0) return;
    long number = 0;
    for (int32_t i = 1; i <= list[0].value; ++i) {
        MultiLengthValue& entry = list[i];
        if (entry.kind != kind) continue;
        if (++number == count) {
            entry.value = int32_t(std::max<long>(0, entry.value - overflow));
            return;
        }
        const long wanted = total != 0 ? Scale(target, entry.value, total) : target / count;
        const long loss = std::min(std::max<long>(0, entry.value - wanted), overflow);
        entry.value = int32_t(entry.value - loss);
        overflow -= loss;
        if (overflow == 0) return;
    }
}

long FrameSpacing(Node* frameset, bool fixedBorders) {
    if (fixedBorders) return 4;
    long number = 0;
    NodeAttr* attribute = frameset->GetAttribute(kAttrFramespacing);
    return attribute != nullptr && attribute->GetValue(number) ? std::max<long>(number, 0) : 0;
}

// Applies to frame elements alone: a nested frameset in a cell does not fix its borders through
// this attribute.
bool IsNoResize(Node* child, bool fixedBorders) {
    if (fixedBorders || child == nullptr || child->GetTag() != kTagFrame) return false;
    NodeAttr* attribute = child->GetAttribute(kAttrNoresize);
    bool on = false;
    return attribute != nullptr && attribute->GetValue(on) && on;
}

// One neighbour of a border: one that cannot be resized fixes the border, one bordered
// neighbour draws it.
void SetBorderSide(FramesetGeometry::Border& border, bool before, long cell, bool resizable, bool drawn) {
    (before ? border.before : border.after) = cell;
    // The flags move one way only, from the defaults resizable and not drawn, so the second
    // neighbour cannot undo what the first one set.
    if (!resizable) border.resizable = false;
    if (drawn) border.drawn = true;
}

}  // namespace

// The value is tried as a number first, then as a yes or no that stands for 4 or 0. A missing or
// unreadable attribute gives 4.
long FramesetGeometry::FrameBorderWidth(NodeAttr* attribute, bool fixedBorders) {
    if (fixedBorders || attribute == nullptr) return 4;
    long number = 0;
    if (attribute->GetValue(number)) return number;
    bool on = true;
    if (attribute->GetValue(on)) return on ? 4 : 0;
    return 4;
}

NodeAttr* FramesetGeometry::BorderAttribute(Node* element) {
    NodeAttr* attribute = element->GetAttribute(kAttrFrameborder);
    return attribute != nullptr ? attribute : element->GetAttribute(kAttrBorder);
}

bool FramesetGeometry::IsFrameOrFrameset(Node* node) {
    return node->IsElement() && (node->GetTag() == kTagFrame || node->GetTag() == kTagFrameset);
}

// The frameset's own attribute settles it, even against its children. Otherwise one bordered child
// is enough: a frame without an attribute counts as bordered, a nested frameset without one does
// not, and no children at all means no borders.
bool FramesetGeometry::IsBordered(Node* frameset, bool fixedBorders) {
    if (NodeAttr* own = BorderAttribute(frameset)) return FrameBorderWidth(own, fixedBorders) > 0;
    for (Node* child = frameset->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (!IsFrameOrFrameset(child)) continue;
        if (NodeAttr* attribute = BorderAttribute(child)) {
            if (FrameBorderWidth(attribute, fixedBorders) > 0) return true;
        } else if (child->GetTag() == kTagFrame) {
            return true;
        }
    }
    return false;
}

void FramesetGeometry::CalcFrameSizes(MultiLengthValue* list, long available) {
    long percent = 0, absolute = 0;
    int16_t relative = 0;  // the weights add up in 16 bits, as the list was always read
    long percentCount = 0, relativeCount = 0, absoluteCount = 0;
    for (int32_t i = 1; i <= list[0].value; ++i) {
        MultiLengthValue& entry = list[i];
        switch (entry.kind) {
            case MultiLengthValue::kPercentage:
                // Percentages become pixels at once, each capped at 100, so they can be added to
                // the absolute sizes.
                entry.value = int32_t(Scale(available, std::min<int32_t>(entry.value, 100), 100));
                percent += entry.value;
                ++percentCount;
                break;
            case MultiLengthValue::kRelative:
                relative = int16_t(relative + entry.value);
                ++relativeCount;
                break;
            default:
                absolute += entry.value;
                ++absoluteCount;
                break;
        }
    }
    // There is room left, and one kind takes it: relative entries if there are some, else
    // percentages, else absolute sizes. In 500 pixels, 100, 20%, * and 2* give 100, 100, 100 and
    // 200; in 400 pixels, 25% and 25% grow to 200 each.
    if (absolute + percent < available) {
        if (relativeCount > 0)
            IncreaseFrameSizes(list, MultiLengthValue::kRelative, relative, available - absolute - percent,
                               relativeCount);
        else if (percentCount > 0)
            IncreaseFrameSizes(list, MultiLengthValue::kPercentage, percent, available - absolute, percentCount);
        else
            IncreaseFrameSizes(list, MultiLengthValue::kAbsolute, absolute, available, absoluteCount);
        return;
    }
    // Nothing is left for relative entries, whose values are still weights and would otherwise be
    // read as pixels.
    for (int32_t i = 1; i <= list[0].value; ++i) {
        if (list[i].kind == MultiLengthValue::kRelative) list[i].value = 0;
    }
    // The absolute sizes fit and keep their values; percentages shrink to what they leave. In 400
    // pixels, 300 and 50% give 300 and 100.
    if (available > absolute) {
        ReduceFrameSizes(list, MultiLengthValue::kPercentage, percent, available - absolute, percentCount);
        return;
    }
    for (int32_t i = 1; i <= list[0].value; ++i) {
        if (list[i].kind == MultiLengthValue::kPercentage) list[i].value = 0;
    }
    // The absolute sizes alone fill the space or exceed it: 300 and 300 in 400 pixels become 200
    // each.
    ReduceFrameSizes(list, MultiLengthValue::kAbsolute, absolute, available, absoluteCount);
}

void FramesetGeometry::Layout(Node* frameset, SInt32 width, SInt32 height, bool fixedBorders) {
    // Emptied first, so the same object can lay out again after a change of size.
    cells.clear();
    borders.clear();
    std::vector<MultiLengthValue> cols = ReadList(frameset, kAttrCols);
    std::vector<MultiLengthValue> rowList = ReadList(frameset, kAttrRows);
    columns = cols[0].value;
    rows = rowList[0].value;

    NodeAttr* own = BorderAttribute(frameset);
    borderWidth = own != nullptr ? FrameBorderWidth(own, fixedBorders) : (IsBordered(frameset, fixedBorders) ? 4 : 0);
    // The gap is never narrower than the border drawn in it.
    spacing = std::max(FrameSpacing(frameset, fixedBorders), borderWidth);
    // Gaps lie only between cells, one fewer than there are columns: three columns in 620 pixels
    // with spacing 4 share 612.
    CalcFrameSizes(cols.data(), width - (columns - 1) * spacing);
    CalcFrameSizes(rowList.data(), height - (rows - 1) * spacing);
    // With several columns and several rows each cell is marked noResize, which fixes all the
    // borders.
    const bool grid = columns > 1 && rows > 1;
    const bool drawn = borderWidth > 0;

    Node* cursor = frameset->GetFirstChild();
    // Skips children that are neither frame nor frameset. Once they run out it keeps returning
    // null, so the remaining cells stay empty; children beyond the last cell are not placed.
    auto nextChild = [&cursor]() -> Node* {
        while (cursor != nullptr && !IsFrameOrFrameset(cursor)) cursor = cursor->GetNextSibling();
        Node* child = cursor;
        if (cursor != nullptr) cursor = cursor->GetNextSibling();
        return child;
    };
    SInt32 y = 0;
    long above = -1;  // the border above this row
    for (long r = 1; r <= rows; ++r) {
        const SInt32 rowHeight = rowList[r].value;
        SInt32 x = 0, rowWidth = 0;
        long left = -1, firstCell = -1;
        bool lastNoResize = false;
        for (long c = 1; c <= columns; ++c) {
            const SInt32 columnWidth = cols[c].value;
            Cell cell;
            cell.node = nextChild();
            cell.frame = Rect{y, x, y + rowHeight, x + columnWidth};
            cell.noResize = grid || IsNoResize(cell.node, fixedBorders);
            // Taken before the push, so it is the position the new cell gets.
            const long index = long(cells.size());
            cells.push_back(cell);
            lastNoResize = cell.noResize;
            rowWidth += columnWidth;
            if (c == 1) {
                if (above >= 0) SetBorderSide(borders[above], false, index, !cell.noResize, drawn);
                firstCell = index;
            }
            x += columnWidth;
            if (left >= 0) SetBorderSide(borders[left], false, index, !cell.noResize, drawn);
            left = -1;
            // A border is made wherever there is a gap, drawn or not, so an undrawn one can still
            // be dragged. Columns of 100 and 200 with spacing 4 put the cells at 0 to 100 and 104
            // to 304, with the border from 100 to 104.
            if (spacing > 0 && c < columns) {
                Border border;
                border.vertical = true;
                border.frame = Rect{y, x, y + rowHeight, SInt32(x + spacing)};
                borders.push_back(border);
                // Kept as an index because a later push_back may move the borders in memory.
                left = long(borders.size()) - 1;
                SetBorderSide(borders[left], true, index, !cell.noResize, drawn);
                x += spacing;
                rowWidth += spacing;
            }
        }
        y += rowHeight;
        above = -1;
        if (spacing > 0 && r < rows) {
            Border border;
            // Runs under the whole row, gaps included, while its neighbours are recorded as the
            // first cells of the two rows.
            border.frame = Rect{y, 0, SInt32(y + spacing), rowWidth};
            borders.push_back(border);
            above = long(borders.size()) - 1;
            // One cell can speak for the row: with several columns, grid has made them all
            // noResize, and with one column the last cell is the first.
            SetBorderSide(borders[above], true, firstCell, !lastNoResize, drawn);
            y += spacing;
        }
    }
}
