// Drawing a block's inline content, line by line, each in three steps: the backgrounds and
// borders of inline elements, text shadows, then the text with its selection and its
// decorations. Lines that lie wholly above or below the update rectangle (with 8 pixels of
// slack) are skipped.

#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/layout/PaintSettings.h"
#include "document/layout/TextLayoutObject.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/style/StyleObject.h"
#include "document/tree/Node.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kSlack = 8;

// In the hidden phase of blinking, the nearest element that sets a text decoration decides
// whether its text blinks.
bool BlinkHides(Node* node) {
    LayoutDocument* document = LayoutDocument::Of(node);
    if (document == nullptr || !document->IsBlinkHidden()) return false;
    for (Node* n = node; n != nullptr && n->IsElement(); n = n->GetParent()) {
        const LayoutProperties* style = n->GetLayoutPropertiesIfAny();
        if (style != nullptr && style->IsSet(StyleBit::TextDecoration))
            return (style->GetTextDecoration() & kDecorationBlink) != 0;
    }
    return false;
}

bool IsTextVisible(Node* node) {
    const LayoutProperties* style = node ? node->GetLayoutPropertiesIfAny() : nullptr;
    return node && (!style || style->GetVisibility() == kCSSValueVisible) && !BlinkHides(node);
}

// An inline element's border widths and paddings from its style (inline boxes keep no
// geometry of their own).
struct InlineEdges {
    long borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    long paddingTop = 0, paddingLeft = 0, paddingBottom = 0, paddingRight = 0;
    long marginLeft = 0, marginRight = 0;
};

long BorderWidth(Node* node, const CSS2Unit* width, int16_t style) {
    if (!width || style == kCSSValueNone || style == kCSSValueHidden || style == 0) return 0;
    return std::clamp<long>(node->GetPixels(*width, 0), 0, 4096);
}

InlineEdges EdgesOf(Node* node) {
    InlineEdges e;
    const LayoutProperties* s = node->GetLayoutPropertiesIfAny();
    if (!s) return e;
    e.borderTop = BorderWidth(node, s->GetBorderWidthTop(), s->GetBorderStyleTop());
    e.borderLeft = BorderWidth(node, s->GetBorderWidthLeft(), s->GetBorderStyleLeft());
    e.borderBottom = BorderWidth(node, s->GetBorderWidthBottom(), s->GetBorderStyleBottom());
    e.borderRight = BorderWidth(node, s->GetBorderWidthRight(), s->GetBorderStyleRight());
    auto px = [node](const CSS2Unit* u) { return u && u->unit != kCSSUnitAuto ? node->GetPixels(*u, 0) : 0L; };
    e.paddingTop = px(s->GetPaddingTop());
    e.paddingLeft = px(s->GetPaddingLeft());
    e.paddingBottom = px(s->GetPaddingBottom());
    e.paddingRight = px(s->GetPaddingRight());
    e.marginLeft = px(s->GetMarginLeft());
    e.marginRight = px(s->GetMarginRight());
    return e;
}

bool HasInlineBackground(const LayoutProperties* s) {
    const CSS2Color* color = s->GetBackgroundColor();
    return (color && color->keyword != kCSSValueTransparent) || (s->GetBackgroundImage() && *s->GetBackgroundImage());
}

// One inline box on one line.
struct BoxPiece {
    Node* node;
    long left;
    long right;
    uint8_t edges;  // 1 its left edge is on this line, 2 its right edge
};

void AddPiece(std::vector<BoxPiece>& list, Node* node, long left, long right, uint8_t edges) {
    for (BoxPiece& piece : list) {
        if (piece.node != node) continue;
        piece.left = std::min(piece.left, left);
        piece.right = std::max(piece.right, right);
        piece.edges |= edges;
        return;
    }
    list.push_back(BoxPiece{node, left, right, edges});
}

}  // namespace

class TextLayoutPainter {
public:
    TextLayoutPainter(TextLayoutObject& context, const Rect& update) : c(context), mUpdate(update) {}
    // A copy: the node painters take the rectangle by reference.

