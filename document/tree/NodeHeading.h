#pragma once

// NodeHeading: h1 to h6. Aligned as div and p; a heading that would show in the user's text
// font gets the heading font instead (serif or sans-serif, as the settings say).

#include "document/tree/NodeBlock.h"

class NodeHeading : public NodeBlock {
public:
    NodeHeading(TreeDocument* document, int16_t tag) : NodeBlock(document, tag) {}

    void GetHTMLLayoutProperties() override;
};
