#pragma once

// NodeLegend: the legend element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeLegend : public NodeElement {
public:
    explicit NodeLegend(TreeDocument* document) : NodeElement(document, kTagLegend) {}
};
