#pragma once

// NodeForm: the form element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeForm : public NodeElement {
public:
    explicit NodeForm(TreeDocument* document) : NodeElement(document, kTagForm) {}
};
