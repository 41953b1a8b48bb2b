// Border lines drawn pixel by pixel: dots and dashes laid from the line's start, the rows of
// double and 3-D styles, mitred ends, colour lists, and lines far longer than what is shown.

#include "document/layout/NodeClipper.h"
#include "document/layout/NodeHitTest.h"
#include "document/layout/NodePainter.h"
#include "document/values/CSSValue.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/UGraphicUtils.h"
#include "tests/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;

uint32_t Pixel(const RGBColor& c) {
    return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

class BorderLineTest : public ::testing::Test {
protected:
    BorderLineTest() : mPort(64, 64) {
        mNode = mTree.Add(mTree.Root());
        SetPort(&mPort);
    }
    ~BorderLineTest() override { SetPort(nullptr); }

    void Line(long y1, long x1, long y2, long x2, short width, short style, const CSS2Color& colour, short start = 0,
              short end = 0, const ColorList* colours = nullptr) {
        NodePainter::DrawBorderLine(mNode, mUpdate, y1, x1, y2, x2, width, style, &colour, start, end, colours);
    }
    // Row v from h = 0 to to, as '#' for the colour and '.' for white.
    std::string Row(int32_t v, int32_t to, uint32_t colour = kRed) const {
        std::string out;
        for (int32_t h = 0; h <= to; ++h) {
            const uint32_t p = mPort.GetPixel(h, v);
            out += p == colour ? '#' : p == kWhite ? '.' : '?';
        }
        return out;
    }

    LayoutTree mTree;
    Node* mNode = nullptr;
    GrafPort mPort;
    Rect mUpdate{0, 0, 64, 64};
    const CSS2Color mRed{0, 0xFFFF, 0, 0};
};

TEST_F(BorderLineTest, DotsAndDashesAreLaidFromTheLineStart) {
    Line(1, 0, 1, 10, 1, kCSSValueDotted, mRed);  // dot period 1, no phase
    EXPECT_EQ(Row(1, 12), "#.#.#.#.#.#..");
    Line(4, 0, 4, 20, 2, kCSSValueDashed, mRed);  // dash 6, phase ((6 + 20) mod 12) / 2 = 1
    EXPECT_EQ(Row(4, 21), "#######......########.");
    EXPECT_EQ(Row(5, 21), Row(4, 21));
    EXPECT_EQ(Row(6, 21), std::string(22, '.'));
    // Vertical, band to the left of the line for a negative width.
    Line(10, 30, 20, 30, -1, kCSSValueDotted, mRed);
    EXPECT_EQ(mPort.GetPixel(30, 10), kRed);
    EXPECT_EQ(mPort.GetPixel(30, 11), kWhite);
    EXPECT_EQ(mPort.GetPixel(30, 12), kRed);
}

TEST_F(BorderLineTest, DoubleAnd3DStylesDrawTheirRows) {
    Line(10, 0, 10, 20, 6, kCSSValueDouble, mRed);  // third 2, far 4: rows 0, 1, 4, 5
    for (int row : {10, 11, 14, 15}) EXPECT_EQ(Row(row, 20), std::string(21, '#')) << row;
    for (int row : {12, 13}) EXPECT_EQ(Row(row, 20), std::string(21, '.')) << row;

    const CSS2Color grey{0, 0x8080, 0x8080, 0x8080};
    const RGBColor base{0x8080, 0x8080, 0x8080};
    const uint32_t dark = Pixel(UGraphicUtils::Darken(base)), light = Pixel(UGraphicUtils::Lighten(base));
    Line(20, 0, 20, 20, 4, kCSSValueGroove, grey);  // a top border: outer rows dark
    EXPECT_EQ(mPort.GetPixel(5, 20), dark);
    EXPECT_EQ(mPort.GetPixel(5, 21), dark);
    EXPECT_EQ(mPort.GetPixel(5, 22), light);
    EXPECT_EQ(mPort.GetPixel(5, 23), light);
    Line(33, 0, 33, 20, -4, kCSSValueGroove, grey);  // the bottom of the same box: reversed
    EXPECT_EQ(mPort.GetPixel(5, 33), light);
    EXPECT_EQ(mPort.GetPixel(5, 32), light);
    EXPECT_EQ(mPort.GetPixel(5, 31), dark);
    EXPECT_EQ(mPort.GetPixel(5, 30), dark);
    Line(40, 0, 40, 20, 2, kCSSValueInset, grey);
    Line(44, 0, 44, 20, 2, kCSSValueOutset, grey);
    EXPECT_EQ(mPort.GetPixel(5, 40), dark);
    EXPECT_EQ(mPort.GetPixel(5, 44), light);
}

TEST_F(BorderLineTest, EndsAreMitredAgainstTheNeighbours) {
    // A 10-pixel top border meeting a 5-pixel left one: each row starts half a pixel further in.
    Line(0, 0, 0, 40, 10, kCSSValueSolid, mRed, 5, 0);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(mPort.GetPixel(i / 2, i), kRed) << i;
        if (i / 2 > 0) {
            EXPECT_EQ(mPort.GetPixel(i / 2 - 1, i), kWhite) << i;
        }
        EXPECT_EQ(mPort.GetPixel(40, i), kRed) << i;
    }
}

