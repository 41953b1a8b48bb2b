// Frames: a page whose root holds a frameset shows every frame of it in a child document. The
// page view places the children in the frameset's cells (it owns the cell geometry); the page
// decides which frames are shown, with what name, margins, scrolling and border, and what each
// one opens, guarding against pages that frame themselves.

#include "document/controller/Document.h"

#include "document/controller/DocumentServices.h"
#include "document/controller/FramesetGeometry.h"
#include "document/controller/HistoryDocument.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeFrameset.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Frames deeper than Document::kMaxFrameDepth nested frameset cells or iframes load nothing,
// nor do they once the top page holds Document::kMaxFrameDocuments documents in its frames and
// iframes, however deep: pages that each frame a few pages of the next level would ask for
// millions.
long CountDocumentsBelow(const Document& document) {
    long count = 0;
    for (const Document* child : document.GetChildDocuments()) count += 1 + CountDocumentsBelow(*child);
    return count;
}

NodeAttr* AttributeOf(Node* element, int16_t id) { return element->GetAttribute(id); }

// The number of entries of a cols or rows list; a missing or empty list is one relative entry.
long CountFrameEntries(Node* frameset, int16_t id) {
    NodeAttr* attribute = AttributeOf(frameset, id);
    MultiLengthValue* list = nullptr;
    long count = 1;
    if (attribute != nullptr && attribute->GetValue(&list) && list != nullptr && list[0].value > 0)
        count = list[0].value;
    std::free(list);
    return count;
}

// The frameset a cell (a frame or a nested frameset) stands in; null outside one.
NodeFrameset* FramesetOf(Node* cell) {
    Node* parent = cell->GetParent();
    return parent != nullptr && parent->IsElement() && parent->GetTag() == kTagFrameset
               ? static_cast<NodeFrameset*>(parent)
               : nullptr;
}

bool NumberAttribute(Node* element, int16_t id, long& out) {
    NodeAttr* attribute = AttributeOf(element, id);
    return attribute != nullptr && attribute->GetValue(out);
}

SInt16 ClampMargin(long value) { return SInt16(value < 0 ? 0 : (value > 0x7FFF ? 0x7FFF : value)); }

// What a frame's src opens: the URL resolved against the page's base URL, "about:blank" when
// it is empty or cannot be read.
std::string FrameSourceURL(NodeAttr* src) {
    const char* resolved = nullptr;
    if (src->GetValue(&resolved, nullptr, true, nullptr) && resolved != nullptr && *resolved != 0) return resolved;
    return "about:blank";
}

// Points a frame's history entry at a URL opened from the page: the page is its referrer, and
// a page read from a web archive has its frames read from it too.
void PointFrameEntryAt(HistoryDocument& entry, const std::string& url, const char* page, const FSSpec* archive) {
    entry.SetURL(url.c_str(), long(url.size()));
    entry.SetReferer(page, page != nullptr ? -1 : 0);
    entry.SetWebArchive(archive);
}

}  // namespace

bool Document::IsBusy() const {
    if (mLoadCount > 0 || (mFlags & kLoading)) return true;
    for (const Document* child : mChildren) {
        if (child->IsBusy()) return true;
    }
    return false;
}

Node* Document::GetFrameNode() const {
    if (mRoot == nullptr) return nullptr;
    for (Node* child = mRoot->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (child->IsElement() && child->GetTag() == kTagFrameset) return child;
        // The frameset stands in the html element.
        if (child->IsElement() && child->GetTag() == kTagHtml) {
            for (Node* inner = child->GetFirstChild(); inner != nullptr; inner = inner->GetNextSibling()) {
                if (inner->IsElement() && inner->GetTag() == kTagFrameset) return inner;
            }
        }
    }
    return nullptr;
}

long Document::CountFrames() const {
    auto at = mNodeLists.find(DocumentNodeList::kFrames);
    return at == mNodeLists.end() ? 0 : long(at->second.size());
}

Node* Document::GetFrameNode(short n) const {
    auto at = mNodeLists.find(DocumentNodeList::kFrames);
    if (at == mNodeLists.end()) return nullptr;
    const size_t index = n < 1 ? 0 : size_t(n - 1);
    return index < at->second.size() ? at->second[index] : nullptr;
}

Document* Document::GetFrame(short n) const {
    Node* frame = GetFrameNode(n);
    return frame != nullptr ? static_cast<Document*>(static_cast<NodeFrame*>(frame)->GetChildDocument()) : nullptr;
}