    void Draw() {
        if (!GetPort() || c.mLines.empty()) return;
        LayoutObject* container = LayoutObject::Of(c.mContainer);
        if (!container) return;
        mContentTop = container->GetContentTop() + container->GetVerticalOffset(true);
        mContentLeftShift = container->GetHorizontalOffset(true);
        const bool relative = c.Has(TextLayoutObject::kHasRelativeInline);
        if (!relative) {
            const long top = mContentTop - container->GetPaddingTop() - kSlack;
            const long bottom = mContentTop + container->ContentHeight() + container->GetPaddingBottom() + kSlack;
            if (top > mUpdate.bottom || bottom < mUpdate.top) return;
        }
        // Line by line: the backgrounds and borders of a line's inline boxes cover the lines
        // above it where their padding reaches up, as the text of those lines came before.
        const bool shadows = c.Has(TextLayoutObject::kHasTextShadow);
        Pass([&](TextLayoutLine& line, size_t index) {
            DrawBoxes(line, index);
            if (shadows) DrawShadows(line, index);
            DrawTextAndDecorations(line, index);
        });
    }

private:
    template <typename LinePass>
    void Pass(LinePass pass) {
        for (size_t i = 0; i < c.mLines.size(); ++i) {
            TextLayoutLine& line = *c.mLines[i];
            const long y = mContentTop + line.top;
            if (line.plain) {
                if (y + line.GetLineHeight() + kSlack < mUpdate.top) continue;
                if (y - kSlack > mUpdate.bottom) break;
            }
            pass(line, i);
        }
    }

    long LineLeft(const TextLayoutLine& line) const { return c.GetLineContentLeft(&line) + mContentLeftShift; }

    // The part of a run on the line, and its horizontal extent.
    bool RunExtent(TextLayoutLine& line, const TextLayoutNode* run, int32_t& from, int32_t& to, long& left,
                   long& right) {
        from = std::max(run->start, line.start);
        to = std::min(run->End(), line.End());
        if (to < from) return false;
        const long lineLeft = LineLeft(line);
        left = lineLeft + c.LeftOffset(&line, from, true);
        right = lineLeft + c.LeftOffset(&line, to, true);
        return true;
    }

