#include "document/tree/parser/NestingRepair.h"

#include "document/tree/Node.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeInlineContainer.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/NodeNestingCorrection.h"
#include "document/tree/NodeText.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Unbuilt(const char* what) {
    throw std::logic_error(std::string("nesting repair: ") + what + " is not built yet");
}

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
            if (outOfContent) {
                // A hidden block drops the white space left waiting before it.
                if (node->IsElement() && ElementList::IsBlockElement(node->GetTag()) &&
                    IsInlineContainerWithOnlyWhiteSpace(previous)) {
                    if (state.current && *state.current == previous) *state.current = parent;
                    parent->RemoveChild(previous);
                    Node::DisposeRemovedNode(previous, previous->GetDocument());
                }
                return;
            }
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
                    container->SetHasPositionedElements(true, box && box->mPosition == 3);
                } else if (floated) {
                    container->SetHasFloats(true);
                }
            }
            return;
        }
    }

    const bool inlineContent = (NodeDisplay::IsInline(node) && !IsHelperBox(node)) || floatInInlineBlock;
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
                parent->RemoveChild(rest);
                after->AddLastChild(rest);
                rest->ResetInlineContainer();
                rest->InitStackContext(false, true);
                rest = next;
            }
            after->ApplyStyleSheets(0, 0, false);
            after->Initialize(true, true);
        }
    }
    if (state.current && *state.current == parent) *state.current = grand;
}

// ---- Anonymous table parts and block-in-inline splitting ----

void NestingRepair::CorrectNesting(Node* node, NestingState& state, bool* moved) {
    (void)moved;
    if (!node || state.dataDocument || !state.bodyExists) return;
    if (node->IsHidden() || node->GetNodeType() == kNodeTypeComment) return;

    Node* parent = node->GetParent();
    if (parent && !parent->IsElement()) parent = nullptr;
    const int16_t display = NodeDisplay::Of(node);
    if (parent && parent->IsInlineContainer() && parent->GetFirstChild()) {
        Node* above = parent->GetParent();
        const int16_t aboveDisplay = NodeDisplay::Of(above);
        if (aboveDisplay == kDisplayTableRow || NodeDisplay::IsRowGroup(aboveDisplay))
            Unbuilt("inline content directly in table rows");
    }
    const int16_t parentDisplay = NodeDisplay::Of(parent);
    if (!state.fragment && parent) {
        if (display == kDisplayTableCell) {
            if (parentDisplay != kDisplayTableRow) Unbuilt("anonymous table rows");
            return;
        }
        if (display == kDisplayTableRow || NodeDisplay::IsRowGroup(display) || display == kDisplayTableCaption) {
            const bool inTable = parentDisplay == kDisplayTable || parentDisplay == kDisplayInlineTable ||
                                 (display == kDisplayTableRow && NodeDisplay::IsRowGroup(parentDisplay));
            if (!inTable) Unbuilt("anonymous tables");
            return;
        }
        Node* table = parent->IsInlineContainer() ? parent->GetParent() : parent;
        const int16_t tableDisplay = NodeDisplay::Of(table);
        if ((tableDisplay == kDisplayTable || tableDisplay == kDisplayInlineTable) && !HasTag(node, kTagForm) &&
            display != kDisplayTableColumn && display != kDisplayTableColumnGroup && !IsWhiteSpaceText(node))
            Unbuilt("anonymous table cells");
    }
    if (parent && !HasTag(node, kTagForm)) {
        if (NodeDisplay::IsRowGroup(parentDisplay) && display != kDisplayTableRow && display != kDisplayTableCell)
            Unbuilt("anonymous rows in row groups");
        if (parentDisplay == kDisplayTableRow && display != kDisplayTableCaption && display != kDisplayTableColumn &&
            display != kDisplayTableColumnGroup && display != kDisplayTableCell && !NodeDisplay::IsRowGroup(display) &&
            display != kDisplayTableRow)
            Unbuilt("anonymous cells in rows");
    }
    if (NodeDisplay::IsInline(node) || state.fragment || !parent) return;
    if (node->IsPositioned() || NodeDisplay::IsFloated(node)) return;
    if (!parent->IsInlineContainer() && (NodeDisplay::IsBlock(parent) || !NodeDisplay::IsInline(parent))) return;
    Unbuilt("block-in-inline splitting");
}

Node* NestingRepair::CorrectNestingP(Node*, NestingState&) { Unbuilt("paragraph corrections"); }
void NestingRepair::DisplayHasChanged(Node*, bool, bool*) { Unbuilt("display changes"); }
void NestingRepair::AddLayoutProperties(Node*, Node*, Node*) { Unbuilt("inherited style"); }
