// Node's flow walkers, text collection and white-space trimming: walks that skip nodes
// taking no part in the normal flow (hidden nodes, white-space-only text, positioned and
// floating boxes, outside list markers) and see through helper nodes.

#include "document/tree/Node.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/TreeDocument.h"
#include "foundation/UnicodeText.h"

#include <vector>

namespace {

// Comments are cast to NodeText as well, so a caller that wants real text must rule out the
// comment type itself.
NodeText* AsText(Node* node) {
    return node && (node->GetNodeType() == kNodeTypeText || node->GetNodeType() == kNodeTypeCDATA ||
                    node->GetNodeType() == kNodeTypeComment)
               ? static_cast<NodeText*>(node)
               : nullptr;
}

bool IsWhiteSpaceText(Node* node) {
    NodeText* text = AsText(node);
    return text && node->GetNodeType() != kNodeTypeComment && text->ContainsOnlyWhiteSpace();
}

bool Floats(Node* node) {
    NodeLayoutBox* box = node->GetLayoutObject();
    return box && box->GetFloatKind() != 0;
}

// Whether a sibling takes part in the flow for the walkers.
bool Counts(Node* node, bool inlineToo, bool floatsExcluded) {
    // With inlineToo, an inline container holding nothing but blank or hidden children is passed
    // over like a hidden node.
    if (Node::IsHidden(node, inlineToo)) return false;
    if (NodeText* text = AsText(node))
        return node->GetNodeType() != kNodeTypeComment && !text->ContainsOnlyWhiteSpace();
    // Nodes that are neither text nor elements do not count.
    if (!node->IsElement()) return false;
    if (node->IsPositioned() || node->HasFlag(Node::kFlagOutsideListMarker)) return false;
    return !(floatsExcluded && Floats(node));
}

// The starting node itself is not tested; the walk begins at its neighbour and gives null when no
// sibling counts.
Node* WalkSiblings(Node* from, bool forward, bool inlineToo, bool floatsExcluded) {
    for (Node* n = forward ? from->GetNextSibling() : from->GetPrevSibling(); n;
         n = forward ? n->GetNextSibling() : n->GetPrevSibling()) {
        if (Counts(n, inlineToo, floatsExcluded)) return n;
    }
    return nullptr;
}

// A text or comment at the edge is returned as it is, even when blank. Only when the edge child is
// something else that does not count does the walk go on, and from there blank text is skipped.
Node* ChildWalk(Node* child, bool forward, bool floatsExcluded) {
    if (!child || AsText(child)) return child;
    if (Counts(child, true, floatsExcluded)) return child;
    return WalkSiblings(child, forward, true, floatsExcluded);
}

}  // namespace

NodeElement* Node::GetParentNodeElement() const {
    for (Node* n = mParent; n; n = n->mParent) {
        if (n->IsElement()) return static_cast<NodeElement*>(n);
    }
    return nullptr;
}

NodeElement* Node::GetPrevNodeElement() const {
    for (Node* n = mPrevSibling; n; n = n->mPrevSibling) {
        if (n->IsElement()) return static_cast<NodeElement*>(n);
    }
    return nullptr;
}

// Null is not hidden. The inlineToo test looks one level down: a container with no children is not
// hidden by it, one with just blank text is, and a visible comment or nested element counts as
// content.
bool Node::IsHidden(Node* node, bool inlineToo) {
    if (!node) return false;
    if (node->IsHidden()) return true;
    if (!inlineToo || !node->IsInlineContainer() || !node->mFirstChild) return false;
    for (Node* child = node->mFirstChild; child; child = child->mNextSibling) {
        if (!child->IsHidden() && !IsWhiteSpaceText(child)) return false;
    }
    return true;
}

bool Node::TakesPartInFlow(Node* node, bool inlineToo, bool floatsExcluded) {
    return node && Counts(node, inlineToo, floatsExcluded);
}

Node* Node::GetNextNonPosElementNode(bool inlineToo) { return WalkSiblings(this, true, inlineToo, false); }
Node* Node::GetPrevNonPosElementNode(bool inlineToo) { return WalkSiblings(this, false, inlineToo, false); }
Node* Node::GetNextNonPosOrFloatElementNode(bool inlineToo) { return WalkSiblings(this, true, inlineToo, true); }
Node* Node::GetPrevNonPosOrFloatElementNode(bool inlineToo) { return WalkSiblings(this, false, inlineToo, true); }
Node* Node::GetFirstChildNonPosElementNode() { return ChildWalk(mFirstChild, true, false); }
Node* Node::GetLastChildNonPosElementNode() { return ChildWalk(mLastChild, false, false); }
Node* Node::GetFirstChildNonPosOrFloatElementNode() { return ChildWalk(mFirstChild, true, true); }
Node* Node::GetLastChildNonPosOrFloatElementNode() { return ChildWalk(mLastChild, false, true); }

