#include "document/tree/parser/NestingRepair.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/NodeNestingCorrection.h"
#include "document/tree/NodeText.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <cstdint>
#include <vector>

namespace {

bool HasTag(Node* node, int16_t tag) { return node && node->IsElement() && node->GetTag() == tag; }

bool IsWhiteSpaceText(Node* node) {
    return node && node->IsTextNode() && static_cast<NodeText*>(node)->ContainsOnlyWhiteSpace();
}

// Layout's helper boxes (table rows and columns) never join an inline run.
bool IsHelperBox(Node* node) {
    const int16_t display = NodeDisplay::Of(node);
    return display == kDisplayTableRow || display == kDisplayTableColumn || display == kDisplayTableColumnGroup;
}

// Moves a node from wherever it stands to the end of a new parent; its stacking context
// follows it (taking it out of its old parent removed it).
void MoveToEnd(Node* node, Node* parent) {
    if (Node* old = node->GetParent()) old->RemoveChild(node);
    parent->AddLastChild(node);
    node->InitStackContext(false, true);
}

void MoveBefore(Node* node, Node* parent, Node* reference) {
    if (Node* old = node->GetParent()) old->RemoveChild(node);
    parent->AddChildBefore(node, reference);
    node->InitStackContext(false, true);
}

void MoveAfter(Node* node, Node* parent, Node* reference) {
    if (Node* old = node->GetParent()) old->RemoveChild(node);
    parent->AddChildAfter(node, reference);
    node->InitStackContext(false, true);
}

// The node's layout box learns the inline container that holds it.
void TellInlineContainer(Node* node, Node* container) {
    if (NodeLayoutBox* box = node->GetLayoutObject()) box->SetInlineContainer(container);
}

// Whether a walk over inline content enters the node: not blocks, not tables.
bool EntersForInlineContent(Node* node) { return !NodeDisplay::IsBlock(node) && !NodeDisplay::IsTable(node); }

// After a node joined an inline container, its inline descendants find their container
// through their ancestors again.
void ClearInlineContainersBelow(Node* node) {
    NodeIterator walk(node, nullptr);
    for (Node* n = walk.GetNext(EntersForInlineContent(node), nullptr); n;
         n = walk.GetNext(EntersForInlineContent(n), nullptr)) {
        TellInlineContainer(n, nullptr);
    }
}

// The parse's count of corrections is 16-bit: it stops at its top rather than wrap to a
// negative count that end tags would misread.
void CountCorrection(NestingState& state) {
    if (state.correctionCount && *state.correctionCount < INT16_MAX) ++*state.correctionCount;
}

bool IsInlineContainerWithOnlyWhiteSpace(Node* node) {
    if (!node || !node->IsInlineContainer()) return false;
    Node* first = node->GetFirstChild();
    return !first || (first == node->GetLastChild() && IsWhiteSpaceText(first));
}

}  // namespace

// ---- Inline containers ----

