// Inline formatting: white-space handling, line breaking, alignment and line heights, seen
// through the line boxes a block's text layout builds. Ahem at 10 pixels: every glyph and
// space is 10 pixels wide, 8 above the baseline and 2 below.

#include "tests/layout/InlineTestSupport.h"

#include "platform/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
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
         "line x=0 y=0 width=50 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"a\"\n"
         "  run text x=10 size=10 \" \"\n"
         "  run text x=20 size=10 \"b\"\n"
         "  run text x=30 size=10 \" \"\n"
         "  run text x=40 size=10 \"c\"\n"
         "  run text x=50 size=10 \" \"\n"},
        // breaks after the last space that fits; the trailing space hangs
        {kCSSValueNormal, u"aaa bbb ccc", 75,
         "line x=0 y=0 width=70 height=10 baseline=8 bounds=0..75\n"
         "  run text x=0 size=10 \"aaa bbb \"\n"
         "line x=0 y=10 width=30 height=10 baseline=8 bounds=0..75\n"
         "  run text x=0 size=10 \"ccc\"\n"},
        // a word wider than the line stays whole and overflows
        {kCSSValueNormal, u"aaaaaaaaaaaa bb", 50,
         "line x=0 y=0 width=120 height=10 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"aaaaaaaaaaaa \"\n"
         "line x=0 y=10 width=20 height=10 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"bb\"\n"},
        // breaks after a hyphen
        {kCSSValueNormal, u"aaa-bbb", 50,
         "line x=0 y=0 width=40 height=10 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"aaa-\"\n"
         "line x=0 y=10 width=30 height=10 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 \"bbb\"\n"},
        // a word too wide breaks after the last equals sign that fits
        {kCSSValueNormal, u"aaa=bbbbbbbb", 60,
         "line x=0 y=0 width=40 height=10 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"aaa=\"\n"
         "line x=0 y=10 width=80 height=10 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"bbbbbbbb\"\n"},
        // a word without any break character does not break
        {kCSSValueNormal, u"aaabbbbbbbbb", 60,
         "line x=0 y=0 width=120 height=10 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"aaabbbbbbbbb\"\n"},
        // a line feed is a hard break
        {kCSSValueNormal, u"a\nb", 200,
         "line x=0 y=0 width=10 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"a\\n\"\n"
         "line x=0 y=10 width=10 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"b\"\n"},
        // pre: a carriage return opening the block is dropped, later ones break; spaces stay
        {kCSSValuePre, u"\ra  b\rcc\r", 200,
         "line x=0 y=0 width=40 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 nowrap \"a  b\\r\"\n"
         "line x=0 y=10 width=20 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 nowrap \"cc\\r\"\n"
         "line x=0 y=20 width=0 height=0 baseline=0 bounds=0..200\n"},
        // pre: tabs advance to the next stop, 8 spaces from the line start
        {kCSSValuePre, u"a\tb\rabcdefghi\tc", 400,
         "line x=0 y=0 width=90 height=10 baseline=8 bounds=0..400\n"
         "  run text x=0 size=10 nowrap \"a\\tb\\r\"\n"
         "line x=0 y=10 width=170 height=10 baseline=8 bounds=0..400\n"
         "  run text x=0 size=10 nowrap \"abcdefghi\\tc\"\n"},
        // nowrap: one line, wider than the block
        {kCSSValueNowrap, u"aaa bbb ccc", 50,
         "line x=0 y=0 width=110 height=10 baseline=8 bounds=0..50\n"
         "  run text x=0 size=10 nowrap \"aaa bbb ccc\"\n"},
        // pre-line: spaces collapse, carriage returns break
        {kCSSValuePreLine, u"aa   bb\rcc", 200,
         "line x=0 y=0 width=50 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"aa\"\n"
         "  run text x=20 size=10 \" \"\n"
         "  run text x=30 size=10 \"bb\\r\"\n"
         "line x=0 y=10 width=20 height=10 baseline=8 bounds=0..200\n"
         "  run text x=0 size=10 \"cc\"\n"},
        // pre-wrap: spaces stay and hang at the break
        {kCSSValuePreWrap, u"aa   bb cc", 60,
         "line x=0 y=0 width=20 height=10 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"aa   \"\n"
         "line x=0 y=10 width=50 height=10 baseline=8 bounds=0..60\n"
         "  run text x=0 size=10 \"bb cc\"\n"},
        // a one-letter last word stays when 32 more pixels take it
        {kCSSValueNormal, u"aaa b  ", 45,
         "line x=0 y=0 width=50 height=10 baseline=8 bounds=0..45\n"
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
                  "line x=5 y=0 width=90 height=10 baseline=8 bounds=0..101\n"
                  "  run text x=5 size=10 \"aaaaaaaaa\"\n");
    }
    {
        InlineBlock b(100);
        b.Style(b.Block())->SetTextAlign(kCSSValueRight);
        b.Text(u"aaa bbb ccc");
        EXPECT_EQ(b.Dump(),
                  "line x=30 y=0 width=70 height=10 baseline=8 bounds=0..100\n"
                  "  run text x=30 size=10 \"aaa bbb \"\n"
                  "line x=70 y=10 width=30 height=10 baseline=8 bounds=0..100\n"
                  "  run text x=70 size=10 \"ccc\"\n");
    }
    {
        InlineBlock b(100);
        b.Style(b.Block())->SetTextAlign(kCSSValueJustify);
        const CSS2Unit indent{20, kCSSUnitPixels};
        b.Style(b.Block())->SetTextIndent(&indent);
        b.Text(u"aaa bbb ccc ddd");
        EXPECT_EQ(b.Dump(),
                  "line x=20 y=0 width=70 height=10 baseline=8 bounds=20..100\n"
                  "  run text x=20 size=10 \"aaa bbb \"\n"
                  "line x=0 y=10 width=70 height=10 baseline=8 bounds=0..100\n"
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
                  "line x=0 y=0 width=70 height=10 baseline=8 bounds=0..80\n"
                  "  run text x=0 size=10 \"aaa bbb \"\n"
                  "line x=0 y=10 width=30 height=10 baseline=8 bounds=0..100\n"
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
                  "line x=50 y=0 width=110 height=10 baseline=8 bounds=50..170\n"
                  "  run text x=50 size=10 \"aaa bbb ccc \"\n"
                  "line x=50 y=10 width=110 height=10 baseline=8 bounds=50..170\n"
                  "  run text x=50 size=10 \"ddd eee fff \"\n"
                  "line x=50 y=20 width=110 height=10 baseline=8 bounds=50..200\n"
                  "  run text x=50 size=10 \"ggg hhh iii \"\n"
                  "line x=0 y=30 width=70 height=10 baseline=8 bounds=0..200\n"
                  "  run text x=0 size=10 \"jjj kkk\"\n");
    }
    {
        InlineBlock b(250);
        AddFloat(b, LayoutObject::kFloatLeft, 0, 200, 30);
        b.Text(u"aaaaaaaa bb");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=30 width=110 height=10 baseline=8 bounds=0..250\n"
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
        // "normal": the font's own height, with no leading.
        {{1.12f, kCSSUnitNormal}, 10, 8},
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

// vertical-align of an inline-block (30 by 40) in 10-pixel text: the baseline offset it gets,
// the line it makes and where its box lands once the offset is applied (top - offset).
TEST(InlineLayout, VerticalAlignOfObjects) {
    struct Case {
        CSS2Length align;
        int32_t offset, lineHeight, baseline;
    } cases[] = {
        {{kCSSValueBaseline, 0, 0}, 0, 42, 40},     // the strut keeps its descent below
        {{kCSSValueMiddle, 0, 0}, -16, 40, 24},     // (10 - 2) / 2 - 40 / 2
        {{kCSSValueTextTop, 0, 0}, -32, 40, 8},     // the text's ascent - 40
        {{kCSSValueTextBottom, 0, 0}, -2, 40, 38},  // the text's descent
        {{kCSSValueTop, 0, 0}, -32, 40, 8},
        {{kCSSValueBottom, 0, 0}, -2, 40, 38},
        {{kCSSValueBlank, 5, kCSSUnitPixels}, 5, 47, 45},
        {{kCSSValueBlank, 1, kCSSUnitEm}, 10, 52, 50},
    };
    for (const Case& c : cases) {
        InlineBlock b(300);
        b.Text(u"aa ");
        Node* box = b.InlineBox(b.Container(), 30, 40);
        b.Style(box)->SetVAlign(&c.align);
        b.Text(u" bb");
        TextLayoutObject* text = b.Layout();
        const int32_t keyword = c.align.keyword;
        ASSERT_EQ(text->GetLineCount(), 1) << keyword;
        EXPECT_EQ(LayoutTree::Box(box)->GetBaselineOffset(), c.offset) << keyword;
        EXPECT_EQ(text->GetLineHeight(0), c.lineHeight) << keyword;
        EXPECT_EQ(text->GetTopToBaseline(0), c.baseline) << keyword;
        // Drawn, the box's bottom sits offset pixels above the baseline.
        EXPECT_EQ(LayoutTree::Box(box)->GetTop() - c.offset + 40, c.baseline - c.offset) << keyword;
    }
}

// text-transform and small caps change the collected text and split it into runs.
TEST(InlineLayout, TransformsAndSmallCaps) {
    {
        // The sharp s becomes two capitals: the buffer grows by one more than the node's text.
        InlineBlock b(300);
        b.Style(b.Block())->SetTextTransform(kCSSValueUppercase);
        b.Text(u"stra\u00dfe x");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=90 height=10 baseline=8 bounds=0..300\n"
                  "  run text x=0 size=10 \"STRASSE X\"\n");
    }
    {
        // The capital keeps the full size, the changed letters take four fifths of it.
        InlineBlock b(300);
        b.Style(b.Block())->SetFontVariant(kCSSValueSmallCaps);
        b.Text(u"Hello");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=42 height=10 baseline=8 bounds=0..300\n"
                  "  run text x=0 size=10 \"H\"\n"
                  "  run text x=10 size=8 \"ELLO\"\n");
    }
    {
        // capitalize after a letter already in the buffer leaves the first word alone.
        InlineBlock b(300);
        b.Text(u"ab");
        Node* span = b.Span(b.Container());
        b.Style(span)->SetTextTransform(kCSSValueCapitalize);
        b.Text(span, u"cd ef");
        b.Text(u" ");
        Node* after = b.Span(b.Container());
        b.Style(after)->SetTextTransform(kCSSValueCapitalize);
        b.Text(after, u"gh");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=100 height=10 baseline=8 bounds=0..300\n"
                  "  run text x=0 size=10 \"ab\"\n"
                  "  run text x=20 size=10 \"cd Ef\"\n"
                  "  run text x=70 size=10 \" \"\n"
                  "  run text x=80 size=10 \"Gh\"\n");
    }
}

