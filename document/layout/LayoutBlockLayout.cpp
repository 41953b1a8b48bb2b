// LayoutBlock::Layout: the block formatting pass.
//
// A box is placed before its children are laid out, and the children place themselves from
// their parent's position. When the parent later learns that it must move (its collapsed top
// margin grew through its first child, clearance), it moves its finished subtree at once
// (MoveNodeBy) instead of laying it out again.
//
// Positions are of the margin box. Vertical margins collapse through the four running maxima
// of each box: the border-box top of a block is the previous in-flow sibling's border-box
// bottom plus the collapsed value of the maxima both fed (the sibling's bottom ones, this
// box's top ones, and all four of every block between them that its margins collapse
// through). A first child whose top margin joins its parent's sits at the parent's content
// top and hands its maxima up; the parent then places itself with them.
//
// Inline content goes to the inline containers' formatting contexts, which the children add
// themselves to while they are laid out; an inline-block is laid out as a block where its line
// has got to, then added to that line as one piece, which moves it to its place.

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutBlockPass.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDepth.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutNodes.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <algorithm>

using namespace LayoutNodes;

namespace {

// Whether a node takes part in the flow as a child for the children pass.
bool IsFlowNode(Node* node) {
    const NodeType type = node->GetNodeType();
    return type == kNodeTypeElement || type == kNodeTypeText || type == kNodeTypeCDATA;
}

// A box that grows to hold the floats inside it.
bool EnclosesFloats(Node* node) {
    const LayoutObject* box = LayoutObject::Of(node);
    return box && (box->IsTableCell() || box->IsTableCaption() || node->IsPositioned() || box->IsFloating() ||
                   node->IsInlineBlock() || ClipsOverflow(node));
}

// Whether a sibling puts nothing where floats go: an absolutely or fixedly positioned box, a
// hidden one, or an inline container of white space, comments and such boxes.
bool LeavesNoBox(Node* node) {
    if (node->IsPositioned() || Node::IsHidden(node, true)) return true;
    if (!node->IsInlineContainer()) return false;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetNodeType() == kNodeTypeComment || child->IsPositioned() || Node::IsHidden(child, true)) continue;
        if (child->IsTextNode() && static_cast<NodeText*>(child)->ContainsOnlyWhiteSpace()) continue;
        return false;
    }
    return true;
}

// The float a float may not start above: the nearest previous element sibling that puts a box
// where floats go, when that one floats (so a run of floats, with white space or positioned
// boxes between them, does not look back over the whole run each).
const LayoutObject* PreviousFloat(Node* node) {
    for (Node* n = node->GetPrevNodeElement(); n; n = n->GetPrevNodeElement()) {
        if (LeavesNoBox(n)) continue;
        const LayoutObject* box = LayoutObject::Of(n);
        return box && box->IsFloating() ? box : nullptr;
    }
    return nullptr;
}

// An inline container that holds nothing but white-space text.
bool IsWhiteSpaceOnly(Node* container) {
    for (Node* child = container->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->IsTextNode() || !static_cast<NodeText*>(child)->ContainsOnlyWhiteSpace()) return false;
    }
    return true;
}

// Marks a layout run for the float registry while a box lays out (runs nest).
class FloatRun {
public:
    explicit FloatRun(LayoutDocument* document) : mFloats(document ? &document->GetFloatRegistry() : nullptr) {
        if (mFloats) mFloats->BeginLayoutRun();
    }
    ~FloatRun() {
        if (mFloats) mFloats->EndLayoutRun();
    }
    FloatRun(const FloatRun&) = delete;
    FloatRun& operator=(const FloatRun&) = delete;

private:
    FloatRegistry* mFloats;
};

// An inline-block or inline table the style pass made for a div or table: a space follows it in the
// line unless all its in-flow content is white space.
bool AddsSpaceAfter(Node* node) {
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    const bool madeForDiv =
        node->GetTag() == kTagDiv && node->IsInlineBlock() && style && style->GetDisplay() == kCSSValueInline;
    // Only a table element made inline takes the space; a box styled inline-table stands in
    // its line as any other inline box does.
    const bool madeForTable =
        node->GetTag() == kTagTable && node->IsInlineTable() && style && style->GetDisplay() == kCSSValueInline;
    if (!madeForDiv && !madeForTable) return false;
    bool inFlow = false;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        const LayoutObject* box = LayoutObject::Of(child);
        if (!box || child->IsPositioned() || box->IsFloating() || Node::IsHidden(child, true)) continue;
        inFlow = true;
        const bool white = child->IsTextNode() ? static_cast<NodeText*>(child)->ContainsOnlyWhiteSpace()
                                               : child->IsInlineContainer() && IsWhiteSpaceOnly(child);
        if (!white) return true;
    }
    return !inFlow;
}