    // Pass 1: the backgrounds, then the borders, of the inline elements on the line.
    void DrawBoxes(TextLayoutLine& line, size_t index) {
        std::vector<BoxPiece> backgrounds, borders;
        for (int32_t r = 0; r < line.GetNodeCount(); ++r) {
            const TextLayoutNode* run = line.GetTextLayoutNode(r);
            if (!run || !run->node) continue;
            int32_t from = 0, to = 0;
            long left = 0, right = 0;
            if (!RunExtent(line, run, from, to, left, right)) continue;
            Node* start = run->node->IsElement() && run->IsSpacer() ? run->node : run->node->GetParent();
            if (run->IsObject()) start = run->node->GetParent();
            // Outermost first.
            std::vector<Node*> chain;
            for (Node* n = start; n && n->IsElement() && !n->IsInlineContainer(); n = n->GetParent()) {
                NodeLayoutBox* box = n->GetLayoutObject();
                if (!box || box->IsTable() || !box->IsInline()) break;
                if (box->IsBlock() && !n->IsReplaced()) break;
                chain.push_back(n);
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                Node* n = *it;
                const LayoutProperties* s = n->GetLayoutPropertiesIfAny();
                if (!s || s->GetVisibility() != kCSSValueVisible) continue;
                long l = left, rr = right;
                uint8_t edges = 0;
                if (run->IsSpacer() && run->node == n) {
                    const InlineEdges e = EdgesOf(n);
                    if (run->flags & TextLayoutNode::kLeftSpacer) {
                        edges |= 1;
                        l += e.marginLeft < 0 ? e.marginLeft / 2 : e.marginLeft;
                    }
                    if (run->flags & TextLayoutNode::kRightSpacer) {
                        edges |= 2;
                        rr -= e.marginRight;
                    }
                }
                if (HasInlineBackground(s)) AddPiece(backgrounds, n, l, rr, edges);
                const InlineEdges e = EdgesOf(n);
                if (e.borderTop || e.borderBottom || e.borderLeft || e.borderRight) AddPiece(borders, n, l, rr, edges);
            }
        }
        const long y = mContentTop + line.top;
        if (index == 0) DrawPseudoBackground(line, y, 6);
        for (const BoxPiece& piece : backgrounds) {
            long top = 0, bottom = 0;
            Extent(piece.node, line, y, top, bottom);
            if (piece.node->IsReplaced()) continue;
            LayoutObject* box = LayoutObject::Of(piece.node);
            const long dv = box ? box->GetVerticalRelativeOffset() : 0,
                       dh = box ? box->GetHorizontalRelativeOffset() : 0;
            const LayoutProperties* s = piece.node->GetLayoutPropertiesIfAny();
            NodePainter::DrawBGColor(piece.node, mUpdate, top + dv, piece.left + dh, bottom + dv, piece.right + dh,
                                     s->GetBackgroundColor());
            NodePainter::DrawBGImage(piece.node, mUpdate, top + dv, piece.left + dh, bottom + dv, piece.right + dh,
                                     piece.left + dh, piece.right + dh, !(piece.edges & 1), (piece.edges & 2) != 0,
                                     nullptr, 0);
        }
        if (index == 0) DrawPseudoBackground(line, y, 5);
        for (const BoxPiece& piece : borders) {
            if (piece.node->IsReplaced()) continue;
            long top = 0, bottom = 0;
            Extent(piece.node, line, y, top, bottom);
            LayoutObject* box = LayoutObject::Of(piece.node);
            const long dv = box ? box->GetVerticalRelativeOffset() : 0,
                       dh = box ? box->GetHorizontalRelativeOffset() : 0;
            NodePainter::DrawBorder(piece.node, mUpdate, top + dv, piece.left + dh, bottom + dv, piece.right + dh,
                                    (piece.edges & 1) != 0, (piece.edges & 2) != 0);
        }
    }

    // The ::first-line (6) background across the first line's text, or the ::first-letter (5)
    // one across its first letters, from the line's top extra down by the text height.
    void DrawPseudoBackground(TextLayoutLine& line, long y, short pseudo) {
        const TextLayoutObject::Pseudos& pseudos = c.GetPseudos();
        Node* owner = pseudo == 6 ? pseudos.lineElement : pseudos.letterElement;
        if (!owner && c.mContainer) owner = c.mContainer->GetParent();
        if (pseudo == 6 && !c.Has(TextLayoutObject::kHasFirstLine)) return;
        if (pseudo == 5 && (!c.Has(TextLayoutObject::kHasFirstLetter) || pseudos.letterLength <= 0)) return;
        LayoutProperties* style = owner ? owner->GetPseudoElementProperties(pseudo) : nullptr;
        if (!style || !HasInlineBackground(style)) return;
        const long lineLeft = LineLeft(line);
        long left = lineLeft, right = lineLeft + line.width;
        if (pseudo == 5) {
            // The letters start with the line's first text.
            int32_t first = line.start;
            for (int32_t r = 0; r < line.GetNodeCount(); ++r) {
                const TextLayoutNode* run = line.GetTextLayoutNode(r);
                if (run && run->node && run->node->IsTextNode()) {
                    first = std::max(run->start, line.start);
                    break;
                }
            }
            const int32_t end = std::min(first + pseudos.letterLength, line.End());
            left = lineLeft + c.LeftOffset(&line, first, true);
            right = lineLeft + c.LeftOffset(&line, end, true);
        }
        long top = y + line.topExtra, bottom = top + line.textHeight;
        if (pseudo == 6) {
            // The first line's box is an inline box of the block's first-line font: its
            // background spans what the text area of an inline element of that size would, so
            // children of the same font painting their own background cover it.
            float fs = owner->GetFontSize();
            if (style->IsSet(StyleBit::FontSize)) fs = owner->CalcFontSize(style->GetFontSize(), fs, fs);
            TextArea(long(fs), line, y, top, bottom);
            ++bottom;
        }
        if (right <= left || bottom <= top) return;
        NodePainter::DrawBGColor(owner, mUpdate, top, left, bottom, right, style->GetBackgroundColor());
        NodePainter::DrawBGImage(owner, mUpdate, top, left, bottom, right, left, right, false, true, style, pseudo);
    }

public:
    // The region an inline element's boxes cover on the lines (border boxes, with its
    // relative offsets), each line's piece grown by `grow` on every side.
    void AddElementRegion(Node* element, RgnHandle region, long grow) {
        LayoutObject* elementBox = LayoutObject::Of(element);
        const long dv = elementBox ? elementBox->GetVerticalRelativeOffset() : 0;
        const long dh = elementBox ? elementBox->GetHorizontalRelativeOffset() : 0;
        RgnHandle piece = NewRgn();
        for (size_t i = 0; i < c.mLines.size(); ++i) {
            TextLayoutLine& line = *c.mLines[i];
            long left = 0, right = 0;
            if (!ElementExtentOnLine(element, line, false, left, right) || right <= left) continue;
            long top = 0, bottom = 0;
            Extent(element, line, mContentTop + line.top, top, bottom);
            SetRectRgn(piece, int32_t(left + dh - grow), int32_t(top + dv - grow), int32_t(right + dh + grow),
                       int32_t(bottom + dv + grow));
            UnionRgn(region, piece, region);
        }
        DisposeRgn(piece);
    }

