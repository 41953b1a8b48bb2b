// Tables laid out as tolm-dump --boxes prints them: spans (overlapping ones and spans to the
// end), head and foot groups, right-to-left rows, fixed and automatic column widths,
// row-spanning cells and extra height spread over rows, percentage rows, vertical
// alignment, captions, empty cells, auto margins and collapsed borders with their
// priorities (listed as the pieces painting draws). Each page is laid out in a 400 by 300
// view. The cells hold no text and their content no width of its own, so the widths come
// from the table's own rules.

#include "tests/layout/BoxGolden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const Golden kTableGoldens[] =
    {
        {"SpansAndSpanToTheEnd", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300><tr><td rowspan=2 height=10></td><td colspan=2 height=10></td></tr><tr><td colspan=2 height=10></td><td height=10></td></tr><tr><td height=10></td><td colspan=0 height=10></td></tr><tr><td colspan=0 height=10></td><td height=10></td></tr></table>)",
         R"(block html 0,0 400x40
  block body 0,0 400x40
    table table 0,0 300x40
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 75x20
          cell td 75,0 150x10
        row tr 0,10 0x0
          cell td 75,10 150x10
          cell td 225,10 75x10
        row tr 0,20 0x0
          cell td 0,20 75x10
          cell td 75,20 225x10
        row tr 0,30 0x0
          cell td 0,30 75x10
          cell td 75,30 75x10
)"},
        {"OverlappingSpans", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300><tr><td height=10></td><td rowspan=3 height=10></td></tr><tr><td colspan=3 height=10></td></tr></table>)",
         R"(block html 0,0 400x20
  block body 0,0 400x20
    table table 0,0 300x20
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 75x10
          cell td 75,0 75x20
        row tr 0,10 0x0
          cell td 0,10 225x10
)"},
        {"HeadAndFootGroupsAndSpansInsideGroups", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=100><tbody><tr><td height=10></td></tr><tr><td rowspan=5 height=10></td></tr></tbody><thead><tr><td height=11></td></tr></thead><tfoot><tr><td height=12></td></tr></tfoot><thead><tr><td height=13></td></tr></thead><tr><td rowspan=3 height=14></td></tr></table>)",
         R"(block html 0,0 400x70
  block body 0,0 400x70
    table table 0,0 100x70
      row-group tbody 0,11 0x0
        row tr 0,11 0x0
          cell td 0,11 50x10
        row tr 0,21 0x0
          cell td 0,21 50x10
      row-group thead 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 50x11
      row-group tfoot 0,58 0x0
        row tr 0,58 0x0
          cell td 0,58 50x12
      row-group thead 0,31 0x0
        row tr 0,31 0x0
          cell td 0,31 50x13
      row-group tbody 0,44 0x0
        row tr 0,44 0x0
          cell td 0,44 50x14
)"},
        {"RightToLeftRowsStartAtTheRight", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300 dir=rtl><tr><td width=100 height=10></td><td colspan=2 height=10></td></tr><tr><td height=10></td><td height=10></td><td height=10></td></tr></table>)",
         R"(block html 0,0 400x20
  block body 0,0 400x20
    table table 100,0 300x20 margin=0,0,0,100
      row-group tbody 100,0 0x0
        row tr 100,0 0x0
          cell td 300,0 100x10
          cell td 100,0 200x10
        row tr 100,10 0x0
          cell td 300,10 100x10
          cell td 200,10 100x10
          cell td 100,10 100x10
)"},
        {"FixedLayoutPixelPercentAndAuto", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 style="table-layout:fixed;width:500px"><col width=100><col width="30%"><col><tr><td height=10></td><td height=10></td><td height=10></td></tr></table>)",
         R"(block html 0,0 400x10
  block body 0,0 400x10
    table table 0,0 500x10
      column col 0,0 0x0
      column col 0,0 0x0
      column col 0,0 0x0
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 100x10
          cell td 100,0 120x10
          cell td 220,0 280x10
)"},
        {"ColumnGroupWidthsUnderTheirColumns", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300 style="table-layout:fixed"><colgroup span=3 width=50><col width=120></colgroup><tr><td height=5></td><td height=5></td><td height=5></td><td height=5></td></tr></table>)",
         R"(block html 0,0 400x5
  block body 0,0 400x5
    table table 0,0 300x5
      column colgroup 0,0 0x0
        column col 0,0 0x0
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 120x5
          cell td 120,0 50x5
          cell td 170,0 50x5
          cell td 220,0 80x5
)"},
        {"OneAutoColumnBesideSixtyPercentIsFortyOne", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0><tr><td width="60%" height=10></td><td height=10></td></tr></table>)",
         R"(block html 0,0 400x10
  block body 0,0 400x10
    table table 0,0 400x10
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 238x10
          cell td 238,0 162x10
)"},
        {"AVeryWideColumnIsAFullPercentage", true,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300><tr><td width=2500 height=5></td><td width=50 height=5></td></tr></table>)",
         R"(block html 0,0 400x5
  block body 0,0 400x5
    table table 0,0 300x5
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 250x5
          cell td 250,0 50x5
)"},
        {"RowSpanHeightSplitOverItsRows", false,
         R"(<body style="margin:0"><table cellspacing=2 cellpadding=0 width=200><tr><td rowspan=2 valign=top><div style="height:100px"></div></td><td valign=top><div style="height:30px"></div></td></tr><tr><td valign=top><div style="height:30px"></div></td></tr></table>)",
         R"(block html 0,0 400x104
  block body 0,0 400x104
    table table 0,0 200x104
      row-group tbody 2,2 0x0
        row tr 2,2 0x0
          cell td 2,2 97x100
            block div 2,2 97x100
          cell td 101,2 97x48
            block div 101,2 97x30
        row tr 2,52 0x0
          cell td 101,52 97x50
            block div 101,52 97x30
)"},
        {"ExtraHeightSpreadOverTheRows", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=100 style="height:400px"><tr><td valign=top><div style="height:50px"></div></td></tr><tr><td valign=bottom><div style="height:80px"></div></td></tr></table>)",
         R"(block html 0,0 400x400
  block body 0,0 400x400
    table table 0,0 100x400
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 100x185
            block div 0,0 100x50
        row tr 0,185 0x0
          cell td 0,185 100x215
            block div 0,320 100x80
)"},
        {"PercentageRowsOfATableWithAHeight", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=100 style="height:200px"><tr style="height:30%"><td></td></tr><tr style="height:90%"><td></td></tr></table>)",
         R"(block html 0,0 400x200
  block body 0,0 400x200
    table table 0,0 100x200
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 100x50
        row tr 0,50 0x0
          cell td 0,50 100x150
)"},
        {"VerticalAlignmentInARow", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300><tr><td valign=top><div style="height:10px"></div></td><td valign=middle><div style="height:10px"></div></td><td valign=bottom><div style="height:10px"></div></td><td><div style="height:40px"></div></td></tr></table>)",
         R"(block html 0,0 400x40
  block body 0,0 400x40
    table table 0,0 300x40
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 75x40
            block div 0,0 75x10
          cell td 75,0 75x40
            block div 75,15 75x10
          cell td 150,0 75x40
            block div 150,30 75x10
          cell td 225,0 75x40
            block div 225,0 75x40
)"},
        // A cell's width and height are of its content: its column and row also hold its padding
        // and borders (in the collapsing model the half borders it keeps). A collapsed table's box
        // holds the outer halves of its borders.
        {"CellWidthsAndHeightsLeaveOutPaddingAndBorders", false,
         R"(<body style="margin:0"><table cellspacing=0><tr><td style="width:50px;height:20px;padding:5px;border:2px solid"></td><td style="padding:0"></td></tr></table><table style="border-collapse:collapse"><tr><td style="width:50px;height:20px;padding:5px;border:4px solid"></td></tr></table><div style="display:table"><div style="display:table-cell;width:30px;height:10px;border:1px solid"></div></div>)",
         R"(block html 0,0 400x84
  block body 0,0 400x84
    table table 0,0 64x34
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 64x34
          cell td 64,0 0x34
    table table 0,34 68x38
      border 64,34 64,71 4 solid currentcolor p=589
      border 0,34 0,71 4 solid currentcolor p=589
      border 0,68 67,68 4 solid currentcolor p=589
      border 0,34 67,34 4 solid currentcolor p=589
      row-group tbody 2,36 0x0
        row tr 2,36 0x0
          cell td 2,36 64x34
    table div 0,72 32x12
      row #anonymous 0,72 0x0
        cell div 0,72 32x12
)"},
        // A box made a table by its display takes its width for its columns, in the collapsing
        // model too: the halves of its collapsed borders come around them (automatic and fixed
        // layout); an HTML table's width still holds them.
        {"CollapsedHalvesComeAroundTheWidthOfADisplayTable", false,
         R"(<body style="margin:0"><table style="border-collapse:collapse;width:100px;border:4px solid"><tr><td style="padding:0;height:10px"></td></tr></table><div style="display:table;border-collapse:collapse;width:100px;border:4px solid"><div style="display:table-cell;height:10px"></div></div><div style="display:table;border-collapse:collapse;table-layout:fixed;width:100px"><div style="display:table-row-group;border:4px solid"><div style="display:table-cell;height:10px"></div><div style="display:table-cell"></div></div></div>)",
         R"(block html 0,0 400x54
  block body 0,0 400x54
    table table 0,0 100x18
      border 96,0 96,17 4 solid #000000 p=584
      border 0,0 0,17 4 solid #000000 p=584
      border 0,14 99,14 4 solid #000000 p=584
      border 0,0 99,0 4 solid #000000 p=584
      row-group tbody 2,2 0x0
        row tr 2,2 0x0
          cell td 2,2 96x14
    table div 0,18 104x18
      border 100,18 100,35 4 solid currentcolor p=584
      border 0,18 0,35 4 solid currentcolor p=584
      border 0,32 103,32 4 solid currentcolor p=584
      border 0,18 103,18 4 solid currentcolor p=584
      row #anonymous 2,20 0x0
        cell div 2,20 100x14
    table div 0,36 104x18
      border 100,36 100,53 4 solid currentcolor p=587
      border 0,36 0,53 4 solid currentcolor p=587
      border 0,50 103,50 4 solid currentcolor p=587
      border 0,36 103,36 4 solid currentcolor p=587
      row-group div 2,38 0x0
        row #anonymous 2,38 0x0
          cell div 2,38 50x14
          cell div 52,38 50x14
)"},
        // Inline tables with no text before them stand in a line of their own making, side by
        // side, and the text after them joins it.
        {"InlineTablesStartALine", false,
         R"(<body style="margin:0"><div style="display:inline-table;width:50px;height:20px"></div><div style="display:inline-table;width:50px;height:20px"></div>after</body>)",
         R"(block html 0,0 400x24
  block body 0,0 400x24
    block #inline 0,0 400x24
      line x=0 y=0 width=139 height=24 baseline=20 bounds=0..400
        run inline-block x=0 size=16 nowrap "\u00a0"
        run inline-block x=50 size=16 nowrap "\u00a0"
        run text x=100 size=16 "after"
      inline-table div 0,0 50x20
      inline-table div 50,0 50x20
)"},
        // A box made a column by its display gives the column its width, within its maximum
        // and minimum widths.
        {"ColumnBoxesGiveTheirWidths", false,
         R"(<body style="margin:0"><div style="display:table"><div style="display:table-column;width:60px"></div><div style="display:table-column;width:300px;max-width:50px"></div><div style="display:table-column;min-width:40px"></div><div style="display:table-row"><div style="display:table-cell;height:10px"></div><div style="display:table-cell"></div><div style="display:table-cell"></div></div></div>)",
         R"(block html 0,0 400x10
  block body 0,0 400x10
    table div 0,0 150x10
      column div 0,0 0x0
      column div 0,0 0x0
      column div 0,0 0x0
      row div 0,0 0x0
        cell div 0,0 60x10
        cell div 60,0 50x10
        cell div 110,0 40x10
)"},
        // A table of automatic width is at least as wide as its minimum width, the room going to
        // the column without a width; wider columns keep it wider.
        {"ATableOfAutomaticWidthTakesItsMinimumWidth", false,
         R"(<body style="margin:0"><div style="display:table;min-width:96px"><div style="display:table-row"><div style="display:table-cell;height:10px"></div><div style="display:table-cell;width:20px"></div></div></div><div style="display:table;min-width:40px"><div style="display:table-cell;width:60px;height:10px"></div></div>)",
         R"(block html 0,0 400x20
  block body 0,0 400x20
    table div 0,0 96x10
      row div 0,0 0x0
        cell div 0,0 76x10
        cell div 76,0 20x10
    table div 0,10 60x10
      row #anonymous 0,10 0x0
        cell div 0,10 60x10
)"},
        // An empty cell is as wide as its padding and borders, and its neighbour starts there.
        {"EmptyCellsAreAsWideAsTheirEdges", false,
         R"(<body style="margin:0"><table cellspacing=0 style="float:left"><tr><td style="padding:4px;height:2px"></td><td style="padding:0 3px;border-left:2px solid;height:2px"></td></tr></table>)",
         R"(block html 0,0 400x0
  block body 0,0 400x0
    table table 0,0 16x10 float=left
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 8x10
          cell td 8,0 8x10
)"},
        {"CaptionsAboveAndBelow", false,
         R"(<body style="margin:0"><table cellspacing=0 width=200><caption style="height:20px"></caption><tr><td height=10></td></tr></table><table cellspacing=0 width=200 style="caption-side:bottom;margin-bottom:10px"><caption style="height:20px"></caption><tr><td height=10></td></tr></table><div style="height:5px"></div>)",
         R"(block html 0,0 400x89
  block body 0,0 400x89
    table table 0,0 200x32
      caption caption 0,0 200x20
      row-group tbody 0,20 0x0
        row tr 0,20 0x0
          cell td 0,20 200x12
    table table 0,32 200x42 margin=0,0,10,0
      caption caption 0,44 200x20
      row-group tbody 0,32 0x0
        row tr 0,32 0x0
          cell td 0,32 200x12
    block div 0,84 400x5
)"},
        {"EmptyCellsAndMissingCells", false,
         R"(<body style="margin:0"><table cellspacing=2 cellpadding=3 border=1 width=100><tr><td></td><td height=20></td></tr><tr><td></td></tr></table>)",
         R"(block html 0,0 400x44
  block body 0,0 400x44
    table table 0,0 100x44
      row-group tbody 3,3 0x0
        row tr 3,3 0x0
          cell td 3,3 46x28
          cell td 51,3 46x28
        row tr 3,33 0x0
          cell td 3,33 46x8
)"},
        {"AutoMarginsCentreATable", false, R"(<body style="margin:0"><table cellspacing=0 cellpadding=0 width=300 style="margin:0 auto"><tr><td height=5></td></tr></table><table cellspacing=0 cellpadding=0 width=300 style="margin-left:auto;margin-right:20px"><tr><td height=5></td></tr></table><table cellspacing=0 cellpadding=0 width=500 style="margin-left:auto;margin-right:20px"><tr><td height=5></td></tr></table>)",
         R"(block html 0,0 400x15
  block body 0,0 400x15
    table table 50,0 300x5 margin=0,50,0,50
      row-group tbody 50,0 0x0
        row tr 50,0 0x0
          cell td 50,0 300x5
    table table 80,5 300x5 margin=0,20,0,80
      row-group tbody 80,5 0x0
        row tr 80,5 0x0
          cell td 80,5 300x5
    table table -120,10 500x5 margin=0,20,0,-120
      row-group tbody -120,10 0x0
        row tr -120,10 0x0
          cell td -120,10 500x5
)"},
        {"CollapsedBordersByWidthStyleAndOrigin", false,
         R"(<body style="margin:0"><table style="border-collapse:collapse;border:1px solid red" width=200><tr style="border:2px solid green"><td style="border:3px solid blue;height:10px"></td><td style="border:2px dotted;height:10px"></td><td style="border-right:2px hidden;height:10px"></td></tr></table>)",
         R"(block html 0,0 400x18
  block body 0,0 400x18
    table table 0,0 200x18
      border 149,2 149,16 2 dotted currentcolor p=301
      border 84,16 199,16 2 solid #008000 p=332
      border 84,1 199,1 2 solid #008000 p=332
      border 82,0 82,17 3 solid #0000ff p=461
      border 0,0 0,17 3 solid #0000ff p=461
      border 1,15 84,15 3 solid #0000ff p=461
      border 1,0 84,0 3 solid #0000ff p=461
      row-group tbody 2,2 0x0
        row tr 2,2 0x0
          cell td 2,2 82x15
          cell td 84,2 66x15
          cell td 150,2 50x15
)"},
        {"CollapsedBordersCellBeforeRowDoubleBeforeSolid", false,
         R"(<body style="margin:0"><table style="border-collapse:collapse" width=100><tr style="border:2px solid green"><td style="border:2px solid blue;height:10px"></td></tr><tr><td style="border:2px solid;border-top:2px double red;height:10px"></td></tr></table>)",
         R"(block html 0,0 400x30
  block body 0,0 400x30
    table table 0,0 100x30
      border 98,15 98,29 2 solid currentcolor p=333
      border 98,0 98,14 2 solid #0000ff p=333
      border 0,15 0,29 2 solid currentcolor p=333
      border 0,0 0,14 2 solid #0000ff p=333
      border 0,28 99,28 2 solid currentcolor p=333
      border 0,0 99,0 2 solid #0000ff p=333
      border 1,14 98,14 2 double #ff0000 p=341
      row-group tbody 1,1 0x0
        row tr 1,1 0x0
          cell td 1,1 98x14
        row tr 1,15 0x0
          cell td 1,15 98x14
)"},
        // A column group after a column of no group has its edge there, and its wider border wins.
        {"ColumnGroupEdgeBesideAnUngroupedColumn", false,
         R"(<body style="margin:0"><table style="border-collapse:collapse" width=100><col width=50><colgroup style="border-left:4px solid red"><col></colgroup><tr><td style="border:1px solid;height:10px"></td><td style="border:1px solid;height:10px"></td></tr></table>)",
         R"(block html 0,0 400x14
  block body 0,0 400x14
    table table 0,0 100x14
      border 99,0 99,13 1 solid currentcolor p=205
      border 0,0 0,13 1 solid currentcolor p=205
      border 1,13 99,13 1 solid currentcolor p=205
      border 1,0 99,0 1 solid currentcolor p=205
      border 49,1 49,13 4 solid #ff0000 p=585
      column col 1,1 0x0
      column colgroup 1,1 0x0
        column col 1,1 0x0
      row-group tbody 1,1 0x0
        row tr 1,1 0x0
          cell td 1,1 50x13
          cell td 51,1 49x13
)"},
        // A hidden row or column group reaches the table's edges: beside it the cells' borders are
        // hidden on those sides too, and between two rows or columns as on its own edges.
        {"HiddenRowHidesTheCellBordersAtTheTableEdges", false,
         R"(<body style="margin:0"><table style="border-collapse:collapse" width=100><tr style="border-style:hidden"><td style="border:2px solid red;height:10px"></td><td style="border:2px solid red;height:10px"></td></tr><tr><td style="border:2px solid blue;height:10px"></td><td style="border:2px solid blue;height:10px"></td></tr></table>)",
         R"(block html 0,0 400x26
  block body 0,0 400x26
    table table 0,0 100x26
      border 99,12 99,25 2 solid #0000ff p=333
      border 49,12 49,25 2 solid #0000ff p=333
      border 49,0 49,11 2 solid #ff0000 p=333
      border -1,12 -1,25 2 solid #0000ff p=333
      border -1,24 100,24 2 solid #0000ff p=333
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 50x12
          cell td 50,0 50x12
        row tr 0,12 0x0
          cell td 0,12 50x13
          cell td 50,12 50x13
)"},
        {"HiddenColumnGroupHidesItsTopAndBottom", false,
         R"(<body style="margin:0"><table style="border-collapse:collapse" width=100><colgroup style="border-style:hidden"></colgroup><tr><td style="border:2px solid red;height:10px"></td><td style="border:2px solid blue;height:10px"></td></tr><tr><td style="border:2px solid red;height:10px"></td><td style="border:2px solid blue;height:10px"></td></tr></table>)",
         R"(block html 0,0 400x30
  block body 0,0 400x30
    table table 0,0 100x30
      border 98,0 98,29 2 solid #0000ff p=333
      border 39,28 99,28 2 solid #0000ff p=333
      border 39,14 99,14 2 solid #0000ff p=333
      border 0,14 38,14 2 solid #ff0000 p=333
      border 39,0 99,0 2 solid #0000ff p=333
      column colgroup 0,1 0x0
      row-group tbody 0,1 0x0
        row tr 0,1 0x0
          cell td 0,1 39x14
          cell td 39,1 60x14
        row tr 0,15 0x0
          cell td 0,15 39x14
          cell td 39,15 60x14
)"},
        // A column outside a table shows nothing and takes no room; the margin above it goes on to
        // the block after it.
        {"AColumnOutsideATableTakesNoRoom", false,
         R"(<body style="margin:0"><p style="margin:0 0 10px">A</p><div><span style="display:table-column">X</span>B</div><div>C</div>)",
         R"(block html 0,0 400x67
  block body 0,0 400x67
    block p 0,0 400x19 margin=0,0,10,0
      block #inline 0,0 400x19
        line x=0 y=0 width=12 height=19 baseline=15 bounds=0..400
          run text x=0 size=16 "A"
    block div 0,29 400x19
      column span 0,29 0x0
        block #inline 0,0 0x0 unlaid
      block #inline 0,29 400x19
        line x=0 y=29 width=12 height=19 baseline=15 bounds=0..400
          run text x=0 size=16 "B"
    block div 0,48 400x19
      block #inline 0,48 400x19
        line x=0 y=48 width=12 height=19 baseline=15 bounds=0..400
          run text x=0 size=16 "C"
)"},
        // Baseline-aligned cells line up their first lines whatever their top paddings; the row stays
        // as tall as its tallest cell, which already covers the moved ones.
        {"BaselineCellsWithDifferentPaddings", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0><tr><td valign=baseline>A</td><td valign=baseline style="padding-top:10px">B</td><td valign=baseline style="font-size:40px">C</td></tr></table>)",
         R"(block html 0,0 400x46
  block body 0,0 400x46
    table table 0,0 55x46
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 12x46
            block #inline 0,22 12x19
              line x=0 y=22 width=12 height=19 baseline=15 bounds=0..12
                run text x=0 size=16 "A"
          cell td 12,0 12x46
            block #inline 12,22 12x19
              line x=12 y=22 width=12 height=19 baseline=15 bounds=12..24
                run text x=12 size=16 "B"
          cell td 24,0 31x46
            block #inline 24,0 31x46
              line x=24 y=0 width=31 height=46 baseline=37 bounds=24..55
                run text x=24 size=40 "C"
)"},
        // A moved cell that then reaches below the tallest one grows the row by what it overshoots:
        // A is 60 tall (40 of bottom padding) and moves down 23 to C's baseline, so the row is 83.
        {"BaselineCellReachingBelowTheTallestGrowsTheRow", false,
         R"(<body style="margin:0"><table cellspacing=0 cellpadding=0><tr><td valign=baseline style="padding-bottom:40px">A</td><td valign=baseline style="font-size:40px">C</td></tr></table>)",
         R"(block html 0,0 400x81
  block body 0,0 400x81
    table table 0,0 43x81
      row-group tbody 0,0 0x0
        row tr 0,0 0x0
          cell td 0,0 12x81
            block #inline 0,22 12x19
              line x=0 y=22 width=12 height=19 baseline=15 bounds=0..12
                run text x=0 size=16 "A"
          cell td 12,0 31x81
            block #inline 12,0 31x46
              line x=12 y=0 width=31 height=46 baseline=37 bounds=12..43
                run text x=12 size=40 "C"
)"},
        {"ARowInABlockGetsAnAnonymousTableAndItsContentACell", false,
         R"(<body style="margin:0"><div><span style="display:table-row">X</span></div>)",
         R"(block html 0,0 400x19
  block body 0,0 400x19
    block div 0,0 400x19
      table #anonymous 0,0 11x19
        row span 0,0 0x0
          cell #anonymous 0,0 11x19
            block #inline 0,0 11x19
              line x=0 y=0 width=11 height=19 baseline=15 bounds=0..11
                run text x=0 size=16 "X"
)"},
        // A collapsed cell is as wide as its content, its paddings and its shares of the borders
        // the table resolved (half of each): its own border widths do not count a second time.
        {"CollapsedCellsCountTheirBordersOnce", true,
         R"(<body style="margin:0"><table style="border-collapse:collapse"><tr><td style="border-left:2px solid;padding:0 2px 0 3px"><div style="width:50px;height:10px"></div></td><td style="border-left:2px solid;padding:0 2px 0 3px"><div style="width:50px;height:10px"></div></td></tr></table>)",
         R"(block html 0,0 400x10
  block body 0,0 400x10
    table table 0,0 114x10
      border 57,0 57,9 2 solid currentcolor p=333
      border 0,0 0,9 2 solid currentcolor p=333
      row-group tbody 1,0 0x0
        row tr 1,0 0x0
          cell td 1,0 57x10
            block div 5,0 50x10
          cell td 58,0 56x10
            block div 62,0 50x10
)"},
        // A caption keeps the width of its own beside rows that have none.
        {"ACaptionKeepsItsWidthOverAnEmptyTable", false,
         R"(<body style="margin:0"><div style="display:table"><div style="display:table-caption; width:50px; height:20px"></div><div style="display:table-row"><div style="display:table-cell"></div></div></div>)",
         R"(block html 0,0 400x20
  block body 0,0 400x20
    table div 0,0 0x20
      caption div 0,0 50x20
      row div 0,20 0x0
        cell div 0,20 0x0
)"},
};