void NestingRepair::AdjustInlineAndBlockNesting(Node* node, NestingState& state, bool isNew) {
    Node* parent = node ? node->GetParent() : nullptr;
    if (!parent) return;
    if (HasTag(node, kTagBody) && HasTag(parent, kTagHtml)) return;

    const bool floated = NodeDisplay::IsFloated(node);
    const bool inScriptOrStyle = HasTag(parent, kTagScript) || HasTag(parent, kTagStyle);
    bool outOfContent;
    if (node->GetNodeType() == kNodeTypeCDATA && inScriptOrStyle) {
        outOfContent = parent->IsHidden();
    } else {
        outOfContent = (node->IsHidden() && !floated) || !(node->IsElement() || node->IsTextNode()) || inScriptOrStyle;
    }
    if ((HasTag(parent, kTagTitle) && parent->IsHidden()) || HasTag(parent, kTagTextarea) || HasTag(parent, kTagOption))
        return;

    const bool floatInInlineBlock = floated && NodeDisplay::Of(parent) == kDisplayInlineBlock;
    const bool inlineTable = NodeDisplay::Of(node) == kDisplayInlineTable;
    if (node->IsPositioned() || (floated && !floatInInlineBlock) || inlineTable || outOfContent) {
        if (!isNew) {
            if (outOfContent) return;
            // Merely out of flow: placed like any other content below.
        } else {
            if (parent->IsInlineContainer()) return;
            Node* previous = node->GetPrevNonPosOrFloatElementNode(false);
            if (outOfContent && node->IsElement() && ElementList::IsBlockElement(node->GetTag())) {
                // A hidden block drops the white space left waiting before it, and joins no
                // inline run.
                if (IsInlineContainerWithOnlyWhiteSpace(previous)) {
                    if (state.current && *state.current == previous) *state.current = parent;
                    parent->RemoveChild(previous);
                    Node::DisposeRemovedNode(previous, previous->GetDocument());
                }
                return;
            }
            // Comments, scripts and hidden inline content stay in the inline run they stand
            // in, so that they do not split one line into several anonymous blocks.
            Node* container = previous;
            if (inlineTable && container && !container->IsInlineContainer() && container->GetLastChild() &&
                container->GetLastChild()->IsInlineContainer()) {
                container = container->GetLastChild();
            }
            // Out-of-flow content joins the inline run it stands in.
            if (container && container->IsInlineContainer() && !Node::IsHidden(container, true)) {
                MoveToEnd(node, container);
                TellInlineContainer(node, container);
                container->ApplyStyleSheets(0, 0, false);
                container->Initialize(true, true);
                if (node->IsPositioned()) {
                    NodeLayoutBox* box = node->GetLayoutObject();
                    container->SetHasPositionedElements(true, box && box->mPosition == NodeLayoutBox::kPositionFixed);
                } else if (floated) {
                    container->SetHasFloats(true);
                }
            } else if (inlineTable && !node->IsPositioned() && !floated && !outOfContent &&
                       (NodeDisplay::IsBlock(parent) || NodeDisplay::IsTableCell(parent) ||
                        NodeDisplay::Of(parent) == kDisplayTableCaption)) {
                // An inline table stands in a line: it starts an inline run of its own, which
                // the content after it joins.
                auto* run = new NodeInlineContainer(node->GetDocument());
                parent->AddChildBefore(run, node);
                MoveToEnd(node, run);
                TellInlineContainer(node, run);
                run->ApplyStyleSheets(0, 0, false);
                run->Initialize(true, true);
            }
            return;
        }
    }

    // A cell is never inline content, whatever box it has yet: an anonymous cell made in a row
    // whose last child is an inline run would otherwise be moved into that run, and the content
    // then moved into the cell would become its own ancestor.
    const bool inlineContent =
        (NodeDisplay::IsInline(node) && !IsHelperBox(node) && NodeDisplay::Of(node) != kDisplayTableCell) ||
        floatInInlineBlock;
    if (inlineContent) {
        if (parent->IsInlineContainer()) return;
        if (!NodeDisplay::IsBlock(parent) && !NodeDisplay::IsTableCell(parent) &&
            NodeDisplay::Of(parent) != kDisplayTableCaption)
            return;
        Node* container = node->GetPrevSibling();
        if (!container || !container->IsInlineContainer() || container->IsHidden()) {
            container = new NodeInlineContainer(node->GetDocument());
            parent->AddChildBefore(container, node);
        }
        parent->RemoveChild(node);
        container->AddLastChild(node);
        TellInlineContainer(node, container);
        container->ApplyStyleSheets(0, 0, false);
        node->InitStackContext(false, true);
        container->Initialize(true, true);
        ClearInlineContainersBelow(node);
        return;
    }

    // Block content leaves an inline container it stands in.
    if (node->IsReplaced() || IsHelperBox(node) || node->IsPositioned() || floated) return;
    if (!parent->IsInlineContainer() || parent->IsHidden()) return;
    Node* grand = parent->GetParent();
    if (!grand) return;
    if (node == parent->GetFirstChild() && node != parent->GetLastChild()) {
        MoveBefore(node, grand, parent);
    } else {
        // Content after the block stays after it: it goes on in a container of its own.
        Node* rest = node->GetNextSibling();
        MoveAfter(node, grand, parent);
        if (rest) {
            auto* after = new NodeInlineContainer(node->GetDocument());
            grand->AddChildAfter(after, node);
            while (rest) {
                Node* next = rest->GetNextSibling();
                MoveToEnd(rest, after);
                rest->ResetInlineContainer();
                rest = next;
            }
            after->ApplyStyleSheets(0, 0, false);
            after->Initialize(true, true);
        }
    }
    if (state.current && *state.current == parent) *state.current = grand;
}