    // Where an element's boxes begin: the left of its extent on the first line that holds it,
    // and that line's top; false when no line holds it.
    bool ElementStart(Node* element, long& x, long& y) {
        for (size_t i = 0; i < c.mLines.size(); ++i) {
            TextLayoutLine& line = *c.mLines[i];
            long left = 0, right = 0;
            if (ElementExtentOnLine(element, line, true, left, right)) {
                x = left;
                y = mContentTop + line.top;
                return true;
            }
        }
        return false;
    }

private:
    // The horizontal extent of an element's runs on a line (view x); false when none of its
    // runs is on it. fillsFromLineLeft: a run that fills its line starts at the line's content
    // left (where its element's boxes begin).
    bool ElementExtentOnLine(Node* element, TextLayoutLine& line, bool fillsFromLineLeft, long& left, long& right) {
        bool any = false;
        for (int32_t r = 0; r < line.GetNodeCount(); ++r) {
            const TextLayoutNode* run = line.GetTextLayoutNode(r);
            if (!run || !run->node) continue;
            bool inside = false;
            for (Node* n = run->node; n && !n->IsInlineContainer(); n = n->GetParent())
                if (n == element) inside = true;
            int32_t from = 0, to = 0;
            long l = 0, rr = 0;
            if (!inside || !RunExtent(line, run, from, to, l, rr)) continue;
            if (fillsFromLineLeft && run->start <= line.start && run->End() >= line.End()) l = LineLeft(line);
            left = any ? std::min(left, l) : l;
            right = any ? std::max(right, rr) : rr;
            any = true;
        }
        return any;
    }

public:

    // Line geometry as Draw finds it, for questions asked outside a draw.
    // The node of the run painted at a point (view coordinates): its text node, or the
    // inline element of a spacer or an object; null between runs and lines.
    Node* RunAt(long h, long v) {
        for (size_t i = 0; i < c.mLines.size(); ++i) {
            TextLayoutLine& line = *c.mLines[i];
            const long top = mContentTop + line.top;
            if (v < top || v >= top + line.GetLineHeight()) continue;
            for (int32_t r = 0; r < line.GetNodeCount(); ++r) {
                const TextLayoutNode* run = line.GetTextLayoutNode(r);
                int32_t from = 0, to = 0;
                long left = 0, right = 0;
                if (!run || !run->node || !RunExtent(line, run, from, to, left, right)) continue;
                LayoutObject* box = run->node->IsElement() ? LayoutObject::Of(run->node) : nullptr;
                const long dh = box ? box->GetHorizontalRelativeOffset() : 0;
                if (h >= left + dh && h < right + dh) return run->node;
            }
        }
        return nullptr;
    }

