// A list bullet's mark: a disc, circle or square two thirds of the bullet's size, a third of
// it in from the box's top-left corner, in the bullet's colour.

#include "document/layout/LayoutObject.h"
#include "document/layout/PaintSettings.h"
#include "document/style/CSSIdentifiers.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/NodeBullet.h"
#include "document/tree/PresentationalStyle.h"
#include "platform/graphics/QuickDraw.h"

namespace {

// The explicit colour as it is; the three link codes and everything else (no colour, a
// keyword) from the page: its link colours, else its text colour.
RGBColor BulletColor(Node* bullet, const LayoutProperties& style) {
    const CSS2Color* color = style.GetColor();
    if (color && color->keyword == 0) return RGBColor{color->red, color->green, color->blue};
    switch (color ? color->keyword : 0) {
    case kCSSValueLinkColor: return PresentationalStyle::LinkColor(bullet);
    case kCSSValueVisitedLinkColor: return PresentationalStyle::VisitedLinkColor(bullet);
    case kCSSValueActiveLinkColor: return PresentationalStyle::ActiveLinkColor(bullet);
    default: return PresentationalStyle::TextColor(bullet);
    }
}

}  // namespace

void NodeBullet::DrawSelf(Rect& update) {
    LayoutObject* box = LayoutObject::Of(this);
    if (!box || (!box->IsLayouted() && box->GetTop() == 0) || IsHidden() || mKind == kCSSValueNone) return;
    NodeElement::DrawSelf(update);
    const LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    const long top = dv + box->GetTop(), left = dh + box->GetLeft();
    const long bottom = dv + box->GetBottom(), right = dh + box->GetRight();
    if (top >= update.bottom || bottom <= update.top || left >= update.right || right <= update.left) return;

    RGBColor color = BulletColor(this, *style);
    if (PaintSettings::IsPrinting() && PaintSettings::PrintIgnoresColors()) color = RGBColor{0, 0, 0};
    const int32_t side = mSize * 2 / 3, inset = mSize / 3;
    Rect mark{int32_t(top + inset), int32_t(left + inset), int32_t(top + inset + side), int32_t(left + inset + side)};
    RGBForeColor(&color);
    PenNormal();
    switch (mKind) {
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
