#include "platform/graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "tests/platform/Rects.h"

#include "platform/display/HeadlessDisplay.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/Picture.h"
#include "tests/platform/GoldenImage.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

const RGBColor kGreen{0, 0x8000, 0};
const RGBColor kBlackColor{0, 0, 0};

// A window of the headless display as the port to draw in, as the page will be drawn.
class HeadlessWindow {
public:
    HeadlessWindow(int32_t width, int32_t height) {
        mWindow = mDisplay.CreateWindow(R(0, 0, width, height), "test");
        SetPort(mDisplay.WindowPort(mWindow));
        PenNormal();
    }
    ~HeadlessWindow() { SetPort(nullptr); }
    GrafPort& Port() { return *mDisplay.WindowPort(mWindow); }

private:
    HeadlessDisplay mDisplay;
    uint32_t mWindow;
};

}  // namespace

TEST(QuickDraw, PenLinesCoverThePixelsBelowAndRightOfThePath) {
    HeadlessWindow w(20, 20);
    MoveTo(2, 3);
    LineTo(8, 3);  // a horizontal 1-pixel line: pixels 2..8 of row 3
    for (int32_t h = 0; h < 20; ++h) EXPECT_EQ(w.Port().GetPixel(h, 3), h >= 2 && h <= 8 ? kBlack : kWhite) << h;
    EXPECT_EQ(w.Port().GetPixel(5, 4), kWhite);
    PenSize(3, 2);
    MoveTo(10, 10);
    LineTo(10, 12);  // a vertical line with a 3 x 2 pen covers columns 10..12, rows 10..13
    EXPECT_EQ(w.Port().GetPixel(12, 13), kBlack);
    EXPECT_EQ(w.Port().GetPixel(13, 13), kWhite);
    EXPECT_EQ(w.Port().GetPixel(12, 14), kWhite);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen, (Point{12, 10}));
}

TEST(QuickDraw, XorDrawnTwiceRestoresThePixels) {
    HeadlessWindow w(40, 40);
    RGBForeColor(&kRed);
    const Rect box = R(5, 5, 30, 30);
    PaintRect(&box);
    const auto before = w.Port().CopyPixels();
    PenMode(patXor);
    PenSize(4, 4);
    const Rect oval = R(0, 10, 40, 25);
    FrameOval(&oval);
    EXPECT_NE(w.Port().CopyPixels(), before);
    EXPECT_EQ(w.Port().GetPixel(20, 10), 0xFF00FFFFu);  // red under the pen inverts to cyan
    FrameOval(&oval);
    EXPECT_EQ(w.Port().CopyPixels(), before);
}

TEST(QuickDraw, DrawingStaysInsideTheClipRegion) {
    HeadlessWindow w(30, 30);
    RgnHandle clip = NewRgn();
    *clip = Region::FromOval(R(0, 0, 30, 30));
    {
        StClipRgnState saved(clip);
        const Rect all = R(0, 0, 30, 30);
        PaintRect(&all);
    }
    EXPECT_EQ(w.Port().GetPixel(0, 0), kWhite);    // outside the oval
    EXPECT_EQ(w.Port().GetPixel(15, 15), kBlack);  // inside
    // The saved clip came back: the corner can be painted now.
    const Rect corner = R(0, 0, 2, 2);
    PaintRect(&corner);
    EXPECT_EQ(w.Port().GetPixel(0, 0), kBlack);
    DisposeRgn(clip);
}

TEST(QuickDraw, OriginMovesLocalCoordinatesNotPixels) {
    HeadlessWindow w(20, 20);
    SetOrigin(100, 200);
    const Rect r = R(100, 200, 102, 202);  // the surface's top-left corner
    PaintRect(&r);
    EXPECT_EQ(w.Port().GetPixel(0, 0), kBlack);
    EXPECT_EQ(w.Port().GetPixel(2, 2), kWhite);
    Point p{205, 110};
    LocalToGlobal(&p);
    EXPECT_EQ(p, (Point{5, 10}));
}