    bool Prepare() {
        LayoutObject* container = LayoutObject::Of(c.mContainer);
        if (!container) return false;
        mContentTop = container->GetContentTop() + container->GetVerticalOffset(true);
        mContentLeftShift = container->GetHorizontalOffset(true);
        return true;
    }

private:
    // The vertical extent of an inline element's box on a line: its text area around the
    // baseline, with its top and bottom padding and borders (and a pixel below).
    // The text area of an inline box of font size fs on a line.
    static void TextArea(long fs, const TextLayoutLine& line, long y, long& top, long& bottom) {
        const long baseline = y + line.topExtra + line.textAscent;
        top = baseline + fs / 6 - fs;
        bottom = baseline + fs / 6 + fs / 14;
    }

    // How far vertical-align moved a node's text down from the line's baseline: the baseline
    // offsets of the inline elements from it up to the container, each relative to its parent.
    long BaselineShift(Node* node) const {
        long shift = 0;
        for (Node* n = node; n && n != c.mContainer; n = n->GetParent()) {
            LayoutObject* box = LayoutObject::Of(n);
            if (!box || box->IsBlock()) break;
            if (n->IsElement()) shift -= box->GetBaselineOffset();
        }
        return shift;
    }

    // An inline element's border box on a line: its font's content area around its baseline,
    // grown by its paddings and borders.
    void Extent(Node* node, const TextLayoutLine& line, long y, long& top, long& bottom) {
        const long baseline = y + BaselineShift(node) + line.topExtra + line.textAscent;
        int32_t ascent = 0, descent = 0;
        TextLayoutObject::ContentExtents(node, &ascent, &descent);
        const InlineEdges e = EdgesOf(node);
        top = baseline - ascent - e.paddingTop - e.borderTop;
        bottom = baseline + descent + e.paddingBottom + e.borderBottom;
    }

    // Pass 2: text shadows, each one laid as rings of faint copies of the text around its
    // offset, the blur giving the number of rings and how faint they are.
    void DrawShadows(TextLayoutLine& line, size_t) {
        const long baseline = mContentTop + line.top + line.GetTopToBaseline();
        const long lineLeft = LineLeft(line);
        const int32_t s = c.FindSegment(line.start);
        if (s < 0) return;
        const TextLayoutSegment& segment = c.mSegments[size_t(s)];
        if (!segment.layout) return;
        for (int32_t r = 0; r < line.GetNodeCount(); ++r) {
            const TextLayoutNode* run = line.GetTextLayoutNode(r);
            if (!run || !run->node || !run->style) continue;
            Node* node = run->node;
            if (node->GetNodeType() != kNodeTypeText && node->GetNodeType() != kNodeTypeCDATA) continue;
            Node* parent = node->GetParent();
            if (!parent || !IsTextVisible(parent)) continue;
            const LayoutProperties* style = parent->GetLayoutPropertiesIfAny();
            const TextShadowList* shadows = style ? style->GetTextShadow() : nullptr;
            if (!shadows || shadows->empty()) continue;
            const int32_t from = std::max(run->start, line.start), to = std::min(run->End(), line.End());
            TextStyle* textStyle = run->style->GetStyleObject();
            if (to <= from || !textStyle) continue;
            LayoutObject* box = LayoutObject::Of(node);
            const double x = double(lineLeft + (box ? box->GetHorizontalRelativeOffset() : 0));
            const double by = double(baseline + (box ? box->GetVerticalRelativeOffset() : 0) + BaselineShift(parent));
            // The run's style is shared with other runs: its colour is lent to the shadow
            // for the draws below and put back at once.
            const RGBColor own = textStyle->color;
            for (const TextShadow& shadow : *shadows) {
                RGBColor colour;
                if (PaintSettings::ResolveColor(parent, shadow.color, colour) != PaintSettings::kColorRGB)
                    colour = PaintSettings::TextColor(parent);
                textStyle->color = colour;
                DrawShadow(*segment.layout, from - segment.start, to - from, x + double(parent->GetPixels(shadow.x, 0)),
                           by + double(parent->GetPixels(shadow.y, 0)), parent->GetPixels(shadow.blur, 0));
            }
            textStyle->color = own;
        }
    }

