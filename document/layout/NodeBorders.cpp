// Borders and outlines, one straight band at a time: DrawBorderLine draws a band of a given
// width beside a horizontal or vertical line in a border style, row by row, each row cut at
// the mitre against the neighbouring borders and laid in dashes or dots from the line's
// start. Collapsed table borders come through here too.

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/layout/PaintSettings.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/forms/NodeFieldset.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/UGraphicUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace node_borders {
namespace {

// Wider than any sensible border; beyond it a width is a fault of the page, not a border.
constexpr long kMaxBorderWidth = 4096;

// Bottom and right are exclusive, so a band that merely touches the update rectangle does not meet
// it: one ending at 20 is outside an update that starts at 20.
bool MeetsBand(const Rect& update, long top, long left, long bottom, long right) {
    return top < update.bottom && bottom > update.top && left < update.right && right > update.left;
}

// Fills pixels [from, to] of one row (horizontal) or column (vertical), clipped to update.
void DrawRowPiece(const Rect& update, bool vertical, long at, long from, long to) {
    Rect r;
    if (vertical) {
        // Both ends of the piece are inclusive, while a Rect excludes its bottom and right, hence
        // the + 1: from 3 to 7 gives a rectangle from 3 to 8, five pixels long.
        r = Rect{int32_t(std::max<long>(from, update.top)), int32_t(at), int32_t(std::min<long>(to + 1, update.bottom)),
                 int32_t(at + 1)};
    } else {
        r = Rect{int32_t(at), int32_t(std::max<long>(from, update.left)), int32_t(at + 1),
                 int32_t(std::min<long>(to + 1, update.right))};
    }
    // Clipping along the piece can turn the rectangle inside out when the piece lies wholly
    // outside the update. The next test covers the other direction, where at is not clipped.
    if (r.bottom <= r.top || r.right <= r.left) return;
    if (r.top >= update.bottom || r.bottom <= update.top || r.left >= update.right || r.right <= update.left) return;
    PaintRect(&r);
}

// A fieldset's top border opens around its legend's text. False when the fieldset has no
// legend laid out: its border is then drawn as any box's.
bool DrawFieldsetBorder(Node* node, Rect& update, long top, long left, long bottom, long right, bool drawLeft,
                        bool drawRight) {
    // The cast gives null for a node that is not a NodeFieldset, and every missing part after it
    // leads to the false that sends DrawBorder on to its ordinary path.
    auto* fieldset = dynamic_cast<NodeFieldset*>(node);
    Node* legend = fieldset ? fieldset->GetLegend() : nullptr;
    LayoutObject* legendBox = legend ? LayoutObject::Of(legend) : nullptr;
    LayoutProperties* style = node->GetLayoutPropertiesIfAny();
    LayoutObject* box = LayoutObject::Of(node);
    if (!legendBox || !legendBox->IsLayouted() || !style || !box) return false;
    // True here means that there is nothing left to draw; false would make DrawBorder start on the
    // same box again.
    if (top >= update.bottom || bottom <= update.top || left >= update.right || right <= update.left) return true;
    // The opening spans the legend's text: a block legend is as wide as the fieldset, so its
    // widest line (its content's own width) counts, not its box.
    const long contentLeft = legendBox->GetHorizontalOffset(true) + legendBox->GetContentLeft();
    long minimum = 0, maximum = 0;
    legendBox->GetMinMaxWidth(&minimum, &maximum, false);
    const long mbp = legendBox->GetMarginLeft() + legendBox->GetBorderLeft() + legendBox->GetPaddingLeft() +
                     legendBox->GetMarginRight() + legendBox->GetBorderRight() + legendBox->GetPaddingRight();
    long width = legendBox->ContentWidth();
    // The maximum width includes the legend's margins, borders and paddings, so they come off
    // before the comparison. With a content box of 400, a maximum of 120 and 20 of edges, the
    // opening is made for 100 pixels of text.
    if (maximum - mbp > 0) width = std::min(width, maximum - mbp);
    const short T = short(box->GetBorderTop()), L = short(box->GetBorderLeft()), B = short(box->GetBorderBottom()),
                R = short(box->GetBorderRight());
    if (T != 0) {
        // Both gap values are the last pixels drawn on their side. For text starting at 30 and 100
        // wide they are 25 and 134, which leaves 4 clear pixels before the text and 4 after it.
        // The clamps keep the opening within the fieldset's own edges.
        const long gapLeft = std::max(left, contentLeft - 5), gapRight = std::min(right - 1, contentLeft + width + 4);
        if (gapLeft > left)
            NodePainter::DrawBorderLine(node, update, top, left, top, gapLeft, T, style->GetBorderStyleTop(),
                                        style->GetBorderColorTop(), L, 0, style->GetBorderColorsTop());
        // The ends at the opening pass a neighbour width of 0, so they are cut square; only the
        // outer ends are mitred against the left and right borders.
        if (gapRight < right - 1)
            NodePainter::DrawBorderLine(node, update, top, gapRight, top, right - 1, T, style->GetBorderStyleTop(),
                                        style->GetBorderColorTop(), 0, R, style->GetBorderColorsTop());
    }
    // For the bottom and right borders the line is the last pixel inside the box and the width is
    // negative, so the band grows inwards from it.
    if (B != 0)
        NodePainter::DrawBorderLine(node, update, bottom - 1, left, bottom - 1, right - 1, short(-B),
                                    style->GetBorderStyleBottom(), style->GetBorderColorBottom(), L, R,
                                    style->GetBorderColorsBottom());
    if (drawLeft && L != 0)
        NodePainter::DrawBorderLine(node, update, top, left, bottom - 1, left, L, style->GetBorderStyleLeft(),
                                    style->GetBorderColorLeft(), T, B, style->GetBorderColorsLeft());
    if (drawRight && R != 0)
        NodePainter::DrawBorderLine(node, update, top, right - 1, bottom - 1, right - 1, short(-R),
                                    style->GetBorderStyleRight(), style->GetBorderColorRight(), T, B,
                                    style->GetBorderColorsRight());
    return true;
}

}  // namespace
}  // namespace node_borders

