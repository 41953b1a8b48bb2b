#pragma once

// NodeBlock: the plain block elements center, div and p, and the base of headings and
// marquees. center is always centred; div and p take their align attribute as the internal
// text alignments (which, unlike CSS's, also align the blocks inside).

#include "document/tree/NodeElement.h"

class NodeBlock : public NodeElement {
public:
    NodeBlock(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    void GetHTMLLayoutProperties() override;
};
