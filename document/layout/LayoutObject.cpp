#include "document/layout/LayoutObject.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutCompact.h"
#include "document/layout/LayoutDepth.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutInline.h"
#include "document/layout/LayoutListItem.h"
#include "document/layout/LayoutMarker.h"
#include "document/layout/LayoutRunIn.h"
#include "document/layout/LayoutTable.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/TreeDocument.h"

#include <algorithm>

LayoutDocument::~LayoutDocument() = default;

LayoutDocument* LayoutDocument::Of(Node* node) {
    TreeDocument* document = node ? node->GetDocument() : nullptr;
    return document ? document->GetLayoutDocument() : nullptr;
}

LayoutObject::LayoutObject(Node* node) : mNode(node) {}
LayoutObject::~LayoutObject() = default;

NodeLayoutBox* LayoutObject::Make(Node* node, LayoutBoxKind kind) {
    switch (kind) {
        case LayoutBoxKind::kBlock: return new LayoutBlock(node);
        case LayoutBoxKind::kRunIn: return new LayoutRunIn(node);
        case LayoutBoxKind::kMarker: return new LayoutMarker(node);
        case LayoutBoxKind::kCompact: return new LayoutCompact(node);
        case LayoutBoxKind::kTableRowGroup: return new LayoutTableRowGroup(node);
        case LayoutBoxKind::kTableRow: return new LayoutTableRow(node);
        case LayoutBoxKind::kTable: return new LayoutTable(node);
        case LayoutBoxKind::kTableColumn: return new LayoutTableColumn(node);
        case LayoutBoxKind::kTableCell: return new LayoutTableCell(node);
        case LayoutBoxKind::kInline: return new LayoutInline(node);
        case LayoutBoxKind::kTableCaption: return new LayoutTableCaption(node);
        case LayoutBoxKind::kListItem: return new LayoutListItem(node);
        case LayoutBoxKind::kPlain: break;
    }
    return new LayoutObject(node);
}

LayoutObject* LayoutObject::Of(Node* node) {
    // Every box of a tree comes from the one maker, so a box is either ours or none at all
    // (tests of the tree alone install boxes of their own).
    NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    return box ? box->AsLayoutObject() : nullptr;
}

void LayoutObject::SetPositionKind(int kind) {
    if (IsPositioned() && kind != kPositionAbsolute && kind != kPositionFixed) Node::ForgetWalkAnswers();
    mPosition = uint8_t(kind);
}

void LayoutObject::StartTag() { mNode->RemoveEmptyTextNodes(true); }
void LayoutObject::EndTag() { mNode->RemoveEmptyTextNodes(false); }

namespace {

void ForgetFloat(Node* node) {
    if (LayoutDocument* document = LayoutDocument::Of(node)) document->GetFloatRegistry().RemoveFloatNode(node);
}

}  // namespace

void LayoutObject::SetLayouted(bool layouted) {
    SetFlag(kLayouted, layouted);
    if (layouted) return;
    // Every box from here up to the layout root loses its bit, also above a box that had lost
    // it already; the root is the page's top or the nearest absolutely or fixedly positioned
    // box, where the layout is scheduled. A loop, not the recursion through the parents: the
    // tree may be deeper than the stack.
    Node* node = mNode;
    while (true) {
        LayoutObject* box = Of(node);
        if (box) {
            box->SetFlag(kLayouted, false);
            if (box->IsFloating()) ForgetFloat(node);
        }
        Node* parent = node->GetParent();
        if (!parent || (box && box->IsPositioned())) {
            if (LayoutDocument* document = LayoutDocument::Of(node)) document->ScheduleLayout(parent ? node : nullptr);
            return;
        }
        node = parent;
    }
}

void LayoutObject::ClearSubtreeLayout(uint32_t descendantFlags) {
    mNode->SetFlag(Node::kFlagLayoutMark | Node::kFlagIntrinsicWidthsValid, false);
    NodeIterator walk(mNode, nullptr);
    for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
        n->SetFlag(descendantFlags, false);
        LayoutObject* box = Of(n);
        if (!box) continue;
        box->SetFlag(kLayouted, false);
        if (box->IsFloating()) ForgetFloat(n);
    }
}

void LayoutObject::SetLayoutedChilds(bool value, bool alsoSelf) {
    if (!value) ClearSubtreeLayout(Node::kFlagLayoutMark | Node::kFlagIntrinsicWidthsValid);
    SetFlag(kLayouted, value);
    if (!value && IsFloating()) ForgetFloat(mNode);
    if (alsoSelf) SetLayouted(value);
}

void LayoutObject::SetLayoutedChildsForNewWidth() {
    ClearSubtreeLayout(Node::kFlagLayoutMark);
    SetFlag(kLayouted, false);
    if (IsFloating()) ForgetFloat(mNode);
}

bool LayoutObject::AddCalcPositionWhenParentFinished(Node* node) {
    if (!mPending) mPending = std::make_unique<std::vector<Node*>>();
    if (std::find(mPending->begin(), mPending->end(), node) != mPending->end()) return false;
    mPending->push_back(node);
    return true;
}

