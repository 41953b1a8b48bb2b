// Inline formatting: white-space handling, line breaking, alignment and line heights, seen
// through the line boxes a block's text layout builds. Ahem at 10 pixels: every glyph and
// space is 10 pixels wide, 8 above the baseline and 2 below.

#include "tests/layout/InlineTestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

// Every white-space mode and the break rules of plain text, as line boxes.
TEST(InlineLayout, WhiteSpaceModesAndBreaks) {
    struct Case {
        int16_t whiteSpace;
        const char16_t* text;
        int32_t width;
        const char* lines;
    } cases[] = {
        // collapsing: leading white space goes, each sequence is one space
        {kCSSValueNormal, u"  a  b\tc  ", 200,
         "line x=0 y=0 width=50 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"a\"\n"
         "  run text x=10 size=10 \" \"\n"
         "  run text x=20 size=10 \"b\"\n"
         "  run text x=30 size=10 \" \"\n"
         "  run text x=40 size=10 \"c\"\n"
         "  run text x=50 size=10 \" \"\n"},
        // breaks after the last space that fits; the trailing space hangs
        {kCSSValueNormal, u"aaa bbb ccc", 75,
         "line x=0 y=0 width=70 height=11 baseline=8 bounds=0..75\n"
         "  run text x=0 size=10 \"aaa bbb \"\n"
         "line x=0 y=11 width=30 height=11 baseline=8 bounds=0..75\n"
         "  run text x=0 size=10 \"ccc\"\n"},
        // a word wider than the line stays whole and overflows
        {kCSSValueNormal, u"aaaaaaaaaaaa bb", 50,
         "line x=0 y=0 width=120 height=11 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"aaaaaaaaaaaa \"\n"
         "line x=0 y=11 width=20 height=11 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"bb\"\n"},
        // breaks after a hyphen
        {kCSSValueNormal, u"aaa-bbb", 50,
         "line x=0 y=0 width=40 height=11 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"aaa-\"\n"
         "line x=0 y=11 width=30 height=11 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"bbb\"\n"},
        // a word too wide breaks after the last equals sign that fits
        {kCSSValueNormal, u"aaa=bbbbbbbb", 60,
         "line x=0 y=0 width=40 height=11 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"aaa=\"\n"
         "line x=0 y=11 width=80 height=11 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"bbbbbbbb\"\n"},
        // a word without any break character does not break
        {kCSSValueNormal, u"aaabbbbbbbbb", 60,
         "line x=0 y=0 width=120 height=11 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"aaabbbbbbbbb\"\n"},
        // a line feed is a hard break
        {kCSSValueNormal, u"a\nb", 200,
         "line x=0 y=0 width=10 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"a\\n\"\n"
         "line x=0 y=11 width=10 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"b\"\n"},
        // pre: a carriage return opening the block is dropped, later ones break; spaces stay
        {kCSSValuePre, u"\ra  b\rcc\r", 200,
         "line x=0 y=0 width=40 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 nowrap \"a  b\\r\"\n"
         "line x=0 y=11 width=20 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 nowrap \"cc\\r\"\n"
         "line x=0 y=22 width=0 height=0 baseline=0 bounds=0..200\n"},
        // pre: tabs advance to the next stop, 8 spaces from the line start
        {kCSSValuePre, u"a\tb\rabcdefghi\tc", 400,
         "line x=0 y=0 width=90 height=11 baseline=8 bounds=0..400\n"
         "  run text x=0 size=10 nowrap \"a\\tb\\r\"\n"
         "line x=0 y=11 width=170 height=11 baseline=8 bounds=0..400\n"
         "  run text x=0 size=10 nowrap \"abcdefghi\\tc\"\n"},
        // nowrap: one line, wider than the block
        {kCSSValueNowrap, u"aaa bbb ccc", 50,
         "line x=0 y=0 width=110 height=11 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 nowrap \"aaa bbb ccc\"\n"},
        // pre-line: spaces collapse, carriage returns break
        {kCSSValuePreLine, u"aa   bb\rcc", 200,
         "line x=0 y=0 width=50 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"aa\"\n"
         "  run text x=20 size=10 \" \"\n"
         "  run text x=30 size=10 \"bb\\r\"\n"
         "line x=0 y=11 width=20 height=11 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"cc\"\n"},
        // pre-wrap: spaces stay and hang at the break
        {kCSSValuePreWrap, u"aa   bb cc", 60,
         "line x=0 y=0 width=20 height=11 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"aa   \"\n"
         "line x=0 y=11 width=50 height=11 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"bb cc\"\n"},
        // a one-letter last word stays when 32 more pixels take it
        {kCSSValueNormal, u"aaa b  ", 45,
         "line x=0 y=0 width=50 height=11 baseline=8 bounds=0..45\n"
         "  run text x=0 size=10 \"aaa b\"\n"
         "  run text x=50 size=10 \" \"\n"},
    };
    for (const Case& c : cases) {
        InlineBlock b(c.width);
        b.Style(b.Block())->SetWhiteSpace(c.whiteSpace);
        b.Text(c.text);
        EXPECT_EQ(b.Dump(), c.lines) << "width " << c.width;
    }
}

