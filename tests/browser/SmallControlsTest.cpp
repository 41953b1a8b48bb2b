// The small controls driven by scripted clicks on the headless display.

#include "browser/controls/SmallControls.h"

#include <gtest/gtest.h>

#include "browser/controls/ControlClasses.h"
#include "platform/framework/LListener.h"
#include "platform/views/UMenuTracking.h"
#include "tests/support/HeadlessUI.h"

namespace {

class ValueRecorder : public LListener {
public:
    std::vector<std::pair<MessageT, SInt32>> heard;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        heard.emplace_back(inMessage, ioParam ? *static_cast<SInt32*>(ioParam) : -1);
    }
};

class SmallControlsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        mWindow = MakeWindow(R"({"class": "PopU", "id": 1, "frame": [10, 100, 200, 122], "message": 71, "value": 2,
                                 "items": [{"text": "One"}, {"text": "Two"}, {"text": "Three"}]},
                                {"class": "DisB", "id": 2, "frame": [10, 10, 26, 26], "message": 72},
                                {"class": "TCap", "id": 3, "frame": [10, 40, 110, 56], "framed": true,
                                 "text": "A caption far too long for its little frame"})");
    }
    LWindow* mWindow = nullptr;
};

TEST_F(SmallControlsTest, DisclosureTriangleTogglesAndComesBack) {
    auto* triangle = dynamic_cast<CDisclosureButton*>(mWindow->FindPaneByID(2));
    ASSERT_NE(triangle, nullptr);
    ValueRecorder recorder;
    triangle->AddListener(&recorder);
    Click(mWindow, 18, 18);
    RunPending();
    EXPECT_EQ(triangle->GetValue(), 1);
    Click(mWindow, 18, 18);
    RunPending();
    EXPECT_EQ(triangle->GetValue(), 0);
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<MessageT, SInt32>>{{72, 1}, {72, 0}}));
}

TEST_F(SmallControlsTest, PopupWithoutAChoiceKeepsItsItemQuietly) {
    auto* popup = dynamic_cast<CStdPopup*>(mWindow->FindPaneByID(1));
    ASSERT_NE(popup, nullptr);
    ValueRecorder recorder;
    popup->AddListener(&recorder);
    // Opened, then released far outside the menu, then dismissed by a click outside.
    Drag(mWindow, Point{111, 50}, Point{290, 390});
    Click(mWindow, 390, 290);
    RunPending();
    EXPECT_EQ(popup->GetValue(), 2);
    EXPECT_TRUE(recorder.heard.empty());
    // Opened with no item marked (item 1 at the mouse): choosing "Three" two rows down.
    Drag(mWindow, Point{111, 50}, Point{111 + 2 * kMenuItemHeight, 50});
    RunPending();
    EXPECT_EQ(popup->GetValue(), 3);
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<MessageT, SInt32>>{{71, 3}}));
    // Choosing the item it already shows is a choice too.
    Drag(mWindow, Point{111, 50}, Point{111 + 2 * kMenuItemHeight, 50});
    RunPending();
    EXPECT_EQ(recorder.heard.size(), 2u);
}

TEST_F(SmallControlsTest, CaptionTooWideIsShortenedInTheMiddle) {
    auto* caption = dynamic_cast<CTruncCaption*>(mWindow->FindPaneByID(3));
    ASSERT_NE(caption, nullptr);
    const std::u16string shown = caption->ShownText();
    const size_t ellipsis = shown.find(u'\u2026');
    ASSERT_NE(ellipsis, std::u16string::npos);
    EXPECT_GT(ellipsis, 0u);
    EXPECT_LT(ellipsis, shown.size() - 1);
    EXPECT_EQ(shown.substr(0, 2), u"A ");
    EXPECT_EQ(shown.back(), u'e');
}

}  // namespace
