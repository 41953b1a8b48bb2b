#pragma once

// NodeBR: the br element; its clear attribute becomes the clear property.

#include "document/tree/NodeElement.h"

class NodeBR : public NodeElement {
public:
    explicit NodeBR(TreeDocument* document) : NodeElement(document, kTagBr) {}

    void GetHTMLLayoutProperties() override;
};
