// The page area's keys, scrolling and drawing (the rest of the area is in BrowserArea.cpp).

#include "browser/page/BrowserArea.h"

#include "browser/diagnostics/JSDebuggerWindow.h"
#include "browser/dialogs/Dialog.h"
#include "browser/page/FramesetViews.h"
#include "browser/window/WindowTools.h"
#include "browser/page/PageViewTools.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HistoryDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeHitTest.h"
#include "document/layout/NodePainter.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "foundation/StringTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/UPortScroll.h"
#include "scripting/diagnostics/JSDebuggerError.h"
#include "foundation/OnlineTools.h"
#include "userdata/history/GlobalHistory.h"
#include "zeph/Zeph.h"

// ---- Keys ---------------------------------------------------------------------------------------

bool BrowserArea::KeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const UInt16 mods = inKeyEvent.modifiers;
    const bool command = (mods & cmdKey) != 0, shift = (mods & shiftKey) != 0;
    auto run = [&](CommandT commandNumber) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        LCommander* window = GetSuperCommander();
        if (window == nullptr) return;
        window->ProcessCommandStatus(commandNumber, enabled, usesMark, mark, name);
        if (enabled) window->ProcessCommand(commandNumber, nullptr);
    };
    if ((mods & controlKey) && !command) {
        KeyTarget().HandleKeyPress(inKeyEvent);
    } else if (key == '[' || key == ']') {
        if (command) run(key == '[' ? cmd_AreaBack : cmd_AreaForward);
    } else if (key == kKeyLeftArrow || key == kKeyRightArrow) {
        if (command) {
            if (shift)
                run(key == kKeyLeftArrow ? cmd_AreaPreviousTab : cmd_AreaNextTab);
            else
                run(key == kKeyLeftArrow ? cmd_AreaBack : cmd_AreaForward);
        } else if ((mods & optionKey) && !shift) {
            // Alt with an arrow goes back and forward, as on every desktop of this system.
            run(key == kKeyLeftArrow ? cmd_AreaBack : cmd_AreaForward);
        }
    } else if (key == kKeyHome || key == kKeyEnd || key == kKeyPageUp || key == kKeyPageDown ||
               (command && shift && (key == 'r' || key == 'R'))) {
        KeyTarget().HandleKeyPress(inKeyEvent);
    }
    return false;
}

bool BrowserArea::HandleKeyPress(const EventRecord& inKeyEvent) {
    // The page's scripts hear a key the page itself had (not one a field passed on), after
    // its own action, as long as the page is still the one shown.
    Document* page = IsTarget() ? mDocument.get() : nullptr;
    const bool handled = (mDocument && PageViewTools::HandlePageKey(*mDocument, inKeyEvent)) ||
                         HandleHistoryKey(inKeyEvent) || HandleScrollKey(inKeyEvent);
    if (page != nullptr && page == mDocument.get()) page->DispatchKeyDown(inKeyEvent);
    return handled || LCommander::HandleKeyPress(inKeyEvent);
}

void BrowserArea::OnFocus() {
    if (mDocument) mDocument->OnFocus();
}

void BrowserArea::OnBlur() {
    if (mDocument) mDocument->OnBlur();
}

bool BrowserArea::HandleHistoryKey(const EventRecord& inKeyEvent) {
    // Beside Ctrl with an arrow or a bracket, the keys of every desktop of this system: Alt
    // with an arrow, and Backspace on the page itself (a field with the focus keeps it),
    // with Shift forward.
    const int key = int(inKeyEvent.message & charCodeMask);
    const UInt16 mods = inKeyEvent.modifiers;
    if (mods & (cmdKey | controlKey)) return false;
    CommandT command = 0;
    if ((key == kKeyLeftArrow || key == kKeyRightArrow) && (mods & optionKey) && !(mods & shiftKey))
        command = key == kKeyLeftArrow ? cmd_AreaBack : cmd_AreaForward;
    else if (key == kKeyBackspace && !(mods & optionKey))
        command = (mods & shiftKey) ? cmd_AreaForward : cmd_AreaBack;
    if (command == 0) return false;
    bool enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    if (LCommander* window = GetSuperCommander()) {
        window->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        if (enabled) window->ProcessCommand(command, nullptr);
    }
    return true;
}

