// Where a page opens: the decision between this window, a new tab and a new window; the lone
// tab that may be reused; a script's features string and where its window goes; the toolbar
// settings put back after a script window; and the name a page is saved under.

#include "browser/window/WindowOpening.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/settings/Preferences.h"

namespace {

TEST(OpenDecision, FlagsSettingsAndKioskChooseThePlace) {
    using P = OpenPlace;
    struct Case {
        const char* name;
        bool newWin, asTab, inBack;
        TabSettings settings;
        bool kiosk;
        P place;
        bool back;
    };
    // In order, the three settings are tabs allowed, tabs in place of windows, and tabs opened
    // behind. The second swaps what Command and Command-Option ask for, and the third turns Shift
    // round for tabs.
    const TabSettings tabs{true, false, false}, instead{true, true, false}, noTabs{false, false, false},
        behind{true, false, true};
    // The three flags are newWin, asTab and inBack, and without newWin the page stays in this
    // window. With `behind`, a tab's inBack is inverted (true gives front, false gives behind),
    // while a window's inBack passes through as it is.
    const Case cases[] = {
        {"a plain click stays here", false, false, false, tabs, false, P::kThisWindow, false},
        {"Command opens a window", true, false, false, tabs, false, P::kNewWindow, false},
        {"Command-Option opens a tab", true, true, false, tabs, false, P::kNewTab, false},
        {"tabs instead of windows: Command opens a tab", true, false, false, instead, false, P::kNewTab, false},
        {"tabs instead of windows: Command-Option opens a window", true, true, false, instead, false, P::kNewWindow,
         false},
        {"without tabs Command-Option opens a window", true, true, false, noTabs, false, P::kNewWindow, false},
        {"a kiosk turns a new window into a tab", true, false, false, noTabs, true, P::kNewTab, false},
        {"a kiosk click stays here", false, false, false, tabs, true, P::kThisWindow, false},
        {"tabs behind: Shift brings a tab to the front", true, true, true, behind, false, P::kNewTab, false},
        {"tabs behind: a tab without Shift opens behind", true, true, false, behind, false, P::kNewTab, true},
        {"tabs behind does not touch a window's Shift", true, false, true, behind, false, P::kNewWindow, true},
        {"Shift alone for a window opens it behind", true, false, true, tabs, false, P::kNewWindow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenDecision d = DecideOpen(c.newWin, c.asTab, c.inBack, c.settings, c.kiosk);
        EXPECT_EQ(d.place, c.place);
        // A page that stays in this window has nothing to go behind, so inBack is left unchecked
        // there and the table's value is a filler.
        if (c.place != P::kThisWindow) {
            EXPECT_EQ(d.inBack, c.back);
        }
    }
}

// The arguments are the tab count, whether the tab is busy, and its address. A null or empty
// address counts as blank, but about:blank has to match whole: a fragment after it already makes
// the tab one to keep.
TEST(OpenDecision, OnlyALoneIdleBlankTabIsReused) {
    EXPECT_TRUE(IsReusableTab(1, false, nullptr));
    EXPECT_TRUE(IsReusableTab(1, false, ""));
    EXPECT_TRUE(IsReusableTab(1, false, "about:blank"));
    EXPECT_FALSE(IsReusableTab(2, false, "about:blank"));
    EXPECT_FALSE(IsReusableTab(1, true, "about:blank"));
    EXPECT_FALSE(IsReusableTab(1, false, "about:blank#x"));
    EXPECT_FALSE(IsReusableTab(1, false, "http://example.org/"));
}

// Rect runs top, left, bottom, right, so this screen is 1024 wide and 768 high.
const Rect kScreen{0, 0, 768, 1024};
// The navigation row with its location item (143), and the default one without it.
const unsigned char kRowWithLocation[] = {3, 0x80, 143, 0x81};
const unsigned char kRowWithout[] = {2, 0x80, 0x81};

TEST(ScriptFeatures, TheStringIsReadItemByItem) {
    struct Case {
        const char* features;
        // Values run width, height, outer width, outer height, left, top, scrollbars,
        // toolbarsApplied; -1 marks a measure the string did not give.
        ScriptWindowFeatures expected;
    };
    // An empty string leaves the scroll bars on, while a string with any item in it turns them off
    // unless it asks for them. Names match in any case and with spaces around them. A number is
    // read as far as its digits go, so 80px gives 80 and abc gives nothing, and a huge one stops
    // at 1000000. No smallest size is applied here: 50 stays 50 until SetJavaScriptWindowSize
    // raises it.
    const Case cases[] = {
        {"", {-1, -1, -1, -1, -1, -1, true, false}},
        {"width=50,height=50", {50, 50, -1, -1, -1, -1, false, false}},
        {" innerWidth = 70 , innerHeight=80px", {70, 80, -1, -1, -1, -1, false, false}},
        {"WIDTH=abc,left=10,screenY=20", {-1, -1, -1, -1, 10, 20, false, false}},
        {"outerWidth=600,outerHeight=400,scrollbars", {-1, -1, 600, 400, -1, -1, true, false}},
        {"scrollbars=no", {-1, -1, -1, -1, -1, -1, false, false}},
        {"scrollbars=1", {-1, -1, -1, -1, -1, -1, true, false}},
        {"fullscreen=yes", {-1, -1, 1024, 768, 0, 0, false, false}},
        {"width=99999999999999", {1000000, -1, -1, -1, -1, -1, false, false}},
        {"resizable,unknown=5,,", {-1, -1, -1, -1, -1, -1, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        ScriptToolbarSettings toolbars{1, 1, 0, 1, 1, 1};
        const ScriptToolbarSettings before = toolbars;
        const ScriptWindowFeatures f = SetJavaScriptToolbarSettings(c.features, false, toolbars, kScreen, kRowWithout);
        EXPECT_EQ(f.width, c.expected.width);
        EXPECT_EQ(f.height, c.expected.height);
        EXPECT_EQ(f.outerWidth, c.expected.outerWidth);
        EXPECT_EQ(f.outerHeight, c.expected.outerHeight);
        EXPECT_EQ(f.left, c.expected.left);
        EXPECT_EQ(f.top, c.expected.top);
        EXPECT_EQ(f.scrollbars, c.expected.scrollbars);
        EXPECT_FALSE(f.toolbarsApplied);
        EXPECT_EQ(toolbars, before);  // the page may not set toolbars
    }
}

TEST(ScriptFeatures, APageThatMaySetToolbarsTurnsOnOnlyThoseItNames) {
    struct Case {
        const char* features;
        const unsigned char* row;
        ScriptToolbarSettings expected;  // favourites, location, navigation, links, status, single tab
    };
    // Navigation counts differently from its neighbours: it becomes 3 when the toolbar is not
    // asked for and 0 when it is. In the last row location=yes therefore shows up as navigation 0,
    // with the location setting itself left at 0.
    const Case cases[] = {
        {"width=300", kRowWithout, {0, 0, 3, 0, 0, 0}},
        {"directories=yes,status=1,toolbar", kRowWithout, {1, 0, 0, 0, 1, 0}},
        {"toolbar=no,location=yes", kRowWithout, {0, 1, 3, 0, 0, 0}},
        // The location field lives in the navigation toolbar: that toolbar shows instead.
        {"toolbar=no,location=yes", kRowWithLocation, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        // Favourites, links, status and single tab start on, so a 0 afterwards proves they were
        // turned off. Location starts off, so the 1 in the third row can come only from the
        // string.
        ScriptToolbarSettings toolbars{1, 0, 0, 1, 1, 1};  // the location toolbar off
        const ScriptWindowFeatures f = SetJavaScriptToolbarSettings(c.features, true, toolbars, kScreen, c.row);
        EXPECT_TRUE(f.toolbarsApplied);
        EXPECT_EQ(toolbars, c.expected);
    }
}

TEST(ScriptFeatures, TheToolbarSettingsComeBackHoweverCreationEnds) {
    const ScriptToolbarSettings saved = ScriptToolbarSettings::Current();
    // The on/off settings are flipped from their current values, so a guard that missed one of
    // them would leave a visible difference.
    const ScriptToolbarSettings changed{UInt8(!saved.tbFavorites), UInt8(!saved.tbURL),    3,
                                        UInt8(!saved.tbLink),      UInt8(!saved.tbStatus), UInt8(!saved.showSingleTab)};
    try {
        // The guard has to stand before Apply, because what it brings back is the state from
        // before the change.
        StScriptWindowSettings guard;
        changed.Apply();
        // Without this check an Apply that did nothing would let the later comparisons pass
        // without the guard having restored anything.
        EXPECT_EQ(ScriptToolbarSettings::Current(), changed);
        // Unwinding destroys the guard before the handler is entered, so the settings are already
        // back when they are compared below.
        throw std::runtime_error("the window could not be made");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(ScriptToolbarSettings::Current(), saved);
    {
        StScriptWindowSettings guard;
        changed.Apply();
    }
    EXPECT_EQ(ScriptToolbarSettings::Current(), saved);
}

TEST(ScriptWindowSize, SizesAndPlacesFollowTheScreenAndTheWindowFrame) {
    // Content 600 x 400 at (100, 100); the frame adds 5 on the sides and bottom and 20 on top.
    ScriptWindowFrame plain{kScreen, Rect{100, 100, 500, 700}, Rect{100, 100, 500, 700}, 2, 22, 8};
    // Here the frame's outside measures 610 by 425, so an outer request of 600 by 400 leaves 600 -
    // 10 = 590 by 400 - 25 = 375 for the content. In `plain` both rectangles are the same and
    // nothing is lost.
    ScriptWindowFrame framed{kScreen, Rect{120, 105, 520, 705}, Rect{100, 100, 525, 710}, 2, 22, 8};
    struct Case {
        const char* name;
        const ScriptWindowFrame* frame;
        SInt32 width, height, outerWidth, outerHeight, left, top;
        ScriptWindowPlacement expected;
    };
    // Inner sizes grow by 16 across and 18 down, and the result is then raised to at least 100: 50
    // becomes 66 and ends at 100. Positions move 3 right and 25 down, plus the frame's own edges:
    // in `framed`, 10 gives 10 + 3 + 5 = 18 and 10 + 25 + 20 = 55. A margin of 3 stays free at the
    // screen's edges, so 2000 wide is cut to 1024 - 6 = 1018, and a top of 725 moves up to 768 - 3
    // - 118 = 647.
    const Case cases[] = {
        {"50 by 50 gives 100 by 100", &plain, 50, 50, -1, -1, -1, -1, {false, 0, 0, true, 100, 100}},
        {"the border and the bars are added", &plain, 300, 200, -1, -1, -1, -1, {false, 0, 0, true, 316, 218}},
        {"a left without a top keeps the frame's top, 3 and the menu bar lower",
         &plain,
         -1,
         -1,
         -1,
         -1,
         200,
         -1,
         {true, 203, 125, false, 0, 0}},
        {"outer sizes lose the frame", &framed, -1, -1, 600, 400, -1, -1, {false, 0, 0, true, 590, 375}},
        {"the frame's top edge is added to a position", &framed, -1, -1, -1, -1, 10, 10, {true, 18, 55, false, 0, 0}},
        {"too wide: cut to the screen and moved in", &plain, 2000, 100, -1, -1, 10, 10, {true, 3, 35, true, 1018, 118}},
        {"too far down: moved up", &plain, 100, 100, -1, -1, 10, 700, {true, 13, 647, true, 116, 118}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptWindowPlacement p =
            SetJavaScriptWindowSize(*c.frame, c.width, c.height, c.outerWidth, c.outerHeight, c.left, c.top);
        EXPECT_EQ(p.move, c.expected.move);
        // The position means something only when move is set, and the size only when resize is;
        // the zeros in the table's other rows are fillers and are not compared.
        if (p.move) {
            EXPECT_EQ(std::make_pair(p.left, p.top), std::make_pair(c.expected.left, c.expected.top));
        }
        EXPECT_EQ(p.resize, c.expected.resize);
        if (p.resize) {
            EXPECT_EQ(std::make_pair(p.width, p.height), std::make_pair(c.expected.width, c.expected.height));
        }
    }
}

TEST(SaveAsName, ThePageTitleBecomesOnePlainFileName) {
    struct Case {
        std::u16string title;
        const char* url;
        std::u16string expected;
    };
    // The limit is 250 UTF-16 units. The second title has 251, and a cut at 250 would keep half of
    // a surrogate pair, so the whole pair goes and 249 units remain.
    const std::u16string longTitle(300, u'x');
    std::u16string cutPair(249, u'y');
    cutPair += u"\U0001F600";  // its second half would be unit 251
    // Colon, slash and the null character turn into dashes, so a title cannot name another folder;
    // a bare dot or two dots become Unnamed. An empty title, or "ascii" in either case, gives way
    // to the last part of the address without its query and fragment, and to Unnamed if that part
    // is empty. The title with a null inside needs its explicit length 5, or the string would end
    // at "a/b".
    const Case cases[] = {
        {u"a:b", "http://example.org/", u"a-b"},
        {u"", "http://example.org/", u"Unnamed"},
        {u"ascii", "http://example.org/dir/notes.txt?x=1#top", u"notes.txt"},
        {u"ASCII", "http://example.org/", u"Unnamed"},
        {u"../etc/passwd", "http://example.org/", u"..-etc-passwd"},
        {u".", "http://example.org/", u"Unnamed"},
        {u"..", "http://example.org/", u"Unnamed"},
        {std::u16string(u"a/b\0c", 5), "http://example.org/", u"a-b-c"},
        {longTitle, "http://example.org/", std::u16string(250, u'x')},
        {cutPair, "http://example.org/", std::u16string(249, u'y')},
    };
    for (const Case& c : cases) {
        // The length stands in for the title, since a std::u16string cannot be streamed to a
        // narrow message.
        SCOPED_TRACE(testing::Message() << c.title.size() << " units, " << c.url);
        EXPECT_EQ(SaveAsFileName(c.title, c.url), c.expected);
    }
}

}  // namespace
