// Help tags drawn over the window under their rectangle: placed beside it and kept inside
// the window, wrapped when long, drawn again whenever the window redraws under them, and
// gone (the window's own pixels back) when taken down.

#include "platform/views/UHelpTag.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/display/HeadlessDisplay.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"
#include "platform/views/UTextDrawing.h"
#include "tests/platform/Rects.h"

namespace {

// Gives each test an 800 x 600 headless display running on a virtual clock. The tag is reached
// through static calls, not through the fixture, so TearDown has to hide it or it could carry over
// into the next test.
class HelpTagDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto display =
            std::make_unique<HeadlessDisplay>(std::vector<ScreenInfo>{{R(0, 0, 800, 600), R(0, 0, 800, 600)}});
        // Done before the display is moved into SetDisplay, which leaves this pointer empty.
        display->AttachClock(&mClock);
        SetDisplay(std::move(display));
    }
    void TearDown() override {
        // Hidden first, while there is still a display.
        UHelpTag::Hide();
        SetDisplay(nullptr);
    }
    VirtualClock mClock;
    // Declared after mClock because it refers to it: it is built second and destroyed first.
    StPlatformClock mClockScope{mClock};
};

// Differs from white only in the lowest (blue) byte, 0xE1 against 0xFF, so the tests compare whole
// pixels.
constexpr uint32_t kTagPaper = 0xFFFFFFE1u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

TEST(HelpTagPlace, BesideTheRectangleAndInsideTheWindow) {
    const Rect window = R(0, 0, 400, 300);
    struct Case {
        const char* what;
        Rect hot;
        SInt16 side;
        Rect expected;
    };
    // Rectangles are left, top, right, bottom, and the tag keeps a gap of 2. Below, a hot bottom
    // of 60 gives a top of 62. With the hot rectangle at 270 to 290, a tag 20 high would end at
    // 312, past 300, so it goes above: 270 - 2 - 20 = 248. On the other side near the edge, 390 +
    // 2 + 100 passes 400, so left becomes 330 - 2 - 100 = 228.
    const Case cases[] = {
        {"below, left edges aligned", R(50, 40, 90, 60), 0, R(50, 62, 150, 82)},
        {"above when below has no room", R(50, 270, 90, 290), 0, R(50, 248, 150, 268)},
        {"pushed in from the right edge", R(350, 40, 390, 60), 0, R(300, 62, 400, 82)},
        {"the other side: to the right", R(50, 40, 90, 60), UHelpTag::kOtherSide, R(92, 40, 192, 60)},
        {"the other side at the edge: to the left", R(330, 40, 390, 60), UHelpTag::kOtherSide, R(228, 40, 328, 60)},
        {"larger than the window: its top left corner", R(10, 10, 20, 20), 0, R(0, 0, 500, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tag's size is taken from the expected rectangle, so a case states it only once;
        // checking right and bottom below shows that placing never shrinks the tag.
        const SInt32 width = c.expected.right - c.expected.left, height = c.expected.bottom - c.expected.top;
        const Rect got = UHelpTag::PlaceTag(width, height, c.hot, c.side, window);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

TEST_F(HelpTagDrawingTest, LongTextsWrapAndOverlongWordsAreCut) {
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    const std::vector<std::u16string> lines = UHelpTag::WrapText(
        "Opens the page you started from, the home page of the settings, in this tab; with Shift in a new "
        "window\nSecond paragraph " +
        std::string(200, 'x'));
    ASSERT_GE(lines.size(), 4u);
    for (const std::u16string& line : lines) EXPECT_LE(UTextDrawing::MeasureText(line, style), UHelpTag::kMaxTextWidth);
    // The exact match also shows that the overlong word begins a line of its own instead of
    // filling up this one.
    EXPECT_EQ(lines[lines.size() - 2], u"Second paragraph") << "a new line starts a new paragraph";
    EXPECT_EQ(lines.back().back(), u'\u2026');
    EXPECT_EQ(UHelpTag::WrapText("short"), std::vector<std::u16string>{u"short"});
}

TEST_F(HelpTagDrawingTest, DrawnOverTheWindowAndTakenDownAgain) {
    auto* window = new LWindow(R(100, 100, 500, 400), "Tags");
    window->Show();
    window->UpdatePort();
    GrafPort* port = window->GetWindowPort();
    // A rectangle in the window, in global coordinates: the tag goes under it.
    UHelpTag::Show("Reload", R(150, 150, 190, 170), 0);
    Rect frame;
    ASSERT_TRUE(UHelpTag::GetFrame(*window, frame));
    // The window starts at (100, 100), so the rectangle is 50, 50, 90, 70 in its port: left edges
    // align and the top is 70 + 2.
    EXPECT_EQ(frame.left, 50);
    EXPECT_EQ(frame.top, 72);
    window->UpdatePort();
    EXPECT_EQ(port->GetPixel(frame.left + 2, frame.bottom - 2), kTagPaper);
    EXPECT_NE(port->GetPixel(frame.left, frame.top), kWhite) << "the border";
    bool inked = false;  // the text
    for (SInt32 h = frame.left + 2; h < frame.right - 2; ++h)
        for (SInt32 v = frame.top + 2; v < frame.bottom - 2; ++v) inked = inked || (port->GetPixel(h, v) & 0xFF) < 0x80;
    EXPECT_TRUE(inked);

    // The window redrawing under the tag draws the tag again on top.
    window->InvalPortRect(R(0, 0, 400, 300));
    window->UpdatePort();
    EXPECT_EQ(port->GetPixel(frame.left + 2, frame.bottom - 2), kTagPaper);

    UHelpTag::Hide();
    EXPECT_FALSE(UHelpTag::GetFrame(*window, frame));
    window->UpdatePort();
    EXPECT_EQ(port->GetPixel(frame.left + 2, frame.bottom - 2), kWhite);
    EXPECT_EQ(port->GetPixel(frame.left, frame.top), kWhite);

    // Over no window, a tag is kept but drawn nowhere.
    UHelpTag::Show("Nowhere", R(600, 500, 620, 520), 0);
    // The rectangle starts at (600, 500), beyond the window's right edge of 500 and bottom of 400.
    EXPECT_TRUE(UHelpTag::IsShowing());
    EXPECT_FALSE(UHelpTag::GetFrame(*window, frame));
    delete window;
}
