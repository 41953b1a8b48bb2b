// The dialog library driven by scripted clicks and keys on the headless display.

#include "browser/dialogs/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/controls/ControlClasses.h"
#include "browser/window/WindowTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LPeriodical.h"
#include "tests/support/HeadlessUI.h"

namespace {

// Alerts are 420 x 140 at (300, 260): OK at [320, 100, 400, 122], Cancel at [220, 100, 300, 122].
constexpr Point kOK{111, 360};
constexpr Point kCancel{111, 260};

// The user: on every pass of any loop, notes which dialog came to the front and, when told
// to, answers it with a key.
class FrontWatcher : public LPeriodical {
public:
    explicit FrontWatcher(HeadlessDisplay* display = nullptr, int32_t key = 0) : mDisplay(display), mKey(key) {}
    std::vector<PaneIDT> shown;
    size_t mostOpen = 0;  // dialogs on screen at once
    void SpendTime(const EventRecord&) override {
        size_t open = 0;
        for (LWindow* w : LWindow::GetWindowList()) open += w->GetPaneID() > 0 ? 1 : 0;
        mostOpen = std::max(mostOpen, open);
        LWindow* front = LWindow::GetFrontWindow();
        const PaneIDT id = front ? front->GetPaneID() : 0;
        if (id <= 0 || front->GetDisplayWindow() == mLast) return;
        mLast = front->GetDisplayWindow();  // ids are never reused, addresses may be
        shown.push_back(id);
        if (mDisplay)
            mDisplay->PostEvent(DisplayEvent{DisplayEventKind::KeyDown, front->GetDisplayWindow(), {}, 0, 0, mKey});
    }

private:
    HeadlessDisplay* mDisplay;
    int32_t mKey;
    uint32_t mLast = 0;
};

class DialogTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        mDialog = std::make_unique<Dialog>();
    }
    void TearDown() override {
        mDialog.reset();
        Dialog::sAlerts.RemoveAll();
        SetOnlineToolsHost(nullptr);
        HeadlessUITest::TearDown();
    }
    std::unique_ptr<Dialog> mDialog;
};

