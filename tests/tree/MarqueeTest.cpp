// The marquee: its attributes, the wrapping of its content, and the motion of that content
// step by step.

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeMarquee.h"
#include "tests/tree/TreeBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A box 100 wide and 20 high with content 30 wide and 10 high.
constexpr int32_t kWidth = 100, kHeight = 20, kContentWidth = 30, kContentHeight = 10;

// The x (or y) offsets of the first steps, the last one where the motion stopped.
std::vector<int32_t> Offsets(MarqueeMotion motion, int steps, bool vertical = false) {
    std::vector<int32_t> offsets;
    motion.newPass = true;
    uint32_t now = 1;
    for (int i = 0; i < steps; ++i) {
        const bool going = motion.Step(now, kWidth, kHeight, kContentWidth, kContentHeight);
        offsets.push_back(vertical ? motion.y : motion.x);
        now = motion.nextStep + 1;
        if (!going) break;
    }
    return offsets;
}

NodeMarquee* FindMarquee(TreePage& page) {
    NodeIterator walk(page.load.mDocument.mRoot, nullptr);
    for (Node* n = page.load.mDocument.mRoot; n; n = walk.GetNext())
        if (n->IsElement() && n->GetTag() == kTagMarquee) return static_cast<NodeMarquee*>(n);
    return nullptr;
}

}  // namespace

TEST(Marquee, ScrollsSlidesAndAlternates) {
    MarqueeMotion scroll;
    // Enters at the right, 6 pixels a step, and starts again at the right once it has left.
    std::vector<int32_t> expected = {100};
    for (int x = 94; x > -30; x -= 6) expected.push_back(x);
    expected.push_back(-32);  // the step that ends the pass
    expected.push_back(100);
    EXPECT_EQ(Offsets(scroll, int(expected.size())), expected);

    MarqueeMotion slide;
    slide.behavior = kValueSlide;
    slide.loops = 1;
    slide.amount = 40;
    EXPECT_EQ(Offsets(slide, 10), (std::vector<int32_t>{100, 60, 20, 0}));  // stops at the left edge

    MarqueeMotion alternate;
    alternate.behavior = kValueAlternate;
    alternate.loops = 2;
    alternate.amount = 30;
    // From the right edge (100 - 30) to the left and back, then it stops where it started.
    EXPECT_EQ(Offsets(alternate, 20), (std::vector<int32_t>{70, 40, 10, 0, 0, 30, 60, 70}));

    MarqueeMotion down;
    down.direction = kValueDown;
    down.amount = 15;
    EXPECT_EQ(Offsets(down, 4, true), (std::vector<int32_t>{-10, 5, 20, -10}));
    MarqueeMotion up;
    up.direction = kValueUp;
    up.behavior = kValueSlide;
    up.loops = 1;
    up.amount = 15;
    EXPECT_EQ(Offsets(up, 9, true), (std::vector<int32_t>{20, 5, 0}));
}

TEST(Marquee, StepsWhenDueAcrossTheTickCountersWrap) {
    MarqueeMotion motion;
    motion.nextStep = 0xFFFFFFFEu;
    EXPECT_FALSE(motion.IsDue(0xFFFFFFFEu));
    EXPECT_FALSE(motion.IsDue(0xFFFFFF00u));
    EXPECT_TRUE(motion.IsDue(0xFFFFFFFFu));
    EXPECT_TRUE(motion.IsDue(3));  // after the wrap: later, not 4 billion ticks earlier
    motion.newPass = true;
    motion.Step(0xFFFFFFFDu, kWidth, kHeight, kContentWidth, kContentHeight);
    EXPECT_EQ(motion.nextStep, 2u);
}

TEST(Marquee, TakesItsAttributesAndWrapsItsContent) {
    TreePage page;
    page.Parse(
        "<marquee behavior=alternate direction=up loop=0 scrollamount=3 scrolldelay=100 hspace=4 "
        "border width=50% bgcolor=yellow align=right>a <b>b</b></marquee>");
    NodeMarquee* marquee = FindMarquee(page);
    ASSERT_NE(marquee, nullptr);
    const MarqueeMotion& motion = marquee->GetMotion();
    EXPECT_EQ(motion.behavior, kValueAlternate);
    EXPECT_EQ(motion.direction, kValueUp);
    EXPECT_EQ(motion.loops, -1);
    EXPECT_EQ(motion.amount, 3);
    EXPECT_EQ(motion.interval, 7);  // 100 ms: 6 ticks and one
    EXPECT_TRUE(motion.newPass);
    EXPECT_TRUE(marquee->IsIdling());
    LayoutProperties* style = marquee->GetLayoutProperties();
    EXPECT_EQ(style->GetMarginLeft()->value, 4);
    EXPECT_EQ(style->GetBorderWidthTop()->value, 1);
    EXPECT_EQ(style->GetBorderStyleTop(), kCSSValueOutset);
    EXPECT_EQ(style->GetWidth()->unit, kCSSUnitPercent);
    EXPECT_EQ(style->GetFloat(), kCSSValueRight);
    EXPECT_EQ(style->GetOverflow(), kCSSValueHidden);
    // One anonymous block holds the content, in order.
    Node* wrapper = marquee->GetFirstChild();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetNextSibling(), nullptr);
    EXPECT_TRUE(wrapper->IsHelperNode());
    EXPECT_EQ(wrapper->GetTag(), 0);
    EXPECT_EQ(wrapper->GetDisplayComputedType(), marquee->GetDisplayComputedType());

    // Stepping before layout has placed the box changes nothing; switched off, it stops.
    EventRecord event;
    event.when = 1000;
    marquee->SpendTime(event);
    EXPECT_TRUE(marquee->GetMotion().newPass);
    page.services.mSheets.mDisplay.mMarquee = 0;
    marquee->SpendTime(event);
    EXPECT_FALSE(marquee->IsIdling());
    page.services.mSheets.mDisplay.mMarquee = 1;
}

TEST(Marquee, WithoutAPositiveAmountNeverRuns) {
    for (const char* amount : {"0", "-6"}) {
        SCOPED_TRACE(amount);
        TreePage page;
        page.Parse(std::string("<marquee scrollamount=") + amount + ">stuck</marquee>");
        NodeMarquee* marquee = FindMarquee(page);
        ASSERT_NE(marquee, nullptr);
        EXPECT_FALSE(marquee->IsIdling());
    }
}
