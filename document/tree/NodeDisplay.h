#pragma once

// What tree repairs ask of a node's box: its computed display and whether it lays out as a
// block, inline, a table part, floated or positioned. A node with a layout box answers from
// the box (layout decides); one without a box (layout not made for this tree) answers from
// the computed display keyword the style engine left on the element. Text is inline.

#include "document/tree/Forward.h"

#include <cstdint>

// Display keywords (ids of the style engine's keyword table).
enum : int16_t {
    kDisplayBlock = 18,
    kDisplayCompact = 30,
    kDisplayInlineBlock = 64,
    kDisplayInlineTable = 65,
    kDisplayListItem = 79,
    kDisplayRunIn = 121,
    kDisplayTable = 142,
    kDisplayTableCaption = 143,
    kDisplayTableCell = 144,
    kDisplayTableColumn = 145,
    kDisplayTableColumnGroup = 146,
    kDisplayTableFooterGroup = 147,
    kDisplayTableHeaderGroup = 148,
    kDisplayTableRow = 149,
    kDisplayTableRowGroup = 150,
};

namespace NodeDisplay {

// The computed display of an element; inline for text, none for other node kinds.
int16_t Of(Node* node);
bool IsRowGroup(int16_t display);  // table-row-group, table-header-group, table-footer-group

// The box kinds a display gives, for boxes that follow display alone.
bool DisplayIsBlock(int16_t display);   // block, list-item, run-in, compact, inline-block, table-caption
bool DisplayIsInline(int16_t display);  // inline, inline-block, inline-table

bool IsBlock(Node* node);
bool IsInline(Node* node);
bool IsTable(Node* node);
bool IsTableCell(Node* node);
bool IsTableRow(Node* node);
bool IsFloated(Node* node);

}  // namespace NodeDisplay
