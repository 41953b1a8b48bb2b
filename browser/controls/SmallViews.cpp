/*
 * Scrolls a view from the keyboard and draws the header bands of list windows, one kind of which
 * carries column titles. The key attachment sees a key press ahead of its host and uses the
 * execute-host flag to say whether the host still gets it. The table header keeps in step with its
 * table by moving an inner band, and turns a modified click on a column into a broadcast. During
 * such a click, Click sets mHilitedColumn and Draw reads it to invert that column.
 */
#include "browser/controls/SmallViews.h"

#include <algorithm>

#include "platform/framework/LException.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/graphics/UGraphicUtils.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"

// ---------------------------------------------------------------------------------------
// CKeyScrollAttachment

CKeyScrollAttachment::CKeyScrollAttachment(LView* inView) : LAttachment(msg_KeyPress), mView(inView) {}

// The flag starts as true, so the early returns for a missing view, a missing event or a key
// without a move leave the key to the host. Modifiers other than Command and Option are masked out
// and make no difference to the choice.
void CKeyScrollAttachment::ExecuteSelf(MessageT, void* ioParam) {
    const auto* event = static_cast<const EventRecord*>(ioParam);
    SetExecuteHost(true);
    if (!mView || !event) return;
    const EventModifiers mods = event->modifiers & (cmdKey | optionKey);
    // Command and Option together count as no modifier.
    const bool plain = mods == 0 || mods == (cmdKey | optionKey);
    const bool command = mods == cmdKey, option = mods == optionKey;

    SDimension32 frame, image;
    mView->GetFrameSize(frame);
    mView->GetImageSize(image);
    SPoint32 scrolled, unit;
    mView->GetScrollPosition(scrolled);
    mView->GetScrollUnit(unit);
    // What is left to scroll below and to the right. An image 1000 high in a frame of 300,
    // scrolled by 650, has 50 left, and a longer step down is cut to that.
    const SInt32 remainingV = image.height - frame.height - scrolled.v;
    const SInt32 remainingH = image.width - frame.width - scrolled.h;
    // A page is a whole number of units, one fewer than fit in the frame, so that some context
    // stays visible: a frame of 100 with a unit of 16 gives 84 / 16 = 5 units, or 80. A frame of
    // 20 gives 0 units, which the maximum raises to one unit, 16.
    const SInt32 page = std::max(unit.v, (frame.height - unit.v) / unit.v * unit.v);

    enum class Move { None, Top, Bottom, PageUp, PageDown, Left, Right, Up, Down } move = Move::None;
    switch (char16_t(event->message & charCodeMask)) {
        case 0x01: move = plain ? Move::Top : Move::None; break;
        case 0x04: move = plain ? Move::Bottom : Move::None; break;
        case 0x0B: move = plain ? Move::PageUp : Move::None; break;
        case 0x0C: move = plain ? Move::PageDown : Move::None; break;
        case 0x1C: move = plain ? Move::Left : Move::None; break;
        case 0x1D: move = plain ? Move::Right : Move::None; break;
        // The vertical arrows alone have Command and Option variants; the other keys with just one
        // of the two give None and go to the host.
        case 0x1E: move = plain ? Move::Up : command ? Move::Top : option ? Move::PageUp : Move::None; break;
        case 0x1F: move = plain ? Move::Down : command ? Move::Bottom : option ? Move::PageDown : Move::None; break;
        default: break;
    }
    if (move == Move::None) return;  // the host has it
    // From here on the key is taken, even when the view is already at its end and nothing moves.
    SetExecuteHost(false);
    SInt32 dh = 0, dv = 0;
    switch (move) {
        // Top also returns to the left edge, while Bottom keeps the horizontal position.
        case Move::Top: mView->ScrollImageTo(0, 0, ERedraw::Yes); return;
        case Move::Bottom:
            mView->ScrollImageTo(scrolled.h, std::max(0, image.height - frame.height), ERedraw::Yes);
            return;
        // Steps up and left are negative and limited by what has been scrolled: with a page of 80
        // and 30 scrolled, dv is -30 and the view ends exactly at the top.
        case Move::PageUp: dv = -std::min(page, scrolled.v); break;
        case Move::PageDown: dv = std::min(page, remainingV); break;
        case Move::Left: dh = -std::min(unit.h, scrolled.h); break;
        case Move::Right: dh = std::min(unit.h, remainingH); break;
        case Move::Up: dv = -std::min(unit.v, scrolled.v); break;
        case Move::Down: dv = std::min(unit.v, remainingV); break;
        case Move::None: break;
    }
    // A distance below one pixel is no movement; the key is still taken.
    if (dh < 0 ? -dh >= 1 : dh >= 1) mView->ScrollImageBy(dh, 0, ERedraw::Yes);
    if (dv < 0 ? -dv >= 1 : dv >= 1) mView->ScrollImageBy(0, dv, ERedraw::Yes);
}

// ---------------------------------------------------------------------------------------
// CWindowHeader

CWindowHeader::CWindowHeader(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const RGBColor& inColor)
    : LView(inID, inFrame, inSuperView), mColor(inColor) {}

LPane* CWindowHeader::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    // A header without a "color" entry is white, the value that BackgroundBrush tests for.
    const RGBColor color = inData.GetColor("color", RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    auto* header =
        new CWindowHeader(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView, color);
    URegistrar::ApplyPaneData(*header, inData);
    return header;
}

