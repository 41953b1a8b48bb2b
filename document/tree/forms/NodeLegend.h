#pragma once

// NodeLegend: the legend element, a block that sits on its fieldset's top border.

#include "document/tree/NodeElement.h"

class NodeLegend : public NodeElement {
public:
    explicit NodeLegend(TreeDocument* document) : NodeElement(document, kTagLegend) {}

    void GetHTMLLayoutProperties() override;
};
