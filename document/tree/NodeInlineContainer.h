#pragma once

// NodeInlineContainer: an anonymous element (tag 0, helper flag, display block) that gathers a
// run of inline content inside a block, so that layout sees the run as one inline formatting
// context. Nesting repair makes and removes these; the factory never does.
//
// The text layout the container owns, and the content extent it measures with it, belong to
// the layout subsystem and are added with it.

#include "document/tree/NodeElement.h"

class NodeInlineContainer : public NodeElement {
public:
    explicit NodeInlineContainer(TreeDocument* document);

    bool IsInlineContainer() override { return true; }
    bool CanCollapseWithParentMargin() override { return false; }
    bool CanCollapseWithPrevMargin() override { return false; }
    // Only a deep clone gives something: a fragment of deep copies of the children (the
    // container itself is not copied).
    Node* Clone(bool deep, TreeDocument* document, NodeForm* form) override;
};
