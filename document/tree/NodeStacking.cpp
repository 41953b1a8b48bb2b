// NodeElement's stacking contexts: the three lists a stacking context keeps for painting, and
// the registration of elements with the right ancestor as they get their style, lose it or
// leave. The lists are plain vectors: no count limit, so a page with many positioned boxes
// never loses one from painting.

#include "document/tree/NodeElement.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeIterator.h"

#include <algorithm>

namespace {

// Positioned (absolute, fixed) or relatively positioned.
bool IsParticipant(Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return node->IsPositioned() || (box && box->mPosition == NodeLayoutBox::kPositionRelative);
}

bool IsFloating(Node* node) {
    const NodeLayoutBox* box = node->GetLayoutObject();
    return box && box->GetFloatKind() != 0;
}

// A dynamic cast: an ancestor whose destruction is under way (it deletes its subtree from its
// Node part) is no longer an element and holds no list.
NodeElement* AsElement(Node* node) { return node && node->IsElement() ? dynamic_cast<NodeElement*>(node) : nullptr; }

// Marks a node put on a list, so that its destruction knows to take it off again.
void MarkListed(Node* node) {
    if (NodeElement* element = AsElement(node)) element->SetElementFlag(NodeElement::kElementFlagStackListed, true);
}

bool IsFloatHolder(NodeElement* element) {
    return element->IsStackContext() || IsParticipant(element) || IsFloating(element) || element->IsInlineBlock();
}

// The nearest element from this one up that holds the list (a stacking context, or for
// floats a float holder); null when none does.
template <typename Holds>
NodeElement* Holder(Node* from, Holds holds) {
    for (Node* n = from; n; n = n->GetParent()) {
        if (NodeElement* element = AsElement(n); element && holds(element)) return element;
    }
    return nullptr;
}

bool IsStackingContext(NodeElement* element) { return element->IsStackContext(); }

// Where a node goes among listed nodes in document order: behind every listed node that the
// walk of the holder's subtree meets before it (counted: the listed nodes that qualify).
template <typename Listed>
size_t DocumentOrderSlot(Node* holder, Node* node, size_t from, Listed listedAt) {
    size_t slot = from;
    NodeIterator walk(holder, nullptr);
    for (Node* n = walk.GetNext(); n && n != node; n = walk.GetNext()) {
        const long index = listedAt(n);
        if (index >= 0 && size_t(index) + 1 > slot) slot = size_t(index) + 1;
    }
    return slot;
}

// Whether a comes before b in document order (an ancestor before its descendants). Siblings
// are compared by walking forward from a's branch: cheap when the two are close, as when boxes
// are listed one after another while the page is parsed.
bool ComesBefore(Node* a, Node* b) {
    if (a == b) return false;
    const auto depth = [](Node* n) {
        size_t d = 0;
        for (; n->GetParent(); n = n->GetParent()) ++d;
        return d;
    };
    size_t da = depth(a), db = depth(b);
    Node* x = a;
    Node* y = b;
    for (; da > db; --da) x = x->GetParent();
    for (; db > da; --db) y = y->GetParent();
    if (x == y) return x == a;
    while (x->GetParent() != y->GetParent()) {
        x = x->GetParent();
        y = y->GetParent();
    }
    if (!x->GetParent()) return false;  // not in one tree
    for (Node* s = x->GetNextSibling(); s; s = s->GetNextSibling()) {
        if (s == y) return true;
    }
    return false;
}

// The computed z-index: false without a computed style; a null level is auto.
bool ComputedZIndex(NodeElement* element, const int32_t*& level) {
    const LayoutProperties* style = element->GetLayoutPropertiesIfAny();
    level = style ? style->GetZIndex() : nullptr;
    return style != nullptr;
}

constexpr int32_t kRootLevel = 0;

}  // namespace

NodeElement::StackContextLists& NodeElement::StackLists() {
    if (!mStackLists) mStackLists = std::make_unique<StackContextLists>();
    return *mStackLists;
}

