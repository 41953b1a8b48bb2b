#include "document/controller/Restyle.h"

#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSS2Values.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeObject.h"
#include "document/tree/TreeDocument.h"

#include <algorithm>
#include <memory>

Restyle::Counts Restyle::sCounts;

namespace {

uint32_t DependencyMark(uint32_t counterMask) {
    return counterMask == Node::kFlagHoverCount    ? Node::kFlagStyleUsesHover
           : counterMask == Node::kFlagActiveCount ? Node::kFlagStyleUsesActive
                                                   : Node::kFlagStyleUsesFocus;
}

bool IsAncestorOrSelf(const Node* ancestor, Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (n == ancestor) return true;
    }
    return false;
}

// The comparison gives class 2 also to a line height and to margins, borders and paddings
// that trade space on a side: the text stays as it was measured, but lines and content move,
// which only a layout places. Such a change is laid out.
bool MovesContent(const LayoutProperties& before, const LayoutProperties& after) {
    if (!LayoutProperties::IsEqual(before.GetLineHeight(), after.GetLineHeight())) return true;
    using Getter = const CSS2Unit* (LayoutProperties::*)() const;
    static const Getter kSides[] = {
        &LayoutProperties::GetMarginTop,       &LayoutProperties::GetMarginBottom,
        &LayoutProperties::GetMarginLeft,      &LayoutProperties::GetMarginRight,
        &LayoutProperties::GetPaddingTop,      &LayoutProperties::GetPaddingBottom,
        &LayoutProperties::GetPaddingLeft,     &LayoutProperties::GetPaddingRight,
        &LayoutProperties::GetBorderWidthTop,  &LayoutProperties::GetBorderWidthBottom,
        &LayoutProperties::GetBorderWidthLeft, &LayoutProperties::GetBorderWidthRight,
    };
    for (Getter get : kSides) {
        if (!LayoutProperties::IsEqual((before.*get)(), (after.*get)())) return true;
    }
    using StyleGetter = int16_t (LayoutProperties::*)() const;
    static const StyleGetter kStyles[] = {&LayoutProperties::GetBorderStyleTop, &LayoutProperties::GetBorderStyleBottom,
                                          &LayoutProperties::GetBorderStyleLeft,
                                          &LayoutProperties::GetBorderStyleRight};
    for (StyleGetter get : kStyles) {
        if ((before.*get)() != (after.*get)()) return true;
    }
    return false;
}

// The box whose area shows the node: an inline element's boxes lie on the lines of its
// inline container, whose block is repainted.
Node* PaintedBox(Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        LayoutObject* box = LayoutObject::Of(n);
        if (box == nullptr) continue;
        if (!box->IsInline() || box->IsBlock() || n->IsInlineContainer()) return n;
    }
    return node;
}

// A map's area has no box: its outline shows on the images that use its map, which are
// repainted too.
void RefreshImagesOfArea(Document& document, Node* area) {
    if (!NodeObject::IsMapArea(area)) return;
    if (const std::vector<Node*>* images = document.GetNodeList(DocumentNodeList::kImages)) {
        for (Node* node : *images) {
            auto* image = dynamic_cast<NodeObject*>(node);
            Node* map = image != nullptr && image->GetMapName() ? image->FindMapNode() : nullptr;
            if (map != nullptr && IsAncestorOrSelf(map, area)) document.RefreshNode(image, false);
        }
    }
}

// The inline formatting context the node's text belongs to: its own when it is an inline
// container, else that of the nearest inline container above it.
TextLayoutObject* ContextAbove(Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        if (n->IsInlineContainer()) {
            LayoutObject* box = LayoutObject::Of(n);
            return box != nullptr ? box->GetTextLayout(0) : nullptr;
        }
        LayoutObject* box = LayoutObject::Of(n);
        if (box != nullptr && box->IsBlock() && n != node) return nullptr;
    }
    return nullptr;
}