// ::first-line styles the first line only: text that wraps off it returns to the block's size.
// ::first-letter takes the punctuation before and after the letter with it.
TEST(InlineLayout, FirstLineAndFirstLetter) {
    {
        InlineBlock b(80);
        const CSS2Length size{0, 150, kCSSUnitPercent};
        b.Block()->CreatePseudoElementProperties(6)->SetFontSize(&size);
        b.Text(u"aaa bbb ccc ddd");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=45 height=15 baseline=12 bounds=0..80\n"
                  "  run text x=0 size=15 \"aaa \"\n"
                  "line x=0 y=15 width=70 height=10 baseline=8 bounds=0..80\n"
                  "  run text x=0 size=10 \"bbb ccc \"\n"
                  "line x=0 y=25 width=30 height=10 baseline=8 bounds=0..80\n"
                  "  run text x=0 size=10 \"ddd\"\n");
    }
    {
        InlineBlock b(80);
        const CSS2Length size{0, 20, kCSSUnitPixels};
        b.Block()->CreatePseudoElementProperties(5)->SetFontSize(&size);
        b.Text(u"(aaa bbb ccc ddd");
        // "(a" at 20 pixels, "aa" at 10.
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=60 height=20 baseline=16 bounds=0..80\n"
                  "  run text x=0 size=10 \"(aaa \"\n"
                  "line x=0 y=20 width=70 height=10 baseline=8 bounds=0..80\n"
                  "  run text x=0 size=10 \"bbb ccc \"\n"
                  "line x=0 y=30 width=30 height=10 baseline=8 bounds=0..80\n"
                  "  run text x=0 size=10 \"ddd\"\n");
    }
    struct Letter {
        const char16_t* text;
        int32_t end;
    } letters[] = {
        {u"\u201cAb", 2},
        {u"  \nAb", 0},
        {u"  Ab", 3},
        {u"   ", 3},
        {u"$1", 1},
        {u"[x", 2},
        {u"\u00abx", 2},
        // Punctuation of every kind before and after the letter joins it; a space ends it.
        {u")T)est", 3},
        {u"\u0f3dT\u0f3dest", 3},
        {u"\"A\" b", 3},
        {u"A.,b", 3},
        {u"A .", 1},
        {u"\U0001d400x", 2},
        {u"\u00bf\u00bfA!!x", 5},
    };
    for (const Letter& l : letters) {
        const std::u16string text(l.text);
        EXPECT_EQ(TextLayoutObject::GetFirstLetter(reinterpret_cast<const UniChar*>(text.data()), int32_t(text.size())),
                  l.end);
    }
}

