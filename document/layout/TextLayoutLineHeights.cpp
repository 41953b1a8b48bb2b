// The heights of a text layout object's lines: each inline box's extents and vertical
// alignment, the line's height and baseline from them, and the boxes placed on it.

#include "document/layout/TextLayoutObject.h"

#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutSteps.h"
#include "document/tree/HTMLSpace.h"
#include "platform/text/TextStyle.h"

#include <algorithm>

using namespace TextLayoutSteps;

namespace {

// The text properties that choose the font, and so its ascent and descent.
constexpr StyleBit kFontProperties[] = {StyleBit::FontFamily, StyleBit::FontStretch, StyleBit::FontStyle,
                                        StyleBit::FontWeight};

int32_t BoxTotalHeight(Node* node) {
    LayoutObject* box = LayoutObject::Of(node);
    return box ? box->GetTotalHeight() : 0;
}

}  // namespace

// ---------------------------------------------------------------- line heights

namespace {

// The vertical-align of a node: keyword, or a length and its unit.
CSS2Length VerticalAlignOf(Node* node) {
    const LayoutProperties* style = StyleOf(node);
    const CSS2Length* value = style && style->IsSet(StyleBit::VAlign) ? style->GetVAlign() : nullptr;
    if (!value) return CSS2Length{kCSSValueBaseline, 0, kCSSUnitNumber};
    return *value;
}

int32_t LengthShift(Node* node, const CSS2Length& value, int32_t fontSize) {
    switch (value.unit) {
        case kCSSUnitEm: return int32_t(float(fontSize) * value.value);
        case kCSSUnitEx: return int32_t(float(fontSize) * value.value * TextLayoutObject::XHeightRatio(node));
        case kCSSUnitPercent: return int32_t(node->GetLineHeight() * value.value / 100);
        default: return int32_t(value.value);
    }
}

bool IsFormControl(Node* node) { return node && node->IsFormElement(); }

// How far below its box's top a form control's baseline is: a button's is its content's
// first line (counted from its content box, so its border and padding come first); the
// other controls, and a button without content, stand on their bottom.
int32_t ControlBaseline(Node* node) {
    const int32_t baseline = int32_t(node->GetTopToBaseline(true));
    const LayoutObject* box = LayoutObject::Of(node);
    if (node->IsReplaced() || !box) return baseline;
    return baseline > 0 ? baseline + box->GetContentTop() - box->GetTop() : box->GetTotalHeight();
}

// An inline table: its first row's baseline, not its bottom, stands on the line's baseline.
bool IsInlineTable(Node* node) {
    const LayoutObject* box = LayoutObject::Of(node);
    return box && box->IsTable();
}

// An inline box: the content area with half the leading above and half below (the odd pixel
// below; a negative leading shrinks the box).
void AddLeading(int32_t ascent, int32_t descent, int32_t leading, int32_t* above, int32_t* below) {
    const int32_t top = leading >= 0 ? leading / 2 : -((1 - leading) / 2);
    *above = ascent + top;
    *below = descent + (leading - top);
}

}  // namespace

void TextLayoutObject::ContentExtents(Node* node, int32_t* ascent, int32_t* descent) {
    // Every line asks this of each inline element around its text: only what chooses the
    // font and its size is read, not the whole text style.
    StyleObject style;
    SetTextSize(&style, node ? node->GetFontSize() : 12);
    if (const LayoutProperties* props = StyleOf(node))
        for (StyleBit bit : kFontProperties) CopyTextProperty(bit, *props, node, &style);
    double a = 0, d = 0;
    if (TextStyleRef text = style.GetStyleObject()) text->GetExtents(&a, &d);
    // Rounded as the measured text is, so that a line of one font has no extra pixel.
    *ascent = RoundPixels(a);
    *descent = RoundPixels(d);
}

void TextLayoutObject::KeptContentExtents(Node* node, int32_t* ascent, int32_t* descent) {
    NodeInfo& info = InfoOf(node);
    if (!info.hasExtents) {
        // The text style made for the node's own text has the font and size asked for here.
        TextStyleRef text = info.hasStyles ? info.styles.main->GetStyleObject() : nullptr;
        if (text) {
            double a = 0, d = 0;
            text->GetExtents(&a, &d);
            info.ascent = RoundPixels(a);
            info.descent = RoundPixels(d);
        } else {
            ContentExtents(node, &info.ascent, &info.descent);
        }
        info.hasExtents = true;
    }
    *ascent = info.ascent;
    *descent = info.descent;
}