bool Document::HasRoomForFrames() const {
    const Document* top = this;
    while (top->mParent != nullptr) top = top->mParent;
    return CountDocumentsBelow(*top) < kMaxFrameDocuments;
}

bool Document::CheckFrameRecursion(long depth) const {
    if (mFrameDepth + depth > kMaxFrameDepth) return false;
    const char* own = const_cast<CURL&>(mURL).GetURL();
    if (own == nullptr || *own == 0) return true;
    long same = 0;
    for (const Document* document = this; document != nullptr; document = document->mParent) {
        const char* url = const_cast<CURL&>(document->mURL).GetURL();
        if (url != nullptr && std::strcmp(url, own) == 0 && ++same > 1) return false;
    }
    return true;
}

void Document::CreateFrameset(bool noLoad) {
    Node* frameset = GetFrameNode();
    if (frameset == nullptr) return;
    mFrameCounter = 0;
    BuildFrameset(frameset, noLoad, true, 1);
    if (mView != nullptr) mView->Refresh();
}

void Document::BuildFrameset(Node* frameset, bool noLoad, bool, long depth) {
    const bool fixedBorders = mDisplay.mFrameBorders != 0;
    const long columns = CountFrameEntries(frameset, kAttrCols);
    const long rows = CountFrameEntries(frameset, kAttrRows);
    // Within a grid no border can be dragged.
    const bool grid = columns > 1 && rows > 1;
    const bool bordered = FramesetGeometry::IsBordered(frameset, fixedBorders);
    // One child per cell, row by row; children beyond the cells are not shown.
    long cells = columns * rows;
    for (Node* child = frameset->GetFirstChild(); child != nullptr && cells > 0; child = child->GetNextSibling()) {
        if (!FramesetGeometry::IsFrameOrFrameset(child)) continue;
        --cells;
        if (child->GetTag() == kTagFrame) {
            BuildFrame(static_cast<NodeFrame*>(child), noLoad, bordered, grid, depth);
        } else if (CheckFrameRecursion(depth + 1)) {
            BuildFrameset(child, noLoad, bordered, depth + 1);
        }
    }
}

void Document::BuildFrame(NodeFrame* frame, bool noLoad, bool bordered, bool noResize, long depth) {
    const bool refused = !CheckFrameRecursion(depth);
    FrameRequest request;
    request.depth = mFrameDepth + depth;

    bool flag = false;
    NodeAttr* noResizeAttribute = AttributeOf(frame, kAttrNoresize);
    request.noResize = noResize || (mDisplay.mFrameBorders == 0 && noResizeAttribute != nullptr &&
                                    noResizeAttribute->GetValue(flag) && flag);
    if (!bordered) {
        request.bordered = false;
    } else if (NodeAttr* attribute = FramesetGeometry::BorderAttribute(frame)) {
        request.bordered = attribute->GetValue(flag) ? flag : true;
    }

    if (mDisplay.mFrameScrolling != 0) {
        request.scrolling = 2;
    } else {
        NodeAttr* scrolling = AttributeOf(frame, kAttrScrolling);
        const int16_t id = scrolling != nullptr ? scrolling->GetValueID() : 0;
        request.scrolling = id == kValueNo ? 0 : (id == kValueYes ? 1 : 2);
    }

    long margin = Preferences::sDefaultBorder;
    request.marginWidth = request.marginHeight = ClampMargin(margin);
    if (!Preferences::sDefaultBorderFixed) {
        if (NumberAttribute(frame, kAttrMarginwidth, margin)) request.marginWidth = ClampMargin(margin);
        if (NumberAttribute(frame, kAttrMarginheight, margin)) request.marginHeight = ClampMargin(margin);
    }
    request.name = frame->GetNameAttribute();
    // In kiosk mode a kiosk root page's frame named so is the kiosk's own root: its window
    // stands alone and it acts as the top level.
    const bool kiosk = (mFlags & kKioskRootPage) && IsKioskMode();
    const bool kioskRoot =
        kiosk && request.name != nullptr && UnicodeText::UniCharStringCompare("TolmKioskRoot", request.name) == 0;
    request.isolated = kioskRoot;

    // The URL: an empty src shows a blank page; a refused one the recursion page.
    NodeAttr* src = AttributeOf(frame, kAttrSrc);
    std::string url;
    if (src != nullptr) url = refused ? "about:recursion" : FrameSourceURL(src);
    if (!noLoad && !url.empty() && !IsPrinting()) request.url = url.c_str();

    auto* child = static_cast<Document*>(frame->GetChildDocument());
    if (child == nullptr) {
        if (mView == nullptr || !HasRoomForFrames()) return;
        frame->SetChildDocument(mView->CreateFrameDocument(*this, frame, request));
        child = static_cast<Document*>(frame->GetChildDocument());
        if (child == nullptr) return;
    }
    child->mFrameElement = frame;
    child->mFrameDepth = mFrameDepth + depth;
    if (noLoad) return;

    // The child's own setting may let a frame scroll whatever its attribute says.
    SInt32 scrolling = request.scrolling;
    if (scrolling == 0 && child->mDisplay.mFrameScrolling != 0) scrolling = 2;
    child->SetScrolling(scrolling);
    child->SetMargins(request.marginWidth, request.marginHeight);
    if (request.name != nullptr) {
        if (kiosk && mParent == nullptr) {
            child->SetKioskRootPage(true);
            if (kioskRoot) child->SetActsAsTopLevel(true);
        }
        child->SetName(request.name);
    }
    if (src == nullptr) return;

    // The n-th frame with a src meets the n-th child entry of this page's history entry: going
    // back, forward or reloading shows the frame's remembered page; a new visit its src.
    ++mFrameCounter;
    std::unique_ptr<HistoryDocument> entry =
        mHistoryEntry != nullptr ? mHistoryEntry->GetChild(mFrameCounter) : nullptr;
    const bool reused = entry != nullptr;
    const bool fresh = !reused || ((mOpenSource == kOpenDocFromPage || mOpenSource == kOpenDocFormSubmit) &&
                                   mReloadMode == kReloadNone);
    if (!reused) entry = std::make_unique<HistoryDocument>();
    if (fresh) {
        PointFrameEntryAt(*entry, url, GetPageURL(), mWebArchive.get());
        entry->SetInitiator(mOrigin);
    }
    if (IsPrinting()) return;
    const OpenDocSource source = reused ? mOpenSource : kOpenDocFromPage;
    const std::string referrer = entry->GetReferer() != nullptr ? entry->GetReferer() : "";
    CURL opened = entry->GetURL();
    child->Open(std::move(entry), source, false, false, false, kReloadNone);
    child->SetReferer(referrer.empty() ? nullptr : referrer.c_str());
    child->mLoadingURL = opened;
}

