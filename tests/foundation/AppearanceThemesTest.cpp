/*
 * Checks that the theme wrappers draw and change nothing while sThemesSupported is false, that
 * they reach the theme once Init has turned support on, and that PlayThemeSound drops a sound too
 * close to the last one. The tests write the class's static members directly, so each calls Init
 * before it relies on support. Effects are read back from the port's pixels, its foreground colour
 * and a running count of sounds.
 */
#include "foundation/AppearanceThemes.h"

#include <gtest/gtest.h>

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Clock.h"

TEST(AppearanceThemes, WithSupportOffNothingIsDrawnOrChanged) {
    GrafPort port(40, 40);
    StPortSaver saver;
    SetPort(&port);
    AppearanceThemes::sThemesSupported = false;
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    EXPECT_FALSE(AppearanceThemes::SetThemeTextColor(kThemeTextColorBlack));
    RGBColor now;
    GetForeColor(&now);
    EXPECT_EQ(now, red);
    EXPECT_FALSE(AppearanceThemes::DrawThemeEditTextFrame(Rect{5, 5, 30, 30}, kThemeStateActive));
    // Pixel (4, 4) lies just outside the rectangle's corner at (5, 5). The theme paints its frame
    // there, outside the rectangle it is given.
    EXPECT_EQ(port.GetPixel(4, 4), 0xFFFFFFFFu);
    // With support on, the same calls reach the theme.
    AppearanceThemes::Init();
    ASSERT_TRUE(AppearanceThemes::sThemesSupported);
    EXPECT_TRUE(AppearanceThemes::SetThemeTextColor(kThemeTextColorBlack));
    GetForeColor(&now);
    EXPECT_EQ(now, (RGBColor{0, 0, 0}));
    EXPECT_TRUE(AppearanceThemes::DrawThemeEditTextFrame(Rect{5, 5, 30, 30}, kThemeStateActive));
    EXPECT_NE(port.GetPixel(4, 4), 0xFFFFFFFFu);
    EXPECT_FALSE(AppearanceThemes::SetThemeTextColor(9999));  // the theme refuses an unknown colour
}

TEST(AppearanceThemes, SoundsWithinFourTicksPlayOnce) {
    VirtualClock clock(5000);
    StPlatformClock installed(clock);
    AppearanceThemes::Init();
    // Clears the time left by an earlier sound, so that the first call here is not taken for a
    // repeat.
    AppearanceThemes::sLastTimeSound = 0;
    const UInt32 before = CountThemeSoundsPlayed();
    AppearanceThemes::PlayThemeSound(1);
    clock.AdvanceTicks(3);
    AppearanceThemes::PlayThemeSound(1);
    EXPECT_EQ(CountThemeSoundsPlayed(), before + 1);
    clock.AdvanceTicks(2);  // 5 ticks after the first: more than 4
    AppearanceThemes::PlayThemeSound(1);
    EXPECT_EQ(CountThemeSoundsPlayed(), before + 2);
    AppearanceThemes::sThemesSupported = false;
    clock.AdvanceTicks(100);
    AppearanceThemes::PlayThemeSound(1);
    EXPECT_EQ(CountThemeSoundsPlayed(), before + 2);
}
