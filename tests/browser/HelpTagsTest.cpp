// Help tags on the headless display: the innermost pane's tag after the delay, once per resting
// place; listeners that veto, move or hurry a tag; the state texts; any key or click takes the
// tag down; a covered pane and an inactive window show none. And a background tab's preview through its tag.

#include "browser/dialogs/ABalloon.h"

#include <gtest/gtest.h>

#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/TabPreview.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "platform/views/LControl.h"
#include "platform/views/UHelpTag.h"
#include "tests/support/BrowserUI.h"

namespace {

// A listener that edits what the tag asks.
struct TagListener : LListener {
    bool veto = false, otherSide = false, hurry = false;
    int heard = 0;
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        ++heard;
        if (inMessage == msg_BalloonWillShow) {
            auto* record = static_cast<BalloonShowRecord*>(ioParam);
            if (veto) record->show = 0;
            if (otherSide) record->defaultSide = 0;
        }
        if (inMessage == msg_BalloonDelay && hurry) *static_cast<SInt32*>(ioParam) = 1;
    }
};

class HelpTagsTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        UHelpTag::Hide();
        UHelpTag::SetDelay(1000);  // 58 ticks
        // An outer view (10,10)-(210,110) with an inner button (20,20)-(120,60), both tagged.
        mWindow = MakeWindow(R"({"class": "view", "id": 1, "frame": [10, 10, 210, 110], "image": [200, 100],
                                 "panes": [{"class": "push", "id": 2, "frame": [10, 10, 110, 50], "title": "B"}]})");
        mOuter = mWindow->FindPaneByID(1);
        mInner = mWindow->FindPaneByID(2);
        mOuterTag = new ABalloon("outer", "outer", "outer", "outer");
        mInnerTag = new ABalloon("inner off disabled", "inner off", "inner on disabled", "inner on");
        mOuter->AddAttachment(mOuterTag);
        mInner->AddAttachment(mInnerTag);
        mInnerTag->AddListener(&mListener);
    }
    void TearDown() override {
        UHelpTag::Hide();
        HeadlessUITest::TearDown();
    }
    // An idle pass with the mouse at a port point of the window.
    void Rest(SInt32 h, SInt32 v, UInt32 when, EventKind what = nullEvent) {
        EventRecord e{};
        e.what = what;
        Point global{v, h};
        mWindow->PortToGlobalPoint(global);
        e.where = global;
        e.when = when;
        ABalloonHelper::sTheHelper->SpendTime(e);
    }

    LWindow* mWindow = nullptr;
    LPane* mOuter = nullptr;
    LPane* mInner = nullptr;
    ABalloon* mOuterTag = nullptr;
    ABalloon* mInnerTag = nullptr;
    TagListener mListener;
};

TEST_F(HelpTagsTest, TheInnermostPaneShowsItsTagOnceAfterTheDelayAndMovingRestartsIt) {
    Rest(40, 40, 1000);  // over the button, inside the view
    EXPECT_EQ(ABalloonHelper::GetTimeout(), 1000u + 58);
    Rest(40, 40, 1057);
    EXPECT_FALSE(UHelpTag::IsShowing());
    Rest(40, 40, 1058);
    ASSERT_TRUE(UHelpTag::IsShowing());
    EXPECT_EQ(UHelpTag::Current().text, "inner off");
    EXPECT_EQ(UHelpTag::Current().side, 0);
    // Shown once: a later pass at the same place does not show it again.
    UHelpTag::Hide();
    Rest(40, 40, 1200);
    EXPECT_FALSE(UHelpTag::IsShowing());
    // One pixel on restarts the delay; outside the button the view's tag is due.
    Rest(41, 40, 1300);
    EXPECT_EQ(ABalloonHelper::GetTimeout(), 1300u + 58);
    Rest(150, 90, 1400);
    Rest(150, 90, 1458);
    EXPECT_EQ(UHelpTag::Current().text, "outer");
    // Any key or click takes it down; an idle or update pass does not.
    Rest(150, 90, 1460, updateEvt);
    EXPECT_TRUE(UHelpTag::IsShowing());
    Rest(150, 90, 1461, keyDown);
    EXPECT_FALSE(UHelpTag::IsShowing());
}