// The inline formatting context of a box whose in-flow content is all inline (one inline
// container), or null.
TextLayoutObject* InlineContentOf(Node* node) {
    if (node->IsInlineContainer()) return node->GetTextLayout(0);
    Node* container = nullptr;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->IsElement() || LeavesNoBox(child)) continue;
        const LayoutObject* box = LayoutObject::Of(child);
        if (box && box->IsFloating()) continue;
        if (!child->IsInlineContainer() || container) return nullptr;
        container = child;
    }
    return container ? container->GetTextLayout(0) : nullptr;
}

}  // namespace

// ---- The pass ----

long LayoutBlock::GetTopToBaseline(bool first) {
    int32_t y = 0;
    if (LineBaseline(first, y)) return y - GetContentTop();
    return mNode->GetFirstChildNonPosOrFloatElementNode() ? GetTotalHeight() : 0;
}

int32_t LayoutBlock::GetBottomToBaseline(bool first) {
    int32_t y = 0;
    return LineBaseline(first, y) ? GetBottom() - y : 0;
}

bool LayoutBlock::LineBaseline(bool first, int32_t& y) {
    TextLayoutObject* text = GetTextLayout(first ? 1 : 2);
    if (!text || text->GetLineCount() < 1) return false;
    const int32_t line = first ? 0 : text->GetLineCount() - 1;
    y = text->GetYPos(line) + text->GetTopToBaseline(line);
    return true;
}

bool LayoutBlock::AlignBoxToBaseline(Node* box, Node* reference, bool first, int32_t& extra) {
    LayoutObject* boxBox = Of(box);
    if (!boxBox) return false;
    LayoutObject* referenceBox = Of(reference);
    if (!referenceBox) {
        if (!HasFixedHeight()) SetContentHeight(std::max(ContentHeight(), boxBox->ContentHeight()));
        return false;
    }
    // Both baselines from their boxes' content tops.
    const int32_t own = int32_t(box->GetTopToBaseline(first));
    if (own == 0) return true;
    const int32_t d =
        referenceBox->GetContentTop() + int32_t(reference->GetTopToBaseline(first)) - (boxBox->GetContentTop() + own);
    if (d < 0 && referenceBox->ContentHeight() == 0) {
        referenceBox->SetContentHeight(boxBox->ContentHeight());
    } else if (d != 0) {
        boxBox->MoveNodeBy(0, d);
        extra = std::max(extra, boxBox->GetBottom() - GetContentBottom());
    }
    return true;
}

bool LayoutBlock::IsRootElement() const {
    Node* parent = mNode->GetParent();
    if (mNode->GetTag() == kTagBody && parent) {
        return parent->GetNodeType() == kNodeTypeFragment ||
               (parent->IsElement() && parent->GetTag() == kTagHtml && !parent->GetParent());
    }
    if (parent) return false;
    if (mNode->GetTag() == kTagHtml) {
        for (Node* c = mNode->GetFirstChild(); c; c = c->GetNextSibling())
            if (c->IsElement() && c->GetTag() == kTagBody) return false;
    }
    return true;
}

void LayoutBlock::Layout(bool childrenOnly) {
    if (IsLayouted() || mNode->IsHidden()) return;
    LayoutDepth depth;
    if (!depth.Allowed()) return;

    Pass pass;
    pass.clipsOverflow = ClipsOverflow(mNode);
    pass.positioned = IsPositioned();
    pass.floating = IsFloating();
    // An inline-block: a block inside a line, placed by its inline formatting context.
    pass.inlineBlock = IsInline() && !pass.floating && !pass.positioned;
    mNode->ResetLayout();
    pass.document = LayoutDocument::Of(mNode);
    const FloatRun run(pass.document);

    int32_t topMarginBefore = 0;
    if (!childrenOnly) {
        CalcOwnGeometry(pass);
        FindPreviousInFlow(pass);
        ChooseMarginCollapsing(pass);
        TakePreviousSiblingMargins(pass);
        // A box that waits for its containing block's height is laid out again when that
        // block has finished.
        if (PlaceBox(pass)) return;
        topMarginBefore = GetCollapsedTopMargin();
    }

    // An inline container's children add themselves to its formatting context as they are
    // laid out; the context fills lines as the content comes in.
    TextLayoutObject* text = mNode->IsInlineContainer() ? GetTextLayout(0) : nullptr;
    LayoutChildren(pass, text);
    if (childrenOnly) {
        FinishLayout(text);
        return;
    }
    FindMarginChildren(pass);
    ShrinkToFit(pass, text);
    const int32_t contentTop = GetContentTop();
    CalcAutoHeight(pass, text, contentTop);
    if (const int32_t extra = AlignMarkers(); extra > 0 && !HasFixedHeight()) SetContentHeight(ContentHeight() + extra);
    EncloseFloats(pass, contentTop);
    MoveAnchoredBox(pass);
    CollapseMarginsWithChildren(pass, topMarginBefore);
    if (pass.compact) PlaceCompact(pass.compact);
    if (pass.floating && mNode->GetParent()) PositionFloat(pass, false);
    if (pass.inlineBlock) JoinInlineContext();
    FinishLayout(text);
}

