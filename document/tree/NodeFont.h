#pragma once

// NodeFont: the font and basefont elements. font sets its colour, size and face as style;
// basefont sets the document's text colour, base font size and default font family, which
// later font elements with a relative size build on.

#include "document/tree/NodeElement.h"

class NodeFont : public NodeElement {
public:
    NodeFont(TreeDocument* document, int16_t tag) : NodeElement(document, tag) {}

    void GetHTMLLayoutProperties() override;

    // The pixel size of a size attribute's number: relative (written with a sign) steps from
    // the base size, absolute ones (1 to 7, 3 the default) from the default size; each step is
    // a factor of 1.2, at most six steps either way; truncated.
    static long FontSizeOfSteps(long number, bool relative, long baseSize, long defaultSize);
};