TEST_F(HelpTagsTest, ListenersVetoMoveOrHurryTheTag) {
    mListener.hurry = true;
    Rest(40, 40, 2000);
    EXPECT_EQ(ABalloonHelper::GetTimeout(), 2000u + 29);
    mListener.otherSide = true;
    Rest(40, 40, 2029);
    ASSERT_TRUE(UHelpTag::IsShowing());
    EXPECT_EQ(UHelpTag::Current().side, 13);
    UHelpTag::Hide();
    mListener.veto = true;
    mInnerTag->DoBalloon();
    EXPECT_FALSE(UHelpTag::IsShowing());
    // A delay in microseconds (negative) counts the same.
    UHelpTag::SetDelay(-1000000);
    mListener.hurry = false;
    Rest(42, 40, 3000);
    EXPECT_EQ(ABalloonHelper::GetTimeout(), 3000u + 58);
}

TEST_F(HelpTagsTest, TheTextFollowsThePanesStateAndAnEmptyTextShowsNothing) {
    auto* button = dynamic_cast<LControl*>(mInner);
    ASSERT_NE(button, nullptr);
    struct Case {
        bool on, enabled;
        const char* text;
    };
    for (const Case c : {Case{false, false, "inner off disabled"}, Case{false, true, "inner off"},
                         Case{true, false, "inner on disabled"}, Case{true, true, "inner on"}}) {
        button->SetMaxValue(1);
        button->SetValue(c.on ? 1 : 0);
        if (c.enabled)
            button->Enable();
        else
            button->Disable();
        EXPECT_EQ(mInnerTag->ComputeString(*button), c.text);
    }
    auto* empty = new ABalloon("", "", "", "");
    mInner->AddAttachment(empty, mInnerTag);
    empty->DoBalloon();
    EXPECT_FALSE(UHelpTag::IsShowing());
    EXPECT_EQ(ABalloon::ComputeTip(Rect{10, 20, 31, 61}), (Point{20, 40}));
}

TEST_F(HelpTagsTest, APaneCoveredByAnotherShowsNoTag) {
    // A view over the button (as the address completion list lies over the tab bar).
    auto* cover = new LView(3, Rect{30, 30, 80, 80}, mWindow);
    cover->Show();
    Point covered{45, 45}, beside{25, 25};
    mWindow->PortToGlobalPoint(covered);
    mWindow->PortToGlobalPoint(beside);
    EXPECT_EQ(ABalloonHelper::FindCandidate(covered), nullptr);
    EXPECT_EQ(ABalloonHelper::FindCandidate(beside), mInnerTag);
}

TEST_F(HelpTagsTest, AnInactiveWindowShowsNoTags) {
    mWindow->Deactivate();
    Rest(40, 40, 4000);
    Rest(40, 40, 4100);
    EXPECT_FALSE(UHelpTag::IsShowing());
    EXPECT_EQ(ABalloonHelper::FindCandidate(Point{50, 50}), nullptr);
}

class TabPreviewTagTest : public BrowserUITest {
protected:
    void SetUp() override {
        BrowserUITest::SetUp();
        mPreview = Preferences::sTabPreview;
        Preferences::sTabPreview = 1;
        UHelpTag::Hide();
    }
    void TearDown() override {
        UHelpTag::Hide();
        Preferences::sTabPreview = mPreview;
        BrowserUITest::TearDown();
    }
    UInt8 mPreview = 0;
};

TEST_F(TabPreviewTagTest, ABackgroundTabsTagShowsThePreviewSoonerAndTheFrontTabsDoesNot) {
    auto* window = BrowserWindow::OpenNewWindow(false);
    window->CreateTab(-1, true);
    auto* bar = dynamic_cast<TabToolbar*>(window->FindPaneByID(TabToolbar::kPaneID));
    bar->Show();
    SInt32 half = 0;
    bar->GetButton(2)->GetHelpTag()->BroadcastMessage(msg_BalloonDelay, &half);
    EXPECT_EQ(half, 1);
    SInt32 front = 0;
    bar->GetButton(1)->GetHelpTag()->BroadcastMessage(msg_BalloonDelay, &front);
    EXPECT_EQ(front, 0);
    bar->GetButton(2)->GetHelpTag()->DoBalloon();
    ASSERT_NE(TabPreview::GetPreview(), nullptr);
    EXPECT_FALSE(bar->GetButton(2)->GetHelpTag()->IsDefaultSide());
    // An untitled tab has no text to show: only the preview is up, and goes with the tags.
    EXPECT_FALSE(UHelpTag::IsShowing());
    ABalloon::HideBalloons();
    EXPECT_EQ(TabPreview::GetPreview(), nullptr);
}

}  // namespace
