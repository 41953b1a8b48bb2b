#pragma once

// NodeInput: the input element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/forms/NodeFormElement.h"

class NodeInput : public NodeFormElement {
public:
    NodeInput(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagInput, form) {}
};