// The first line's style is built in layers: the block's style, what its ::first-line sets,
// then what each element down to the text sets itself. A first letter's size compounds on the
// first line's; small capitals and word-spaced spaces keep what their own style made of them.
TEST(InlineLayout, FirstLineStylesLayerThePseudoElementBetweenBlockAndText) {
    // Static, so that the cases' plain functions reach them.
    static const CSS2Length twenty{0, 20, kCSSUnitPixels}, ten{0, 10, kCSSUnitPixels};
    static const CSS2Length doubled{0, 200, kCSSUnitPercent}, halfAgain{0, 150, kCSSUnitPercent};
    static const CSS2Unit spaced{5, kCSSUnitPixels}, none{0, kCSSUnitPixels};
    struct Case {
        const char* name;
        void (*build)(InlineBlock&);
        int32_t firstLineWidth;
    } cases[] = {
        {"a span with its own size keeps it",
         [](InlineBlock& b) {
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLine)->SetFontSize(&twenty);
             b.Text(u"aa ");
             Node* span = b.Span(b.Container(), 0);
             b.Style(span)->SetFontSize(&ten);
             b.Text(span, u"bb");
         },
         60 + 20},
        {"a span without a size takes the first line's",
         [](InlineBlock& b) {
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLine)->SetFontSize(&twenty);
             b.Text(u"aa ");
             b.Text(b.Span(b.Container(), 0), u"bb");
         },
         60 + 40},
        {"a span's own letter spacing wins over the first line's",
         [](InlineBlock& b) {
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLine)->SetLetterSpacing(&spaced);
             b.Text(u"aa ");
             Node* span = b.Span(b.Container(), 0);
             b.Style(span)->SetLetterSpacing(&none);
             b.Text(span, u"bb");
         },
         45 + 20},
        {"a first letter's size builds on the first line's",
         [](InlineBlock& b) {
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLine)->SetFontSize(&doubled);
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLetter)->SetFontSize(&halfAgain);
             b.Text(u"abc");
         },
         30 + 40},
        {"small capitals stay smaller",
         [](InlineBlock& b) {
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLine)->SetFontSize(&twenty);
             b.Style(b.Block())->SetFontVariant(kCSSValueSmallCaps);
             b.Text(u"Ab");
         },
         20 + 16},
        {"word-spaced spaces keep their spacing",
         [](InlineBlock& b) {
             b.Block()->CreatePseudoElementProperties(kCSSPseudoFirstLine)->SetFontSize(&twenty);
             b.Style(b.Block())->SetWordSpacing(&spaced);
             b.Text(u"a b");
         },
         20 + 25 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineBlock b(400);
        c.build(b);
        TextLayoutObject* layout = b.Layout();
        ASSERT_GE(layout->GetLineCount(), 1);
        EXPECT_EQ(layout->GetLine(0)->width, c.firstLineWidth);
    }
}

