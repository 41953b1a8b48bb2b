#pragma once

// NodeTableSection: the row groups tbody, thead and tfoot, and the tr element: their height,
// background and alignment, and the rules between rows or groups that the table asks for.

#include "document/tree/NodeElement.h"

class NodeTableSection : public NodeElement {
public:
    NodeTableSection(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    void GetHTMLLayoutProperties() override;
};
