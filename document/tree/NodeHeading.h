#pragma once

// NodeHeading: the headings h1 to h6. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeHeading : public NodeElement {
public:
    NodeHeading(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
