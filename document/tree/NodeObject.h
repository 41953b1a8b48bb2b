#pragma once

// NodeObject: an embedded object: applet, bgsound, embed, iframe, image, img, object and
// spacer, and the anonymous image boxes of generated content (tag 0). The element decides what
// its content is (its data kind) and when to load it; an ObjectData does the loading and the
// drawing. Presentational attributes (hspace, vspace, border, width, height, align) become
// style; the size the data reports replaces the declared one and relays the page out.
//
// An iframe, and an object holding a page, show a nested document of their own. Kinds without
// a data class here (plug-ins, applets) stay undecided: the element of such content is not
// shown as replaced content and its fallback children show.

#include "document/tree/NodeElement.h"
#include "platform/framework/LCommander.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Events.h"

#include <memory>
#include <optional>
#include <string>

class Download;
class ObjectData;
class ScrollingArea;

// A commander too: content that takes keys (a plug-in) has the keyboard focus through its
// element. It joins the chain of commanders only when it takes the focus.
class NodeObject : public NodeElement, public LCommander {
public:
    // Data kinds (the kind flags' bits 1 to 4).
    enum : uint8_t { kKindImage = 0, kKindHTML = 1, kKindPlugin = 2, kKindJava = 3, kKindNone = 15 };
    // Download accounting: not counted, counted in the document's download count, not to count.
    enum : uint8_t { kAccountNone = 0, kAccountCounted = 1, kAccountDone = 2 };

    NodeObject(TreeDocument* document, int16_t tag, Download* download);
    ~NodeObject() override;

    // ---- Choosing the data ----
    // Reads type, codetype, codebase, classid, data/src, code and archive; 1 for an ActiveX
    // class id without a known equivalent, else 0.
    int GetDataInfo();
    // Whether the content would be shown under the document's embed settings.
    bool AcceptDataObject(const char* type, const char* url);
    // Sets the kind (and the data object of that kind) for the type and URL.
    void SetDataObject(const char* type, const char* url);
    // The type the document learned for the object's URL.
    void SetContentType(const char* type);

    // ---- Loading ----
    void Initialize(bool load, bool handlers) override;
    void LoadObject(bool force) override;
    void Load();
    // Called by layout when it lays the element out: completes a deferred load.
    void InitData() override;
    long StartLoading(void* id) override;
    long FinishLoading(void* id, short status) override;
    bool IsBusy() override;
    void SetDataID(void* id) override;
    bool IsMissing() override;
    void LoadMissing() override;
    void Reload() override;
    void StartAnimation() override;
    void StopAnimation() override;
    long GetAnimationStatus() override;
    void SetIgnoredObjectTags(long count) override { mIgnoredObjectTags = int16_t(count); }
    long GetIgnoredObjectTags() override { return mIgnoredObjectTags; }
    DOMType GetDOMType() override;
    // The nested document of an iframe or object showing a page (a Document*); null otherwise.
    TreeDocument* GetHTMLDocument() override;
    // The scroll bars of the nested page it shows; null for other content or without bars.
    ScrollingArea* GetNestedScrollArea();
    // The mouse at a point of the page's view over the nested page it shows: that page's mouse
    // takes it and chooses the cursor (set, and answered in `cursor`). False over the nested
    // page's bars, outside its box, or for other content.
    bool AdjustNestedCursor(Point local, const EventRecord& event, SInt16& cursor);
    void NestedMouseLeave();
    // A nested page's element is made with that page's script window as its content.
    ZephTypeObject* GetScriptReference() override;
    // A click on a nested page goes to that page; one on content that takes events (a
    // plug-in) gives the element the keyboard focus and goes to the content, the press and,
    // after the mouse is followed to it, the release.
    bool ClickSelf(const SMouseDownEvent& event) override;
    // The mouse moved over the element: content that takes events hears of it. False when it
    // did not take the move.
    bool AdjustContentCursor(Point local, const EventRecord& event);
    // Keys go to content that takes events first (a command key only for copy, cut and
    // paste), then on to the page.
    bool HandleKeyPress(const EventRecord& event) override;

    // ---- Presentation ----
    void GetHTMLLayoutProperties() override;
    // The source changed (a script set src or data): the data is decided again.
    void UpdateDataURL() override;
    void FinishRenderLayoutProperties() override;
    // The size an image tells. A missing image with alternative text keeps the placeholder
    // widened by its text, so that the text shows in the replacement, instead of shrinking to
    // the replacement picture.
    void ChangeSize(long width, long height, void* dataID) override;
    void SetIntrinsicDimensions(long width, long height, bool natural) override;
    void GetIntrinsicDimensions(long& width, long& height, bool natural) override;
    const UniChar* GetAltText() override;
    bool IsReplaced() override { return mState & kStateShown; }
    int16_t GetDisplayType() override;
    // Background and border, then the data (layout's painting).
    void DrawSelf(Rect& update) override;

