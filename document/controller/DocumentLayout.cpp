// Layout scheduling: whoever changes the page asks for a layout and the document's periodical
// runs it later. A timed layout is due 120 ticks after the first request, so a page still
// arriving is laid out every two seconds at most; a forced one runs on the next tick. Only
// childless fixed or absolutely placed boxes get a layout of their own; everything else lays
// out the whole page. A pending layout holds a load count, so the page's load completes
// after its first layout.

#include "document/controller/Document.h"

#include "document/controller/DocumentServices.h"
#include "document/layout/LayoutObject.h"
#include "document/values/CSS2Values.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/GeneratedContent.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/NestingRepair.h"
#include "platform/toolbox/Clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

long Document::sDoLayout = 0;
void (*Document::sSaveWindowSession)() = nullptr;
void (*Document::sFillInForms)(Document&) = nullptr;
void (*Document::sOpenCertificateWindow)(SInt32, const StringList&) = nullptr;
void (*Document::sRefreshFilesWindow)(Document&) = nullptr;

namespace {

constexpr UInt32 kTimedLayoutDelay = 120;
// The first screenful of a page is laid out this soon after it arrived (the pause lets the
// parser take the data in).
constexpr UInt32 kFirstScreenDelay = 6;
// Layouts of a page still arriving are this many times their own length apart at least.
constexpr UInt32 kArrivingLayoutSpacing = 4;

int PositionOf(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    return box != nullptr ? box->GetPositionKind() : LayoutObject::kPositionStatic;
}

bool IsAncestorOrSelf(Node* ancestor, Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (n == ancestor) return true;
    }
    return false;
}

bool IsSet(const CSS2Unit* offset) { return offset != nullptr && offset->unit != kCSSUnitAuto; }

// Wrap-safe: whether the tick count now lies after due.
bool TickPassed(UInt32 now, UInt32 due) { return SInt32(now - due) > 0; }

}  // namespace

void Document::ScheduleLayout(bool force, Node* node) {
    // Boxes that lose their laid-out bit while a run lays them out are laid out by that run.
    if (mLayingOut) return;
    if (mLayoutDue != 0 && !force && node == nullptr) return;
    // A page that finished loading is laid out at once.
    if (!(mFlags & (kParsing | kLoading)) && mLoadCount == 0) force = true;
    if (mLayoutDue == 0) {
        StartIdling();
        ++sDoLayout;
        if (!mLayoutHoldsCount) mLayoutHoldsCount = IncreaseDownloadCount();
    }
    if (node == nullptr || mLayoutDue <= 1) {
        if (force) {
            mLayoutDue = 1;
        } else {
            mLayoutDue = UInt32(TickCount()) + kTimedLayoutDelay;
            if (mLayoutDue <= 1) mLayoutDue = 2;  // 0 and 1 mean none and at once
        }
    }
    if (node == nullptr || mFullLayout) {
        mFullLayout = true;
        if (mPartialLayouts) mPartialLayouts->clear();
        return;
    }
    if (!mPartialLayouts) {
        mPartialLayouts = std::make_unique<std::vector<Node*>>(1, node);
        return;
    }
    // Its nodes left the tree: the pending layout lays out the whole page.
    if (mPartialLayouts->empty()) return;
    std::vector<Node*>& queued = *mPartialLayouts;
    if (PositionOf(node) == LayoutObject::kPositionFixed) {
        if (std::find(queued.begin(), queued.end(), node) == queued.end()) queued.push_back(node);
        return;
    }
    for (Node* other : queued) {
        if (PositionOf(other) == LayoutObject::kPositionAbsolute && IsAncestorOrSelf(other, node)) return;
    }
    std::erase_if(queued, [node](Node* other) {
        return PositionOf(other) == LayoutObject::kPositionAbsolute && IsAncestorOrSelf(node, other);
    });
    queued.push_back(node);
}

void Document::ScheduleArrivingLayout() {
    // Data that came is laid out and drawn while the rest is on its way: at once (nearly) while
    // no layout has filled the view, then by the timed layout, every two seconds at most. A
    // page whose layouts take long is laid out less often, so that parsing goes on meanwhile.
    mSettleLayout = false;
    mFeedsAtLayout = mDataFeeds;
    ScheduleLayout(false, nullptr);
    if (mLayoutDue <= 1) return;
    UInt32 due = mLayoutDue;
    const UInt32 soon = UInt32(TickCount()) + kFirstScreenDelay;
    if (!mFirstScreenShown && SInt32(due - soon) > 0) due = soon;
    mFirstScreenDue = !mFirstScreenShown;
    const UInt32 spaced = mArrivingLayoutEnd + kArrivingLayoutSpacing * mArrivingLayoutTicks;
    if (SInt32(spaced - due) > 0) due = spaced;
    if (due <= 1) due = 2;
    mLayoutDue = due;
}

bool Document::IsLayoutDue(UInt32 now) const {
    if (mLayoutDue == 0) return false;
    // Timed layouts wait while the parser is deep in tables or inside an unfinished control,
    // all but the one that shows the first screenful: a long page that is one table would
    // otherwise stay blank until the table has closed.
    if (mLayoutDue > 1 && mOpenTableWeight > 2 && !mFirstScreenDue) return false;
    return now == 0 || mLayoutDue == 1 || TickPassed(now, mLayoutDue);
}

