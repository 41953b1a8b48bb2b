// Box dimensions: the computed style of a box turned into whole pixels (edges, margins,
// relative offsets, used width and height with their bounds, replaced elements).
//
// Arithmetic: percentages and factors are 32-bit floats, products are truncated toward zero
// and every result is kept inside 32 bits, so an enormous length saturates instead of
// wrapping into a negative size.

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutDocument.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/settings/Preferences.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t Saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    return int32_t(std::clamp(std::trunc(value), kMin, kMax));
}

bool IsPercent(const CSS2Unit* value) { return value && value->unit == kCSSUnitPercent; }

// A border side counts only when its style draws one.
bool BorderDrawn(int16_t style) { return style != kCSSValueNone && style != kCSSValueHidden; }

}  // namespace

int32_t LayoutObject::GetPixels(const CSS2Unit* value, int32_t reference) const {
    return value ? Saturate(double(mNode->GetPixels(*value, reference))) : 0;
}

int32_t LayoutObject::GetMBP(bool noMargins) const {
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    if (!style) return 0;
    int32_t sum = 0;
    if (BorderDrawn(style->GetBorderStyleLeft())) sum += GetPixels(style->GetBorderWidthLeft(), 0);
    if (BorderDrawn(style->GetBorderStyleRight())) sum += GetPixels(style->GetBorderWidthRight(), 0);
    sum += GetPixels(style->GetPaddingLeft(), 0) + GetPixels(style->GetPaddingRight(), 0);
    if (!noMargins) sum += GetPixels(style->GetMarginLeft(), 0) + GetPixels(style->GetMarginRight(), 0);
    return sum;
}

void LayoutObject::CalcBorderPadding(int32_t cbWidth) {
    for (auto set : {&LayoutObject::SetBorderTop, &LayoutObject::SetBorderLeft, &LayoutObject::SetBorderBottom,
                     &LayoutObject::SetBorderRight, &LayoutObject::SetPaddingTop, &LayoutObject::SetPaddingLeft,
                     &LayoutObject::SetPaddingBottom, &LayoutObject::SetPaddingRight})
        (this->*set)(0);
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    if (!style) return;
    const auto border = [&](int16_t kind, const CSS2Unit* width) {
        return BorderDrawn(kind) ? std::max(0, GetPixels(width, 0)) : 0;
    };
    SetBorderLeft(border(style->GetBorderStyleLeft(), style->GetBorderWidthLeft()));
    SetBorderRight(border(style->GetBorderStyleRight(), style->GetBorderWidthRight()));
    SetBorderTop(border(style->GetBorderStyleTop(), style->GetBorderWidthTop()));
    SetBorderBottom(border(style->GetBorderStyleBottom(), style->GetBorderWidthBottom()));
    SetPaddingLeft(std::max(0, GetPixels(style->GetPaddingLeft(), cbWidth)));
    SetPaddingRight(std::max(0, GetPixels(style->GetPaddingRight(), cbWidth)));
    SetPaddingTop(std::max(0, GetPixels(style->GetPaddingTop(), cbWidth)));
    SetPaddingBottom(std::max(0, GetPixels(style->GetPaddingBottom(), cbWidth)));
}

void LayoutObject::CalcHMargin(int32_t cbWidth) {
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    if (!style) return;
    const CSS2Unit* left = style->GetMarginLeft();
    const CSS2Unit* right = style->GetMarginRight();
    if (!left && !right) return;
    SetMarginLeft(left ? GetPixels(left, cbWidth) : 0);
    SetMarginRight(right ? GetPixels(right, cbWidth) : 0);
}

void LayoutObject::CalcRelativePosition(int32_t cbWidth, int32_t cbHeight) {
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    if (mPosition != kPositionRelative || !style) {
        SetRelativeOffsets(0, 0);
        return;
    }
    const CSS2Unit* left = style->GetLeft();
    const CSS2Unit* right = style->GetRight();
    int32_t horizontal = 0;
    if (mNode->HasFlag(Node::kFlagLeftToRight)) {
        horizontal = left ? GetPixels(left, cbWidth) : right ? -GetPixels(right, cbWidth) : 0;
    } else {
        horizontal = right ? -GetPixels(right, cbWidth) : left ? GetPixels(left, cbWidth) : 0;
    }
    const CSS2Unit* top = style->GetTop();
    const CSS2Unit* bottom = style->GetBottom();
    const int32_t vertical = top ? GetPixels(top, cbHeight) : bottom ? -GetPixels(bottom, cbHeight) : 0;
    SetRelativeOffsets(horizontal, vertical);
}

