/*
 * Styles a marquee from its attributes and moves its content in timed steps. The presentational
 * step fills both the style and mMotion; Finalize then wraps the children in one block and starts
 * idle calls. Each due SpendTime call measures that block, lets MarqueeMotion::Step change the
 * offsets, and hands them to layout through PlaceContent. The idle calls stop when the passes run
 * out, when the content cannot move or when the settings turn marquees off.
 */
#include "document/tree/NodeMarquee.h"

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/TreeLayout.h"
#include "foundation/settings/PrefsRecords.h"

#include <algorithm>
#include <climits>

using namespace PresentationalStyle;

namespace {

// A scroll delay longer than this is taken as this: the interval stays a sane 32-bit tick count.
constexpr long kMaxDelayMilliseconds = 60L * 60 * 1000;

}  // namespace

MarqueeMotion::MarqueeMotion() : direction(kValueLeft), behavior(kValueScroll) {}

// The first step of a pass only measures the content and puts it at its starting edge; later steps
// move it. Scrolling left, 50-wide content in a 200-wide box starts at x = 200 and, at 6 pixels a
// step, ends its pass on the 42nd move, at -52.
bool MarqueeMotion::Step(uint32_t now, int32_t width, int32_t height, int32_t measuredWidth, int32_t measuredHeight) {
    // Any behavior value other than slide and alternate runs as scroll, just as any unlisted
    // direction runs as left.
    const bool scroll = behavior != kValueSlide && behavior != kValueAlternate;
    if (newPass) {
        contentWidth = measuredWidth;
        contentHeight = measuredHeight;
        const bool alternate = behavior == kValueAlternate;
        switch (direction) {
            case kValueDown: y = alternate ? 0 : -contentHeight; break;
            case kValueRight: x = alternate ? 0 : -contentWidth; break;
            case kValueUp: y = alternate ? height - contentHeight : height; break;
            // An alternating pass starts with the content inside the box against the far edge,
            // which is where the pass before it came to rest. Scroll and slide start just outside
            // the box.
            default: x = alternate ? width - contentWidth : width; break;
        }
        newPass = false;
    } else {
        bool going = true;
        switch (direction) {
            case kValueDown:
                y += amount;
                going = scroll ? y < height : y < height - contentHeight;
                if (!going && !scroll) {
                    y = height - contentHeight;
                    if (behavior == kValueAlternate) direction = kValueUp;
                }
                break;
            case kValueUp:
                y -= amount;
                going = y > -contentHeight && (scroll || y > 0);
                if (!going && !scroll) {
                    y = 0;
                    if (behavior == kValueAlternate) direction = kValueDown;
                }
                break;
            case kValueRight:
                x += amount;
                going = scroll ? x < width : x < width - contentWidth;
                if (!going && !scroll) {
                    x = width - contentWidth;
                    if (behavior == kValueAlternate) direction = kValueLeft;
                }
                break;
            default:
                x -= amount;
                going = x > -contentWidth && (scroll || x > 0);
                // Slide and alternate rest exactly on the edge: a move from 2 by 6 gives -4, which
                // is set back to 0. Alternate also turns round here, so each crossing in one
                // direction counts as a pass.
                if (!going && !scroll) {
                    x = 0;
                    if (behavior == kValueAlternate) direction = kValueRight;
                }
                break;
        }
        if (!going) {
            --loops;
            newPass = true;
        }
    }
    // Counted from now and not from the old due time, so a late idle call is not followed by a
    // burst of catch-up steps.
    nextStep = now + uint32_t(interval);
    if (loops == 0) return false;
    // An endless marquee has just gone from -1 to -2; resetting it keeps the count from running
    // down without limit.
    if (loops < 0) loops = -1;
    return true;
}

NodeMarquee::NodeMarquee(TreeDocument* document) : NodeBlock(document, kTagMarquee) {}

// Idle calls must end before the members go, since SpendTime uses mMotion and the child nodes.
NodeMarquee::~NodeMarquee() { StopIdling(); }