void NodePainter::DrawBorder(Node* self, Rect& update, long top, long left, long bottom, long right, bool drawLeft,
                             bool drawRight) {
    if (self->GetTag() == kTagFieldset &&
        node_borders::DrawFieldsetBorder(self, update, top, left, bottom, right, drawLeft, drawRight))
        return;
    LayoutProperties* style = self->GetLayoutPropertiesIfAny();
    LayoutObject* box = LayoutObject::Of(self);
    if (!style || !box || !node_borders::MeetsBand(update, top, left, bottom, right)) return;
    // Block boxes keep their used widths; inline boxes have none and take the style's.
    const bool block = box->AsBlock() != nullptr;
    auto width = [&](int32_t used, const CSS2Unit* value, int16_t borderStyle) {
        long w = used;
        if (!block)
            w = !value || borderStyle == kCSSValueNone || borderStyle == kCSSValueHidden || borderStyle == 0
                    ? 0
                    : self->GetPixels(*value, 0);
        return short(std::clamp<long>(w, 0, node_borders::kMaxBorderWidth));
    };
    const short T = width(box->GetBorderTop(), style->GetBorderWidthTop(), style->GetBorderStyleTop());
    const short L = width(box->GetBorderLeft(), style->GetBorderWidthLeft(), style->GetBorderStyleLeft());
    const short B = width(box->GetBorderBottom(), style->GetBorderWidthBottom(), style->GetBorderStyleBottom());
    const short R = width(box->GetBorderRight(), style->GetBorderWidthRight(), style->GetBorderStyleRight());
    if (T != 0)
        DrawBorderLine(self, update, top, left, top, right - 1, T, style->GetBorderStyleTop(),
                       style->GetBorderColorTop(), L, R, style->GetBorderColorsTop());
    if (B != 0)
        DrawBorderLine(self, update, bottom - 1, left, bottom - 1, right - 1, short(-B), style->GetBorderStyleBottom(),
                       style->GetBorderColorBottom(), L, R, style->GetBorderColorsBottom());
    if (drawLeft && L != 0)
        DrawBorderLine(self, update, top, left, bottom - 1, left, L, style->GetBorderStyleLeft(),
                       style->GetBorderColorLeft(), T, B, style->GetBorderColorsLeft());
    if (drawRight && R != 0)
        DrawBorderLine(self, update, top, right - 1, bottom - 1, right - 1, short(-R), style->GetBorderStyleRight(),
                       style->GetBorderColorRight(), T, B, style->GetBorderColorsRight());
}