void LayoutBlock::CalcOwnGeometry(Pass& pass) {
    pass.cb = mNode->GetContainingBlock(nullptr);
    if (pass.cb == mNode) {
        int32_t viewWidth = 0;
        int32_t viewHeight = 0;
        if (pass.document) pass.document->GetViewSize(viewWidth, viewHeight);
        pass.cbRight = pass.cbWidth = std::max(0, viewWidth);
        pass.cbHeight = std::max(0, viewHeight);
    } else if (const LayoutObject* cbBox = Of(pass.cb)) {
        pass.cbLeft = cbBox->GetContentLeft();
        pass.cbTop = cbBox->GetContentTop();
        pass.cbWidth = cbBox->ContentWidth();
        pass.cbRight = pass.cbLeft + pass.cbWidth;
        pass.cbHeight = cbBox->HasFixedHeight() ? cbBox->ContentHeight() : 0;
    }
    // A compact box in a block's margin is as wide as it was given there.
    if (IsCompact() && GetCompactWidth() > 0) {
        pass.cbRight = pass.cbLeft + GetCompactWidth();
        pass.cbWidth = GetCompactWidth();
    }
    if (pass.positioned) PositionedContainingBlock(pass);
    CalcBorderPadding(pass.cbWidth);
    CalcMinMaxWidthHeight(pass.cb, pass.cbWidth, pass.cbHeight, pass.size, IsCompact() && GetCompactWidth() > 0);
    SetFlag(kFixedWidth, pass.size.width >= 0);
    SetContentWidth(std::max(0, pass.size.width));
    SetFlag(kFixedHeight, pass.size.height >= 0);
    SetContentHeight(std::max(0, pass.size.height));
    const LayoutObject* cbBox = Of(pass.cb);
    CalcRelativePosition(pass.cbWidth, cbBox && cbBox->HasFixedHeight() ? pass.cbHeight : 0);
    CalcMargins(pass.cbWidth, pass.cbHeight);
    ResetMarginMaxima();
    FeedBottomMargin(GetMarginBottom());
    FeedTopMargin(GetMarginTop());
}

void LayoutBlock::ChooseMarginCollapsing(Pass& pass) {
    pass.bottomWithLast = !HasFixedHeight();
    if (const LayoutObject* box = Of(pass.cb);
        !box || pass.cb == mNode || !pass.cb->GetParent() || pass.cb->IsPositioned() || box->IsFloating() ||
        box->IsTableCell() || box->IsInline() || pass.clipsOverflow || box->GetBorderTop() || box->GetPaddingTop() ||
        ClipsOverflow(pass.cb) || pass.cb->IsInlineContainer())
        pass.collapseContainingBlock = false;
    if (pass.floating || pass.positioned || pass.inlineBlock) {
        pass.collapsePrevious = pass.topWithFirst = pass.bottomWithLast = false;
        pass.collapseContainingBlock = false;
    } else {
        // Empty blocks before this one with nothing solid before them still hand their
        // margins on.
        const LayoutObject* previousBox = Of(pass.previous);
        if (previousBox ? previousBox->IsInline() && !pass.previous->IsInlineContainer() : !Of(pass.empty))
            pass.collapsePrevious = false;
        if (mNode->IsInlineContainer() || pass.clipsOverflow) {
            pass.topWithFirst = pass.bottomWithLast = false;
        } else {
            pass.topWithFirst = !GetBorderTop() && !GetPaddingTop();
            if (GetBorderBottom() || GetPaddingBottom()) pass.bottomWithLast = false;
        }
    }
    mNode->SetFlag(Node::kFlagCollapseWithParentMargin, pass.collapseContainingBlock);
}

void LayoutBlock::TakePreviousSiblingMargins(Pass& pass) {
    if (!pass.collapsePrevious) return;
    for (Node* sibling : {pass.previous, pass.compact, pass.empty}) {
        if (const LayoutObject* box = Of(sibling)) {
            SetMarginTopMaxPositive(box->GetMarginBottomMaxPositive());
            SetMarginTopMaxNegative(box->GetMarginBottomMaxNegative());
        }
    }
}

