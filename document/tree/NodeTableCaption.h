#pragma once

// NodeTableCaption: the caption element of a table: a cell of the table that spans nothing;
// its align attribute chooses the side it is shown on.

#include "document/tree/NodeTableCell.h"

class NodeTableCaption : public NodeTableCell {
public:
    explicit NodeTableCaption(TreeDocument* document) : NodeTableCell(document, kTagCaption) {}

    // A caption has no spans: rowspan and colspan on it mean nothing.
    void GetHTMLLayoutProperties() override;
    void FinishRenderLayoutProperties() override { NodeElement::FinishRenderLayoutProperties(); }
};
