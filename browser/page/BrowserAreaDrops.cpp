// What is dropped on a page from another pane or program: the URL of each item (a file, a
// URL, or text read as a typed address) opens, the first in the area itself.

#include "browser/page/BrowserArea.h"

#include <string>

#include "document/controller/DocumentServices.h"
#include "net/url/CURL.h"
#include "platform/views/LWindow.h"

bool BrowserArea::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    // A drag that began in this page would open what it carries in its own page.
    const bool startedHere = inDrag->GetSourceWindow() != nullptr && inDrag->GetSourceWindow() == GetWindow() &&
                             PointInDropArea(inDrag->GetStartPoint());
    mDragAccepted = !startedHere && DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
    // Every drag lights the area, also one it will not open.
    return true;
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
}

void BrowserArea::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    if (!mDragAccepted) return;
    std::string title;
    const std::string url = DragDropTools::GetDragURLTitle(inDrag, inItem, title, false, true);
    if (url.empty()) return;
    CURL target(url.c_str());
    if (mFirstDropItem) {
        Open(target);
        return;
    }
    GetDocumentServices().OpenBrowserWindow(target, nullptr, nullptr, true, true, false);
}
