// The box tree of small pages as tolm-dump --boxes prints it: margin collapsing, clearance,
// percentage heights by document mode, auto widths and shrink-to-fit, size bounds, overflow
// scroll bars and floats. Each page is laid out in a 400 by 300 view; positions and sizes are
// of the border box.

#include "tests/layout/BoxGolden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs small pages through the dump tool and checks the box tree it prints. The two tables pair a
// page with its complete expected output, and a loop over each table pipes the page in, behind a
// strict document type where the row asks for standards mode, and compares the text exactly. The
// other tests call Boxes directly; where text metrics would make exact output depend on the font,
// they search for fragments instead. In the printed tree two spaces of indentation mean one level
// of nesting, and positions count from the view's corner, not from the parent.
const Golden kGoldens[] = {
    {"SiblingMarginsTakeTheLarger", false,
     R"(<body style="margin:0"><div style="height:10px;margin-bottom:20px"></div><div style="height:10px;margin-top:30px"></div>)",
     R"(block html 0,0 400x50
  block body 0,0 400x50
    block div 0,0 400x10 margin=0,0,20,0
    block div 0,40 400x10 margin=30,0,0,0
)"},
    {"ANegativeMarginIsSubtracted", false,
     R"(<body style="margin:0"><div style="height:10px;margin-bottom:-10px"></div><div style="height:10px;margin-top:30px"></div>)",
     R"(block html 0,0 400x40
  block body 0,0 400x40
    block div 0,0 400x10 margin=0,0,-10,0
    block div 0,30 400x10 margin=30,0,0,0
)"},
    {"TwoNegativeMarginsTakeTheMostNegative", false,
     R"(<body style="margin:0"><div style="height:10px;margin-bottom:-10px"></div><div style="height:10px;margin-top:-30px"></div>)",
     R"(block html 0,0 400x0
  block body 0,0 400x0
    block div 0,0 400x10 margin=0,0,-10,0
    block div 0,-20 400x10 margin=-30,0,0,0
)"},
    {"MarginsCollapseThroughAnEmptyBlock", false,
     R"(<body style="margin:0"><p style="height:10px;margin:15px 0"></p><div style="margin:10px 0 20px"></div><p style="height:10px;margin:15px 0"></p>)",
     R"(block html 0,0 400x55
  block body 0,15 400x40
    block p 0,15 400x10 margin=15,0,15,0
    block div 0,45 400x0 margin=10,0,20,0
    block p 0,45 400x10 margin=15,0,15,0
)"},
    {"ParentAndChildMarginsCollapseUnlessPaddingOrBorderSeparates", false,
     R"(<body style="margin:8px"><div><p style="height:10px;margin:20px 0 5px"></p></div><div style="padding-top:1px;border-bottom:2px solid"><p style="height:10px;margin:20px 0"></p></div>)",
     R"(block html 0,0 400x88
  block body 8,20 384x68 margin=8,8,8,8
    block div 8,20 384x10
      block p 8,20 384x10 margin=20,0,5,0
    block div 8,35 384x53
      block p 8,56 384x10 margin=20,0,20,0
)"},
    {"ClearanceStartsBelowTheFloatsWithoutCollapsing", false,
     R"(<body style="margin:0"><div style="float:left;width:100px;height:100px"></div><div style="height:10px;margin-bottom:5px"></div><div style="clear:left;height:10px;margin-top:20px"></div><div style="clear:both;height:10px"></div>)",
     R"(block html 0,0 400x120
  block body 0,0 400x120
    block div 0,0 100x100 float=left
    block div 0,0 400x10 margin=0,0,5,0
    block div 0,100 400x10 margin=20,0,0,0
    block div 0,110 400x10
)"},
    {"PercentageHeightsInQuirksMode", false,
     R"(<body style="margin:0"><div style="height:50%"></div><p style="height:50%;margin:0"></p><div style="height:100px"><div style="height:25%"></div></div>)",
     R"(block html 0,0 400x250
  block body 0,0 400x250
    block div 0,0 400x0
    block p 0,0 400x150
    block div 0,150 400x100
      block div 0,150 400x25
)"},
    {"PercentageHeightsInStandardsMode", true,
     R"(<body style="margin:0"><div style="height:50%"></div><p style="height:50%;margin:0"></p><div style="height:100px"><div style="height:25%"></div></div>)",
     R"(block html 0,0 400x400
  block body 0,0 400x400
    block div 0,0 400x150
    block p 0,150 400x150
    block div 0,300 400x100
      block div 0,300 400x25
)"},
    {"AutoWidthsCenteringAndShrinkToFit", false,
     R"(<body style="margin:0"><div style="width:50%;margin:0 auto;height:10px"></div><div style="float:left"><div style="width:120px;height:10px;margin-left:10px"></div><div style="width:50px;height:10px"></div></div><div style="float:right;padding:0 5px"><div style="width:70px;height:10px"></div></div>)",
     R"(block html 0,0 400x10
  block body 0,0 400x10
    block div 100,0 200x10 margin=0,100,0,100
    block div 0,10 130x20 float=left
      block div 10,10 120x10 margin=0,0,0,10
      block div 0,20 50x10 margin=0,80,0,0
    block div 320,10 80x10 float=right
      block div 325,10 70x10
)"},
    {"MinimumAndMaximumWidthsAndHeights", false,
     R"(<body style="margin:0"><div style="width:50%;min-width:300px;height:10px"></div><div style="width:90%;max-width:100px;height:10px;min-height:20px"></div><div style="height:100px;max-height:40px"></div><div style="min-width:500px;max-width:200px;height:5px"></div>)",
     R"(block html 0,0 400x75
  block body 0,0 400x75
    block div 0,0 300x10 margin=0,100,0,0
    block div 0,10 100x20 margin=0,300,0,0
    block div 0,30 400x40
    block div 0,70 500x5 margin=0,-100,0,0
)"},
    {"OverflowScrollBarsTakeTheirSize", false,
     R"(<body style="margin:0"><div style="overflow:auto;height:50px;width:100px"><div style="height:100px;width:200px"></div></div><div style="overflow:auto;width:100px"><div style="height:10px;width:200px"></div></div><div style="overflow:scroll;width:100px;height:10px"></div><div style="overflow:hidden;height:20px"><div style="height:80px"></div></div>)",
     R"(block html 0,0 400x110
  block body 0,0 400x110
    block div 0,0 100x50 margin=0,300,0,0 scroll=hv
      block div 0,0 200x100 margin=0,-100,0,0
    block div 0,50 100x30 margin=0,300,0,0 scroll=h
      block div 0,50 200x10 margin=0,-100,0,0
    block div 0,80 100x10 margin=0,300,0,0 scroll=hv
    block div 0,90 400x20
      block div 0,90 400x80
)"},
    {"FloatsAreEnclosedOnlyByTheirOwnContext", false,
     R"(<body style="margin:0"><div><div style="float:left;width:100px;height:30px"></div></div><div style="overflow:hidden"><div style="float:left;width:100px;height:30px"></div></div>)",
     R"(block html 0,0 400x30
  block body 0,0 400x30
    block div 0,0 400x0
      block div 0,0 100x30 float=left
    block div 100,0 300x30
      block div 100,0 100x30 float=left
)"},
    {"FloatsAndNarrowedBlocksShareTheBand", false,
     R"(<body style="margin:0"><div style="width:300px"><div style="float:left;width:150px;height:50px"></div><div style="overflow:hidden;height:20px"></div><div style="float:right;width:100px;height:20px"></div><div style="float:left;width:100px;height:20px"></div><div style="float:left;width:200px;height:10px"></div></div>)",
     R"(block html 0,0 400x20
  block body 0,0 400x20
    block div 0,0 300x20 margin=0,100,0,0
      block div 0,0 150x50 float=left
      block div 150,0 150x20
      block div 200,20 100x20 float=right
      block div 150,40 100x20 float=left
      block div 0,60 200x10 float=left
)"},
};

