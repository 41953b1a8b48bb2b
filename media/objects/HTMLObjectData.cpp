#include "media/objects/HTMLObjectData.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/HistoryDocument.h"
#include "document/controller/NestedDocumentView.h"
#include "document/layout/NodePainter.h"
#include "document/layout/ScrollingArea.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"

#include <algorithm>

HTMLObjectData::HTMLObjectData(Document* document, NodeElement* element, int16_t marginWidth, int16_t marginHeight)
    : NestedPageData(element), mDocument(document), mMarginWidth(marginWidth), mMarginHeight(marginHeight) {}

HTMLObjectData::~HTMLObjectData() {
    // The bars speak to this object; the mouse holds the document; the document holds the view.
    mBars.reset();
    if (mView) mView->SetDocumentMouse(nullptr);
    mMouse.reset();
    const long id = mChild ? mChild->GetDocumentID() : 0;
    mChild.reset();
    NestedDocumentView::Release(std::move(mView), id);
}

bool HTMLObjectData::AcceptData(const char* mimeType, const char* url) {
    if (!mimeType) {
        if (!url || strnicmp(url, "internal-", 9) == 0) return false;
        CURL parsed(url);
        mimeType = MIMEType::GetType(parsed);
    }
    return MIMEType::IsHTML(mimeType) || MIMEType::IsText(mimeType) || MIMEType::IsJavaScript(mimeType) ||
           MIMEType::IsCSS(mimeType) || MIMEType::IsXML(mimeType);
}

void HTMLObjectData::GetDataFrom(ObjectData* other) {
    ObjectData::GetDataFrom(other);
    if (!other || !other->IsHTMLData() || !mDocument || !mElement || !mDocument->IsPrinting() || mChild) return;
    auto* from = static_cast<HTMLObjectData*>(other);
    if (!from->mChild) return;
    auto view = std::make_unique<NestedDocumentView>(*mDocument, *mElement);
    std::unique_ptr<Document> copy = from->mChild->Clone(view.get(), mDocument);
    if (!copy) return;
    mView = std::move(view);
    mChild.reset(copy.release());
}

bool HTMLObjectData::Load(const char* url, bool noFilter, Download*, const char*) {
    if (!mDocument || !mElement || !mDocument->IsAlive()) return noFilter;
    if (mDocument->IsPrinting()) {
        SetLoaded(mChild != nullptr);
        return mChild != nullptr;
    }
    // A page that holds its limit of frame documents makes no more: the iframe stays empty.
    if (!mChild && !mDocument->HasRoomForFrames()) {
        SetFailed();
        return false;
    }
    const bool made = !mChild;
    if (made) {
        mView = std::make_unique<NestedDocumentView>(*mDocument, *mElement);
        mChild.reset(new Document(mView.get(), mDocument, false, false));
        // Its name is the one targets, window.open and frames[i].name know it by. (A
        // javascript: URL sent to it by name runs only for a page of its origin.)
        if (const UniChar* name = mElement->GetNameAttribute(); name != nullptr && *name != 0) mChild->SetName(name);
        mChild->SetMargins(mMarginWidth, mMarginHeight);
        // The scrolling attribute: no, yes or (anything else) automatic.
        if (NodeAttr* scrolling = mElement->GetAttribute(int16_t(kAttrScrolling))) {
            const int16_t id = scrolling->GetValueID();
            mChild->SetScrolling(id == kValueNo ? 0 : id == kValueYes ? 1 : 2);
        }
        mMouse = std::make_unique<DocumentMouse>(*mChild);
        mView->SetDocumentMouse(mMouse.get());
    }
    std::string target = url && *url ? url : "about:blank";
    // A page from the network reaches no local file through its frames.
    const char* page = mDocument->GetPageURL();
    auto unreachable = [page](const char* url) {
        return page && CURL::IsRemote(page) && url && strnicmp(url, "file:", 5) == 0;
    };
    if (unreachable(target.c_str())) target = "about:blank";
    // A page that already shows itself in a frame of its own shows the recursion page.
    if (!mDocument->CheckFrameRecursion(1)) target = "about:recursion";
    // Coming back to the page (or reloading it) shows the page the iframe showed then, where
    // it was scrolled to and with its forms as they were.
    std::unique_ptr<HistoryDocument> entry;
    if (made && !mDocument->IsLoadComplete() && target != "about:recursion")
        entry = mDocument->RememberedNestedEntry(*mChild);
    if (entry != nullptr && !unreachable(entry->GetURL().GetURL())) {
        mChild->Open(std::move(entry), mDocument->GetOpenSource(), false, false, false, kReloadNone);
        SetLoaded(true);
        return true;
    }
    entry = std::make_unique<HistoryDocument>();
    entry->SetURL(target.c_str(), long(target.size()));
    entry->SetReferer(page, page != nullptr ? -1 : 0);
    entry->SetWebArchive(mDocument->GetWebArchive());
    mChild->Open(std::move(entry), kOpenDocFromPage, false, false, false, kReloadNone);
    SetLoaded(true);
    return true;
}