const int32_t* NodeElement::GetStackLevel() {
    if (!IsStackContext()) return nullptr;
    if (!IsParticipant(this)) return IsRootElement(true) ? &kRootLevel : nullptr;
    const int32_t* level = nullptr;
    ComputedZIndex(this, level);
    return level;
}

long NodeElement::GetStackContextNodeCount() { return mStackLists ? long(mStackLists->zOrdered.size()) : 0; }

Node* NodeElement::GetStackContextNode(long index, long* level) {
    if (index < 0 || index >= GetStackContextNodeCount()) return nullptr;
    const StackContextLists::Entry& entry = mStackLists->zOrdered[size_t(index)];
    if (level) *level = entry.level;
    return entry.node;
}

long NodeElement::GetStackContextPositionedCount() { return mStackLists ? long(mStackLists->positioned.size()) : 0; }

Node* NodeElement::GetStackContextPositioned(long index) {
    if (index < 0 || index >= GetStackContextPositionedCount()) return nullptr;
    return mStackLists->positioned[size_t(index)];
}

long NodeElement::GetStackContextFloatCount() { return mStackLists ? long(mStackLists->floats.size()) : 0; }

Node* NodeElement::GetStackContextFloat(long index) {
    if (index < 0 || index >= GetStackContextFloatCount()) return nullptr;
    return mStackLists->floats[size_t(index)];
}

void NodeElement::AddStackContextNode(Node* node, long level, bool append) {
    NodeElement* holder = Holder(this, IsStackingContext);
    if (!holder || !node) return;
    std::vector<StackContextLists::Entry>& list = holder->StackLists().zOrdered;
    const auto listed = [&list](Node* n) -> long {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].node == n) return long(i);
        return -1;
    };
    if (!append && listed(node) >= 0) return;
    const int32_t z = int32_t(level);
    const auto equal = std::lower_bound(list.begin(), list.end(), z,
                                        [](const StackContextLists::Entry& e, int32_t l) { return e.level < l; });
    const auto greater = std::upper_bound(list.begin(), list.end(), z,
                                          [](int32_t l, const StackContextLists::Entry& e) { return l < e.level; });
    size_t slot = size_t(greater - list.begin());
    if (!append) {
        const size_t first = size_t(equal - list.begin());
        const size_t end = slot;
        // Among equal levels, document order: behind each equal-level participant met first.
        slot = DocumentOrderSlot(holder, node, first, [&](Node* n) -> long {
            if (!IsParticipant(n)) return -1;
            for (size_t i = first; i < end; ++i)
                if (list[i].node == n) return long(i);
            return -1;
        });
    }
    list.insert(list.begin() + long(slot), StackContextLists::Entry{node, z});
    MarkListed(node);
}

namespace {

// Adds to a node list of the holder: at the end with append (duplicates allowed), else once,
// behind the listed nodes that precede it in document order.
template <typename Counts>
void AddInDocumentOrder(NodeElement* holder, std::vector<Node*>& list, Node* node, bool append, Counts counts) {
    MarkListed(node);
    if (append) {
        list.push_back(node);
        return;
    }
    if (std::find(list.begin(), list.end(), node) != list.end()) return;
    // Behind the last listed node already: the end, without walking the holder's subtree.
    if (list.empty() || (counts(list.back()) && ComesBefore(list.back(), node))) {
        list.push_back(node);
        return;
    }
    const size_t slot = DocumentOrderSlot(holder, node, 0, [&](Node* n) -> long {
        if (!counts(n)) return -1;
        const auto it = std::find(list.begin(), list.end(), n);
        return it == list.end() ? -1 : long(it - list.begin());
    });
    list.insert(list.begin() + long(slot), node);
}

}  // namespace

void NodeElement::AddStackContextPositioned(Node* node, bool append) {
    NodeElement* holder = Holder(this, IsStackingContext);
    if (!holder || !node) return;
    AddInDocumentOrder(holder, holder->StackLists().positioned, node, append, IsParticipant);
}

void NodeElement::AddStackContextFloat(Node* node, bool append) {
    NodeElement* holder = Holder(this, IsFloatHolder);
    if (!holder || !node) return;
    AddInDocumentOrder(holder, holder->StackLists().floats, node, append, IsFloating);
}

