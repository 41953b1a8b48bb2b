#pragma once

// NodeFrame: the frame element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeFrame : public NodeElement {
public:
    explicit NodeFrame(TreeDocument* document) : NodeElement(document, kTagFrame) {}
};
