#pragma once

// NodeTableCell: the td and th elements (and, through NodeTableCaption, caption). Besides its
// presentational style (widths, background, alignment, and the padding and borders its table
// asks for) a cell holds what table layout needs that CSS has no property for: its row and
// column spans, read from rowspan and colspan each time its presentational style is computed.

#include "document/tree/NodeElement.h"

class NodeTableCell : public NodeElement {
public:
    // Column spans are capped so that no page can make table layout allocate without bound;
    // row spans are cut to the rows there are, and a table may have more rows than 16 bits
    // count, so they are kept in 32 bits.
    static constexpr long kMaxRowSpan = 0x7FFFFFFE;
    static constexpr long kMaxColSpan = 1000;
    // What a span of 0 stands for: "to the end of the table".
    static constexpr long kSpanToEnd = 0x7FFFFFFF;

    NodeTableCell(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    long GetRowSpan() override { return mRowSpan; }
    long GetColSpan() override { return mColSpan; }
    void GetHTMLLayoutProperties() override;
    // A cell does not end with its last paragraph's bottom margin (unless a page's sheet set it).
    void FinishRenderLayoutProperties() override;

    // A span attribute's value: 1 when absent or unreadable, kSpanToEnd for 0, else kept
    // between 1 and the cap.
    static long ReadSpan(NodeAttr* attribute, long cap);

private:
    void ReadSpans();

    int32_t mRowSpan = 1;
    int32_t mColSpan = 1;
};
