// Scrolling areas on the headless display: which bars show and where, the messages that
// carry every change of position to the view, and clicks, holds and drags on the bars
// scripted through the display's events.

#include "document/layout/ScrollingArea.h"
#include "platform/framework/LListener.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LView.h"
#include "platform/views/ScrollbarControl.h"
#include "tests/support/HeadlessUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The view's side: takes every position, or keeps it within a limit, and notes when.
class ScrollListener : public LListener {
public:
    struct Heard {
        MessageT message;
        SInt32 position;
        UInt32 tick;
    };
    std::vector<Heard> heard;
    SInt32 limit = 1 << 30;
    SInt32 current = 0;
    void ListenToMessage(MessageT message, void* data) override {
        if (message < msg_ScrollVertical || message > msg_ScrollAskHorizontal) return;
        auto* m = static_cast<ScrollMessage*>(data);
        if (message == msg_ScrollAskVertical || message == msg_ScrollAskHorizontal) {
            m->position = current;
            return;
        }
        m->position = std::min(m->position, limit);
        current = m->position;
        heard.push_back({message, m->position, TickCount()});
    }
};

class ScrollingAreaTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mWindow = MakeWindow("");
        mView = new LView(1, Rect{0, 0, 300, 400}, mWindow);
    }
    // A press at a view point, the mouse moved meanwhile (to a point, that many ticks after
    // the press) and released that many ticks after it, where the last move left it; then the
    // area's click.
    struct Move {
        Point to;
        UInt32 after;
    };
    bool Press(ScrollingArea& area, Point local, UInt32 held, unsigned short modifiers = 0,
               const std::vector<Move>& moves = {}) {
        DisplayEvent down;
        down.kind = DisplayEventKind::MouseDown;
        down.window = mWindow->GetDisplayWindow();
        down.where = local;
        const UInt32 now = mDisplay->Ticks();
        mDisplay->PostEvent(down);
        DisplayEvent event = down;
        for (const Move& m : moves) {
            event.kind = DisplayEventKind::MouseMoved;
            event.where = m.to;
            mDisplay->PostEventAt(event, now + m.after);
        }
        event.kind = DisplayEventKind::MouseUp;
        mDisplay->PostEventAt(event, now + held);
        return area.Click(local, modifiers);
    }
    LWindow* mWindow = nullptr;
    LView* mView = nullptr;
};

