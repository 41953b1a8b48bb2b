// Intrinsic widths: the minimum and preferred widths blocks and inline content report, in
// Ahem at 10 pixels (every glyph and space 10 wide), before anything is laid out.

#include "tests/layout/InlineTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Widths {
    long minimum = -1;
    long maximum = -1;
};

Widths Measure(Node* node) {
    Widths w;
    node->GetMinMaxWidth(w.minimum, w.maximum, false);
    return w;
}

}  // namespace

// Words carry a pixel of slack, the last word of a text node none; the white-space mode decides
// where the unbreakable runs end.
TEST(IntrinsicWidth, InlineTextByWhiteSpaceMode) {
    const struct Case {
        int16_t whiteSpace;
        const char16_t* text;
        long minimum;
        long maximum;
    } cases[] = {
        {kCSSValueNormal, u"aa bbb", 30, 61},   // "aa"+1, space 10, "bbb"
        {kCSSValueNormal, u"aa ", 21, 21},      // the trailing space does not count
        {kCSSValueNormal, u"a-bb", 21, 41},     // a break after the hyphen
        {kCSSValueNowrap, u"aa bb", 51, 51},    // one run: the space counts in it
        {kCSSValuePre, u"aaa\nb", 31, 31},      // the longest line
        {kCSSValuePre, u"a  b", 41, 41},        // kept spaces
        {kCSSValueNormal, u"a  \t b", 11, 31},  // collapsed to one space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        InlineBlock block(400);
        InlineBlock::Style(block.Block())->SetWhiteSpace(c.whiteSpace);
        block.Text(c.text);
        const Widths w = Measure(block.Block());
        EXPECT_EQ(w.minimum, c.minimum);
        EXPECT_EQ(w.maximum, c.maximum);
    }
}

TEST(IntrinsicWidth, InlineEdgesIndentAndAtomicBoxes) {
    InlineBlock block(400);
    const CSS2Unit indent = Px(15);
    InlineBlock::Style(block.Block())->SetTextIndent(&indent);
    Node* span = block.Span(block.Container());
    const CSS2Unit five = Px(5);
    const CSS2Unit seven = Px(7);
    InlineBlock::Style(span)->SetPaddingLeft(&five);
    InlineBlock::Style(span)->SetMarginRight(&seven);
    block.Text(span, u"aa");
    block.Text(u" ");
    Node* box = block.InlineBox(block.Container(), 0, 10);
    const CSS2Unit sixty = Px(60);
    InlineBlock::Style(box)->SetWidth(&sixty);
    block.Text(u" bbbb");
    // indent 15 + edge 5 + "aa" 20 + edge 7 = 47; space 10; the box 60; space 10; "bbbb" 40.
    const Widths w = Measure(block.Block());
    EXPECT_EQ(w.minimum, 60);
    EXPECT_EQ(w.maximum, 47 + 10 + 60 + 10 + 40);
}

TEST(IntrinsicWidth, FloatsAddTheRunningMaximumOncePerFloat) {
    // Two left floats in a block of auto width: the first float's width counts twice when it
    // comes first, as it always did.
    for (const bool wideFirst : {true, false}) {
        SCOPED_TRACE(wideFirst ? "100 then 50" : "50 then 100");
        LayoutTree tree;
        Node* block = tree.Add(tree.Root());
        const CSS2Unit wide = Px(100);
        const CSS2Unit narrow = Px(50);
        for (const CSS2Unit* width : {wideFirst ? &wide : &narrow, wideFirst ? &narrow : &wide}) {
            Node* floating = tree.Add(block);
            floating->GetLayoutProperties()->SetWidth(width);
            LayoutTree::Box(floating)->SetFloatKind(LayoutObject::kFloatLeft);
        }
        // An absolutely positioned child takes no room.
        Node* positioned = tree.Add(block);
        const CSS2Unit huge = Px(900);
        positioned->GetLayoutProperties()->SetWidth(&huge);
        LayoutTree::Box(positioned)->SetPositionKind(LayoutObject::kPositionAbsolute);
        const Widths w = Measure(block);
        EXPECT_EQ(w.minimum, 100);
        EXPECT_EQ(w.maximum, wideFirst ? 200 : 150);
    }
}

TEST(IntrinsicWidth, BlockEdgesWidthsAndBounds) {
    const CSS2Unit ten = Px(10);
    const CSS2Unit w80 = Px(80);
    const CSS2Unit w500 = Px(500);
    const CSS2Unit half{50, kCSSUnitPercent};
    const struct Case {
        const char* name;
        const CSS2Unit* width;
        const CSS2Unit* minWidth;
        const CSS2Unit* maxWidth;
        long minimum;
        long maximum;
    } cases[] = {
        // paddings 10 + 10 around "aa bbb" (30 / 61)
        {"auto width", nullptr, nullptr, nullptr, 50, 81},
        // a max-width raises the preferred width; it does not cap it
        {"max-width", nullptr, nullptr, &w500, 50, 520},
        {"min-width", nullptr, &w80, nullptr, 100, 100},
        // a width of its own: the content is not consulted
        {"width", &w80, nullptr, nullptr, 100, 100},
        // a percentage counts as unset
        {"percentage width", &half, nullptr, nullptr, 50, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineBlock block(400);
        LayoutProperties* style = InlineBlock::Style(block.Block());
        style->SetPaddingLeft(&ten);
        style->SetPaddingRight(&ten);
        style->SetWidth(c.width);
        style->SetMinWidth(c.minWidth);
        style->SetMaxWidth(c.maxWidth);
        block.Text(u"aa bbb");
        const Widths w = Measure(block.Block());
        EXPECT_EQ(w.minimum, c.minimum);
        EXPECT_EQ(w.maximum, c.maximum);
    }
}

TEST(IntrinsicWidth, HiddenContentAndCachedAnswers) {
    InlineBlock block(400);
    Node* text = block.Text(u"aaaa");
    EXPECT_EQ(Measure(block.Block()).maximum, 40);
    // The element keeps its answer until its content changes.
    static const char16_t kShorter[] = u"aa";
    static_cast<NodeText*>(text)->SetText(reinterpret_cast<const UniChar*>(kShorter), 2);
    EXPECT_EQ(Measure(block.Block()).maximum, 40);
    block.Block()->TreeMayHaveChanged();
    EXPECT_EQ(Measure(block.Block()).maximum, 20);
    block.Block()->SetHidden(true);
    block.Block()->TreeMayHaveChanged();
    EXPECT_EQ(Measure(block.Block()).maximum, -1) << "a hidden box reports nothing";
}
