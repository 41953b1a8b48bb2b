// The element's layout box from its computed display: the display the cascade left is corrected
// (floats and absolutely positioned boxes are blocks, table parts outside tables are blocks,
// quirks-mode adjustments), the box of that kind is kept or made, and the position and float
// kinds are written into it. Layout reads the boxes; it never makes them.

#include "document/tree/NodeElement.h"

#include "document/tree/CascadeSettings.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"

namespace {

// This range test needs the table part identifiers to be numbered together, from caption to row
// group, with no other display between them.
bool IsTablePart(int16_t display) { return display >= kCSSValueTableCaption && display <= kCSSValueTableRowGroup; }

// A null node or one without a box answers false, so callers can pass GetParent() results straight
// in.
bool BoxIs(Node* node, bool (NodeLayoutBox::*question)() const) {
    NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    return box && (box->*question)();
}

// KindOf gives header, footer and body groups the same box kind, so this is true for all three.
bool IsRowGroupBox(Node* node) {
    NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    return box && box->GetLayoutID() == int32_t(LayoutBoxKind::kTableRowGroup);
}

bool StandardsMode(Node* node) {
    CascadeSettings* document = GetCascadeSettings(node);
    return document && document->IsStandardsMode();
}

// The box class of a display, or false for a display that keeps the present box.
bool KindOf(int16_t display, LayoutBoxKind& kind, bool& inlineFlag) {
    // The inline flag is reset in every case, but kind is written only for a matched display, so a
    // caller must not read it after a false result.
    inlineFlag = false;
    switch (display) {
        case kCSSValueBlock: kind = LayoutBoxKind::kBlock; return true;
        case kCSSValueInlineBlock:
            kind = LayoutBoxKind::kBlock;
            inlineFlag = true;
            return true;
        case kCSSValueCompact: kind = LayoutBoxKind::kCompact; return true;
        case kCSSValueInline: kind = LayoutBoxKind::kInline; return true;
        case kCSSValueListItem: kind = LayoutBoxKind::kListItem; return true;
        case kCSSValueMarker: kind = LayoutBoxKind::kMarker; return true;
        case kCSSValueRunIn: kind = LayoutBoxKind::kRunIn; return true;
        case kCSSValueTable: kind = LayoutBoxKind::kTable; return true;
        case kCSSValueInlineTable:
            kind = LayoutBoxKind::kTable;
            inlineFlag = true;
            return true;
        case kCSSValueTableCaption: kind = LayoutBoxKind::kTableCaption; return true;
        case kCSSValueTableCell: kind = LayoutBoxKind::kTableCell; return true;
        case kCSSValueTableColumn:
        case kCSSValueTableColumnGroup: kind = LayoutBoxKind::kTableColumn; return true;
        case kCSSValueTableHeaderGroup:
        case kCSSValueTableFooterGroup:
        case kCSSValueTableRowGroup: kind = LayoutBoxKind::kTableRowGroup; return true;
        case kCSSValueTableRow: kind = LayoutBoxKind::kTableRow; return true;
        default: return false;
    }
}

}  // namespace

