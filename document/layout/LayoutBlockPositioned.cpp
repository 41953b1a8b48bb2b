// Absolutely and fixedly positioned blocks: their containing block, their static position and
// their offsets, widths and heights; and the scroll bars of a block that clips its content.

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutBlockPass.h"
#include "document/layout/ScrollingArea.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutNodes.h"
#include "document/layout/NodeScroller.h"
#include "document/layout/TextLayoutObject.h"

#include <algorithm>

using namespace LayoutNodes;

// ---- Positioned boxes ----

void LayoutBlock::PositionedContainingBlock(Pass& pass) {
    const LayoutObject* cbBox = Of(pass.cb);
    if (!pass.cb->GetParent() || GetPositionKind() == kPositionFixed) {
        // The initial containing block: the view.
        int32_t viewWidth = 0;
        int32_t viewHeight = 0;
        if (LayoutDocument* document = LayoutDocument::Of(mNode)) document->GetViewSize(viewWidth, viewHeight);
        pass.cbLeft = pass.cbTop = 0;
        pass.cbRight = pass.cbWidth = std::max(0, viewWidth);
        pass.cbHeight = std::max(0, viewHeight);
        pass.cbHasHeight = true;
        return;
    }
    // A containing block of auto height knows it only once it has finished.
    pass.cbHasHeight = cbBox && (cbBox->HasFixedHeight() || cbBox->IsLayouted());
    pass.cbHeight = pass.cbHasHeight && cbBox ? cbBox->ContentHeight() : 0;
    // A positioned ancestor contains by its padding box, not by its content.
    if (cbBox) {
        pass.cbLeft -= cbBox->GetPaddingLeft();
        pass.cbTop -= cbBox->GetPaddingTop();
        pass.cbWidth += cbBox->GetPaddingLeft() + cbBox->GetPaddingRight();
        pass.cbRight = pass.cbLeft + pass.cbWidth;
        if (pass.cbHasHeight) pass.cbHeight += cbBox->GetPaddingTop() + cbBox->GetPaddingBottom();
    }
}

