#pragma once

// NodeTitle: the title element. When finished inside the head it sets the document title
// from its first text, white space collapsed; anywhere else (the body, a fragment) it has no
// effect.

#include "document/tree/NodeElement.h"

#include <vector>

class NodeTitle : public NodeElement {
public:
    explicit NodeTitle(TreeDocument* document) : NodeElement(document, kTagTitle) {}

    void FinishRenderLayoutProperties() override;
    // The title text of a text: leading white space dropped, every other run of white space
    // reduced to its first character.
    static std::vector<UniChar> CollapseWhiteSpace(const UniChar* text, long length);
};
