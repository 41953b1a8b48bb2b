/*
 * Draws themed controls into a port of its own and compares the picture with a stored one, then
 * checks scroll bar geometry and the restoring of drawing state by number. The tests that draw
 * build a port, then a saver, and then select the port; locals are destroyed in reverse order, so
 * the saver goes while the port still exists. The scroll bar test needs no port: it changes one
 * track record step by step, and later checks depend on fields left by earlier steps.
 */
#include "platform/graphics/Theme.h"

#include <gtest/gtest.h>

#include "tests/platform/Rects.h"

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "tests/platform/GoldenImage.h"

namespace {

int gLabels = 0;
// Adds userData rather than one, so a total of 1 shows both that the callback ran once and that
// the caller's value reached it.
void CountLabel(const Rect*, ThemeButtonKind, const ThemeButtonDrawInfo*, UInt32 userData, SInt16, bool) {
    gLabels += int(userData);
}

}  // namespace

TEST(Theme, ControlsMatchTheGoldenImage) {
    gLabels = 0;  // the count must not carry over from an earlier run of this test (--gtest_repeat)
    GrafPort port(220, 120);
    StPortSaver saver;
    SetPort(&port);
    ThemeButtonDrawInfo info;
    const Rect push = R(10, 10, 90, 30);
    info.adornment = kThemeAdornmentDefault;
    EXPECT_EQ(DrawThemeButton(&push, kThemePushButton, &info, nullptr, nullptr, &CountLabel, 1), noErr);
    info.adornment = kThemeAdornmentNone;
    info.value = kThemeButtonOn;
    const Rect check = R(100, 10, 114, 24);
    DrawThemeButton(&check, kThemeCheckBox, &info, nullptr, nullptr, nullptr, 0);
    const Rect radio = R(120, 10, 134, 24);
    DrawThemeButton(&radio, kThemeRadioButton, &info, nullptr, nullptr, nullptr, 0);
    info.value = kThemeButtonMixed;
    const Rect mixed = R(140, 10, 154, 24);
    DrawThemeButton(&mixed, kThemeCheckBox, &info, nullptr, nullptr, nullptr, 0);
    // A fresh record drops the mixed value, which the popup would otherwise inherit.
    info = ThemeButtonDrawInfo{};
    info.adornment = kThemeAdornmentFocus;
    const Rect popup = R(10, 45, 110, 65);
    DrawThemeButton(&popup, kThemePopupButton, &info, nullptr, nullptr, nullptr, 0);
    const Rect edit = R(125, 45, 205, 65);
    DrawThemeEditTextFrame(&edit, kThemeStateActive);
    const Rect group = R(5, 75, 120, 115);
    DrawThemePrimaryGroup(&group, kThemeStateActive);
    ThemeTrackDrawInfo bar;
    bar.bounds = R(130, 95, 215, 110);
    bar.horizontal = true;
    bar.max = 100;
    bar.value = 50;
    bar.viewSize = 50;
    DrawThemeTrack(&bar);
    EXPECT_EQ(gLabels, 1);  // the label callback ran once
    EXPECT_TRUE(MatchesGolden(port, "theme"));
}

TEST(Theme, ScrollBarHitTestsMatchTheDrawnParts) {
    ThemeTrackDrawInfo bar;
    bar.bounds = R(0, 0, 15, 215);  // vertical: arrows of 15, a track of 185
    bar.max = 1000;
    bar.value = 0;
    bar.viewSize = 100;
    const Rect thumb = GetThemeTrackThumbBounds(&bar);
    EXPECT_EQ(thumb.top, 15);                 // at the top for value 0
    EXPECT_EQ(thumb.bottom - thumb.top, 16);  // 185 * 100 / 1100 is under the minimum of 16
    struct {
        // Points are written vertical first: {20, 7} lies 20 down, inside the thumb at 15 to 31,
        // while {5, 30} lies to the right of a bar 15 wide.
        Point where;
        ControlPartCode part;
    } cases[] = {
        {{5, 7}, kControlUpButtonPart},   {{210, 7}, kControlDownButtonPart}, {{20, 7}, kControlIndicatorPart},
        {{100, 7}, kControlPageDownPart}, {{5, 30}, kControlNoPart},  // outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where.v);
        EXPECT_EQ(HitTestThemeTrack(&bar, c.where), c.part);
    }
    // At the maximum the thumb fills 184 to 200, so the point at 100 is now above it and pages up
    // instead of down.
    bar.value = 1000;
    EXPECT_EQ(HitTestThemeTrack(&bar, Point{100, 7}), kControlPageUpPart);
    EXPECT_EQ(GetThemeTrackThumbBounds(&bar).bottom, 200);  // at the bottom for the maximum
    // Dragging the thumb the whole free length moves the value over the whole range.
    bar.value = 0;
    // The track's 185 less the thumb's 16 leaves 169 to travel, worth the whole 1000; the drag of
    // -50 is held at 0.
    EXPECT_EQ(GetThemeTrackValueAfterDrag(&bar, 185 - 16), 1000);
    EXPECT_EQ(GetThemeTrackValueAfterDrag(&bar, -50), 0);
    bar.enableState = kThemeTrackDisabled;
    EXPECT_EQ(HitTestThemeTrack(&bar, Point{5, 7}), kControlNoPart);
    bar.enableState = kThemeTrackActive;
    bar.max = 0;  // nothing to scroll: arrows only, and a drag moves nothing (no scale)
    EXPECT_EQ(HitTestThemeTrack(&bar, Point{100, 7}), kControlNoPart);
    EXPECT_EQ(GetThemeTrackValueAfterDrag(&bar, 40), 0);
    bar.max = 1000;
    // Rect lists top, left, bottom, right, so this bar is 40 high: two arrows of 15 leave 10, less
    // than the thumb's 16.
    bar.bounds = Rect{0, 0, 40, 15};  // too short for the thumb to travel
    EXPECT_EQ(GetThemeTrackValueAfterDrag(&bar, 40), bar.value);
}

TEST(Theme, DrawingStateComesBack) {
    GrafPort port(10, 10);
    StPortSaver saver;
    SetPort(&port);
    PenSize(3, 3);
    ThemeDrawingState state = nullptr;
    ASSERT_EQ(GetThemeDrawingState(&state), noErr);
    SetThemePen(kThemeBrushFocusHighlight, 32, true);
    // PenNormal makes the pen 1 by 1, so finding 3 by 3 afterwards proves that the saved state
    // came back.
    PenNormal();
    ASSERT_EQ(SetThemeDrawingState(state, true), noErr);
    EXPECT_EQ(port.pen.pnSize, (Point{3, 3}));
    EXPECT_EQ(port.rgbFgColor, (RGBColor{0, 0, 0}));
    // A Pascal string: name[0] holds the length, at most 255, and the text starts at name[1],
    // hence 256 bytes.
    unsigned char name[256];
    SInt16 size = 0;
    UInt8 style = 0;
    ASSERT_EQ(GetThemeFont(kThemeSmallEmphasizedSystemFont, 0, name, &size, &style), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "DejaVu Sans");
    EXPECT_EQ(size, 11);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(GetThemeFont(99, 0, name, &size, &style), paramErr);
}