namespace {

// Removal walks up from the asked element: the first element whose list held the node drops
// it (removeFrom answers whether it did). Past the top, the fallback (a former ancestor of a
// node already unlinked) goes on.
template <typename RemoveFrom>
void RemoveFromHolders(Node* from, Node* fallback, RemoveFrom removeFrom) {
    Node* n = from;
    while (n) {
        if (NodeElement* element = AsElement(n); element && removeFrom(element)) return;
        Node* parent = n->GetParent();
        if (parent) {
            if (fallback == parent) fallback = nullptr;
            n = parent;
        } else {
            n = fallback;
            fallback = nullptr;
        }
    }
}

template <typename List, typename Matches>
bool EraseFirst(List& list, Matches matches) {
    const auto it = std::find_if(list.begin(), list.end(), matches);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

void NodeElement::RemoveStackContextNode(Node* node, Node* fallback) {
    RemoveFromHolders(this, fallback, [node](NodeElement* e) {
        return e->IsStackContext() && e->mStackLists &&
               EraseFirst(e->mStackLists->zOrdered,
                          [node](const StackContextLists::Entry& x) { return x.node == node; });
    });
}

void NodeElement::RemoveStackContextPositioned(Node* node, Node* fallback) {
    RemoveFromHolders(this, fallback, [node](NodeElement* e) {
        return e->IsStackContext() && e->mStackLists &&
               EraseFirst(e->mStackLists->positioned, [node](Node* x) { return x == node; });
    });
}

void NodeElement::RemoveStackContextFloat(Node* node, Node* fallback) {
    RemoveFromHolders(this, fallback, [node](NodeElement* e) {
        return IsFloatHolder(e) && e->mStackLists &&
               EraseFirst(e->mStackLists->floats, [node](Node* x) { return x == node; });
    });
}

void NodeElement::InitStackContext(bool append, bool recurse) {
    NodeIterator walk(this, nullptr);
    for (Node* n = this; n; n = recurse ? walk.GetNext() : nullptr) {
        NodeElement* element = AsElement(n);
        if (!element) continue;
        Node* parent = element->GetParent();
        const int16_t tag = element->GetTag();
        const bool underRoot = parent && ((parent->IsElement() && parent->GetTag() == kTagHtml) ||
                                          parent->GetNodeType() == kNodeTypeFragment);
        const int32_t* z = nullptr;
        const bool styled = ComputedZIndex(element, z);
        if (!IsParticipant(element) || !styled) {
            const bool context = tag == kTagHtml || (tag == kTagBody && underRoot);
            element->SetElementFlag(kElementFlagStackContext, context);
            if (!context && IsFloating(element) && parent) parent->AddStackContextFloat(element, append);
            continue;
        }
        if (parent) {
            if (z) {
                parent->AddStackContextNode(element, *z, append);
                element->SetElementFlag(kElementFlagStackContext, true);
            } else {
                parent->AddStackContextPositioned(element, append);
            }
        }
        if (!parent || (tag == kTagBody && underRoot)) element->SetElementFlag(kElementFlagStackContext, true);
    }
}

void NodeElement::RemoveStackContext(bool recurse) {
    if (recurse) {
        NodeIterator walk(this, nullptr);
        for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
            if (n->GetNodeType() != kNodeTypeText) n->RemoveStackContext(false);
        }
    }
    Node* parent = GetParent();
    if (!parent) return;
    if (!IsParticipant(this)) {
        if (IsFloating(this)) parent->RemoveStackContextFloat(this, nullptr);
        return;
    }
    parent->RemoveStackContextNode(this, nullptr);
    parent->RemoveStackContextPositioned(this, nullptr);
    SetElementFlag(kElementFlagStackContext, false);
}

void NodeElement::UpdateStackContext() {
    NodeIterator walk(this, nullptr);
    for (Node* n = this; n; n = walk.GetNext()) {
        NodeElement* element = AsElement(n);
        if (!element) continue;
        if (!element->GetLayoutPropertiesIfAny()) element->ApplyStyleSheets(0, 0, false);
        element->InitStackContext(false, false);
    }
}
