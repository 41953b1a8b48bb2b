// The document's side of its elements' scroll areas: their messages, and keeping them over
// their boxes.

#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/NestedDocumentView.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeScroller.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/Node.h"
#include "document/tree/parser/ElementList.h"
#include "platform/views/LView.h"

void Document::ElementScrolled(Node* node) {
    // Offsets cached below the element are stale; areas inside it moved with its content.
    ++mPositionGeneration;
    UpdateElementControls();
    CallEventHandler(node, kAttrOnscroll);
}

void Document::PageScrolled() {
    // The root element hears it first, then the window's own handler.
    if (mRoot != nullptr) CallEventHandler(mRoot, kAttrOnscroll, nullptr, false);
    CallWindowEventHandler(kAttrOnscroll);
}

LView* Document::GetScrollView() { return dynamic_cast<LView*>(mView); }

LView* Document::GetHostView() {
    if (LView* own = GetScrollView()) return own;
    return mParent != nullptr && dynamic_cast<NestedDocumentView*>(mView) != nullptr ? mParent->GetHostView() : nullptr;
}

Point Document::GetHostOffset() {
    auto* nested = GetScrollView() == nullptr ? dynamic_cast<NestedDocumentView*>(mView) : nullptr;
    Rect box;
    if (nested == nullptr || mParent == nullptr || !nested->GetContentBox(box)) return Point{};
    const Point outer = mParent->GetHostOffset();
    return Point{box.top + outer.v, box.left + outer.h};
}

bool Document::IsScrollViewActive() const {
    const LView* view = dynamic_cast<const LView*>(mView);
    return !view || view->IsActive();
}

void Document::UpdateElementControls() {
    const auto found = mNodeLists.find(DocumentNodeList::kScrollAreas);
    if (found == mNodeLists.end()) return;
    // UpdateControl changes no list, but a copy keeps the walk safe whatever it does.
    const std::vector<Node*> nodes = found->second;
    for (Node* node : nodes) node->UpdateControl();
}

bool Document::ProcessScrollMessage(MessageT message, void* data) {
    if (message < msg_ScrollVertical || message > 65100) return false;
    auto* scroll = static_cast<ScrollMessage*>(data);
    // The page's own bars (no owner) are answered by the view code that scrolls the page.
    if (!scroll || !scroll->owner) return false;
    LayoutObject* box = LayoutObject::Of(scroll->owner);
    if (!box) return true;
    switch (message) {
        case msg_ScrollVertical:
            ++mPositionGeneration;
            NodeScroller::ScrollTo(*scroll->owner, box->GetHorizontalScrollOffset(), scroll->position);
            scroll->position = box->GetVerticalScrollOffset();
            break;
        case msg_ScrollHorizontal:
            ++mPositionGeneration;
            NodeScroller::ScrollTo(*scroll->owner, scroll->position, box->GetVerticalScrollOffset());
            scroll->position = box->GetHorizontalScrollOffset();
            break;
        case msg_ScrollAskVertical: scroll->position = box->GetVerticalScrollOffset(); break;
        case msg_ScrollAskHorizontal: scroll->position = box->GetHorizontalScrollOffset(); break;
        default: break;
    }
    return true;
}
