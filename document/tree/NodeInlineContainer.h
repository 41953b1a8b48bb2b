#pragma once

// NodeInlineContainer: an anonymous element (tag 0, helper flag, display block) that gathers a
// run of inline content inside a block, so that layout sees the run as one inline formatting
// context. Nesting repair makes and removes these; the factory never does.
//
// The text layout the container owns belongs to the layout subsystem and is added with it;
// until then the container keeps only its cached extent and the mark that it is valid.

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

    bool IsCacheValid() const { return mCacheValid; }

protected:
    void ResetCachedContent() override { mCacheValid = false; }

private:
    int32_t mCachedWidth = 0;
    int32_t mCachedHeight = 0;
    bool mCacheValid = false;
};