// Floats, clearance and positioned boxes. The containing block of an absolutely positioned
// box is its nearest positioned ancestor's content box, or the 400 by 300 view.
const Golden kPlacedGoldens[] = {
    {"ARightFloatStartsAtTheRightOfItsBlockAndFloatsStandSideBySide", false,
     R"(<body style="margin:0"><div style="width:300px;padding-left:20px"><div style="float:right;width:100px;height:10px"></div><div style="float:right;width:50px;height:20px"></div><div style="float:left;width:60px;height:30px"></div><div style="float:left;width:200px;height:5px"></div></div>)",
     R"(block html 0,0 400x0
  block body 0,0 400x0
    block div 0,0 320x0 margin=0,80,0,0
      block div 220,0 100x10 float=right
      block div 170,0 50x20 float=right
      block div 20,0 60x30 float=left
      block div 80,20 200x5 float=left
)"},
    {"ClearBothGoesBelowTheFloatsOfBothSides", false,
     R"(<body style="margin:0"><div style="float:left;width:50px;height:30px"></div><div style="float:right;width:50px;height:60px"></div><div style="clear:both;height:10px"></div><div style="clear:left;height:10px"></div>)",
     R"(block html 0,0 400x80
  block body 0,0 400x80
    block div 0,0 50x30 float=left
    block div 350,0 50x60 float=right
    block div 0,60 400x10
    block div 0,70 400x10
)"},
    {"RelativeOffsetsMoveOnlyTheDrawing", false,
     R"(<body style="margin:0"><div style="position:relative;left:10px;top:-5px;height:10px"></div><div style="position:relative;right:20px;bottom:4px;height:10px"></div><div style="height:10px"></div>)",
     R"(block html 0,0 400x30
  block body 0,0 400x30
    block div 0,0 400x10 relative=10,-5
    block div 0,10 400x10 relative=-20,-4
    block div 0,20 400x10
)"},
    {"AbsoluteBoxesAgainstAPositionedAncestor", false,
     R"(<body style="margin:0"><div style="height:20px"></div><div style="position:relative;margin-left:50px;height:100px"><div style="position:absolute;left:10px;top:20px;width:30px;height:40px"></div><div style="position:absolute;right:0;bottom:0;width:20px;height:10px"></div><div style="position:absolute;left:10px;right:10px;top:5px;height:5px;margin:0 auto;width:100px"></div></div>)",
     R"(block html 0,0 400x120
  block body 0,0 400x120
    block div 0,0 400x20
    block div 50,20 350x100 margin=0,0,0,50
      block div 60,40 30x40 absolute
      block div 380,110 20x10 absolute
      block div 175,25 100x5 margin=0,115,0,115 absolute
)"},
    {"AbsoluteBoxesAgainstTheViewAndTheirStaticPosition", false,
     R"(<body style="margin:0"><div style="height:30px;margin-bottom:5px"></div><div style="position:absolute;width:50px;height:10px"></div><div style="position:absolute;right:10px;bottom:20px;width:40px;height:10px"></div><div style="margin:20px;position:relative;height:50px"><div style="position:fixed;left:5px;top:5px;width:10px;height:10px"></div></div>)",
     R"(block html 0,0 400x100
  block body 0,0 400x100
    block div 0,0 400x30 margin=0,0,5,0
    block div 0,35 50x10 absolute
    block div 350,270 40x10 absolute
    block div 20,50 360x50 margin=20,20,20,20
      block div 5,5 10x10 fixed
)"},
    {"AbsoluteBoxesOfAutoSizeShrinkToTheirContent", false,
     R"(<body style="margin:0"><div style="position:absolute;right:0;top:0;padding:0 5px"><div style="width:70px;height:10px"></div></div><div style="position:absolute;left:20px;top:50px"><div style="width:30px;height:5px"></div><div style="width:60px;height:5px"></div></div>)",
     R"(block html 0,0 400x0
  block body 0,0 400x0
    block div 320,0 80x10 absolute
      block div 325,0 70x10
    block div 20,50 60x10 absolute
      block div 20,50 30x5 margin=0,30,0,0
      block div 20,55 60x5
)"},
    {"AnAbsoluteBoxWithTopAndBottomWaitsForItsContainingBlock", false,
     R"(<body style="margin:0"><div style="position:relative"><div style="position:absolute;top:10px;bottom:10px;left:0;width:20px"></div><div style="height:50px"></div></div>)",
     R"(block html 0,0 400x50
  block body 0,0 400x50
    block div 0,0 400x50
      block div 0,10 20x30 absolute
      block div 0,0 400x50
)"},
    // The blocks holding them move once their margins collapse with their first child's: boxes
    // at their static place move along, a box with a top of its own stays.
    {"AbsoluteBoxesAtTheirStaticPlaceMoveWithTheirBlock", false,
     R"(<body style="margin:0"><div style="margin-top:20px"><p style="margin:10px 0;height:10px"></p><div style="position:absolute;width:30px;height:10px"></div><div style="position:absolute;top:5px;width:30px;height:10px"></div></div><div style="width:200px;margin-left:auto"><div style="float:left;width:50px;height:10px"></div><div style="position:absolute;width:10px;height:10px"></div></div>)",
     R"(block html 0,0 400x30
  block body 0,20 400x10
    block div 0,20 400x10 margin=20,0,0,0
      block p 0,20 400x10 margin=10,0,10,0
      block div 0,40 30x10 absolute
      block div 0,5 30x10 absolute
    block div 200,40 200x0 margin=0,0,0,200
      block div 200,40 50x10 float=left
      block div 200,40 10x10 absolute
)"},
    // Inside an inline element of a line: the float narrows the line it starts in and the
    // absolute box starts where the line has got to (not at the block's start).
    {"FloatsAndAbsoluteBoxesInsideAnInlineElementJoinItsLine", false,
     R"(<body style="margin:0;font:10px/1 Ahem"><p style="margin:0">x<b>y<span style="float:left;width:50px;height:20px"></span>z<span style="position:absolute;width:10px;height:10px"></span></b></p>)",
     R"(block html 0,0 400x10
  block body 0,0 400x10
    block p 0,0 400x10
      block #inline 0,0 400x10
        line x=50 y=0 width=30 height=10 baseline=8 bounds=50..400
          run text x=50 size=10 "x"
          run text x=60 size=10 "y"
          run text x=70 size=10 "z"
        block span 0,0 50x20 float=left
        block span 80,0 10x10 absolute
)"},
};

