#include "document/tree/NodeInlineContainer.h"

#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeDocFragment.h"

NodeInlineContainer::NodeInlineContainer(TreeDocument* document) : NodeElement(document, 0) {
    SetFlag(kFlagHelperNode, true);
    SetComputedDisplay(kDisplayBlock);
}

Node* NodeInlineContainer::Clone(bool deep, TreeDocument* document, NodeForm* form) {
    if (!deep) return nullptr;
    if (!document) document = GetDocument();
    auto* fragment = new NodeDocFragment(document);
    CloneChildrenInto(this, fragment, document, form);
    return fragment;
}
