/*
 * Drives windows, panes and screens against a HeadlessDisplay and reads pixels back from the
 * window ports to see what was really drawn. Drawing takes two steps: changes mark an update
 * region, and a later update, called directly or reached through the event loop, draws and
 * presents it. Events come either through TestApp's loop or straight into
 * LWindow::HandleDisplayEvent. Windows are deleted by the test that made them, except the one that
 * a close event deletes, and all are gone before the fixture removes the display.
 */
#include "platform/views/LWindow.h"

#include <gtest/gtest.h>

#include "tests/platform/Rects.h"

#include <memory>

#include "platform/display/HeadlessDisplay.h"
#include "platform/framework/LApplication.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/UCursor.h"
#include "platform/views/UScreens.h"

namespace {

// A pane that fills its frame with one colour, remembers clicks and shows the hand cursor.
class ColourPane : public LPane {
public:
    ColourPane(PaneIDT id, const Rect& frame, LView* super, RGBColor colour)
        : LPane(id, frame, super), mColour(colour) {}
    int clicks = 0;
    Point lastLocal{};
    int draws = 0;

protected:
    void DrawSelf() override {
        ++draws;
        Rect r;
        CalcLocalFrameRect(r);
        RGBForeColor(&mColour);
        PaintRect(&r);
    }
    void ClickSelf(const SMouseDownEvent& e) override {
        ++clicks;
        lastLocal = e.whereLocal;
    }
    void AdjustMouseSelf(Point, const EventRecord&, RgnHandle) override { UCursor::Set(kHandCursor); }

private:
    RGBColor mColour;
};

// The window layer in an event loop, as the browser's application wires it.
class TestApp : public LApplication {
public:
    explicit TestApp(EventSource& source) : LApplication(source) {}

protected:
    void DispatchOtherEvent(const EventRecord& e) override { LWindow::DispatchEvent(e); }
    // The windows see the idle event before the base class does its own idle work.
    void UseIdleTime(const EventRecord& e) override {
        LWindow::DispatchEvent(e);
        LApplication::UseIdleTime(e);
    }
};

class WindowTest : public ::testing::Test {
protected:
    // The raw pointer and the clock must be taken care of before the move, which leaves the local
    // unique_ptr empty. Each screen gives its full bounds and then its available part; the first
    // one withholds its top 22 rows.
    void SetUp() override {
        auto display = std::make_unique<HeadlessDisplay>(std::vector<ScreenInfo>{
            {R(0, 0, 800, 600), R(0, 22, 800, 600)}, {R(800, 0, 1440, 480), R(800, 0, 1440, 480)}});
        display->AttachClock(&mClock);
        mDisplay = display.get();
        SetDisplay(std::move(display));
    }
    // Runs before the fixture's members are destroyed, so the display goes while the clock
    // attached to it still exists. mDisplay must not be used afterwards.
    void TearDown() override { SetDisplay(nullptr); }

    // Takes port coordinates with the horizontal one first, the reverse of Point, and returns
    // alpha, red, green and blue from the high byte down.
    uint32_t Pixel(LWindow& w, SInt32 h, SInt32 v) { return w.GetWindowPort()->GetPixel(h, v); }

    VirtualClock mClock;
    // Must stay declared after mClock: members are destroyed in reverse order, so the scope ends
    // while its clock still exists.
    StPlatformClock mClockScope{mClock};
    HeadlessDisplay* mDisplay = nullptr;
};

}  // namespace

