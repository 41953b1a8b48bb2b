/*
 * Carries typed data from a drag's source to the drop area under the mouse, inside the program and
 * to or from other programs. DoDrag runs a drag begun here, while HandleDisplayDrag is fed the
 * events of a foreign one and builds a task from them. Both use a DropTracker, which finds areas
 * through the shared list that LDragAndDrop objects join on construction and leave on destruction.
 * An area is asked whether it accepts, then entered, told of moves, left, and at a drop handed the
 * items one by one. sCurrentDrag names the task while its callbacks run.
 */
#include "platform/views/LDragAndDrop.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LPane.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"

LDragTask* LDragTask::sCurrentDrag = nullptr;

namespace {

// The list lives inside a function so that it exists by the time the first area registers, even
// one constructed during static initialisation.
std::vector<LDragAndDrop*>& DropAreas() {
    static std::vector<LDragAndDrop*> areas;
    return areas;
}

// Right and bottom edges are outside, so two areas that share an edge do not both claim a point on
// it.
bool InRect(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

}  // namespace

LDragTask::LDragTask(const EventRecord& inMouseDown) : mMouseDown(inMouseDown), mMouse(inMouseDown.where) {
    mModifiers = inMouseDown.modifiers;
    // The window under the press counts as the sender: the outline is drawn in it, and the inside
    // and left attributes are judged against it.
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

// The item is created on first mention, so flavors and bounds can be added in either order. Adding
// a type again replaces its data; null data or a negative size stores an empty flavor that
// HasFlavor still reports.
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

void LDragTask::AddToDragRegion(const Rect& inGlobalRect) { mRegion.push_back(inGlobalRect); }

void LDragTask::SetDragImage(std::unique_ptr<GrafPort> inImage, Point inGlobalOffset) {
    mImage = std::move(inImage);
    mImageOffset = inGlobalOffset;
}

ItemReference LDragTask::GetItemReference(UInt16 inIndex) const {
    // Indexes count from 1, in the order the items were first mentioned; 0 is the answer for an
    // index out of range.
    return inIndex >= 1 && inIndex <= mItems.size() ? mItems[inIndex - 1].ref : 0;
}

bool LDragTask::HasFlavor(ItemReference inItem, FlavorType inType) const {
    const Item* item = FindItem(inItem);
    return item && item->flavors.count(inType) != 0;
}

// The two errors tell an unknown item from an item that lacks the type; outData is left untouched
// in both cases.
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

namespace {

constexpr FlavorType kFlavorText = FOUR_CHAR_CODE("TEXT");
constexpr FlavorType kFlavorUnicode = FOUR_CHAR_CODE("utxt");
constexpr FlavorType kFlavorURL = FOUR_CHAR_CODE("url ");
constexpr FlavorType kFlavorFile = FOUR_CHAR_CODE("hfs ");

// The drop area under a moving drag, and whether it takes the drag.
struct DropTracker {
    LDragAndDrop* current = nullptr;
    bool acceptable = false;

    void MoveTo(LDragTask& inDrag, LDragAndDrop* inArea) {
        // Acceptance is asked once, on entry. A refusing area stays current, so it is not asked
        // again on each move, but it gets no enter, inside or leave calls.
        if (inArea != current) {
            Leave(inDrag);
            current = inArea;
            acceptable = current && current->DragIsAcceptable(&inDrag);
            if (current && acceptable)
                current->EnterDropArea(&inDrag, (inDrag.GetAttributes() & kDragHasLeftSenderWindow) != 0);
        }
        if (current && acceptable) current->InsideDropArea(&inDrag);
    }
    void Leave(LDragTask& inDrag) {
        if (current && acceptable) current->LeaveDropArea(&inDrag);
        current = nullptr;
        acceptable = false;
    }
    // Drops on the area under the drag; false when there is none that takes it.
    bool Drop(LDragTask& inDrag) {
        if (!current || !acceptable) return false;
        LDragAndDrop* area = current;
        // The area is left first, so its highlight can go before it receives. The tracker is
        // cleared before DoDragReceive as well, so that whatever the drop sets off finds no stale
        // area in it.
        area->LeaveDropArea(&inDrag);
        current = nullptr;
        acceptable = false;
        area->DoDragReceive(&inDrag);
        return true;
    }
};

int DragHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file: URI of this machine (percent escapes decoded); empty for any other URI.
std::string DragLocalPath(const std::string& inURI) {
    std::string rest;
    // Both prefixes are cut just before the slash that begins the path, which keeps the path
    // absolute; a URI with another host name falls through to the empty answer.
    if (inURI.rfind("file:///", 0) == 0)
        rest = inURI.substr(7);
    else if (inURI.rfind("file://localhost/", 0) == 0)
        rest = inURI.substr(16);
    else
        return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // An escape is decoded when two hex digits follow, so %20 gives 2 * 16 + 0 = 32, a space.
        // A malformed or cut-off escape is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && DragHexValue(rest[i + 1]) >= 0 && DragHexValue(rest[i + 2]) >= 0) {
            path.push_back(char(DragHexValue(rest[i + 1]) * 16 + DragHexValue(rest[i + 2])));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    // A NUL would cut the path short: such a URI names no file.
    return path.find('\0') == std::string::npos ? path : std::string();
}

// A file: URI for a path, every byte outside the unreserved set and "/" escaped.
std::string DragFileURI(const std::string& inPath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // The bytes are taken as unsigned because std::isalnum must not be given a negative value and
    // the shift below must give an index from 0 to 15. A space, 0x20, becomes %20.
    for (unsigned char c : inPath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

std::string DragUTF16ToUTF8(const std::string& inBytes) {
    // The bytes are copied into real char16_t storage, in the machine's own byte order, instead of
    // being read in place. An odd last byte is dropped: 5 bytes give 2 units.
    std::u16string text(inBytes.size() / 2, u'\0');
    std::copy(inBytes.data(), inBytes.data() + text.size() * 2, reinterpret_cast<char*>(text.data()));
    return UTF16ToUTF8(text);
}

// The drag from another program under way, and where it is.
std::unique_ptr<LDragTask> sOtherProgramDrag;
DropTracker sOtherProgramTracker;

}  // namespace

std::vector<DragOffer> LDragTask::OffersForOtherPrograms() const {
    std::string text;
    std::string uris;
    for (const Item& item : mItems) {
        auto flavor = [&](FlavorType inType) -> const std::string* {
            auto it = item.flavors.find(inType);
            return it == item.flavors.end() ? nullptr : &it->second;
        };
        // Text comes from the first item that yields some, with the Unicode flavor preferred to
        // the plain one. URIs are gathered from the whole drag instead, one per line, and an
        // item's URL is preferred to its file.
        if (text.empty()) {
            if (const std::string* unicode = flavor(kFlavorUnicode))
                text = DragUTF16ToUTF8(*unicode);
            else if (const std::string* plain = flavor(kFlavorText))
                text = *plain;
        }
        if (const std::string* url = flavor(kFlavorURL))
            uris += *url + "\r\n";
        else if (const std::string* file = flavor(kFlavorFile); file && !file->empty())
            uris += DragFileURI(*file) + "\r\n";
    }
    std::vector<DragOffer> offers;
    if (!uris.empty()) offers.push_back({"text/uri-list", uris});
    if (!text.empty()) {
        // The same text is offered under several type names, because receiving programs differ in
        // which one they ask for.
        for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"})
            offers.push_back({type, text});
    }
    return offers;
}

std::unique_ptr<LDragTask> LDragTask::FromOtherProgram(const DisplayEvent& inEvent, Point inGlobal) {
    std::unique_ptr<LDragTask> drag(new LDragTask());
    drag->mMouse = inGlobal;
    drag->mMouseDown.where = inGlobal;
    // A foreign drag has no sender window here, so it counts as having left it from the start.
    drag->mAttributes = kDragHasLeftSenderWindow;
    ItemReference ref = 0;
    for (const std::string& uri : inEvent.uris) {
        ++ref;
        const std::string path = DragLocalPath(uri);
        if (!path.empty()) {
            drag->AddFlavor(ref, kFlavorFile, path.data(), Size(path.size()));
        } else if (uri.rfind("file:", 0) != 0) {
            drag->AddFlavor(ref, kFlavorURL, uri.data(), Size(uri.size()));
            drag->AddFlavor(ref, kFlavorText, uri.data(), Size(uri.size()));
        } else {
            // Stepping back keeps the references consecutive: a local file, a file on another host
            // and a web address yield items 1 and 2. It also leaves ref at 0 when no URI was
            // usable, which lets the text below be taken instead.
            --ref;  // a file of another machine: nothing here can open it
        }
    }
    if (ref == 0 && !inEvent.text.empty()) {
        const std::u16string unicode = UTF8ToUTF16(inEvent.text);
        drag->AddFlavor(1, kFlavorUnicode, unicode.data(), Size(unicode.size() * 2));
        drag->AddFlavor(1, kFlavorText, inEvent.text.data(), Size(inEvent.text.size()));
    }
    // The event brings no item bounds, so each item gets a one-pixel rectangle at the mouse.
    for (Item& item : drag->mItems) item.bounds = Rect{inGlobal.v, inGlobal.h, inGlobal.v + 1, inGlobal.h + 1};
    return drag;
}

void LDragTask::HandleDisplayDrag(const DisplayEvent& inEvent, Point inGlobal) {
    Display& display = GetDisplay();
    switch (inEvent.kind) {
        case DisplayEventKind::DragOver: {
            // The task is built at the first event and kept until the drag leaves or drops, so
            // later moves update the position and modifiers but not the items.
            if (!sOtherProgramDrag) sOtherProgramDrag = FromOtherProgram(inEvent, inGlobal);
            LDragTask& drag = *sOtherProgramDrag;
            drag.mMouse = inGlobal;
            drag.mModifiers = inEvent.modifiers;
            sCurrentDrag = &drag;
            sOtherProgramTracker.MoveTo(drag, LDragAndDrop::FindDropAreaAt(inGlobal));
            sCurrentDrag = nullptr;
            display.AnswerDrag(inEvent.window, sOtherProgramTracker.current && sOtherProgramTracker.acceptable);
            break;
        }
        // Leaving tells the area under the drag first, while the task it is handed still exists,
        // and then discards the task.
        case DisplayEventKind::DragLeft:
            if (sOtherProgramDrag) sOtherProgramTracker.Leave(*sOtherProgramDrag);
            sOtherProgramDrag.reset();
            break;
        case DisplayEventKind::DragDropped: {
            // A drop can arrive with no earlier move, in which case the task is built here and
            // MoveTo below finds its area and asks for acceptance.
            if (!sOtherProgramDrag) sOtherProgramDrag = FromOtherProgram(inEvent, inGlobal);
            // The drag goes before its drop is handled: what the drop opens may start another.
            std::unique_ptr<LDragTask> drag = std::move(sOtherProgramDrag);
            drag->mMouse = inGlobal;
            sCurrentDrag = drag.get();
            sOtherProgramTracker.MoveTo(*drag, LDragAndDrop::FindDropAreaAt(inGlobal));
            const bool taken = sOtherProgramTracker.Drop(*drag);
            sCurrentDrag = nullptr;
            // The display is told the outcome even when nothing took the drop, so the sending side
            // can finish too.
            display.FinishDrop(inEvent.window, taken);
            break;
        }
        default: break;
    }
}

// Erases the outline drawn last and, when asked, draws it at the mouse's present place. The shown
// outline is kept in global coordinates and converted on each use, so erasing works from the
// window's current position.
void LDragTask::ShowOutline(bool inShow) {
    LWindow* window = mSourceWindow;
    if (!window || !window->GetWindowPort()) return;
    // What is drawn now goes: the window draws that part again from its panes.
    if (!mShownOutline.IsEmpty()) {
        Region port = mShownOutline;
        Point origin{0, 0};
        // Converting the global origin gives the shift from global to port coordinates: for a port
        // whose corner is at h 100, v 50 it is -100, -50.
        window->GlobalToPortPoint(origin);
        port.Offset(origin.h, origin.v);
        mShownOutline.SetEmpty();
        window->InvalPortRgn(port);
        window->UpdatePort();
    }
    if (!inShow || mRegion.empty()) return;
    Region area;
    // The rectangles are merged before the inner part is taken away, so touching items share one
    // outline without lines between them; the inset of 1 makes it one pixel wide.
    for (const Rect& r : mRegion) area = Union(area, Region(r));
    Region inner = area;
    inner.Inset(1, 1);
    Region outline = Difference(area, inner);
    // The outline moves as far as the mouse has since the press: pressed at h 100, v 80 and now at
    // h 130, v 75, it shifts by 30 and -5.
    outline.Offset(mMouse.h - mMouseDown.where.h, mMouse.v - mMouseDown.where.v);
    Region port = outline;
    Point origin{0, 0};
    window->GlobalToPortPoint(origin);
    port.Offset(origin.h, origin.v);
    // Only the window's own pixels: the outline is not drawn over other windows.
    port = Intersect(port, Region(Rect{0, 0, window->GetWindowPort()->Height(), window->GetWindowPort()->Width()}));
    if (port.IsEmpty()) return;
    StPortSaver saver;
    SetPort(window->GetWindowPort());
    window->GetWindowPort()->SetOrigin(0, 0);
    InvertRgn(&port);
    GetDisplay().Present(window->GetDisplayWindow(), port);
    // Recorded once the outline is really on screen; the early returns above leave it empty, so
    // the next call has nothing to erase.
    mShownOutline = outline;
}

OSErr LDragTask::DoDrag() {
    sCurrentDrag = this;
    mDroppedOutside = false;
    // Tracking needs some window to turn port points into global ones; the front window serves
    // when the press was in none, and without any window the drag counts as cancelled.
    LWindow* window = mSourceWindow ? mSourceWindow : LWindow::GetFrontWindow();
    if (!window) {
        sCurrentDrag = nullptr;
        return userCanceledErr;
    }
    Display& display = GetDisplay();
    DropTracker tracker;
    // Outside the program's windows the drag is offered to other programs' windows.
    bool outside = false, offered = false, takenOutside = false;
    auto moveTo = [&](Point inGlobal) {
        mMouse = inGlobal;
        ShowOutline(true);
        LWindow* over = LWindow::FindWindowAt(inGlobal);
        // Having left the sender window is remembered for the rest of the drag, whereas the inside
        // attribute follows the mouse in both directions.
        if (over != mSourceWindow) mAttributes |= kDragHasLeftSenderWindow;
        if (over == mSourceWindow)
            mAttributes |= kDragInsideSenderWindow;
        else
            mAttributes &= ~DragAttributes(kDragInsideSenderWindow);
        // The offer to other programs is made at most once, when the mouse is first over none of
        // our windows. If it is refused or there is nothing to offer, outside stays false and the
        // drag remains internal.
        if (!over && !offered) {
            offered = true;
            const std::vector<DragOffer> offers = OffersForOtherPrograms();
            outside = !offers.empty() && display.BeginDragOut(offers);
        }
        takenOutside = outside && display.DragOutTo(inGlobal);
        tracker.MoveTo(*this, LDragAndDrop::FindDropAreaAt(inGlobal));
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
    // The release point goes through the same steps as a move, so the area, attributes and outside
    // answer belong to where the button came up.
    moveTo(global);
    // The outline is removed before the drop is handled, since receiving may redraw or change the
    // windows.
    ShowOutline(false);
    OSErr result = userCanceledErr;
    if (outside) {
        // A drag begun outside is ended whether or not it was taken. One of our own areas under
        // the mouse takes precedence, even one that refuses the drag, so the outside drop is then
        // turned down.
        mDroppedOutside = display.EndDragOut(takenOutside && !tracker.current);
        if (mDroppedOutside) result = noErr;
    }
    if (tracker.Drop(*this)) result = noErr;
    sCurrentDrag = nullptr;
    return result;
}

LDragAndDrop::LDragAndDrop(LWindow* inWindow, LPane* inPane) : mWindow(inWindow), mPane(inPane) {
    DropAreas().push_back(this);
}

LDragAndDrop::~LDragAndDrop() { std::erase(DropAreas(), this); }

LDragAndDrop* LDragAndDrop::FindDropAreaAt(Point inGlobal) {
    LWindow* window = LWindow::FindWindowAt(inGlobal);
    if (!window) return nullptr;
    // The topmost window at the point is settled first, so an area covered by another window is
    // not found. Where areas in one window overlap, the one registered earliest wins.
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

// One refused item refuses the whole drag, and an empty drag is refused too. ItemIsAcceptable says
// no by default, so a subclass has to override it, or this method, to receive anything.
bool LDragAndDrop::DragIsAcceptable(DragReference inDrag) {
    if (!inDrag || inDrag->CountItems() == 0) return false;
    for (UInt16 i = 1; i <= inDrag->CountItems(); ++i) {
        if (!ItemIsAcceptable(inDrag, inDrag->GetItemReference(i))) return false;
    }
    return true;
}

bool LDragAndDrop::ItemIsAcceptable(DragReference, ItemReference) { return false; }

void LDragAndDrop::EnterDropArea(DragReference inDrag, bool) { HiliteDropArea(inDrag); }

void LDragAndDrop::LeaveDropArea(DragReference inDrag) { UnhiliteDropArea(inDrag); }

void LDragAndDrop::InsideDropArea(DragReference) {}

void LDragAndDrop::HiliteDropArea(DragReference) {}

void LDragAndDrop::UnhiliteDropArea(DragReference) {}

void LDragAndDrop::DoDragReceive(DragReference inDrag) {
    for (UInt16 i = 1; i <= inDrag->CountItems(); ++i) {
        const ItemReference item = inDrag->GetItemReference(i);
        // The bounds are a copy, so a receiver may change the rectangle it is given without
        // altering the drag.
        Rect bounds = inDrag->GetItemBounds(item);
        ReceiveDragItem(inDrag, inDrag->GetAttributes(), item, bounds);
    }
}

void LDragAndDrop::ReceiveDragItem(DragReference, DragAttributes, ItemReference, Rect&) {}
