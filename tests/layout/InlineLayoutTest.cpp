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