void TextLayoutObject::LeadedExtents(Node* node, int32_t* above, int32_t* below) {
    if (NodeInfo& known = InfoOf(node); known.hasLeaded) {
        *above = known.above;
        *below = known.below;
        return;
    }
    int32_t ascent = 0, descent = 0;
    KeptContentExtents(node, &ascent, &descent);
    // A "normal" line height is the height of the font's text: no leading.
    const int32_t leading = node->IsLineHeightNormal() ? 0 : int32_t(node->GetLineHeight()) - (ascent + descent);
    AddLeading(ascent, descent, leading, above, below);
    NodeInfo& info = InfoOf(node);
    info.above = *above;
    info.below = *below;
    info.hasLeaded = true;
}

void TextLayoutObject::PseudoExtents(StyleObject* style, Node* owner, short pseudo, int32_t* above, int32_t* below) {
    double a = 0, d = 0;
    if (TextStyleRef text = style->GetStyleObject()) text->GetExtents(&a, &d);
    const int32_t ascent = RoundPixels(a), descent = RoundPixels(d);
    const float size = float(style->GetKey().GetSize());
    // The pseudo-element's line height, or the one it inherits: a number (or "normal") is
    // taken at the pseudo-element's own font size, a length as the owner computed it.
    const CSS2Unit* value = nullptr;
    if (const LayoutProperties* props = owner->GetPseudoElementProperties(pseudo))
        if (props->IsSet(StyleBit::LineHeight)) value = props->GetLineHeight();
    for (Node* n = owner; !value && n; n = n->GetParent()) {
        const LayoutProperties* props = StyleOf(n);
        if (props && props->IsSet(StyleBit::LineHeight)) value = props->GetLineHeight();
    }
    int32_t leading = 0;
    if (value && value->unit == kCSSUnitNumber)
        leading = int32_t(owner->CalcLineHeight(value, size)) - (ascent + descent);
    else if (value && value->unit != kCSSUnitNormal)
        leading = int32_t(owner->GetLineHeight()) - (ascent + descent);
    AddLeading(ascent, descent, leading, above, below);
}

