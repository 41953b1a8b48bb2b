#include "media/objects/HTMLObjectData.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/HistoryDocument.h"
#include "document/controller/NestedDocumentView.h"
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

HTMLObjectData::HTMLObjectData(Document* document, NodeElement* element, int16_t marginWidth, int16_t marginHeight)
    : ObjectData(document, element), mMarginWidth(marginWidth), mMarginHeight(marginHeight) {}

HTMLObjectData::~HTMLObjectData() {
    // The mouse holds the document; the document holds the view.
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
    if (!mChild) {
        mView = std::make_unique<NestedDocumentView>(*mDocument, *mElement);
        mChild.reset(new Document(mView.get(), mDocument, false, false));
        mChild->SetMargins(mMarginWidth, mMarginHeight);
        // The scrolling attribute: no, yes or (anything else) automatic.
        if (NodeAttr* scrolling = mElement->GetAttribute(int16_t(kAttrScrolling))) {
            const int16_t id = scrolling->GetValueID();
            mChild->SetScrolling(id == kValueNo ? 0 : id == kValueYes ? 1 : 2);
        }
        mMouse = std::make_unique<DocumentMouse>(*mChild);
    }
    std::string target = url && *url ? url : "about:blank";
    // A page from the network reaches no local file through its frames.
    const char* page = mDocument->GetPageURL();
    if (page && CURL::IsRemote(page) && strnicmp(target.c_str(), "file:", 5) == 0) target = "about:blank";
    // A page that already shows itself in a frame of its own shows the recursion page.
    if (!mDocument->CheckFrameRecursion(1)) target = "about:recursion";
    auto entry = std::make_unique<HistoryDocument>();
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
    // A new size lays the nested page out again; it is drawn once that layout ran.
    if (mLaidOutWidth != int32_t(width) || mLaidOutHeight != int32_t(height)) {
        const bool first = mLaidOutWidth < 0;
        mLaidOutWidth = int32_t(width);
        mLaidOutHeight = int32_t(height);
        if (!first) mChild->Reflow(false, false);
    }
    // The nested page draws in its own view coordinates: the origin moves to the box.
    const Rect bounds = port->PortRect();
    const Region savedClip = port->clipRgn;
    Region clip;
    clip.SetRect(box);
    SectRgn(&clip, &port->clipRgn, &clip);
    clip.Offset(int32_t(-x), int32_t(-y));
    port->clipRgn = clip;
    port->SetOrigin(bounds.left - int32_t(x), bounds.top - int32_t(y));
    Rect update = clip.Bounds();
    root->Draw(update);
    port->SetOrigin(bounds.left, bounds.top);
    port->clipRgn = savedClip;
}

bool HTMLObjectData::Click(const SMouseDownEvent& event, const Rect& box) {
    if (!mMouse || !mChild || !mChild->GetRootNode()) return false;
    SMouseDownEvent inside = event;
    inside.whereLocal.h -= box.left;
    inside.whereLocal.v -= box.top;
    mMouse->Click(inside);
    return true;
}
