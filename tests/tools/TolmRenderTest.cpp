// tolm-render as people run it: a page file in, a PNG out, compared pixel for pixel with a
// golden picture drawn by the tool and looked at by hand (tests/fixtures/paint/*.png; draw
// them again with tolm-render --fonts build/fonts.conf --width 200 --height 100).

#include "bench/PluginFolder.h"
#include "platform/graphics/GrafPort.h"
#include "tests/support/DumpRun.h"
#include "tests/support/TemporaryProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace {

std::string Source() { return std::getenv("TOLM_SOURCE_DIR"); }
std::string Binary() { return std::getenv("TOLM_BINARY_DIR"); }

DumpRun Render(const std::string& arguments) {
    const std::string binary = std::string(std::getenv("TOLM_BINARY_DIR")) + "/tools/tolm-render";
    const std::string base = ScratchFolder() + "/render";
    const std::string command = binary + " " + arguments + " >" + base + ".out 2>" + base + ".err";
    const int status = std::system(command.c_str());
    return {status, ReadAll(base + ".out"), ReadAll(base + ".err")};
}

// The first pixel that differs, as text; empty when the pictures are the same.
std::string Difference(const GrafPort& got, const GrafPort& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return "size " + std::to_string(got.Width()) + "x" + std::to_string(got.Height());
    for (int32_t v = 0; v < got.Height(); ++v)
        for (int32_t h = 0; h < got.Width(); ++h)
            if (got.GetPixel(h, v) != want.GetPixel(h, v)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %d,%d is %08x, not %08x", h, v, got.GetPixel(h, v),
                              want.GetPixel(h, v));
                return text;
            }
    return {};
}

}  // namespace

// Each border style at several widths with mitred corners; backgrounds tiled, repeated on one
// axis, placed by percentages and a 1-by-1 picture over a wide box; the painting order of a
// float over a block's background with the text above it, decorations, and a visible box
// inside a hidden one; relatively positioned boxes by z-index (below zero, auto, above zero),
// a box clipping its overflow, and a background fixed to the view; tables with separated
// borders and the backgrounds of columns, column groups, row groups, rows (a row's image placed
// in the row's box, showing in the cell under it) and cells, a hidden empty cell, and collapsed borders of several
// widths, styles and colours where the stronger wins; text shadows (offset, blurred in rings,
// in the text's own colour when none is given, two on one text, none on a span); the
// ::first-line and ::first-letter backgrounds (the first line's as tall as the text area of its
// font, so spans of that font with their own background cover it) and the outline of an
// inline element that runs over two lines; JPEG and GIF backgrounds (tiled, once, on one axis,
// the GIF's transparent colour showing the box's colour) and a cut-short JPEG that draws
// nothing; floating, inline and absolutely positioned tables (one anchored by its right and bottom offsets); list
// bullets (disc, circle and square in their item's colour, outside and inside) and numbers;
// images in the page: JPEG and GIF at their own size, sized by attributes (one dimension
// keeping the ratio), a missing one as its replacement with its alternative text, an object of
// an image type beside one whose fallback shows, a framed image in a link, and generated
// images (one that does not come draws its square bullet); bars a script writes where it
// stands, one of them by a script it wrote; a table a script builds node by node, a paragraph
// it removes and a box it sets as markup; boxes a script styles by their style names (colour,
// width, float, one border side, margin, display none), a table a script sorts through its
// rows and cells and adds a row to, and a list box and a pop-up a script fills with options
// (one chosen) beside a checkbox it checks; form controls showing their values in their own
// boxes (a text field, a text area's two lines beside its scroll bar), a button element's face around its content,
// a list box with more options than rows beside its scroll bar, and a fieldset whose top
// border opens where its legend stands; list boxes with and without a scroll bar (several
// options chosen in one), a fieldset opened around its legend and one closed above the legend
// that comes after its first element, which stays in the flow; a page with an iframe showing
// another page; the
// outlines of an image map's areas along their shapes (rectangle, circle, polygon, a
// rectangle in percentages, thin, thick and inverting), none for an area without one or a
// rectangle given backwards.
TEST(TolmRender, DrawsPagesAsTheirGoldenPictures) {
    for (const char* page :
         {"borders",   "backgrounds",        "order",      "stacking",   "tables",    "shadow",  "inline",
          "pictures",  "tables-out-of-flow", "lists",      "first-line", "images",    "scripts", "dom-table",
          "dom-style", "dom-sort",           "dom-select", "forms",      "fieldsets", "iframe",  "imagemap"}) {
        SCOPED_TRACE(page);
        const std::string out = ScratchFolder() + "/" + page + ".png";
        const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 200 --height 100 " + Source() +
                                   "/tests/fixtures/paint/" + page + ".html " + out);
        ASSERT_EQ(run.status, 0) << run.err;
        std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
        std::unique_ptr<GrafPort> want = GrafPort::ReadPNG(Source() + "/tests/fixtures/paint/" + page + ".png");
        ASSERT_TRUE(got && want);
        EXPECT_EQ(Difference(*got, *want), "");
    }
}