void Document::DoLayout(UInt32 now, bool keepCount) {
    if (!IsLayoutDue(now)) return;
    if (sDoLayout > 0) --sDoLayout;
    mLayoutDue = 0;
    mFirstScreenDue = false;

    Node* root = GetBodyNode();
    if (root == nullptr) root = mRoot;
    if (root != nullptr) {
        ++sDoLayout;
        mLayingOut = true;
        if (mFlags & kCSSReflowPending) {
            // The sheets changed: every element is styled again, parents first.
            mFlags &= ~kCSSReflowPending;
            // An element whose display changed is repaired to fit it (anonymous table parts,
            // inline containers) once the walk is over, as the repairs move nodes.
            std::vector<Node*> changed;
            NodeIterator walk(mRoot, nullptr);
            for (Node* n = mRoot; n != nullptr; n = walk.GetNext()) {
                if (!n->IsElement()) continue;
                const int16_t display = n->GetDisplayComputedType();
                n->ApplyStyleSheets(0, 0, false);
                if (!n->IsHelperNode() && n->GetDisplayComputedType() != display) changed.push_back(n);
            }
            for (Node* n : changed) NestingRepair::DisplayHasChanged(n, true, nullptr);
            mPartialLayouts.reset();
            mContentPending = true;
        }
        if (mContentPending && !(mFlags & kParsing) && mRoot != nullptr) {
            // Elements style themselves while the parser builds the tree, before nesting
            // repair and before the page's sheets are in: counters, markers and ::before and
            // ::after boxes are made once the style is final, and the stacking contexts
            // gather their floats and positioned boxes again by that style.
            mContentPending = false;
            GenerateContent(mRoot);
            mRoot->RemoveStackContext(true);
            mRoot->InitStackContext(false, true);
            mPartialLayouts.reset();
        }
        mRefreshAfterLayout = true;
        const auto started = std::chrono::steady_clock::now();
        if (!mPartialLayouts || mPartialLayouts->empty()) {
            if (LayoutObject* box = LayoutObject::Of(mRoot)) {
                box->SetLayoutedChilds(false, true);
                box->Layout(false);
            }
        } else {
            std::vector<Node*> queued = std::move(*mPartialLayouts);
            mPartialLayouts->clear();
            for (Node* node : queued) {
                if (LayoutObject* box = LayoutObject::Of(node)) {
                    box->SetLayoutedChilds(false, true);
                    box->Layout(false);
                }
            }
        }
        mLayingOut = false;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        mLayoutSeconds += took.count();
        UpdateDocumentSize();
        if (mFlags & kParsing) {
            const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
            mArrivingLayoutTicks = UInt32(std::min<long long>(milliseconds * 60 / 1000, 3600));
            mArrivingLayoutEnd = UInt32(TickCount());
            // What the parser takes in after a run that followed new data is owed one more
            // layout; the view is filled once the page reaches below it.
            mSettleLayout = mDataFeeds != mFeedsAtLastRun;
            mFeedsAtLastRun = mDataFeeds;
            SInt32 viewWidth = 0, viewHeight = 0;
            GetViewSize(viewWidth, viewHeight);
            const LayoutObject* body = LayoutObject::Of(root);
            const SInt32 height = body != nullptr ? body->GetTop() + body->GetTotalHeight() : 0;
            if (height >= viewHeight && viewHeight > 0) mFirstScreenShown = true;
        }
        mFullLayout = false;
        mPartialLayouts.reset();
        if (sDoLayout > 0) --sDoLayout;
        if (mRefreshAfterLayout && mView != nullptr) mView->Refresh();
    }
    if (mLayoutHoldsCount && !keepCount) {
        mLayoutHoldsCount = false;
        DecreaseDownloadCount();
    }
}

void Document::Reflow(Node* node) {
    // A childless fixed box, or an absolute one placed from its top left, moves alone.
    if (node != nullptr && node->GetFirstChild() == nullptr) {
        const int position = PositionOf(node);
        const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
        if (position == LayoutObject::kPositionFixed ||
            (position == LayoutObject::kPositionAbsolute && style != nullptr && !IsSet(style->GetRight()) &&
             !IsSet(style->GetBottom()))) {
            ScheduleLayout(true, node);
            return;
        }
    }
    ScheduleLayout(false, nullptr);
}

void Document::Reflow(bool styleChanged, bool newDefaultSheet) {
    if (styleChanged && newDefaultSheet) {
        mFlags &= ~kUserChoseStyleSheet;
        SetDefaultStyleSheet(AlternativeStyleSheetTitle(mActiveTitle), true);
        mFlags |= kUserChoseStyleSheet;
        Reload(false);
        return;
    }
    if (styleChanged) {
        mFlags |= kCSSReflowPending;
        if (LayoutObject* box = LayoutObject::Of(mRoot)) box->SetLayoutedChilds(false, true);
        for (Document* child : mChildren) child->Reflow(true, false);
    }
    ScheduleLayout(!(mFlags & kParsing) && mLoadCount <= 2, nullptr);
}

void Document::UpdateDocumentSize() {
    // The extent of the laid-out page: the root box's margin box, and the body's when that
    // reaches further.
    SInt32 width = 0, height = 0;
    for (Node* node : {mRoot, GetBodyNode()}) {
        LayoutObject* box = LayoutObject::Of(node);
        if (box == nullptr) continue;
        width = std::max(width, box->GetLeft() + box->GetTotalWidth());
        height = std::max(height, box->GetTop() + box->GetTotalHeight());
    }
    mDocumentWidth = width;
    mDocumentHeight = height;
}