bool BrowserArea::ObeyCommand(CommandT inCommand, void* ioParam) {
    Document* document = mDocument.get();
    switch (inCommand) {
        case cmd_Copy:
            if (document != nullptr) document->ScrapCopy();
            return true;
        case cmd_SelectAll:
            if (document != nullptr && !document->IsKioskMode()) document->SelectAll();
            return true;
        case cmd_Clear:
            // The page's text is not editable: Clear takes the selection away, in its frames too.
            if (document != nullptr) document->RemoveSelection(true);
            return true;
        default: return LCommander::ObeyCommand(inCommand, ioParam);
    }
}

bool BrowserArea::Search(bool inAgain) {
    Document* document = mDocument.get();
    return document != nullptr && document->Search(inAgain);
}

void BrowserArea::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                    Str255 outName) {
    Document* document = mDocument.get();
    switch (inCommand) {
        case cmd_Copy:
        case cmd_Clear: outEnabled = document != nullptr && document->HasSelection(); return;
        case cmd_SelectAll: outEnabled = document != nullptr && !document->IsKioskMode(); return;
        default: LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }
}

bool BrowserArea::HandleScrollKey(const EventRecord& inKeyEvent) {
    SInt32 h = 0, v = 0;
    GetScrollPosition(h, v);
    const bool scrolls = mScroller->HasHorizontalBar() || mScroller->HasVerticalBar();
    if (!ScrollingArea::ScrollKeyTarget(inKeyEvent, GetContentRect(), scrolls, h, v)) return false;
    ScrollToDocPos(h, v);
    return true;
}

// ---- Scrolling ----------------------------------------------------------------------------------

void BrowserArea::ScrollBoxIntoView(const Rect& inBox) {
    SInt32 width = 0, height = 0, h = 0, v = 0, to = 0;
    GetViewSize(width, height);
    GetScrollPosition(h, v);
    if (PageViewTools::ScrollToShow(inBox, height, v, to)) ScrollToDocPos(h, to);
}

void BrowserArea::GetScrollPosition(SInt32& outH, SInt32& outV) const {
    int32_t h = 0, v = 0;
    if (mDocument) mDocument->GetScrollPosition(h, v);
    outH = h;
    outV = v;
}

Rect BrowserArea::GetContentRect() const { return PageViewTools::ContentRect(*mScroller); }

void BrowserArea::ScrollTo(SInt32 h, SInt32 v) {
    if (!mDocument) return;
    const Rect content = GetContentRect();
    // The bars follow without drawing now: the pixels are moved first, then all is drawn once.
    SInt32 oldH = 0, oldV = 0;
    if (!PageViewTools::MovePage(*mDocument, *mScroller, content, h, v, oldH, oldV)) return;
    DrawScrolled(content, h - oldH, v - oldV);
    mDocument->PageScrolled();
}

void BrowserArea::DrawScrolled(const Rect& content, SInt32 dh, SInt32 dv) {
    const SInt32 width = content.right - content.left, height = content.bottom - content.top;
    LWindow* window = GetWindow();
    GrafPort* port = GetMacPort();
    if (window == nullptr || port == nullptr || !IsVisible()) return;
    Rect portContent = content;
    Point topLeft{content.top, content.left};
    LocalToPortPoint(topLeft);
    OffsetRect(&portContent, topLeft.h - content.left, topLeft.v - content.top);
    const Rect revealed = CalcRevealedRect();
    Rect area;
    SectRect(&portContent, &revealed, &area);
    if (std::abs(dv) < height && std::abs(dh) < width && !mHasFixedContent && !EmptyRect(&area)) {
        // Move what stays in view; only the band that comes in is drawn again.
        ScrollPortArea(*window, *port, area, dh, dv);
        // The recording border moved with the pixels: the 3 pixels along each edge, where it
        // belongs and where it was carried to, are drawn again.
        if (IsRecording())
            for (const Rect& edge : {Rect{area.top, area.left, area.top + 3, area.right},
                                     Rect{area.bottom - 3, area.left, area.bottom, area.right},
                                     Rect{area.top, area.left, area.bottom, area.left + 3},
                                     Rect{area.top, area.right - 3, area.bottom, area.right}})
                for (const SInt32 moved : {0, 1}) {
                    Rect strip = edge, inView;
                    OffsetRect(&strip, -dh * moved, -dv * moved);
                    if (SectRect(&strip, &area, &inView)) window->InvalPortRect(inView);
                }
    } else {
        window->InvalPortRect(area);
    }
    window->UpdatePort();
}

