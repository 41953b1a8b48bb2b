#pragma once

// NodeFrameset: the frameset element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeFrameset : public NodeElement {
public:
    explicit NodeFrameset(TreeDocument* document) : NodeElement(document, kTagFrameset) {}
};
