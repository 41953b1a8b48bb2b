#pragma once

// NodeTableCol: the col and colgroup elements. It holds the number of columns it stands for
// (its span) and their widths (the width attribute as a list), read each time its
// presentational style is computed, and the column rules its table asks for.

#include "document/tree/NodeElement.h"

struct MultiLengthValue;

class NodeTableCol : public NodeElement {
public:
    NodeTableCol(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}
    ~NodeTableCol() override;

    long GetColSpan() override { return mSpan; }
    void GetHTMLLayoutProperties() override;

    // The width of the column-th column (from 1) this element stands for: the width list's
    // entry, else one made once from the computed width (percent or pixels); null without one.
    const MultiLengthValue* GetWidth(short column);

private:
    void FreeWidths();

    int32_t mSpan = 1;
    MultiLengthValue* mWidths = nullptr;         // from the width attribute; std::free
    MultiLengthValue* mComputedWidth = nullptr;  // one entry, from the computed width; std::free
};
