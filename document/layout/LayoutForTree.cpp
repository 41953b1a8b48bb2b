// Layout's answers to what the tree's elements ask of it (TreeLayout), installed with the box
// maker.

#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/layout/NodeScroller.h"
#include "document/layout/TextLayoutObject.h"
#include "document/style/StyleObject.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/TreeLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Holds no state of its own: a call looks up the node's box or its LayoutDocument afresh, or goes
// straight to a static helper, so one shared instance serves every page.
class LayoutForTree final : public TreeLayout {
public:
    // Adds the content edges to the box's offsets. False means the node has no box, and the
    // rectangle is then left as the caller passed it. Bottom and right build on the top and left
    // just stored, so those come first: offset 100, content top 8 and height 50 give top 108 and
    // bottom 158.
    bool GetContentBox(Node* node, Rect& box) override {
        LayoutObject* layout = LayoutObject::Of(node);
        if (!layout) return false;
        box.top = int32_t(layout->GetVerticalOffset(true) + layout->GetContentTop());
        box.left = int32_t(layout->GetHorizontalOffset(true) + layout->GetContentLeft());
        box.bottom = int32_t(box.top + layout->ContentHeight());
        box.right = int32_t(box.left + layout->ContentWidth());
        return true;
    }

    // A node without a box answers 0, the same as a box of no height.
    long GetBoxHeight(Node* node) override {
        LayoutObject* box = LayoutObject::Of(node);
        return box ? box->GetTotalHeight() : 0;
    }

    // Moves the content by the difference between where it should be and where it is now, so the
    // offset counts from the container's content corner and does not add up over calls. With the
    // container's content left at 10, offset -30 and the content now at 5, dx is -25.
    void PlaceContent(Node* container, Node* content, Point offset) override {
        LayoutObject* box = LayoutObject::Of(container);
        LayoutObject* contentBox = LayoutObject::Of(content);
        if (!box || !contentBox) return;
        const int64_t dx = int64_t(box->GetContentLeft()) + offset.h - contentBox->GetLeft();
        const int64_t dy = int64_t(box->GetContentTop()) + offset.v - contentBox->GetTop();
        // Offsets stay far inside 32 bits (amounts and boxes are), but a wild sum must not wrap.
        if (dx == 0 && dy == 0) return;
        // Half the 32-bit range leaves room to add the step to a coordinate of up to the same size
        // without overflow.
        contentBox->MoveNodeBy(int32_t(std::clamp<int64_t>(dx, INT32_MIN / 2, INT32_MAX / 2)),
                               int32_t(std::clamp<int64_t>(dy, INT32_MIN / 2, INT32_MAX / 2)));
    }

    void DrawBox(Node& node, Rect& update) override { NodePainter::DrawBox(&node, update); }
    void DrawBullet(NodeBullet& bullet, Rect& update) override { NodePainter::DrawBullet(bullet, update); }
    void DrawObject(NodeObject& object, Rect& update) override { NodePainter::DrawObject(object, update); }

    void PlaceScrollArea(Node& node) override { NodeScroller::Place(node); }
    bool ClickScrollArea(Node& node, const SMouseDownEvent& event) override { return NodeScroller::Click(node, event); }

    // Null can mean that the node has no layout document or that its page has no view.
    LView* GetHostView(Node* node) override {
        LayoutDocument* document = LayoutDocument::Of(node);
        return document ? document->GetHostView() : nullptr;
    }

    Point GetHostOffset(Node* node) override {
        LayoutDocument* document = LayoutDocument::Of(node);
        return document ? document->GetHostOffset() : Point{};
    }

    void GetViewSize(Node* node, int32_t& width, int32_t& height) override {
        // Zeroed first, so a node without a document reports an empty view.
        width = height = 0;
        if (LayoutDocument* document = LayoutDocument::Of(node)) document->GetViewSize(width, height);
    }

    // A style made for each use: the style cache a style lives in is replaced when the
    // program's style machinery starts again.
    long MeasureStdText(const UniChar* text, long length, int16_t size, const RGBColor& color, long* ascent,
                        long* height) override {
        StyleObject style;
        style.SetFont(kCSSValueSansSerif, {});
        style.SetFontSize(size);
        style.SetColor(color);
        return TextLayoutObject::MeasureStdText(text, length, &style, ascent, height);
    }

    // Takes a length but no characters: the text must have been set up by an earlier call.
    void DrawStdText(const Rect& clip, long x, long y, long length) override {
        TextLayoutObject::DrawStdText(clip, x, y, length);
    }

    long MeasureSansText(const UniChar* text, long length, int16_t pointSize) override {
        // The width call below reads the text stored here, so this must succeed first; -1 keeps
        // failure apart from a width of 0.
        if (!TextLayoutObject::SetStdText(text, length, pointSize, nullptr)) return -1;
        return TextLayoutObject::GetStdTextWidth(length, nullptr, nullptr);
    }

    int32_t GetFirstLetter(const UniChar* text, int32_t length) override {
        return TextLayoutObject::GetFirstLetter(text, length);
    }

    float XHeightRatio(Node* node) override { return TextLayoutObject::XHeightRatio(node); }

    // The layout is used unchecked and must not be null.
    void FinishTextLayout(TextLayoutObject* layout) override { layout->Finalize(); }
};

LayoutForTree gLayoutForTree;

}  // namespace

// Registers the address of a static object, so ownership does not pass to the tree.
void LayoutObject::InstallBoxMaker() {
    SetLayoutBoxMaker(&LayoutObject::Make);
    SetTreeLayout(&gLayoutForTree);
}
