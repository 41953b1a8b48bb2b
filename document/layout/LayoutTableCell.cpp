// Table cells and captions, and columns outside a table: a cell's intrinsic widths and its
// layout in the box its table gives it.

#include "document/layout/LayoutTable.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutBlockPass.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutTableNodes.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <algorithm>

using namespace TableNodes;

// ---- Cells ----

void LayoutTableColumn::Layout(bool) {
    // A column inside a table, or one whose parent has no box, skips the placing and is only
    // marked as laid out; its position is left as it was.
    if (IsLayouted()) return;
    const LayoutObject* parent = Of(mNode->GetParent());
    if (parent && !parent->IsTable() && !parent->IsTableColumn()) {
        // A column outside a table (a stray display, generated content) shows nothing, but
        // the blocks after it are placed below it: it stands where the flow is, with the
        // margins before it handed on to the next block.
        Pass pass;
        pass.cb = mNode->GetContainingBlock(nullptr);
        if (const LayoutObject* cbBox = Of(pass.cb); cbBox && pass.cb != mNode) {
            pass.cbLeft = cbBox->GetContentLeft();
            pass.cbTop = cbBox->GetContentTop();
        }
        FindPreviousInFlow(pass);
        // The maxima are cleared first, so that a column with no previous box hands on no margin
        // from an earlier layout.
        ResetMarginMaxima();
        int32_t top = pass.cbTop;
        if (const LayoutObject* previous = Of(pass.previous)) {
            // The previous box's bottom margin is taken off its bottom and passed on through the
            // maxima instead: a bottom of 120 with a margin of 20 puts the column at 100. Without
            // a previous box the column stands at the containing block's content top.
            top = previous->GetBottom() - previous->GetMarginBottom();
            SetMarginBottomMaxPositive(previous->GetMarginBottomMaxPositive());
            SetMarginBottomMaxNegative(previous->GetMarginBottomMaxNegative());
        }
        SetLeft(pass.cbLeft);
        SetTop(top);
    }
    SetFlag(kLayouted, true);
}

// The default alignments, which Layout imposes on the style while the children are laid out. A
// node without a tag gets 0 for its text alignment, which makes Layout leave that property alone.
LayoutTableCell::LayoutTableCell(Node* node) : LayoutBlock(node) {
    const int16_t tag = node ? node->GetTag() : int16_t(0);
    mTextAlign = tag == 0 ? int16_t(0) : tag == kTagTh ? int16_t(kCSSValueCenter) : int16_t(kCSSValueLeft);
    mVAlign = kCSSValueMiddle;
}

// The cheap answers come first: a caption, a block-level element child (even an empty one) or any
// content height shows the cell. Only then does the nearest enclosing table's property decide, and
// a cell with no table, or a table with no style, is shown.
bool LayoutTableCell::ShowEmptyCells() {
    if (IsTableCaption()) return true;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        LayoutObject* box = Of(child);
        if (child->IsElement() && box && box->IsBlock() && !box->IsInline() && !child->IsInlineContainer()) return true;
    }
    if (GetMinContentHeight() != 0) return true;
    for (Node* n = mNode->GetParent(); n; n = n->GetParent()) {
        if (IsTableDisplay(DisplayOf(n))) {
            const LayoutProperties* style = StyleOf(n);
            return !style || style->GetShowEmptyCells();
        }
    }
    return true;
}

// Both results are only ever raised, so a caller can pass the same two variables through several
// cells and end with the largest. A hidden cell leaves them untouched.
void LayoutTableCell::GetMinMaxWidth(long* minimum, long* maximum, bool flag) {
    if (mNode->IsHidden()) return;
    const LayoutProperties* style = StyleOf(mNode);
    // Collapsed borders are the shares the table resolved, never the cell's own as well.
    const int64_t extra =
        int64_t(mDrawBorders ? GetMBP(false) : CellEdges(this, false, false)) + mCollapsed[1] + mCollapsed[3];
    // A positive given width holds as it is, while a negative one is a fallback that the cell's
    // own width replaces. Given -120, a width of 80px yields 80 and an auto width 120; a
    // percentage yields 0, which leaves the measure to the content.
    int64_t w = mGivenWidth;
    const CSS2Unit* width = style ? style->GetWidth() : nullptr;
    bool hasWidth = width && width->unit != kCSSUnitAuto;
    if (mNode->IsReplaced() && !hasWidth) {
        long intrinsicWidth = 0;
        long intrinsicHeight = 0;
        mNode->GetIntrinsicDimensions(intrinsicWidth, intrinsicHeight, false);
        w = intrinsicWidth;
    }
    if (w < 0) {
        w = -w;
        if (hasWidth) w = width->unit == kCSSUnitPercent ? 0 : GetPixels(width, 0);
    }
    // Stays 0, meaning no cap, unless the width in force came out as 0 and the cell has a width of
    // its own that is not a percentage.
    int64_t limit = 0;
    if (w >= 1) {
        *minimum = std::max<long>(*minimum, long(w));
        *maximum = std::max<long>(*maximum, long(w));
    } else if (hasWidth && width->unit != kCSSUnitPercent) {
        limit = GetPixels(width, 0);
    }
    long cmin = -1;
    long cmax = -1;
    long floatSum = 0;
    for (Node* child = mNode->GetFirstChild(); child; child = child->GetNextSibling()) {
        child->GetMinMaxWidth(cmin, cmax, flag);
        const LayoutObject* box = Of(child);
        // Adds up the maximum as it stands after each floating child; the cell's maximum is then
        // at least that sum, room for the floats side by side.
        if (box && box->IsFloating()) floatSum += cmax;
    }
    if (floatSum > 0) cmax = std::max(cmax, floatSum);
    // The cap lowers the maximum but not below the minimum: with a content range of 50 to 300, a
    // limit of 100 gives 100 and a limit of 30 gives 50.
    if (limit != 0) cmax = long(std::min<int64_t>(cmax, std::max<int64_t>(limit, cmin)));
    // An empty cell (no measure: -1) is as wide as its edges.
    *minimum = std::max<long>(*minimum, long(std::max(0L, cmin) + extra));
    *maximum = std::max<long>(*maximum, long(std::max(0L, cmax) + extra));
}

