/*
 * Ties the child document's life to the frame element that holds it and links the two script
 * engines. The deleter ends a child through its own DeleteFromFrame instead of a plain delete.
 */
#include "document/tree/NodeFrame.h"

#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"

void FrameDocumentDeleter::operator()(TreeDocument* document) const {
    if (document != nullptr) document->DeleteFromFrame();
}

NodeFrame::NodeFrame(TreeDocument* document) : NodeElement(document, kTagFrame) {}

void NodeFrame::SetChildDocument(FrameDocumentPtr child) { mChild = std::move(child); }

void NodeFrame::ReleaseChildDocument() { mChild.reset(); }

bool NodeFrame::IsBusy() { return mChild && mChild->IsBusy(); }

ZephTypeObject* NodeFrame::GetScriptReference() {
    // An existing wrapper is returned unchanged, so the child engine passed below is the one
    // present at the first successful call.
    if (ZephTypeObject* wrapper = GetScriptWrapper()) return wrapper;
    Zeph* engine = mDocument ? mDocument->GetScriptEngine() : nullptr;
    if (!engine) return nullptr;
    Zeph* childEngine = mChild ? mChild->GetScriptEngine() : nullptr;
    return GetTreeServices().CreateDOMContainerElement(&mScriptWrapper, engine, GetNodeReference(), GetDOMType(),
                                                       childEngine);
}

Node* NodeFrame::CloneSelf(TreeDocument* document, NodeForm* form) {
    Node* copy = NodeElement::CloneSelf(document, form);
    // Entered only if the copy was made and has a document to list it.
    if (copy && document) document->AddToNodeList(copy, DocumentNodeList::kFrames);
    return copy;
}
