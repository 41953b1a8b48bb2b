// What is dropped on a page from another pane or program. Text over one of the page's text
// fields goes into that field where the mouse is (the field's caret follows the drag);
// elsewhere the URL of each item (a file, a URL, or text read as a typed address) opens, the
// first in the area itself. A script URL (javascript:) opens nothing: it would run in the page
// shown, whoever dragged it.

#include "browser/page/BrowserArea.h"

#include <string>

#include "document/controller/DocumentMouse.h"
#include "document/controller/DocumentServices.h"
#include "document/tree/forms/FormTextEdit.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "net/url/CURL.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LWindow.h"

namespace {

bool OffersText(DragReference inDrag, ItemReference inItem) { return DragDropTools::AcceptUnicodeText(inDrag, inItem); }

}  // namespace

Node* BrowserArea::DropFieldAt(DragReference inDrag) const {
    if (!mDocument || !mMouse) return nullptr;
    Point local = inDrag->GetMouse();
    if (LWindow* window = GetWindow()) window->GlobalToPortPoint(local);
    PortToLocalPoint(local);
    auto* field = dynamic_cast<NodeFormElement*>(mMouse->GetNodeAt(local.h, local.v, false));
    if (field == nullptr || field->GetTextField() == nullptr || field->IsDisabled() || field->IsReadOnly())
        return nullptr;
    const bool textInput = field->GetTag() == kTagInput && (field->GetControlType() == NodeFormElement::kTypeText ||
                                                            field->GetControlType() == NodeFormElement::kTypePassword);
    return field->GetTag() == kTagTextarea || textInput ? field : nullptr;
}

void BrowserArea::EndFieldDrop() {
    if (auto* field = dynamic_cast<NodeFormElement*>(mDropField.Resolve()))
        if (field->GetTextField() != nullptr) field->GetTextField()->EndDropTracking();
    mDropField = NodeRef();
}

bool BrowserArea::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    // A drag that began in this page would open what it carries in its own page.
    const bool startedHere = inDrag->GetSourceWindow() != nullptr && inDrag->GetSourceWindow() == GetWindow() &&
                             PointInDropArea(inDrag->GetStartPoint());
    mDragAccepted = !startedHere && DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
    // Every drag lights the area, also one it will not open: it may still go into a field.
    return true;
}

void BrowserArea::EnterDropArea(DragReference inDrag, bool inDragHasLeftSender) {
    EndFieldDrop();
    CDragAndDrop::EnterDropArea(inDrag, inDragHasLeftSender);
}

void BrowserArea::InsideDropArea(DragReference inDrag) {
    Node* field = OffersText(inDrag, inDrag->GetItemReference(1)) ? DropFieldAt(inDrag) : nullptr;
    if (field != mDropField.Resolve()) {
        EndFieldDrop();
        mDropField = NodeRef::For(field);
    }
    if (field != nullptr) static_cast<NodeFormElement*>(field)->GetTextField()->TrackDrop(inDrag->GetMouse());
}

void BrowserArea::LeaveDropArea(DragReference inDrag) {
    CDragAndDrop::LeaveDropArea(inDrag);
    // A drop that follows still finds the field under the mouse.
    if (auto* field = dynamic_cast<NodeFormElement*>(mDropField.Resolve()))
        if (field->GetTextField() != nullptr) field->GetTextField()->EndDropTracking();
}

void BrowserArea::DoDragReceive(DragReference inDrag) {
    for (UInt16 i = 1; i <= inDrag->CountItems(); ++i) {
        mFirstDropItem = i == 1;
        const ItemReference item = inDrag->GetItemReference(i);
        Rect bounds = inDrag->GetItemBounds(item);
        Point topLeft{bounds.top, bounds.left}, bottomRight{bounds.bottom, bounds.right};
        if (LWindow* window = GetWindow()) {
            window->GlobalToPortPoint(topLeft);
            window->GlobalToPortPoint(bottomRight);
        }
        PortToLocalPoint(topLeft);
        PortToLocalPoint(bottomRight);
        bounds = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
        ReceiveDragItem(inDrag, inDrag->GetAttributes(), item, bounds);
    }
    mDropField = NodeRef();
}

void BrowserArea::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    // Text over a text field goes into it, and the field takes the keys that follow.
    if (auto* field = OffersText(inDrag, inItem) ? static_cast<NodeFormElement*>(DropFieldAt(inDrag)) : nullptr) {
        if (field->GetTextField()->ReceiveDrop(*inDrag, inItem)) LCommander::SwitchTarget(field);
        return;
    }
    if (!mDragAccepted) return;
    std::string title;
    const std::string url = DragDropTools::GetDragURLTitle(inDrag, inItem, title, false, true);
    if (url.empty() || DragDropTools::IsScriptURL(url)) return;
    CURL target(url.c_str());
    if (mFirstDropItem) {
        Open(target);
        return;
    }
    GetDocumentServices().OpenBrowserWindow(target, nullptr, nullptr, true, true, false);
}
