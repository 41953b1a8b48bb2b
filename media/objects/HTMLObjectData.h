#pragma once

// HTMLObjectData: the data of an iframe, or of an object holding a page: a nested document of
// its own, laid out in the element's content box and drawn there with the page. Its view
// (NestedDocumentView) follows the element; clicks in the box go to the nested document's
// mouse handling. The page's scripts reach it as the frame's window and document, and it is
// one of the page's frames (window.frames).
//
// A page reached over the network never shows a file: page in it: the nested document stays
// empty.

#include "document/tree/FrameDocumentPtr.h"
#include "media/objects/ObjectData.h"

#include <memory>
#include <string>

class DocumentMouse;
class NestedDocumentView;
struct SMouseDownEvent;

class HTMLObjectData : public ObjectData {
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
    bool Click(const SMouseDownEvent& event, const Rect& box);

    Document* GetDocument() const { return mChild.get(); }

private:
    int16_t mMarginWidth;
    int16_t mMarginHeight;
    std::unique_ptr<NestedDocumentView> mView;  // the nested document's view; outlives it
    FrameDocumentPtr mChild;                    // null until the first load
    std::unique_ptr<DocumentMouse> mMouse;      // the nested document's mouse handling
    int32_t mLaidOutWidth = -1;                 // the width the nested page was last laid out for
    int32_t mLaidOutHeight = -1;
};