// text-align moves whole lines; justify does not stretch them; text-indent narrows the first line.
TEST(InlineLayout, AlignmentAndIndent) {
    {
        InlineBlock b(101);
        b.Style(b.Block())->SetTextAlign(kCSSValueCenter);
        b.Text(u"aaaaaaaaa");
        // 11 pixels left over: the offset is half of it, rounded down.
        EXPECT_EQ(b.Dump(),
                  "line x=5 y=0 width=90 height=11 baseline=8 bounds=0..101\n"
                  "  run text x=5 size=10 \"aaaaaaaaa\"\n");
    }
    {
        InlineBlock b(100);
        b.Style(b.Block())->SetTextAlign(kCSSValueRight);
        b.Text(u"aaa bbb ccc");
        EXPECT_EQ(b.Dump(),
                  "line x=30 y=0 width=70 height=11 baseline=8 bounds=0..100\n"
                  "  run text x=30 size=10 \"aaa bbb \"\n"
                  "line x=70 y=11 width=30 height=11 baseline=8 bounds=0..100\n"
                  "  run text x=70 size=10 \"ccc\"\n");
    }
    {
        InlineBlock b(100);
        b.Style(b.Block())->SetTextAlign(kCSSValueJustify);
        const CSS2Unit indent{20, kCSSUnitPixels};
        b.Style(b.Block())->SetTextIndent(&indent);
        b.Text(u"aaa bbb ccc ddd");
        EXPECT_EQ(b.Dump(),
                  "line x=20 y=0 width=70 height=11 baseline=8 bounds=20..100\n"
                  "  run text x=20 size=10 \"aaa bbb \"\n"
                  "line x=0 y=11 width=70 height=11 baseline=8 bounds=0..100\n"
                  "  run text x=0 size=10 \"ccc ddd\"\n");
    }
    {
        // Right-to-left text takes the indent off the right bound.
        InlineBlock b(100);
        b.Style(b.Block())->SetLTRDirection(false);
        const CSS2Unit indent{2, kCSSUnitEm};
        b.Style(b.Block())->SetTextIndent(&indent);
        b.Text(u"aaa bbb ccc");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=70 height=11 baseline=8 bounds=0..80\n"
                  "  run text x=0 size=10 \"aaa bbb \"\n"
                  "line x=0 y=11 width=30 height=11 baseline=8 bounds=0..100\n"
                  "  run text x=0 size=10 \"ccc\"\n");
    }
}

namespace {

Node* AddFloat(InlineBlock& b, int kind, int32_t left, int32_t width, int32_t height) {
    Node* f = b.Tree().Add(b.Block());
    LayoutTree::Box(f)->SetFloatKind(kind);
    LayoutTree::Place(f, left, 0, width, height);
    b.Tree().mDocument.mFloats.AddFloatNode(f);
    return f;
}

}  // namespace