// Two cells between inline text: one anonymous table and row below the text before them, the
// text after them in a block of its own.
constexpr const char* kCellsBetweenText = R"(block html 0,0 400x57
  block body 0,0 400x57
    block div 0,0 400x57
      block #inline 0,0 400x19
        line x=0 y=0 width=12 height=19 baseline=15 bounds=0..400
          run text x=0 size=16 "A"
      table #anonymous 0,19 24x19
        row #anonymous 0,19 0x0
          cell span 0,19 12x19
            block #inline 0,19 12x19
              line x=0 y=19 width=12 height=19 baseline=15 bounds=0..12
                run text x=0 size=16 "B"
          cell span 12,19 12x19
            block #inline 12,19 12x19
              line x=12 y=19 width=12 height=19 baseline=15 bounds=12..24
                run text x=12 size=16 "C"
      block #inline 0,38 400x19
        line x=0 y=38 width=13 height=19 baseline=15 bounds=0..400
          run text x=0 size=16 "D"
)";

// Two routes to the same boxes are held to one expected dump: spans that are cells from the start
// through their style attribute, and spans that become cells through a separate sheet. If the
// anonymous table and row were built by only one route, or the text before and after the cells
// were split differently, that half alone would fail. The checks are of the kind that carries on
// after a failure, so the second route still runs and reports when the first is wrong.
TEST(TableBoxes, CellsOutsideATableGetTheirTableWhenParsedAndWhenRestyled) {
    // Styled as the parser places them.
    const DumpRun parsed = Boxes(
        R"(<body style="margin:0"><div>A<span style="display:table-cell">B</span><span style="display:table-cell">C</span>D</div>)");
    // The status is checked before the text so that a failed run shows first, with its error
    // output attached. Otherwise the only sign would be a text mismatch below, which says nothing
    // of the cause.
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, kCellsBetweenText);

    // Inline spans that a sheet added after the load turns into cells: the page is styled again
    // and the cells are repaired as parsed ones are.
    const std::string css = ScratchFolder() + "/cells.css";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before the run below reads it. A named stream would stay open to the end of the
    // test and could still hold the rule in its buffer at that point. Opening this way also
    // empties a file already there, so rules left by an earlier run cannot add to this one.
    std::ofstream(css) << ".c { display: table-cell }";
    // The spans carry a class here instead of an inline style, so that nothing but the sheet can
    // make them cells; an inline display would let this half pass without the sheet being applied.
    // The view size is written out along with the sheet because the expected dump depends on it:
    // html, body, the div and the text blocks are all 400 wide. The space after --css is needed to
    // keep the switch and the path apart.
    const DumpRun restyled =
        Boxes(R"(<body style="margin:0"><div>A<span class=c>B</span><span class=c>C</span>D</div>)",
              "--width 400 --height 300 --css " + css);
    // This run depends on a file as well as on the page, so its error output is the first place to
    // look when this half fails and the parsed one passes.
    EXPECT_EQ(restyled.status, 0) << restyled.err;
    // One constant can serve both runs because the dump names the cells as "cell span" and prints
    // neither class nor style attributes, so the two sources leave no trace of their difference.
    // Keep it shared: with two copies, a change to one route could be accepted by editing its copy
    // alone, and the routes would drift apart.
    EXPECT_EQ(restyled.out, kCellsBetweenText);
}