// Later steps see the display the earlier ones left: floats and positioning first, then table
// parts, inline special cases, body, and the table tag last. The table steps ask for the parent's
// box, not its style, so the parent must have its box before the child is corrected.
int16_t NodeElement::CorrectedDisplay(int16_t display, int16_t position, int16_t floating) {
    // A nesting correction carries an inline element's formatting around the block nested in
    // it, and holds that block: it is a block itself, whatever the element's own display.
    if (IsNestingContainer() && display != kCSSValueNone) return kCSSValueBlock;
    const bool outOfFlow = position == kCSSValueAbsolute || position == kCSSValueFixed;
    // RenderLayoutProperties clears the float of an absolute or fixed element before calling, so
    // the position has to be tested beside the float.
    if (floating == kCSSValueLeft || floating == kCSSValueRight || outOfFlow) {
        if (display == kCSSValueListItem || display == kCSSValueInline || display == kCSSValueInlineBlock ||
            display == kCSSValueCompact || display == kCSSValueRunIn || display == kCSSValueMarker ||
            IsTablePart(display))
            display = kCSSValueBlock;
        else if (display == kCSSValueInlineTable)
            display = kCSSValueTable;
    }
    // A floating element comes through here too: a td with a left float in a table's row goes from
    // cell to block above and back to cell below.
    Node* parent = GetParent();
    if (!outOfFlow && parent) {
        // Under a table box the tag decides, whatever the style says; elsewhere only the tag's own
        // group display is taken away. A tbody styled as a block becomes a row group in a table,
        // and a tbody styled as a row group in a div becomes a block.
        const auto group = [&](int16_t groupDisplay) {
            if (BoxIs(parent, &NodeLayoutBox::IsTable))
                display = groupDisplay;
            else if (display == groupDisplay)
                display = kCSSValueBlock;
        };
        switch (mTag) {
            case kTagTbody: group(kCSSValueTableRowGroup); break;
            case kTagThead: group(kCSSValueTableHeaderGroup); break;
            case kTagTfoot: group(kCSSValueTableFooterGroup); break;
            case kTagTr:
                if (BoxIs(parent, &NodeLayoutBox::IsTable) || IsRowGroupBox(parent))
                    display = kCSSValueTableRow;
                else if (display == kCSSValueTableRow)
                    display = kCSSValueBlock;
                break;
            case kTagTd:
            case kTagTh:
                // The row must itself stand in a table, directly or through a row group. grand is
                // dereferenced only after IsRowGroupBox answered true for it, which rules out
                // null.
                if (display != kCSSValueTableCell && BoxIs(parent, &NodeLayoutBox::IsTableRow)) {
                    Node* grand = parent->GetParent();
                    if ((IsRowGroupBox(grand) && BoxIs(grand->GetParent(), &NodeLayoutBox::IsTable)) ||
                        BoxIs(grand, &NodeLayoutBox::IsTable))
                        display = kCSSValueTableCell;
                }
                break;
            default: break;
        }
        // The form case needs an element without attributes, with nothing before it in the flow
        // and a block parent. The div case needs both a width and a height, outside standards
        // mode.
        if (display == kCSSValueInline) {
            const LayoutProperties* style = GetLayoutPropertiesIfAny();
            if (IsFormElement()) {
                display = kCSSValueInlineBlock;
            } else if (mTag == kTagForm && !mFirstAttribute && !GetPrevNonPosOrFloatElementNode(true) &&
                       BoxIs(parent, &NodeLayoutBox::IsBlock)) {
                display = kCSSValueBlock;
            } else if (mTag == kTagDiv && style && style->GetWidth() && style->GetHeight() && !StandardsMode(this)) {
                display = kCSSValueInlineBlock;
            }
        }
        if (mTag == kTagBody && display == kCSSValueInlineBlock) display = kCSSValueBlock;
    }
    // This stands outside the in-flow test, so it holds for positioned tables as well.
    if (mTag == kTagTable && display != kCSSValueTable && display != kCSSValueInlineTable && !StandardsMode(this))
        display = kCSSValueTable;
    return display;
}

void NodeElement::ApplyNewStyleSheets(bool recompute) {
    // The stack context is taken down before the style can change and set up again from the new
    // one. Without recompute the present style is just rendered again.
    RemoveStackContext(false);
    if (recompute) GetTreeServices().ApplyStyleSheets(this, 0, 0, false);
    RenderLayoutProperties(false);
    InitStackContext(false, false);
}