TEST_F(BorderLineTest, AColourListGivesOneColourPerRowOutermostFirst) {
    const ColorList colours{CSS2Color{0, 0, 0xFFFF, 0}, CSS2Color{0, 0, 0, 0xFFFF}};
    Line(2, 0, 2, 10, 4, kCSSValueSolid, mRed, 0, 0, &colours);
    EXPECT_EQ(mPort.GetPixel(3, 2), 0xFF00FF00u);
    for (int v : {3, 4, 5}) EXPECT_EQ(mPort.GetPixel(3, v), 0xFF0000FFu) << v;
    // A transparent entry leaves its row alone.
    const ColorList holes{CSS2Color{kCSSValueTransparent, 0, 0, 0}, CSS2Color{0, 0xFFFF, 0, 0}};
    Line(10, 0, 10, 10, 2, kCSSValueSolid, mRed, 0, 0, &holes);
    EXPECT_EQ(mPort.GetPixel(3, 10), kWhite);
    EXPECT_EQ(mPort.GetPixel(3, 11), kRed);
}

TEST_F(BorderLineTest, NothingIsDrawnForNoWidthTransparentOrSlantedLines) {
    Line(5, 0, 5, 20, 0, kCSSValueSolid, mRed);
    Line(6, 0, 6, 20, 3, kCSSValueSolid, CSS2Color{kCSSValueTransparent, 0, 0, 0});
    Line(5, 0, 9, 20, 3, kCSSValueSolid, mRed);
    Line(20, 0, 20, 20, 3, kCSSValueNone, mRed);
    for (int32_t v = 0; v < 64; ++v) EXPECT_EQ(Row(v, 63, kRed).find('#'), std::string::npos) << v;
    // An invert line is drawn in XOR and leaves the pen copying.
    Line(30, 0, 30, 20, 1, kCSSValueSolid, CSS2Color{kCSSValueInvert, 0, 0, 0});
    EXPECT_NE(mPort.GetPixel(5, 30), kWhite);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnMode, patCopy);
}

// A dotted line two thousand million pixels long, seen through a small rectangle, costs only
// the dots that show, and they lie where the whole line's pattern puts them.
TEST_F(BorderLineTest, AHugeDottedLineDrawsOnlyWhatShows) {
    mUpdate = Rect{0, 0, 10, 20};
    Line(2, 0, 2, 2000000000, 1, kCSSValueDotted, mRed);
    EXPECT_EQ(Row(2, 19), "#.#.#.#.#.#.#.#.#.#.");
    mUpdate = Rect{0, 0, 64, 64};
    SetOrigin(1000000000, 0);  // the same line, far along: still dots on even pixels
    Rect far{0, 1000000000, 10, 1000000020};
    ClipRect(&far);
    NodePainter::DrawBorderLine(mNode, far, 5, 0, 5, 2000000000, 1, kCSSValueDotted, &mRed, 0, 0, nullptr);
    SetOrigin(0, 0);
    EXPECT_EQ(Row(5, 19), "#.#.#.#.#.#.#.#.#.#.");
}

// An outline without a colour inverts what is under it. Painted as one frame, its mitred corners
// are inverted once, not twice (which left white seams along the diagonals on a white page).
TEST(OutlinePaint, AnInvertingOutlineHasNoSeamsAtItsCorners) {
    LoadedPage page("<body style='margin:0'><div style='margin:20px; width:0; height:0; outline:solid 10px'></div>");
    Node* root = page.Root();
    root->RemoveStackContext(true);
    root->InitStackContext(false, true);
    GrafPort canvas{64, 64};
    StPortSaver saver;
    SetPort(&canvas);
    Rect update{0, 0, 64, 64};
    NodePainter::Draw(root, update);
    EXPECT_EQ(canvas.GetPixel(5, 5), kWhite);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(canvas.GetPixel(10 + i, 10 + i), 0xFF000000u) << i;
        EXPECT_EQ(canvas.GetPixel(29 - i, 10 + i), 0xFF000000u) << i;
    }
}