bool LayoutBlock::CalcPositioned(Pass& pass) {
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    const bool ltr = mNode->HasFlag(Node::kFlagLeftToRight);

    // ---- Static position, relative to the containing block ----
    Node* normal = mNode->GetParent();
    for (Node* n = normal; n && n != pass.cb; n = n->GetParent()) {
        const LayoutObject* box = Of(n);
        if (box && box->IsBlock() && !n->IsInlineContainer()) {
            normal = n;
            break;
        }
        normal = n->GetParent();
    }
    LayoutObject* normalBox = Of(normal);
    int32_t staticLeft = normalBox ? normalBox->GetContentLeft() : 0;
    int32_t staticTop = normalBox ? normalBox->GetContentTop() : 0;
    LayoutDocument* document = LayoutDocument::Of(mNode);
    Node* previous = document ? document->GetFloatRegistry().PreviousInFlow(mNode, true)
                              : mNode->GetPrevNonPosOrFloatElementNode(true);
    const LayoutObject* previousBox = Of(previous);
    const bool blockBefore = previousBox && previousBox->IsBlock() && !previousBox->IsInline();
    if (blockBefore) staticTop = BorderBottom(previousBox);
    // Inside inline content (or right after it): a box declared inline starts where the line
    // being filled has got to.
    TextLayoutObject* context = GetTextLayout(0);
    if (Node* before = mNode->GetPrevSibling();
        !context && before && before->IsInlineContainer() && !Node::IsHidden(before, true))
        context = before->GetTextLayout(0);
    const CSS2Unit* top = style ? style->GetTop() : nullptr;
    const int16_t declared = style ? style->GetDisplay() : int16_t(kCSSValueBlock);
    if (context && (declared == kCSSValueInline || declared == kCSSValueInlineBlock)) {
        staticLeft += context->GetCurrXPos();
        staticTop = context->GetYPos(context->GetLineCount() - 1);
    } else if (!top && blockBefore) {
        staticTop += previousBox->GetMarginBottom();
    } else if (!top && previousBox && context) {
        // After inline content: below the lines it has made so far.
        if (const LayoutObject* container = Of(context->GetContainer()))
            staticTop = container->GetContentTop() + context->GetContentHeight(false);
    }
    // In document coordinates where the page is drawn: a block scrolled by an ancestor moves
    // the static position with it, while the containing block may lie outside that ancestor.
    staticLeft += normalBox ? normalBox->GetHorizontalOffset(false) : 0;
    staticTop += normalBox ? normalBox->GetVerticalOffset(false) : 0;
    LayoutObject* cbBox = Of(pass.cb);
    staticLeft -= pass.cbLeft + (cbBox ? cbBox->GetHorizontalOffset(false) : 0);
    staticTop -= pass.cbTop + (cbBox ? cbBox->GetVerticalOffset(false) : 0);

    const CSS2Unit* leftValue = style ? style->GetLeft() : nullptr;
    const CSS2Unit* rightValue = style ? style->GetRight() : nullptr;
    const CSS2Unit* bottomValue = style ? style->GetBottom() : nullptr;
    int32_t left = leftValue ? GetPixels(leftValue, pass.cbWidth) : 0;
    const int32_t right = rightValue ? GetPixels(rightValue, pass.cbWidth) : 0;
    int32_t y = top ? GetPixels(top, pass.cbHeight) : 0;
    const int32_t bottom = bottomValue ? GetPixels(bottomValue, pass.cbHeight) : 0;

    // ---- Width and left ----
    const int32_t hEdges = GetBorderLeft() + GetPaddingLeft() + GetPaddingRight() + GetBorderRight();
    if (!HasFixedWidth()) {
        int32_t avail = pass.cbWidth - hEdges - GetMarginLeft() - GetMarginRight();
        if (!leftValue && !rightValue) {
            left = staticLeft;
            avail -= staticLeft;
        } else if (!leftValue) {
            pass.rightAnchored = true;
        } else if (!rightValue) {
            avail -= left;
        } else {
            avail -= left + right;
            SetFlag(kFixedWidth, true);
        }
        int32_t width = avail;
        if (pass.size.maxWidth >= 0 && width > pass.size.maxWidth)
            width = pass.size.maxWidth;
        else if (pass.size.minWidth >= 0 && width < pass.size.minWidth)
            width = pass.size.minWidth;
        SetContentWidth(std::max(0, width));
        if (pass.rightAnchored)
            left = pass.cbWidth - right - ContentWidth() - hEdges - GetMarginLeft() - GetMarginRight();
    } else {
        int32_t free = pass.cbWidth - ContentWidth() - hEdges;
        if (!leftValue && !rightValue) {
            left = staticLeft;
        } else if (!leftValue) {
            left = free - GetMarginLeft() - GetMarginRight() - right;
        } else if (rightValue) {
            free -= left + right;
            const bool leftAuto = !IsMarginDefinite(kDefiniteLeft);
            const bool rightAuto = !IsMarginDefinite(kDefiniteRight);
            if (leftAuto && rightAuto) {
                SetMarginLeft(free / 2);
                SetMarginRight(free - free / 2);
            } else if (leftAuto) {
                SetMarginLeft(free - GetMarginRight());
            } else if (rightAuto) {
                SetMarginRight(free - GetMarginLeft());
            } else if (!ltr) {
                // Over-constrained: right-to-left keeps the right offset.
                left += free - GetMarginLeft() - GetMarginRight();
            }
        }
    }
    SetLeft(left + pass.cbLeft);
    pass.right = right;
    mStaticPlace = !leftValue && !rightValue ? 1 : 0;

    // ---- Height and top ----
    const int32_t vEdges = GetBorderTop() + GetPaddingTop() + GetPaddingBottom() + GetBorderBottom();
    const auto wait = [&] {
        LayoutObject* cbBox = Of(pass.cb);
        return cbBox && cbBox->AddCalcPositionWhenParentFinished(mNode);
    };
    bool delayed = false;
    if (HasFixedHeight()) {
        if (!top && !bottomValue) {
            y = staticTop;
        } else if (!top) {
            if (!pass.cbHasHeight && wait()) delayed = true;
            y = pass.cbHeight - ContentHeight() - bottom - vEdges - GetMarginTop() - GetMarginBottom();
        } else if (bottomValue) {
            const int32_t free = pass.cbHeight - y - ContentHeight() - bottom - vEdges;
            const bool topAuto = !IsMarginDefinite(kDefiniteTop);
            const bool bottomAuto = !IsMarginDefinite(kDefiniteBottom);
            if (topAuto && bottomAuto) {
                SetMarginTop(free / 2);
                SetMarginBottom(free - free / 2);
            } else if (topAuto) {
                SetMarginTop(free - GetMarginBottom());
            } else if (bottomAuto) {
                SetMarginBottom(free - GetMarginTop());
            }
        }
    } else {
        if (!top && !bottomValue) {
            y = staticTop;
            const CSS2Unit* height = style ? style->GetHeight() : nullptr;
            if (pass.cbHeight < 1 && !pass.cbHasHeight && height && height->unit == kCSSUnitPercent && wait())
                delayed = true;
        } else if (!top) {
            if (!pass.cbHasHeight && wait()) delayed = true;
            pass.bottomAnchored = true;
            pass.bottom = bottom;
        } else if (bottomValue) {
            const int32_t height = pass.cbHeight - bottom - y - vEdges - GetMarginTop() - GetMarginBottom();
            SetContentHeight(std::max(0, height));
            if (!pass.cbHasHeight && wait())
                delayed = true;
            else
                SetFlag(kFixedHeight, true);
        }
    }
    SetTop(y + pass.cbTop);
    if (!top && !bottomValue) mStaticPlace |= 2;
    return delayed;
}

void LayoutBlock::InitScrollbars() {
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    const int16_t overflow = style ? style->GetOverflow() : int16_t(kCSSValueVisible);
    bool horizontal = false;
    bool vertical = false;
    if (overflow == kCSSValueScroll) {
        horizontal = vertical = true;
    } else if (overflow == kCSSValueAuto) {
        vertical = GetMinContentHeight() > ContentHeight();
        horizontal = GetMinContentWidth(true, true) > ContentWidth() - (vertical ? kScrollbarSize : 0);
    }
    if (horizontal && !HasFixedHeight())
        SetContentHeight(vertical ? std::max(2 * kScrollbarSize + 8, ContentHeight())
                                  : ContentHeight() + kHorizontalScrollbarHeight);
    mScrollbars = uint8_t((horizontal ? kScrollbarHorizontal : 0) | (vertical ? kScrollbarVertical : 0));
    if (mScrollbars) {
        NodeScroller::Create(*mNode, horizontal, vertical, true);
        return;
    }
    // An area a script made to scroll content it hides (no bars) stays with its position.
    ScrollingArea* area = mNode->GetScrollArea();
    if (area && !area->AreBarsVisible()) return;
    NodeScroller::Remove(*mNode);
    SetVerticalScrollOffset(0);
    SetHorizontalScrollOffset(0);
}