TEST(TolmRender, RefusesWhatItCannotDraw) {
    const std::string out = ScratchFolder() + "/refused.png";
    const DumpRun missing = Render("/nonexistent/page.html " + out);
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("cannot read /nonexistent/page.html"), std::string::npos) << missing.err;
    const DumpRun remote = Render("http://127.0.0.1/ " + out);
    EXPECT_NE(remote.status, 0);
    EXPECT_NE(remote.err.find("only local files"), std::string::npos) << remote.err;
    const DumpRun unwritable = Render(Source() + "/tests/fixtures/paint/order.html /nonexistent/folder/out.png");
    EXPECT_NE(unwritable.status, 0);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
    EXPECT_NE(Render("--width 0 x.html " + out).status, 0);
    const DumpRun fonts =
        Render("--fonts /nonexistent/fonts.conf " + Source() + "/tests/fixtures/paint/order.html " + out);
    EXPECT_NE(fonts.status, 0);
    EXPECT_NE(fonts.err.find("cannot read the fonts file"), std::string::npos) << fonts.err;
    EXPECT_NE(Render("onlyone.html").status, 0);
    for (const char* size : {"-1", "256", "x"}) {
        const DumpRun minimum = Render(std::string("--minimum-font-size ") + size + " x.html " + out);
        EXPECT_EQ(minimum.status >> 8, 2) << size;
        EXPECT_NE(minimum.err.find("--minimum-font-size needs a number"), std::string::npos) << minimum.err;
        const DumpRun wait = Render(std::string("--script-wait ") + (size[0] == '2' ? "601" : size) + " x.html " + out);
        EXPECT_EQ(wait.status >> 8, 2) << size;
        EXPECT_NE(wait.err.find("--script-wait needs a number"), std::string::npos) << wait.err;
    }
}

// A page marked "reftest-wait" is drawn once its script takes the mark away, here a second and
// a half after its load, or when the wait given runs out first.
TEST(TolmRender, WaitsForThePagesScriptsAsLongAsItIsTold) {
    const std::string page = ScratchFolder() + "/waits.html";
    std::ofstream(page) << "<html class=\"reftest-wait\"><head><script>function done() {"
                           " document.body.style.background = 'lime'; document.documentElement.className = ''; }"
                           "</script></head><body style=\"margin: 0; background: red\""
                           " onload=\"setTimeout('done()', 1500)\"></body></html>";
    for (const auto& [wait, colour] :
         {std::pair<const char*, uint32_t>{"", 0xFF00FF00}, {"--script-wait 0.1 ", 0xFFFF0000}}) {
        SCOPED_TRACE(wait);
        const std::string out = ScratchFolder() + "/waits.png";
        const DumpRun run = Render(std::string(wait) + "--width 20 --height 20 " + page + " " + out);
        ASSERT_EQ(run.status, 0) << run.err;
        std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->GetPixel(10, 10), colour);
    }
}

// A waiting page whose timer writes a new document in place of the old one: the wait ends on
// the new document (which has no mark) and draws it, never reading the old one's freed root.
TEST(TolmRender, AWaitingPageReplacedByItsScriptDrawsTheNewDocument) {
    const std::string page = ScratchFolder() + "/replaced.html";
    std::ofstream(page) << "<html class=reftest-wait><body style='margin:0;background:red'><p>old<script>"
                           "onload=function(){setTimeout(function(){document.open();document.write("
                           "'<body style=\\'margin:0;background:lime\\'><p>new');document.close()},10)}"
                           "</script></body></html>";
    const std::string out = ScratchFolder() + "/replaced.png";
    const DumpRun run = Render("--width 20 --height 20 " + page + " " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetPixel(10, 10), 0xFF00FF00u);
}

