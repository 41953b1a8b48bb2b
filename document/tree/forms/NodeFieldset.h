#pragma once

// NodeFieldset: the fieldset element, a grouping box with a grey groove border whose top edge
// opens around its legend (the first element child, when that is a legend).

#include "document/tree/NodeElement.h"

class NodeFieldset : public NodeElement {
public:
    explicit NodeFieldset(TreeDocument* document) : NodeElement(document, kTagFieldset) {}

    void GetHTMLLayoutProperties() override;
    // The legend whose place the top border leaves open; null when the first element child is
    // no legend.
    Node* GetLegend();
};