void BrowserArea::ScrollDocument(Document& document, SInt32 h, SInt32 v) {
    if (&document == mDocument.get())
        ScrollToDocPos(h, v);
    else
        DocumentView::ScrollDocument(document, h, v);
}

void BrowserArea::ScrollToDocPos(SInt32 h, SInt32 v) {
    ScrollTo(h, v);
    SInt32 nowH = 0, nowV = 0;
    GetScrollPosition(nowH, nowV);
    mScroller->AdjustScrollers(nowH, nowV, false);
}

ScrollingArea* BrowserArea::FindScrollerUnderMouse(bool vertical) {
    return PageViewTools::FindScrollerUnderMouse(mDocument.get(), *mScroller, GetContentRect(), mWheelAt, vertical);
}

bool BrowserArea::CanScroll(SInt32 delta, bool vertical) {
    return delta != 0 && PageViewTools::CanScroll(mDocument.get(), *mScroller, GetContentRect(), mWheelAt, vertical);
}

bool BrowserArea::ScrollWheel(SInt32 delta, bool vertical) {
    return PageViewTools::ScrollWheel(mDocument.get(), mMouse.get(), *mScroller, GetContentRect(), mWheelAt, delta,
                                      vertical, [this](SInt32& h, SInt32& v) { GetScrollPosition(h, v); });
}

bool BrowserArea::WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) {
    mWheelAt = inPortPt;
    PortToLocalPoint(mWheelAt);
    bool taken = false;
    for (const bool vertical : {true, false}) {
        const SInt32 delta = vertical ? inDeltaV : inDeltaH;
        if (!CanScroll(delta, vertical)) continue;
        ScrollWheel(delta, vertical);
        taken = true;
    }
    return taken;
}

void BrowserArea::ClickSelf(const SMouseDownEvent& inMouseDown) {
    // A click into the page's field that has the focus leaves the focus there, so the field
    // knows it was focused already (a kiosk then opens the on-screen keyboard); any other click
    // takes the focus to the page.
    bool intoFocusedField = false;
    if (LCommander* focused = GetTarget(); focused != this && IsOnDuty() && mDocument && mDocument->GetRootNode()) {
        for (Node* node = NodeHitTest::GetNodeAt(mDocument->GetRootNode(), inMouseDown.whereLocal.h,
                                                 inMouseDown.whereLocal.v);
             node != nullptr && !intoFocusedField; node = node->GetParent())
            intoFocusedField = dynamic_cast<LCommander*>(node) == focused;
    }
    if (!IsTarget() && !intoFocusedField) SwitchTarget(this);
    // The page's bars are controls and take their own clicks; an element's bars are drawn
    // with the page, and the element under the point is asked first.
    const Rect content = GetContentRect();
    if (!::PtInRect(inMouseDown.whereLocal, &content)) return;
    mMouse->Click(inMouseDown);
}

void BrowserArea::AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle) {
    Point local = inPortPt;
    PortToLocalPoint(local);
    const Rect content = GetContentRect();
    if (!::PtInRect(local, &content)) {
        mMouse->MouseLeave();
        UCursor::SetArrow();
        return;
    }
    mMouse->AdjustCursor(local, inEvent);
}

void BrowserArea::MouseLeave() { mMouse->MouseLeave(); }

