#pragma once

// NodeLabel: the label element. A click on it is a click on its control: the element its
// for attribute names by id, else the first form control inside it.

#include "document/tree/NodeElement.h"

class NodeLabel : public NodeElement {
public:
    explicit NodeLabel(TreeDocument* document) : NodeElement(document, kTagLabel) {}

    // The control's click, one pixel inside its content box's top-left corner; false when no
    // control is found, and for a click that comes back to the label (labels naming each other).
    bool ClickSelf(const SMouseDownEvent& event) override;
    // The control the label stands for; null when none.
    Node* FindControl();

private:
    bool mBusy = false;
};
