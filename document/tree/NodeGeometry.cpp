// Node's structural questions of the box model: containing blocks and float contexts. The
// answers come from the tree and from the layout boxes built so far.

#include "document/tree/Node.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/TreeServices.h"

namespace {

int PositionOf(const Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return box ? int(box->mPosition) : int(NodeLayoutBox::kPositionStatic);
}

bool IsCaption(const NodeLayoutBox* box) { return box->GetLayoutID() == int32_t(LayoutBoxKind::kTableCaption); }

// A box that holds the static and relative boxes inside it.
bool HoldsFlow(Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return box && (box->IsBlock() || box->IsTableCell() || IsCaption(box) || node->IsInlineBlock());
}

// A box whose overflow is not visible starts its own float context.
bool ClipsOverflow(Node* node) {
    const LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    return style && style->GetOverflow() != kCSSValueVisible;
}

}  // namespace

Node* Node::GetContainingBlock(Node* stop) {
    if (!mParent) return this;
    if (!stop) {
        switch (PositionOf(this)) {
            case NodeLayoutBox::kPositionAbsolute: {
                Node* top = mParent;
                for (Node* n = mParent; n; n = n->mParent) {
                    if (PositionOf(n) != NodeLayoutBox::kPositionStatic) return n;
                    top = n;
                }
                return top;
            }
            case NodeLayoutBox::kPositionFixed: {
                Node* top = mParent;
                while (top->mParent) top = top->mParent;
                return top;
            }
            case NodeLayoutBox::kPositionStatic:
            case NodeLayoutBox::kPositionRelative: break;
            default: return mParent;
        }
    }
    for (Node* n = mParent; n; n = n->mParent) {
        if (!n->mParent || n == stop || HoldsFlow(n)) return n;
    }
    return nullptr;
}

Node* Node::GetFloatBaseNode() {
    for (Node* n = this; n; n = n->mParent) {
        if (n->IsRootElement(true)) return n;
        const NodeLayoutBox* box = n->GetLayoutObject();
        if (!box) continue;
        if (box->IsTableCell() || IsCaption(box) || n->IsPositioned() || n->IsInlineBlock()) return n;
        if (n != this && (box->GetFloatKind() != 0 || ClipsOverflow(n))) return n;
    }
    return nullptr;
}

void Node::SetLayoutBoxKind(LayoutBoxKind kind, bool inlineFlag) {
    if (!mLayout || mLayout->GetLayoutID() != int32_t(kind)) {
        NodeLayoutBox* made = GetTreeServices().CreateLayoutBox(this, kind);
        if (!made) return;
        // A positioned box ends the widths walks below it; a new box is not positioned yet.
        if (IsPositioned()) ForgetWalkAnswers();
        mLayout.reset(made);
        // White-space reads stop honouring at a table box.
        LayoutProperties::InheritanceChangedAt(this);
    }
    mLayout->SetInlineFlag(inlineFlag);
}
