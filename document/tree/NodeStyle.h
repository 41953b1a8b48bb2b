#pragma once

// NodeStyle: the style element. When it is finished it hands its text to the document as a
// style sheet for its media, or as a script when its type is a script language; any other
// type leaves it inert.

#include "document/tree/NodeElement.h"

class NodeStyle : public NodeElement {
public:
    explicit NodeStyle(TreeDocument* document) : NodeElement(document, kTagStyle) {}

    void FinishRenderLayoutProperties() override;
};
