/*
 * Looks up a node's layout box as the fake type.
 */
#include "tests/fakes/FakeLayoutObject.h"

#include "document/tree/Node.h"

FakeLayoutObject* FakeLayoutObject::Of(Node* node) {
    return node ? dynamic_cast<FakeLayoutObject*>(node->GetLayoutObject()) : nullptr;
}