// Minified pages put a whole document on one line: positions, lengths and the width cache hold
// it without wrapping at 16 bits, and two pieces 65,536 characters apart are measured apart.
TEST(InlineLayout, VeryLongLines) {
    {
        InlineBlock b(800);
        b.Style(b.Block())->SetWhiteSpace(kCSSValueNowrap);
        std::u16string text(200000, u'a');
        for (size_t i = 7; i < text.size(); i += 8) text[i] = u' ';
        text.back() = u'b';
        b.Text(text);
        TextLayoutObject* layout = b.Layout();
        ASSERT_EQ(layout->GetLineCount(), 1);
        EXPECT_EQ(layout->GetLine(0)->length, 200000);
        EXPECT_EQ(layout->GetWidth(), 2000000);
        EXPECT_EQ(layout->GetContentHeight(false), 10);
    }
    {
        // One unbreakable word of 200,000 letters, then a short word on a line of its own.
        InlineBlock b(800);
        b.Text(std::u16string(200000, u'x') + u" yy");
        TextLayoutObject* layout = b.Layout();
        ASSERT_EQ(layout->GetLineCount(), 2);
        EXPECT_EQ(layout->GetLine(0)->length, 200001);
        EXPECT_EQ(layout->GetLine(0)->width, 2000000);
        EXPECT_EQ(layout->GetLine(1)->start, 200001);
        EXPECT_EQ(layout->GetLine(1)->width, 20);
    }
    TextLayoutLine line;
    line.SetCachedWidth(5, 10, false, 100);
    line.SetCachedWidth(5 + 65536, 10, false, 200);
    line.SetCachedWidth(5, 10 + 32768, false, 300);
    line.SetCachedWidth(5, 10, true, 400);
    int32_t width = 0;
    ASSERT_TRUE(line.GetCachedWidth(5, 10, false, width));
    EXPECT_EQ(width, 100);
    ASSERT_TRUE(line.GetCachedWidth(5 + 65536, 10, false, width));
    EXPECT_EQ(width, 200);
    ASSERT_TRUE(line.GetCachedWidth(5, 10 + 32768, false, width));
    EXPECT_EQ(width, 300);
    ASSERT_TRUE(line.GetCachedWidth(5, 10, true, width));
    EXPECT_EQ(width, 400);
    EXPECT_FALSE(line.GetCachedWidth(6, 10, false, width));
}