// ---- Anonymous table parts and block-in-inline splitting ----

namespace {

bool IsTableDisplay(int16_t display) { return display == kDisplayTable || display == kDisplayInlineTable; }

bool IsAnonymousTable(Node* node) {
    return node && node->IsElement() && node->IsHelperNode() && node->GetTag() == 0 &&
           IsTableDisplay(NodeDisplay::Of(node));
}

bool IsAnonymous(Node* node, int16_t display) {
    return node && node->IsElement() && node->IsHelperNode() && node->GetTag() == 0 && !node->IsInlineContainer() &&
           !node->IsNestingContainer() && NodeDisplay::Of(node) == display;
}

// The sibling before the node, past white space: white space between table parts belongs to no
// cell, so it must not keep consecutive parts from sharing one anonymous row or table.
Node* PreviousPastWhiteSpace(Node* node) {
    Node* previous = node->GetPrevSibling();
    while (previous && (IsWhiteSpaceText(previous) || IsInlineContainerWithOnlyWhiteSpace(previous)))
        previous = previous->GetPrevSibling();
    return previous;
}

// The white space between a part and the anonymous wrapper it joins goes in with it: between
// table parts it belongs to no cell and shows nowhere, where left outside it would stand in
// the line after the wrapper.
void MoveWhiteSpaceInto(Node* previous, Node* node, Node* into) {
    for (Node* n = previous->GetNextSibling(); n && n != node;) {
        Node* next = n->GetNextSibling();
        MoveToEnd(n, into);
        n = next;
    }
}

// Whether a table part standing in an anonymous cell or row belongs beside it instead: the
// wrapper was made for the content before the part (a block in a row group, text in a row), and
// the parse goes on inside it once that content is closed.
bool BelongsBesideWrapper(int16_t display, Node* parent) {
    const bool rowOrAbove = display == kDisplayTableRow || NodeDisplay::IsRowGroup(display) ||
                            display == kDisplayTableCaption || display == kDisplayTableColumn ||
                            display == kDisplayTableColumnGroup;
    if (IsAnonymous(parent, kDisplayTableCell)) return rowOrAbove || display == kDisplayTableCell;
    if (IsAnonymous(parent, kDisplayTableRow)) return rowOrAbove;
    return false;
}

Node* ParentElement(Node* node) {
    Node* parent = node->GetParent();
    return parent && parent->IsElement() ? parent : nullptr;
}

// An anonymous table part, set up as every wrapper is, standing in the parent before the
// reference node (last when null).
Node* MakeAnonymous(int16_t display, Node* parent, Node* before) {
    auto* wrapper = new NodeElement(parent->GetDocument(), 0);
    wrapper->SetFlag(Node::kFlagHelperNode, true);
    // The display goes into its computed style too: its box is made from that style, and a
    // wrapper whose style said nothing would keep the plain box every new node starts with,
    // which lays out as inline content and paints nothing inside it.
    wrapper->GetLayoutProperties()->SetDisplay(display);
    wrapper->SetComputedDisplay(display);
    if (before) {
        parent->AddChildBefore(wrapper, before);
    } else {
        parent->AddLastChild(wrapper);
    }
    wrapper->ApplyStyleSheets(0, 0, false);
    NestingState none;
    NestingRepair::AdjustInlineAndBlockNesting(wrapper, none, true);
    wrapper->Initialize(true, true);
    wrapper->Finalize();
    return wrapper;
}

}  // namespace

