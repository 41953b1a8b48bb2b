#pragma once

// NodeFormElement: the base of the form controls (button, input, select, textarea): an
// element that belongs to a form.

#include "document/tree/NodeElement.h"

class NodeFormElement : public NodeElement {
public:
    NodeFormElement(TreeDocument* document, int16_t tag, NodeForm* form) : NodeElement(document, tag), mForm(form) {}

    bool IsFormElement() override { return true; }
    NodeForm* GetForm() override { return mForm; }
    void SetForm(NodeForm* form) { mForm = form; }

private:
    NodeForm* mForm;  // the form the control belongs to; not owned (the form is an ancestor or named by id)
};