// Pre-formatted text starts a new text layout after 150 breaks; the layouts come from a pool
// that doubles from 32 entries.
TEST(InlineLayout, SegmentsAndPool) {
    InlineBlock b(800);
    b.Style(b.Block())->SetWhiteSpace(kCSSValuePre);
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"line\r";
    b.Text(text);
    TextLayoutObject* layout = b.Layout();
    ASSERT_EQ(layout->GetSegmentCount(), 2);
    EXPECT_EQ(layout->GetSegment(1).start, 151 * 5);
    // Lines on both sides of the segment boundary: 200 lines and the empty one after the last break.
    EXPECT_EQ(layout->GetLineCount(), 201);
    EXPECT_EQ(layout->GetContentHeight(false), 200 * 10);
    EXPECT_EQ(layout->GetYPos(180), 180 * 10);

    TextLayoutCache pool;
    std::vector<TextLayout*> borrowed;
    for (int i = 0; i < 32; ++i) borrowed.push_back(pool.CreateTextLayout());
    EXPECT_EQ(pool.GetCapacity(), 32);
    borrowed.push_back(pool.CreateTextLayout());
    EXPECT_EQ(pool.GetCapacity(), 64);
    EXPECT_EQ(pool.GetInUseCount(), 33);
    pool.Free(borrowed[3]);
    EXPECT_EQ(pool.GetInUseCount(), 32);
    // A layout given back twice, or one the pool never made, changes nothing.
    pool.Free(borrowed[3]);
    TextLayout foreign;
    pool.Free(&foreign);
    EXPECT_EQ(pool.GetInUseCount(), 32);
    // A freed layout is handed out again, not made anew; then the unused entries follow.
    EXPECT_EQ(pool.CreateTextLayout(), borrowed[3]);
    pool.Free(borrowed[7]);
    pool.Free(borrowed[9]);
    EXPECT_EQ(pool.CreateTextLayout(), borrowed[9]);
    EXPECT_EQ(pool.CreateTextLayout(), borrowed[7]);
    TextLayout* fresh = pool.CreateTextLayout();
    EXPECT_TRUE(std::find(borrowed.begin(), borrowed.end(), fresh) == borrowed.end());
    EXPECT_EQ(pool.GetInUseCount(), 34);
    EXPECT_EQ(pool.GetCapacity(), 64);

    // Given back in bulk, only a few stay for reuse and the entries shrink with the use; the
    // layouts still in use are the same ones and are given back as before.
    while (borrowed.size() < 5000) borrowed.push_back(pool.CreateTextLayout());
    borrowed.push_back(fresh);
    EXPECT_EQ(pool.GetCapacity(), 8192);
    for (size_t i = 100; i < borrowed.size(); ++i) pool.Free(borrowed[i]);
    EXPECT_EQ(pool.GetInUseCount(), 100);
    EXPECT_EQ(pool.GetLayoutCount(), 100 + TextLayoutCache::kKeptFree);
    EXPECT_LE(pool.GetCapacity(), 512);
    pool.Free(borrowed[0]);
    EXPECT_EQ(pool.GetInUseCount(), 99);
    EXPECT_EQ(pool.CreateTextLayout(), borrowed[0]);
    for (int i = 0; i < 100; ++i) pool.Free(borrowed[size_t(i)]);
    pool.Free(borrowed[99]);  // kept free already
    EXPECT_EQ(pool.GetInUseCount(), 0);
    EXPECT_EQ(pool.GetLayoutCount(), TextLayoutCache::kKeptFree);
    std::vector<TextLayout*> again;
    for (int i = 0; i < 300; ++i) again.push_back(pool.CreateTextLayout());
    EXPECT_EQ(pool.GetInUseCount(), 300);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::unique(again.begin(), again.end()), again.end());
}