void CWindowHeader::SetColor(const RGBColor& inColor) {
    mColor = inColor;
    Refresh();
}

// White is tested first, so it wins over a user constant of 1; for other colours the user constant
// picks between the two list view brushes.
SInt16 CWindowHeader::BackgroundBrush() const {
    if (mColor.red == 0xFFFF && mColor.green == 0xFFFF && mColor.blue == 0xFFFF)
        return kThemeBrushDocumentWindowBackground;
    return mUserCon == 1 ? kThemeBrushListViewSortColumnBackground : kThemeBrushListViewBackground;
}

void CWindowHeader::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    PenNormal();
    RGBColor fill;
    // The brush is resolved to a plain colour because PaintRect below fills with the foreground
    // colour.
    GetThemeBrushAsColor(mUserCon == 1 ? kThemeBrushListViewSortColumnBackground : kThemeBrushListViewBackground, 32,
                         true, &fill);
    RGBForeColor(&fill);
    PaintRect(&frame);
    // The edge is drawn last, since the fill covers the whole frame including its outermost
    // pixels.
    const RGBColor edge = UGAColorRamp::GetColor(5);
    RGBForeColor(&edge);
    FrameRect(&frame);
}

// ---------------------------------------------------------------------------------------
// CTableHeader

LPane* CTableHeader::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    const RGBColor color = inData.GetColor("color", RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    auto* header =
        new CTableHeader(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView, color);
    URegistrar::ApplyPaneData(*header, inData);
    return header;
}

// A distance of 10 moves the band by -10, which keeps its columns above the table's. Panes outside
// that band stay where they are.
void CTableHeader::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage != msg_TableScrolledHorizontally || !ioParam) return;
    LPane* band = FindPaneByID(kScrollingHeaderID);
    if (!band) return;
    band->MoveBy(-*static_cast<SInt32*>(ioParam), 0, ERedraw::Yes);
    // Draws at once instead of waiting for the next update, so the header does not lag behind the
    // table.
    if (LWindow* window = GetWindow()) window->UpdatePort();
}

void CTableHeader::Click(SMouseDownEvent& inMouseDown) {
    // The column hit, looking into the header bands.
    LPane* hit = FindSubPaneHitBy(inMouseDown.wherePort.h, inMouseDown.wherePort.v);
    // A hit on a band is followed by a search inside it; a band with no pane under the mouse
    // leaves hit null, which ends the loop.
    while (hit && (hit->GetPaneID() == kScrollingHeaderID || hit->GetPaneID() == kFixedHeaderID)) {
        auto* band = dynamic_cast<LView*>(hit);
        if (!band) break;
        hit = band->FindSubPaneHitBy(inMouseDown.wherePort.h, inMouseDown.wherePort.v);
    }
    if (!hit || !(inMouseDown.macEvent.modifiers & (cmdKey | optionKey))) return;
    const PaneIDT column = hit->GetPaneID();
    if (column != kTitleColumnID && column != kURLColumnID) return;
    LWindow* window = GetWindow();
    if (!window) return;

    Rect portFrame;
    hit->CalcPortFrameRect(portFrame);
    // The member is set before the redraw because UpdatePort leads to Draw, which reads it.
    auto show = [&](bool inOn) {
        mHilitedColumn = inOn ? hit : nullptr;
        hit->Refresh();
        window->UpdatePort();
    };
    bool inside = true;
    show(true);
    const Point release = UEventLoop::TrackMouse(*window, inMouseDown.wherePort, [&](Point inPortPt) {
        const bool now = PtInRect(inPortPt, &portFrame);
        // Redraws when the mouse crosses the column's edge, not at every movement.
        if (now != inside) show(now);
        inside = now;
    });
    show(false);
    // Releasing outside the column cancels the click. The highlight is already gone when listeners
    // hear the message.
    if (PtInRect(release, &portFrame))
        BroadcastMessage(column == kTitleColumnID ? msg_TitleHeaderClicked : msg_URLHeaderClicked, nullptr);
}

// The base class has to draw first: inverting toggles the pixels that are there, so a second
// inversion without a fresh drawing would cancel the first.
void CTableHeader::Draw(RgnHandle inSuperDrawRgn) {
    CWindowHeader::Draw(inSuperDrawRgn);
    // The pressed column shows inverted over whatever it drew.
    Rect portFrame;
    if (!mHilitedColumn || !mHilitedColumn->CalcPortFrameRect(portFrame) || !FocusDraw()) return;
    // The column may lie in a band with coordinates of its own, so its frame goes through port
    // coordinates into this header's local ones.
    Point tl{portFrame.top, portFrame.left}, br{portFrame.bottom, portFrame.right};
    PortToLocalPoint(tl);
    PortToLocalPoint(br);
    const Rect local{tl.v, tl.h, br.v, br.h};
    InvertRect(&local);
}

void RegisterSmallViewClasses() {
    URegistrar::RegisterClass("WinH", &CWindowHeader::Create);
    URegistrar::RegisterClass("TabH", &CTableHeader::Create);
    // Scrolls the view it is listed under; it hears the keys when that view takes them.
    URegistrar::RegisterAttachment("KscA", [](const ViewData&, LPane& inHost) -> LAttachment* {
        // A host that is not an LView has nothing to scroll and gets no attachment.
        auto* view = dynamic_cast<LView*>(&inHost);
        return view ? new CKeyScrollAttachment(view) : nullptr;
    });
}
