#pragma once

// What the two kinds of page view share (the tab's page, BrowserArea, and one frame of a
// frameset page, FrameView): the content rectangle beside the scroll bars,
// marking part of it for drawing, and answering the page scroll area's messages.

#include <functional>

#include "platform/framework/LBroadcaster.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

class Document;
class DocumentMouse;
class LView;
class ScrollingArea;
struct ScrollMessage;

namespace PageViewTools {
// The page's own keys, before scrolling: Command-Shift-R reloads the page; a key with Control
// activates the element whose access key it is, as a click from the keyboard. True when the
// key was taken.
bool HandlePageKey(Document& document, const EventRecord& key);

// The view's content rectangle: its frame less the scroll bars (local coordinates).
Rect ContentRect(const ScrollingArea& bars);

// Moves a page to (h, v), kept within the page for the content rectangle; the bars and the
// element controls follow without drawing. False when the position stays; (h, v) get the
// position taken, (oldH, oldV) the one before.
bool MovePage(Document& document, ScrollingArea& bars, const Rect& content, SInt32& h, SInt32& v, SInt32& oldH,
              SInt32& oldV);

// Where a view of inHeight pixels scrolled to inV goes to show a box (view coordinates): its
// top 4 pixels below the view's top when it is above or taller than the view, else its bottom
// 4 pixels above the view's bottom. False when it is in view already.
bool ScrollToShow(const Rect& inBox, SInt32 inHeight, SInt32 inV, SInt32& outV);

// Marks a rectangle of the content (view coordinates; null for all of it) for drawing, at
// once with updateNow.
void InvalidateContent(LView& view, const Rect& content, const Rect* viewRect, bool updateNow);

// The wheel over an element of the page whose box scrolls in that direction (an overflow box or
// a nested page) moves that box; false when no such element is under the point (view
// coordinates, inside content) or it is already at its end, so that the view scrolls instead.
bool ScrollElementByWheel(Document* document, const Rect& content, Point local, SInt32 delta, bool vertical);

// The scroller the wheel over local moves that way: the innermost element box under it with a
// bar in that direction (an overflow box or a nested page), else the view's own bars; null
// when neither has such a bar.
ScrollingArea* FindScrollerUnderMouse(Document* document, ScrollingArea& own, const Rect& content, Point local,
                                      bool vertical);

// Whether the wheel over local has anything to do: a scroller that moves that way, or, turned
// up or down, the page's onmousewheel handlers. The window offers the wheel to the views that
// hold this one when it has not.
bool CanScroll(Document* document, ScrollingArea& own, const Rect& content, Point local, bool vertical);

// A turn of the wheel over a page view (delta in pixels): nothing while a script's dialog is
// up. Turned up or down, the window's onmousewheel handler runs first, with the turn in steps of
// 16 pixels as the event's detail (its answer stops nothing); the title tip goes; then the
// element box under the mouse scrolls, and the page when that box is at its end. True when
// something moved.
bool ScrollWheel(Document* document, DocumentMouse* mouse, ScrollingArea& own, const Rect& content, Point local,
                 SInt32 delta, bool vertical, const std::function<void(SInt32&, SInt32&)>& position);

// A page area's message 65000-65003: a moved bar scrolls by scrollTo and the position the
// page took goes back in the message; a question is answered with (h, v).
void AnswerScrollMessage(MessageT message, ScrollMessage& data, SInt32 h, SInt32 v,
                         const std::function<void(SInt32, SInt32)>& scrollTo,
                         const std::function<void(SInt32&, SInt32&)>& position);
}  // namespace PageViewTools