void BrowserArea::ProcessScrollMessage(MessageT message, ScrollMessage* data) {
    SInt32 h = 0, v = 0;
    GetScrollPosition(h, v);
    PageViewTools::AnswerScrollMessage(
        message, *data, h, v, [this](SInt32 x, SInt32 y) { ScrollTo(x, y); },
        [this](SInt32& x, SInt32& y) { GetScrollPosition(x, y); });
}

void BrowserArea::SetScrollbars() {
    Rect frame;
    CalcLocalFrameRect(frame);
    SInt32 docW = 0, docH = 0;
    if (mDocument) mDocument->GetDocumentSize(docW, docH);
    SInt32 h = 0, v = 0;
    GetScrollPosition(h, v);
    mScroller->SetFrame(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    mScroller->SetScroller(docW, docH, h, v);
    // Once a page needed the vertical bar, it keeps its room: the page is not laid out
    // again and again in two widths.
    if (mScroller->HasVerticalBar()) mScroller->SetVerticalAlways(true);
    const Rect content = GetContentRect();
    const SInt32 newH =
        mScroller->HasHorizontalBar() ? std::max<SInt32>(0, std::min(h, docW - (content.right - content.left))) : 0;
    const SInt32 newV =
        mScroller->HasVerticalBar() ? std::max<SInt32>(0, std::min(v, docH - (content.bottom - content.top))) : 0;
    if (newH != h || newV != v) {
        if (mDocument) mDocument->SetScrollPosition(newH, newV);
        mScroller->AdjustScrollers(newH, newV, false);
    }
    // The page was laid out for another width: again, in the one it is shown in.
    const SInt32 visibleWidth = content.right - content.left;
    if (mDocument && mLaidOutWidth >= 0 && mLaidOutWidth != visibleWidth) {
        mLaidOutWidth = visibleWidth;
        mDocument->Reflow(false, false);
    }
}

void BrowserArea::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    SetScrollbars();
    LayoutFrameset();
    if (mDocument && inWidthDelta != 0) mDocument->Reflow(false, false);
    Refresh();
}

// ---- Drawing ------------------------------------------------------------------------------------

void BrowserArea::DrawSelf() {
    GrafPort* port = GetMacPort();
    if (port == nullptr) return;
    // The marked parts of the content, one rectangle at a time while they are few (a band that
    // scrolled in beside a bar's thumb is not the whole view).
    const Region marked = Intersect(port->clipRgn, Region(GetContentRect()));
    if (!marked.IsEmpty()) {
        const std::vector<Rect> parts = marked.Rects();
        if (parts.size() <= 4) {
            for (const Rect& part : parts) DrawArea(part);
        } else {
            DrawArea(marked.Bounds());
        }
    }
    if (IsRecording()) DrawRecordingBorder();
    mScroller->DrawSelf();
}

bool BrowserArea::IsRecording() const {
    return mDocument && !mDocument->IsPrinting() && mDocument->SessionProtocolActive();
}

void BrowserArea::DrawRecordingBorder() {
    // A red frame and a light red one inside it, as long as the page is being recorded.
    static constexpr RGBColor kRed{65535, 0, 0}, kLightRed{65535, 49151, 49151}, kBlack{0, 0, 0};
    Rect frame = GetContentRect();
    RGBForeColor(&kRed);
    FrameRect(&frame);
    InsetRect(&frame, 1, 1);
    RGBForeColor(&kLightRed);
    FrameRect(&frame);
    RGBForeColor(&kBlack);
}

void BrowserArea::DrawArea(const Rect& inArea) {
    GrafPort* port = GetMacPort();
    StClipRgnState clip;
    port->clipRgn = Intersect(port->clipRgn, Region(inArea));
    RGBForeColor(&Preferences::sHTMLBGCol);
    PaintRect(&inArea);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    if (!mDocument) return;
    if (Node* root = mDocument->GetRootNode()) {
        Rect update = inArea;
        NodePainter::Draw(root, update);
    }
    mDocument->DrawAnchorBar();
}

void BrowserArea::InvalidateView(const Rect* viewRect, bool updateNow) {
    PageViewTools::InvalidateContent(*this, GetContentRect(), viewRect, updateNow);
}