TEST(QuickDraw, ScrollRectMovesPixelsAndReportsTheUncoveredStrip) {
    HeadlessWindow w(20, 20);
    const Rect dot = R(5, 5, 6, 6);
    PaintRect(&dot);
    RgnHandle update = NewRgn();
    const Rect all = R(0, 0, 20, 20);
    ScrollRect(&all, 3, -2, update);
    EXPECT_EQ(w.Port().GetPixel(8, 3), kBlack);
    EXPECT_EQ(w.Port().GetPixel(5, 5), kWhite);
    // Uncovered: the left 3 columns and the bottom 2 rows.
    RgnHandle expected = NewRgn();
    *expected = Union(Region(R(0, 0, 3, 20)), Region(R(0, 18, 20, 20)));
    EXPECT_TRUE(EqualRgn(update, expected));
    DisposeRgn(update);
    DisposeRgn(expected);
}

TEST(QuickDraw, ShapesMatchTheGoldenImage) {
    HeadlessWindow w(160, 120);
    RGBForeColor(&kBlue);
    Rect r = R(10, 10, 60, 50);
    PaintRect(&r);
    RGBForeColor(&kBlackColor);
    PenSize(2, 2);
    r = R(70, 10, 150, 50);
    FrameRoundRect(&r, 20, 16);
    RGBForeColor(&kRed);
    r = R(10, 60, 70, 110);
    PaintOval(&r);
    RGBForeColor(&kBlackColor);
    PenNormal();
    r = R(80, 60, 150, 110);
    FrameOval(&r);
    MoveTo(80, 60);
    LineTo(150, 110);
    const Point tri[] = {{62, 115}, {112, 130}, {112, 100}, {62, 115}};
    RGBForeColor(&kGreen);
    PaintPoly(tri);
    r = R(0, 0, 160, 120);
    PenPat(&kGrayPattern);
    PenSize(1, 1);
    RGBForeColor(&kBlackColor);
    FrameRect(&r);
    EXPECT_TRUE(MatchesGolden(w.Port(), "shapes"));
}

TEST(QuickDraw, RegionsXorAndClippingMatchTheGoldenImage) {
    HeadlessWindow w(120, 80);
    RgnHandle a = NewRgn(), b = NewRgn(), both = NewRgn();
    *a = Region::FromOval(R(10, 10, 70, 70));
    *b = Union(Region(R(40, 20, 110, 40)), Region(R(60, 40, 80, 75)));
    XorRgn(a, b, both);
    RGBForeColor(&kBlue);
    PaintRgn(both);
    // Clipped to a band, a black frame around the union; then a XOR stripe across it all.
    UnionRgn(a, b, both);
    const Rect band = R(0, 15, 120, 65);
    ClipRect(&band);
    RGBForeColor(&kBlackColor);
    PenSize(2, 2);
    FrameRgn(both);
    const Rect open = R(-1000, -1000, 1000, 1000);
    ClipRect(&open);
    PenNormal();
    PenMode(patXor);
    const Rect stripe = R(0, 45, 120, 55);
    PaintRect(&stripe);
    EXPECT_TRUE(MatchesGolden(w.Port(), "regions"));
    DisposeRgn(a);
    DisposeRgn(b);
    DisposeRgn(both);
}

TEST(QuickDraw, OpenRgnGathersFramedOutlines) {
    HeadlessWindow w(40, 40);
    OpenRgn();
    const Rect outer = R(0, 0, 30, 30), inner = R(10, 10, 20, 20);
    FrameRect(&outer);
    FrameRect(&inner);  // overlapping outlines cancel: a square with a hole
    RgnHandle rgn = NewRgn();
    CloseRgn(rgn);
    EXPECT_TRUE(PtInRgn(Point{5, 5}, rgn));
    EXPECT_FALSE(PtInRgn(Point{15, 15}, rgn));
    // Nothing was drawn while gathering.
    EXPECT_EQ(w.Port().GetPixel(0, 0), kWhite);
    DisposeRgn(rgn);
}

