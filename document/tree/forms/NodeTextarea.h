#pragma once

// NodeTextarea: the textarea element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/forms/NodeFormElement.h"

class NodeTextarea : public NodeFormElement {
public:
    NodeTextarea(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagTextarea, form) {}
};
