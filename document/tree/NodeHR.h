#pragma once

// NodeHR: the hr element: a rule drawn with borders, bevelled in its colour (or grey) unless
// noshade makes it a solid bar; size is its height, width its width, align which side it
// keeps to.

#include "document/tree/NodeElement.h"

class NodeHR : public NodeElement {
public:
    explicit NodeHR(TreeDocument* document) : NodeElement(document, kTagHr) { SetFlag(kFlagMayOverlapFloats, false); }

    void GetHTMLLayoutProperties() override;
};
