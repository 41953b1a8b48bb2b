/*
 * Reads a column element's span through the cell's reader, capped at 1000.
 */
#include "document/tree/NodeTableCol.h"

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeTableCell.h"

void NodeTableCol::GetHTMLLayoutProperties() {
    mSpan = uint16_t(NodeTableCell::ReadSpan(GetAttribute(int16_t(kAttrSpan)), NodeTableCell::kMaxColSpan));
}
