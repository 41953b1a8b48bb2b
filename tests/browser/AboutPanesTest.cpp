// The about box's panes and the print layouts' placeholder.

#include "browser/controls/AboutPanes.h"

#include <gtest/gtest.h>

#include "browser/controls/CPlaceHolder.h"
#include "browser/controls/ControlClasses.h"
#include "platform/views/LCaption.h"
#include "tests/support/HeadlessUI.h"

namespace {

class AboutPanesTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
    }
    static EventRecord At(UInt32 ticks, EventModifiers modifiers = 0) {
        EventRecord e{};
        e.when = ticks;
        e.modifiers = modifiers;
        return e;
    }
};

TEST_F(AboutPanesTest, TextScrollsAfterAPauseFasterWithAltAndComesBackFromBelow) {
    LWindow* window = MakeWindow(R"({"class": "AboT", "id": 3, "frame": [10, 10, 210, 60],
                                     "text": "One line\nand another"})");
    auto* text = dynamic_cast<CAboutTextField*>(window->FindPaneByID(3));
    ASSERT_NE(text, nullptr);
    text->StopRepeating();  // the test gives the ticks
    struct Step {
        UInt32 when;
        EventModifiers modifiers;
        SInt32 position;  // after the step
    };
    // 10: first pixel, next at 160; a step runs only more than 3 ticks past the next time.
    const Step steps[] = {
        {10, 0, 1},
        {163, 0, 1},
        {164, 0, 2},
        {167, 0, 2},
        {168, 0, 3},
        // With Alt: two pixels, and the next time is lowered by 2 (every 2 ticks).
        {172, optionKey, 5},
        {173, optionKey, 5},
        {174, controlKey, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.when);
        text->SpendTime(At(s.when, s.modifiers));
        EXPECT_EQ(text->GetScrollPosition(), s.position);
    }
    // Past the text's end it starts again one frame height below the top.
    const SInt32 height = text->GetTextHeight();
    ASSERT_GT(height, 0);
    UInt32 when = 174;
    for (int i = 0; i < 1000 && text->GetScrollPosition() >= 0; ++i) text->SpendTime(At(when += 4));
    EXPECT_EQ(text->GetScrollPosition(), -50);
}

TEST_F(AboutPanesTest, PlaceHolderNumbersThePrintedPanels) {
    LWindow* layout = MakeWindow(R"({"class": "capt", "id": 5, "frame": [10, 10, 100, 30], "text": "#"},
                                    {"class": "CPla", "id": 6, "frame": [10, 40, 300, 200]})");
    auto* holder = dynamic_cast<CPlaceHolder*>(layout->FindPaneByID(6));
    auto* number = dynamic_cast<LCaption*>(layout->FindPaneByID(5));
    ASSERT_NE(holder, nullptr);
    holder->PrintPanel(PanelSpec{1, 3, 3});
    EXPECT_EQ(number->GetDescriptor(), "3");
    holder->PrintPanel(PanelSpec{1, 12, 12});
    EXPECT_EQ(number->GetDescriptor(), "12");
    // An empty caption is no page-number place.
    number->SetDescriptor("");
    holder->PrintPanel(PanelSpec{1, 13, 13});
    EXPECT_EQ(number->GetDescriptor(), "");
}

}  // namespace