TEST_F(WindowTest, DrawsPanesWhereTheyAreMarkedOnly) {
    LWindow* w = new LWindow(R(100, 100, 300, 250), "Panes");
    auto* red = new ColourPane(1, R(10, 10, 60, 60), w, kRed);
    auto* blue = new ColourPane(2, R(40, 40, 100, 100), w, kBlue);  // on top of red
    w->Show();
    EXPECT_TRUE(mDisplay->IsVisible(w->GetDisplayWindow()));
    w->UpdatePort();
    EXPECT_EQ(Pixel(*w, 20, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*w, 50, 50), 0xFF0000FFu);  // the later pane is on top
    EXPECT_EQ(Pixel(*w, 150, 120), 0xFFFFFFFFu);
    EXPECT_EQ(mDisplay->PresentCount(w->GetDisplayWindow()), 1);
    // Moving blue marks its old and new places; red is drawn again only where it was marked.
    blue->MoveBy(100, 0, ERedraw::Yes);
    // Read after the move and before the update, so the difference counts the update's drawing
    // alone. Blue went from columns 40..100 to 140..200, uncovering the corner it shared with red.
    const int redDraws = red->draws;
    w->UpdatePort();
    EXPECT_EQ(Pixel(*w, 50, 50), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*w, 150, 50), 0xFF0000FFu);
    EXPECT_EQ(red->draws, redDraws + 1);
    w->UpdatePort();  // nothing marked: nothing drawn, nothing presented
    EXPECT_EQ(red->draws, redDraws + 1);
    EXPECT_EQ(mDisplay->PresentCount(w->GetDisplayWindow()), 2);
    EXPECT_EQ(w->FindPaneByID(2), blue);
    delete w;
}

TEST_F(WindowTest, ConvertsBetweenLocalPortAndGlobalCoordinates) {
    LWindow* w = new LWindow(R(100, 50, 400, 350), "Coordinates");
    auto* outer = new LView(1, R(20, 30, 220, 230), w);
    // The image is made larger than the 200-row frame so that an offset of 300 lies within it.
    outer->ResizeImageTo(1000, 1000, ERedraw::No);
    outer->ScrollImageTo(0, 300, ERedraw::No);
    auto* inner = new LView(2, R(50, 320, 150, 420), outer);  // in outer's image coordinates
    Point p{0, 0};                                            // inner's local origin
    inner->LocalToPortPoint(p);
    // Point lists the vertical value first: 30 + (320 - 300) = 50 down, and 20 + 50 = 70 across.
    EXPECT_EQ(p, (Point{30 + 20, 20 + 50}));
    inner->PortToLocalPoint(p);
    EXPECT_EQ(p, (Point{0, 0}));
    Point g{50, 70};
    w->PortToGlobalPoint(g);
    // The window's top is 50 and its left 100, so 50 + 50 = 100 and 70 + 100 = 170.
    EXPECT_EQ(g, (Point{100, 170}));
    // Scrolled out of its superview's frame, a pane reveals nothing.
    outer->ScrollImageTo(0, 0, ERedraw::No);
    // With the offset back at 0, outer shows image rows 0 to 200, while inner starts at row 320.
    const Rect revealed = inner->CalcRevealedRect();
    EXPECT_TRUE(EmptyRect(&revealed));
    delete w;
}

TEST_F(WindowTest, ScrollingMovesPixelsAndMarksOnlyTheUncoveredStrip) {
    LWindow* w = new LWindow(R(0, 0, 200, 200), "Scroll");
    auto* view = new LView(1, R(0, 0, 100, 100), w);
    view->ResizeImageTo(100, 400, ERedraw::No);
    new ColourPane(2, R(0, 50, 100, 60), view, kRed);  // a red band at image row 50
    w->Show();
    w->UpdatePort();
    EXPECT_EQ(Pixel(*w, 10, 55), 0xFFFF0000u);
    view->ScrollImageBy(0, 20, ERedraw::Yes);
    // Row 55 less 20 is row 35. No UpdatePort has run since the scroll, so the scroll itself moved
    // the pixels.
    EXPECT_EQ(Pixel(*w, 10, 35), 0xFFFF0000u);  // moved up at once
    // Scrolling 20 rows in a 100-row frame uncovers rows 80 to 100. The exact comparison would
    // fail if the whole view were marked.
    EXPECT_EQ(w->GetUpdateRegion(), Region(R(0, 80, 100, 100)));
    delete w;
}

