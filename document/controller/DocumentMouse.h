#pragma once

// DocumentMouse: how a page view follows the mouse over its document. It finds the node
// under the pointer, moves the :hover state, shows the link (or form button) under the mouse
// in the status line and its title as a help tag, chooses the cursor, and works a click:
// focus and :active, Option-click downloads, and link activation with the destination the
// modifier keys choose (Command: a new window or tab; with it Shift for the background and
// Option for tab versus window).
//
// One lives beside each page view's document. Nodes are held by reference (NodeRef), so a
// node that goes away meanwhile (a new page, a changed tree) is simply no longer there.
// Points are in view coordinates: (0, 0) at the view's top-left; the layout takes the
// scroll position off, so a point hits what is drawn there.

#include <optional>
#include <string>

#include "document/tree/NodeRef.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

class Document;
class Node;
struct SMouseDownEvent;

// Cursor numbers (the display shows a shape for each).
enum : SInt16 {
    kCursorArrow = 0,
    kCursorCachedLink = 130,
    kCursorTitle = 131,
    kCursorContextKey = 132,
    kCursorLongDesc = 133,
    kCursorLink = 134,
    kCursorMove = 135,
    kCursorBusy = 136,  // 136-139, animated
    kCursorCachedTitledLink = 140,
    kCursorTitledLink = 141,
    kCursorBusyLink = 142,  // 142-145, animated
    kCursorNewWindowLink = 146,
    kCursorCachedNewWindowLink = 147,
    kCursorBusyCachedLink = 148,  // 148-151, animated
    kCursorResizeFirst = 152,     // e, w, n, s, ne, nw, sw, se
    kCursorProgress = 160,        // 160-163, animated
    kCursorHelp = 164,
    kCursorCrosshair = 165,
    kCursorText = 166,
    kCursorWait = 167,
    kCursorZoomIn = 168,
    kCursorZoomOut = 169,
};

// What the cursor depends on, for ChooseCursor.
struct CursorState {
    SInt16 css = -1;         // the CSS cursor as a cursor number; -1 none (or default)
    bool link = false;       // a link URL is under the mouse
    bool cached = false;     // the link's URL is in the disk cache
    bool newWindow = false;  // the link's target names no frame
    bool title = false;
    bool longDesc = false;
    bool busy = false;
    SInt16 busyPhase = 0;  // 0-3
    EventModifiers modifiers = 0;
};

class DocumentMouse : public LPeriodical {
public:
    explicit DocumentMouse(Document& document);
    ~DocumentMouse() override;

    // The node painted at a point: the body is tried first, then the head; without a body the
    // root. Nothing hit gives the body (or root). skipInserted walks up past text nodes and
    // nodes the parser or the layout inserted.
    Node* GetNodeAt(long h, long v, bool skipInserted) const;

    // The mouse moved (or rests) over the view: hover, status, tooltip and cursor. Answers
    // the cursor number it set.
    SInt16 AdjustCursor(Point local, const EventRecord& event);
    // The mouse left the view.
    void MouseLeave();
    // The wheel turned: a title's tip goes and comes back only over another node.
    void HideTitleTip();
    // The page is being replaced: everything found under the mouse is forgotten (the nodes
    // are not touched).
    void Forget();
    // A mouse-down in the page (its own scroll bars had their chance); tracks the mouse to
    // the release and then works the mouse-up.
    void Click(const SMouseDownEvent& event);
    // Activates an element as a click from the keyboard would (an access key): one pixel
    // inside the top-left corner of its content box, without following the mouse. True when
    // the click was handled.
    bool ClickByKey(Node* node);

    Node* GetHoverNode() const;
    const std::string& GetLinkURL() const { return mLinkURL; }

    // The cursor number for a CSS cursor keyword; -1 for default and unlisted keywords.
    static SInt16 CursorForCSS(int16_t keyword);
    static SInt16 ChooseCursor(const CursorState& state);
    // The status-line text for a title, a URL (display form) and the form-button flag; empty
    // when there is nothing to show. At most 250 bytes, cut on a character boundary.
    static std::string LinkStatusText(const std::u16string& title, const std::string& url, bool formButton);