TEST_F(ScrollingAreaTest, ShowsTheBarsTheContentNeeds) {
    struct Case {
        const char* name;
        long width, height;
        bool verticalRight;  // option bit 3
        bool wantH, wantV;
        SInt32 visibleWidth, visibleHeight;
    } cases[] = {
        {"both", 800, 2000, false, true, true, 584, 384},
        {"fits", 600, 400, false, false, false, 600, 400},
        {"tall, narrow enough for the vertical bar", 584, 2000, false, false, true, 584, 400},
        {"tall, one pixel too wide", 586, 2000, false, true, true, 584, 384},
        {"one pixel wider room with bit 3", 586, 2000, true, false, true, 585, 400},
        {"wide, the bar makes it too tall", 800, 390, false, true, true, 584, 384},
        {"height not known yet", 100, -1, false, false, true, 584, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollingArea area(mView, 0, 0, 600, 400, false, false, false, false, c.verticalRight);
        area.SetScroller(c.width, c.height, 0, 0);
        EXPECT_EQ(area.HasHorizontalBar(), c.wantH);
        EXPECT_EQ(area.HasVerticalBar(), c.wantV);
        long left, top, width, height;
        area.GetContentRect(left, top, width, height);
        EXPECT_EQ(width, c.visibleWidth);
        EXPECT_EQ(height, c.visibleHeight);
    }
}

// A page that once needed the vertical bar keeps its room (option bit 6), and a resized
// view's frame places the bars anew.
TEST_F(ScrollingAreaTest, KeepsTheVerticalBarAndFollowsANewFrame) {
    ScrollingArea area(mView, 0, 0, 600, 400, false, false, false, false, false);
    area.SetScroller(600, 2000, 0, 0);
    ASSERT_TRUE(area.HasVerticalBar());
    area.SetVerticalAlways(true);
    area.SetScroller(600, 390, 0, 0);
    EXPECT_TRUE(area.HasVerticalBar());
    EXPECT_TRUE(area.HasHorizontalBar());  // 600 no longer fits beside the bar
    area.SetVerticalAlways(false);
    area.SetScroller(600, 390, 0, 0);
    EXPECT_FALSE(area.HasVerticalBar() || area.HasHorizontalBar());
    area.SetFrame(0, 0, 300, 200);
    area.SetScroller(600, 390, 0, 0);
    EXPECT_EQ(area.GetVerticalBarRect(), (Rect{0, 284, 185, 300}));
    ASSERT_NE(area.GetControl(false), nullptr);
    EXPECT_EQ(area.GetControl(false)->GetMaxValue(), 390 - 184);
}

TEST_F(ScrollingAreaTest, PlacesBarsAndControls) {
    // A page area with both bars: 16-pixel bars and a corner box; real controls with the
    // scroll range as their maximum.
    ScrollingArea page(mView, 0, 0, 600, 400, false, false, false, false, false);
    page.SetScroller(800, 2000, 0, 100);
    EXPECT_EQ(page.GetVerticalBarRect(), (Rect{0, 584, 385, 600}));
    EXPECT_EQ(page.GetHorizontalBarRect(), (Rect{384, 0, 400, 585}));
    EXPECT_EQ(page.GetCornerRect(), (Rect{384, 584, 400, 600}));
    ASSERT_TRUE(page.GetControl(false) && page.GetControl(true));
    EXPECT_EQ(page.GetControl(false)->GetMaxValue(), 1616);
    EXPECT_EQ(page.GetControl(false)->GetValue(), 100);
    EXPECT_EQ(page.GetControl(true)->GetMaxValue(), 216);
    EXPECT_EQ(page.GetControl(false)->GetSuperView(), mView);
    // Content that fits takes the controls away.
    page.SetScroller(100, 100, 0, 0);
    EXPECT_EQ(page.GetControl(false), nullptr);
    EXPECT_EQ(page.GetControl(true), nullptr);

    // An element's bars are 15 pixels and meet without a corner box; moving the area moves them.
    int owner = 0;
    ScrollingArea element(mView, reinterpret_cast<Node*>(&owner), 10, 20, 100, 80, true, true, true);
    element.SetScroller(100, 80, 0, 0);
    EXPECT_EQ(element.GetHorizontalBarRect(), (Rect{85, 10, 100, 96}));
    EXPECT_EQ(element.GetVerticalBarRect(), (Rect{20, 95, 86, 110}));
    EXPECT_FALSE(element.Hit(Point{50, 50}));
    EXPECT_TRUE(element.Hit(Point{86, 110}));  // the bar's far edge counts
    element.MoveBy(5, -3);
    EXPECT_EQ(element.GetVerticalBarRect(), (Rect{17, 100, 83, 115}));
    EXPECT_EQ(element.GetControl(false), nullptr);
    // An area without visible bars takes no room and no clicks.
    ScrollingArea bare(mView, reinterpret_cast<Node*>(&owner), 0, 0, 100, 80, true, true, false);
    bare.SetScroller(500, 500, 0, 0);
    long left, top, width, height;
    bare.GetContentRect(left, top, width, height);
    EXPECT_EQ(width, 100);
    EXPECT_FALSE(bare.Hit(Point{79, 99}));
    EXPECT_FALSE(bare.Click(Point{79, 99}, 0));
}

TEST_F(ScrollingAreaTest, ClicksStepByArrowsAndPages) {
    int owner = 0;
    ScrollListener listener;
    ScrollingArea area(mView, reinterpret_cast<Node*>(&owner), 0, 0, 200, 400, false, true, true);
    area.AddListener(&listener);
    area.Activate();
    area.SetScroller(100, 2000, 0, 500);
    const Rect bar = area.GetVerticalBarRect();
    const SInt32 x = (bar.left + bar.right) / 2;
    struct Case {
        const char* name;
        Point where;
        unsigned short modifiers;
        SInt32 want;
    } cases[] = {
        {"down arrow", Point{bar.bottom - 5, x}, 0, 532},
        {"up arrow", Point{bar.top + 5, x}, 0, 468},
        {"page down: visible 400 less 16", Point{bar.bottom - 30, x}, 0, 884},
        {"page up", Point{bar.top + 30, x}, 0, 116},
        {"option: the down arrow pages", Point{bar.bottom - 5, x}, optionKey, 884},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area.SetScroller(0, 500);
        listener.current = 500;
        listener.heard.clear();
        EXPECT_TRUE(Press(area, c.where, 2, c.modifiers));
        ASSERT_EQ(listener.heard.size(), 1u);
        EXPECT_EQ(listener.heard[0].message, msg_ScrollVertical);
        EXPECT_EQ(area.GetVerticalPosition(), c.want);
        EXPECT_EQ(area.GetPressedPart(false), ScrollingArea::kPressedNone);
    }
}

TEST_F(ScrollingAreaTest, AHeldArrowRepeatsAfterAMoment) {
    int owner = 0;
    ScrollListener listener;
    ScrollingArea area(mView, reinterpret_cast<Node*>(&owner), 0, 0, 200, 400, false, true, true);
    area.AddListener(&listener);
    area.Activate();
    area.SetScroller(100, 100000, 0, 0);
    const Rect bar = area.GetVerticalBarRect();
    const UInt32 start = TickCount();
    Press(area, Point{bar.bottom - 5, bar.left + 7}, 30);
    ASSERT_GE(listener.heard.size(), 10u);
    EXPECT_GE(listener.heard[1].tick - listener.heard[0].tick, ScrollTracking::kFirstRepeatDelay);
    EXPECT_LE(listener.heard[2].tick - listener.heard[1].tick, 1u);
    EXPECT_LE(listener.heard.back().tick, start + 31);
    EXPECT_EQ(area.GetVerticalPosition(), SInt32(32 * listener.heard.size()));

    // The listener keeps the position within its own limit: the area keeps what it said.
    listener.heard.clear();
    listener.limit = 40;
    area.SetScroller(0, 0);
    Press(area, Point{bar.bottom - 5, bar.left + 7}, 20);
    EXPECT_EQ(area.GetVerticalPosition(), 40);
}

TEST_F(ScrollingAreaTest, TheThumbFollowsTheMouse) {
    int owner = 0;
    ScrollListener listener;
    ScrollingArea area(mView, reinterpret_cast<Node*>(&owner), 0, 0, 200, 230, false, true, true);
    area.AddListener(&listener);
    area.Activate();
    area.SetScroller(100, 1000, 0, 0);
    // Track 200 pixels between the arrows; the thumb 200 * 230 / 1000 = 46; 770 to scroll:
    // 154 pixels of travel, 5 positions a pixel.
    const Rect bar = area.GetVerticalBarRect();
    const Point grab{bar.top + 15 + 10, bar.left + 7};
    EXPECT_TRUE(Press(area, grab, 10, 0, {{Point{grab.v + 20, grab.h}, 3}, {Point{grab.v + 30, grab.h}, 6}}));
    ASSERT_GE(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[0].position, 100);
    EXPECT_EQ(area.GetVerticalPosition(), 150);
    // Dragged far past the end: the last position.
    area.SetScroller(0, 0);
    Press(area, grab, 10, 0, {{Point{grab.v + 400, grab.h}, 3}});
    EXPECT_EQ(area.GetVerticalPosition(), 770);
    // Content that fits gives the thumb nowhere to go: nothing is sent.
    area.SetScroller(100, 200, 0, 0);
    listener.heard.clear();
    Press(area, grab, 5, 0, {{Point{grab.v + 50, grab.h}, 2}});
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ScrollingAreaTest, WheelAndControlsSendPositions) {
    int owner = 0;
    ScrollListener listener;
    ScrollingArea area(mView, reinterpret_cast<Node*>(&owner), 0, 0, 200, 400, false, true, true);
    area.AddListener(&listener);
    area.SetScroller(100, 2000, 0, 0);
    listener.current = 70;
    area.ScrollWheel(-30, true);
    EXPECT_EQ(area.GetVerticalPosition(), 40);
    area.ScrollWheel(25, false);  // no horizontal bar
    EXPECT_EQ(area.GetHorizontalPosition(), 0);
    ASSERT_EQ(listener.heard.size(), 1u);

    // The page area's control reports its new value; the area sends it on and keeps what the
    // listener answered.
    ScrollingArea page(mView, 0, 0, 600, 400, false, false, false, false, false);
    page.AddListener(&listener);
    page.SetScroller(600, 2000, 0, 0);
    ASSERT_NE(page.GetControl(false), nullptr);
    listener.heard.clear();
    listener.limit = 300;
    page.GetControl(false)->SetValue(500);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].message, msg_ScrollVertical);
    EXPECT_EQ(page.GetVerticalPosition(), 300);
    EXPECT_EQ(page.GetControl(false)->GetValue(), 300);
    // A click on the control's page part goes through the control.
    listener.heard.clear();
    const Rect bar = page.GetVerticalBarRect();
    EXPECT_TRUE(Press(page, Point{bar.bottom - 30, bar.left + 7}, 2));
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard[0].position, 300);  // 300 + a page, held to the listener's limit
}

}  // namespace
