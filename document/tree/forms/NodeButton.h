#pragma once

// NodeButton: the button element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/forms/NodeFormElement.h"

class NodeButton : public NodeFormElement {
public:
    NodeButton(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagButton, form) {}
};