    // The title help tag when it is due.
    void SpendTime(const EventRecord& event) override;

    // The page's context menu, installed by the browser: shown for the node under a
    // Control-click (or a press held for the context delay) once its oncontextmenu handler
    // let it, and the chosen item carried out. Null: no menu.
    using ContextMenuHandler = void (*)(Document& document, Node* node, const SMouseDownEvent& event);
    static ContextMenuHandler sContextMenu;

private:
    // The link under a press, if any.
    struct PressedLink {
        const char* url = nullptr;
        const UniChar* target = nullptr;
        Point where{};
        bool present = false;
    };
    // What the press leaves for its release: whether the mouse is tracked to it, and whether
    // the release clicks.
    struct PressOutcome {
        bool track;
        bool runClick;
    };

    // A click by the mouse or by a key, in its steps below; true when handled.
    bool ClickNode(Node* node, const SMouseDownEvent& event, bool keyEvent);
    // Every click's end: the clicked node is no longer active.
    bool FinishClick(bool handled, SInt32 clicks);
    // Shift, Command and Option clicks, decided at the press; none: the click goes on.
    std::optional<bool> ModifierClick(Node* node, const SMouseDownEvent& event, const PressedLink& link, SInt32 clicks);
    // After onmousedown: a drag, a double click, a context click, or a press that goes on to
    // its release (none).
    std::optional<bool> PressAction(Node* node, const SMouseDownEvent& event, const PressedLink& link, SInt32 clicks,
                                    int down, PressOutcome& press);
    void DragOrSelect(Node* node, const SMouseDownEvent& event, const PressedLink& link, SInt32 clicks);
    // The mouse followed to its release, and the click of the node it is released over.
    bool ClickOnRelease(const SMouseDownEvent& event, bool keyEvent, const PressOutcome& press, SInt32 clicks);
    // A click that asks for the context menu: oncontextmenu and onmouseup, then the menu.
    void ContextClick(Node* node, const SMouseDownEvent& event);
    // Activation of a node: the click's default action. True when it was handled.
    bool DoClick(Node* node, const SMouseDownEvent& event);
    void EventMouseUp(const SMouseDownEvent& event);
    // 0 released, 1 dragged, -1 held for the context delay.
    int GetMouseAction(const SMouseDownEvent& event);
    void ShowLinkStatus(const std::u16string& title, const std::string& url, bool formButton);
    void ClearLinkStatus();
    // The event to the page's scripts (Document::CallEventHandler's answer: 4 nothing ran, 0
    // the default action is cancelled).
    // Drags the selection out of the page (to another page, pane or program) from a press on
    // it, with the drag events sent to the node pressed.
    void DragSelection(Node* node, const SMouseDownEvent& event);
    // Drags an address out of the page as text: a link, or a picture (its node gets the drag
    // events); panes and other programs take it as the address.
    void DragURL(Node* source, const std::string& url, const SMouseDownEvent& event);
    int Dispatch(Node* node, int eventCode, Node* related, const EventRecord* event = nullptr);
    // :hover moves from the old node (and its ancestors) to the new one; the nodes whose
    // style depends on it are styled again and repainted or laid out as the change needs.
    void MoveHover(Node* from, Node* to);
    void SetActive(Node* node, bool on);
    void SetFocus(Node* node);
    bool StillHasTree() const;
    // The nested page the mouse was over hears that it left, unless it is `now`'s.
    void LeaveNested(Node* now);

    Document& mDocument;
    NodeRef mHover;
    NodeRef mClicked;
    NodeRef mPressed;
    NodeRef mFocused;
    NodeRef mNestedHover;  // the element whose nested page has the mouse, if any
    Point mLastPosition{-32768, -32768};
    std::string mLinkURL;
    std::u16string mTitle;
    bool mLongDesc = false;
    bool mFormButton = false;
    bool mNewWindow = false;
    bool mStatusMayShowLink = true;
    bool mClickHandled = false;
    UInt32 mTooltipDue = 0;
    Point mTooltipAt{};
    long mViewChangeCount = -1;
    Point mClickStart{};
    SInt32 mClickCount = 0;
};
