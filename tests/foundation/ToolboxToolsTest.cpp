/*
 * Checks helpers that stand between the program and its platform: version text, language codes,
 * key events, mouse presses and presentation switches. Inputs are made by hand where possible;
 * mouse presses run on a virtual clock that moves as samples are taken, so no real time passes.
 * The switches and the presentation handler are shared by the whole program, so the test that
 * changes them puts the old state back before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ToolboxTools.h"
#include "platform/text/TextLayout.h"
#include "platform/display/Display.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Version.h"

TEST(ToolboxTools, VersionTextFollowsTheProgramsVersion) {
    // The 99s make an output that GetVersion leaves unwritten show up as a mismatch with the
    // version text.
    unsigned char major = 99, minor = 99, bugFix = 99;
    GetVersion(major, minor, bugFix);
    const std::string expected = std::to_string(major) + "." + std::to_string(minor);
    EXPECT_TRUE(std::string(GetTolmVersionText()).starts_with(expected));
    Str255 text;
    GetVersionNumber(text, false);
    EXPECT_EQ(PStringView(text), expected);
    GetVersionNumber(text, true);
    // A bug-fix number of zero is left out even when asked for: 1.2.0 would read "1.2", and 1.2.3
    // would read "1.2.3".
    EXPECT_EQ(PStringView(text), bugFix != 0 ? expected + "." + std::to_string(bugFix) : expected);
}

TEST(ToolboxTools, LanguageCodesByRegion) {
    EXPECT_STREQ(LanguageCodeForRegion(3), "de");
    EXPECT_STREQ(LanguageCodeForRegion(14), "ja");
    EXPECT_STREQ(LanguageCodeForRegion(53), "tw");
    // Regions without an entry of their own, such as 0, fall back to English.
    EXPECT_STREQ(LanguageCodeForRegion(0), "en");
    EXPECT_STREQ(LanguageCodeForRegion(2), "en");
    // Filled with x so that a missing terminator is noticed; the buffer holds two letters and the
    // zero.
    char code[3] = {'x', 'x', 'x'};
    GetApplLanguage(code);
    EXPECT_STREQ(code, "en");  // the program's texts are English
}

TEST(ToolboxTools, ScriptKeyCodes) {
    struct Case {
        unsigned char character;
        UInt16 keyCode;
    };
    // Both cases of a letter share the upper-case code, control characters are translated one by
    // one, and characters without a key code, such as ! and 200, give 0.
    const Case cases[] = {{'q', 81}, {'Q', 81}, {'7', '7'}, {' ', 32}, {'=', '='}, {'!', 0}, {1, 36},
                          {3, 13},   {4, 35},   {5, 6},     {11, 33},  {12, 34},   {28, 37}, {29, 39},
                          {30, 38},  {31, 40},  {127, 46},  {8, 8},    {27, 27},   {200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        EventRecord event;
        event.what = keyDown;
        event.message = (uintptr_t(0x2A) << 8) | c.character;  // a key code that must not leak through
        EXPECT_EQ(EventToKeyCode(event), c.keyCode);
        EXPECT_EQ(EventToCharCode(event), c.character);
        EXPECT_EQ(GetCharCode(event), c.character);
    }
}

TEST(ToolboxTools, MousePressesAreClicksDragsOrHolds) {
    VirtualClock clock;
    StPlatformClock use(clock);
    // Each sample is one tick later; the path gives the pointer and button at each.
    auto run = [&](std::vector<MouseSample> path, UInt32 holdTicks) {
        size_t at = 0;
        return ClassifyMousePress({100, 100}, holdTicks, [&] {
            // Time moves before the sample is handed out; without this the hold delay could not
            // run out.
            clock.AdvanceTicks(1);
            const MouseSample sample = path[std::min(at, path.size() - 1)];
            ++at;
            return sample;
        });
    };
    const Point still{100, 100};
    const Point twoAway{102, 98};
    const Point threeAway{100, 103};
    // The distance counts for each axis: 2 across and 2 up is still at rest, while 3 on one axis
    // is a drag.
    EXPECT_EQ(run({{twoAway, true}}, 48), -1);                   // held past the delay, within 2 pixels
    EXPECT_EQ(run({{still, true}, {threeAway, true}}, 48), 1);   // moved 3 pixels: a drag
    EXPECT_EQ(run({{still, true}, {still, false}}, 48), 0);      // released in time: a click
    EXPECT_EQ(run({{still, true}, {threeAway, false}}, 48), 1);  // moved, even while released
    // A clock that stands still cannot make the watch endless.
    VirtualClock frozen;
    StPlatformClock stop(frozen);
    // With the button down, the pointer still and the time fixed, no sample can end the watch, so
    // it has to give up by itself and report a hold.
    EXPECT_EQ(ClassifyMousePress({0, 0}, 6, [] { return MouseSample{{0, 0}, true}; }), -1);
}

TEST(ToolboxTools, FrameworkSwitches) {
    EXPECT_TRUE(XFrameworks::JavaAvailable());
    EXPECT_TRUE(XFrameworks::DockMenuAvailable());
    const bool smoothing = IsTextSmoothing();
    const unsigned char before = XFrameworks::QDAntiAliasing(1);
    EXPECT_TRUE(IsTextSmoothing());
    // The call returns the setting it replaces, here the 1 set just before, which is what makes
    // restoring possible.
    EXPECT_EQ(XFrameworks::QDAntiAliasing(0), 1);
    EXPECT_FALSE(XFrameworks::IsAntiAliasing());
    EXPECT_FALSE(IsTextSmoothing());  // the text layer draws whole pixels from now on
    XFrameworks::QDAntiAliasing(before);
    // Text smoothing was changed along with the switch, so it is restored separately to the value
    // saved at the start.
    SetTextSmoothing(smoothing);

    // Being static, the vector can be used in the handler without a capture.
    static std::vector<bool> calls;
    XFrameworks::SetPresentationHandler([](bool inKiosk) { calls.push_back(inKiosk); });
    XFrameworks::EnterKiosk();
    EXPECT_TRUE(XFrameworks::IsInKioskPresentation());
    XFrameworks::LeaveKiosk();
    EXPECT_FALSE(XFrameworks::IsInKioskPresentation());
    // Unhooks the handler so that later tests do not add to the vector.
    XFrameworks::SetPresentationHandler(nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(ToolboxTools, LocalMouseWithoutAPaneIsTheDisplaysPointer) {
    // The starting point of -5, -5 shows whether the position is really written when there is no
    // pane.
    Point where{-5, -5};
    const bool down = LocalMouseStillDown(nullptr, where);
    EXPECT_EQ(where, GetDisplay().MouseLocation());
    EXPECT_EQ(down, GetDisplay().MouseButtonDown());
}