void NodePainter::DrawBorderLine(Node* self, Rect& update, long y1, long x1, long y2, long x2, short width, short style,
                                 const CSS2Color* colour, short startNeighbour, short endNeighbour,
                                 const ColorList* colours) {
    if (width == 0 || style == kCSSValueNone || style == kCSSValueHidden) return;
    const long w = std::min<long>(std::abs(long(width)), node_borders::kMaxBorderWidth);
    const long d = width > 0 ? 1 : -1;
    const bool vertical = x1 == x2;
    if (!vertical && y1 != y2) return;
    // The band must meet the update rectangle.
    {
        long top = std::min(y1, y2), bottom = std::max(y1, y2) + 1, left = std::min(x1, x2),
             right = std::max(x1, x2) + 1;
        if (vertical) {
            left = d > 0 ? x1 : x1 - w + 1;
            right = left + w;
        } else {
            top = d > 0 ? y1 : y1 - w + 1;
            bottom = top + w;
        }
        if (!node_borders::MeetsBand(update, top, left, bottom, right)) return;
    }
    if (colours && colours->empty()) colours = nullptr;

    // The colour.
    RGBColor rgb = PaintSettings::TextColor(self);
    bool invert = false;
    if (colour) {
        switch (PaintSettings::ResolveColor(self, *colour, rgb)) {
            case PaintSettings::kColorTransparent:
                if (!colours) return;
                break;
            case PaintSettings::kColorInvert:
                invert = true;
                rgb = PaintSettings::InvertColor();
                break;
            case PaintSettings::kColorNone: rgb = PaintSettings::TextColor(self); break;
            case PaintSettings::kColorRGB: break;
        }
    }
    const bool threeD =
        style == kCSSValueInset || style == kCSSValueOutset || style == kCSSValueGroove || style == kCSSValueRidge;
    const RGBColor dark = UGraphicUtils::Darken(rgb), light = UGraphicUtils::Lighten(rgb);
    bool useDark = false;
    if (threeD) {
        const bool darkFirst = style == kCSSValueInset || style == kCSSValueRidge;
        useDark = width > 0 ? darkFirst : !darkFirst;
        rgb = useDark ? dark : light;
    }
    const bool black = PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresColors();
    if (black) rgb = RGBColor{0, 0, 0};
    RGBForeColor(&rgb);
    PenMode(invert ? patXor : patCopy);

    const double startSlope = double(startNeighbour) / double(w);
    const double endSlope = double(endNeighbour) / double(w);
    const long half = std::max<long>(1, w / 2), third = std::max<long>(1, w / 3), far = w - third;

    // The pattern: a dash (or dot) of D with spaces of D, and the dots of the mixed styles.
    const long n = vertical ? y2 - y1 : x2 - x1;
    long D = n;
    long elements[3] = {0, 0, 0};
    int elementCount = 1;
    switch (style) {
        case kCSSValueDotted: D = w; break;
        case kCSSValueDashed: D = 3 * w; break;
        default: break;
    }
    D = std::max<long>(D, 1);
    elements[0] = D;
    const bool patterned = style == kCSSValueDotted || style == kCSSValueDashed;
    const long p = patterned && D < n ? ((D + n) % (2 * D)) / 2 : 0;
    long period = 0;
    for (int k = 0; k < elementCount; ++k) period += elements[k] + D;

    const long lineStart = vertical ? y1 : x1;
    const long lineEnd = vertical ? y2 : x2;
    const long visibleFrom = vertical ? update.top : update.left;
    const long visibleTo = (vertical ? update.bottom : update.right) - 1;
    const size_t colourCount = colours ? colours->size() : 0;

    for (long i = w - 1; i >= 0; --i) {
        if (style == kCSSValueDouble && !(i < third || i >= far)) continue;
        if ((style == kCSSValueGroove || style == kCSSValueRidge) && i + 1 == half && !black) {
            useDark = !useDark;
            rgb = useDark ? dark : light;
            RGBForeColor(&rgb);
        } else if (colours && !threeD) {
            const CSS2Color& entry = (*colours)[std::min<size_t>(size_t(i), colourCount - 1)];
            RGBColor rowColour = rgb;
            const PaintSettings::ColorKind kind = PaintSettings::ResolveColor(self, entry, rowColour);
            if (kind == PaintSettings::kColorTransparent) continue;
            if (kind == PaintSettings::kColorRGB && !black) RGBForeColor(&rowColour);
        }
        const long at = vertical ? x2 + d * i : y1 + d * i;
        const long runFrom = long(std::trunc(double(lineStart) + double(i) * startSlope));
        const long runTo = long(std::trunc(double(lineEnd) - double(i) * endSlope));
        if (runTo < runFrom) continue;
        const long from = std::max(runFrom, visibleFrom), to = std::min(runTo, visibleTo);
        if (to < from) continue;
        if (!patterned) {
            node_borders::DrawRowPiece(update, vertical, at, from, to);
            continue;
        }
        // Whole periods before the visible part are skipped, so a long dotted line drawn in
        // a small rectangle costs only the dots that show.
        long q = lineStart;
        bool firstPiece = true;
        if (from > lineStart + period) {
            const long skip = (from - lineStart) / period - 1;
            if (skip > 0) {
                q += skip * period;
                firstPiece = false;
            }
        }
        int k = 0;
        while (q <= lineEnd && q <= to) {
            const long s = elements[k];
            const int next = (k + 1) % elementCount;
            const long pieceStart = firstPiece ? q : q + p;
            long pieceEnd = q + p + s - 1;
            if (pieceEnd + D + elements[next] > lineEnd) pieceEnd += D + elements[next];
            const long a = std::max(pieceStart, from), b = std::min(pieceEnd, to);
            if (a <= b) node_borders::DrawRowPiece(update, vertical, at, a, b);
            q += s + D;
            k = next;
            firstPiece = false;
        }
    }
    PenMode(patCopy);
}

