/*
 * Classifies a node as block, inline, table, cell, row or float for callers that may hold a null
 * node, which counts as none of these. Apart from IsFloated, the node tests take the layout box's
 * answer as final and turn to the keyword from Of only when there is no box.
 */
#include "document/tree/NodeDisplay.h"

#include "document/tree/Node.h"

namespace NodeDisplay {

int16_t Of(Node* node) {
    if (!node) return kDisplayNone;
    if (node->IsElement()) return node->GetDisplayComputedType();
    return node->IsTextNode() ? kDisplayInline : kDisplayNone;
}

bool IsRowGroup(int16_t display) {
    return display == kDisplayTableRowGroup || display == kDisplayTableHeaderGroup ||
           display == kDisplayTableFooterGroup;
}

// Inline-block counts as block here and as inline in DisplayIsInline, so the two are not
// opposites; a display such as table-cell is neither.
bool DisplayIsBlock(int16_t display) {
    switch (display) {
        case kDisplayBlock:
        case kDisplayListItem:
        case kDisplayRunIn:
        case kDisplayCompact:
        case kDisplayInlineBlock:
        case kDisplayTableCaption: return true;
        default: return false;
    }
}

bool DisplayIsInline(int16_t display) {
    return display == kDisplayInline || display == kDisplayInlineBlock || display == kDisplayInlineTable;
}

bool IsBlock(Node* node) {
    if (!node) return false;
    if (NodeLayoutBox* box = node->GetLayoutObject()) return box->IsBlock();
    return DisplayIsBlock(Of(node));
}

bool IsInline(Node* node) {
    if (!node) return false;
    if (NodeLayoutBox* box = node->GetLayoutObject()) return box->IsInline();
    return DisplayIsInline(Of(node));
}

bool IsTable(Node* node) {
    if (!node) return false;
    if (NodeLayoutBox* box = node->GetLayoutObject()) return box->IsTable();
    const int16_t display = Of(node);
    return display == kDisplayTable || display == kDisplayInlineTable;
}

bool IsTableCell(Node* node) {
    if (!node) return false;
    if (NodeLayoutBox* box = node->GetLayoutObject()) return box->IsTableCell();
    return Of(node) == kDisplayTableCell;
}

bool IsTableRow(Node* node) {
    if (!node) return false;
    if (NodeLayoutBox* box = node->GetLayoutObject()) return box->IsTableRow();
    return Of(node) == kDisplayTableRow;
}

// Floating is known only from the box: the display keyword says nothing of it, so a node without a
// box counts as not floated.
bool IsFloated(Node* node) {
    NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    return box && box->GetFloatKind() != 0;
}

}  // namespace NodeDisplay
