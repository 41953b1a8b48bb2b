#pragma once

// NodeDocFragment: a parentless holder of nodes. Inserting it into a tree moves its
// children, not the holder, which is left empty for the caller to dispose of.

#include "document/tree/Node.h"

class NodeDocFragment : public Node {
public:
    explicit NodeDocFragment(TreeDocument* document);

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;
};
