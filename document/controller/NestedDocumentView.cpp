/*
 * Gives a nested document the services of a view by passing its requests on to the view of the
 * page around it. The forwarding methods ask PageView() first, which is null once Release has
 * cleared mPage or while the page has no browser; they then drop the call or answer a default.
 * Sizes and redraws also depend on GetContentBox, which turns the element's layout into the page
 * view's coordinates.
 */
#include "document/controller/NestedDocumentView.h"

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/NodeElement.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"

#include <algorithm>

NestedDocumentView::NestedDocumentView(Document& page, NodeElement& element) : mPage(&page), mElement(&element) {}

NestedDocumentView::~NestedDocumentView() = default;

void NestedDocumentView::Release(std::unique_ptr<NestedDocumentView> view, long documentID) {
    if (!view) return;
    view->mPage = nullptr;
    view->mElement = nullptr;
    // A document still found by its ID may go on calling this view, so release() gives up
    // ownership and mOrphan leaves the deletion to ListenToMessage. Otherwise the unique_ptr
    // deletes the view on return.
    if (documentID != 0 && Document::FindDocumentWithID(documentID) != nullptr) view.release()->mOrphan = true;
}

DocumentView* NestedDocumentView::PageView() const { return mPage ? mPage->GetBrowser() : nullptr; }

bool NestedDocumentView::GetContentBox(Rect& box) const {
    LayoutObject* layout = mElement ? LayoutObject::Of(mElement) : nullptr;
    // A box without its laid-out bit is still used when its top is not 0; only with a top of 0 as
    // well does it count as having no place yet.
    if (!layout || (!layout->IsLayouted() && layout->GetTop() == 0)) return false;
    const long dv = layout->GetVerticalOffset(true), dh = layout->GetHorizontalOffset(true);
    box.top = int32_t(dv + layout->GetContentTop());
    box.left = int32_t(dh + layout->GetContentLeft());
    box.bottom = int32_t(box.top + layout->ContentHeight());
    box.right = int32_t(box.left + layout->ContentWidth());
    return true;
}

void NestedDocumentView::ListenToMessage(MessageT message, void* param) {
    if (message == msg_BroadcasterDied && mOrphan) {
        // Only an orphan may do this: before Release a unique_ptr still owns the view and would
        // delete it again. No member may be touched afterwards, hence the return.
        delete this;
        return;
    }
    // Status texts of links and scripts in the nested page are the page's.
    if (message == msg_DocumentStatus || message == msg_DocumentDefaultStatus || message == msg_DocumentStatusText ||
        message == msg_DocumentFormFocus) {
        if (DocumentView* view = PageView()) view->ListenToMessage(message, param);
    }
}

Document* NestedDocumentView::GetMainDocument() {
    DocumentView* view = PageView();
    return view ? view->GetMainDocument() : mPage;
}

short NestedDocumentView::GetFontSize() {
    DocumentView* view = PageView();
    return view ? view->GetFontSize() : short(Preferences::sFontSize);
}

float NestedDocumentView::GetFontScalingFactor() {
    DocumentView* view = PageView();
    return view ? view->GetFontScalingFactor() : 1.0f;
}

void NestedDocumentView::GetViewSize(SInt32& width, SInt32& height) {
    Rect box;
    if (GetContentBox(box)) {
        // A content box 300 wide with a bar of 15 leaves 285; a bar wider than the box gives 0,
        // not a negative width.
        width = std::max<SInt32>(0, box.right - box.left - mBarWidth);
        height = std::max<SInt32>(0, box.bottom - box.top - mBarHeight);
        return;
    }
    long w = 0, h = 0;
    if (mElement) mElement->GetIntrinsicDimensions(w, h, false);
    width = SInt32(std::max<long>(0, w));
    height = SInt32(std::max<long>(0, h));
}

bool NestedDocumentView::IsViewActive() {
    DocumentView* view = PageView();
    return !view || view->IsViewActive();
}

int NestedDocumentView::CountWindowTabs() {
    DocumentView* view = PageView();
    return view ? view->CountWindowTabs() : 0;
}

void NestedDocumentView::Refresh() { InvalidateView(nullptr, false); }

void NestedDocumentView::InvalidateView(const Rect* viewRect, bool updateNow) {
    DocumentView* view = PageView();
    Rect box;
    if (!view || !GetContentBox(box)) return;
    Rect marked = box;
    if (viewRect) {
        // The rectangle counts from the content box's corner: with the box's left at 100, a span
        // of 10 to 30 becomes 110 to 130. Clipping to the box then keeps the redraw off the page
        // around it, and an empty overlap asks for nothing.
        Rect moved = *viewRect;
        OffsetRect(&moved, box.left, box.top);
        if (!SectRect(&moved, &box, &marked)) return;
    }
    view->InvalidateView(&marked, updateNow);
}

void NestedDocumentView::ScriptSetStatus(const std::string& text, bool isDefault) {
    if (DocumentView* view = PageView()) view->ScriptSetStatus(text, isDefault);
}

void NestedDocumentView::AddErrorDocument(long id, const char* url) {
    if (DocumentView* view = PageView()) view->AddErrorDocument(id, url);
}

void NestedDocumentView::AddError(long id, unsigned char kind, short line, short column, short tag, short attribute,
                                  short code, const char* text, long textLength) {
    if (DocumentView* view = PageView()) view->AddError(id, kind, line, column, tag, attribute, code, text, textLength);
}

void NestedDocumentView::RemoveErrorDocument(long id) {
    if (DocumentView* view = PageView()) view->RemoveErrorDocument(id);
}

void NestedDocumentView::UpdateErrorReport() {
    if (DocumentView* view = PageView()) view->UpdateErrorReport();
}

void NestedDocumentView::SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                                        const std::string& source, long documentID) {
    if (DocumentView* view = PageView())
        view->SetScriptError(runtime, error, column, line, message, source, documentID);
}