bool LayoutBlock::PlaceBox(Pass& pass) {
    if (pass.positioned) return CalcPositioned(pass);
    if (pass.floating) {
        CalcFloat(pass);
        return false;
    }
    if (pass.inlineBlock) {
        CalcInlineBlock(pass);
        return false;
    }
    CalcBlock(pass, pass.cbLeft, pass.cbRight, pass.cbWidth);
    if (OverlapsFloats(mNode) || !mNode->GetParent()) return false;
    int32_t left = pass.cbLeft;
    int32_t right = pass.cbRight;
    if (!GetFloatBorders(GetTop(), pass.cbLeft, pass.cbRight, left, right)) return false;
    // Beside floats: the box takes the band they leave.
    const int32_t bandWidth = std::max(0, right - left);
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    const CSS2Unit* width = style ? style->GetWidth() : nullptr;
    if (!width || width->unit == kCSSUnitPercent) {
        const int32_t narrowing = pass.cbWidth - bandWidth;
        CalcMinMaxWidthHeight(pass.cb, bandWidth, pass.cbHeight, pass.size, false);
        SetFlag(kFixedWidth, pass.size.width >= 0);
        SetContentWidth(pass.size.width >= 0 ? pass.size.width : std::max(0, ContentWidth() - narrowing));
    }
    const LayoutObject* cbBox = Of(pass.cb);
    CalcRelativePosition(bandWidth, cbBox && cbBox->HasFixedHeight() ? pass.cbHeight : 0);
    CalcMargins(bandWidth, pass.cbHeight);
    CalcBlock(pass, left, right, bandWidth);
    return false;
}

void LayoutBlock::LayoutChildren(Pass& pass, TextLayoutObject* text) {
    pass.firstChild = pass.lastChild = nullptr;
    if (text) {
        text->ResetLayout();
        text->StartInlineNodes(mNode);
        // The first line stands on the baseline of an outside marker before it.
        Node* before = mNode->GetPrevSibling();
        text->SetMarkerBaseline(
            before && before->HasFlag(Node::kFlagOutsideListMarker) ? int32_t(before->GetTopToBaseline(true)) : 0);
    }
    if (mNode->IsReplaced()) return;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (Node::IsHidden(child, true)) continue;
        LayoutObject* box = Of(child);
        if (!box) continue;
        if (child->IsPositioned() || box->IsFloating() || child->HasFlag(Node::kFlagOutsideListMarker)) {
            box->Layout(false);
            continue;
        }
        if (!IsFlowNode(child)) continue;
        box->Layout(false);
        if (!child->IsInlineContainer() || box->ContentHeight() > 0) {
            pass.lastChild = child;
            if (!pass.firstChild) pass.firstChild = child;
        }
    }
}

void LayoutBlock::FinishLayout(TextLayoutObject* text) {
    if (text) text->FinishInlineNodes(mNode);
    mCollapsing = -2;
    SetFlag(kLayouted, true);
    CalcDelayedNodes();
    if (!IsRootElement()) InitScrollbars();
    mCollapsing = int8_t(IsCollapsingBlock(mNode));
    // A replaced element's data starts once its box is laid out.
    if (mNode->IsReplaced()) mNode->InitData();
}

void LayoutBlock::FindMarginChildren(Pass& pass) {
    // The first child whose margins join this box's top: past the leading children they
    // collapse through, which hand theirs on to it.
    Node* first = pass.firstChild;
    while (first && IsCollapsingBlock(first) != 0 && first != pass.lastChild) {
        Node* next = first->GetNextNonPosOrFloatElementNode(true);
        if (!next) break;
        first = next;
    }
    if (first && !first->CanCollapseWithParentMargin()) pass.topWithFirst = false;
    pass.firstForMargins = first;
    // The last child that is not collapsed through.
    Node* lastSolid = pass.lastChild;
    while (lastSolid && lastSolid != pass.firstChild && IsCollapsingBlock(lastSolid) != 0) {
        Node* before = lastSolid->GetPrevNonPosOrFloatElementNode(true);
        if (!before) break;
        lastSolid = before;
    }
    if (lastSolid && IsCollapsingBlock(lastSolid) != 0) lastSolid = nullptr;
    pass.lastSolid = lastSolid;
}

void LayoutBlock::ShrinkToFit(Pass& pass, TextLayoutObject* text) {
    if (HasFixedWidth()) return;
    int32_t needed = std::max(0, GetMinContentWidth(false, true));
    if (pass.size.maxWidth >= 0)
        needed = std::min(needed, pass.size.maxWidth);
    else if (pass.size.minWidth >= 0)
        needed = std::max(needed, pass.size.minWidth);
    SetFlag(kFixedWidth, true);
    if (needed != ContentWidth() || (pass.positioned && needed == 0)) {
        const int32_t savedLeft = GetLeft();
        SetContentWidth(needed);
        SetLayoutedChilds(false, false);
        LayoutChildren(pass, text);
        SetLeft(savedLeft);
    }
}