TEST(GWorld, OffscreenCopiesMatchTheGoldenImage) {
    HeadlessWindow w(140, 70);
    GrafPtr window = GetPort();
    GWorldPtr off = nullptr;
    const Rect bounds = R(0, 0, 20, 20);
    ASSERT_EQ(NewGWorld(&off, 32, &bounds), noErr);
    SetGWorld(off);
    RGBForeColor(&kRed);
    const Rect half = R(0, 0, 10, 20);
    PaintRect(&half);  // red left half, white right half
    RGBForeColor(&kBlackColor);
    const Rect dot = R(12, 8, 16, 12);
    PaintOval(&dot);
    SetGWorld(window);
    RGBForeColor(&kBlue);
    const Rect back = R(0, 35, 140, 70);
    PaintRect(&back);
    Rect dst = R(5, 5, 25, 25);
    CopyBits(off, window, &bounds, &dst, srcCopy, nullptr);  // as is
    dst = R(30, 5, 70, 45);
    CopyBits(off, window, &bounds, &dst, srcCopy, nullptr);  // scaled twice
    dst = R(80, 40, 100, 60);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    CopyBits(off, window, &bounds, &dst, transparent, nullptr);  // white lets the blue through
    dst = R(110, 40, 130, 60);
    RgnHandle mask = NewRgn();
    *mask = Region::FromOval(dst);
    CopyBits(off, window, &bounds, &dst, srcCopy, mask);  // cut to an oval
    EXPECT_EQ(w.Port().GetPixel(95, 45), 0xFF0000FFu);    // blue shows through the white half
    EXPECT_EQ(w.Port().GetPixel(85, 50), 0xFFFF0000u);
    EXPECT_TRUE(MatchesGolden(w.Port(), "offscreen"));
    DisposeRgn(mask);
    DisposeGWorld(off);
}

TEST(GWorld, RefusesEmptyAndAbsurdBounds) {
    GWorldPtr off = reinterpret_cast<GWorldPtr>(1);
    const Rect empty = R(10, 10, 10, 20);
    EXPECT_EQ(NewGWorld(&off, 32, &empty), paramErr);
    EXPECT_EQ(off, nullptr);
    const Rect huge = R(0, 0, 1 << 20, 1 << 20);
    EXPECT_EQ(NewGWorld(&off, 32, &huge), paramErr);
}

// A side past 32,767 pixels is more than a surface holds: ports refuse it plainly (an
// exception, or an error code from NewGWorld) and windows stop at the largest port.
TEST(GWorld, SizesASurfaceCannotHoldAreRefusedNotCrashed) {
    EXPECT_TRUE(GrafPort::CanHold(32767, 1));
    EXPECT_FALSE(GrafPort::CanHold(32768, 1));
    EXPECT_FALSE(GrafPort::CanHold(1, 32768));
    EXPECT_FALSE(GrafPort::CanHold(20000, 20000));  // past the pixel cap
    EXPECT_THROW(GrafPort(1, 32768), std::bad_alloc);
    GWorldPtr off = reinterpret_cast<GWorldPtr>(1);
    const Rect tall = R(0, 0, 1, 32768);
    EXPECT_EQ(NewGWorld(&off, 32, &tall), memFullErr);
    EXPECT_EQ(off, nullptr);

    GrafPort port(2, 2);
    port.Resize(40000, 3);
    EXPECT_EQ(port.Width(), 32767);
    EXPECT_EQ(port.Height(), 3);
    HeadlessDisplay display;
    const uint32_t window = display.CreateWindow(R(0, 0, 40000, 10), "wide");
    EXPECT_EQ(display.WindowPort(window)->Width(), 32767);
}

