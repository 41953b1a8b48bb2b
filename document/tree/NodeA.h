#pragma once

// NodeA: the a element. A link (an a with href) takes the document's link or visited-link
// colour, by whether the document has seen its URL, and is underlined; an anchor without href
// keeps the colours it inherits.

#include "document/tree/NodeElement.h"

class NodeA : public NodeElement {
public:
    explicit NodeA(TreeDocument* document) : NodeElement(document, kTagA) {}

    void GetHTMLLayoutProperties() override;
};
