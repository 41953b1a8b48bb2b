#pragma once

// NodeTable: the table element. Its presentational attributes (border, frame, rules,
// cellspacing, align, widths, colours) become the table's computed style; what its cells,
// rows and columns take from it (the cell padding, which rules are drawn, whether the borders
// collapse and their colour) it keeps for them, set each time its style is computed.

#include "document/values/CSS2Values.h"
#include "document/tree/NodeElement.h"

class NodeTable : public NodeElement {
public:
    explicit NodeTable(TreeDocument* document) : NodeElement(document, kTagTable) {}

    void GetHTMLLayoutProperties() override;

    const CSS2Unit& GetCellPadding() const { return mCellPadding; }
    // A value id of the rules attribute: none, all, groups, rows or cols.
    int16_t GetRules() const { return mRules; }
    bool GetCollapse() const { return mCollapse; }
    const CSS2Color& GetBorderColor() const { return mBorderColor; }

    // The nearest table element above a node; null when there is none.
    static NodeTable* Of(Node* node);

private:
    CSS2Unit mCellPadding{1, kCSSUnitPixels};
    int16_t mRules = kValueNone;
    bool mCollapse = false;
    CSS2Color mBorderColor;
};
