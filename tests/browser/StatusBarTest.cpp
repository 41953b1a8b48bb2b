// The buttons of the browser window's status bar: the lock shows while the current page came
// over a secure connection and opens its chain, the online button follows the offline setting
// and switches it, and the blocked pop-up and feed buttons show while the page has refused
// pop-ups or announces feeds, whose menus open them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/controls/CCicnButton.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowMessages.h"
#include "document/controller/Document.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/load/DownloadMessages.h"
#include "platform/text/UTF.h"
#include "tests/support/BrowserUI.h"

namespace status_bar_test {

constexpr PaneIDT kLock = 101, kOnline = 102, kPopups = 103, kFeeds = 104;

class StatusBarTest : public BrowserUITest {
protected:
    void TearDown() override {
        Document::sOpenCertificateWindow = nullptr;
        Preferences::sOfflineMode = mSavedOffline;
        BrowserUITest::TearDown();
    }
    static bool Shown(BrowserWindow* w, PaneIDT id) {
        LPane* pane = w->FindPaneByID(id);
        return pane && pane->IsVisible();
    }
    static CCicnButton* Button(BrowserWindow* w, PaneIDT id) { return dynamic_cast<CCicnButton*>(w->FindPaneByID(id)); }
    // The current tab's page, told by its download whether it is secure.
    static Document* Page(BrowserWindow* w) { return w->GetCurrentTab()->GetDocument(); }
    static void Secure(BrowserWindow* w, long inSecure) { Page(w)->ListenToMessage(msg_DownloadSecure, &inSecure); }

    UInt8 mSavedOffline = Preferences::sOfflineMode;
};

TEST_F(StatusBarTest, TheLockShowsOnSecurePagesOfTheCurrentTabAndOpensTheirChain) {
    static SInt32 shownCount;
    static std::string shownCipher;
    shownCount = 0;
    Document::sOpenCertificateWindow = [](SInt32 inCount, const StringList& inTexts) {
        shownCount = inCount;
        shownCipher = inTexts.Get(1) ? inTexts.Get(1) : "";
    };
    BrowserWindow* w = OpenBrowserWindow();
    ASSERT_NE(Button(w, kLock), nullptr);
    EXPECT_FALSE(Shown(w, kLock));
    Secure(w, 1);
    EXPECT_TRUE(Shown(w, kLock));
    EXPECT_EQ(Button(w, kLock)->GetValueMessage(), msg_ShowCertificate);
    EXPECT_EQ(Button(w, kLock)->GetNormalIcon(), IconInSet(241, Preferences::sIconSet));

    long wanted = 0;
    Page(w)->ListenToMessage(msg_DownloadWantChain, &wanted);
    DownloadSSLChain chain;
    chain.count = 1;
    chain.texts.Add("TLS_AES_256_GCM_SHA384");
    for (int i = 0; i < 16; ++i) chain.texts.Add("x");
    Page(w)->ListenToMessage(msg_DownloadChain, &chain);
    Button(w, kLock)->SimulateHotSpotClick(1);
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(shownCipher, "TLS_AES_256_GCM_SHA384");

    // A second tab's plain page hides the lock; back on the first tab it shows again.
    ASSERT_NE(w->CreateTab(-1, false), nullptr);
    EXPECT_FALSE(Shown(w, kLock));
    w->SetCurrentTab(1);
    EXPECT_TRUE(Shown(w, kLock));
    Secure(w, 0);
    EXPECT_FALSE(Shown(w, kLock));
}

TEST_F(StatusBarTest, TheOnlineButtonFollowsTheSettingAndAsksTheApplicationToSwitch) {
    BrowserWindow* w = OpenBrowserWindow();
    auto* online = dynamic_cast<COnlineButton*>(w->FindPaneByID(kOnline));
    ASSERT_NE(online, nullptr);
    const SInt16 set = Preferences::sIconSet;
    Preferences::sOfflineMode = 0;
    w->ObeyCommand(cmd_OnlineChanged);
    EXPECT_EQ(online->GetNormalIcon(), IconInSet(238, set));
    Preferences::sOfflineMode = 1;
    w->ObeyCommand(cmd_OnlineChanged);
    EXPECT_EQ(online->GetNormalIcon(), IconInSet(239, set));
    EXPECT_EQ(online->GetPushedIcon(), IconInSet(240, set));
    mApp->obeyed.clear();
    online->SimulateHotSpotClick(1);
    EXPECT_EQ(mApp->obeyed, std::vector<CommandT>{1003});
}

TEST_F(StatusBarTest, RefusedPopupsAndFeedsShowTheirButtonsWhoseMenusOpenThem) {
    BrowserWindow* w = OpenBrowserWindow();
    EXPECT_FALSE(Shown(w, kPopups));
    EXPECT_FALSE(Shown(w, kFeeds));
    const std::u16string name = u"offer";
    Page(w)->AddBlockedPopup(TitledPage("popup", "Popup").c_str(), reinterpret_cast<const UniChar*>(name.c_str()), "");
    EXPECT_TRUE(Shown(w, kPopups));
    // Items: allow the site, a line, the heading, the pop-up: two steps down reach it.
    Key(w, kKeyDownArrow);
    Key(w, kKeyDownArrow);
    Key(w, kKeyReturn);
    w->ListenToMessage(msg_BlockedPopupMenu, nullptr);
    RunPending();
    EXPECT_EQ(Page(w)->CountBlockedPopup(), 0) << "the pop-up was opened and forgotten";
    EXPECT_FALSE(Shown(w, kPopups));

    const std::string feed = TitledPage("feed", "The Feed");
    Page(w)->AddRSSFeed(feed.c_str(), reinterpret_cast<const UniChar*>(u"News"));
    EXPECT_TRUE(Shown(w, kFeeds));
    Key(w, kKeyDownArrow);
    Key(w, kKeyReturn);
    w->ListenToMessage(msg_FeedMenu, nullptr);
    RunPending();
    EXPECT_TRUE(PumpUntil([&] { return TitleOf(w->GetCurrentTab()) == "The Feed"; }));
    // The new page announces none.
    EXPECT_FALSE(Shown(w, kFeeds));
}

}  // namespace status_bar_test
