#pragma once

// NodeHTML: the html element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeHTML : public NodeElement {
public:
    explicit NodeHTML(TreeDocument* document) : NodeElement(document, kTagHtml) {}
};