// Some positions in this table worked out. In the first page the second left float needs 200
// pixels, but beside the 50-wide right float only 80 to 170 is free, so it drops to y 20, where
// that float ends. The centred absolute box has 350 - 10 - 10 = 330 to share, less its width of
// 100 leaves 115 for either margin, and it starts at 50 + 10 + 115 = 175. Against the view, right
// 10 and bottom 20 put a 40 by 10 box at 350,270.
TEST(BoxTree, FloatsAndPositionedBoxesLayOutAsTheirGoldens) {
    // More from the same table: top 10 and bottom 10 in a block 50 high leave a height of 30,
    // known only after the later sibling has given the block its height. In the page about static
    // places, the block's 20 and its paragraph's 10 collapse to 20, so the paragraph ends at 30
    // and its bottom margin puts the static box at 40, while the box with a top of its own stays
    // at 5.
    for (const Golden& golden : kPlacedGoldens) {
        // The rows share one test, so the name is what tells a reader which page a failure belongs
        // to.
        SCOPED_TRACE(golden.name);
        // The prefix is made a std::string first, because two plain character pointers cannot be
        // added. An empty prefix leaves the page without a document type, which means quirks mode.
        const DumpRun run = Boxes(std::string(golden.standards ? kStrict : "") + golden.page);
        EXPECT_EQ(run.status, 0) << run.err;
        // The comparison is exact, including spaces and the final newline. The raw strings
        // therefore start right after the opening parenthesis and close on a line of their own.
        EXPECT_EQ(run.out, golden.boxes);
    }
}