void NodeMarquee::GetHTMLLayoutProperties() {
    NodeBlock::GetHTMLLayoutProperties();
    // With marquees off the element keeps plain block styling, and mMotion keeps the values it
    // had.
    if (!DisplayPrefs(this).mMarquee) return;
    LayoutProperties* style = GetLayoutProperties();
    long number = 0;
    if (ReadNumber(this, kAttrHspace, number)) {
        const CSS2Unit margin = Pixels(float(number));
        style->SetMarginLeft(&margin);
        style->SetMarginRight(&margin);
    }
    if (ReadNumber(this, kAttrVspace, number)) {
        const CSS2Unit margin = Pixels(float(number));
        style->SetMarginTop(&margin);
        style->SetMarginBottom(&margin, false);
    }
    long border = 0;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrBorder))) {
        bool flag = false;
        // A border attribute without a number counts as 1 pixel when it reads as true.
        if (!attribute->GetValue(border)) border = attribute->GetValue(flag) && flag ? 1 : 0;
    }
    if (border > 0) {
        style->SetBorderStyleTop(kCSSValueOutset);
        style->SetBorderStyleLeft(kCSSValueOutset);
        style->SetBorderStyleBottom(kCSSValueOutset);
        style->SetBorderStyleRight(kCSSValueOutset);
    }
    const CSS2Unit width = Pixels(float(std::max(border, 0L)));
    style->SetBorderWidthTop(&width);
    style->SetBorderWidthLeft(&width);
    style->SetBorderWidthBottom(&width);
    style->SetBorderWidthRight(&width);
    ApplyWidthAndHeight(this, style);
    switch (ReadValueID(this, kAttrAlign)) {
        case kValueLeft: style->SetFloat(kCSSValueLeft); break;
        case kValueRight: style->SetFloat(kCSSValueRight); break;
        default: break;
    }
    CSS2Color color;
    if (AuthorColorsAllowed(this) && ReadColor(this, kAttrBgcolor, color)) style->SetBackgroundColor(&color);

    if (const int16_t behavior = ReadValueID(this, kAttrBehavior)) {
        mMotion.behavior = behavior;
        // Slide runs once by default; this comes before the loop attribute is read, so an explicit
        // count replaces it.
        if (behavior == kValueSlide) mMotion.loops = 1;
    }
    if (const int16_t direction = ReadValueID(this, kAttrDirection)) mMotion.direction = direction;
    // Zero and negative counts both become -1, endless, because Step takes a count of 0 as
    // finished.
    if (ReadNumber(this, kAttrLoop, number))
        mMotion.loops = number == 0 ? -1 : int32_t(std::clamp(number, -1L, 1000000L));
    if (ReadNumber(this, kAttrScrollamount, number)) mMotion.amount = int32_t(std::clamp(number, -100000L, 100000L));
    // Milliseconds become ticks of a sixtieth of a second, rounded down plus one: 85 gives 5 + 1 =
    // 6, and 0 still waits one tick.
    if (ReadNumber(this, kAttrScrolldelay, number))
        mMotion.interval = int32_t(std::clamp(number, 0L, kMaxDelayMilliseconds) * 60 / 1000 + 1);
    // Content outside the box must be clipped, as scroll passes begin and end there, and it must
    // not wrap to the box's width.
    style->SetOverflow(kCSSValueHidden);
    style->SetWhiteSpace(kCSSValueNowrap);
}

void NodeMarquee::Finalize() {
    NodeBlock::Finalize();
    Node* first = GetFirstChild();
    if (!first) return;
    // A first child that is a helper but not an inline container is taken as the wrapper from an
    // earlier call, so the content is not wrapped twice.
    if (!(first->IsHelperNode() && !first->IsInlineContainer())) {
        auto* block = new NodeBlock(mDocument, 0);
        block->SetFlag(kFlagHelperNode, true);
        // Taking the first child each time keeps the order. The wrapper is added only after the
        // loop, which would otherwise reach it as a child too.
        while (Node* child = GetFirstChild()) {
            RemoveChild(child);
            block->AddLastChild(child);
        }
        AddLastChild(block);
        // A block box of its own, which the steps can move: anonymous content would get none.
        block->GetLayoutProperties()->SetDisplay(kCSSValueBlock);
        block->SetComputedDisplay(GetDisplayComputedType());
        block->ApplyStyleSheets(0, 0, false);
        block->Initialize(true, true);
        block->Finalize();
    }
    // Makes the first due step measure and place the content instead of moving it from offset 0.
    mMotion.newPass = true;
    // Without a positive amount the content could never leave its place: nothing to run.
    if (mMotion.CanMove()) StartIdling();
}

void NodeMarquee::SpendTime(const EventRecord& event) {
    if (!mMotion.IsDue(event.when)) return;
    // Checked on each due call, so a settings change takes effect while the marquee runs: the
    // offsets return to 0 and the idle calls end.
    if (!DisplayPrefs(this).mMarquee || !mMotion.CanMove()) {
        if (mMotion.x != 0 || mMotion.y != 0) {
            mMotion.x = 0;
            mMotion.y = 0;
            Refresh(false);
        }
        StopIdling();
        return;
    }
    NodeLayoutBox* box = GetLayoutObject();
    // Returning before Step leaves nextStep and newPass alone, so the next idle call tries again
    // and no pass starts with sizes from a box not laid out.
    if (!box || !box->IsLayouted()) return;
    long measuredWidth = 0;
    long measuredHeight = 0;
    if (Node* content = GetFirstChild(); content && content->GetLayoutObject()) {
        long minimum = 0;
        // The maximum width is the one used, the minimum is discarded; content without a box
        // counts as 0 by 0.
        content->GetLayoutObject()->GetMinMaxWidth(&minimum, &measuredWidth, false);
        measuredHeight = content->GetLayoutObject()->GetContentHeight();
    }
    if (!mMotion.Step(event.when, int32_t(box->GetContentWidth()), int32_t(box->GetContentHeight()),
                      int32_t(measuredWidth), int32_t(measuredHeight)))
        StopIdling();
    // Also runs after the last step, so that the final resting position is shown.
    PlaceContent();
    Refresh(false);
}

void NodeMarquee::PlaceContent() {
    // Point takes the vertical coordinate first, hence y before x.
    if (Node* content = GetFirstChild()) GetTreeLayout().PlaceContent(this, content, Point{mMotion.y, mMotion.x});
}
