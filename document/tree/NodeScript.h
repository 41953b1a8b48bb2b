#pragma once

// NodeScript: the script element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeScript : public NodeElement {
public:
    explicit NodeScript(TreeDocument* document) : NodeElement(document, kTagScript) {}
};