// One word of four million characters without a break: its line is laid out and the start of
// it drawn, in the time and memory of ordinary text (the window's part of the line makes
// glyphs; the millions beside it do not).
TEST(TolmRender, AWordOfMillionsOfCharactersDrawsItsStart) {
    const std::string page = ScratchFolder() + "/long-word.html";
    std::ofstream(page) << "<html><body style='margin:0'><p id=p style='margin:0'></p><script>var s='zzzzzzzz';"
                           "while(s.length<(4<<20))s+=s;document.getElementById('p').appendChild("
                           "document.createTextNode(s))</script></body></html>";
    const std::string out = ScratchFolder() + "/long-word.png";
    const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 200 --height 40 " + page + " " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
    ASSERT_TRUE(got);
    int inked = 0;
    for (int32_t v = 0; v < 20; ++v)
        for (int32_t h = 0; h < 200; ++h) inked += got->GetPixel(h, v) != 0xFFFFFFFFu ? 1 : 0;
    EXPECT_GT(inked, 100) << "the line's start is drawn across the width";
    int inkedRight = 0;
    for (int32_t v = 0; v < 20; ++v)
        for (int32_t h = 150; h < 200; ++h) inkedRight += got->GetPixel(h, v) != 0xFFFFFFFFu ? 1 : 0;
    EXPECT_GT(inkedRight, 10) << "the glyphs at the right edge of the window are drawn too";
}

// A file: URL names the same page as its path.
TEST(TolmRender, TakesAFileURL) {
    const std::string out = ScratchFolder() + "/url.png";
    const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 200 --height 100 file://" + Source() +
                               "/tests/fixtures/paint/borders.html " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
    std::unique_ptr<GrafPort> want = GrafPort::ReadPNG(Source() + "/tests/fixtures/paint/borders.png");
    ASSERT_TRUE(got && want);
    EXPECT_EQ(Difference(*got, *want), "");
}

// The page's linked sheet and the sheet it imports load through the document before its
// first layout, and a background picture named by the imported sheet resolves against that
// sheet: three bands, blue, the picture's colour, and the white of the canvas.
TEST(TolmRender, DrawsAPageWithItsLinkedAndImportedSheets) {
    const std::string out = ScratchFolder() + "/linked.png";
    const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 200 --height 100 " + Source() +
                               "/tests/fixtures/paint/linked.html " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetPixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(got->GetPixel(190, 29), 0xFF0000FFu);
    EXPECT_EQ(got->GetPixel(10, 30), 0xFF0078FFu);
    EXPECT_EQ(got->GetPixel(190, 59), 0xFF0078FFu);
    EXPECT_EQ(got->GetPixel(10, 60), 0xFFFFFFFFu);
}