void LayoutObject::CalcDelayedNodes() {
    if (!mPending) return;
    // The list is taken first: a waiting box may add to a new one while it lays out.
    std::unique_ptr<std::vector<Node*>> pending = std::move(mPending);
    for (Node* node : *pending) {
        if (LayoutObject* box = Of(node)) box->Layout(false);
    }
}

void LayoutObject::Layout(bool) {
    if (IsLayouted() || mNode->IsHidden() || mNode->IsReplaced()) return;
    LayoutDepth depth;
    if (!depth.Allowed()) return;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (LayoutObject* box = Of(child)) box->Layout(false);
    }
    SetFlag(kLayouted, true);
}

long LayoutObject::GetTopToBaseline(bool) { return GetTotalHeight(); }
int32_t LayoutObject::GetBottomToBaseline(bool) { return 0; }

// The context a box takes part in: the nearest inline container up the tree through inline
// boxes (a float or an inline-block inside an inline element of a block's inline content), or
// none. Any block on the way, an inline-block too, holds its own content.
TextLayoutObject* LayoutObject::GetTextLayout(short which) {
    if (which == 1 || which == 2) {
        // The first (last) context below: down through the first (last) in-flow children.
        const bool first = which == 1;
        Node* n = mNode;
        for (int depth = 0; n && depth < kMaxLayoutDepth; ++depth) {
            n = first ? n->GetFirstChildNonPosOrFloatElementNode() : n->GetLastChildNonPosOrFloatElementNode();
            if (!n) return nullptr;
            const LayoutObject* box = Of(n);
            if (n->IsInlineContainer() || (box && box->IsInline() && !box->IsBlock()) || n->IsTextNode())
                return n->GetTextLayout(0);
        }
        return nullptr;
    }
    for (Node* n = mNode->GetParent(); n; n = n->GetParent()) {
        if (n->IsInlineContainer()) return n->GetTextLayout(which);
        LayoutObject* box = LayoutObject::Of(n);
        if (box && box->IsBlock()) return nullptr;
    }
    return nullptr;
}

void LayoutObject::GetMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (mNode->IsHidden()) return;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling())
        child->GetMinMaxWidth(*minimum, *maximum, flag);
}

int32_t LayoutObject::GetTotalWidth() const {
    return GetMarginLeft() + GetBorderLeft() + GetPaddingLeft() + ContentWidth() + GetPaddingRight() +
           GetBorderRight() + GetMarginRight();
}

int32_t LayoutObject::GetTotalHeight() const {
    return GetMarginTop() + GetBorderTop() + GetPaddingTop() + ContentHeight() + GetPaddingBottom() +
           GetBorderBottom() + GetMarginBottom();
}

int32_t LayoutObject::GetLeftRightMarginBorderPadding() const {
    return GetMarginLeft() + GetBorderLeft() + GetPaddingLeft() + GetPaddingRight() + GetBorderRight() +
           GetMarginRight();
}

int32_t LayoutObject::GetTopBottomMarginBorderPadding() const {
    return GetMarginTop() + GetBorderTop() + GetPaddingTop() + GetPaddingBottom() + GetBorderBottom() +
           GetMarginBottom();
}

int32_t LayoutObject::GetVerticalOffset(bool withRelative) { return ComputeOffset(true, withRelative); }
int32_t LayoutObject::GetHorizontalOffset(bool withRelative) { return ComputeOffset(false, withRelative); }

int32_t LayoutObject::ComputeOffset(bool vertical, bool withRelative) {
    // The sum over the chain of reference boxes, walked in a loop (the chain is as long as the
    // tree is deep). A reference box that knows its own offset ends the walk.
    int32_t sum = 0;
    LayoutObject* box = this;
    while (true) {
        if (withRelative) sum += vertical ? box->mRelativeVertical - box->mBaselineOffset : box->mRelativeHorizontal;
        if (box->mPosition == kPositionFixed) return sum;
        Node* node = box->mNode;
        Node* parent = node->GetParent();
        Node* reference = parent;
        if (parent && box->mPosition != kPositionStatic) {
            reference = node->GetContainingBlock(nullptr);
            if (reference == node) reference = parent;
        }
        if (!reference) break;
        LayoutObject* referenceBox = Of(reference);
        if (!referenceBox) return sum;
        sum -= vertical ? referenceBox->GetVerticalScrollOffset() : referenceBox->GetHorizontalScrollOffset();
        if (LayoutBlock* block = referenceBox->AsBlock()) {
            int32_t known = 0;
            if (block->KnownOffset(vertical, withRelative, known)) return sum + known;
        }
        box = referenceBox;
    }
    if (withRelative) {
        if (LayoutDocument* document = LayoutDocument::Of(box->mNode)) {
            int32_t h = 0;
            int32_t v = 0;
            document->GetScrollPosition(h, v);
            sum -= vertical ? v : h;
        }
    }
    return sum;
}