// Single strings for controls and captions, measured with the page's text engine.
TEST(InlineLayout, StandAloneStrings) {
    InlineBlock b(100);  // pins the fonts and starts the style cache
    StyleObject style;
    FontFamilyList family;
    const UniChar ahem[] = {'A', 'h', 'e', 'm', 0};
    const UniChar* names[] = {ahem};
    style.SetFont(0, names);
    style.SetFontSize(10);
    const UniChar text[] = {'O', 'K', ' ', 'g', 'o', 0};
    long ascent = 0, height = 0;
    EXPECT_EQ(TextLayoutObject::MeasureStdText(text, 5, &style, &ascent, &height), 50);
    EXPECT_EQ(ascent, 8);
    EXPECT_EQ(height, 10);
    // A length of 0 measures nothing; SetStdText with 0 takes the whole zero-terminated text.
    EXPECT_EQ(TextLayoutObject::MeasureStdText(text, 0, &style, &ascent, &height), 0);
    ASSERT_TRUE(TextLayoutObject::SetStdText(text, 0, &style));
    EXPECT_EQ(TextLayoutObject::GetStdTextWidth(5, nullptr, nullptr), 50);
    EXPECT_EQ(TextLayoutObject::GetStdTextWidth(2, nullptr, nullptr), 20);
    EXPECT_EQ(TextLayoutObject::GetStdTextWidth(0, nullptr, nullptr), 0);
    // The space width is measured once and kept in the style.
    EXPECT_EQ(TextLayoutObject::MeasureSpaceWidth(&style), 10);
    EXPECT_EQ(style.spaceWidth, 10);
    EXPECT_EQ(TextLayoutObject::MeasureSpaceWidth(&style), 10);
    StyleObject wide;
    wide.Set(style);
    wide.SetFontSize(200);  // a 200-pixel space does not fit the 7-bit cache
    EXPECT_EQ(TextLayoutObject::MeasureSpaceWidth(&wide), 200);
    EXPECT_EQ(wide.spaceWidth, 0);
}

// The boxes of text and inline elements add themselves to their block's context when laid out,
// an element's children after it.
TEST(InlineLayout, InlineBoxesAddThemselves) {
    InlineBlock b(100);
    b.Text(u"aaa ");
    Node* span = b.Span(b.Container());
    b.Text(span, u"bbb ccc");
    b.Text(u" ddd");
    TextLayoutObject* text = b.Container()->GetTextLayout(0);
    EXPECT_EQ(b.Container()->GetFirstChild()->GetTextLayout(0), text);
    text->ResetLayout();
    text->StartInlineNodes(b.Container());
    for (Node* child = b.Container()->GetFirstChild(); child; child = child->GetNextSibling())
        LayoutTree::Box(child)->Layout(false);
    text->FinishInlineNodes(b.Container());
    std::string dump;
    text->DumpLines(dump, 2);
    EXPECT_EQ(dump,
              "  line x=0 y=0 width=70 height=10 baseline=8 bounds=0..100\n"
              "    run text x=0 size=10 \"aaa\"\n"
              "    run text x=30 size=10 \" \"\n"
              "    run text x=40 size=10 \"bbb \"\n"
              "  line x=0 y=10 width=70 height=10 baseline=8 bounds=0..100\n"
              "    run text x=0 size=10 \"ccc\"\n"
              "    run text x=30 size=10 \" \"\n"
              "    run text x=40 size=10 \"ddd\"\n");
    EXPECT_TRUE(LayoutTree::Box(span)->IsLayouted());
    EXPECT_EQ(text->GetContentHeight(true), 20);
}