void LayoutBlock::CalcAutoHeight(const Pass& pass, TextLayoutObject* text, int32_t contentTop) {
    if (HasFixedHeight()) return;
    int32_t height = 0;
    if (text) {
        height = text->GetContentHeight(true);
    } else if (const LayoutObject* last = Of(pass.lastSolid)) {
        const int32_t bottom = pass.bottomWithLast
                                   ? BorderBottom(last)
                                   : BorderBottom(last) + std::max(0, Collapsed(last->GetMarginBottomMaxPositive(),
                                                                                last->GetMarginBottomMaxNegative()));
        height = bottom - contentTop;
    }
    // Children at the end that margins collapse through: when those margins stay inside
    // this box, the one margin they make with the last solid child's counts in its height.
    if (!text && !pass.bottomWithLast && (pass.lastSolid || !pass.topWithFirst))
        if (const LayoutObject* last = Of(pass.lastChild); last && pass.lastChild != pass.lastSolid) {
            const int32_t top = pass.lastSolid ? BorderBottom(Of(pass.lastSolid)) : contentTop;
            const int32_t margin = Collapsed(last->GetMarginBottomMaxPositive(), last->GetMarginBottomMaxNegative());
            height = std::max(height, top + margin - contentTop);
        }
    if (pass.size.maxHeight >= 0 && height > pass.size.maxHeight) {
        height = pass.size.maxHeight;
        SetFlag(kFixedHeight, true);
    } else if (pass.size.minHeight >= 0 && height < pass.size.minHeight) {
        height = pass.size.minHeight;
        SetFlag(kFixedHeight, true);
    }
    SetContentHeight(std::max(0, height));
}

void LayoutBlock::EncloseFloats(Pass& pass, int32_t contentTop) {
    if (!pass.document || !mNode->HasFlag(Node::kFlagHasFloats) || !EnclosesFloats(mNode)) return;
    const int32_t bottom = pass.document->GetFloatRegistry().Clearance(GetContentBottom(), mNode, pass.floating, true);
    if (bottom > GetContentBottom()) SetContentHeight(bottom - contentTop);
    pass.bottomWithLast = false;
}

void LayoutBlock::MoveAnchoredBox(const Pass& pass) {
    if (!pass.rightAnchored && !pass.bottomAnchored) return;
    int32_t dx = 0;
    int32_t dy = 0;
    if (pass.rightAnchored) dx = pass.cbRight - pass.right - GetTotalWidth() - GetLeft();
    if (pass.bottomAnchored) dy = pass.cbTop + pass.cbHeight - pass.bottom - GetTotalHeight() - GetTop();
    MoveNodeBy(dx, dy);
}

void LayoutBlock::CollapseMarginsWithChildren(Pass& pass, int32_t topMarginBefore) {
    if (pass.topWithFirst) {
        if (const LayoutObject* first = Of(pass.firstForMargins)) {
            SetMarginTopMaxPositive(first->GetMarginTopMaxPositive());
            SetMarginTopMaxNegative(first->GetMarginTopMaxNegative());
        }
    }
    if (pass.bottomWithLast && !HasFixedHeight()) {
        for (Node* child = pass.lastSolid ? pass.lastSolid : pass.firstChild; child;
             child = child->GetNextNonPosOrFloatElementNode(true)) {
            if (const LayoutObject* box = Of(child)) {
                SetMarginBottomMaxPositive(box->GetMarginBottomMaxPositive());
                SetMarginBottomMaxNegative(box->GetMarginBottomMaxNegative());
            }
            if (child == pass.lastChild) break;
        }
    }
    // A box its margins collapse through: top and bottom margins are one.
    const bool inFlowBlock = !pass.floating && !pass.positioned && !pass.inlineBlock;
    const bool collapsesThrough = inFlowBlock && mNode->GetParent() && IsCollapsingBlock(mNode) != 0;
    if (collapsesThrough) {
        SetMarginTopMaxPositive(GetMarginBottomMaxPositive());
        SetMarginTopMaxNegative(GetMarginBottomMaxNegative());
        SetMarginBottomMaxPositive(GetMarginTopMaxPositive());
        SetMarginBottomMaxNegative(GetMarginTopMaxNegative());
    }
    if (inFlowBlock && mNode->GetParent() && GetCollapsedTopMargin() != topMarginBefore) {
        // The collapsed top margin changed through the children: place the box again.
        MoveNodeBy(0, BlockBorderTop(pass) - GetMarginTop() - GetTop());
    }
}

