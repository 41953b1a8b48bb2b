#pragma once

// NodeMarquee: the marquee element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeMarquee : public NodeElement {
public:
    explicit NodeMarquee(TreeDocument* document) : NodeElement(document, kTagMarquee) {}
};