void TextLayoutObject::CalcLineDimensions(TextLayoutLine* line) {
    if (!Has(kLastLineDirty) && line == GetLastLine()) return;
    if (line == GetLastLine()) Set(kLastLineDirty, false);
    Node* block = GetContainerBlock();
    const int32_t end = line->End();
    int32_t H = line->start == 0 ? mLineHeight : -1;
    int32_t cap = 0;
    if (LayoutObject* blockBox = LayoutObject::Of(block); blockBox && blockBox->HasFixedHeight()) {
        if (blockBox->ContentHeight() > 1) cap = blockBox->ContentHeight();
    }
    auto capped = [&](int32_t h) { return cap > 0 ? std::min(h, cap) : h; };
    int32_t objectRuns = 0, formRuns = 0;
    bool allReplaced = true;
    int32_t runs = 0;
    for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
        TextLayoutNode* run = line->GetTextLayoutNode(i);
        if (run->start >= end) continue;
        ++runs;
        if (run->IsObject()) {
            const int32_t h = capped(BoxTotalHeight(run->node));
            H = std::max(H, h);
            if (IsFormControl(run->node)) {
                if (BoxTotalHeight(run->node) >= 1) ++formRuns;
            } else {
                ++objectRuns;
                if (run->flags & TextLayoutNode::kInlineBlock) allReplaced = false;
            }
        }
    }
    if (H < 0) H = mLineHeight;
    bool countForms = false;
    if (formRuns) {
        if (!objectRuns) {
            objectRuns = formRuns;
            countForms = true;
        } else if (allReplaced) {
            countForms = true;
        }
    }
    bool noStrut = false;
    bool objectOnly = false;
    if (Has(kCollapseObjectOnlyLines) && objectRuns > 0 && allReplaced) {
        objectOnly = true;
        for (int32_t i = 0; i < line->GetNodeCount() && objectOnly; ++i) {
            TextLayoutNode* run = line->GetTextLayoutNode(i);
            if (run->start >= end) continue;
            if (run->IsObject() && (!IsFormControl(run->node) || countForms)) continue;
            if (run->IsSpacer()) continue;
            const int32_t from = std::max(run->start, line->start), to = std::min(run->End(), end);
            for (int32_t k = from; k < to && objectOnly; ++k) objectOnly = IsHTMLSpace(mText[size_t(k)]);
        }
    }
    int32_t above = 0, below = 0;
    if (objectOnly) {
        H = 0;
        noStrut = true;
    } else if (block) {
        // The strut: every line holds an empty inline box with the block's font and line height.
        LeadedExtents(block, &above, &below);
    }
    if (!noStrut && line->start == 0 && !mLines.empty() && line == mLines.front().get()) {
        // The boxes of the first line and first letter, of their own fonts, stand on the first
        // line's baseline.
        int32_t pseudoAbove = 0, pseudoBelow = 0;
        const Pseudos& pseudos = GetPseudos();
        if (pseudos.lineElement)
            for (StyleObject* style : pseudos.lineStyles)
                if (style) {
                    PseudoExtents(style, pseudos.lineElement, kCSSPseudoFirstLine, &pseudoAbove, &pseudoBelow);
                    above = std::max(above, pseudoAbove);
                    below = std::max(below, pseudoBelow);
                }
        Node* letterOwner = pseudos.letterElement ? pseudos.letterElement : GetContainerBlock();
        if (pseudos.letterStyle && pseudos.letterLength > 0 && letterOwner) {
            PseudoExtents(pseudos.letterStyle, letterOwner, kCSSPseudoFirstLetter, &pseudoAbove, &pseudoBelow);
            above = std::max(above, pseudoAbove);
            below = std::max(below, pseudoBelow);
        }
    }
    // Boxes aligned with the line's top or bottom are placed after the rest, even alone on a
    // line: the strut stays on the baseline.
    uint8_t state = 0;
    const int32_t descent = line->textHeight - line->textAscent;
    if (H < 0) H = 0;
    const Node* previous = nullptr;
    for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
        TextLayoutNode* run = line->GetTextLayoutNode(i);
        if (run->start >= end) continue;
        // The runs of one node in a row (a text's words and the space after them) change
        // nothing after the first: its boxes' shifts and extents are the same each time.
        if (run->node == previous) continue;
        previous = run->node;
        int32_t shift = 0;
        CalcMaxHeight(run->node, block, shift, H, above, below, descent, state, noStrut);
    }
    if (state & 0x80) state = 0;
    if (above + below < H) {
        // Boxes aligned with the line's top or bottom, taller than the rest.
        const int32_t D = H - above - below;
        if (state == 1) {
            below += D;
        } else if (state == 2) {
            above += D;
        } else {
            above += D / 2;
            below += D - D / 2;
        }
    }
    if (state != 0)
        for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
            TextLayoutNode* run = line->GetTextLayoutNode(i);
            if (run->start < end) CalcTopBottom(run->node, block, H, above, below);
        }
    int32_t topExtra = above - line->textAscent;
    int32_t bottomExtra = below - descent;
    if (runs == 0 && line->length == 0 && line->start > 0) {
        // The empty line after a closing line feed holds nothing, not even a strut.
        topExtra = -line->textAscent;
        bottomExtra = -descent;
    } else if (runs == 0) {
        // A line without runs (a block of one line feed) keeps the height of its measured text.
        topExtra = std::max(topExtra, 0);
        bottomExtra = std::max(bottomExtra, 0);
    }
    if (mMarkerBaseline > 0 && !mLines.empty() && line == mLines.front().get() &&
        topExtra + line->textAscent < mMarkerBaseline)
        topExtra = mMarkerBaseline - line->textAscent;  // a taller marker beside it
    line->topExtra = topExtra;
    line->bottomExtra = bottomExtra;
}