void LayoutBlock::FindPreviousInFlow(Pass& pass) {
    // A float right after a float starts no higher than that one, which already stands below
    // the flow before both: a run of floats does not look back over the whole run each.
    if (!mNode->GetParent() || (IsFloating() && PreviousFloat(mNode))) return;
    LayoutDocument* document = LayoutDocument::Of(mNode);
    Node* previous = document ? document->GetFloatRegistry().PreviousInFlow(mNode, true)
                              : mNode->GetPrevNonPosOrFloatElementNode(true);
    if (const LayoutObject* box = Of(previous); box && box->IsCompact() && CompactFits(previous)) {
        // In the margin, beside this block: the block starts where the compact box did.
        pass.compact = previous;
        previous = document ? document->GetFloatRegistry().PreviousInFlow(previous, true)
                            : previous->GetPrevNonPosOrFloatElementNode(true);
    }
    FloatRegistry* floats = document ? &document->GetFloatRegistry() : nullptr;
    while (previous && IsCollapsingBlock(previous) != 0) {
        const LayoutObject* box = Of(previous);
        if (!box || !box->IsBlock() || box->IsInline()) break;
        if (!pass.empty) pass.empty = previous;
        // An empty block laid out before this one in the run has walked the rest already.
        Node* known = nullptr;
        if (floats && floats->RecallFlowBefore(previous, known)) {
            previous = known;
            break;
        }
        previous = previous->GetPrevNonPosOrFloatElementNode(true);
    }
    pass.previous = previous;
    // After a compact box the walk started elsewhere: not an answer for the boxes after this one.
    if (floats) floats->RememberFlowBefore(mNode, previous, !pass.compact);
}

// ---- Compact boxes ----

bool LayoutBlock::CompactFits(Node* compact) {
    LayoutObject* box = Of(compact);
    if (!box || IsCompact() || !box->IsLayouted()) return false;
    // A marker aligned on the start side takes that margin.
    const bool ltr = mNode->HasFlag(Node::kFlagLeftToRight);
    Node* end = ltr ? mNode->GetFirstChild() : mNode->GetLastChild();
    if (end && end->HasFlag(Node::kFlagOutsideListMarker) &&
        end->HasFlag(ltr ? Node::kFlagBeforeContentBox : Node::kFlagAfterContentBox))
        return false;
    const int32_t margin = ltr ? GetMarginLeft() : GetMarginRight();
    if (margin <= 0) return false;
    const TextLayoutObject* text = InlineContentOf(compact);
    if (!text || text->GetLineCount() != 1) return false;
    const int32_t needed = box->GetMinContentWidth(true, true) + box->GetPaddingLeft() + box->GetPaddingRight() +
                           box->GetBorderLeft() + box->GetBorderRight() +
                           (ltr ? box->GetMarginLeft() : box->GetMarginRight());
    if (needed > margin) return false;
    if (box->ContentWidth() > box->GetMinContentWidth(true, true)) {
        // As narrow as its line: laid out again at that width, which it keeps.
        box->SetCompactWidth(needed);
        box->SetLayoutedChilds(false, false);
        box->Layout(false);
    }
    return true;
}

void LayoutBlock::PlaceCompact(Node* compact) {
    LayoutObject* box = Of(compact);
    if (!box) return;
    const bool ltr = mNode->HasFlag(Node::kFlagLeftToRight);
    const int32_t left = ltr ? GetLeft() : GetRight() - box->GetTotalWidth();
    box->MoveNodeBy(left - box->GetLeft(), GetTop() - box->GetTop());
    // On this block's first baseline.
    int32_t extra = 0;
    AlignBoxToBaseline(compact, mNode, true, extra);
}

int32_t LayoutBlock::AlignMarkers() {
    int32_t extra = 0;
    Node* first = mNode->GetFirstChild();
    if (first && first->HasFlag(Node::kFlagOutsideListMarker) && first->HasFlag(Node::kFlagBeforeContentBox))
        AlignBoxToBaseline(first, first->GetNextNonPosOrFloatElementNode(true), true, extra);
    Node* last = mNode->GetLastChild();
    if (last && last != first && last->HasFlag(Node::kFlagOutsideListMarker) &&
        last->HasFlag(Node::kFlagAfterContentBox))
        AlignBoxToBaseline(last, last->GetPrevNonPosOrFloatElementNode(true), false, extra);
    return extra;
}

void LayoutBlock::JoinInlineContext() {
    // Into the line as one atomic piece; the line moves the box and its subtree to its place
    // when it closes.
    if (TextLayoutObject* context = GetTextLayout(0)) {
        context->StartInlineNode(mNode);
        context->AddNode(mNode);
        if (AddsSpaceAfter(mNode)) context->AddSpaceNode(mNode);
        context->FinishInlineNode(mNode);
    }
}

// ---- Placement ----

