// The tree changes scripts make: a node put in, moved or taken out, and what follows each
// (the new nodes styled where they stand, a layout scheduled).

#include "document/controller/Document.h"
#include "document/tree/GeneratedContent.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeRef.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "document/tree/parser/NestingRepair.h"
#include "scripting/bridge/ScriptDOMParts.h"

#include <vector>

namespace ScriptDOMParts {

bool DOMAnswerer::IsInTree(Node* node) { return node != nullptr && node->IsUnder(mDocument.GetRootNode()); }

// After a script put nodes into the tree or took them out: the inserted subtree is styled
// where it now stands, the lookup caches forget what they knew, and a layout is scheduled
// on the heartbeat; many changes in one run cost one layout.
void DOMAnswerer::TreeChanged(Node* parent, Node* inserted) {
    mDocument.RemoveDOMCache(nullptr);
    if (parent == nullptr || !IsInTree(parent)) return;
    std::vector<NodeRef> frames;
    if (inserted != nullptr) {
        // Styled where it now stands, parents first, and fitted to the box model as the parser
        // fits what it adds: inline content gathered into inline containers, table parts
        // given their anonymous table, row or cell.
        NestingState state;
        state.current = nullptr;
        NodeIterator walk(inserted, nullptr);
        for (Node* n = inserted; n != nullptr; n = walk.GetNext()) {
            if (n->IsElement()) n->ApplyStyleSheets(0, 0, true);
            if (!n->HasFlag(Node::kFlagParseFinished)) n->Initialize(true, true);
            if (!n->IsHelperNode() && !n->IsHidden()) {
                NestingRepair::AdjustInlineAndBlockNesting(n, state, true);
                NestingRepair::CorrectNesting(n, state, nullptr);
            }
        }
        // Elements finish after their content, as at the end of a parse.
        std::vector<Node*> order;
        std::vector<Node*> stack{inserted};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (Node* child = n->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
                stack.push_back(child);
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if ((*it)->HasFlag(Node::kFlagParseFinished)) continue;
            (*it)->SetFlag(Node::kFlagParseFinished, true);
            (*it)->Finalize();
            if ((*it)->IsElement() && (*it)->GetTag() == kTagIframe) frames.push_back(NodeRef::For(*it));
        }
        // Its line breaks, list markers and ::before and ::after boxes, which the page's own
        // pass makes only after a parse or a change of style sheets.
        if (inserted->IsElement()) GenerateContent(inserted);
        inserted->NodesMayHaveChanged();
        inserted->UpdateStackContext();
    }
    parent->NodeMayHaveChanged();
    mDocument.Reflow(parent);
    // A new iframe gets its document and window now, for the script that put it in to reach;
    // its page loads once, here, and not again when layout comes to it. (After the layout is
    // asked for: the page's own layout is not held back by the frame's load.)
    for (const NodeRef& ref : frames) {
        if (Node* frame = ref.Resolve(); frame != nullptr && frame->IsReplaced()) frame->InitData();
    }
}

// Each child of the holder (unstyled ones only, or all) is styled where it stands. The list
// is taken first: fitting an inline child into an inline container moves it away from its
// next sibling, and a walk by siblings would stop after the first line of text.
void DOMAnswerer::ChildrenChanged(Node* parent, Node* holder, bool onlyUnstyled) {
    std::vector<NodeRef> children;
    for (Node* n = holder->GetFirstChild(); n != nullptr; n = n->GetNextSibling()) {
        if (!onlyUnstyled || !n->HasFlag(Node::kFlagParseFinished) || n->GetLayoutPropertiesIfAny() == nullptr)
            children.push_back(NodeRef::For(n));
    }
    for (const NodeRef& ref : children) {
        if (Node* n = ref.Resolve(); n != nullptr && n->GetParent() != nullptr) TreeChanged(parent, n);
    }
}

// A child leaves where it is: its parent in the tree (which then relayouts), or the
// detached nodes.
void DOMAnswerer::TakeOut(Node* child) {
    if (Node* parent = child->GetParent()) {
        const bool wasInTree = IsInTree(parent);
        parent->RemoveChild(child);
        // A helper container the child leaves empty goes with it.
        Node* emptied = parent;
        while (emptied != nullptr && IsTransparent(emptied) && emptied->GetFirstChild() == nullptr &&
               emptied->GetParent() != nullptr) {
            Node* above = emptied->GetParent();
            above->RemoveChild(emptied);
            mDocument.AddRemovedNode(emptied, false, above, nullptr);
            emptied = above;
        }
        if (wasInTree) TreeChanged(ParentOf(child) != nullptr ? ParentOf(child) : emptied, nullptr);
    } else {
        mDocument.GetRemovedNode(child);
    }
}

void DOMAnswerer::ChildChange(MessageT message) {
    if (IsDocument()) {
        // The document keeps its one root element; an empty XML document takes one.
        Node* child = Resolve(mBlock.argRef);
        if (message == kZephMsgAppendChild && child != nullptr && mDocument.GetRootNode() == nullptr) {
            if (child->GetParent() != nullptr) TakeOut(child);
            if (mDocument.AdoptRoot(child)) {
                AnswerNode(mBlock, child);
                return;
            }
        }
        mBlock.code = kDOMHierarchyRequestErr;
        return;
    }
    Node* parent = Self();
    Node* child = Resolve(mBlock.argRef);
    if (parent == nullptr) return;
    if (mBlock.argRef == NodeRef::kDocument) {
        mBlock.code = message == kZephMsgRemoveChild ? kDOMNotFoundErr : kDOMHierarchyRequestErr;
        return;
    }
    if (child == nullptr) {
        // A node of another document, or one that is gone.
        mBlock.code = NodeRef(mBlock.argRef).Resolve(nullptr) != nullptr ? kDOMWrongDocumentErr : kDOMNotFoundErr;
        return;
    }
    if (message == kZephMsgRemoveChild) {
        if (ParentOf(child) != parent) {
            mBlock.code = kDOMNotFoundErr;
            return;
        }
        Node* former = child->GetParent();
        TakeOut(child);
        mDocument.AddRemovedNode(child, true, former, nullptr);
        return;
    }
    // What may hold children, and what may be put into a tree.
    const NodeType parentType = parent->GetNodeType();
    const NodeType childType = child->GetNodeType();
    if ((parentType != kNodeTypeElement && parentType != kNodeTypeFragment && parentType != kNodeTypeRoot) ||
        childType == kNodeTypeAttribute || childType == kNodeTypeRoot || mBlock.argType >= 82) {
        mBlock.code = kDOMHierarchyRequestErr;
        return;
    }
    // The document keeps its root element: taken out, the document, its layout and its view
    // would go on holding a tree that no longer hangs from it.
    if (child == mDocument.GetRootNode()) {
        mBlock.code = kDOMHierarchyRequestErr;
        return;
    }
    // A node may not go into itself: neither below itself in the tree nor below a correction
    // that continues it (or one of its ancestors) around a block, whose style would then be
    // inherited from itself. A node without children or corrections (a new one) is nobody's
    // ancestor: the walks up, as long as the tree is deep, are left out for it.
    if (child == parent) {
        mBlock.code = kDOMHierarchyRequestErr;
        return;
    }
    const bool mayBeAncestor = child->GetFirstChild() != nullptr || child->GetNestingCorrection() != nullptr;
    for (Node* n = mayBeAncestor ? parent : nullptr; n != nullptr; n = n->GetParent()) {
        if (n == child) {
            mBlock.code = kDOMHierarchyRequestErr;
            return;
        }
    }
    for (Node* n = mayBeAncestor ? parent : nullptr; n != nullptr; n = n->GetRealParent()) {
        if (n == child) {
            mBlock.code = kDOMHierarchyRequestErr;
            return;
        }
    }
    Node* reference = nullptr;
    Node* target = parent;  // the node the child goes into (an inline container for inline siblings)
    if (message == kZephMsgInsertBefore || message == kZephMsgReplaceChild) {
        reference = Resolve(mBlock.arg2Ref);
        if (reference == nullptr || ParentOf(reference) != parent) {
            mBlock.code = kDOMNotFoundErr;
            return;
        }
        if (reference == child) return;
        target = reference->GetParent();
    }
    const bool fromOutside = !IsInTree(child);
    TakeOut(child);
    if (reference != nullptr) {
        target->AddChildBefore(child, reference);
    } else {
        // The last visible child's container takes inline content at the end.
        target->AddLastChild(child);
    }
    if (childType == kNodeTypeFragment) {
        // The fragment's children moved; the fragment stays, empty, for its script.
        mDocument.AddRemovedNode(child, true, nullptr, nullptr);
    }
    if (message == kZephMsgReplaceChild) {
        Node* former = reference->GetParent();
        former->RemoveChild(reference);
        mDocument.AddRemovedNode(reference, true, former, nullptr);
    }
    (void)fromOutside;
    TreeChanged(parent, childType == kNodeTypeFragment ? nullptr : child);
    if (childType == kNodeTypeFragment) {
        // Each node the fragment gave is styled where it stands.
        ChildrenChanged(parent, target, true);
    }
}

}  // namespace ScriptDOMParts
