#pragma once

// NodeLink: the link element and the xml-stylesheet processing instruction. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeLink : public NodeElement {
public:
    NodeLink(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
};
