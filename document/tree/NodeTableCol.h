#pragma once

// NodeTableCol: the col and colgroup elements. It holds the number of columns it stands for
// (its span), read from the span attribute each time its presentational style is computed.

#include "document/tree/NodeElement.h"

class NodeTableCol : public NodeElement {
public:
    NodeTableCol(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    long GetColSpan() override { return mSpan; }
    // Reads the span (capped like a cell's column span). (Widths and alignment become computed
    // style, which this element adds when computed style exists.)
    void GetHTMLLayoutProperties() override;

private:
    uint16_t mSpan = 1;
};