// The box from which a geometry change of the node is laid out: the nearest box above that
// is laid out on its own (an absolutely or fixedly placed one), or none for the whole page.
Node* LayoutRoot(Node* node) {
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        LayoutObject* box = LayoutObject::Of(n);
        if (box != nullptr && box->IsPositioned() && n->GetParent() != nullptr) return n;
    }
    return nullptr;
}

}  // namespace

Restyle::Restyle(Document& document) : mDocument(document) {}

void Restyle::Record(int changeClass, Node* node) {
    mHighest = std::max(mHighest, changeClass);
    for (Change& change : mChanges) {
        if (change.node == node) {
            change.changeClass = std::max(change.changeClass, changeClass);
            return;
        }
    }
    mChanges.push_back(Change{changeClass, node});
}

void Restyle::CollectOne(Node* node) {
    if (!node->IsElement()) return;
    const bool wasHidden = node->IsHidden();
    if (node->IsHelperNode()) {
        // The program's own nodes keep the style they were made with; only their hiddenness
        // follows their parent.
        node->ApplyStyleSheets(0, 0, false);
        if (node->IsHidden() != wasHidden) Record(4, node);
        return;
    }
    std::unique_ptr<LayoutProperties> before;
    if (LayoutProperties* style = node->GetLayoutPropertiesIfAny()) {
        before = std::make_unique<LayoutProperties>(node);
        style->AddTo(before.get());
    }
    node->ApplyNewStyleSheets(true);
    ++sCounts.restyled;
    const LayoutProperties* after = node->GetLayoutPropertiesIfAny();
    int changeClass = 4;
    if (node->IsHidden() == wasHidden && before != nullptr) {
        changeClass = before->DifferenceCausesReflow(after);
        if (changeClass == 2 && after != nullptr && MovesContent(*before, *after)) changeClass = 3;
    }
    // A hidden node has nothing to show or lay out until it is shown; but an area's outline
    // shows on its images.
    if (changeClass > 0 && changeClass < 4 && node->IsHidden()) {
        if (NodeObject::IsMapArea(node)) Record(1, node);
        return;
    }
    if (changeClass > 0) Record(changeClass, node);
}

void Restyle::Collect(Node* node, bool siblings, bool children) {
    if (node == nullptr) return;
    const auto subtree = [&](Node* top) {
        if (!children) {
            CollectOne(top);
            return;
        }
        // Parents first: a child's style inherits from its parent's new one.
        NodeIterator walk(top, nullptr);
        for (Node* n = top; n != nullptr; n = walk.GetNext()) CollectOne(n);
    };
    subtree(node);
    if (!siblings) return;
    for (Node* sibling = node->GetNextSibling(); sibling != nullptr; sibling = sibling->GetNextSibling())
        subtree(sibling);
}

void Restyle::Apply() {
    std::vector<Change> changes = std::move(mChanges);
    mChanges.clear();
    mHighest = 0;
    if (changes.empty()) return;
    // A change of box structure: the page's own restyle rebuilds boxes, markers, generated
    // content and stacking, and lays the page out.
    for (const Change& change : changes) {
        if (change.changeClass >= 4) {
            ++sCounts.rebuilt;
            mDocument.Reflow(true, false);
            return;
        }
    }
    // Geometry: the layout roots above the changed nodes, the whole page when any has none.
    std::vector<Node*> roots;
    bool wholePage = false;
    const auto layOut = [&](Node* node) {
        Node* root = LayoutRoot(node);
        if (root == nullptr)
            wholePage = true;
        else if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    };
    for (const Change& change : changes) {
        if (change.changeClass == 2) {
            // The text styles of the node's runs, in the context it stands in and in those
            // below it. A context with ::first-line or ::first-letter styles is laid out.
            bool filled = true;
            if (TextLayoutObject* above = ContextAbove(change.node)) {
                filled = above->UpdateStyles(change.node);
                ++sCounts.textRestyled;
            }
            NodeIterator walk(change.node, nullptr);
            for (Node* n = change.node; n != nullptr && filled; n = walk.GetNext()) {
                if (n == change.node || !n->IsInlineContainer()) continue;
                LayoutObject* box = LayoutObject::Of(n);
                if (TextLayoutObject* text = box != nullptr ? box->GetTextLayout(0) : nullptr) {
                    filled = text->UpdateStyles(nullptr);
                    ++sCounts.textRestyled;
                }
            }
            if (!filled) {
                layOut(change.node);
                continue;
            }
        }
        if (change.changeClass <= 2) {
            change.node->InitBackgroundImage();
            RefreshImagesOfArea(mDocument, change.node);
            if (!change.node->IsHidden()) mDocument.RefreshNode(PaintedBox(change.node), false);
            ++sCounts.repainted;
        } else {
            layOut(change.node);
        }
    }
    if (wholePage) {
        ++sCounts.laidOut;
        mDocument.ScheduleLayout(true, nullptr);
        return;
    }
    for (Node* root : roots) {
        // Its subtree loses its laid-out bits; clearing the root's own asks the document for
        // a layout of that box alone.
        if (LayoutObject* box = LayoutObject::Of(root)) {
            ++sCounts.laidOut;
            box->SetLayoutedChilds(false, true);
        }
    }
}

