// The list windows' collapsible panel: opening and closing move the list view, the triangle
// drives it, the list data remembers it, the selection keeps one of each pair, and the caption
// takes only new texts.

#include "browser/toolbars/CStatusPanel.h"

#include <gtest/gtest.h>

#include "browser/controls/ControlClasses.h"
#include "browser/controls/SmallControls.h"
#include "platform/views/LCaption.h"
#include "tests/support/HeadlessUI.h"

namespace {

struct RememberedPanel : StatusPanelListData {
    bool visible = false;
    int told = 0;
    void SetToolbarVisible(bool inVisible) override {
        visible = inVisible;
        ++told;
    }
    bool IsToolbarVisible() const override { return visible; }
};

// A panel that counts its updates, as the list windows' panels enable their buttons there.
class CountingPanel : public CStatusPanel {
public:
    using CStatusPanel::CStatusPanel;
    void Update() override { ++updates; }
    int updates = 0;
};

class StatusPanelTest : public HeadlessUITest {
protected:
    // A panel 60 high when open (closed: 16) over a list view 300 high, below it when closed.
    void Make(bool inWithCaption, bool inTriangleShown = true) {
        RegisterInterfaceClasses();
        mWindow = MakeWindow("");
        mPanel = new CountingPanel(1, Rect{0, 0, 60, 400}, mWindow, 2, true, 16, 3, inWithCaption ? 4 : 0);
        mTriangle = new CDisclosureButton(3, Rect{2, 2, 14, 14}, mPanel, 3, 0);
        if (!inTriangleShown) mTriangle->Hide();
        if (inWithCaption) mCaption = new LCaption(4, Rect{44, 20, 58, 380}, mPanel, "");
        mPanel->FinishCreate();
        mPanel->ResizeFrameTo(400, 16, ERedraw::No);
        mList = new LPane(2, Rect{16, 0, 316, 400}, mWindow);
        mPanel->SetListData(&mData);
    }
    SInt32 ListTop() const { return mList->GetFrameInSuper().top; }
    SInt32 ListHeight() const { return mList->GetFrameInSuper().bottom - mList->GetFrameInSuper().top; }
    SInt32 PanelHeight() const { return mPanel->GetFrameInSuper().bottom - mPanel->GetFrameInSuper().top; }

    LWindow* mWindow = nullptr;
    CountingPanel* mPanel = nullptr;
    LControl* mTriangle = nullptr;
    LCaption* mCaption = nullptr;
    LPane* mList = nullptr;
    RememberedPanel mData;
};

TEST_F(StatusPanelTest, OpeningGrowsThePanelAndPushesTheListDownAndClosingGivesItBack) {
    Make(true);
    mPanel->Open();
    EXPECT_EQ(PanelHeight(), 60);
    EXPECT_EQ(ListHeight(), 256);
    EXPECT_EQ(ListTop(), 60);
    EXPECT_FALSE(mPanel->IsClosed());
    EXPECT_EQ(mTriangle->GetValue(), 1);
    EXPECT_TRUE(mData.visible);
    // Again: nothing moves.
    mPanel->Open();
    EXPECT_EQ(ListHeight(), 256);
    EXPECT_EQ(PanelHeight(), 60);
    mPanel->Close();
    EXPECT_EQ(PanelHeight(), 16);
    EXPECT_EQ(ListHeight(), 300);
    EXPECT_EQ(ListTop(), 16);
    EXPECT_FALSE(mData.visible);
    mPanel->Close();
    EXPECT_EQ(ListHeight(), 300);
    // The triangle clicked opens it; with a caption the panel stays shown when closed.
    mTriangle->SimulateHotSpotClick(1);
    EXPECT_FALSE(mPanel->IsClosed());
    EXPECT_EQ(ListTop(), 60);
    mTriangle->SimulateHotSpotClick(1);
    EXPECT_TRUE(mPanel->IsClosed());
    EXPECT_EQ(ListTop(), 16);
    EXPECT_TRUE(mPanel->IsShownSelf());
}

TEST_F(StatusPanelTest, AHiddenTriangleMakesThePanelSlideAndWithoutCaptionTheClosedPanelHides) {
    Make(false, false);
    ASSERT_TRUE(mPanel->IsSlideMode());
    mPanel->ResizeFrameTo(400, 60, ERedraw::No);
    mPanel->MoveBy(0, -44, ERedraw::No);  // slid up: closed
    mPanel->Open();
    EXPECT_EQ(mPanel->GetFrameInSuper().top, 0);
    EXPECT_EQ(PanelHeight(), 60);
    EXPECT_EQ(ListTop(), 60);
    EXPECT_EQ(mPanel->SeparatorTop(), 58);
    mPanel->Close();
    EXPECT_EQ(mPanel->GetFrameInSuper().top, -44);
    EXPECT_EQ(ListTop(), 16);
    EXPECT_FALSE(mPanel->IsShownSelf());
    EXPECT_LT(mPanel->SeparatorTop(), 0);  // above the frame: not seen
}

TEST_F(StatusPanelTest, TheSelectionKeepsOneOfEachPairAndTheCaptionOnlyNewTexts) {
    Make(true);
    const StatusSelection a{0x1234, 1}, b{0x1234, 2};
    for (const StatusSelection* pair : {&a, &a, &b})
        mPanel->ListenToMessage(msg_StatusSelect, const_cast<StatusSelection*>(pair));
    EXPECT_EQ(mPanel->GetSelection(), (std::vector<StatusSelection>{a, b}));
    const StatusSelection absent{0x9999, 1};
    mPanel->ListenToMessage(msg_StatusDeselect, const_cast<StatusSelection*>(&absent));
    mPanel->ListenToMessage(msg_StatusDeselect, const_cast<StatusSelection*>(&a));
    EXPECT_EQ(mPanel->GetSelection(), (std::vector<StatusSelection>{b}));
    EXPECT_EQ(mPanel->updates, 4);  // each change but the pair that was not there
    std::string text(300, 'x');
    mPanel->ListenToMessage(msg_StatusCaption, text.data());
    EXPECT_EQ(mCaption->GetDescriptor().size(), 255u);
    mWindow->UpdatePort();
    mPanel->ListenToMessage(msg_StatusCaption, text.data());
    EXPECT_TRUE(mWindow->GetUpdateRegion().IsEmpty());  // the same text draws nothing again
}

}  // namespace
