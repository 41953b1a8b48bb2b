#pragma once

// The views of a frameset page inside its page view. A FramesetArea is one cell of a frameset:
// it holds either one frame's FrameView or the areas and borders of a nested frameset. A
// FramesetBorder is the gap between two neighbouring cells; dragging it moves the edge between
// them unless a neighbour is noresize (or the cells form a grid). A FrameView is the page view
// of one frame's child document: it draws that document, keeps its scroll position with scroll
// bars of its own (as the frame's scrolling attribute allows), and takes the mouse, the wheel
// and the scroll keys over it.
//
// The page document decides what each frame shows; BuildFramesetViews places the views from
// the frameset's geometry, reusing the areas and borders of an earlier build by position.

#include <functional>
#include <memory>

#include "document/controller/DocumentServices.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LView.h"

class BrowserArea;
class Document;
class DocumentMouse;
class Node;
class ScrollingArea;
struct ScrollMessage;
struct PrefsDisplay;

class FramesetArea : public LView {
public:
    FramesetArea(const Rect& inFrame, LView* inSuperView);

    // A bordered cell frames its frame's view with a one-pixel grey line.
    bool IsBordered() const { return mBordered; }
    void SetBordered(bool bordered) { mBordered = bordered; }
    Node* GetFrameset() const { return mFrameset; }
    void SetFrameset(Node* frameset) { mFrameset = frameset; }

    // Grows the area by so many pixels at each side (negative shrinks): nested cells and
    // borders on a moved edge follow, the others keep their place on the screen once the
    // caller has moved this area by (left, top).
    void Resize(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right);
    // The smallest width (height) the area can take when its right or bottom edge moves
    // (movingStart false) or its left or top edge (true): what its nested framesets need.
    void GetWidth(bool movingStart, SInt32& minimum, SInt32& current) const;
    void GetHeight(bool movingStart, SInt32& minimum, SInt32& current) const;

protected:
    void DrawSelf() override;

private:
    void GetSize(bool vertical, bool movingStart, SInt32& minimum, SInt32& current) const;

    bool mBordered = false;
    Node* mFrameset = nullptr;  // the frameset element the cell belongs to; not owned
};

class FramesetBorder : public LView {
public:
    FramesetBorder(bool vertical, const Rect& inFrame, LView* inSuperView);

    bool IsVertical() const { return mVertical; }
    bool IsResizable() const { return mResizable; }
    bool IsDrawn() const { return mDrawn; }
    void Set(bool vertical, bool resizable, bool drawn, FramesetArea* before, FramesetArea* after);
    FramesetArea* GetAreaBefore() const { return mBefore; }
    FramesetArea* GetAreaAfter() const { return mAfter; }

    // Moves the border by d pixels (sideways when vertical), within what both neighbours
    // allow; answers the distance it moved.
    SInt32 MoveBorder(SInt32 d);

    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

private:
    bool mVertical;
    bool mResizable = true;
    bool mDrawn = false;
    FramesetArea* mBefore = nullptr;  // left of a vertical border, above a horizontal one
    FramesetArea* mAfter = nullptr;
};

class FrameView : public LView, public LCommander, public DocumentView {
public:
    // The view of one frame of the page shown by `page`, inside inSuperView until placed.
    FrameView(BrowserArea& page, LView* inSuperView, const FrameRequest& request);
    ~FrameView() override;

    // The frame's child document (owned by its frame element) and that element.
    void SetDocument(Document* document, Node* frame);
    Document* GetDocument() const { return mDocument; }
    Node* GetFrameNode() const { return mFrame; }
    bool IsBordered() const { return mBordered; }
    // Moves and resizes the view to a rectangle in its superview's coordinates.
    void Place(const Rect& frame);

    // ---- Scrolling (document pixels) ----
    void GetScrollPosition(SInt32& outH, SInt32& outV) const;
    void ScrollTo(SInt32 h, SInt32 v);
    // As the page view scrolls a box of its page (view coordinates) into view.
    void ScrollBoxIntoView(const Rect& inBox);
    Rect GetContentRect() const;
    const ScrollingArea& GetScrollBars() const { return *mScroller; }

    // ---- Framework ----
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;
    void MouseLeave() override;
    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;

    // ---- DocumentView: what concerns the whole tab goes to the page view ----
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    Zeph* GetOpener() override;
    Document* GetMainDocument() override;
    short GetFontSize() override;
    float GetFontScalingFactor() override;
    void GetViewSize(SInt32& width, SInt32& height) override;
    bool IsViewActive() override;
    int CountWindowTabs() override;
    DocumentMouse* GetDocumentMouse() override { return mMouse.get(); }
    void Refresh() override;
    void InvalidateView(const Rect* viewRect, bool updateNow) override;
    void ScrollDocument(Document&, SInt32 h, SInt32 v) override { ScrollTo(h, v); }
    void StartLoading(CURL&) override {}
    void FinishLoading() override {}
    void TitleChanged() override {}
    void SetName(const UniChar*) override {}
    void UpdateHistory(SInt16) override {}
    void RemoveDelayedURL() override;
    // A frame's messages go to its page's report.
    void AddErrorDocument(long id, const char* url) override;
    void AddError(long id, unsigned char kind, short line, short column, short tag, short attribute, short code,
                  const char* text, long textLength) override;
    void RemoveErrorDocument(long id) override;
    void UpdateErrorReport() override;
    void SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                        const std::string& source, long documentID) override;

private:
    void SetScrollbars();
    void ProcessScrollMessage(MessageT message, ScrollMessage* data);

    BrowserArea& mPage;
    Document* mDocument = nullptr;  // not owned; null once it is gone
    Node* mFrame = nullptr;         // not owned
    bool mBordered;
    std::unique_ptr<ScrollingArea> mScroller;
    std::unique_ptr<DocumentMouse> mMouse;  // refers to mDocument: gone with it
    SInt32 mLaidOutWidth = -1;
};

// Lays out one level of a frameset in `bounds` of `view` (the page view's content, or a cell's
// frame; local coordinates): reuses the view's k-th area and k-th border, makes what is
// missing, hides what this build does not use, and places each frame's view (found by
// `frameView`) in its cell. `pageFrame` is the page view's content rectangle in `view`'s
// coordinates; depth counts the framesets from the top one (1).
void BuildFramesetViews(LView& view, const Rect& bounds, Node* frameset, const PrefsDisplay& display,
                        const Rect& pageFrame, long depth, const std::function<FrameView*(Node*)>& frameView);