    uint8_t GetKind() const { return mKind; }
    ObjectData* GetData() const { return mData.get(); }
    bool IsSizeKnown() const { return mSizeKnown; }
    uint8_t GetAccounting() const { return mState & kStateAccounting; }
    const char* GetDataURL() const { return mURL ? mURL->c_str() : nullptr; }
    const char* GetType() const { return mType ? mType->c_str() : nullptr; }
    const char* GetCodeType() const { return mCodeType ? mCodeType->c_str() : nullptr; }
    const char* GetClassName() const { return mClassName ? mClassName->c_str() : nullptr; }
    bool IsDeclared() const { return mState & kStateDeclare; }
    bool IsMap() const { return mState & kStateIsMap; }

    // ---- Image maps ----
    // The usemap name without its "#"; null when none.
    const UniChar* GetMapName();
    // The map element of that name (the first registered one; case matters); null when none.
    Node* FindMapNode();
    // The next area of the map after current (from the start with null), in document order.
    static Node* GetNextArea(Node* map, Node* current);
    // Whether the node is one of a map's areas: an area element, or a link with a shape.
    static bool IsMapArea(Node* node);
    // The pixels an area's shape covers on this image, in document coordinates (a default
    // area covers the whole image); empty for an area without coordinates or an image not laid
    // out. An area's outline is drawn along the inside of this region's edge.
    Region GetAreaRegion(Node* area);
    // The area of an image with a map at a point of the document: the first hit that answers
    // (a link, or a nohref area), else the last (lastHit) or first area hit without answering.
    Node* GetArea(long x, long y, bool lastHit);
    // The link under a point: an area's, the click position with a server-side map's link, or
    // the image's own.
    const char* GetLinkURL(const UniChar** target, const Point* where, bool* sameDocument) override;
    // An area's title under the point, else the element's.
    UniChar* GetTitleString(Point& where) override;

protected:
    Node* CloneSelf(TreeDocument* document, NodeForm* form) override;
    // The content hears that the element took or lost the keyboard focus.
    void BeTarget() override;
    void DontBeTarget() override;

private:
    enum : uint8_t {
        kStateAccounting = 3,
        kStateShown = 4,
        kStateLoading = 8,
        kStateDeclare = 16,
        kStateIsMap = 32,
        kStateLoadRequested = 64,
        kStateForced = 128,
    };
    void SetState(uint8_t bit, bool on) { mState = on ? uint8_t(mState | bit) : uint8_t(mState & ~bit); }
    void SetAccounting(uint8_t value) { mState = uint8_t((mState & ~kStateAccounting) | value); }
    // The document has been stopped: nothing loads unless forced.
    bool IsDocumentStopped();
    // Reads the data attributes again and decides the kind when one of them changed (always the
    // first time); then the default size of non-image objects.
    void DecideData(long declaredWidth, long declaredHeight, bool force);
    // A data object of the kind (the present one when it already is of that kind).
    void MakeData(uint8_t kind);
    void SetShown(bool shown);
    // The declared width and height in pixels; -1 each when not set in pixels.
    void DeclaredSize(long& width, long& height);
    // The content box in document coordinates; false before layout placed the image.
    bool GetContentBox(long& left, long& top, long& width, long& height);
    // The point (in the page's local coordinates) in the content box of content that takes
    // events; false outside it or for other content.
    bool PointInContent(Point local, Point& inside);
    // One coordinate of an area's list from index on (-1 once the list is used up); a
    // percentage is of the content width, height, or the smaller of both for a radius.
    long GetCoordinateValue(const UniChar* coords, long& index, bool horizontal, bool radius);
    bool HitsArea(Node* area, long x, long y);
    // An area's answer at a point relative to the content box: its link, "" for a nohref
    // area, null when not hit or hit without either.
    const char* GetUrlFromArea(Node* area, long x, long y, const UniChar** target, bool* hit, bool* sameDocument);

    std::unique_ptr<ObjectData> mData;  // never null after construction
    std::string mContentType;           // learned from the document; empty when none
    Download* mDownload;                // the download that delivers the page that is this object; not owned
    int32_t mWidth = -1;
    int32_t mHeight = -1;
    int32_t mNaturalWidth = -1;
    int32_t mNaturalHeight = -1;
    int16_t mMarginWidth = 0;
    int16_t mMarginHeight = 0;
    uint8_t mState = 0;
    uint8_t mKind = kKindNone;
    bool mSizeKnown = false;
    int16_t mIgnoredObjectTags = 0;
    bool mDecided = false;  // the data strings were read once (the first pass always differs)
    // The data strings, copied: an attribute changed by a script must not leave them dangling.
    std::optional<std::string> mClassName;  // the code attribute, else the class named by a "java:" class id
    std::optional<std::string> mCodebase;
    std::optional<std::string> mURL;  // the resolved data URL
    std::optional<std::string> mArchive;
    std::optional<std::string> mType;  // the type attribute, or a type implied by the class id
    std::optional<std::string> mCodeType;
    std::string mPositionURL;  // a server-side map's link with the last click position
};