// The canvas takes the root's background, or the body's when the root has none, over the whole
// view; the root's box (and its border) is only as tall as its content, and the element that
// gave its background away paints none in its own box. Below the content the root is hit.
TEST(CanvasPaint, TheRootOrElseTheBodyBackgroundCoversTheView) {
    constexpr uint32_t kLime = 0xFF00FF00, kBlue = 0xFF0000FF, kNavy = 0xFF000080, kBlack = 0xFF000000;
    // The root's border box: 10..46 down, 10..390 across; the body's: 17..39, 17..383.
    const std::string boxes =
        "html { margin: 10px; border: 2px solid blue } "
        "body { margin: 5px; border: 1px solid black; height: 20px } ";
    struct Case {
        const char* style;
        int32_t h, v;
        uint32_t colour;
    } cases[] = {
        {"body { background: lime }", 200, 250, kLime},  // the canvas below the root
        {"body { background: lime }", 5, 5, kLime},      // and around it
        {"body { background: lime }", 200, 45, kBlue},   // the root's bottom border
        {"body { background: lime }", 10, 100, kLime},   // its sides end there
        {"body { background: lime }", 17, 17, kBlack},   // the body's border
        {"body { background: lime }", 100, 30, kLime},   // inside the body
        {"html { background: navy } body { background: lime }", 200, 250, kNavy},
        {"html { background: navy } body { background: lime }", 13, 13, kNavy},
        {"html { background: navy } body { background: lime }", 100, 30, kLime},
    };
    for (const Case& c : cases) {
        LoadedPage page(std::string("<style>") + boxes + c.style + "</style><body></body>");
        Node* root = page.Root();
        ASSERT_NE(root, nullptr);
        GrafPort canvas{400, 300};
        StPortSaver saver;
        SetPort(&canvas);
        Rect update{0, 0, 300, 400};
        NodePainter::Draw(root, update);
        EXPECT_EQ(canvas.GetPixel(c.h, c.v), c.colour) << c.style << " at " << c.h << "," << c.v;
        EXPECT_EQ(NodeHitTest::GetNodeAt(root, 200, 250), root);
    }
}

// An inline table paints once, with the line it stands in: drawn again from the block pass its
// antialiased text came out darker than the same text in a block.
TEST(InlineTablePaint, AnInlineTableIsDrawnOnce) {
    const auto draw = [](const char* body) {
        LoadedPage page(std::string("<body style='margin:0; font-size:20px'>") + body);
        GrafPort canvas{200, 40};
        StPortSaver saver;
        SetPort(&canvas);
        Rect update{0, 0, 40, 200};
        NodePainter::Draw(page.Root(), update);
        std::vector<uint32_t> pixels;
        for (int32_t v = 0; v < 40; ++v)
            for (int32_t h = 0; h < 200; ++h) pixels.push_back(canvas.GetPixel(h, v));
        return pixels;
    };
    const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
        return count;
    };
    const std::vector<uint32_t> block = draw("<div>Filler Text</div>");
    EXPECT_GT(differing(block, draw("")), 50u);
    for (const char* body : {
             "<div style='display:inline-table'><div style='display:table-cell'>Filler Text</div></div>",
             "<span><div style='display:inline-table'><div style='display:table-cell'>Filler Text</div></div></span>",
         })
        EXPECT_EQ(differing(draw(body), block), 0u) << body;
}

// A line's inline backgrounds cover the lines above where their padding reaches up: lines are
// drawn one after the other, each with its backgrounds, then its text. Drawn as passes over
// all the lines, the first line's text came out over the second line's background.
TEST(InlinePaint, ABackgroundReachingUpCoversTheLineAbove) {
    constexpr uint32_t kLime = 0xFF00FF00;
    LoadedPage page(
        "<body style='margin:0; font: 20px/20px serif'>MMMMMMMM<br>"
        "<span style='background: lime; padding-top: 20px'>MMMMMMMMMMMM</span>");
    GrafPort canvas{300, 60};
    StPortSaver saver;
    SetPort(&canvas);
    Rect update{0, 0, 60, 300};
    NodePainter::Draw(page.Root(), update);
    // Over the first line's text, across the span's width: lime only.
    int32_t lime = 0, other = 0;
    for (int32_t v = 6; v < 18; ++v)
        for (int32_t h = 2; h < 100; ++h) (canvas.GetPixel(h, v) == kLime ? lime : other) += 1;
    EXPECT_GT(lime, 0);
    EXPECT_EQ(other, 0);
}

}  // namespace
