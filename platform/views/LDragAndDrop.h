#pragma once

// Drag and drop between panes of this program. A drag (LDragTask) carries items, each with
// flavours (typed data: 'TEXT', 'utxt', 'url ', 'hfs ' and the like) and a rectangle; it
// follows the mouse from the click that starts it to the release. Drop areas (LDragAndDrop)
// register themselves; the one under the mouse is asked whether it takes the drag, is lit
// while the mouse is inside it, and receives each item on release. A drag that leaves the
// program's windows is offered to the other program's window under the mouse (through the
// display); a drag from another program comes as display events and reaches the drop areas
// as a drag of this kind whose items are its text or each of its URIs (a file: URI as a
// file's path in 'hfs ').

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

class LDragTask;
class LPane;
class LWindow;
class GrafPort;
class Region;

using DragReference = LDragTask*;
using ItemReference = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragAttributes = UInt32;

enum : DragAttributes {
    kDragHasLeftSenderWindow = 1u << 0,
    kDragInsideSenderApplication = 1u << 1,
    kDragInsideSenderWindow = 1u << 2,
};

enum : OSErr {
    badDragRefErr = -1850,
    badDragItemErr = -1851,
    badDragFlavorErr = -1852,
    cantGetFlavorErr = -1854,
    dragNotAcceptedErr = -1857,
};

class LDragTask {
public:
    explicit LDragTask(const EventRecord& inMouseDown);
    virtual ~LDragTask();
    LDragTask(const LDragTask&) = delete;
    LDragTask& operator=(const LDragTask&) = delete;

    // Items and flavours. Item rectangles are in global coordinates.
    void AddFlavor(ItemReference inItem, FlavorType inType, const void* inData, Size inSize, FlavorFlags inFlags = 0);
    void AddRectDragItem(ItemReference inItem, const Rect& inGlobalRect);
    // An outline added to the drag's region (global coordinates). While the drag runs, the
    // one-pixel outline of the region is drawn in the source window, moved with the mouse.
    void AddToDragRegion(const Rect& inGlobalRect);
    // The region given up (an item's rectangle is in it at first).
    void ClearDragRegion() { mRegion.clear(); }
    // The outline drawn now (global coordinates, moved with the mouse); empty when none shows.
    const Region& GetShownOutline() const { return mShownOutline; }
    // The picture of what is dragged; the drag keeps the port.
    void SetDragImage(std::unique_ptr<GrafPort> inImage, Point inGlobalOffset);
    const GrafPort* GetDragImage() const { return mImage.get(); }

    UInt16 CountItems() const { return UInt16(mItems.size()); }
    ItemReference GetItemReference(UInt16 inIndex) const;  // from 1; 0 when none
    bool HasFlavor(ItemReference inItem, FlavorType inType) const;
    OSErr GetFlavorData(ItemReference inItem, FlavorType inType, std::string& outData) const;
    Rect GetItemBounds(ItemReference inItem) const;
    // Where the mouse is (global), and the keys held, while the drag runs and at the drop.
    Point GetMouse() const { return mMouse; }
    EventModifiers GetModifiers() const { return mModifiers; }
    DragAttributes GetAttributes() const { return mAttributes; }
    LWindow* GetSourceWindow() const { return mSourceWindow; }
    // Where the drag began (global): the press that started it.
    Point GetStartPoint() const { return mMouseDown.where; }

    // Follows the mouse until the button is released: noErr when a drop area, or another
    // program, took the drop; userCanceledErr otherwise.
    virtual OSErr DoDrag();
    static LDragTask* GetCurrentDrag() { return sCurrentDrag; }
    // Whether the last DoDrag's drop went to another program.
    bool DroppedOutside() const { return mDroppedOutside; }

    // What the drag offers other programs: the first item's text as UTF-8 plain text, and the
    // URLs and files of all items as a URI list.
    std::vector<DragOffer> OffersForOtherPrograms() const;
    // A drag from another program: its items made from what a display drag event carries.
    static std::unique_ptr<LDragTask> FromOtherProgram(const DisplayEvent& inEvent, Point inGlobal);
    // Takes a display drag event (global point): tracks the drop areas and answers the display.
    static void HandleDisplayDrag(const DisplayEvent& inEvent, Point inGlobal);

private:
    struct Item {
        ItemReference ref;
        std::map<FlavorType, std::string> flavors;
        Rect bounds{};
    };
    LDragTask() = default;
    Item* FindItem(ItemReference inItem);
    const Item* FindItem(ItemReference inItem) const;

    // Draws the region's outline moved by the mouse's way from the press (or takes it away),
    // inverting the source window's pixels over what the window drew last.
    void ShowOutline(bool inShow);

    static LDragTask* sCurrentDrag;

    EventRecord mMouseDown{};
    std::vector<Item> mItems;
    std::vector<Rect> mRegion;
    Region mShownOutline;  // global; where the outline is drawn now
    std::unique_ptr<GrafPort> mImage;
    Point mImageOffset{};
    Point mMouse{};
    EventModifiers mModifiers = 0;
    DragAttributes mAttributes = kDragInsideSenderApplication | kDragInsideSenderWindow;
    LWindow* mSourceWindow = nullptr;
    bool mDroppedOutside = false;
};

// A drop area: a pane of a window that takes drags.
class LDragAndDrop {
public:
    LDragAndDrop(LWindow* inWindow, LPane* inPane);
    virtual ~LDragAndDrop();
    LDragAndDrop(const LDragAndDrop&) = delete;
    LDragAndDrop& operator=(const LDragAndDrop&) = delete;

    LPane* GetDropPane() const { return mPane; }
    // The drop area at a global point, topmost window first; null when none.
    static LDragAndDrop* FindDropAreaAt(Point inGlobal);

    virtual bool PointInDropArea(Point inGlobal) const;
    // Every item must be acceptable.
    virtual bool DragIsAcceptable(DragReference inDrag);
    virtual bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem);
    virtual void EnterDropArea(DragReference inDrag, bool inDragHasLeftSender);
    virtual void LeaveDropArea(DragReference inDrag);
    virtual void InsideDropArea(DragReference inDrag);
    virtual void HiliteDropArea(DragReference inDrag);
    virtual void UnhiliteDropArea(DragReference inDrag);
    // Each item goes to ReceiveDragItem with its bounds.
    virtual void DoDragReceive(DragReference inDrag);
    virtual void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                                 Rect& inItemBounds);

protected:
    LWindow* mWindow;  // not owned
    LPane* mPane;      // not owned: the pane owns this drop area
};