void NodeElement::RenderLayoutProperties(bool firstTime) {
    // Boxes are layout's: without its maker (a tree without layout) the element keeps the
    // display the cascade left and the box it has.
    if (!GetLayoutBoxMaker()) {
        Node::RenderLayoutProperties(firstTime);
        return;
    }
    // Hidden is worked out afresh: cleared here, then set by a hidden parent or by display none.
    // The parent must therefore be up to date before its children.
    SetHidden(false);
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) {
        Node::RenderLayoutProperties(firstTime);
        return;
    }
    SetFlag(kFlagStyleInitialised, false);
    SetFlag(kFlagLeftToRight, style->GetLTRDirection());
    if (GetParent() && GetParent()->IsHidden()) SetHidden(true);

    int16_t display = style->GetDisplay();
    const int16_t position = style->GetPosition();
    int16_t floating = style->GetFloat();
    if (position == kCSSValueAbsolute || position == kCSSValueFixed) floating = kCSSValueNone;
    // A row is never relatively positioned.
    const bool staticRow = mTag == kTagTr && display == kCSSValueTableRow && position == kCSSValueRelative;

    // No box is made here and none changes kind; a box left from an earlier display stays, and its
    // float bits are still refreshed below.
    if (display == kCSSValueNone) {
        SetHidden(true);
        mComputedDisplay = kDisplayNone;
    } else {
        display = CorrectedDisplay(display, position, floating);
        // Only the corrected display tells whether this is a cell, so its float is dropped after
        // the correction and not before.
        if (display == kCSSValueTableCell) floating = kCSSValueNone;
        LayoutBoxKind kind;
        bool inlineFlag = false;
        if (KindOf(display, kind, inlineFlag)) {
            SetLayoutBoxKind(kind, inlineFlag);
        }
        if (NodeLayoutBox* box = mLayout.get()) {
            // A box that stops being positioned no longer ends the widths walks below it.
            const bool wasPositioned = IsPositioned();
            // staticRow has to be tested first: its position is relative, so the next arm would
            // take it.
            box->mPosition = staticRow                       ? NodeLayoutBox::kPositionStatic
                             : position == kCSSValueRelative ? NodeLayoutBox::kPositionRelative
                             : position == kCSSValueAbsolute ? NodeLayoutBox::kPositionAbsolute
                             : position == kCSSValueFixed    ? NodeLayoutBox::kPositionFixed
                                                             : NodeLayoutBox::kPositionStatic;
            if (wasPositioned && !IsPositioned()) ForgetWalkAnswers();
        }
        if (position == kCSSValueFixed || !style->GetBackgroundScrolling())
            SetHasPositionedElements(true, position == kCSSValueFixed);
        // Blinking text is listed with the document once, for its timer; a restyle that takes
        // the blink away takes it off the list.
        if (style->GetTextDecoration() & kDecorationBlink) {
            if (!HasElementFlag(kElementFlagBlinking)) {
                SetElementFlag(kElementFlagBlinking, true);
                if (mDocument) mDocument->AddToNodeList(this, DocumentNodeList::kBlinking);
            }
        } else if (HasElementFlag(kElementFlagBlinking)) {
            SetElementFlag(kElementFlagBlinking, false);
            if (mDocument) mDocument->RemoveFromNodeList(this, DocumentNodeList::kBlinking);
        }
        InitBackgroundImage();
        mComputedDisplay = display;
    }
    if (NodeLayoutBox* box = mLayout.get()) {
        // The kind replaces the low four bits and the upper four are kept: flags of 0x52 with a
        // left float become 0x50 | 1 = 0x51.
        const int kindBits = floating == kCSSValueLeft ? 1 : floating == kCSSValueRight ? 2 : 0;
        // Read before the bits are overwritten. Comparing old with new keeps one list entry per
        // element: a change from left to right neither adds nor removes one.
        const bool wasFloating = box->GetFloatKind() != 0;
        box->mFlags = uint8_t((box->mFlags & ~0x0F) | kindBits);
        if (kindBits) {
            SetHasFloats(true);
            if (!wasFloating && mDocument) mDocument->AddToNodeList(this, DocumentNodeList::kFloats);
        } else if (wasFloating && mDocument) {
            mDocument->RemoveFromNodeList(this, DocumentNodeList::kFloats);
        }
    }
    NodeMayHaveChanged();
    Node::RenderLayoutProperties(firstTime);
}

void NodeElement::FinishRenderLayoutProperties() {
    if (mLayout && GetLayoutBoxMaker()) mLayout->EndTag();
}
