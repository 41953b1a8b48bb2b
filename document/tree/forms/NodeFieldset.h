#pragma once

// NodeFieldset: the fieldset element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeFieldset : public NodeElement {
public:
    explicit NodeFieldset(TreeDocument* document) : NodeElement(document, kTagFieldset) {}
};
