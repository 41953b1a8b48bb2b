#pragma once

// NodeNestingCorrection: stands in for an inline element (its continued node) on the far side
// of a block that was nested in it, carrying the inline element's formatting around the block.
// It takes the continued node's tag and computed style, displays as a block, is a helper node,
// and is registered with the document while it lives.
//
// Links: the continued node points at its first correction (Node::GetNestingCorrection); every
// correction points at its continued node. Corrections of one continued node are chained, so
// that whichever side dies first leaves no link to a dead node behind.

#include "document/tree/NodeElement.h"

class NodeNestingCorrection : public NodeElement {
public:
    // The tag is normally the continued node's. A null continued node makes a correction that
    // continues nothing (its real parent is its ordinary parent).
    NodeNestingCorrection(TreeDocument* document, int16_t tag, Node* continued);
    ~NodeNestingCorrection() override;

    Node* GetContinuedNode() const { return GetNestingCorrection(); }

    bool IsNestingContainer() override { return true; }
    // The continued node, or the ordinary parent when there is none.
    Node* GetRealParent() override;
    // Only a deep clone gives something: a fragment of deep copies of the children (the
    // correction itself is never copied).
    Node* Clone(bool deep, TreeDocument* document, NodeForm* form) override;

    // The continued node is being destroyed: every correction of it forgets it.
    static void ForgetContinuedNode(Node* continued);

private:
    NodeNestingCorrection* mNextForSameNode = nullptr;  // the next correction of the same continued node
};
