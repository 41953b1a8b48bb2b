#pragma once

// NodeTable: the table element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeTable : public NodeElement {
public:
    explicit NodeTable(TreeDocument* document) : NodeElement(document, kTagTable) {}
};
