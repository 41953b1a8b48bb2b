// Hit testing: the node painted at a point, in the painting order, what is painted later
// winning; and whether a box is hit or may paint inside a rectangle.

#include "document/layout/NodeHitTest.h"

#include "document/layout/LayoutObject.h"
#include "document/layout/NodeClipper.h"
#include "document/layout/PaintKinds.h"
#include "document/layout/ScrollingArea.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <algorithm>
#include <vector>

using namespace PaintKinds;

namespace {

// Both walks in GetNodeAt step over a button's descendants. An inline-block button is still
// searched by the nested call that takes it as root.
bool IsButton(Node* node) { return node->IsElement() && node->GetTag() == kTagButton; }

}  // namespace

// Works on the border box: margins come off the layout edges and the layout offsets are added.
// With top 100, top margin 10 and offset 5, the box starts at 115. All four edges count as hits.
bool NodeHitTest::IsNodeVisible(long h, long v, Node* node) {
    if (!node || node->IsHidden()) return false;
    NodeLayoutBox* layout = node->GetLayoutObject();
    LayoutObject* box = layout ? layout->AsLayoutObject() : nullptr;
    if (!box || !(box->IsBlock() || box->IsTable() || box->IsTableCell() || node->IsReplaced())) return false;
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    const long top = dv + box->GetTop() + box->GetMarginTop(), bottom = dv + box->GetBottom() - box->GetMarginBottom();
    const long left = dh + box->GetLeft() + box->GetMarginLeft(), right = dh + box->GetRight() - box->GetMarginRight();
    if (h < left || h > right || v < top || v > bottom) return false;
    // A box without style does not answer, and neither does one with hidden visibility, but
    // GetNodeAt still searches its descendants.
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    return style && style->GetVisibility() == kCSSValueVisible;
}

namespace {

// Whether the point is on the node's own scroll bars.
bool OnOwnBars(Node* node, long h, long v) {
    ScrollingArea* area = node->GetScrollArea();
    if (!area || !area->AreBarsVisible()) return false;
    // The bars are brought to the box's current place first, since Hit compares against that.
    // Point takes the vertical coordinate before the horizontal.
    node->UpdateControl();
    return area->Hit(Point{int32_t(v), int32_t(h)});
}

}  // namespace