namespace {

// The state counters are two-bit fields of the node's flags; they stop at 0 and at 3.
void StepState(Node* node, uint32_t mask, bool on) {
    const uint32_t shift = mask == Node::kFlagHoverCount ? 0 : mask == Node::kFlagActiveCount ? 2 : 4;
    uint32_t count = (node->GetFlags() & mask) >> shift;
    if (on && count < 3) ++count;
    if (!on && count > 0) --count;
    const uint32_t flags = (node->GetFlags() & ~mask) | (count << shift);
    node->SetFlag(mask, false);
    node->SetFlag(flags & mask, true);
}

}  // namespace

std::vector<Node*> Restyle::ChangeState(Node* node, uint32_t counterMask, bool on, bool ancestors) {
    std::vector<Node*> changed;
    for (Node* n = node; n != nullptr; n = ancestors ? n->GetParent() : nullptr) {
        StepState(n, counterMask, on);
        changed.push_back(n);
    }
    return changed;
}

void Restyle::Hover(Document& document, Node* from, Node* to) {
    std::vector<Node*> changed;
    if (from != nullptr) changed = ChangeState(from, Node::kFlagHoverCount, false, true);
    if (to != nullptr) {
        const std::vector<Node*> on = ChangeState(to, Node::kFlagHoverCount, true, true);
        changed.insert(changed.end(), on.begin(), on.end());
    }
    // Ancestors both chains share keep their state: only the others are styled again.
    std::vector<Node*> differ;
    for (Node* n : changed) {
        if (std::count(changed.begin(), changed.end(), n) == 1) differ.push_back(n);
    }
    StateChanged(document, differ, Node::kFlagHoverCount);
}

void Restyle::StateChanged(Document& document, const std::vector<Node*>& changed, uint32_t counterMask) {
    const uint32_t mark = DependencyMark(counterMask);
    // The outermost nodes whose style depends on the state: restyling one takes in its subtree.
    std::vector<Node*> tops;
    for (Node* node : changed) {
        if (!node->IsElement() || !node->HasFlag(mark)) continue;
        bool inside = false;
        for (Node* other : changed) {
            if (other != node && other->IsElement() && other->HasFlag(mark) && IsAncestorOrSelf(other, node)) {
                inside = true;
                break;
            }
        }
        if (!inside && std::find(tops.begin(), tops.end(), node) == tops.end()) tops.push_back(node);
    }
    if (tops.empty()) return;
    Restyle restyle(document);
    for (Node* top : tops) restyle.Collect(top, true, true);
    restyle.Apply();
}

void Restyle::ReflowCSS(Document& document, Node* node) {
    Restyle restyle(document);
    restyle.Collect(node, false, true);
    restyle.Apply();
}