// A copy scaled into a box far larger than the port (a picture of 40,000 pixels laid out at full
// size) scales only the part that shows.
TEST(GWorld, CopiesIntoBoxesLargerThanAnySurface) {
    GrafPort source(1, 2);
    source.SetPixelsFromARGB(std::vector<uint8_t>{255, 255, 0, 0, 255, 0, 0, 255}.data(), 4, 1, 2);  // red over blue
    GrafPort destination(10, 10);
    const Rect from = R(0, 0, 1, 2);
    const Rect box = R(0, 0, 10, 40000);  // red covers the first 20,000 rows
    CopyBits(&source, &destination, &from, &box, srcCopy, nullptr);
    EXPECT_EQ(destination.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(destination.GetPixel(9, 9), 0xFFFF0000u);
    const Rect shifted = R(0, -39990, 10, 10);  // the port shows the box's last ten rows: blue
    CopyBits(&source, &destination, &from, &shifted, srcCopy, nullptr);
    EXPECT_EQ(destination.GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(destination.GetPixel(9, 9), 0xFF0000FFu);
}

TEST(GWorld, CopyModesCombinePixelsAsDocumented) {
    GWorldPtr src = nullptr, dst = nullptr, mask = nullptr;
    const Rect b = R(0, 0, 2, 1);
    ASSERT_EQ(NewGWorld(&src, 32, &b), noErr);
    ASSERT_EQ(NewGWorld(&dst, 32, &b), noErr);
    ASSERT_EQ(NewGWorld(&mask, 32, &b), noErr);
    StPortSaver saver;
    SetPort(src);
    const Rect left = R(0, 0, 1, 1);
    PaintRect(&left);  // source: black, white
    SetPort(dst);
    RGBForeColor(&kRed);
    const Rect all = R(0, 0, 2, 1);
    PaintRect(&all);  // destination: red, red
    CopyBits(src, dst, &b, &b, srcXor, nullptr);
    EXPECT_EQ(dst->GetPixel(0, 0), 0xFF00FFFFu);  // red inverted under black
    EXPECT_EQ(dst->GetPixel(1, 0), 0xFFFF0000u);  // untouched under white
    CopyBits(src, dst, &b, &b, srcXor, nullptr);
    EXPECT_EQ(dst->GetPixel(0, 0), 0xFFFF0000u);
    CopyBits(src, dst, &b, &b, srcOr, nullptr);
    EXPECT_EQ(dst->GetPixel(0, 0), kBlack);
    EXPECT_EQ(dst->GetPixel(1, 0), 0xFFFF0000u);
    // A grey mask mixes half and half.
    SetPort(mask);
    const RGBColor grey{0x8080, 0x8080, 0x8080};
    RGBForeColor(&grey);
    PaintRect(&all);
    SetPort(dst);
    PaintRect(&all);  // red again
    CopyDeepMask(src, mask, dst, &b, &b, &b, srcCopy, nullptr);
    EXPECT_NEAR(double((dst->GetPixel(0, 0) >> 16) & 0xFF), 128, 2);
    DisposeGWorld(src);
    DisposeGWorld(dst);
    DisposeGWorld(mask);
}

TEST(Picture, ReplaysRecordedDrawingMovedAndScaled) {
    HeadlessWindow w(100, 50);
    const Rect frame = R(0, 0, 20, 20);
    PicHandle pic = OpenPicture(&frame);
    ASSERT_NE(pic, nullptr);
    RGBForeColor(&kRed);
    const Rect box = R(0, 0, 10, 10);
    PaintRect(&box);
    RGBForeColor(&kBlackColor);
    MoveTo(0, 19);
    LineTo(19, 19);
    ClosePicture();
    EXPECT_EQ(w.Port().GetPixel(5, 5), kWhite);  // recording draws nothing
    EXPECT_EQ(pic->OpCount(), 2u);
    Rect dst = R(30, 10, 50, 30);
    DrawPicture(pic, &dst);
    EXPECT_EQ(w.Port().GetPixel(35, 15), 0xFFFF0000u);
    EXPECT_EQ(w.Port().GetPixel(45, 15), kWhite);
    EXPECT_EQ(w.Port().GetPixel(40, 29), kBlack);
    dst = R(60, 0, 100, 40);  // twice the size
    DrawPicture(pic, &dst);
    EXPECT_EQ(w.Port().GetPixel(75, 15), 0xFFFF0000u);
    EXPECT_EQ(w.Port().GetPixel(90, 10), kWhite);  // untouched parts stay as they were
    KillPicture(pic);
}