TEST_F(WindowTest, ClicksReachThePaneUnderTheMouseThroughTheEventLoop) {
    // The application keeps working from this source, so it is declared first and destroyed last.
    DisplayEventSource source(*mDisplay);
    TestApp app(source);
    LWindow* back = new LWindow(R(0, 40, 200, 240), "Back");
    auto* pane = new ColourPane(1, R(10, 10, 110, 110), back, kRed);
    back->Show();
    LWindow* front = new LWindow(R(300, 40, 500, 240), "Front");
    front->Show();
    EXPECT_EQ(LWindow::GetFrontWindow(), front);
    EXPECT_FALSE(back->IsActive());
    // The point is relative to the window, whose top is at screen row 40. Row 30 and column 20
    // fall inside the pane.
    mDisplay->PostClick(back->GetDisplayWindow(), Point{30, 20});
    app.ProcessNextEvent();  // mouse down
    app.ProcessNextEvent();  // mouse up
    EXPECT_EQ(pane->clicks, 1);
    // A plain pane's local coordinates are its superview's, so its corner at 10, 10 is not
    // subtracted.
    EXPECT_EQ(pane->lastLocal, (Point{30, 20}));
    EXPECT_EQ(LWindow::GetFrontWindow(), back);  // clicking a back window selects it
    EXPECT_TRUE(back->IsActive());
    EXPECT_FALSE(front->IsActive());
    EXPECT_TRUE(pane->IsActive());
    EXPECT_EQ(mDisplay->WindowOrder().front(), back->GetDisplayWindow());
    EXPECT_EQ(UCursor::GetCurrent(), kHandCursor);  // the mouse rests over the pane
    // The loop drew the windows before it waited.
    EXPECT_EQ(back->GetWindowPort()->GetPixel(20, 20), 0xFFFF0000u);
    // An idle pass waits on the virtual clock.
    const UInt32 before = TickCount();
    app.SetSleepTime(6);
    app.ProcessNextEvent();
    EXPECT_EQ(TickCount(), before + 6);
    delete front;
    delete back;
}

TEST_F(WindowTest, ResizingFollowsBindingsAndClosingDeletes) {
    LWindow* w = new LWindow(R(0, 30, 300, 230), "Resize");
    auto* stretch = new LView(1, R(0, 0, 300, 180), w);
    // Bound on all four sides, the view takes up the whole change: 100 more columns and 60 more
    // rows make 400 by 240.
    stretch->SetFrameBinding(SBooleanRect{true, true, true, true});
    auto* status = new LPane(2, R(0, 180, 300, 200), w);
    // Left unbound at the top only, the pane keeps its 20-row height and follows the bottom edge,
    // from 180 down to 240.
    status->SetFrameBinding(SBooleanRect{true, false, true, true});
    w->Show();
    DisplayEvent resize;
    resize.kind = DisplayEventKind::Resized;
    resize.window = w->GetDisplayWindow();
    resize.width = 400;
    resize.height = 260;
    LWindow::HandleDisplayEvent(resize);
    SDimension32 size;
    stretch->GetFrameSize(size);
    EXPECT_EQ(size.width, 400);
    EXPECT_EQ(size.height, 240);
    EXPECT_EQ(status->GetFrameInSuper(), R(0, 240, 400, 260));
    EXPECT_EQ(w->GetWindowPort()->Width(), 400);
    // Saved now because the close event deletes the window; w must not be touched or deleted after
    // it.
    const UInt32 id = w->GetDisplayWindow();
    DisplayEvent close;
    close.kind = DisplayEventKind::CloseAsked;
    close.window = id;
    LWindow::HandleDisplayEvent(close);
    EXPECT_EQ(LWindow::FetchWindowObject(id), nullptr);
    EXPECT_EQ(mDisplay->WindowPort(id), nullptr);
}

// Screens are numbered from 0. Constraining keeps a rectangle's size and shifts it: here 100 to
// the left, as 900 passes the edge at 800, and 22 down, below the withheld rows.
TEST_F(WindowTest, ScreensGiveBoundsAndKeepWindowsOnThem) {
    EXPECT_EQ(UScreens::GetScreenCount(), 2);
    EXPECT_EQ(UScreens::GetAvailableBounds(0), R(0, 22, 800, 600));
    EXPECT_EQ(UScreens::FindScreenFor(R(900, 100, 1000, 200)), 1);
    // Partly off the main screen's top and right: moved back onto its available part.
    EXPECT_EQ(UScreens::ConstrainToScreen(R(700, 0, 900, 100)), R(600, 22, 800, 122));
    // An index with no screen behind it gives an empty rectangle.
    const Rect none = UScreens::GetScreenBounds(5);
    EXPECT_TRUE(EmptyRect(&none));
}
