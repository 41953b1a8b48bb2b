#pragma once

// NodeListItem: the li element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeListItem : public NodeElement {
public:
    explicit NodeListItem(TreeDocument* document) : NodeElement(document, kTagLi) {}
};