    void DrawShadow(TextLayout& layout, int32_t start, int32_t length, double x, double y, long blur) {
        // A blur beyond 100 pixels looks no different and would cost rings without end.
        blur = std::clamp<long>(blur, 0, 100);
        double alpha = 1, factor = 1;
        long last = 0;
        if (blur >= 2 && blur <= 10)
            alpha = 1 / (1.3 * double(blur * blur)), last = blur - 1;
        else if (blur >= 11 && blur <= 20)
            alpha = 1 / double(blur * blur), last = blur - 1, factor = 0.98;
        else if (blur > 20)
            alpha = 0.0025, last = blur - 1, factor = 0.977;
        for (long ring = 0; ring <= last;) {
            const long steps = ring == 0 ? 0 : std::min<long>(ring, 10);
            for (long k = 0; k <= steps; ++k) {
                const double angle = steps == 0 ? 0 : 1.5708 * double(k) / double(steps);
                const long ox = long(double(ring) * std::sin(angle)), oy = long(double(ring) * std::cos(angle));
                layout.DrawText(start, length, x + ox, y + oy, &mUpdate, alpha);
                if (ox > 0) layout.DrawText(start, length, x - ox, y + oy, &mUpdate, alpha);
                if (oy > 0) layout.DrawText(start, length, x + ox, y - oy, &mUpdate, alpha);
                if (ox > 0 && oy > 0) layout.DrawText(start, length, x - ox, y - oy, &mUpdate, alpha);
            }
            alpha *= factor;
            ring += ring < 16 ? 1 : ring <= 24 ? 2 : ring <= 46 ? 5 : 10;
        }
    }

    // Pass 3: text, selection and decorations.
    void DrawTextAndDecorations(TextLayoutLine& line, size_t) {
        const long y = mContentTop + line.top;
        const long baseline = y + line.GetTopToBaseline();
        const long lineLeft = LineLeft(line);
        const int32_t s = c.FindSegment(line.start);
        if (s < 0) return;
        const TextLayoutSegment& segment = c.mSegments[size_t(s)];
        if (!segment.layout) return;
        const long lineRight = lineLeft + line.width + line.widthAdjustment;
        // Runs that continue one another at the same place are drawn in one call: the text
        // renderer blends the edges of neighbouring glyphs differently within one call and
        // across two, and a line must not look different where its source text was split
        // (collapsed white space, adjacent inline elements of the same style).
        struct Pending {
            int32_t from = 0, to = 0;
            double x = 0, y = 0;
        } pending;
        struct Decoration {
            Node* node;
            long left, right;
        };
        std::vector<Decoration> decorations;
        auto flush = [&] {
            if (pending.to > pending.from) {
                segment.layout->DrawText(pending.from - segment.start, pending.to - pending.from, pending.x, pending.y,
                                         &mUpdate);
                const int32_t selFrom = std::max(pending.from, c.mSelectionStart);
                const int32_t selTo = std::min(pending.to, c.mSelectionEnd);
                if (!PaintSettings::IsPrinting() && c.mSelectionStart >= 0 && selTo > selFrom)
                    segment.layout->HighlightText(selFrom - segment.start, selTo - selFrom, pending.x, pending.y,
                                                  &mUpdate);
            }
            pending = Pending{};
            for (const Decoration& d : decorations)
                DrawDecoration(d.node, y - 1, d.left + 1, baseline + 1, std::min(d.right, lineRight) + 1);
            decorations.clear();
        };
        for (int32_t r = 0; r < line.GetNodeCount(); ++r) {
            const TextLayoutNode* run = line.GetTextLayoutNode(r);
            if (!run || !run->node) continue;
            int32_t from = 0, to = 0;
            long left = 0, right = 0;
            if (!RunExtent(line, run, from, to, left, right)) continue;
            Node* node = run->node;
            const bool text = node->GetNodeType() == kNodeTypeText || node->GetNodeType() == kNodeTypeCDATA;
            if (text && to > from && IsTextVisible(node->GetParent())) {
                LayoutObject* box = LayoutObject::Of(node);
                const double x = double(lineLeft + (box ? box->GetHorizontalRelativeOffset() : 0));
                const double by =
                    double(baseline + (box ? box->GetVerticalRelativeOffset() : 0) + BaselineShift(node->GetParent()));
                if (pending.to != from || pending.x != x || pending.y != by) flush();
                if (pending.to <= pending.from)
                    pending = Pending{from, to, x, by};
                else
                    pending.to = to;
            } else {
                flush();
            }
            const bool replacedDecorated = run->IsObject() && node->IsReplaced();
            if ((text || replacedDecorated) && right > left) decorations.push_back(Decoration{node, left, right});
        }
        flush();
    }