bool HTMLObjectData::IsBusy() { return mChild && mChild->IsBusy(); }

void HTMLObjectData::Stop() {
    if (mChild && mChild->IsBusy()) mChild->Stop(false);
}

Rect HTMLObjectData::VisibleBox(const Rect& box) const {
    if (!mBars) return box;
    long left = 0, top = 0, width = 0, height = 0;
    mBars->GetContentRect(left, top, width, height);
    return Rect{box.top, box.left, int32_t(box.top + std::max<long>(0, height)),
                int32_t(box.left + std::max<long>(0, width))};
}

void HTMLObjectData::UpdateBars(const Rect& box) {
    mBox = box;
    if (!mChild || !mView) return;
    const SInt32 scrolling = mChild->GetScrolling();  // 0 no, 1 yes, 2 as needed
    // Paper shows the nested page where it stands, without bars.
    if (scrolling == 0 || mDocument->IsPrinting()) {
        mBars.reset();
        mView->SetBarRoom(0, 0);
        return;
    }
    const long width = box.right - box.left, height = box.bottom - box.top;
    if (!mBars) {
        const unsigned char always = scrolling == 1 ? 1 : 0;
        mBars = std::make_unique<ScrollingArea>(mDocument->GetScrollView(), mElement, box.left, box.top, width, height,
                                                always, always, 1);
        mBars->AddListener(this);
    }
    // Activation invalidates the bars: only when the page's view changed its state.
    if (mDocument->IsScrollViewActive() != mBars->IsActive()) {
        if (mBars->IsActive())
            mBars->Deactivate();
        else
            mBars->Activate();
    }
    SInt32 pageWidth = 0, pageHeight = 0;
    mChild->GetDocumentSize(pageWidth, pageHeight);
    int32_t h = 0, v = 0;
    mChild->GetScrollPosition(h, v);
    // Adjusting the bars marks them for drawing: only when the box or the page changed, not
    // at every drawing.
    if (box == mBarsBox && pageWidth == mBarsPageWidth && pageHeight == mBarsPageHeight) return;
    mBarsBox = box;
    mBarsPageWidth = pageWidth;
    mBarsPageHeight = pageHeight;
    mBars->SetFrame(box.left, box.top, width, height);
    mBars->SetScroller(pageWidth, pageHeight, h, v);
    // A nested page that once needed the vertical bar keeps its room, so that it is not laid
    // out in two widths in turn.
    if (mBars->HasVerticalBar()) mBars->SetVerticalAlways(true);
    long left = 0, top = 0, shownWidth = 0, shownHeight = 0;
    mBars->GetContentRect(left, top, shownWidth, shownHeight);
    mView->SetBarRoom(SInt32(std::max<long>(0, width - shownWidth)), SInt32(std::max<long>(0, height - shownHeight)));
    // A page that became shorter or wider than where it was scrolled to stays within itself.
    ScrollNestedTo(h, v);
}

void HTMLObjectData::ScrollNestedTo(SInt32 h, SInt32 v) {
    if (!mChild) return;
    const Rect shown = VisibleBox(mBox);
    SInt32 pageWidth = 0, pageHeight = 0;
    mChild->GetDocumentSize(pageWidth, pageHeight);
    h = std::clamp<SInt32>(h, 0, std::max<SInt32>(0, pageWidth - (shown.right - shown.left)));
    v = std::clamp<SInt32>(v, 0, std::max<SInt32>(0, pageHeight - (shown.bottom - shown.top)));
    int32_t oldH = 0, oldV = 0;
    mChild->GetScrollPosition(oldH, oldV);
    if (h == oldH && v == oldV) return;
    mChild->SetScrollPosition(h, v);
    mChild->UpdateElementControls();
    if (mBars) mBars->SetScroller(h, v);
    if (mView) mView->Refresh();
    mChild->PageScrolled();
}

