#include "document/tree/NodeInlineContainer.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeDocFragment.h"
#include "document/tree/NodeLayoutBox.h"

NodeInlineContainer::NodeInlineContainer(TreeDocument* document) : NodeElement(document, 0) {
    SetFlag(kFlagHelperNode, true);
    SetComputedDisplay(kDisplayBlock);
    // An empty style of its own, made with it: every read from below passes through it to the
    // block around it, whenever it comes. Made later (on the first font-size or colour read in
    // layout), the reads before it would stop here with initial values and its making would
    // drop every inherited answer the document had kept. Nothing below it has read anything
    // yet, so none is dropped now.
    mLayoutProperties = std::make_unique<LayoutProperties>(this);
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
