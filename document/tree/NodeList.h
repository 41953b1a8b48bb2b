#pragma once

// NodeList: the list elements dir, menu, ol and ul. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeList : public NodeElement {
public:
    NodeList(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
