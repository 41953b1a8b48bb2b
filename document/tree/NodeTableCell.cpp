/*
 * Turns the rowspan and colspan attributes into a cell's spans, with rbspan standing in when
 * colspan is absent.
 */
#include "document/tree/NodeTableCell.h"

#include "document/tree/NodeAttr.h"

long NodeTableCell::ReadSpan(NodeAttr* attribute, long cap) {
    long span = 1;
    if (!attribute || !attribute->GetValue(span)) return 1;
    if (span == 0) span = kSpanToEnd;
    if (span < 1) return 1;
    // The cap also cuts kSpanToEnd, so a colspan of 0 is stored as 1000.
    return span > cap ? cap : span;
}

void NodeTableCell::GetHTMLLayoutProperties() {
    mRowSpan = uint16_t(ReadSpan(GetAttribute(int16_t(kAttrRowspan)), kMaxRowSpan));
    NodeAttr* colspan = GetAttribute(int16_t(kAttrColspan));
    if (!colspan) colspan = GetAttribute(int16_t(kAttrRbspan));
    mColSpan = uint16_t(ReadSpan(colspan, kMaxColSpan));
}