void NestingRepair::CorrectNesting(Node* node, NestingState& state, bool* moved) {
    if (!node || state.dataDocument || !state.bodyExists) return;
    if (node->IsHidden() || node->GetNodeType() == kNodeTypeComment) return;

    while (node) {
        Node* parent = ParentElement(node);
        if (parent && parent->IsInlineContainer() && parent->GetFirstChild()) {
            const int16_t above = NodeDisplay::Of(parent->GetParent());
            if (above == kDisplayTableRow || NodeDisplay::IsRowGroup(above)) {
                node = parent;
                parent = ParentElement(node);
            }
        }
        int16_t display = NodeDisplay::Of(node);
        while (!state.fragment && parent && BelongsBesideWrapper(display, parent)) {
            Node* above = ParentElement(parent);
            if (!above) break;
            MoveAfter(node, above, parent);
            if (state.current && *state.current == parent) *state.current = above;
            parent = above;
        }

        if (!state.fragment && parent) {
            // A cell outside a row gets one.
            if (display == kDisplayTableCell) {
                if (NodeDisplay::Of(parent) == kDisplayTableRow) return;
                Node* previous = PreviousPastWhiteSpace(node);
                if (IsAnonymous(previous, kDisplayTableRow)) {
                    MoveWhiteSpaceInto(previous, node, previous);
                    MoveToEnd(node, previous);
                    return;
                }
                if (IsAnonymousTable(previous) && IsAnonymous(previous->GetLastChild(), kDisplayTableRow)) {
                    MoveWhiteSpaceInto(previous, node, previous->GetLastChild());
                    MoveToEnd(node, previous->GetLastChild());
                    return;
                }
                Node* row = MakeAnonymous(kDisplayTableRow, parent, node);
                MoveToEnd(node, row);
                node = row;
                display = kDisplayTableRow;
            }
            // Rows, row groups and captions outside a table get one.
            if (display == kDisplayTableRow || NodeDisplay::IsRowGroup(display) || display == kDisplayTableCaption) {
                const int16_t parentDisplay = NodeDisplay::Of(parent);
                if (IsTableDisplay(parentDisplay) ||
                    (display == kDisplayTableRow && NodeDisplay::IsRowGroup(parentDisplay)))
                    return;
                Node* previous = PreviousPastWhiteSpace(node);
                if (IsAnonymousTable(previous)) {
                    MoveWhiteSpaceInto(previous, node, previous);
                    MoveToEnd(node, previous);
                    return;
                }
                // Inside an inline box the table stands in the line: an inline table.
                const bool inLine = !parent->IsInlineContainer() && !parent->IsNestingContainer() &&
                                    NodeDisplay::Of(parent) == kDisplayInline;
                display = inLine ? kDisplayInlineTable : kDisplayTable;
                Node* table = MakeAnonymous(display, parent, node);
                MoveToEnd(node, table);
                node = table;
            }
            // Content directly in a table goes into an anonymous cell.
            Node* table = parent->IsInlineContainer() ? ParentElement(parent) : parent;
            if (table && IsTableDisplay(NodeDisplay::Of(table)) && !HasTag(node, kTagForm) &&
                display != kDisplayTableRow && display != kDisplayTableCaption && display != kDisplayTableColumn &&
                display != kDisplayTableColumnGroup && !NodeDisplay::IsRowGroup(display)) {
                if (IsWhiteSpaceText(node)) return;
                Node* moving = parent->IsInlineContainer() ? parent : node;
                Node* previous = moving->GetPrevSibling();
                while (previous && !previous->IsElement()) previous = previous->GetPrevSibling();
                Node* cell;
                const int16_t previousDisplay = NodeDisplay::Of(previous);
                if (IsAnonymous(previous, kDisplayTableRow) &&
                    IsAnonymous(previous->GetLastChild(), kDisplayTableCell)) {
                    cell = previous->GetLastChild();
                } else if (previousDisplay == kDisplayTableRow) {
                    cell = MakeAnonymous(kDisplayTableCell, previous, nullptr);
                } else if (NodeDisplay::IsRowGroup(previousDisplay)) {
                    // A cell never stands in a row group by itself: it gets its row.
                    cell =
                        MakeAnonymous(kDisplayTableCell, MakeAnonymous(kDisplayTableRow, previous, nullptr), nullptr);
                } else {
                    Node* row = MakeAnonymous(kDisplayTableRow, table, moving);
                    cell = MakeAnonymous(kDisplayTableCell, row, nullptr);
                }
                MoveToEnd(moving, cell);
                // In the cell the content is placed as any new content: inline content in a run.
                AdjustInlineAndBlockNesting(moving, state, true);
                if (state.current && (*state.current == parent || *state.current == table)) *state.current = cell;
                return;
            }
        }

        // Row groups hold only rows and rows only cells; consecutive other children share one
        // anonymous row or cell.
        if (parent && !HasTag(node, kTagForm)) {
            if (NodeDisplay::IsRowGroup(NodeDisplay::Of(parent)) && display != kDisplayTableRow) {
                Node* previous = PreviousPastWhiteSpace(node);
                Node* row =
                    IsAnonymous(previous, kDisplayTableRow) ? previous : MakeAnonymous(kDisplayTableRow, parent, node);
                MoveToEnd(node, row);
                if (state.current && *state.current == parent) *state.current = row;
                parent = row;
            }
            if (NodeDisplay::Of(parent) == kDisplayTableRow && display != kDisplayTableCaption &&
                display != kDisplayTableColumn && display != kDisplayTableColumnGroup && display != kDisplayTableCell &&
                !NodeDisplay::IsRowGroup(display) && display != kDisplayTableRow) {
                Node* previous = PreviousPastWhiteSpace(node);
                Node* cell = IsAnonymous(previous, kDisplayTableCell) ? previous
                                                                      : MakeAnonymous(kDisplayTableCell, parent, node);
                MoveToEnd(node, cell);
                AdjustInlineAndBlockNesting(node, state, true);
                if (state.current && *state.current == parent) *state.current = cell;
                parent = ParentElement(node);
            }
        }

        // A block inside an inline element: the inline element is carried on past it in a
        // nesting correction.
        if (NodeDisplay::IsInline(node) || state.fragment || !parent) return;
        if (node->IsPositioned() || NodeDisplay::IsFloated(node)) return;
        if (!parent->IsInlineContainer() && (NodeDisplay::IsBlock(parent) || !NodeDisplay::IsInline(parent))) return;
        Node* grand = ParentElement(parent);
        if (!grand) return;
        Node* continued = node->IsNestingContainer() ? node->GetRealParent() : parent;
        auto* correction = new NodeNestingCorrection(node->GetDocument(), continued->GetTag(), continued);
        CountCorrection(state);
        grand->AddChildAfter(correction, parent);
        Node* inlineRun = nullptr;
        for (Node* sibling = node; sibling;) {
            Node* next = sibling->GetNextSibling();
            if (!NodeDisplay::IsInline(sibling) ||
                (sibling->IsHidden() && !sibling->IsInlineContainer() && !sibling->IsNestingContainer())) {
                MoveToEnd(sibling, correction);
                if (moved) *moved = true;
            } else if (parent->IsInlineContainer()) {
                if (!inlineRun) {
                    inlineRun = new NodeInlineContainer(node->GetDocument());
                    grand->AddChildAfter(inlineRun, correction);
                }
                MoveToEnd(sibling, inlineRun);
                sibling->ResetInlineContainer();
            }
            sibling = next;
        }
        if (inlineRun) {
            inlineRun->ApplyStyleSheets(0, 0, false);
            inlineRun->Initialize(true, true);
        }
        if (state.current && *state.current == parent) *state.current = correction;
        correction->ApplyStyleSheets(0, 0, false);
        correction->Initialize(true, true);
        moved = nullptr;
        node = correction;
    }
}

