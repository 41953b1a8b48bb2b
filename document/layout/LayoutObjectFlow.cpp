// What a box asks of the flow around it: moving a finished subtree, whether a block's margins
// collapse through it, clearance past floats, and the minimum content sizes.

#include "document/layout/LayoutObject.h"

#include "document/layout/LayoutBlockPass.h"
#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDepth.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutNodes.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <algorithm>
#include <vector>

using namespace LayoutNodes;

// ---- Moves and flow questions ----

namespace {

// A box that holds the floats inside it: they neither leak out nor count for boxes outside.
bool StartsFloatContext(Node* node) {
    const LayoutObject* box = LayoutObject::Of(node);
    if (!box) return false;
    return node->IsRootElement(true) || box->IsTableCell() || box->IsTableCaption() || node->IsPositioned() ||
           box->IsFloating() || node->IsInlineBlock() || ClipsOverflow(node);
}

bool ContainingBlockMoves(Node* positioned, Node* moved) {
    Node* cb = positioned->GetContainingBlock(nullptr);
    if (cb == nullptr || cb == positioned || !cb->GetParent()) return false;  // the view: it stays
    for (Node* n = cb; n != nullptr; n = n->GetParent()) {
        if (n == moved) return true;
    }
    return false;
}

}  // namespace

void LayoutObject::MoveNodeBy(int32_t dx, int32_t dy) {
    if (!dx && !dy) return;
    LayoutDocument* document = LayoutDocument::Of(mNode);
    FloatRegistry* floats = document ? &document->GetFloatRegistry() : nullptr;
    NodeIterator walk(mNode, nullptr);
    Node* n = mNode;
    while (n) {
        LayoutObject* box = Of(n);
        // A positioned descendant keeps the place its own layout gave it, unless its
        // containing block is in what moves (an absolute box in a relative block whose
        // margins collapsed after the box was placed).
        const bool moves = box && (n == mNode || !box->IsPositioned() || ContainingBlockMoves(n, mNode));
        if (!moves && box) {
            // Its offsets are auto: it goes where its place in the flow goes.
            if (LayoutBlock* block = box->AsBlock()) {
                const int32_t sx = block->FollowsStaticPosition(false) ? dx : 0;
                const int32_t sy = block->FollowsStaticPosition(true) ? dy : 0;
                block->MoveNodeBy(sx, sy);
            }
        }
        if (moves) {
            box->SetLeft(box->GetLeft() + dx);
            box->SetTop(box->GetTop() + dy);
            if (floats && box->IsFloating()) floats->UpdateFloatNode(n);
        }
        n = walk.GetNext(moves || !box ? 1 : 0, nullptr);
    }
}

int LayoutObject::IsCollapsingBlock(Node* node) {
    // A laid-out block knows its answer: asking about the boxes before a box costs no walk.
    if (LayoutObject* own = Of(node)) {
        int known = 0;
        if (const LayoutBlock* block = own->AsBlock(); block && block->KnownCollapsing(known)) return known;
    }
    // Depth-first over the in-flow descendants with a stack of our own: markup decides how
    // deep empty blocks nest. The stack is kept from call to call (asked once or more for
    // every block, it was a few allocations each); a call made from inside works above the
    // part its caller uses.
    thread_local std::vector<Node*> stack;
    struct Part {
        std::vector<Node*>& stack;
        const size_t base = stack.size();
        ~Part() { stack.resize(base); }
    } part{stack};
    std::vector<Node*>& pending = stack;
    pending.push_back(node);
    int answer = 1;
    while (pending.size() > part.base) {
        Node* n = pending.back();
        pending.pop_back();
        LayoutObject* box = Of(n);
        // A laid-out block below knows its answer: the walk stays linear in the tree.
        if (const LayoutBlock* block = box ? box->AsBlock() : nullptr; block && n != node) {
            int known = 0;
            if (block->KnownCollapsing(known)) {
                if (known == 0) return 0;
                continue;
            }
        }
        if (box && (box->ContentHeight() > 0 || box->GetBorderTop() || box->GetBorderBottom() || box->GetPaddingTop() ||
                    box->GetPaddingBottom()))
            return 0;
        // Comments, white space and hidden content take no room.
        if (n != node && (n->GetNodeType() == kNodeTypeComment || Node::IsHidden(n, true))) continue;
        // An inline container laid out without a line (an empty link or span before a block)
        // is no first or last child of its parent's margins either: the margins that join
        // the parent's pass it, so the block after it must not count them once more.
        if (n->IsInlineContainer() && box && box->IsLayouted()) continue;
        if (n->IsTextNode() || n->GetNodeType() == kNodeTypeCDATA) {
            if (static_cast<NodeText*>(n)->ContainsOnlyWhiteSpace()) continue;
            return 0;
        }
        if (box && box->IsInline() && !box->IsBlock()) {
            const int16_t tag = n->GetTag();
            if (tag != kTagScript && tag != kTagStyle && tag != kTagArea && tag != kTagMap) return 0;
        }
        if (Node* first = n->GetFirstChildNonPosOrFloatElementNode()) {
            Node* last = n->GetLastChildNonPosOrFloatElementNode();
            for (Node* c = first; c; c = c->GetNextNonPosOrFloatElementNode(true)) {
                pending.push_back(c);
                if (c == last) break;
            }
        }
        if (n == node) {
            const LayoutProperties* style = n->GetLayoutPropertiesIfAny();
            if (style && style->GetClear() != kCSSValueNone) answer = -1;
        }
    }
    return answer;
}

bool LayoutObject::OverlapsFloats(Node* node) {
    const LayoutObject* box = Of(node);
    return node->HasFlag(Node::kFlagMayOverlapFloats) && box && (box->IsBlock() || box->IsTable()) &&
           !ClipsOverflow(node);
}

