#include "document/tree/NodeDocFragment.h"

NodeDocFragment::NodeDocFragment(TreeDocument* document) : Node(document, 0, kNodeTypeFragment) {}

Node* NodeDocFragment::CloneSelf(TreeDocument* document, NodeForm*) { return new NodeDocFragment(document); }