// ---- Paragraph corrections ----

Node* NestingRepair::CorrectNestingP(Node* block, NestingState& state) {
    if (!block || state.dataDocument || !state.current || !*state.current) return nullptr;
    Node* current = *state.current;
    NodeNestingCorrection* correction;
    if (NodeDisplay::IsTableCell(block)) {
        correction = new NodeNestingCorrection(block->GetDocument(), current->GetTag(), current);
        block->AddLastChild(correction);
    } else {
        Node* grand = block->GetParent();
        if (!grand) return nullptr;
        if (grand->IsNestingContainer()) return grand;
        correction = new NodeNestingCorrection(block->GetDocument(), block->GetTag(), current);
        grand->AddChildAfter(correction, block);
    }
    CountCorrection(state);
    correction->ApplyStyleSheets(0, 0, false);
    correction->Initialize(true, true);
    AddLayoutProperties(current, block, correction);
    return correction;
}

// ---- Display changes ----

namespace {

// Every node of the subtree in document order, outside list markers skipped with their content.
template <typename Visit>
void WalkForStacking(Node* node, Visit visit) {
    NodeIterator walk(node, nullptr);
    Node* n = node;
    while (n) {
        const bool marker = n->HasFlag(Node::kFlagOutsideListMarker);
        if (!marker) visit(n);
        n = walk.GetNext(!marker, nullptr);
    }
}

}  // namespace