void TextLayoutObject::CalcMaxHeight(Node* node, Node* container, int32_t& shift, int32_t& H, int32_t& above,
                                     int32_t& below, int32_t d, uint8_t& state, bool noStrut) {
    if (!node || node == container) return;
    Node* parent = node->GetParent();
    // The boxes of the inline elements around this one are on the line too, and their
    // vertical alignment moves this one with them.
    if (!noStrut && parent) CalcMaxHeight(parent, container, shift, H, above, below, d, state, false);
    if (!node->IsElement()) {
        H = std::max(H, above + below);
        return;
    }
    const int32_t fs = int32_t(node->GetFontSize());
    const int32_t pfs = parent ? int32_t(parent->GetFontSize()) : fs;
    const int32_t pq = pfs / 4;
    LayoutObject* box = LayoutObject::Of(node);
    const CSS2Length align = VerticalAlignOf(node);
    const bool ignoreTopBottom = (state & 0x80) != 0;
    // Offsets are kept relative to the parent's box: drawing sums them up the chain.
    const int32_t shiftBefore = shift;
    LayoutObject* parentBox = LayoutObject::Of(parent);
    const bool parentInline = parent != container && parentBox && parentBox->IsInline() && !parentBox->IsBlock();
    if (IsObjectNode(node)) {
        int32_t h = BoxTotalHeight(node);
        // How far an inline table reaches below the baseline (its first row's baseline stands
        // on it); PositionInlineBlocks places it so.
        int32_t drop = 0;
        switch (align.keyword) {
            case kCSSValueBaseline:
                if (IsFormControl(node) && node->GetDOMType() != DOMType(74)) {
                    // A control whose baseline is its content's (a button) reaches below the
                    // line's baseline as an inline table does, PositionInlineBlocks placing it
                    // so; the others stand a quarter of the font below it.
                    const int32_t under = h - ControlBaseline(node);
                    if (under > 0)
                        drop = std::min(under, h);
                    else
                        shift -= fs / 4;
                } else if (IsInlineTable(node))
                    drop = std::clamp(h - int32_t(node->GetTopToBaseline(true)), 0, h);
                break;
            case kCSSValueSub: shift -= pfs / 4; break;
            case kCSSValueSuper: shift += (2 * pfs) / 5; break;
            case kCSSValueMiddle:
                if (!noStrut) shift += (pfs - d) / 2 - h / 2;
                break;
            // The box's top with the top of the parent's text, its bottom with the bottom of it.
            case kCSSValueTextTop:
            case kCSSValueTextBottom: {
                int32_t parentAscent = 0, parentDescent = 0;
                if (parent) KeptContentExtents(parent, &parentAscent, &parentDescent);
                shift += align.keyword == kCSSValueTextTop ? parentAscent - h : -parentDescent;
                break;
            }
            case kCSSValueTop:
            case kCSSValueBottom:
                if (!ignoreTopBottom) {
                    state |= align.keyword == kCSSValueTop ? 1 : 2;
                    H = std::max(H, h);
                    h = 0;
                }
                break;
            case 0: shift += LengthShift(node, align, fs); break;
            default: break;
        }
        below = std::max(below, drop - shift);
        above = std::max(above, h - drop + shift);
        if (box) box->SetBaselineOffset(parentInline ? shift - shiftBefore : shift);
    } else {
        int32_t ascent = 0, descent = 0;
        LeadedExtents(node, &ascent, &descent);
        int32_t parentAscent = 0, parentDescent = 0;
        if (parent && (align.keyword == kCSSValueTextTop || align.keyword == kCSSValueTextBottom))
            KeptContentExtents(parent, &parentAscent, &parentDescent);
        switch (align.keyword) {
            case kCSSValueSub: shift -= pq; break;
            case kCSSValueSuper: shift += (2 * pfs) / 5; break;
            // The box's middle half the parent's x-height (a quarter of its font size) up.
            case kCSSValueMiddle: shift += pfs / 4 - (ascent - descent) / 2; break;
            // The box's top with the top of the parent's text, its bottom with the bottom of it.
            case kCSSValueTextTop: shift += parentAscent - ascent; break;
            case kCSSValueTextBottom: shift += descent - parentDescent; break;
            case kCSSValueTop:
            case kCSSValueBottom:
                if (!ignoreTopBottom) {
                    state |= align.keyword == kCSSValueTop ? 1 : 2;
                    H = std::max(H, ascent + descent);
                    ascent = descent = 0;
                }
                break;
            case 0: shift += LengthShift(node, align, fs); break;
            default: break;
        }
        below = std::max(below, descent - shift);
        above = std::max(above, ascent + shift);
        if (box) box->SetBaselineOffset(parentInline ? shift - shiftBefore : shift);
    }
    H = std::max(H, above + below);
}