// The first line's baseline, measured from the cell's own top (line positions are page
// positions).
long LayoutTableCell::GetTopToBaseline(bool) {
    int32_t y = 0;
    // A cell for which no line baseline is found reports 0.
    return LineBaseline(true, y) ? y - GetTop() : 0;
}

// The table must have set the given position, size and collapsed shares before this runs, and a
// cell still marked as laid out ignores new ones. With childrenOnly the cell's box and style stay
// as they are and only the children are laid out.
void LayoutTableCell::Layout(bool childrenOnly) {
    if (IsLayouted() || mNode->IsHidden()) return;
    mNode->InitBackgroundImage();
    LayoutProperties* style = mNode->GetLayoutProperties();
    // Both flags are read before the style is written, because at the end they decide between
    // writing the old value back and unsetting the property.
    const bool textAlignSet = style && style->IsSet(StyleBit::TextAlign);
    const bool vAlignSet = style && style->IsSet(StyleBit::VAlign);
    const int16_t savedTextAlign = style ? style->GetTextAlign() : int16_t(0);
    const CSS2Length savedVAlign = style ? *style->GetVAlign() : CSS2Length{};
    // The alignment the cell takes from its row or column is set on it only where it reads
    // another already: each change of an inherited property makes every element read its
    // inherited properties anew, a walk up the tree for each.
    const bool imposeTextAlign = style && mTextAlign && mTextAlign != savedTextAlign;
    // The same for the vertical alignment, which most cells already read (middle): a cell's
    // content group is mostly shared, and a write gives the cell a copy of its own.
    const CSS2Length imposedVAlign{mVAlign, 0, kCSSUnitNumber};
    // A cell without a vertical alignment of its own gets this one whatever value it reads; a cell
    // with its own gets it only where the two differ.
    const bool imposeVAlign = style && mVAlign && (!vAlignSet || savedVAlign != imposedVAlign);
    if (!childrenOnly) {
        SetLeft(mGivenX);
        SetTop(mGivenY);
        // This has to come before the children's layout, which reads the alignment from this
        // style.
        if (imposeTextAlign) style->SetTextAlign(mTextAlign);
        if (imposeVAlign) style->SetVAlign(&imposedVAlign);
        int64_t w = mGivenWidth;
        const CSS2Unit* width = style ? style->GetWidth() : nullptr;
        // The same sign rule as in GetMinMaxWidth, except that a percentage is not dropped here:
        // the given size is passed along as its base.
        if (w < 0) {
            w = -w;
            if (width && width->unit != kCSSUnitAuto) w = GetPixels(width, Saturate(w));
        }
        int32_t h = mGivenHeight;
        const CSS2Unit* height = style ? style->GetHeight() : nullptr;
        if (mNode->IsReplaced() && !(height && height->unit != kCSSUnitAuto)) {
            long intrinsicWidth = 0;
            long intrinsicHeight = 0;
            mNode->GetIntrinsicDimensions(intrinsicWidth, intrinsicHeight, false);
            h = Saturate(intrinsicHeight);
        }
        if (IsTableCaption()) {
            if (height && height->unit != kCSSUnitAuto && height->unit != kCSSUnitPercent) h = GetPixels(height, 0);
        } else if (h < 1) {
            const CSS2Unit* found = nullptr;
            Node* table = nullptr;
            for (Node* n = mNode; n; n = n->GetParent()) {
                if (!found) {
                    const LayoutProperties* s = StyleOf(n);
                    const CSS2Unit* value = s ? s->GetHeight() : nullptr;
                    if (value && value->unit != kCSSUnitAuto) found = value;
                }
                if (n != mNode && IsTableDisplay(DisplayOf(n))) {
                    table = n;
                    break;
                }
            }
            if (found && table) {
                const LayoutObject* tableBox = Of(table);
                h = GetPixels(found, tableBox ? tableBox->ContentHeight() : 0);
            }
        }
        CalcBorderPadding(Saturate(w));
        if (!mDrawBorders) {
            SetBorderTop(0);
            SetBorderLeft(0);
            SetBorderBottom(0);
            SetBorderRight(0);
        }
        // The collapsed shares count as padding, so they must be added after CalcBorderPadding has
        // worked out the cell's own. A padding of 4 with a share of 2 sets the content 6 in from
        // the edge.
        SetPaddingTop(GetPaddingTop() + mCollapsed[0]);
        SetPaddingLeft(GetPaddingLeft() + mCollapsed[1]);
        SetPaddingBottom(GetPaddingBottom() + mCollapsed[2]);
        SetPaddingRight(GetPaddingRight() + mCollapsed[3]);
        // The width from the table includes borders and padding: 100 with borders of 1 and
        // paddings of 4 on both sides leaves 90 for the content. Edges wider than the cell leave
        // 0.
        const int64_t edges = GetBorderLeft() + GetBorderRight() + GetPaddingLeft() + GetPaddingRight();
        SetContentWidth(Saturate(std::max<int64_t>(0, w - edges)));
        SetContentHeight(std::max(0, h));
        SetFlag(kFixedWidth, true);
        // Only a caption can keep the height found above. For a cell it is provisional, there for
        // the children's layout and measured anew afterwards.
        SetFlag(kFixedHeight, IsTableCaption() && h >= 0);
        CalcRelativePosition(Saturate(w), 0);
    }
    // The children as a block's, in the box the table gave.
    LayoutBlock::Layout(true);
    if (!childrenOnly && !HasFixedHeight()) {
        int32_t height = 0;
        if (mNode->IsInlineContainer()) {
            if (TextLayoutObject* text = GetTextLayout(0)) height = text->GetContentHeight(true);
        } else {
            Node* first = mNode->GetFirstChildNonPosOrFloatElementNode();
            Node* last = mNode->GetLastChildNonPosOrFloatElementNode();
            if (first && last && first != last) {
                // Trailing children without content height, padding or border are passed over, so
                // that they do not add to the cell's height. A last child that clears floats is
                // kept even when empty, since its position below them counts.
                const LayoutProperties* lastStyle = StyleOf(last);
                if (!lastStyle || lastStyle->GetClear() == kCSSValueNone) {
                    while (last != first) {
                        const LayoutObject* box = Of(last);
                        if (box && (box->ContentHeight() || box->GetPaddingTop() || box->GetPaddingBottom() ||
                                    box->GetBorderTop() || box->GetBorderBottom()))
                            break;
                        Node* before = last->GetPrevNonPosOrFloatElementNode(true);
                        if (!before) break;
                        last = before;
                    }
                }
            }
            if (const LayoutObject* box = Of(last)) {
                height = box->GetBottom() - GetContentTop() + box->GetMarginBottomMaxNegative();
            } else if (mNode->IsReplaced()) {
                // A replaced cell without a child box to measure keeps the height set before the
                // children's layout.
                height = ContentHeight();
            }
        }
        SetContentHeight(std::max(0, height));
        LayoutDocument* document = LayoutDocument::Of(mNode);
        // Floats may reach below the last child in the flow, so the cell grows to hold them: with
        // the content from 100 to 140 and a clearance of 170, the height becomes 70. The measured
        // height must be set first, as the content bottom is read from it.
        if (document && mNode->HasFlag(Node::kFlagHasFloats)) {
            const int32_t bottom = document->GetFloatRegistry().Clearance(GetContentBottom(), mNode, false, true);
            if (bottom > GetContentBottom()) SetContentHeight(bottom - GetContentTop());
        }
        InitScrollbars();
    }
    // The children have been laid out with the imposed alignment, so the style goes back to what
    // it was. A property the cell had not set is unset rather than written back, or the value
    // would stay on as the cell's own.
    if (style && !childrenOnly) {
        if (imposeTextAlign && textAlignSet)
            style->SetTextAlign(savedTextAlign);
        else if (imposeTextAlign)
            style->Unset(StyleBit::TextAlign);
        if (imposeVAlign && vAlignSet)
            style->SetVAlign(&savedVAlign);
        else if (imposeVAlign)
            style->Unset(StyleBit::VAlign);
    }
    SetFlag(kLayouted, true);
}