// Word spacing widens each space, which is its own run; a block of one line feed has one line
// of its font's height; no-wrap text that does not fit after what precedes it moves whole to
// the next line, and an inline-block is one unbreakable piece of its width.
TEST(InlineLayout, SpacesLineFeedsAndUnbreakablePieces) {
    {
        InlineBlock b(300);
        const CSS2Unit spacing{5, kCSSUnitPixels};
        b.Style(b.Block())->SetWordSpacing(&spacing);
        b.Text(u"aa bb cc");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=90 height=10 baseline=8 bounds=0..300\n"
                  "  run text x=0 size=10 \"aa\"\n"
                  "  run text x=20 size=10 \" \"\n"
                  "  run text x=35 size=10 \"bb\"\n"
                  "  run text x=55 size=10 \" \"\n"
                  "  run text x=70 size=10 \"cc\"\n");
    }
    {
        InlineBlock b(300);
        b.Text(u"\n");
        TextLayoutObject* text = b.Layout();
        EXPECT_EQ(text->GetLineHeight(0), 10);
        EXPECT_EQ(text->GetContentHeight(true), 10);
    }
    {
        InlineBlock b(100);
        b.Text(u"aaa bbb ");
        Node* span = b.Span(b.Container());
        b.Style(span)->SetWhiteSpace(kCSSValueNowrap);
        b.Text(span, u"cc dd");
        b.Text(u" ee");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=70 height=10 baseline=8 bounds=0..100\n"
                  "  run text x=0 size=10 \"aaa bbb\"\n"
                  "  run text x=70 size=10 \" \"\n"
                  "line x=0 y=10 width=80 height=10 baseline=8 bounds=0..100\n"
                  "  run text x=0 size=10 nowrap \"cc dd\"\n"
                  "  run text x=50 size=10 \" \"\n"
                  "  run text x=60 size=10 \"ee\"\n");
    }
    {
        InlineBlock b(100);
        b.Text(u"aaa ");
        b.InlineBox(b.Container(), 40, 20);
        b.Text(u" bbb ccc");
        EXPECT_EQ(b.Dump(),
                  "line x=0 y=0 width=80 height=22 baseline=20 bounds=0..100\n"
                  "  run text x=0 size=10 \"aaa\"\n"
                  "  run text x=30 size=10 \" \"\n"
                  "  run inline-block x=40 size=10 nowrap \"\\u00a0\"\n"
                  "  run text x=80 size=10 \" \"\n"
                  "line x=0 y=22 width=70 height=10 baseline=8 bounds=0..100\n"
                  "  run text x=0 size=10 \"bbb ccc\"\n");
    }
}

// An ancestor's ::first-line reaches the first block that has text, not the blocks after it:
// a finished text node clears the no-text-yet marks up the tree.
TEST(InlineLayout, FirstLineOfAnAncestorReachesOnlyTheFirstText) {
    InlineBlock first(200);
    Node* root = first.Tree().Root();
    const CSS2Length size{0, 20, kCSSUnitPixels};
    root->CreatePseudoElementProperties(6)->SetFontSize(&size);
    // The block takes its size from the root, so the root's ::first-line decides it.
    first.Style(first.Block())->Unset(StyleBit::FontSize);
    Node* text = first.Text(u"aaa");
    TextLayoutObject* layout = first.Container()->GetTextLayout(0);
    first.Tree().mServices.FinishTextLayout(layout, static_cast<NodeText*>(text));
    EXPECT_FALSE(first.Block()->HasFlag(Node::kFlagTextLayoutNotFinalised));
    EXPECT_FALSE(root->HasFlag(Node::kFlagTextLayoutNotFinalised));
    EXPECT_EQ(layout->GetLineHeight(0), 0);  // nothing laid out yet
    layout = first.Layout();
    EXPECT_EQ(layout->GetLine(0)->width, 60);  // the ancestor's ::first-line: 20-pixel letters

    // A second block under the same root, made after that text was finished.
    Node* block = first.Tree().Add(root);
    InlineBlock::Font(block, 10);
    auto* container = new NodeInlineContainer(&first.Tree().mDocument);
    container->SetLayoutBoxKind(LayoutBoxKind::kBlock, false);
    block->AddLastChild(container);
    LayoutTree::Place(block, 0, 0, 200, 0);
    LayoutTree::Place(container, 0, 0, 200, 0);
    first.Text(container, u"bbb");
    TextLayoutObject* second = container->GetTextLayout(0);
    second->ResetLayout();
    second->StartInlineNodes(container);
    second->AddNode(container->GetFirstChild());
    second->FinishInlineNodes(container);
    EXPECT_EQ(second->GetLine(0)->width, 30);
}

