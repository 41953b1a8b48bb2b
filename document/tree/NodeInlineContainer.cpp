#include "document/tree/NodeInlineContainer.h"

#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeLayoutBox.h"

NodeInlineContainer::NodeInlineContainer(TreeDocument* document) : NodeElement(document, 0) {
    SetFlag(kFlagHelperNode, true);
    SetComputedDisplay(kDisplayBlock);
    // The run of inline content lays out as one block box (only where layout makes boxes).
    if (GetLayoutBoxMaker()) SetLayoutBoxKind(LayoutBoxKind::kBlock, false);
}

Node* NodeInlineContainer::Clone(bool deep, TreeDocument* document, NodeForm* form) {
    if (!deep) return nullptr;
    if (!document) document = GetDocument();
    auto* fragment = new NodeDocFragment(document);
    CloneChildrenInto(this, fragment, document, form);
    return fragment;
}