int32_t LayoutBlock::BlockBorderTop(Pass& pass) {
    if (pass.cb == mNode || !pass.cb) return GetMarginTop();
    const LayoutObject* previous = Of(pass.previous);
    const int32_t base = previous ? BorderBottom(previous) : pass.cbTop;
    int32_t y = base;
    // A first child whose margins join its parent's sits at the parent's content top; the
    // parent places itself with them.
    if (previous || !pass.collapseContainingBlock) y += GetCollapsedTopMargin();
    const int32_t cleared = CalcClearance(base, pass.cb, pass.previous);
    if (cleared > base) {
        // Past floats: the margins above no longer collapse with this box's.
        y = cleared;
        pass.collapsePrevious = false;
        pass.collapseContainingBlock = false;
        mNode->SetFlag(Node::kFlagCollapseWithParentMargin, false);
    }
    mNode->SetFlag(Node::kFlagCollapseWithPrevMargin, pass.collapsePrevious);
    return y;
}

void LayoutBlock::CalcBlock(Pass& pass, int32_t cbLeft, int32_t, int32_t cbWidth) {
    const int32_t edges = GetBorderLeft() + GetPaddingLeft() + GetPaddingRight() + GetBorderRight();
    const bool leftDefinite = IsMarginDefinite(kDefiniteLeft);
    const bool rightDefinite = IsMarginDefinite(kDefiniteRight);
    // Over-constrained, the margin at the end of the containing block's direction gives way.
    const bool ltr = (pass.cb ? pass.cb : mNode)->HasFlag(Node::kFlagLeftToRight);
    // The free space to the auto margins; over-constrained, the end margin takes it.
    const auto distribute = [&](bool overConstrained) {
        const int32_t free = cbWidth - ContentWidth() - edges;
        if (overConstrained || (leftDefinite && rightDefinite)) {
            if (ltr)
                SetMarginRight(free - GetMarginLeft());
            else
                SetMarginLeft(free - GetMarginRight());
        } else if (!leftDefinite && !rightDefinite) {
            SetMarginLeft(free / 2);
            SetMarginRight(free - free / 2);
        } else if (leftDefinite) {
            SetMarginRight(free - GetMarginLeft());
        } else {
            SetMarginLeft(free - GetMarginRight());
        }
    };
    if (!HasFixedWidth()) {
        if (mNode->GetTag() != kTagLegend) SetFlag(kFixedWidth, true);
        int32_t width = cbWidth - GetMarginLeft() - edges - GetMarginRight();
        if (pass.size.maxWidth >= 0 && width > pass.size.maxWidth)
            width = pass.size.maxWidth;
        else if (pass.size.minWidth >= 0 && width < pass.size.minWidth)
            width = pass.size.minWidth;
        SetContentWidth(std::max(0, width));
        if (leftDefinite && rightDefinite) {
            // Nothing more: the width took what the margins left.
        } else if (pass.size.minWidth < 0 && pass.size.maxWidth < 1) {
            // Auto margins of an auto width stay 0.
        } else if (pass.size.minWidth > 0 && pass.size.minWidth == ContentWidth()) {
            SetMarginDefinite(kDefiniteLeft | kDefiniteRight, true);
        } else {
            distribute(false);
        }
    } else {
        distribute(ContentWidth() + edges + GetMarginLeft() + GetMarginRight() >= cbWidth);
    }
    SetLeft(cbLeft);
    SetTop(BlockBorderTop(pass) - GetMarginTop());
}

bool LayoutBlock::GetFloatBorders(int32_t y, int32_t left, int32_t right, int32_t& newLeft, int32_t& newRight) {
    newLeft = left;
    newRight = right;
    LayoutDocument* document = LayoutDocument::Of(mNode);
    if (!document) return false;
    const int32_t height = ContentHeight() + std::max(0, GetMarginTop());
    int32_t floatLeft = 0;
    int32_t floatRight = 0;
    if (!document->GetFloatRegistry().GetFloatInfo(y, mNode, floatLeft, floatRight, mNode, height)) return false;
    if (floatLeft != FloatRegistry::kNoFloat) newLeft = std::max(left, floatLeft);
    if (floatRight != FloatRegistry::kNoFloat) newRight = std::min(right, floatRight);
    return true;
}

void LayoutBlock::CalcInlineBlock(Pass& pass) {
    SetLeft(pass.cbLeft);
    int32_t top = pass.cbTop;
    Node* parent = mNode->GetParent();
    TextLayoutObject* context = GetTextLayout(0);
    if (context) {
        top = context->GetYPos(context->GetLineCount() - 1);
        if (HasFixedWidth() && !context->GetLastLine() && !mNode->IsReplaced() && !mNode->IsFormElement()) {
            // The first thing of its lines: a float just before it may stand lower than the line
            // start; the line then starts beside that float.
            Node* from = mNode->GetPrevSibling();
            if (!from && parent && parent->IsInlineContainer()) from = parent->GetPrevSibling();
            while (from &&
                   (from->GetNodeType() == kNodeTypeComment || (from->IsInlineContainer() && IsWhiteSpaceOnly(from)))) {
                from = from->GetPrevSibling();
            }
            const LayoutObject* before = Of(from);
            if (before && before->IsFloating() && before->GetContentTop() > top) {
                top = before->GetContentTop();
                context->SetYPos(top, ContentWidth());
            }
        }
    } else if (const LayoutObject* previous = Of(pass.previous)) {
        top = previous->GetBottom();
    }
    SetTop(top);
    if (!HasFixedWidth()) {
        // As wide as the line allows for now; the children pass narrows it.
        int32_t width = pass.cbWidth - GetLeftRightMarginBorderPadding();
        if (pass.size.maxWidth >= 0 && width > pass.size.maxWidth)
            width = pass.size.maxWidth;
        else if (pass.size.minWidth >= 0 && width < pass.size.minWidth)
            width = pass.size.minWidth;
        SetContentWidth(std::max(0, width));
    }
}

