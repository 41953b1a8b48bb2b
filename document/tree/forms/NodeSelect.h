#pragma once

// NodeSelect: the select element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/forms/NodeFormElement.h"

class NodeSelect : public NodeFormElement {
public:
    NodeSelect(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagSelect, form) {}
};