void LayoutBlock::CalcMargins(int32_t cbWidth, int32_t) {
    SetMarginTop(0);
    SetMarginLeft(0);
    SetMarginBottom(0);
    SetMarginRight(0);
    mDefiniteMargins = 0;
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    if (!style) return;
    const CSS2Unit* left = style->GetMarginLeft();
    const CSS2Unit* right = style->GetMarginRight();
    const CSS2Unit* top = style->GetMarginTop();
    const CSS2Unit* bottom = style->GetMarginBottom();

    // HTML alignment (align attributes, center): the parent's internal text-align keyword
    // acts on child blocks like auto margins. Margins the node sets itself win, unless it
    // also has a width and the page has not asked for the compatible behaviour.
    Node* parent = mNode->GetParent();
    const LayoutProperties* parentStyle = parent ? parent->GetLayoutPropertiesIfAny() : nullptr;
    const int16_t align = parentStyle ? parentStyle->GetTextAlign() : 0;
    if (align == kCSSValueTolmCenter || align == kCSSValueTolmLeft || align == kCSSValueTolmRight) {
        const bool ownMargins = style->IsSet(StyleBit::MarginLeft) || style->IsSet(StyleBit::MarginRight);
        LayoutDocument* document = LayoutDocument::Of(mNode);
        const bool applies =
            !ownMargins || (style->IsSet(StyleBit::Width) && !IsInline() && !IsFloating() && !IsPositioned() &&
                            align != kCSSValueTolmLeft && !(document && document->GetAlignCompatibility()));
        if (applies) {
            if (align == kCSSValueTolmRight || align == kCSSValueTolmCenter) left = nullptr;
            if (align == kCSSValueTolmLeft || align == kCSSValueTolmCenter) right = nullptr;
        }
    }

    // The root takes the page's margins from the body or frame attributes first.
    if (!parent) {
        if (LayoutDocument* document = LayoutDocument::Of(mNode)) {
            int32_t horizontal = 0;
            int32_t vertical = 0;
            document->GetMargins(horizontal, vertical);
            SetMarginLeft(std::max(0, horizontal));
            SetMarginRight(std::max(0, horizontal));
            SetMarginTop(std::max(0, vertical));
            SetMarginBottom(std::max(0, vertical));
        }
        // The setting that fixes the page margins: the style does not change them.
        if (Preferences::sDefaultBorderFixed) {
            SetMarginInit(GetMarginLeft(), GetMarginRight());
            return;
        }
    }

    // Vertical margins refer to the width too.
    if (left) {
        SetMarginLeft(GetPixels(left, cbWidth));
        SetMarginDefinite(kDefiniteLeft, true);
    }
    if (right) {
        SetMarginRight(GetPixels(right, cbWidth));
        SetMarginDefinite(kDefiniteRight, true);
    }
    if (top) {
        SetMarginTop(GetPixels(top, cbWidth));
        SetMarginDefinite(kDefiniteTop, true);
    }
    if (bottom) {
        SetMarginBottom(GetPixels(bottom, cbWidth));
        SetMarginDefinite(kDefiniteBottom, true);
    }
    SetMarginInit(GetMarginLeft(), GetMarginRight());
}