// Helper nodes are seen through in both directions. With siblings a, helper(b, text) and this
// node, the walk enters the helper at its last child, passes the text and returns b; starting from
// b, it climbs out of the helper and returns a.
Node* Node::GetPrevNonTextSibling() {
    // The previous node in source order, climbing out of helper parents that have nothing
    // before this point.
    auto stepBack = [](Node* n) -> Node* {
        while (!n->mPrevSibling && n->mParent && n->mParent->IsHelperNode()) n = n->mParent;
        // Null here means the start of a parent that is not a helper, so the search never leaves
        // the real parent that way.
        return n->mPrevSibling;
    };
    Node* n = stepBack(this);
    while (n) {
        if (n->IsElement() && !n->IsHelperNode()) return n;
        if (n->IsHelperNode()) {
            // A nesting container whose real parent is not its tree parent stands for that real
            // parent, which is the answer if it is an element; otherwise the walk goes on from
            // before it.
            if (n->IsNestingContainer()) {
                Node* real = n->GetRealParent();
                if (real && real != n->mParent) {
                    if (real->IsElement()) return real;
                    n = stepBack(real);
                    continue;
                }
            }
            if (n->mLastChild) {
                n = n->mLastChild;
                continue;
            }
        }
        n = stepBack(n);
    }
    return nullptr;
}

// Walks the subtree with its own stack instead of recursion and stops once max characters are
// gathered: with max 5, the texts "abc" and "def" give "abcde". A hidden start, a max of zero or
// less, or no text at all gives null.
UniChar* Node::GetText(long max) {
    if (max <= 0 || IsHidden()) return nullptr;
    std::vector<UniChar> gathered;
    // Nodes still to visit, the next one last. Hidden subtrees are skipped whole; an element
    // with alternative text gives that text in place of its content.
    std::vector<Node*> pending{this};
    while (!pending.empty() && long(gathered.size()) < max) {
        Node* n = pending.back();
        pending.pop_back();
        if (n != this && n->IsHidden()) continue;
        if (NodeText* text = AsText(n)) {
            if (n->GetNodeType() == kNodeTypeComment) continue;
            const long length = text->GetLength();
            const long take = std::min(length, max - long(gathered.size()));
            if (take > 0) gathered.insert(gathered.end(), text->GetText(), text->GetText() + take);
            continue;
        }
        if (n->IsElement()) {
            // The test is for null, not for length, so an empty alternative text still suppresses
            // the element's content.
            if (const UniChar* alt = n->GetAltText()) {
                const long length = UnicodeText::UniCharStringLength(alt);
                const long take = std::min(length, max - long(gathered.size()));
                gathered.insert(gathered.end(), alt, alt + take);
                continue;
            }
        }
        // A childless node is followed into its nesting correction, where its content may stand.
        // The comparison with the starting node keeps the walk from beginning again there.
        if (!n->mFirstChild) {
            if (n->mNestingCorrection && n->mNestingCorrection != this) pending.push_back(n->mNestingCorrection);
            continue;
        }
        // Pushed last to first, so that the first child is popped next and the text comes out in
        // document order.
        for (Node* child = n->mLastChild; child; child = child->mPrevSibling) pending.push_back(child);
    }
    if (gathered.empty()) return nullptr;
    return UnicodeText::NewUniCharString(gathered.data(), long(gathered.size()));
}

namespace {

// Trims tab, line feed, form feed, carriage return and space at both ends of a text.
void TrimText(NodeText* text) {
    // The end is cut first, so a blank text is already down to length 0 and the scan from the
    // start does nothing. For tab, space, "ab", space the length goes from 5 to 4, then two
    // characters are deleted in front, leaving "ab".
    auto isSpace = [](UniChar c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; };
    const UniChar* t = text->GetText();
    long length = text->GetLength();
    if (!t) return;
    while (length > 0 && isSpace(t[length - 1])) --length;
    text->SetLength(length);
    long start = 0;
    while (start < length && isSpace(t[start])) ++start;
    if (start > 0) text->DeleteText(0, start);
}

}  // namespace