// The block has no border or padding, so its 10-pixel margin moves it down as a whole. Adding that
// margin again for the float would give y 20.
TEST(BoxTree, AFloatInInlineContentStartsAtTheLineBeingFilled) {
    // The float follows a line of text in a block 10 pixels down: it starts at that line's
    // top, once (not 10 pixels lower).
    const DumpRun run = Boxes(
        "<body style=\"margin:0\"><div style=\"margin-top:10px\">aa<div style=\"float:left;width:50px;"
        "height:20px\"></div> bb</div>");
    ASSERT_EQ(run.status, 0) << run.err;
    // Eight spaces place the float inside the anonymous inline block, one level below the div. The
    // newline at the end rules out further attributes on that line. The rest of the output holds
    // text, so only this line is checked.
    EXPECT_NE(run.out.find("        block div 0,10 50x20 float=left\n"), std::string::npos) << run.out;
}

// How the margin rows add up: 20 and 30 leave a gap of 30, -10 and 30 leave 20, and -10 and -30
// leave -30. In that last page the second block ends at -10, and the body's height is held at 0.
// Through the empty block, 15, 10, 20 and 15 all meet and the largest counts, so the last
// paragraph starts at 15 + 10 + 20 = 45. Where padding and border separate the margins, both 20s
// stay inside: 1 + 20 + 10 + 20 + 2 = 53.
TEST(BoxTree, SmallPagesLayOutAsTheirGoldens) {
    // The float rows: in the 300-wide block the second left float finds only 150 to 200 free at y
    // 20, too little for its 100, so it moves to y 40, where the right float has ended. The last
    // one needs 200 and must wait until y 60, below both left floats. For shrink-to-fit, the left
    // float takes its widest child with margin, 120 + 10 = 130, and the narrower child gets the
    // remaining 80 as its right margin.
    for (const Golden& golden : kGoldens) {
        SCOPED_TRACE(golden.name);
        // The two percentage height rows use the same page and differ only in this prefix. In
        // quirks mode the div's 50% gives 0 while the paragraph's gives 150; in standards mode
        // both give 150, half of the view.
        const DumpRun run = Boxes(std::string(golden.standards ? kStrict : "") + golden.page);
        EXPECT_EQ(run.status, 0) << run.err;
        // Scroll bars are 20 pixels thick in these trees: the auto-height box around 10 pixels of
        // content becomes 30 high with its horizontal bar. A box with a fixed height keeps it,
        // bars included. A minimum of 500 beats a maximum of 200, and the excess over the view
        // shows up as a right margin of -100.
        EXPECT_EQ(run.out, golden.boxes);
    }
}