// A block's baselines come from the lines of the inline content down its first (last) in-flow
// children, measured from its content top (and up from its outer bottom); a block without
// lines answers its height when it has in-flow content, else 0.
TEST(InlineLayout, BlockBaselinesComeFromTheFirstAndLastLines) {
    InlineBlock b(40);
    b.Text(u"aa ");
    b.Text(b.Span(b.Container(), 20), u"bb");
    TextLayoutObject* text = b.Layout();
    ASSERT_EQ(text->GetLineCount(), 2);
    LayoutObject* container = LayoutTree::Box(b.Container());
    container->SetContentHeight(text->GetContentHeight(true));
    const int32_t first = text->GetYPos(0) + text->GetTopToBaseline(0);
    const int32_t last = text->GetYPos(1) + text->GetTopToBaseline(1);
    EXPECT_LT(first, last);

    // The outer block, 7 pixels of padding above its content and 3 below.
    LayoutObject* block = LayoutTree::Box(b.Block());
    block->SetPaddingTop(7);
    block->SetPaddingBottom(3);
    block->SetContentHeight(container->ContentHeight());
    LayoutTree::Place(b.Container(), 0, 7, 40, container->ContentHeight());
    const int32_t shifted = text->GetYPos(0) + text->GetTopToBaseline(0);
    EXPECT_EQ(shifted, first + 7);
    EXPECT_EQ(block->GetTopToBaseline(true), first);
    EXPECT_EQ(block->GetTopToBaseline(false), last);
    EXPECT_EQ(block->GetBottomToBaseline(false), block->GetBottom() - (last + 7));
    EXPECT_EQ(block->GetTopToBaseline(true), b.Container()->GetTopToBaseline(true));

    // Without lines: the height with in-flow content, 0 without.
    LayoutTree tree;
    Node* outer = tree.Add(tree.Root(), LayoutBoxKind::kBlock);
    LayoutTree::Place(outer, 0, 0, 40, 25, 5);
    EXPECT_EQ(LayoutTree::Box(outer)->GetTopToBaseline(true), 0);
    LayoutTree::Place(tree.Add(outer, LayoutBoxKind::kBlock), 0, 5, 40, 25);
    EXPECT_EQ(LayoutTree::Box(outer)->GetTopToBaseline(true), 30);
    EXPECT_EQ(LayoutTree::Box(outer)->GetBottomToBaseline(true), 0);
}

// A box sized to its widest line holds that line again: a line whose text measures a fraction
// of a pixel over the whole pixels lines are counted in no longer wrapped once the float, the
// inline-block or the positioned box shrank to it.
TEST(InlineLayout, ShrinkToFitBoxesKeepTheirLines) {
    const char* boxes[] = {"float:left", "display:inline-block", "position:absolute"};
    const char* texts[] = {"Filler Text", "Test passes if", "a bc d"};
    for (int size = 12; size <= 24; ++size)
        for (const char* box : boxes)
            for (const char* text : texts) {
                const std::string page = "<body style='font-family:serif; font-size:" + std::to_string(size) +
                                         "px'><div style='" + box + "'>" + text + "</div>";
                LoadedPage loaded(page);
                const std::string dump = loaded.Boxes();
                // One run holds the whole text: a wrapped line would have split it.
                EXPECT_NE(dump.find(std::string("\"") + text + "\""), std::string::npos) << page << "\n" << dump;
            }
}

// A space after no-wrap text too wide for its line hangs at the end of that line: alone at the
// end of the block it made a second, empty line; before more text it still ends the line.
TEST(InlineLayout, ASpaceAfterOverlongNoWrapTextHangs) {
    const auto lines = [](const std::string& dump) {
        size_t count = 0;
        for (size_t at = dump.find("line x="); at != std::string::npos; at = dump.find("line x=", at + 1)) ++count;
        return count;
    };
    LoadedPage alone("<div style='width:50px'><span style='white-space:nowrap'>aaaa aaaa aaaa</span> </div>");
    EXPECT_EQ(lines(alone.Boxes()), 1u) << alone.Boxes();
    LoadedPage before("<div style='width:50px'><span style='white-space:nowrap'>aaaa aaaa aaaa</span> <b>bb</b></div>");
    const std::string dump = before.Boxes();
    EXPECT_EQ(lines(dump), 2u) << dump;
    EXPECT_NE(dump.find("nowrap \"aaaa aaaa aaaa\""), std::string::npos) << dump;
}