void LayoutObject::CalcMinMaxWidthHeight(Node* containingBlock, int32_t cbWidth, int32_t cbHeight, SizeBounds& size,
                                         bool ignoreStyle) {
    size = SizeBounds{};
    SetFlag(kAbsWidthDefinition, false);
    const LayoutProperties* style = mNode->GetLayoutPropertiesIfAny();
    if (!style) return;
    const int16_t display = style->GetDisplay();
    const bool replaced = mNode->IsReplaced();
    const CSS2Unit* width = style->GetWidth();
    const CSS2Unit* minWidth = style->GetMinWidth();
    const CSS2Unit* maxWidth = style->GetMaxWidth();
    const CSS2Unit* height = style->GetHeight();
    const CSS2Unit* minHeight = style->GetMinHeight();
    const CSS2Unit* maxHeight = style->GetMaxHeight();
    // Inline boxes have no width or height. An element declared inline that the style pass
    // made a block (a float, an absolutely positioned box, an inline-block for a sized div)
    // keeps its sizes.
    const bool inlineBox = !replaced && display == kCSSValueInline && !IsBlock() && !IsTable();
    if (ignoreStyle || inlineBox) width = minWidth = maxWidth = height = minHeight = maxHeight = nullptr;

    // Percentage heights need a containing block of known height.
    const LayoutObject* cbBox = Of(containingBlock);
    const bool cbFixed = cbBox && cbBox->HasFixedHeight();
    // The page box counts as the root: the body of a page, or a parentless element.
    const bool cbRoot = !containingBlock || containingBlock->IsRootElement(true);
    if (!replaced && !cbFixed && !cbRoot) {
        if (IsPercent(minHeight)) minHeight = nullptr;
        if (IsPercent(maxHeight)) maxHeight = nullptr;
        if (IsPercent(height) && !(containingBlock->IsPositioned() && cbHeight > 0)) height = nullptr;
    } else if (cbHeight > 0 || !cbRoot) {
        // The root itself takes its percentages of the view.
        if (IsPercent(height) && !IsPositioned() && containingBlock && containingBlock != mNode &&
            containingBlock->IsRootElement(true) && !cbFixed)
            height = nullptr;
    } else if (IsPercent(height)) {
        // A percentage of the view: kept for a div only in standards and XHTML pages.
        LayoutDocument* document = LayoutDocument::Of(mNode);
        bool keep = true;
        if (mNode->GetTag() == kTagDiv && !cbFixed) {
            keep = document && ((document->IsXHTMLDoctype() && document->IsServedAsXHTML()) ||
                                (document->IsStandardsMode() && !document->IsXHTMLDoctype()));
        }
        if (!keep) {
            height = nullptr;
        } else if (document) {
            int32_t viewWidth = 0;
            int32_t viewHeight = 0;
            document->GetViewSize(viewWidth, viewHeight);
            cbHeight = viewHeight;
            if (cbBox)
                cbHeight -= cbBox->GetMarginTop() + cbBox->GetPaddingTop() + cbBox->GetMarginBottom() +
                            cbBox->GetPaddingBottom();
        }
    }

    const bool anyBound = minWidth || maxWidth || minHeight || maxHeight;
    const bool tablePart = display == kCSSValueTableCaption || display == kCSSValueTableFooterGroup ||
                           display == kCSSValueTableHeaderGroup || display == kCSSValueTableRow ||
                           display == kCSSValueTableRowGroup;
    if (anyBound && (tablePart || inlineBox)) minWidth = maxWidth = minHeight = maxHeight = nullptr;
    if (IsTable() && width && width->value == 0) width = nullptr;

    if (replaced) {
        CalcReplacedElementDimensions(width, height, minWidth, maxWidth, minHeight, maxHeight, cbWidth, cbHeight,
                                      size.width, size.height);
        SetFlag(kAbsWidthDefinition, width && !IsPercent(width));
        mNode->SetIntrinsicDimensions(size.width, size.height, false);
        return;
    }

    const auto pixels = [&](const CSS2Unit* value, int32_t reference) {
        return value ? GetPixels(value, reference) : -1;
    };
    size.width = pixels(width, cbWidth);
    size.minWidth = pixels(minWidth, cbWidth);
    size.maxWidth = pixels(maxWidth, cbWidth);
    if (size.width >= 0) {
        if (size.maxWidth >= 0 && size.width > size.maxWidth) size.width = size.maxWidth;
        if (size.minWidth >= 0 && size.width < size.minWidth) size.width = size.minWidth;
    } else if (size.minWidth >= 0 && size.maxWidth >= 0 && size.maxWidth <= size.minWidth) {
        size.width = size.minWidth;
    }
    if (size.width >= 0) size.minWidth = size.maxWidth = -1;
    SetFlag(kAbsWidthDefinition, width && !IsPercent(width));

    size.height = pixels(height, cbHeight);
    size.minHeight = pixels(minHeight, cbHeight);
    size.maxHeight = pixels(maxHeight, cbHeight);
    if (size.height >= 0) {
        if (size.maxHeight >= 0 && size.height > size.maxHeight) size.height = size.maxHeight;
        if (size.minHeight >= 0 && size.height < size.minHeight) size.height = size.minHeight;
    } else if (size.minHeight >= 0 && size.maxHeight >= 0 && size.maxHeight <= size.minHeight) {
        size.height = size.minHeight;
    }
    if (size.height >= 0) size.minHeight = size.maxHeight = -1;
}

