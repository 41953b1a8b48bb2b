// Key scrolling, window headers and the column-header band of list windows.

#include "browser/controls/SmallViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/LException.h"
#include "platform/framework/LListener.h"
#include "platform/graphics/Theme.h"
#include "tests/support/HeadlessUI.h"
#include "userdata/listwindows/COutlineTable.h"

namespace {

// Keeps the messages in the order they arrive and drops the parameter sent with each, so a test
// can compare which messages came and in what order, but not what they carried.
class HeaderRecorder : public LListener {
public:
    std::vector<MessageT> heard;
    void ListenToMessage(MessageT inMessage, void*) override { heard.push_back(inMessage); }
};

class SmallViewsTest : public HeadlessUITest {
protected:
    // The pane classes are registered before a test body runs, because the window descriptions
    // given to MakeWindow name them, as "TabH" and "WinH".
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterSmallViewClasses();
    }
};

TEST_F(SmallViewsTest, KeysScrollByUnitsPagesAndToTheEnds) {
    LWindow* window = MakeWindow(R"({"class": "view", "id": 1, "frame": [0, 0, 200, 100]})");
    auto* view = dynamic_cast<LView*>(window->FindPaneByID(1));
    ASSERT_NE(view, nullptr);
    // An image of 400 by 1000 in a frame of 200 by 100 leaves 200 to scroll sideways and 900
    // downwards; the 900 in the cases below is this limit.
    view->ResizeImageTo(400, 1000, ERedraw::No);
    // The units differ by direction, 10 sideways and 16 down, so a key that used the wrong one
    // would land on a wrong position.
    view->SetScrollUnit(SPoint32{10, 16});
    CKeyScrollAttachment keys(view);

    // One key press: where the view stands before it, where it must stand after it, and whether
    // the attachment takes the key or leaves it to its host. A page is 5 * 16 = 80, so from 850 it
    // would reach 930 and is held at 900, and from 30 upwards it is held at 0.
    struct Case {
        const char* what;
        char16_t key;
        EventModifiers mods;
        SPoint32 from, to;
        bool taken;
    };
    const Case cases[] = {
        {"page down: five units of 16 in a frame of 100", 0x0C, 0, {0, 0}, {0, 80}, true},
        {"page down stops at the end", 0x0C, 0, {0, 850}, {0, 900}, true},
        {"page up stops at the top", 0x0B, 0, {0, 30}, {0, 0}, true},
        {"down by a unit", 0x1F, 0, {0, 100}, {0, 116}, true},
        {"up at the top stays but is taken", 0x1E, 0, {0, 0}, {0, 0}, true},
        {"right by a unit, left stops at 0", 0x1D, 0, {0, 0}, {10, 0}, true},
        {"left stops at 0", 0x1C, 0, {5, 0}, {0, 0}, true},
        {"home goes to the top-left", 0x01, 0, {30, 500}, {0, 0}, true},
        {"end goes to the bottom", 0x04, 0, {0, 10}, {0, 900}, true},
        {"Command-down goes to the bottom", 0x1F, cmdKey, {0, 10}, {0, 900}, true},
        {"Command-up goes to the top", 0x1E, cmdKey, {0, 500}, {0, 0}, true},
        {"Option-down pages", 0x1F, optionKey, {0, 500}, {0, 580}, true},
        {"Command and Option together count as none", 0x1F, cmdKey | optionKey, {0, 500}, {0, 516}, true},
        {"Command-Page Down is the host's", 0x0C, cmdKey, {0, 500}, {0, 500}, false},
        {"a letter is the host's", 'a', 0, {0, 500}, {0, 500}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own starting position, so none depends on where the one before it
        // left the view.
        view->ScrollImageTo(c.from.h, c.from.v, ERedraw::No);
        EventRecord key;
        key.what = keyDown;
        key.message = c.key;
        key.modifiers = c.mods;
        // Execute returns true when the host should still handle the key, the opposite of taken.
        EXPECT_EQ(keys.Execute(msg_KeyPress, &key), !c.taken);
        SPoint32 now;
        view->GetScrollPosition(now);
        // Checked for the keys left to the host as well: those must not move the view.
        EXPECT_EQ(now, c.to);
    }

    // End in a view whose image is shorter than its frame stays at 0.
    view->ResizeImageTo(200, 60, ERedraw::No);
    // The last case left the view at 500, beyond the new image height of 60, so it is put back to
    // the top first.
    view->ScrollImageTo(0, 0, ERedraw::No);
    EventRecord end;
    end.what = keyDown;
    end.message = 0x04;
    keys.Execute(msg_KeyPress, &end);
    SPoint32 now;
    view->GetScrollPosition(now);
    // Image less frame is 60 - 100 = -40 here; the bottom position must be held at 0 and not go
    // negative.
    EXPECT_EQ(now, (SPoint32{0, 0}));
}

TEST_F(SmallViewsTest, ColumnHeadersReportCommandAndOptionClicksReleasedInside) {
    const std::string title = std::to_string(kTitleColumnID), url = std::to_string(kURLColumnID);
    const std::string band = std::to_string(kScrollingHeaderID);
    // Frames in the description run left, top, right, bottom, while Rect in the code runs top,
    // left, bottom, right. The band is a view of its own inside the header, wider than it, so it
    // can slide with the columns in it.
    LWindow* window = MakeWindow(R"({"class": "TabH", "id": 5, "frame": [0, 0, 400, 20], "color": [65535, 65535, 65535],
                                     "panes": [{"class": "view", "id": )" +
                                 band + R"(, "frame": [0, 0, 600, 20], "panes": [
                                       {"class": "pane", "id": )" +
                                 title + R"(, "frame": [0, 0, 200, 20]},
                                       {"class": "pane", "id": )" +
                                 url + R"(, "frame": [200, 0, 400, 20]},
                                       {"class": "pane", "id": 9, "frame": [400, 0, 600, 20]}]}]})");
    auto* header = dynamic_cast<CTableHeader*>(window->FindPaneByID(5));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->BackgroundBrush(), kThemeBrushDocumentWindowBackground);
    HeaderRecorder recorder;
    header->AddListener(&recorder);

    Click(window, 50, 10);                                     // plain: nothing
    Click(window, 50, 10, kCmdKeyMask);                        // title
    Click(window, 250, 10, kOptionKeyMask);                    // URL
    Click(window, 450, 10, kCmdKeyMask);                       // another column: nothing
    // Point takes the vertical coordinate first: the drag goes from 50 to 250 across at height 10,
    // from the title into the URL column. Neither may report, since press and release must fall in
    // the same column.
    Drag(window, Point{10, 50}, Point{10, 250}, kCmdKeyMask);  // released outside the title: nothing
    RunPending();
    EXPECT_EQ(recorder.heard, (std::vector<MessageT>{msg_TitleHeaderClicked, msg_URLHeaderClicked}));
    // The drag that ended outside must not leave its column highlighted.
    EXPECT_EQ(header->GetHilitedColumn(), nullptr);

    // The band follows the table: 40 pixels to the right moves it 40 to the left.
    SInt32 distance = 40;
    // The message carries a pointer to the distance, not the distance itself. It is sent by hand
    // here, with no table in the window.
    header->ListenToMessage(msg_TableScrolledHorizontally, &distance);
    EXPECT_EQ(window->FindPaneByID(kScrollingHeaderID)->GetFrameInSuper().left, -40);
    // After the move the URL column spans 160 to 360, so 210 lies within it.
    Click(window, 250 - 40, 10, kCmdKeyMask);  // the URL column is now 40 pixels further left
    RunPending();
    EXPECT_EQ(recorder.heard.back(), msg_URLHeaderClicked);
    // Two messages from before and one from this click: the scroll message itself is not passed on
    // to listeners.
    EXPECT_EQ(recorder.heard.size(), 3u);
}