int32_t LayoutObject::CalcClearance(int32_t y, Node* containingBlock, Node* previous) {
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    LayoutDocument* document = LayoutDocument::Of(mNode);
    if (!style || !document) return y;
    const int16_t clear = style->GetClear();
    const bool left = clear == kCSSValueLeft || clear == kCSSValueBoth;
    const bool right = clear == kCSSValueRight || clear == kCSSValueBoth;
    if (!left && !right) return y;
    FloatRegistry& floats = document->GetFloatRegistry();
    const int32_t result = floats.Clearance(y, containingBlock, left, right, mNode);
    // A previous sibling whose collapsed bottom margin is larger than its own bottom margin
    // hands the difference on: the floats are cleared from there too.
    if (const LayoutObject* box = Of(previous)) {
        const int32_t collapsed = Collapsed(box->GetMarginBottomMaxPositive(), box->GetMarginBottomMaxNegative());
        if (collapsed > box->GetMarginBottom()) {
            const int32_t y2 = result + (collapsed - box->GetMarginBottom());
            const int32_t again = floats.Clearance(y2, containingBlock, left, right, mNode);
            if (again > y2) return again;
        }
    }
    return result;
}

int32_t LayoutObject::GetMinContentWidth(bool noFloats, bool overflowToo) {
    if (mNode->IsHidden()) return 0;
    // Inline content needs its widest line.
    if (mNode->IsInlineContainer()) {
        TextLayoutObject* text = GetTextLayout(0);
        return text ? text->GetWidth() : 0;
    }
    LayoutDepth depth;
    if (!depth.Allowed()) return 0;
    if (ClipsOverflow(mNode)) {
        if (!overflowToo) return ContentWidth();
        overflowToo = false;
    }
    int32_t floatsWidth = 0;
    LayoutDocument* document = LayoutDocument::Of(mNode);
    if (!noFloats && document && mNode->HasFlag(Node::kFlagHasFloats)) {
        Node* base = StartsFloatContext(mNode) ? mNode : mNode->GetFloatBaseNode();
        floatsWidth = document->GetFloatRegistry().GetMaxWidthFloats(base, true, true);
    }
    int32_t result = floatsWidth;
    bool besideFloats = false;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        LayoutObject* box = Of(child);
        if (!box || child->IsPositioned() || Node::IsHidden(child, true)) continue;
        const bool measured =
            !box->IsFloating() && (box->IsBlock() || child->IsReplaced() || box->IsTable() || box->IsTableCell());
        // Both horizontal margins count: the child stands at its left margin inside the content.
        int32_t edges = measured ? box->GetPaddingLeft() + box->GetPaddingRight() + box->GetBorderLeft() +
                                       box->GetBorderRight() + box->GetMarginInitLeft() + box->GetMarginInitRight()
                                 : 0;
        if (result < floatsWidth + edges && child->HasFlag(Node::kFlagHasFloats)) {
            bool flowContent = false;
            for (Node* g = child->GetFirstChild(); g && !flowContent; g = g->GetNextSibling()) {
                const LayoutObject* gBox = Of(g);
                flowContent = !(gBox && gBox->IsFloating()) && !Node::IsHidden(g, true);
            }
            if (flowContent) {
                edges += floatsWidth;
                besideFloats = true;
            } else {
                result += edges;
            }
        }
        int32_t count = 0;
        if (box->HasAbsWidthDefinition() || child->IsReplaced()) {
            count = box->ContentWidth() + edges;
        } else {
            count = box->GetMinContentWidth(noFloats, overflowToo);
            const LayoutProperties* style = child->GetLayoutPropertiesIfAny();
            const CSS2Unit* minWidth = style ? style->GetMinWidth() : nullptr;
            if (minWidth && minWidth->unit != kCSSUnitPercent) count = std::max(count, box->GetPixels(minWidth, 0));
            count += edges;
        }
        result = std::max(result, count);
    }
    if (floatsWidth && besideFloats) {
        result += floatsWidth;
        if (result > ContentWidth()) result = ContentWidth();
    }
    return result;
}

int32_t LayoutObject::GetMinHeight() { return MinChildrenHeight(false); }

int32_t LayoutObject::GetMinContentHeight() { return MinChildrenHeight(true); }

// The height the in-flow children need below this box's top, by border edges (with four pixels
// of slack below them, as the scroll range has always had) or by content edges; a child of fixed
// height that does not clip counts with what its own children need.
int32_t LayoutObject::MinChildrenHeight(bool inContentEdges) {
    if (mNode->IsHidden()) return 0;
    LayoutDepth depth;
    if (!depth.Allowed()) return 0;
    Node* first = mNode->GetFirstChildNonPosElementNode();
    Node* last = mNode->GetLastChildNonPosElementNode();
    const LayoutObject* firstBox = Of(first);
    const LayoutObject* lastBox = Of(last);
    if (!firstBox || !lastBox) return 0;
    const int32_t top = inContentEdges ? GetContentTop() : GetTop();
    int32_t result = inContentEdges ? lastBox->GetContentBottom() - firstBox->GetContentTop()
                                    : lastBox->GetBottom() - firstBox->GetTop() + 4;
    for (Node* n = first; n; n = n->GetNextSibling()) {
        if (LayoutObject* box = Of(n); box && box->GetPositionKind() != kPositionFixed) {
            if (box->HasFixedHeight() && !ClipsOverflow(n))
                result = std::max(result, inContentEdges ? box->GetMinContentHeight() + box->GetContentTop() - top
                                                         : box->GetMinHeight() + box->GetTop() - top);
            else
                result = std::max(result, (inContentEdges ? box->GetContentBottom() : box->GetBottom()) - top);
        }
        if (n == last) break;
    }
    return result;
}
