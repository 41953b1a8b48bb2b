#pragma once

// NodeForm: the form element. The element class the factory makes for its tag; what the
// element does beyond a plain element is added with its behaviour.

#include "document/tree/NodeElement.h"

class NodeForm : public NodeElement {
public:
    explicit NodeForm(TreeDocument* document) : NodeElement(document, kTagForm) {}

    // Whether the form was closed by its own end tag (not left open or closed by a repair).
    bool HadEndTag() const { return mHadEndTag; }
    void SetHadEndTag(bool on) { mHadEndTag = on; }

private:
    bool mHadEndTag = false;
};