void HTMLObjectData::ListenToMessage(MessageT message, void* data) {
    auto* scroll = static_cast<ScrollMessage*>(data);
    if (!scroll || !mChild || message < msg_ScrollVertical || message > msg_ScrollAskHorizontal) return;
    int32_t h = 0, v = 0;
    mChild->GetScrollPosition(h, v);
    if (message == msg_ScrollVertical)
        ScrollNestedTo(h, scroll->position);
    else if (message == msg_ScrollHorizontal)
        ScrollNestedTo(scroll->position, v);
    mChild->GetScrollPosition(h, v);
    const bool vertical = message == msg_ScrollVertical || message == msg_ScrollAskVertical;
    scroll->position = vertical ? v : h;
}

bool HTMLObjectData::HandleKeyPress(const EventRecord& key) {
    if (mBars && mChild && (mBars->HasHorizontalBar() || mBars->HasVerticalBar())) {
        int32_t h = 0, v = 0;
        mChild->GetScrollPosition(h, v);
        SInt32 toH = h, toV = v;
        if (ScrollingArea::ScrollKeyTarget(key, VisibleBox(mBox), true, toH, toV)) {
            ScrollNestedTo(toH, toV);
            return true;
        }
    }
    // A nested page that does not scroll leaves its keys to the page around it.
    return LCommander::HandleKeyPress(key);
}

void HTMLObjectData::Draw(long x, long y, long width, long height, RGBColor*) {
    GrafPort* port = GetPort();
    if (!port || width <= 0 || height <= 0) return;
    const Rect box{int32_t(y), int32_t(x), int32_t(y + height), int32_t(x + width)};
    Rect visible;
    if (!SectRect(&box, &port->clipRgn.Bounds(), &visible)) return;
    // The page's own background shows where the nested page paints none.
    RGBForeColor(&Preferences::sHTMLBGCol);
    PaintRect(&visible);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    Node* root = mChild ? mChild->GetRootNode() : nullptr;
    if (!root) return;
    UpdateBars(box);
    const Rect shown = VisibleBox(box);
    // A new size lays the nested page out again; it is drawn once that layout ran.
    const int32_t shownWidth = shown.right - shown.left, shownHeight = shown.bottom - shown.top;
    if (mLaidOutWidth != shownWidth || mLaidOutHeight != shownHeight) {
        // The first layout took the whole box: bars shown since leave it less.
        const bool first = mLaidOutWidth < 0 && shown == box;
        mLaidOutWidth = shownWidth;
        mLaidOutHeight = shownHeight;
        if (!first) mChild->Reflow(false, false);
    }
    // The nested page draws in its own view coordinates: the origin moves to the box.
    const Rect bounds = port->PortRect();
    const Region savedClip = port->clipRgn;
    Region clip;
    clip.SetRect(shown);
    SectRgn(&clip, &port->clipRgn, &clip);
    clip.Offset(int32_t(-x), int32_t(-y));
    port->clipRgn = clip;
    port->SetOrigin(bounds.left - int32_t(x), bounds.top - int32_t(y));
    Rect update = clip.Bounds();
    NodePainter::Draw(root, update);
    // The band that marks a fragment the nested page moved to, in its own view.
    mChild->DrawAnchorBar();
    port->SetOrigin(bounds.left, bounds.top);
    if (mBars) {
        Region barsClip;
        barsClip.SetRect(box);
        Region outer = savedClip;
        SectRgn(&barsClip, &outer, &barsClip);
        port->clipRgn = barsClip;
        mBars->DrawSelf();
    }
    port->clipRgn = savedClip;
}

bool HTMLObjectData::AdjustCursor(Point local, const Rect& box, const EventRecord& event, SInt16& cursor) {
    if (!mMouse || !mChild || !mChild->GetRootNode()) return false;
    if (mBars && mBars->Hit(local)) {
        mMouse->MouseLeave();
        return false;
    }
    cursor = mMouse->AdjustCursor(Point{local.v - box.top, local.h - box.left}, event);
    return true;
}

void HTMLObjectData::MouseLeave() {
    if (mMouse) mMouse->MouseLeave();
}

bool HTMLObjectData::Click(const SMouseDownEvent& event, const Rect& box) {
    if (!mMouse || !mChild || !mChild->GetRootNode()) return false;
    UpdateBars(box);
    if (mBars && mBars->Hit(event.whereLocal)) return mBars->Click(event.whereLocal, event.macEvent.modifiers);
    // The nested page takes the keys; what it leaves goes on to the page's view.
    if (auto* page = dynamic_cast<LCommander*>(mDocument ? mDocument->GetScrollView() : nullptr)) {
        if (GetSuperCommander() != page) SetSuperCommander(page);
        if (!IsTarget()) SwitchTarget(this);
    }
    SMouseDownEvent inside = event;
    inside.whereLocal.h -= box.left;
    inside.whereLocal.v -= box.top;
    mMouse->Click(inside);
    return true;
}