void LayoutObject::CalcReplacedElementDimensions(const CSS2Unit* width, const CSS2Unit* height,
                                                 const CSS2Unit* minWidth, const CSS2Unit* maxWidth,
                                                 const CSS2Unit* minHeight, const CSS2Unit* maxHeight, int32_t cbWidth,
                                                 int32_t cbHeight, int32_t& w, int32_t& h) {
    long intrinsicWidth = 0;
    long intrinsicHeight = 0;
    mNode->GetIntrinsicDimensions(intrinsicWidth, intrinsicHeight, false);
    const int32_t iw = Saturate(double(intrinsicWidth));
    const int32_t ih = Saturate(double(intrinsicHeight));
    w = iw;
    h = ih;
    if (IsPercent(width) && cbWidth < 1) width = nullptr;
    if (IsPercent(height) && cbHeight < 1) height = nullptr;
    // Without a containing-block height a percentage bound is no bound (min 0, max none): an
    // image of max-height:100% in an auto-height body keeps its size instead of vanishing.
    if (IsPercent(minHeight) && cbHeight < 1) minHeight = nullptr;
    if (IsPercent(maxHeight) && cbHeight < 1) maxHeight = nullptr;

    const auto clampTo = [&](int32_t value, const CSS2Unit* low, const CSS2Unit* high, int32_t reference) {
        if (high) value = std::min(value, GetPixels(high, reference));
        if (low) value = std::max(value, GetPixels(low, reference));
        return value;
    };
    // b × c ÷ d in 64 bits, with a divisor below 1 taken as 1: a zero intrinsic size never
    // divides by zero.
    const auto scale = [](int32_t b, int32_t c, int32_t d) {
        return Saturate(double(int64_t(b) * c / std::max(1, d)));
    };

    if (width && height) {
        w = GetPixels(width, cbWidth);
        h = GetPixels(height, cbHeight);
    } else if (width || height) {
        // Form controls and nested pages have a size but no ratio of their own: the other
        // dimension keeps its default.
        const bool noRatio = mNode->IsFormElement() || mNode->GetTag() == kTagIframe || mNode->GetHTMLDocument();
        if (width) {
            w = clampTo(GetPixels(width, cbWidth), minWidth, maxWidth, cbWidth);
            if (!noRatio) h = scale(w, ih, iw);
        } else {
            h = clampTo(GetPixels(height, cbHeight), minHeight, maxHeight, cbHeight);
            if (!noRatio) w = scale(h, iw, ih);
        }
    } else {
        // The constraint table for replaced elements with an intrinsic ratio; the bounds
        // default to 0 and to the intrinsic size.
        const int32_t minW = minWidth ? GetPixels(minWidth, cbWidth) : 0;
        const int32_t maxW = maxWidth ? std::max(minW, GetPixels(maxWidth, cbWidth)) : std::max(minW, iw);
        const int32_t minH = minHeight ? GetPixels(minHeight, cbHeight) : 0;
        const int32_t maxH = maxHeight ? std::max(minH, GetPixels(maxHeight, cbHeight)) : std::max(minH, ih);
        if (iw > maxW && ih > maxH) {
            // Both too large: the tighter ratio decides.
            if (float(maxW) / float(std::max(1, iw)) <= float(maxH) / float(std::max(1, ih))) {
                w = maxW;
                h = std::max(minH, scale(maxW, ih, iw));
            } else {
                w = std::max(minW, scale(maxH, iw, ih));
                h = maxH;
            }
        } else if (iw < minW && ih < minH) {
            if (float(minW) / float(std::max(1, iw)) <= float(minH) / float(std::max(1, ih))) {
                w = std::min(maxW, scale(minH, iw, ih));
                h = minH;
            } else {
                w = minW;
                h = std::min(maxH, scale(minW, ih, iw));
            }
        } else if (iw > maxW) {
            w = maxW;
            h = std::max(minH, scale(maxW, ih, iw));
        } else if (iw < minW) {
            w = minW;
            h = std::min(maxH, scale(minW, ih, iw));
        } else if (ih > maxH) {
            w = std::max(minW, scale(maxH, iw, ih));
            h = maxH;
        } else if (ih < minH) {
            w = std::min(maxW, scale(minH, iw, ih));
            h = minH;
        }
    }
    w = clampTo(w, minWidth, maxWidth, cbWidth);
    h = clampTo(h, minHeight, maxHeight, cbHeight);
}
