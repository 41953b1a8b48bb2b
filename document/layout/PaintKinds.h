#pragma once

// The questions painting and hit testing ask of a node's box in the same order: relatively
// positioned, floating, a table cell's child.

#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"

namespace PaintKinds {

inline bool IsRelative(Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return box && box->mPosition == LayoutObject::kPositionRelative;
}

inline bool IsFloating(Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return box && box->GetFloatKind() != 0;
}

inline bool ParentIsTableCell(Node* node) {
    Node* parent = node->GetParent();
    const NodeLayoutBox* box = parent ? parent->GetLayoutObject() : nullptr;
    return box && box->IsTableCell();
}

}  // namespace PaintKinds