void TextLayoutObject::CalcTopBottom(Node* node, Node* container, int32_t H, int32_t above, int32_t below) {
    (void)H;
    for (Node* n = node; n && n != container; n = n->GetParent()) {
        if (!n->IsElement()) continue;
        const CSS2Length align = VerticalAlignOf(n);
        if (align.keyword != kCSSValueTop && align.keyword != kCSSValueBottom) continue;
        LayoutObject* box = LayoutObject::Of(n);
        if (!box) continue;
        if (IsObjectNode(n)) {
            const int32_t h = BoxTotalHeight(n);
            const int32_t b = IsFormControl(n) ? h - ControlBaseline(n) : 0;
            box->SetBaselineOffset(align.keyword == kCSSValueBottom ? b - below : above - (h - b));
        } else {
            // The inline box's top (its ascent with half the leading) at the line's top, or its
            // bottom at the line's bottom.
            int32_t ascent = 0, descent = 0;
            LeadedExtents(n, &ascent, &descent);
            box->SetBaselineOffset(align.keyword == kCSSValueBottom ? descent - below : above - ascent);
        }
    }
}

void TextLayoutObject::CalcTopBottom(Node* node, Node* container, int32_t delta) {
    for (Node* n = node; n && n != container; n = n->GetParent()) {
        if (!IsObjectNode(n)) continue;
        const CSS2Length align = VerticalAlignOf(n);
        if (align.keyword != kCSSValueTop && align.keyword != kCSSValueBottom) continue;
        if (LayoutObject* box = LayoutObject::Of(n)) box->SetBaselineOffset(box->GetBaselineOffset() + delta);
    }
}

void TextLayoutObject::PositionInlineBlocks(TextLayoutLine* line) {
    const int32_t contentLeft = ContentLeft(), contentTop = ContentTop();
    Node* lastTextNode = nullptr;
    const int32_t lineLeft = line->left + contentLeft + GetLineAlignmentOffset(line);
    for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
        TextLayoutNode* run = line->GetTextLayoutNode(i);
        if (!run->node) continue;
        if (!run->IsObject()) {
            if (run->node == lastTextNode) continue;
            lastTextNode = run->node;
            LayoutObject* box = LayoutObject::Of(run->node);
            if (!box || box->IsBlock() || box->IsTable()) continue;
            const int32_t x = LeftOffset(line, std::max(run->start, line->start), true) + lineLeft;
            box->SetTop(line->top + contentTop);
            box->SetLeft(x);
            for (Node* n = run->node; n && n != mContainer && !n->GetPrevNonPosOrFloatElementNode(false);) {
                n = n->GetParent();
                LayoutObject* up = LayoutObject::Of(n);
                if (!n || n == mContainer || !up || up->IsBlock() || up->IsTable()) break;
                up->SetLeft(x);
            }
            continue;
        }
        LayoutObject* box = LayoutObject::Of(run->node);
        if (!box) continue;
        const int32_t x = LeftOffset(line, std::max(run->start, line->start), true) + lineLeft;
        const int32_t h = box->GetTotalHeight();
        int32_t y = line->top + line->topExtra + line->textAscent + contentTop - h;
        if (IsFormControl(run->node))
            y += h - ControlBaseline(run->node);
        else if (IsInlineTable(run->node) && VerticalAlignOf(run->node).keyword == kCSSValueBaseline)
            y += h - int32_t(run->node->GetTopToBaseline(true));
        // The subtree of an inline-block was laid out where the line started: it moves along.
        box->MoveNodeBy(x - box->GetLeft(), y - box->GetTop());
    }
}