void LayoutBlock::CalcFloat(Pass& pass) {
    SetLeft(pass.cbLeft);
    int32_t top = pass.cbTop;
    if (const LayoutObject* previous = Of(pass.previous)) top = previous->GetBottom();
    if (const LayoutObject* element = PreviousFloat(mNode)) top = std::max(top, element->GetTop());
    SetTop(top);
    if (!HasFixedWidth()) {
        // As wide as the containing block allows for now; the children pass narrows it.
        int32_t width = pass.cbWidth - GetLeftRightMarginBorderPadding();
        if (pass.size.maxWidth >= 0 && width > pass.size.maxWidth)
            width = pass.size.maxWidth;
        else if (pass.size.minWidth >= 0 && width < pass.size.minWidth)
            width = pass.size.minWidth;
        SetContentWidth(std::max(0, width));
        return;
    }
    if (GetFloatKind() == kFloatRight) SetLeft(GetLeft() + pass.cbWidth - GetTotalWidth());
    PositionFloat(pass, true);
}

void LayoutBlock::PositionFloat(Pass& pass, bool preliminary) {
    int32_t y = GetTop();
    Node* parent = mNode->GetParent();  // none for a floated root element
    // The inline content the float stands in, also from inside inline elements.
    TextLayoutObject* context = parent ? GetTextLayout(0) : nullptr;
    if (context) {
        // Inline content: the float starts at the line being filled (the context answers in
        // document coordinates, the container's content top included).
        y = context->GetYPos(context->GetLineCount() - 1);
    } else if (const LayoutObject* element = PreviousFloat(mNode)) {
        y = std::max(y, element->GetTop());
    } else if (Node* previous = LayoutDocument::Of(mNode)
                                    ? LayoutDocument::Of(mNode)->GetFloatRegistry().PreviousInFlow(mNode, true)
                                    : mNode->GetPrevNonPosOrFloatElementNode(true)) {
        if (const LayoutObject* box = Of(previous)) {
            if (IsCollapsingBlock(previous) == 0) {
                const int32_t collapsed =
                    Collapsed(box->GetMarginBottomMaxPositive(), box->GetMarginBottomMaxNegative());
                y = box->GetBottom() + (box->GetMarginBottom() > 0 || collapsed < 0 ? 0 : collapsed);
            } else {
                y = box->GetTop() + std::min(box->GetMarginTop(), box->GetMarginBottom());
            }
        }
    }
    if (!preliminary) parent->SetHasFloats(true);
    y = CalcClearance(y, pass.cb, nullptr);
    LayoutDocument* document = LayoutDocument::Of(mNode);
    const int32_t width = GetTotalWidth();
    int32_t left = pass.cbLeft;
    int32_t right = pass.cbRight;
    if (GetFloatBorders(y, pass.cbLeft, pass.cbRight, left, right) && right - left < width && document) {
        y = document->GetFloatRegistry().Clearance(y, pass.cb, width, mNode, GetTotalHeight());
        GetFloatBorders(y, pass.cbLeft, pass.cbRight, left, right);
    }
    if (context && width > context->GetLineRemaining(context->GetLineCount() - 1) && !context->HasOnlyWhiteSpace()) {
        // No room left on the line being filled: the float goes below it, beside the next one.
        context->NewLine();
        y = std::max(y, context->GetYPos(context->GetLineCount() - 1));
        if (GetFloatBorders(y, pass.cbLeft, pass.cbRight, left, right) && right - left < width && document) {
            y = document->GetFloatRegistry().Clearance(y, pass.cb, width, mNode, 0);
            GetFloatBorders(y, pass.cbLeft, pass.cbRight, left, right);
        }
    }
    const int32_t x = GetFloatKind() == kFloatRight ? right - width : left;
    MoveNodeBy(x - GetLeft(), y - GetTop());
    if (!preliminary && document) document->GetFloatRegistry().AddFloatNode(mNode);
    if (!preliminary && context) context->AddFloatNode(mNode);
}