    // Decorations of the node and of the ancestors whose decoration reaches it, outer ones
    // first so that inner lines lie on top.
    void DrawDecoration(Node* node, long top, long left, long baseline, long right) {
        if (node && !node->IsElement()) node = node->GetParent();
        std::vector<Node*> chain;
        for (Node* n = node; n && n->IsElement(); n = n->GetParent()) {
            if (n->IsInlineContainer()) continue;
            chain.push_back(n);
            NodeLayoutBox* box = n->GetLayoutObject();
            if (n->IsPositioned() || (box && (box->IsTable() || box->GetFloatKind() != 0))) break;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Node* n = *it;
            const LayoutProperties* s = n->GetLayoutPropertiesIfAny();
            if (!s || !IsTextVisible(n)) continue;
            const int16_t decoration = s->GetTextDecoration();
            if ((decoration & kDecorationBlink) && BlinkHides(n)) continue;
            if (!(decoration & (kDecorationUnderline | kDecorationLineThrough | kDecorationOverline))) continue;
            RGBColor colour = PaintSettings::TextColor(n);
            if (PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresColors()) colour = RGBColor{0, 0, 0};
            LayoutObject* box = LayoutObject::Of(n);
            const long hx = box ? box->GetHorizontalRelativeOffset() : 0,
                       vy = box ? box->GetVerticalRelativeOffset() : 0;
            const long fs = long(n->GetFontSize());
            RGBForeColor(&colour);
            PenMode(patCopy);
            auto line = [&](long at) {
                Rect r{int32_t(at), int32_t(std::max<long>(left + hx - 1, mUpdate.left)), int32_t(at + 1),
                       int32_t(std::min<long>(right + hx - 1, mUpdate.right))};
                if (r.right > r.left && r.top < mUpdate.bottom && r.bottom > mUpdate.top) PaintRect(&r);
            };
            if (decoration & kDecorationUnderline) line(baseline + vy);
            if (decoration & kDecorationLineThrough) line(long(std::trunc(double(baseline + vy) - fs / 2.0 + 1)));
            if (decoration & kDecorationOverline) line(std::max(baseline + vy - fs, top + vy));
        }
    }

    TextLayoutObject& c;
    Rect mUpdate;
    long mContentTop = 0;
    long mContentLeftShift = 0;
};

bool TextLayoutObject::GetRegion(Node* element, RgnHandle region, long grow) {
    TextLayoutPainter painter(*this, Rect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2});
    if (!region || !painter.Prepare()) return false;
    SetEmptyRgn(region);
    painter.AddElementRegion(element, region, grow);
    return !EmptyRgn(region);
}

bool TextLayoutObject::GetCoordinates(Node* element, long& x, long& y) {
    TextLayoutPainter painter(*this, Rect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2});
    return element != nullptr && painter.Prepare() && painter.ElementStart(element, x, y);
}

Node* TextLayoutObject::GetNodeAt(long h, long v) {
    TextLayoutPainter painter(*this, Rect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2});
    return painter.Prepare() ? painter.RunAt(h, v) : nullptr;
}

void TextLayoutObject::Draw(const Rect& update) {
    TextLayoutPainter painter(*this, update);
    painter.Draw();
}