// Runs the passes in painting order and lets each later hit overwrite result, so the order of the
// passes decides who wins. Nested layers, floats, tables and inline blocks are searched by calling
// this again with them as root. Only scroll bars end a search early.
Node* NodeHitTest::GetNodeAt(Node* root, long h, long v) {
    if (root->IsHidden()) return nullptr;
    if (OnOwnBars(root, h, v)) return root;
    // The root answers for the canvas around its box.
    Node* result = IsNodeVisible(h, v, root) || (!root->GetParent() && root->IsElement()) ? root : nullptr;
    auto inside = [root, h, v](Node* candidate) { return NodeClipper::IsInsideNode(candidate, root, h, v); };
    // The clip test runs twice: on the node, to skip a subtree clipped away at the point, and on
    // the hit, because boxes between it and root may clip it too.
    auto ask = [&](Node* node) {
        if (!node || !inside(node)) return;
        if (Node* hit = GetNodeAt(node, h, v); hit && inside(hit)) result = hit;
    };

    // Negative layers.
    for (long i = 0, n = root->GetStackContextNodeCount(); i < n; ++i) {
        long level = 0;
        Node* node = root->GetStackContextNode(i, &level);
        // Stopping here relies on the list holding its negative levels first.
        if (level >= 0) break;
        ask(node);
    }

    // Block pass.
    bool inlineContent = false;
    NodeIterator walk(root, nullptr);
    Node* node = walk.GetNext();
    while (node) {
        NodeLayoutBox* box = node->GetLayoutObject();
        bool enter = node->IsElement() && !IsButton(node);
        // Bars end this call at once, so nothing in the later passes can cover them.
        if (node->IsElement() && box && OnOwnBars(node, h, v) && inside(node)) return node;
        if (!node->IsElement() || !box) {
            enter = false;
        } else if (node->IsPositioned() || (IsRelative(node) && !ParentIsTableCell(node)) || IsFloating(node)) {
            // These answer in their own later passes. A relative box directly in a table cell
            // stays in this walk.
            enter = false;
        } else if (node->IsInlineContainer() || node->IsReplaced() || box->IsInline()) {
            inlineContent = true;
            if (node->IsFormElement()) enter = false;
        } else if (box->IsTable() || node->IsStackContext()) {
            // A stacking context in the flow (the body) answers for its own layers.
            if (inside(node))
                if (Node* hit = GetNodeAt(node, h, v)) result = hit;
            // The nested call has already covered this subtree.
            enter = false;
        } else if (box->IsBlock()) {
            // The walk continues into the children, so a deeper or later block under the point
            // replaces this one.
            if ((node->IsHelperNode() || inside(node)) && IsNodeVisible(h, v, node)) result = node;
        }
        node = walk.GetNext(enter ? 1 : 0, nullptr);
    }

    // Floats.
    for (long i = 0, n = root->GetStackContextFloatCount(); i < n; ++i) {
        Node* f = root->GetStackContextFloat(i);
        if (!f || !inside(f)) continue;
        // Bars of what is hit so far stay in front of a float below them.
        if (result && OnOwnBars(result, h, v)) continue;
        if (Node* hit = GetNodeAt(f, h, v)) result = hit;
    }

    // Inline pass: replaced elements and inline blocks (the text under the point belongs to
    // the inline container, which answers for itself).
    if (inlineContent) {
        // A second walk over the same tree is needed because inline content wins over every block
        // and float found so far.
        NodeIterator inlineWalk(root, nullptr);
        node = inlineWalk.GetNext();
        while (node) {
            NodeLayoutBox* box = node->GetLayoutObject();
            bool enter = node->IsElement() && !IsButton(node);
            if (!node->IsElement() || !box) {
                enter = false;
            } else if (node->IsPositioned() || IsRelative(node) || IsFloating(node) || node->IsStackContext()) {
                // Unlike the block pass, this leaves out relative boxes in table cells as well.
                enter = false;
            } else if (!node->IsReplaced() && !box->IsInline()) {
                if (box->IsTable())
                    enter = false;
                else if (box->IsBlock() && !node->IsInlineContainer())
                    enter = inside(node);
                // The text under the point (links are found from it).
                if (node->IsInlineContainer() && inside(node))
                    if (TextLayoutObject* text = node->GetTextLayout(0))
                        if (Node* run = text->GetNodeAt(h, v)) result = run;
            } else if (IsNodeVisible(h, v, node) && inside(node)) {
                result = node;
                // The nested call may answer with the inline block itself, which is already the
                // result.
                if (node->IsInlineBlock() && !node->IsReplaced())
                    if (Node* hit = GetNodeAt(node, h, v); hit && hit != node) result = hit;
                if (node->IsFormElement()) enter = false;
            }
            node = inlineWalk.GetNext(enter ? 1 : 0, nullptr);
        }
    }

    // Positioned layer and level-0 contexts, then positive levels.
    if (root->StackContextHasPositioned() || root->IsStackContext()) {
        std::vector<Node*> layer;
        for (long i = 0, n = root->GetStackContextPositionedCount(); i < n; ++i)
            if (Node* p = root->GetStackContextPositioned(i)) layer.push_back(p);
        const size_t fromPositioned = layer.size();
        for (long i = 0, n = root->GetStackContextNodeCount(); i < n; ++i) {
            long level = 0;
            Node* z = root->GetStackContextNode(i, &level);
            if (level == 0 && z) layer.push_back(z);
        }
        // Lists from both sources must be merged into document order. With positioned A and C and
        // a level-0 B between them, layer is A, C, B (2 of 3 from the first source) and becomes A,
        // B, C, so C wins over B.
        if (fromPositioned != 0 && fromPositioned != layer.size()) {
            std::vector<Node*> ordered;
            NodeIterator order(root, nullptr);
            for (Node* n = order.GetNext(); n; n = order.GetNext())
                if (std::find(layer.begin(), layer.end(), n) != layer.end()) ordered.push_back(n);
            layer = ordered;
        }
        for (Node* p : layer) {
            // A stacking context is searched even where its own clip chain excludes the point; the
            // hit is then judged by its own chain.
            if (!p->IsStackContext() && !inside(p)) continue;
            if (Node* hit = GetNodeAt(p, h, v); hit && inside(hit)) result = hit;
        }
    }
    // Positive levels are asked in list order, so of two under the point the later one wins.
    for (long i = 0, n = root->GetStackContextNodeCount(); i < n; ++i) {
        long level = 0;
        Node* z = root->GetStackContextNode(i, &level);
        if (level < 1 || !z) continue;
        if (!z->IsStackContext() && !inside(z)) continue;
        if (Node* hit = GetNodeAt(z, h, v); hit && inside(hit)) result = hit;
    }
    // Null tells a calling search to keep what it had already found.
    return result;
}
