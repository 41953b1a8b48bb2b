#include "platform/views/LDragAndDrop.h"

#include <algorithm>

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/LPane.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"

LDragTask* LDragTask::sCurrentDrag = nullptr;

namespace {

std::vector<LDragAndDrop*>& DropAreas() {
    static std::vector<LDragAndDrop*> areas;
    return areas;
}

bool InRect(Point p, const Rect& r) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

}  // namespace

LDragTask::LDragTask(const EventRecord& inMouseDown) : mMouseDown(inMouseDown), mMouse(inMouseDown.where) {
    mModifiers = inMouseDown.modifiers;
    mSourceWindow = LWindow::FindWindowAt(inMouseDown.where);
}

LDragTask::~LDragTask() {
    if (sCurrentDrag == this) sCurrentDrag = nullptr;
}

LDragTask::Item* LDragTask::FindItem(ItemReference inItem) {
    for (Item& item : mItems) {
        if (item.ref == inItem) return &item;
    }
    return nullptr;
}

const LDragTask::Item* LDragTask::FindItem(ItemReference inItem) const {
    return const_cast<LDragTask*>(this)->FindItem(inItem);
}

void LDragTask::AddFlavor(ItemReference inItem, FlavorType inType, const void* inData, Size inSize, FlavorFlags) {
    Item* item = FindItem(inItem);
    if (!item) {
        mItems.push_back(Item{inItem, {}, {}});
        item = &mItems.back();
    }
    item->flavors[inType].assign(static_cast<const char*>(inData), inData ? size_t(std::max<Size>(inSize, 0)) : 0);
}

void LDragTask::AddRectDragItem(ItemReference inItem, const Rect& inGlobalRect) {
    Item* item = FindItem(inItem);
    if (!item) {
        mItems.push_back(Item{inItem, {}, {}});
        item = &mItems.back();
    }
    item->bounds = inGlobalRect;
    AddToDragRegion(inGlobalRect);
}

void LDragTask::AddToDragRegion(const Rect& inGlobalRect) {
    mRegion.push_back(inGlobalRect);
}

void LDragTask::SetDragImage(std::unique_ptr<GrafPort> inImage, Point inGlobalOffset) {
    mImage = std::move(inImage);
    mImageOffset = inGlobalOffset;
}

ItemReference LDragTask::GetItemReference(UInt16 inIndex) const {
    return inIndex >= 1 && inIndex <= mItems.size() ? mItems[inIndex - 1].ref : 0;
}

bool LDragTask::HasFlavor(ItemReference inItem, FlavorType inType) const {
    const Item* item = FindItem(inItem);
    return item && item->flavors.count(inType) != 0;
}

OSErr LDragTask::GetFlavorData(ItemReference inItem, FlavorType inType, std::string& outData) const {
    const Item* item = FindItem(inItem);
    if (!item) return badDragItemErr;
    auto it = item->flavors.find(inType);
    if (it == item->flavors.end()) return badDragFlavorErr;
    outData = it->second;
    return noErr;
}

Rect LDragTask::GetItemBounds(ItemReference inItem) const {
    const Item* item = FindItem(inItem);
    return item ? item->bounds : Rect{};
}

OSErr LDragTask::DoDrag() {
    sCurrentDrag = this;
    LWindow* window = mSourceWindow ? mSourceWindow : LWindow::GetFrontWindow();
    if (!window) {
        sCurrentDrag = nullptr;
        return userCanceledErr;
    }
    LDragAndDrop* current = nullptr;
    bool acceptable = false;
    auto moveTo = [&](Point inGlobal) {
        mMouse = inGlobal;
        LDragAndDrop* area = LDragAndDrop::FindDropAreaAt(inGlobal);
        LWindow* over = LWindow::FindWindowAt(inGlobal);
        if (over != mSourceWindow) mAttributes |= kDragHasLeftSenderWindow;
        if (over == mSourceWindow) mAttributes |= kDragInsideSenderWindow;
        else mAttributes &= ~DragAttributes(kDragInsideSenderWindow);
        if (area != current) {
            if (current && acceptable) current->LeaveDropArea(this);
            current = area;
            acceptable = current && current->DragIsAcceptable(this);
            if (current && acceptable) current->EnterDropArea(this, (mAttributes & kDragHasLeftSenderWindow) != 0);
        }
        if (current && acceptable) current->InsideDropArea(this);
    };
    Point start = mMouseDown.where;
    window->GlobalToPortPoint(start);
    const Point release = UEventLoop::TrackMouse(*window, start, [&](Point inPortPt) {
        Point global = inPortPt;
        window->PortToGlobalPoint(global);
        moveTo(global);
    });
    Point global = release;
    window->PortToGlobalPoint(global);
    moveTo(global);
    OSErr result = userCanceledErr;
    if (current && acceptable) {
        current->LeaveDropArea(this);
        current->DoDragReceive(this);
        result = noErr;
    }
    sCurrentDrag = nullptr;
    return result;
}

LDragAndDrop::LDragAndDrop(LWindow* inWindow, LPane* inPane) : mWindow(inWindow), mPane(inPane) {
    DropAreas().push_back(this);
}

LDragAndDrop::~LDragAndDrop() {
    std::erase(DropAreas(), this);
}

LDragAndDrop* LDragAndDrop::FindDropAreaAt(Point inGlobal) {
    LWindow* window = LWindow::FindWindowAt(inGlobal);
    if (!window) return nullptr;
    for (LDragAndDrop* area : DropAreas()) {
        if (area->mPane && area->mPane->GetWindow() == window && area->PointInDropArea(inGlobal)) return area;
    }
    return nullptr;
}

bool LDragAndDrop::PointInDropArea(Point inGlobal) const {
    LWindow* window = mPane ? mPane->GetWindow() : nullptr;
    Rect frame;
    if (!window || !mPane->IsVisible() || !mPane->CalcPortFrameRect(frame)) return false;
    Point port = inGlobal;
    window->GlobalToPortPoint(port);
    return InRect(port, frame);
}

bool LDragAndDrop::DragIsAcceptable(DragReference inDrag) {
    if (!inDrag || inDrag->CountItems() == 0) return false;
    for (UInt16 i = 1; i <= inDrag->CountItems(); ++i) {
        if (!ItemIsAcceptable(inDrag, inDrag->GetItemReference(i))) return false;
    }
    return true;
}

bool LDragAndDrop::ItemIsAcceptable(DragReference, ItemReference) {
    return false;
}

void LDragAndDrop::EnterDropArea(DragReference inDrag, bool) {
    HiliteDropArea(inDrag);
}

void LDragAndDrop::LeaveDropArea(DragReference inDrag) {
    UnhiliteDropArea(inDrag);
}

void LDragAndDrop::InsideDropArea(DragReference) {}

void LDragAndDrop::HiliteDropArea(DragReference) {}

void LDragAndDrop::UnhiliteDropArea(DragReference) {}

void LDragAndDrop::DoDragReceive(DragReference inDrag) {
    for (UInt16 i = 1; i <= inDrag->CountItems(); ++i) {
        const ItemReference item = inDrag->GetItemReference(i);
        Rect bounds = inDrag->GetItemBounds(item);
        ReceiveDragItem(inDrag, inDrag->GetAttributes(), item, bounds);
    }
}

void LDragAndDrop::ReceiveDragItem(DragReference, DragAttributes, ItemReference, Rect&) {}
