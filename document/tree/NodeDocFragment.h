#pragma once

// NodeDocFragment: a parentless holder of nodes. Inserting it into a tree moves its
// children, not the holder, which is left empty for the caller to dispose of.

#include "document/tree/Node.h"

class NodeDocFragment : public Node {
public:
    explicit NodeDocFragment(TreeDocument* document);
    // The script kind of a document fragment (78): scripts see node type 11, not an element.
    static constexpr DOMType kScriptDOMType = 78;
    ZephTypeObject* GetScriptReference() override;

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;
};