// A list table of two wide columns and no rows.
class WideTable : public COutlineTable {
public:
    // The two columns of 400 make 800 across in a frame 300 wide, which leaves room for the
    // sideways scroll of 40.
    WideTable(LView* inSuperView, LCommander* inSuper)
        : COutlineTable(7, Rect{60, 0, 200, 300}, inSuperView, inSuper, false) {
        InsertCols(2, 0, 400);
    }
};

// Nothing in the test connects the header to the table or sends it a message; the band has to move
// as a result of the table's own set-up and scrolling.
TEST_F(SmallViewsTest, AColumnHeaderInTheWindowFollowsItsTableSideways) {
    const std::string band = std::to_string(kScrollingHeaderID);
    LWindow* window = MakeWindow(R"({"class": "view", "id": 4, "frame": [0, 0, 400, 60], "panes": [
                                     {"class": "TabH", "id": 5, "frame": [0, 30, 400, 60], "color": [65535, 65535, 65535],
                                      "panes": [{"class": "view", "id": )" +
                                 band + R"(, "frame": [0, 0, 800, 30]}]}]})");
    auto* table = new WideTable(window, window);
    // The table is made with new and not from a window description, so the test finishes its
    // creation itself, before scrolling.
    table->FinishCreate();
    table->ScrollImageTo(40, 0, ERedraw::No);
    EXPECT_EQ(window->FindPaneByID(kScrollingHeaderID)->GetFrameInSuper().left, -40);
}

// Both headers have the same colour and differ just in the user constant, so the first two brushes
// show that the constant 1 picks the sort column's.
TEST_F(SmallViewsTest, WindowHeaderBrushFollowsColourAndUserConstant) {
    LWindow* window = MakeWindow(R"({"class": "WinH", "id": 1, "frame": [0, 0, 400, 30], "color": [100, 200, 300],
                                     "userCon": 1},
                                    {"class": "WinH", "id": 2, "frame": [0, 30, 400, 60], "color": [100, 200, 300]})");
    auto* sortColumn = dynamic_cast<CWindowHeader*>(window->FindPaneByID(1));
    auto* plain = dynamic_cast<CWindowHeader*>(window->FindPaneByID(2));
    ASSERT_TRUE(sortColumn && plain);
    EXPECT_EQ(sortColumn->BackgroundBrush(), kThemeBrushListViewSortColumnBackground);
    EXPECT_EQ(plain->BackgroundBrush(), kThemeBrushListViewBackground);
    // White set after creation must change the brush too, so it cannot be settled once when the
    // header is built.
    plain->SetColor(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    EXPECT_EQ(plain->BackgroundBrush(), kThemeBrushDocumentWindowBackground);
    // A colour needs three components; with two, building the window throws.
    EXPECT_THROW(MakeWindow(R"({"class": "WinH", "id": 3, "frame": [0, 0, 10, 10], "color": [1, 2]})"), LException);
}

}  // namespace