TEST_F(DialogTest, AlertsAnswerTheirButtonsByClickAndKey) {
    // The display numbers windows in order: each alert gets the id after the last one made.
    uint32_t next = mDisplay->CreateWindow(Rect{0, 0, 10, 10}, "probe") + 1;
    mDisplay->DestroyWindow(next - 1);
    struct Case {
        const char* name;
        DisplayEvent event;
        MessageT expected;
    };
    const Case cases[] = {
        {"OK clicked", DisplayEvent{DisplayEventKind::MouseDown, 0, kOK}, msg_OK},
        {"Cancel clicked", DisplayEvent{DisplayEventKind::MouseDown, 0, kCancel}, msg_Cancel},
        {"Return", DisplayEvent{DisplayEventKind::KeyDown, 0, {}, 0, 0, kKeyReturn}, msg_OK},
        {"Escape", DisplayEvent{DisplayEventKind::KeyDown, 0, {}, 0, 0, kKeyEscape}, msg_Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayEvent e = c.event;
        e.window = next;
        mDisplay->PostEvent(e);
        if (e.kind == DisplayEventKind::MouseDown) {
            e.kind = DisplayEventKind::MouseUp;
            mDisplay->PostEvent(e);
        }
        EXPECT_EQ(Dialog::Do(134), c.expected);
        ++next;
    }
}

TEST_F(DialogTest, AnAlertAlreadyOpenIsNotShownAgain) {
    LWindow* open = WindowTools::Open(134, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Dialog::Do(134), msg_Cancel);
    EXPECT_EQ(Dialog::Do(-5), msg_Cancel);
    EXPECT_EQ(Dialog::Do(9999), msg_Cancel);  // no such resource
    delete open;
}

TEST_F(DialogTest, QueuedAlertsShowOnceEachInOrder) {
    FrontWatcher watcher(mDisplay, kKeyReturn);
    watcher.StartRepeating();
    Dialog::AddAlert(184);
    Dialog::AddAlert(184);
    Dialog::AddAlert(207);
    EXPECT_EQ(Dialog::sAlerts.Count(), 2);
    for (int i = 0; i < 50; ++i) mApp->ProcessNextEvent();
    EXPECT_EQ(watcher.shown, (std::vector<PaneIDT>{184, 207}));
    EXPECT_EQ(watcher.mostOpen, 1u);  // 207 waited until 184 was answered
    EXPECT_EQ(Dialog::sAlerts.Count(), 0);
    EXPECT_FALSE(mDialog->IsIdling());
}

TEST_F(DialogTest, KioskModeReplacesAndSwallowsAlerts) {
    KioskHost kiosk;
    SetOnlineToolsHost(&kiosk);
    FrontWatcher watcher(mDisplay, kKeyReturn);
    watcher.StartRepeating();
    const int32_t attention = mDisplay->CountAttentionRequests();
    EXPECT_EQ(Dialog::Do(175), msg_Cancel);
    EXPECT_TRUE(watcher.shown.empty());
    EXPECT_EQ(Dialog::Do(174), msg_OK);
    EXPECT_EQ(watcher.shown, std::vector<PaneIDT>{186});
    EXPECT_EQ(mDisplay->CountAttentionRequests(), attention);
}

TEST_F(DialogTest, AnAlertInTheBackgroundAsksForAttentionOnce) {
    LWindow* page = MakeWindow("");
    page->Deactivate();  // the program is in the background
    FrontWatcher user(mDisplay, kKeyReturn);
    user.StartRepeating();
    const int32_t attention = mDisplay->CountAttentionRequests();
    EXPECT_EQ(Dialog::Do(174), msg_OK);
    EXPECT_EQ(mDisplay->CountAttentionRequests(), attention + 1);
}

TEST_F(DialogTest, DeleteAsksAsTheSettingSays) {
    const UInt8 saved = Preferences::sDelete;
    FrontWatcher watcher(mDisplay, kKeyEscape);
    watcher.StartRepeating();
    Preferences::sDelete = 0;
    EXPECT_EQ(Dialog::Delete(nullptr, true), msg_OK);
    Preferences::sDelete = 1;
    EXPECT_EQ(Dialog::Delete(nullptr, false), msg_OK);
    EXPECT_TRUE(watcher.shown.empty());
    Preferences::sDelete = 2;
    EXPECT_EQ(Dialog::Delete(nullptr, false), msg_Cancel);
    EXPECT_EQ(watcher.shown, std::vector<PaneIDT>{134});
    Preferences::sDelete = saved;
}

TEST_F(DialogTest, OnlyAboutIsEnabledWhileADialogIsTheTarget) {
    LWindow* dialog = WindowTools::Open(134, nullptr);
    ASSERT_NE(dialog, nullptr);
    LCommander::SwitchTarget(dialog);
    for (CommandT command : {cmd_About, cmd_Copy, CommandT(2), CommandT(40000)}) {
        bool enabled = !(command == cmd_About), usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        LCommander::GetTarget()->ProcessCommandStatus(command, enabled, usesMark, mark, name);
        EXPECT_EQ(enabled, command == cmd_About) << command;
    }
    delete dialog;
}

TEST_F(DialogTest, TabbedDialogSwitchesPanelsAndEndsOnOK) {
    // Two tabs over a tab background, each showing its own panel; OK and Cancel below.
    LWindow* dialog = MakeWindow(R"({"class": "CTbg", "id": 5, "frame": [10, 30, 390, 250]},
        {"class": "CTab", "id": 1, "frame": [20, 8, 120, 30], "title": "General", "value": 1, "link": 11, "message": 61},
        {"class": "CTab", "id": 2, "frame": [120, 8, 220, 30], "title": "Schedule", "link": 12, "message": 62},
        {"class": "view", "id": 11, "frame": [20, 40, 380, 240]},
        {"class": "view", "id": 12, "frame": [20, 40, 380, 240], "panes": [
            {"class": "cbox", "id": 21, "frame": [10, 10, 200, 30], "title": "Check weekly", "message": 71}]},
        {"class": "push", "id": 900, "frame": [300, 260, 380, 282], "title": "OK", "message": 900},
        {"class": "push", "id": 901, "frame": [200, 260, 280, 282], "title": "Cancel", "message": 901})",
                                 "Dlog", R"(, "default": 900, "cancel": 901)");
    SetupTabControl(*dialog);
    EXPECT_TRUE(dialog->FindPaneByID(11)->IsVisible());
    EXPECT_FALSE(dialog->FindPaneByID(12)->IsVisible());
    auto handler = WindowTools::StartDialog(dialog, mApp.get());
    // The user: the second tab, its check box, then OK.
    Click(dialog, 170, 20);
    Click(dialog, 40, 60);
    Click(dialog, 340, 270);
    std::vector<MessageT> heard;
    for (int i = 0; i < 200 && (heard.empty() || (heard.back() != msg_OK && heard.back() != msg_Cancel)); ++i)
        if (const MessageT m = WindowTools::DoDialog(*handler); m != msg_Nothing) heard.push_back(m);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), msg_OK);
    // One message a pass: the tab's switch reaches the loop as the control-clicked message.
    EXPECT_EQ(heard, (std::vector<MessageT>{msg_ControlClicked, 71, msg_OK}));
    EXPECT_FALSE(dialog->FindPaneByID(11)->IsVisible());
    EXPECT_TRUE(dialog->FindPaneByID(12)->IsVisible());
    EXPECT_EQ(dynamic_cast<LControl*>(dialog->FindPaneByID(1))->GetValue(), 0);
    EXPECT_EQ(dynamic_cast<LControl*>(dialog->FindPaneByID(21))->GetValue(), 1);
    WindowTools::EndDialog(std::move(handler));
}

}  // namespace