// Runs after a parse (restyling, tree cloning): no current node, no correction count, and
// a data document never gets here because its nodes are never styled.
void NestingRepair::DisplayHasChanged(Node* node, bool restack, bool* moved) {
    if (!node) return;
    if (restack && node->HasFlag(Node::kFlagHasPositioned)) {
        WalkForStacking(node, [](Node* n) { n->RemoveStackContext(false); });
    } else {
        restack = false;
    }

    Node* parent = node->GetParent();
    const bool block = NodeDisplay::IsBlock(node) && !NodeDisplay::IsInline(node);
    if (block && parent && parent->IsInlineContainer() && parent->GetFirstChild() == node &&
        parent->GetLastChild() == node && parent->GetParent()) {
        // The block's container held nothing else: the block takes its place.
        Node* grand = parent->GetParent();
        parent->RemoveChild(node);
        grand->AddChildBefore(node, parent);
        grand->RemoveChild(parent);
        delete parent;
        grand->ResetInlineContainer();
    } else if (NodeDisplay::Of(node) == kDisplayInline && node->GetFirstChild() &&
               node->GetFirstChild() == node->GetLastChild() && node->GetFirstChild()->IsInlineContainer()) {
        // An inline element holds its inline content directly.
        Node* container = node->GetFirstChild();
        while (Node* child = container->GetFirstChild()) {
            container->RemoveChild(child);
            node->AddChildBefore(child, container);
        }
        node->RemoveChild(container);
        Node::DisposeRemovedNode(container, container->GetDocument());
        node->ResetInlineContainer();
    }

    NestingState none;
    AdjustInlineAndBlockNesting(node, none, false);
    CorrectNesting(node, none, moved);
    // Inline content the node held directly (it was inline itself) now stands in a box that
    // lays out lines only from inline containers: it is gathered as new content would be.
    for (Node* child = node->GetFirstChild(); child;) {
        Node* next = child->GetNextSibling();
        if (!child->IsInlineContainer() && !child->IsNestingContainer()) AdjustInlineAndBlockNesting(child, none, true);
        child = next;
    }
    node->Initialize(false, true);

    if (restack) WalkForStacking(node, [](Node* n) { n->InitStackContext(false, false); });
}

// ---- Inherited style ----

// The walk is the tree's; what is inherited is the style engine's (TreeServices::InheritStyle).
// The tree's tests give their fake services no inherited properties, so there only the order of
// the calls is seen.
void NestingRepair::AddLayoutProperties(Node* from, Node* to, Node* target) {
    if (!from || !target) return;
    // Outermost first, so that nearer elements override what farther ones gave.
    std::vector<Node*> chain;
    for (Node* n = from; n; n = n->GetParent()) {
        if (n->IsElement()) chain.push_back(n);
        if (n == to) break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) GetTreeServices().InheritStyle(*it, target);
}