TEST(BoxTree, KindsFollowTheCorrectedDisplay) {
    // A floated list item and an absolutely positioned span are blocks; the body never stays
    // an inline block; display none makes no line at all.
    const DumpRun run = Boxes(
        "<body style=\"margin:0;display:inline-block\"><li style=\"float:left;width:10px;height:10px\"></li>"
        "<span style=\"position:absolute\"></span>"
        "<div style=\"display:none\"><div></div></div><div style=\"display:list-item;height:5px\"></div>");
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared, so a line for the hidden div or for its child would fail here.
    // The body is only 5 high because neither the 10-pixel float nor the absolute span adds to it,
    // and the last div starts at y 0 behind the float for the same reason.
    EXPECT_EQ(run.out,
              "block html 0,0 400x5\n"
              "  block body 0,0 400x5\n"
              "    block li 0,0 10x10 float=left\n"
              "    block span 0,0 0x0 absolute\n"
              "    list-item div 0,0 400x5\n");
}

TEST(BoxTree, InlineContentFillsLinesBesideFloats) {
    // Whatever the font's metrics, the second paragraph's line starts right of the float and
    // the float starts below the first paragraph's line.
    const DumpRun run = Boxes(
        "<body style=\"margin:0\"><p style=\"margin:0\">Some text</p>"
        "<div style=\"float:left;width:50px;height:20px\"></div><p style=\"margin:0\">More text</p>");
    ASSERT_EQ(run.status, 0) << run.err;
    // Text directly in a block is wrapped in an anonymous block named #inline. The search stops
    // after the width, since the height depends on the font.
    EXPECT_NE(run.out.find("      block #inline 0,0 400x"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("        line x=0 y=0 "), std::string::npos) << run.out;
    // The float takes 0 to 50, which leaves 50 to 400 for the line beside it. The line's own y and
    // width are left out because they follow from the font.
    EXPECT_NE(run.out.find("bounds=50..400\n"), std::string::npos) << run.out;
    // The quotes on both sides make sure that the text was kept in one run and not broken or
    // trimmed.
    EXPECT_NE(run.out.find("\"More text\""), std::string::npos) << run.out;
}

TEST(BoxTree, MonospaceAloneTakesASmallerMediumSize) {
    // The monospace family alone makes the medium size 13 of 16 pixels wherever the size
    // follows from a keyword (inherited, in ems or percentages, larger); a named family, a
    // length and sizes that a length started keep theirs.
    struct Case {
        const char* markup;
        // The trailing space belongs to the match: without it, a size that merely begins with the
        // same digits would pass too.
        const char* size;
    };
    // The factor is 13/16 of the size the keyword leads to: 2em of 16 is 32, which becomes 26, and
    // x-large is 24, which becomes 19.5 and is cut to 19. The serif span inside a monospace div
    // goes back to 16, so the reduction is not simply inherited as a number. The last row starts
    // from a length, so 150% of 20 stays 30 although tt is monospace.
    const Case cases[] = {
        {"<pre>x</pre>", "size=13 "},
        {"<div style=\"font-size:2em\"><code>x</code></div>", "size=26 "},
        {"<div style=\"font-family:monospace;font-size:x-large\">x</div>", "size=19 "},
        {"<div style=\"font-family:monospace\"><span style=\"font-family:serif\">x</span></div>", "size=16 "},
        {"<div style=\"font-family:Courier, monospace\">x</div>", "size=16 "},
        {"<div style=\"font-family:monospace;font-size:20px\">x</div>", "size=20 "},
        {"<div style=\"font-size:20px\"><tt style=\"font-size:150%\">x</tt></div>", "size=30 "},
    };
    for (const Case& c : cases) {
        // Document mode is the same for all rows, and the default view size is used.
        const DumpRun run = Boxes(std::string(kStrict) + c.markup);
        // A failed run ends the whole test here, since searching its output would only add a
        // misleading second failure.
        ASSERT_EQ(run.status, 0) << run.err;
        // The page holds a single piece of text, so the size found is that of its run; the markup
        // is printed to tell the rows apart.
        EXPECT_NE(run.out.find(c.size), std::string::npos) << c.markup << "\n" << run.out;
    }
}

TEST(BoxTree, RefusesAViewSizeThatIsNotANumberOfPixels) {
    // One value is negative, one has letters after its digits and one does not fit in 32 bits.
    // They replace the default arguments, so the other dimension is not given at all.
    for (const char* arguments : {"--width -5", "--width 12px", "--height 99999999999"}) {
        const DumpRun run = Boxes("<body>", arguments);
        EXPECT_NE(run.status, 0) << arguments;
        // A non-zero status could have other causes; the message shows that the size itself was
        // refused.
        EXPECT_NE(run.err.find("needs a number of pixels"), std::string::npos) << run.err;
    }
    // The narrowest view still lays out.
    const DumpRun narrow = Boxes("<body style=\"margin:0\"><div style=\"height:1px\"></div>", "--width 0 --height 0");
    EXPECT_EQ(narrow.status, 0) << narrow.err;
    EXPECT_EQ(narrow.out, "block html 0,0 0x1\n  block body 0,0 0x1\n    block div 0,0 0x1\n");
}

}  // namespace
