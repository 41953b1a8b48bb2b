// The replaced boxes' own painting: a list bullet's mark (a disc, circle or square two thirds
// of the bullet's size, a third of it in from the box's top-left corner, in the bullet's
// colour), and an embedded object's content, drawn by its data into the content box; a
// generated image that did not come draws the bullet of its list-style-type instead. An
// image map's areas whose style gives them an outline (the focused one, by the reader's
// sheet) have it drawn along the inside of their shapes over the picture.

#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/layout/PaintSettings.h"
#include "document/values/CSSIdentifiers.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeBullet.h"
#include "document/tree/NodeObject.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/ObjectData.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"

#include <algorithm>

namespace {

// The explicit colour as it is; the three link codes from the page's link colours; anything
// else (no colour, another keyword) is the fallback.
RGBColor ElementColor(Node* node, const LayoutProperties& style, RGBColor fallback) {
    const CSS2Color* color = style.GetColor();
    if (color && color->keyword == 0) return RGBColor{color->red, color->green, color->blue};
    switch (color ? color->keyword : 0) {
        case kCSSValueLinkColor: return PresentationalStyle::LinkColor(node);
        case kCSSValueVisitedLinkColor: return PresentationalStyle::VisitedLinkColor(node);
        case kCSSValueActiveLinkColor: return PresentationalStyle::ActiveLinkColor(node);
        default: return fallback;
    }
}

// The mark of a bullet of that size whose box's top-left corner is (top, left).
void DrawMark(int16_t kind, long size, long top, long left, RGBColor color) {
    if (PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresColors()) color = RGBColor{0, 0, 0};
    const long side = size * 2 / 3, inset = size / 3;
    Rect mark{int32_t(top + inset), int32_t(left), int32_t(top + inset + side), int32_t(left + side)};
    RGBForeColor(&color);
    PenNormal();
    switch (kind) {
        case kCSSValueDisc: PaintOval(&mark); break;
        case kCSSValueCircle: FrameOval(&mark); break;
        case kCSSValueSquare:
            --mark.right;
            --mark.bottom;
            PaintRect(&mark);
            break;
        default: break;
    }
}

bool Outside(const Rect& update, long top, long left, long bottom, long right) {
    return top >= update.bottom || bottom <= update.top || left >= update.right || right <= update.left;
}

// Wider than any outline an area could show; beyond it the width is a fault of the page.
constexpr long kMaxAreaOutline = 1024;

void DrawAreaOutlines(NodeObject& image) {
    Node* map = image.GetKind() == NodeObject::kKindImage && image.GetMapName() ? image.FindMapNode() : nullptr;
    if (!map) return;
    for (Node* area = NodeObject::GetNextArea(map, nullptr); area; area = NodeObject::GetNextArea(map, area)) {
        const LayoutProperties* style = area->GetLayoutPropertiesIfAny();
        const int16_t outline = style ? style->GetOutlineStyle() : int16_t(0);
        if (outline == kCSSValueNone || outline == kCSSValueHidden || outline == 0) continue;
        const CSS2Unit* widthValue = style->GetOutlineWidth();
        const long w = std::min<long>(widthValue ? area->GetPixels(*widthValue, 0) : 1, kMaxAreaOutline);
        if (w < 1) continue;
        Region shape = image.GetAreaRegion(area);
        if (shape.IsEmpty()) continue;
        Region inside = shape;
        inside.Inset(int32_t(w), int32_t(w));
        Region edge = Difference(shape, inside);
        const CSS2Color* set = style->GetOutlineColor();
        PaintSettings::PaintOutlineRegion(area, set ? *set : CSS2Color{kCSSValueInvert, 0, 0, 0}, &edge);
    }
}

}  // namespace

// Each draws the box as any element's first: past the node's own DrawSelf, which came here.

void NodePainter::DrawBullet(NodeBullet& bullet, Rect& update) {
    LayoutObject* box = LayoutObject::Of(&bullet);
    const int16_t kind = bullet.GetKind(), size = bullet.GetSize();
    if (!box || (!box->IsLayouted() && box->GetTop() == 0) || bullet.IsHidden() || kind == kCSSValueNone) return;
    bullet.NodeElement::DrawSelf(update);
    const LayoutProperties* style = bullet.GetLayoutPropertiesIfAny();
    if (!style) return;
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    const long top = dv + box->GetTop(), left = dh + box->GetLeft();
    if (Outside(update, top, left, dv + box->GetBottom(), dh + box->GetRight())) return;
    // The bullet's box is its size square: the mark stands a third in from the left as well.
    DrawMark(kind, size, top, left + size / 3, ElementColor(&bullet, *style, PresentationalStyle::TextColor(&bullet)));
}

void NodePainter::DrawObject(NodeObject& object, Rect& update) {
    LayoutObject* box = LayoutObject::Of(&object);
    if (!box || (!box->IsLayouted() && box->GetTop() == 0) || object.IsHidden() || !object.IsReplaced()) return;
    object.NodeElement::DrawSelf(update);
    if (object.GetTag() == kTagSpacer) return;
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    const long top = dv + box->GetContentTop(), left = dh + box->GetContentLeft();
    const long width = box->ContentWidth(), height = box->ContentHeight();
    if (Outside(update, top, left, top + height, left + width)) return;

    const LayoutProperties* style = object.GetLayoutPropertiesIfAny();
    const RGBColor text = PresentationalStyle::TextColor(&object);
    RGBColor color = style ? ElementColor(&object, *style, text) : text;
    if (object.GetTag() == 0 && object.IsMissing()) {
        // A generated image that did not come: its list-style-type's bullet, four fifths of
        // the font size.
        const int16_t kind = style ? style->GetListStyleType() : int16_t(kCSSValueNone);
        DrawMark(kind, long(object.GetFontSize() * 4 / 5), top, left, color);
        return;
    }
    object.GetData()->Draw(left, top, width, height, &color);
    DrawAreaOutlines(object);
}
