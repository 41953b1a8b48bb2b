#pragma once

// NodeButton: the button element. Its content is laid out and drawn as ordinary content (it
// is not a replaced box); a click submits or resets its form by its type (submit when missing).

#include "document/tree/forms/NodeFormElement.h"

class NodeButton : public NodeFormElement {
public:
    NodeButton(TreeDocument* document, NodeForm* form);

    bool IsReplaced() override { return false; }
    // Its content's baseline, as any inline-block's.
    long GetTopToBaseline(bool first) override { return Node::GetTopToBaseline(first); }
    void GetHTMLLayoutProperties() override;
    // Scripts see a submit, reset or plain button by the type attribute.
    DOMType GetDOMType() override;
    void ClickInside(long x, long y) override;
    std::string GetSubmitData(NodeFormElement** submitter, long x, long y, char method, bool last) override;

private:
    // The kind by the type attribute: submit, reset or button.
    uint16_t ReadKind();
};