// Pages that say the same thing in two ways draw the same picture: a line whose source text
// has a collapsed line break in it (its runs were drawn apart, and serif glyphs that touch
// blended differently across the break); a span aligned with the line's top, alone on a line of
// line height 1, where it stands on the baseline anyway (it was drawn a pixel low); the generic
// monospace family as the browser's default monospace font; text of font size 0 (with no
// minimum font size) as no text; a box made a table by its display, whose width leaves out its
// borders, as a block of that width with those borders; a table cell in an inline element as
// an inline table on the line between the text around it; a box that hides its overflow clips
// its content at its padding edge, not across its borders.
TEST(TolmRender, PagesThatSayTheSameDrawTheSame) {
    const char* const kStart = "<!DOCTYPE html><body style=\"margin:4px;font:16px serif\">";
    const struct {
        const char* name;
        const char* page;
        const char* same;
        const char* options = "";
    } kPairs[] = {
        {"collapsed-break", "<p>The word \"PASS();\" appears in the box. Fail if\n   there is any other text.",
         "<p>The word \"PASS();\" appears in the box. Fail if there is any other text."},
        {"top-aligned",
         "<div style=\"line-height:1\"><span style=\"vertical-align:top;background:green\">No red</span>",
         "<div style=\"line-height:1\"><span style=\"background:green\">No red</span>"},
        {"monospace", "<p style=\"font-family:monospace\">Row 1, Col 1",
         "<p style=\"font-family:'DejaVu Sans Mono'\">Row 1, Col 1"},
        {"zero-size", "<p>A<span style=\"font-size:0;color:red\">hidden words</span>B", "<p>AB",
         "--minimum-font-size 0 "},
        {"css-table-width",
         "<div style=\"display:table;width:50px;height:20px;border:5px solid blue;background:green\"></div>",
         "<div style=\"width:50px;height:20px;border:5px solid blue;background:green\"></div>"},
        {"inline-table-in-span", "<p><span>a <span style=\"display:table-cell\">b</span> c</span>",
         "<p><span>a <span style=\"display:inline-table\"><span style=\"display:table-cell\">b</span></span> c</span>"},
        // Cells in an inline box stand in one inline table: the white space before the first
        // stays in the line, the space between them goes into the table and shows nowhere.
        {"cells-in-a-line",
         "<p><span><span>a</span>\n<span style=\"display:table-cell\">b</span>\n"
         "<span style=\"display:table-cell\">c</span>\n<span>d</span></span>",
         "<p><span><span>a</span> <span style=\"display:inline-table\"><span style=\"display:table-cell\">b</span>"
         "<span style=\"display:table-cell\">c</span></span> <span>d</span></span>"},
        // In a fixed layout a percentage gives the cell's content width, its paddings come on
        // top; the auto columns beside it get nothing and paint nothing of their paddings.
        {"fixed-percent-cell",
         "<table style=\"table-layout:fixed;width:100px;border-spacing:0\"><tr><td style=\"padding:50px 25px;"
         "background:red\"></td><td style=\"padding:50px 25px;background:green;width:50%\"></td><td "
         "style=\"padding:50px 25px;background:red\"></td></tr></table>",
         "<div style=\"width:100px;height:100px;background:green\"></div>", "--height 120 "},
        // A row group's image is placed in the group's box: one picture at its bottom right
        // corner, as over a block of the same size.
        {"row-group-image",
         "<table style=\"border-spacing:0\"><tbody style=\"background:url(TILE) no-repeat 100% 100%\"><tr><td "
         "style=\"padding:0;width:20px;height:20px\"></td><td style=\"padding:0;width:20px\"></td></tr><tr><td "
         "style=\"padding:0;height:20px\"></td><td></td></tr></tbody></table>",
         "<div style=\"width:40px;height:40px;background:url(TILE) no-repeat 100% 100%\"></div>", "--height 60 "},
        // The first line's and the first letter's background pictures come through the image
        // cache as the element's own does: a one-pixel picture tiled is its colour, a letter's
        // picture lies as a span's would.
        {"first-line-picture", "<style>p::first-line{background:url(DOT)}</style><p>Hello<br>world",
         "<style>p::first-line{background:#0078ff}</style><p>Hello<br>world"},
        {"first-letter-picture", "<style>p::first-letter{background:url(TILE)}</style><p>Hello",
         "<p><span style=\"background:url(TILE)\">H</span>ello"},
        // A root that makes no box still gives the canvas its background.
        {"hidden-root", "<style>html{display:none;background:green}</style><p>FAIL",
         "<style>html{background:green}</style>"},
        {"overflow-padding-edge",
         "<div style=\"width:30px;height:10px;border:6px solid white;overflow:hidden\">"
         "<div style=\"width:60px;height:30px;background:red\"></div></div>",
         "<div style=\"padding:6px\"><div style=\"width:30px;height:10px;background:red\"></div></div>"},
    };
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair.name);
        std::unique_ptr<GrafPort> pictures[2];
        for (int i = 0; i < 2; ++i) {
            const std::string base = ScratchFolder() + "/" + pair.name + std::to_string(i);
            std::string text = i == 0 ? pair.page : pair.same;
            for (const char* picture : {"TILE", "DOT"})
                if (const size_t at = text.find(picture); at != std::string::npos)
                    text.replace(at, std::strlen(picture),
                                 Source() + "/tests/fixtures/paint/" + (picture[0] == 'T' ? "tile" : "dot") + ".png");
            std::ofstream(base + ".html") << kStart << text;
            const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 500 --height 40 " + pair.options +
                                       base + ".html " + base + ".png");
            ASSERT_EQ(run.status, 0) << run.err;
            pictures[i] = GrafPort::ReadPNG(base + ".png");
            ASSERT_TRUE(pictures[i]);
        }
        EXPECT_EQ(Difference(*pictures[0], *pictures[1]), "");
    }
}

