// Find in page: the page's text, counted over its shown text layouts in document order, is
// searched for the words of the settings from the search position; the hit is selected and
// the page scrolled so that it shows a sixth of the view below the top. A frameset searches
// its frames in order, and only the top page beeps when nothing (more) is found.

#include <algorithm>
#include <vector>

#include "document/controller/Document.h"
#include "document/controller/DocumentSelectionWalk.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/Find.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeScroller.h"
#include "document/layout/ScrollingArea.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/Node.h"
#include "foundation/settings/Preferences.h"
#include "platform/toolbox/DebugOutput.h"

bool Document::Search(bool again) {
    if (!again) mSearchPosition = 0;
    const long frames = GetFrameNode() != nullptr ? CountFrames() : 0;
    if (frames > 0) {
        if (mSearchPosition > 0) mSearchPosition = 0;
        bool first = true;
        for (long n = 1 - mSearchPosition; n <= frames; ++n) {
            Document* frame = GetFrame(short(n));
            if (frame != nullptr && frame->Search(first ? again : false)) return true;
            first = false;
            --mSearchPosition;
        }
    } else if (Search(mSearchPosition, false)) {
        return true;
    }
    if (IsTopLevel() || (mFlags & kKioskRootPage)) {
        // The next search starts from the top, in the frames too.
        std::vector<Document*> pending{this};
        while (!pending.empty()) {
            Document* document = pending.back();
            pending.pop_back();
            document->mSearchPosition = 0;
            pending.insert(pending.end(), document->mChildren.begin(), document->mChildren.end());
        }
        SysBeep(1);
    }
    return false;
}

void Document::ShowHit(TextLayoutObject& layout) {
    int32_t lineHeight = 0;
    const int32_t lineTop = layout.GetSelectionYOffset(lineHeight);
    LayoutObject* box = LayoutObject::Of(layout.GetContainer());
    // Where the hit lies in the page (document pixels, the scrolled elements around it as they
    // stand).
    int32_t hitTop = (box != nullptr ? box->GetContentTop() + box->GetVerticalOffset(false) : 0) + lineTop;
    int32_t viewWidth = 0, viewHeight = 0;
    GetViewSize(viewWidth, viewHeight);
    bool scrollPage = true;
    // The nearest element with scroll bars of its own below whose visible part the hit lies
    // scrolls it to its middle; the page then scrolls only when that element lies below the view.
    for (Node* node = layout.GetContainer()->GetParent(); node != nullptr; node = node->GetParent()) {
        ScrollingArea* area = node->GetScrollArea();
        LayoutObject* element = LayoutObject::Of(node);
        if (area == nullptr || element == nullptr || !area->AreBarsVisible()) continue;
        long left = 0, top = 0, width = 0, height = 0;
        area->GetContentRect(left, top, width, height);
        const int32_t elementTop =
            element->GetTop() + element->GetMarginTop() + element->GetBorderTop() + element->GetVerticalOffset(false);
        const int32_t below = hitTop - elementTop;
        if (below < int32_t(height)) continue;
        ++mViewChangeCount;
        NodeScroller::ScrollTo(*node, element->GetHorizontalScrollOffset(),
                               element->GetVerticalScrollOffset() + below - int32_t(height / 2));
        hitTop = elementTop + int32_t(height / 2);
        scrollPage = hitTop - mScrollV >= viewHeight;
        break;
    }
    // The page scrolls the hit to a sixth of the view below its top, with 16 pixels more.
    if (scrollPage && mView != nullptr) mView->ScrollDocument(*this, 0, hitTop - viewHeight / 6 - 16);
    if (mView != nullptr) mView->InvalidateView(nullptr, false);
    // The bar, 32 pixels high, is centred on the found line.
    if (Preferences::sShowAnchors != 0) StartAnchorBar(nullptr, hitTop - (32 - lineHeight) / 2);
}

bool Document::Search(SInt32 position, bool inSelection) {
    struct Counted {
        TextLayoutObject* layout;
        SInt32 base;  // its first character in walk order
    };
    std::vector<Counted> layouts;
    SInt32 count = 0;
    WalkPage(*this, true, [&](Node*, TextLayoutObject* layout) {
        if (layout == nullptr) return;
        if (!inSelection || layout->HasSelection()) layouts.push_back({layout, count});
        count += layout->GetTextLength();
    });
    const bool forward = Preferences::sSearchForward != 0;
    if (!forward) std::reverse(layouts.begin(), layouts.end());
    // Backward past the page's first character: nothing is left before it.
    if (!forward && position < 0 && !inSelection) return false;

    for (const Counted& c : layouts) {
        TextLayoutObject& layout = *c.layout;
        const SInt32 length = layout.GetTextLength();
        long from = 0, to = length;
        if (inSelection) {
            from = layout.GetSelectionStart();
            to = layout.GetSelectionEnd();
        } else if (forward) {
            if (c.base + length <= position) continue;
            from = std::max<long>(0, position - c.base);
        } else if (position > 0) {
            // Backward from one character before the previous hit: only text before that hit.
            if (c.base > position) continue;
            to = std::min<long>(length, position - c.base + 1);
        }
        long at = 0, hitLength = 0;
        const bool hit = forward ? Find::FindNext(layout.GetText(), to, from, at, hitLength)
                                 : Find::FindPrev(layout.GetText(), to, from, at, hitLength);
        if (!hit) continue;

        if (Document* top = GetTopDocument()) top->RemoveSelection(true);
        layout.SetSelection(int32_t(at), int32_t(at + hitLength));
        mHasSelection = true;
        mSelectionTextMade = false;
        RefreshNode(layout.GetContainer(), false);
        mSearchPosition = c.base + SInt32(at) + (forward ? 1 : -1);

        ShowHit(layout);
        return true;
    }
    return false;
}

bool Document::SearchSelection() {
    const bool found = Search(mSearchPosition, HasSelection());
    if (!found) SysBeep(1);
    return found;
}
