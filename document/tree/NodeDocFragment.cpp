/*
 * Builds a document fragment node, copies it without its children and gives it a script wrapper on
 * request.
 */
#include "document/tree/NodeDocFragment.h"

#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"

NodeDocFragment::NodeDocFragment(TreeDocument* document) : Node(document, 0, kNodeTypeFragment) {}

ZephTypeObject* NodeDocFragment::GetScriptReference() {
    if (ZephTypeObject* wrapper = GetScriptWrapper()) return wrapper;
    // A fragment without a document, or whose document has no script engine, gets no wrapper.
    Zeph* engine = mDocument ? mDocument->GetScriptEngine() : nullptr;
    if (!engine) return nullptr;
    return GetTreeServices().CreateDOMElement(&mScriptWrapper, engine, GetNodeReference(), kScriptDOMType);
}

Node* NodeDocFragment::CloneSelf(TreeDocument* document, NodeForm*) { return new NodeDocFragment(document); }