void NodePainter::DrawOutline(Node* self, Rect& update) {
    LayoutProperties* style = self->GetLayoutPropertiesIfAny();
    if (!style) return;
    const int16_t outlineStyle = style->GetOutlineStyle();
    if (outlineStyle == kCSSValueNone || outlineStyle == kCSSValueHidden || outlineStyle == 0) return;
    const CSS2Unit* widthValue = style->GetOutlineWidth();
    const long w = std::min<long>(widthValue ? self->GetPixels(*widthValue, 0) : 1, node_borders::kMaxBorderWidth);
    if (w < 1) return;
    LayoutObject* box = LayoutObject::Of(self);
    if (!box) return;
    const CSS2Color* set = style->GetOutlineColor();
    CSS2Color colour = set ? *set : CSS2Color{kCSSValueInvert, 0, 0, 0};
    if (self->GetDisplayComputedType() == kDisplayInline && !self->IsReplaced()) {
        // An inline element's outline is a frame w wide around the boxes it has on its lines.
        TextLayoutObject* text = box->GetTextLayout(0);
        if (!text) return;
        RgnHandle outer = NewRgn();
        RgnHandle inner = NewRgn();
        if (text->GetRegion(self, outer, w) && text->GetRegion(self, inner, 0)) {
            DiffRgn(outer, inner, inner);
            PaintSettings::PaintOutlineRegion(self, colour, inner);
        }
        DisposeRgn(outer);
        DisposeRgn(inner);
        return;
    }
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    const long top = dv + box->GetTop() + box->GetMarginTop() - w;
    const long left = dh + box->GetLeft() + box->GetMarginLeft() - w;
    const long bottom = dv + box->GetBottom() - box->GetMarginBottom() + w;
    const long right = dh + box->GetRight() - box->GetMarginRight() + w;
    if (!node_borders::MeetsBand(update, top, left, bottom, right)) return;
    if (outlineStyle == kCSSValueSolid && colour.keyword == kCSSValueInvert) {
        // An inverting frame is painted as one region: band by band, the corners where two
        // bands meet would be inverted twice and show through.
        RgnHandle frame = NewRgn();
        RgnHandle hole = NewRgn();
        SetRectRgn(frame, left, top, right, bottom);
        SetRectRgn(hole, left + w, top + w, right - w, bottom - w);
        DiffRgn(frame, hole, frame);
        PaintSettings::PaintOutlineRegion(self, colour, frame);
        DisposeRgn(frame);
        DisposeRgn(hole);
        return;
    }
    const short sw = short(w);
    DrawBorderLine(self, update, top, left, top, right - 1, sw, outlineStyle, &colour, sw, sw, nullptr);
    DrawBorderLine(self, update, bottom - 1, left, bottom - 1, right - 1, short(-sw), outlineStyle, &colour, sw, sw,
                   nullptr);
    DrawBorderLine(self, update, top, left, bottom - 1, left, sw, outlineStyle, &colour, sw, sw, nullptr);
    DrawBorderLine(self, update, top, right - 1, bottom - 1, right - 1, short(-sw), outlineStyle, &colour, sw, sw,
                   nullptr);
}