// A cell's count rises with the first load below it, and only then tells its frameset, which
// in turn is a cell of the frameset around it.
void Document::FrameStartedLoading(Node* frame) {
    if ((mFlags & kBeingRemoved) || !(mFlags & kAlive)) return;
    for (Node* cell = frame; NodeFrameset* frameset = FramesetOf(cell); cell = frameset) {
        if (++mCellLoads[cell] != 1) break;
        frameset->IncreaseDownloadCount();
    }
}

// The whole chain is walked: a cell whose count reaches 0 tells its frameset; a cell with no
// count (the frameset was rebuilt meanwhile) stays at 0.
void Document::FrameFinishedLoading(Node* frame) {
    if ((mFlags & kBeingRemoved) || !(mFlags & kAlive)) return;
    for (Node* cell = frame; NodeFrameset* frameset = FramesetOf(cell); cell = frameset) {
        auto at = mCellLoads.find(cell);
        if (at == mCellLoads.end() || at->second <= 0) continue;
        if (--at->second == 0) {
            mCellLoads.erase(at);
            frameset->DecreaseDownloadCount();
        }
    }
}

void Document::DetachFromFrame() {
    ReleaseParentCount();
    mFrameElement = nullptr;
}

void Document::DeleteFromFrame() {
    DetachFromFrame();
    Delete(this);
}

void Document::OpenFrameSource(Node* node) {
    if (node == nullptr || !node->IsElement() || node->GetTag() != kTagFrame) return;
    auto* frame = static_cast<NodeFrame*>(node);
    auto* child = static_cast<Document*>(frame->GetChildDocument());
    NodeAttr* src = AttributeOf(frame, kAttrSrc);
    if (child == nullptr || src == nullptr) return;
    std::string url = FrameSourceURL(src);
    // A script pointing a frame at its own page (or an ancestor's) meets the same guard as
    // the markup: the page framing itself once more is the last copy.
    if (!CheckFrameRecursion(child->mFrameDepth - mFrameDepth)) url = "about:recursion";
    auto entry = std::make_unique<HistoryDocument>();
    PointFrameEntryAt(*entry, url, GetPageURL(), mWebArchive.get());
    entry->SetInitiator(mOrigin);
    child->Open(std::move(entry), kOpenDocFromPage, false, false, false, kReloadNone);
}
