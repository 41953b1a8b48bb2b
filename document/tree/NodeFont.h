#pragma once

// NodeFont: the font and basefont elements. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeFont : public NodeElement {
public:
    NodeFont(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
