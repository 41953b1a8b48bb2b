#pragma once

// NodeFrame: the frame element. It owns the child document shown in it: the page's frameset
// builder makes that document and hands it over, and it goes with the element (or earlier, when
// the element leaves the page). The frame's script object links the child's script engine, so
// scripts reach the frame's window through the element.

#include "document/tree/FrameDocumentPtr.h"
#include "document/tree/NodeElement.h"

class NodeFrame : public NodeElement {
public:
    explicit NodeFrame(TreeDocument* document);

    // The child document; null until the page's frameset builder made one, and after it was
    // released.
    TreeDocument* GetChildDocument() const { return mChild.get(); }
    void SetChildDocument(FrameDocumentPtr child);
    // Deletes the child document (the frame left the page).
    void ReleaseChildDocument();

    // The child document is still loading; false without one.
    bool IsBusy() override;
    // Made once through the script services, with the child document's engine (none without a
    // child document).
    ZephTypeObject* GetScriptReference() override;

protected:
    // A copy is entered in its document's list of frame elements, as the parser enters the
    // frames it makes; it shows nothing until that document's frameset is built.
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;

private:
    FrameDocumentPtr mChild;
};