// Floats on both sides narrow the lines beside them; a word that does not fit beside a float
// moves the line below it.
TEST(InlineLayout, FloatsNarrowLines) {
    {
        InlineBlock b(200);
        AddFloat(b, LayoutObject::kFloatLeft, 0, 50, 30);
        AddFloat(b, LayoutObject::kFloatRight, 170, 30, 15);
        b.Text(u"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk");
        EXPECT_EQ(b.Dump(),
                  "line x=50 y=0 width=110 height=11 baseline=8 bounds=50..170\n"
                  "  run text x=50 size=10 \"aaa bbb ccc \"\n"
                  "line x=50 y=11 width=110 height=11 baseline=8 bounds=50..170\n"
                  "  run text x=50 size=10 \"ddd eee fff \"\n"
                  "line x=50 y=22 width=110 height=11 baseline=8 bounds=50..200\n"
                  "  run text x=50 size=10 \"ggg hhh iii \"\n"
                  "line x=0 y=33 width=70 height=11 baseline=8 bounds=0..200\n"
                  "  run text x=0 size=10 \"jjj kkk\"\n");
    }
    {
        InlineBlock b(250);
        AddFloat(b, LayoutObject::kFloatLeft, 0, 200, 30);
        b.Text(u"aaaaaaaa bb");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=30 width=110 height=11 baseline=8 bounds=0..250\n"
                  "  run text x=0 size=10 \"aaaaaaaa bb\"\n");
    }
}

// line-height as a number, a length and a percentage: the extra space is shared above and
// below the text.
TEST(InlineLayout, LineHeights) {
    struct Case {
        CSS2Unit lineHeight;
        int32_t height, baseline;
    } cases[] = {
        {{2, kCSSUnitNumber}, 20, 13},
        {{25, kCSSUnitPixels}, 25, 15},
        {{150, kCSSUnitPercent}, 15, 10},
        {{1, kCSSUnitEm}, 10, 8},
    };
    for (const Case& c : cases) {
        InlineBlock b(100);
        b.Style(b.Block())->SetLineHeight(&c.lineHeight);
        b.Text(u"aaa bbb ccc");
        TextLayoutObject* text = b.Layout();
        ASSERT_EQ(text->GetLineCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(text->GetLineHeight(i), c.height) << c.lineHeight.value;
            EXPECT_EQ(text->GetTopToBaseline(i), c.baseline) << c.lineHeight.value;
            EXPECT_EQ(text->GetYPos(i), i * c.height);
        }
        EXPECT_EQ(text->GetContentHeight(false), 2 * c.height);
    }
}

// vertical-align keywords and lengths: baseline offsets of inline boxes and the line they
// make; an inline-block sits on the baseline.
TEST(InlineLayout, VerticalAlign) {
    InlineBlock b(300);
    b.Text(u"aa ");
    Node* sub = b.Span(b.Container());
    const CSS2Length subAlign{kCSSValueSub, 0, 0};
    b.Style(sub)->SetVAlign(&subAlign);
    b.Text(sub, u"sub");
    b.Text(u" bb ");
    Node* sup = b.Span(b.Container(), 20);
    const CSS2Length superAlign{kCSSValueSuper, 0, 0};
    b.Style(sup)->SetVAlign(&superAlign);
    b.Text(sup, u"sup");
    b.Text(u" ");
    Node* box = b.InlineBox(b.Container(), 30, 40);
    b.Text(u" cc");
    EXPECT_EQ(b.Dump(),
              "line x=0 y=0 width=230 height=44 baseline=40 bounds=0..300\n"
              "  run text x=0 size=10 \"aa\"\n"
              "  run text x=20 size=10 \" \"\n"
              "  run text x=30 size=10 \"sub\"\n"
              "  run text x=60 size=10 \" \"\n"
              "  run text x=70 size=10 \"bb\"\n"
              "  run text x=90 size=10 \" \"\n"
              "  run text x=100 size=20 \"sup\"\n"
              "  run text x=160 size=10 \" \"\n"
              "  run inline-block x=170 size=10 nowrap \"\\u00a0\"\n"
              "  run text x=200 size=10 \" \"\n"
              "  run text x=210 size=10 \"cc\"\n");
    // sub lowers by a quarter of the parent's size, super raises by two fifths of it.
    EXPECT_EQ(LayoutTree::Box(sub)->GetBaselineOffset(), -2);
    EXPECT_EQ(LayoutTree::Box(sup)->GetBaselineOffset(), 4);
    // The inline-block's bottom is on the baseline (40 below the line's top).
    EXPECT_EQ(LayoutTree::Box(box)->GetTop(), 0);
    EXPECT_EQ(LayoutTree::Box(box)->GetLeft(), 170);
}
