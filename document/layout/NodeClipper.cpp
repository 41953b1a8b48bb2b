#include "document/layout/NodeClipper.h"

#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/ScrollingArea.h"
#include "document/values/CSSValue.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"

#include <algorithm>

namespace {

// The next box of the chain: the parent, or the containing block of a positioned or
// relatively positioned box.
Node* NextInChain(Node* box) {
    LayoutObject* layout = LayoutObject::Of(box);
    if (layout && layout->GetPositionKind() != LayoutObject::kPositionStatic) {
        Node* block = box->GetContainingBlock(nullptr);
        return block == box ? nullptr : block;
    }
    return box->GetParent();
}

// The border box, shifted by the layout offsets; false without block geometry.
bool BorderBox(Node* box, Rect& r) {
    LayoutObject* layout = LayoutObject::Of(box);
    if (!layout) return false;
    const int32_t dv = layout->GetVerticalOffset(true), dh = layout->GetHorizontalOffset(true);
    r.top = layout->GetTop() + layout->GetMarginTop() + dv;
    r.left = layout->GetLeft() + layout->GetMarginLeft() + dh;
    r.bottom = layout->GetBottom() - layout->GetMarginBottom() + dv;
    r.right = layout->GetRight() - layout->GetMarginRight() + dh;
    return true;
}

bool ClipsByKind(Node* box) {
    NodeLayoutBox* layout = box->GetLayoutObject();
    return layout && (layout->IsBlock() || layout->IsTable() || box->IsReplaced());
}

bool HasClipProperty(Node* box, const LayoutProperties* style) {
    return box->IsPositioned() && style && style->GetClip() != nullptr;
}

// The clip property as insets from the border box's edges (auto counts 0).
Rect ClipInsets(Node* box, const LayoutProperties* style, const Rect& border) {
    Rect insets;
    const CSS2Rect* clip = style ? style->GetClip() : nullptr;
    if (!clip || !box->IsPositioned()) return insets;
    auto pixels = [box](const CSS2Unit& unit) { return unit.unit == kCSSUnitAuto ? 0L : box->GetPixels(unit, 0); };
    insets.top = int32_t(pixels(clip->top));
    insets.left = int32_t(pixels(clip->left));
    // right and bottom are offsets from the top-left corner; auto reaches the far edge.
    insets.right = clip->right.unit == kCSSUnitAuto ? 0 : int32_t((border.right - border.left) - pixels(clip->right));
    insets.bottom =
        clip->bottom.unit == kCSSUnitAuto ? 0 : int32_t((border.bottom - border.top) - pixels(clip->bottom));
    return insets;
}

}  // namespace

NodeClipper::NodeClipper(Rect& update, Node* node, Node* stop, bool withScrollArea) {
    if (node) SetClip(update, node, stop, withScrollArea);
}

void NodeClipper::SetClip(Rect& update, Node* node, Node* stop, bool withScrollArea) {
    if (!GetPort()) return;
    Rect clip = update;
    bool narrowed = false;
    for (Node* box = node; box;) {
        LayoutObject* layout = LayoutObject::Of(box);
        const LayoutProperties* style = box->GetLayoutPropertiesIfAny();
        bool clips = layout && !layout->IsHelperNode() && ClipsByKind(box);
        if (clips && box->IsRootElement(false)) clips = false;  // the page's own overflow is the view's
        if (clips && box->IsRootElement(true)) clips = style && style->GetOverflow() != kCSSValueHidden;
        if (clips) clips = (style && style->GetOverflow() != kCSSValueVisible) || HasClipProperty(box, style);
        Rect border;
        if (clips && BorderBox(box, border)) {
            Rect insets = ClipInsets(box, style, border);
            // A box whose overflow is not visible clips its content to its padding box; a
            // scrolling one keeps its bars outside that clip (drawn with its own box, they are
            // not to be painted over). Only the box itself, drawn as a box, takes its whole
            // border box.
            ScrollingArea* area = box->GetScrollArea();
            const bool overflowClips = style && style->GetOverflow() != kCSSValueVisible;
            if ((area || overflowClips) && (withScrollArea || box != node)) {
                border.top += layout->GetBorderTop();
                border.left += layout->GetBorderLeft();
                border.bottom -= layout->GetBorderBottom();
                border.right -= layout->GetBorderRight();
                if (area && area->AreBarsVisible()) {
                    if (area->HasHorizontalBar()) insets.bottom += ScrollingArea::kBarThickness;
                    if (area->HasVerticalBar()) insets.right += ScrollingArea::kBarThickness;
                }
            }
            Rect r{border.top + insets.top, border.left + insets.left, border.bottom - insets.bottom,
                   border.right - insets.right};
            if (!SectRect(&r, &clip, &clip)) clip = Rect{};
            narrowed = true;
        }
        if (box == stop) break;
        box = NextInChain(box);
    }
    if (!narrowed) return;
    RgnHandle current = NewRgn();
    RgnHandle rect = NewRgn();
    GetClip(current);
    RectRgn(rect, &clip);
    SectRgn(current, rect, current);
    ::SetClip(current);
    DisposeRgn(rect);
    DisposeRgn(current);
}

bool NodeClipper::IsInsideNode(Node* node, Node* stop, long h, long v) {
    bool any = false;
    Rect inside;
    for (Node* box = node; box;) {
        LayoutObject* layout = LayoutObject::Of(box);
        const LayoutProperties* style = box->GetLayoutPropertiesIfAny();
        const bool clips = layout && ClipsByKind(box) && !box->IsRootElement(false) &&
                           ((style && style->GetOverflow() != kCSSValueVisible && !layout->IsHelperNode()) ||
                            HasClipProperty(box, style));
        Rect border;
        if (clips && BorderBox(box, border)) {
            Rect insets = ClipInsets(box, style, border);
            // What a box clips or scrolls shows only inside its padding box, beside its bars.
            ScrollingArea* area = box != node ? box->GetScrollArea() : nullptr;
            if (box != node && (area || (style && style->GetOverflow() != kCSSValueVisible))) {
                border.top += layout->GetBorderTop();
                border.left += layout->GetBorderLeft();
                border.bottom -= layout->GetBorderBottom();
                border.right -= layout->GetBorderRight();
                if (area && area->AreBarsVisible()) {
                    if (area->HasHorizontalBar()) insets.bottom += ScrollingArea::kBarThickness;
                    if (area->HasVerticalBar()) insets.right += ScrollingArea::kBarThickness;
                }
            }
            // No cap at the far edges: pages run far beyond 16-bit coordinates.
            Rect r{std::max(0, border.top + insets.top), std::max(0, border.left + insets.left),
                   border.bottom - insets.bottom, border.right - insets.right};
            if (!any)
                inside = r;
            else if (!SectRect(&r, &inside, &inside))
                return false;
            any = true;
        }
        if (box == stop) break;
        box = NextInChain(box);
    }
    return !any || (h >= inside.left && h <= inside.right && v >= inside.top && v <= inside.bottom);
}