// Walks backwards over blank text, either before this node or at the end of its content, until
// something real is met. It acts for block, cell and row boxes, and for comments just on the text
// before them.
void Node::RemoveEmptyTextNodes(bool beforeNode) {
    NodeLayoutBox* box = mLayout.get();
    const bool blockLike = box && ((box->IsBlock() && !box->IsInline()) || box->IsTableCell() || box->IsTableRow());
    const bool isCell = box && box->IsTableCell();
    Node* n = nullptr;
    if (blockLike) {
        if (beforeNode) {
            if (!mParent) return;
            // A cell or row inside an inline box stands in an inline table there: the space
            // before it stays in the line.
            if ((box->IsTableCell() || box->IsTableRow()) && !mParent->IsInlineContainer() &&
                NodeDisplay::Of(mParent) == kDisplayInline)
                return;
            n = mPrevSibling;
        } else {
            n = mLastChild;
        }
    } else if (mNodeType == kNodeTypeComment && beforeNode) {
        n = mPrevSibling;
    } else {
        return;
    }

    // Drops white-space-only text: a node a script still holds goes to the document.
    auto dropText = [](Node* text) {
        // The parent is read before the removal, and the text is unlinked before it is handed over
        // or deleted.
        Node* parent = text->mParent;
        parent->RemoveChild(text);
        if (text->mScriptWrapper && text->mDocument) {
            text->mDocument->AddRemovedNode(text, false, nullptr, nullptr);
        } else {
            delete text;
        }
    };

    while (n) {
        // Taken now because dropText may delete n.
        Node* previous = n->mPrevSibling;
        if (n->mNodeType == kNodeTypeComment) {
            n = previous;
            continue;
        }
        if (NodeText* text = AsText(n)) {
            if (!text->ContainsOnlyWhiteSpace()) return;
            dropText(n);
            n = previous;
            continue;
        }
        // Anything but an inline container is real content and ends the walk.
        if (!n->IsInlineContainer()) return;

        // At the end of a cell, blank text is also removed inside the inline container. Its
        // leading blanks go only if it is the cell's single child; mFirstChild cannot be null
        // here, as n is a child of the cell.
        if (isCell && !beforeNode) {
            while (n->mLastChild && IsWhiteSpaceText(n->mLastChild)) dropText(n->mLastChild);
            if (!mFirstChild->mNextSibling) {
                while (n->mFirstChild && IsWhiteSpaceText(n->mFirstChild)) dropText(n->mFirstChild);
            }
            // Looks for a single text, at most one element further down, and trims it in place: a
            // lone " x " becomes "x". CDATA is left alone.
            Node* only = n->mFirstChild && !n->mFirstChild->mNextSibling ? n->mFirstChild : nullptr;
            if (only && !AsText(only) && only->mFirstChild && !only->mFirstChild->mNextSibling)
                only = only->mFirstChild;
            if (only && only->mNodeType == kNodeTypeText) TrimText(static_cast<NodeText*>(only));
        }
        // A container with nothing but blank text, or nothing at all, is hidden and not deleted,
        // and the walk goes on before it. A comment inside stops the walk.
        for (Node* child = n->mFirstChild; child; child = child->mNextSibling) {
            if (!IsWhiteSpaceText(child)) return;
        }
        n->SetHidden(true);
        n = previous;
    }
}

// ---- Float and positioned-content marks ----

void Node::SetHasFloats(bool has) {
    // Floats are contained by the nearest root, cell, caption, positioned, floating or
    // inline-block box, or box whose overflow is not visible.
    for (Node* n = this; n; n = n->mParent) {
        if (n->HasFlag(kFlagHasFloats) == has) return;
        n->SetFlag(kFlagHasFloats, has);
        if (n->IsRootElement(true) || n->IsPositioned() || Floats(n) || n->IsInlineBlock()) return;
        const LayoutProperties* style = n->GetLayoutPropertiesIfAny();
        if (style && style->GetOverflow() != kCSSValueVisible) return;
        const int16_t display = NodeDisplay::Of(n);
        if (display == kDisplayTableCaption || display == kDisplayTableCell) return;
    }
}

void Node::SetHasPositionedElements(bool has, bool) {
    // Every ancestor not yet marked is marked first, outermost first.
    std::vector<Node*> chain;
    // The walk can stop at the first marked node because marks are set from the outermost ancestor
    // inwards, so those above it already have theirs.
    for (Node* n = this; n; n = n->mParent) {
        chain.push_back(n);
        if (n->HasFlag(kFlagHasPositioned)) break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SetFlag(kFlagHasPositioned, has);
}