// A table of width 0 has columns of width 0: its cells show nothing of their row group's red
// (the cell box keeps one pixel of content width, painting keeps to the column), while the
// same table 40 pixels wide below shows a 40 by 20 red band.
TEST(TolmRender, ZeroWidthColumnsShowNoCellBackground) {
    const std::string page = ScratchFolder() + "/zero-columns.html";
    std::ofstream(page) << "<!DOCTYPE html><body style=\"margin:4px;background:white\"><style>"
                           ".t{display:table;table-layout:fixed}.g{display:table-header-group;background:red}"
                           ".r{display:table-row}.c{display:table-cell;height:20px}</style>"
                           "<div class=t style=\"width:0\"><div class=g><div class=r><div class=c></div>"
                           "<div class=c></div></div></div></div>"
                           "<div class=t style=\"width:40px\"><div class=g><div class=r><div class=c></div>"
                           "<div class=c></div></div></div></div>";
    const std::string out = ScratchFolder() + "/zero-columns.png";
    const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 100 --height 60 " + page + " " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
    ASSERT_TRUE(got);
    const auto redIn = [&](int32_t top, int32_t bottom) {
        int count = 0;
        for (int32_t v = top; v < bottom; ++v)
            for (int32_t h = 0; h < got->Width(); ++h) count += got->GetPixel(h, v) == 0xFFFF0000u;
        return count;
    };
    EXPECT_EQ(redIn(4, 24), 0);
    EXPECT_EQ(redIn(24, 44), 40 * 20);
}

// Pictures 32,768 pixels on a side (a 35-byte GIF frame, a 1 x 32,768 and a 32,768 x 1 PNG)
// and a bitmap of height -2^31: each page draws, the tall and wide pictures black from the
// page's corner, the impossible bitmap as the replacement.
TEST(TolmRender, DrawsPagesOfPicturesLargerThanASurface) {
    const struct {
        const char* picture;
        uint32_t corner;  // the pixel just inside the body's margin
    } cases[] = {
        {"gif-frame-1x32768.gif", 0xFF000000},
        {"tall-1x32768.png", 0xFF000000},
        {"wide-32768x1.png", 0xFF000000},
        {"bmp-height-intmin.bmp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string page = ScratchFolder() + "/big-" + c.picture + ".html";
        std::FILE* file = std::fopen(page.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "<body style='margin: 8px'><img src='file://%s/tests/fixtures/images/%s'>", Source().c_str(),
                     c.picture);
        std::fclose(file);
        const std::string out = page + ".png";
        const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 64 --height 64 " + page + " " + out);
        ASSERT_EQ(run.status, 0) << run.err;
        std::unique_ptr<GrafPort> picture = GrafPort::ReadPNG(out);
        ASSERT_NE(picture, nullptr);
        if (c.corner != 0)
            EXPECT_EQ(picture->GetPixel(8, 8), c.corner);
        else
            EXPECT_NE(picture->GetPixel(8, 8), 0xFF000000u);
    }
}

// The test plug-in installed in the profile shows its streams' colours in the page: an embed
// by type, one by its source's extension; an object whose type no plug-in handles shows its
// fallback content. (The instances of a page share one plug-in host, so one that crashes takes
// the others with it: that is the app tests' business, not a picture's.)
TEST(TolmRender, DrawsPluginContent) {
    const char* library = std::getenv("TOLM_TEST_PLUGIN");
    ASSERT_TRUE(library && std::getenv("TOLM_PLUGIN_HOST"))
        << "TOLM_TEST_PLUGIN and TOLM_PLUGIN_HOST name the test plug-in and the host";
    TemporaryProfile profile;
    InstallTestPlugin(profile.GetPath(), library);
    const std::string out = ScratchFolder() + "/plugins.png";
    const DumpRun run = Render("--fonts " + Binary() + "/fonts.conf --width 200 --height 100 " + Source() +
                               "/tests/fixtures/paint/plugins.html " + out);
    ASSERT_EQ(run.status, 0) << run.err;
    std::unique_ptr<GrafPort> got = GrafPort::ReadPNG(out);
    std::unique_ptr<GrafPort> want = GrafPort::ReadPNG(Source() + "/tests/fixtures/paint/plugins.png");
    ASSERT_TRUE(got && want);
    EXPECT_EQ(Difference(*got, *want), "");
}
