#pragma once

// ObjectData: the data behind an embedded element (an image, a nested page or a plug-in).
// The element (NodeObject) makes one when it learns what its content is, forwards its
// loading, drawing and animation calls to it, and deletes it when the kind changes or the
// element goes. A plain ObjectData stands for content without a kind (yet): every operation
// does nothing and drawing shows the missing-object replacement.
//
// Two state bits: loaded (the content is available) and failed (it is missing or its load
// failed). Loading and the subclasses set them.
//
// The kinds themselves live with the media above the document: the program installs their
// maker (SetObjectDataFactory) when it starts. Without one, no content has a kind and the
// replacement draws nothing, which is all a program of the document alone can show.

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

#include <memory>

class Download;
class NodeElement;
class ScrollingArea;
class TreeDocument;
struct SMouseDownEvent;

class ObjectData {
public:
    explicit ObjectData(NodeElement* element);
    virtual ~ObjectData();
    ObjectData(const ObjectData&) = delete;
    ObjectData& operator=(const ObjectData&) = delete;

    // Starts loading the content at url. noFilter: the site filter does not apply; download:
    // the download that already delivers the bytes (the page is the object), or null; extra:
    // the type given with the element. The base has nothing to load: the content fails.
    virtual bool Load(const char* url, bool noFilter, Download* download, const char* extra);
    // Draws the content into the box (x, y, width, height) of the current port; colour: the
    // text colour for a replacement. The base draws nothing.
    virtual void Draw(long x, long y, long width, long height, RGBColor* textColour);
    // The content started, or finished with the code (above 0: an error).
    virtual void StartLoading(void* id);
    virtual void FinishLoading(void* id, short code);

    virtual bool IsHTMLData() { return false; }
    virtual bool IsPluginData() { return false; }
    virtual bool IsJavaData() { return false; }
    virtual bool IsImageData() { return false; }
    // The image-cache handle of image data (null for other kinds and before loading).
    virtual void* GetDataID() { return nullptr; }
    virtual void SetDataID(void*) {}
    virtual bool IsMissing() { return false; }
    virtual void LoadMissing() {}
    virtual void Reload() {}
    // 0 no animation, 1 running for this element, 2 stopped.
    virtual short GetAnimationStatus() { return 0; }
    virtual bool IsAnimation() { return false; }
    virtual void StartAnimation() {}
    virtual void StopAnimation() {}
    virtual void Start() {}
    virtual void Restart() {}
    virtual void Stop() {}
    virtual bool IsRunning() { return false; }
    virtual bool IsBusy() { return false; }
    virtual void UpdateLocation() {}
    // A copy of an element takes over what its source's data knew.
    virtual void GetDataFrom(ObjectData* other);

    // The user's events for content that takes them (a plug-in); inside is the point in the
    // element's content box. Each answers whether the content took the event.
    virtual bool ClickSelf(const EventRecord&, Point) { return false; }
    virtual void EventMouseUp(const EventRecord&, Point) {}
    virtual bool AdjustCursor(const EventRecord&, Point) { return false; }
    virtual bool HandleKeyPress(const EventRecord&) { return false; }
    // The element took or lost the keyboard focus.
    virtual void BeTarget() {}
    virtual void DontBeTarget() {}
    // Whether the content takes clicks and keys itself (the element then takes the focus).
    virtual bool TakesEvents() { return false; }

    // The picture of the replacement of content that did not come ("notfound").
    enum : short { kMissingPicture = 130 };

    // The missing-object replacement (picture, alternative text, sunken frame) in the box,
    // clipped to it; boxes under 2 x 2 pixels draw nothing.
    void Draw(long x, long y, long width, long height, short pictureID, const UniChar* altText, long textSize);

    bool IsLoaded() const { return mFlags & kLoaded; }
    bool HasFailed() const { return mFlags & kFailed; }
    NodeElement* GetElement() const { return mElement; }

protected:
    enum : uint8_t { kLoaded = 1, kFailed = 2 };
    void SetLoaded(bool loaded) { mFlags = uint8_t(loaded ? (mFlags | kLoaded) & ~kFailed : mFlags & ~kLoaded); }
    void SetFailed() { mFlags = uint8_t((mFlags | kFailed) & ~kLoaded); }

    NodeElement* mElement;  // not owned
    uint8_t mFlags = 0;
};

// The data of an element that shows a nested page (IsHTMLData): what the element asks of it
// beyond the common calls.
class NestedPageData : public ObjectData {
public:
    using ObjectData::ObjectData;

    // The nested page; null until the first load.
    virtual TreeDocument* GetDocument() const = 0;
    // The nested page's bars; null while it has none.
    virtual ScrollingArea* GetScrollArea() const = 0;
    // A mouse-down inside the content box (box: in the page's view coordinates); true when the
    // nested page took it.
    virtual bool Click(const SMouseDownEvent& event, const Rect& box) = 0;
    // The mouse at a point inside the content box (both in the page's view coordinates); false
    // when the nested page set no cursor.
    virtual bool AdjustCursor(Point local, const Rect& box, const EventRecord& event, SInt16& cursor) = 0;
    using ObjectData::AdjustCursor;
    virtual void MouseLeave() = 0;
};

// The maker of the kinds of object data. The base knows no kind: it accepts nothing, makes
// plain data and draws no replacement.
class ObjectDataFactory {
public:
    enum class Kind : uint8_t { kImage, kNestedPage, kPlugin };

    virtual ~ObjectDataFactory();
    // Whether content of that type (else of the URL's type) is shown as the kind.
    virtual bool Accepts(Kind kind, const char* mimeType, const char* url);
    // New data of the kind for the element (of the page its tree document is, if any);
    // margins: a nested page's, in pixels.
    virtual std::unique_ptr<ObjectData> Make(Kind kind, NodeElement* element, int16_t marginWidth,
                                             int16_t marginHeight);
    // The missing-object replacement (picture, alternative text, sunken frame) in the box of the
    // current port; width and height are the element's, textSize is kept to 0...32,767.
    virtual void DrawReplacement(const Rect& box, SInt16 pictureID, int32_t width, int32_t height, const UniChar* altText,
                                 SInt16 textSize, RGBColor* textColour);
};

ObjectDataFactory& GetObjectDataFactory();
// Installs the factory (not owned); null puts the base back.
void SetObjectDataFactory(ObjectDataFactory* factory);
