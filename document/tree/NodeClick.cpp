// A node's overflow scroll area as the tree keeps it, the base reaction of a node to a click
// that reaches it, and the base painting of its box. Layout makes, places and scrolls the
// areas and paints the boxes (TreeLayout).

#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/toolbox/Events.h"
#include "platform/views/LPane.h"

#include <utility>

namespace {

// Every area comes from layout with the one deleter of its kind.
void (*gScrollAreaDeleter)(ScrollingArea*) = nullptr;

}  // namespace

void Node::SetScrollArea(ScrollingArea* area, void (*deleter)(ScrollingArea*)) {
    if (mScrollArea) {
        if (mDocument) mDocument->RemoveFromNodeList(this, DocumentNodeList::kScrollAreas);
        gScrollAreaDeleter(std::exchange(mScrollArea, nullptr));
    }
    if (!area) return;
    gScrollAreaDeleter = deleter;
    mScrollArea = area;
    if (mDocument) mDocument->AddToNodeList(this, DocumentNodeList::kScrollAreas);
}

void Node::DrawSelf(Rect& update) { GetTreeLayout().DrawBox(*this, update); }

void Node::UpdateControl() {
    if (mScrollArea) GetTreeLayout().PlaceScrollArea(*this);
}

bool Node::ClickSelf(const SMouseDownEvent& event) {
    if (event.macEvent.modifiers & controlKey) return false;
    if (mScrollArea && GetTreeLayout().ClickScrollArea(*this, event)) return true;
    if (IsLink()) return false;
    Node* parent = GetParent();
    if (!parent) return false;
    if (!IsElement() || IsHelperNode()) return parent->ClickSelf(event);
    // An element answers through the label around it, if any.
    for (Node* up = parent; up; up = up->GetParent()) {
        if (!up->IsElement() || !up->GetParent()) return false;
        if (up->GetTag() == kTagLabel) return up->ClickSelf(event);
        const NodeLayoutBox* box = up->GetLayoutObject();
        if (up->IsPositioned() || (box && (box->IsTableCell() || box->GetFloatKind() != 0))) return false;
    }
    return false;
}
