#pragma once

// LayoutDocument: what layout asks of the page it lays out. The page document (the document
// controller's Document) implements it beside TreeDocument and hands it out through
// TreeDocument::GetLayoutDocument; boxes of a node without one lay out alone (nothing is
// scheduled, no float is recorded, the view has no size and never scrolls).

#include "document/layout/Forward.h"
#include "document/tree/Forward.h"
#include "platform/toolbox/Types.h"

#include <cstdint>

class LListener;
class LView;

class LayoutDocument {
public:
    virtual ~LayoutDocument();

    // The floats placed in the page (one registry per document).
    virtual FloatRegistry& GetFloatRegistry() = 0;
    // Asks for a layout run: of the whole page (null) or from a positioned node down.
    virtual void ScheduleLayout(Node* partialRoot) = 0;
    // A counter that moves whenever cached absolute offsets go stale (scrolling, fragment
    // jumps, searches, script reflows).
    virtual int32_t GetPositionGeneration() const = 0;
    // The page's scroll position and the size of its view, in document pixels.
    virtual void GetScrollPosition(int32_t& horizontal, int32_t& vertical) const = 0;
    virtual void GetViewSize(int32_t& width, int32_t& height) const = 0;

    // The page's margins from the body or frame margin attributes (-1: none given).
    virtual void GetMargins(int32_t& horizontal, int32_t& vertical) const = 0;
    // The document marks percentage heights depend on: standards mode (a strict doctype
    // above level 3), an XHTML doctype, and XHTML as the served content type.
    virtual bool IsStandardsMode() const = 0;
    virtual bool IsXHTMLDoctype() const = 0;
    virtual bool IsServedAsXHTML() const = 0;
    // The per-site switch that keeps explicitly placed blocks out of HTML alignment.
    virtual bool GetAlignCompatibility() const = 0;
    // Whether the reader's settings let the page show background pictures.
    virtual bool ShowsBackgroundImages() const { return true; }

    // Element scroll areas: the view they live in and the listener of their messages (null
    // for none: an area without a view draws into the current port and tracks no mouse),
    // and whether that view is active (an area draws inactive bars while it is not).
    virtual LView* GetScrollView() { return nullptr; }
    virtual LListener* GetScrollListener() { return nullptr; }
    virtual bool IsScrollViewActive() const { return true; }
    // The view the page is shown in for the controls that live in a view (text editors,
    // pop-up menus): the scroll view, or for a page nested in an element of another page that
    // page's; and where this page's origin lies in that view.
    virtual LView* GetHostView() { return GetScrollView(); }
    virtual Point GetHostOffset() { return Point{}; }
    // An element scrolled its content: cached offsets are stale, the scroll areas move
    // with the content, and the element's scroll event is due.
    virtual void ElementScrolled(Node*) {}

    // Blinking text is in its hidden phase (and the site settings let text blink).
    virtual bool IsBlinkHidden() const { return false; }

    // The layout side of a node's document, or null.
    static LayoutDocument* Of(Node* node);
};
