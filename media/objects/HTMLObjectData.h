#pragma once

// HTMLObjectData: the data of an iframe, or of an object holding a page: a nested document of
// its own, laid out in the element's content box and drawn there with the page. Its view
// (NestedDocumentView) follows the element; clicks in the box go to the nested document's
// mouse handling. The page's scripts reach it as the frame's window and document, and it is
// one of the page's frames (window.frames).
//
// Unless its element says scrolling=no, a nested page larger than the box scrolls in it with
// bars of its own (always shown for scrolling=yes), drawn with the page over the box's right
// and bottom edges. A click inside gives the nested page the keyboard: the scroll keys then
// move it, and what it does not take goes on to the page's view.
//
// A page reached over the network never shows a file: page in it: the nested document stays
// empty.

#include "document/controller/Document.h"
#include "document/tree/FrameDocumentPtr.h"
#include "document/tree/ObjectData.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"

#include <memory>
#include <string>

class DocumentMouse;
class NestedDocumentView;

class HTMLObjectData : public NestedPageData, public LCommander, public LListener {
public:
    // margins: the nested page's margins in pixels (from marginwidth and marginheight).
    HTMLObjectData(Document* document, NodeElement* element, int16_t marginWidth, int16_t marginHeight);
    ~HTMLObjectData() override;

    // Whether content of that type (else of the URL's type) is shown as a nested document:
    // HTML, text, scripts, style sheets and XML; never the built-in "internal-" pictures.
    static bool AcceptData(const char* mimeType, const char* url);

    // Makes the nested document on the first call and opens the URL in it ("about:blank"
    // when null or empty). A page being printed loads nothing: its copy of the element
    // shows a copy of the nested page as it is (GetDataFrom).
    bool Load(const char* url, bool noFilter, Download* download, const char* extra) override;
    void GetDataFrom(ObjectData* other) override;
    using ObjectData::Draw;
    // The nested page over the page's background colour, clipped to the box.
    void Draw(long x, long y, long width, long height, RGBColor* textColour) override;
    bool IsHTMLData() override { return true; }
    bool IsBusy() override;
    void Stop() override;
    // A mouse-down inside the content box (box: in the page's view coordinates); true when the
    // nested document took it.
    bool Click(const SMouseDownEvent& event, const Rect& box) override;
    // The mouse at a point inside the content box (both in the page's view coordinates): the
    // nested document's mouse takes it and sets the cursor; false over the bars.
    bool AdjustCursor(Point local, const Rect& box, const EventRecord& event, SInt16& cursor) override;
    void MouseLeave() override;

    Document* GetDocument() const override { return mChild.get(); }
    // The nested page's bars; null while it has none (scrolling=no, or not drawn yet).
    ScrollingArea* GetScrollArea() const override { return mBars.get(); }
    // The scroll keys move the nested page; other keys go on to the page's view.
    bool HandleKeyPress(const EventRecord& key) override;
    // The bars' messages: the nested page moves to the position asked for, kept within it.
    void ListenToMessage(MessageT message, void* data) override;

private:
    // The bars over the box (page view coordinates) for the nested page's size, and the room
    // they leave it; a width that changed with them lays the nested page out again.
    void UpdateBars(const Rect& box);
    // The part of the box the nested page shows in: the box less the shown bars.
    Rect VisibleBox(const Rect& box) const;
    void ScrollNestedTo(SInt32 h, SInt32 v);

    Document* mDocument;  // the page holding the element; not owned; null for a detached tree
    int16_t mMarginWidth;
    int16_t mMarginHeight;
    std::unique_ptr<NestedDocumentView> mView;               // the nested document's view; outlives it
    std::unique_ptr<Document, FrameDocumentDeleter> mChild;  // null until the first load
    std::unique_ptr<DocumentMouse> mMouse;                   // the nested document's mouse handling
    std::unique_ptr<ScrollingArea> mBars;                    // listened to; goes before the document
    Rect mBox{};                                             // the content box at the last drawing
    Rect mBarsBox{};                                         // what the bars were last adjusted to
    SInt32 mBarsPageWidth = -1;
    SInt32 mBarsPageHeight = -1;
    int32_t mLaidOutWidth = -1;  // the width the nested page was last laid out for
    int32_t mLaidOutHeight = -1;
};