// A new page needs only another entry in the table. Its numbers can be worked out by hand. In
// EmptyCellsAndMissingCells the width 100 loses 2 for the table's borders and 3 gaps of 2, leaving
// 92, or 46 for each column. The first cell starts at 3, border 1 plus gap 2. The first row is 20
// of content, 6 of padding and 2 of border, or 28, and the empty cell below keeps its edges, 8.
// Down the table, 1+2+28+2+8+2+1 gives 44.
TEST(TableBoxes, PagesLayOutAsTheirGoldens) {
    // The groups' places show in HeadAndFootGroupsAndSpansInsideGroups: the first thead moves to
    // the top (0, 11 tall), the first tbody follows at 11 with two rows of 10, the second thead
    // stays in source order at 31 (13 tall), the last row comes at 44 (14 tall) and the tfoot ends
    // the table at 58 (12 tall), 70 in all. The cell with rowspan 5 is only 10 tall, since a span
    // stops at the end of its group. In SpansAndSpanToTheEnd, colspan 0 covers three columns as
    // the last cell of its row, but one when another cell follows.
    for (const Golden& golden : kTableGoldens) {
        // The name is added to each failure reported while this scope is open and dropped at the
        // end of the turn. Without it a failure would name only the shared check lines below, the
        // same for every entry, and leave the page to be guessed from the dump. Names should
        // therefore stay unique within the table.
        SCOPED_TRACE(golden.name);
        // Wrapping the choice in a std::string gives the plus a string to append to. Two entries
        // set the flag; the others go in just as written. One of the two,
        // CollapsedCellsCountTheirBordersOnce, adds up so: the first cell is half its left border
        // 1, padding 3, content 50, padding 2 and half the border shared with its neighbour 1, or
        // 57. The second has no right border and is 56. With the outer half 1 on the left the
        // table is 57+56+1, or 114, and the first div starts at 1+1+3, or 5.
        const DumpRun run = Boxes(std::string(golden.standards ? kStrict : "") + golden.page);
        // A failed check here does not leave the loop. A fatal one would return from the test at
        // the first bad page and hide the results of all entries after it, though one layout
        // change often moves several of them at once.
        EXPECT_EQ(run.status, 0) << run.err;
        // The whole text is compared, so a box one pixel off, another indent or another order of
        // border pieces fails. In a border line p is width times 128, plus style rank times 8,
        // plus origin rank: a solid 4 wide cell border is 512+72+5, or 589, and the same border
        // from the table itself is 584. Pieces are listed from low to high priority, so the
        // stronger are drawn over the weaker. Their end points are inclusive: a piece from 34 to
        // 71 covers 38 pixels, the height of its table.
        EXPECT_EQ(run.out, golden.boxes);
    }
}

}  // namespace
