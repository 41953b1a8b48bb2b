// The page's context menu: what a click offers depends on what lies under it (plain text, a
// link, a picture, the selection) and on the settings' switches; its items open the link in
// a new tab or window, copy addresses, set the home page and download; its headings list
// scrolls to a heading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/shell/PageContextMenu.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HeadlessPage.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/services/Launch.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "tests/support/TemporaryProfile.h"

namespace page_context_menu_test {

using namespace PageContextMenu;

// The window services as a page reaches them: what would be opened and downloaded.
class RecordingServices : public DocumentServices {
public:
    bool OpenBrowserWindow(CURL& url, const char* referrer, const FSSpec*, bool newWindow, bool chooseTab,
                           bool background) override {
        opened.push_back(std::string(url.GetURL()) + (newWindow ? " new" : "") + (chooseTab ? " tab-flag" : "") +
                         (background ? " back" : "") + " from " + (referrer != nullptr ? referrer : "-"));
        return true;
    }
    bool DownloadURL(const char* url, const char*, bool) override {
        downloads.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
    std::vector<std::string> downloads;
};

class ContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDocumentServices(&mServices);
        mSaved = {Preferences::sCMLink, Preferences::sTabsInsteadWindows, Preferences::sUseTabs, Preferences::sCMJava};
        mHomePage = Preferences::sHomePage != nullptr ? Preferences::sHomePage : "";
        std::string error;
        const std::string html =
            "<html><head><title>Menu page</title></head><body style=\"margin:0\">"
            "<h1 id=h1>First</h1><p id=text>Plain words</p>"
            "<p><a id=link href=\"next.html\">Next page</a> <a href=\"other.html\"></a></p>"
            "<div style=\"height:2000px\"></div><h2 id=h2>Second</h2><div style=\"height:1000px\"></div>"
            "<img id=pic src=\"missing.png\" width=20 height=20 longdesc=\"about.html\">"
            "<div style=\"background-image: url(tile.png); height: 20px\"><b id=tiled>on a picture</b></div>"
            "<applet id=applet code=Clock.class width=20 height=20></applet>"
            "</body></html>";
        ASSERT_TRUE(mPage.LoadBytes("http://example.test/dir/page.html", "text/html", "utf-8",
                                    std::vector<char>(html.begin(), html.end()), 30, error))
            << error;
    }
    void TearDown() override {
        SetDocumentServices(nullptr);
        Preferences::sCMLink = mSaved[0];
        Preferences::sTabsInsteadWindows = mSaved[1];
        Preferences::sUseTabs = mSaved[2];
        Preferences::sCMJava = mSaved[3];
        std::free(Preferences::sHomePage);
        Preferences::sHomePage = mHomePage.empty() ? nullptr : strdup(mHomePage.c_str());
    }

    Target At(const char16_t* id) {
        Document& document = mPage.GetDocument();
        return Inspect(document, document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(id)), Point{0, 0});
    }

    // A menu's items: commands by number, submenus as [id], separators as "-", others by text.
    static std::string Items(const LMenu& menu) {
        std::string out;
        for (SInt16 i = 1; i <= menu.CountItems(); ++i) {
            const SMenuItem* item = menu.GetItem(i);
            const std::string one = item->IsSeparator()    ? "-"
                                    : item->submenuID != 0 ? "[" + std::to_string(item->submenuID) + "]"
                                    : item->command > 0    ? std::to_string(item->command)
                                                           : item->text;
            out += (out.empty() ? "" : "|") + one;
        }
        return out;
    }
    static const LMenu& Menu(const std::vector<std::unique_ptr<LMenu>>& menus, SInt16 id) {
        for (const auto& menu : menus)
            if (menu->GetMenuID() == id) return *menu;
        throw std::runtime_error("no menu " + std::to_string(id));
    }

    TemporaryProfile mProfile;
    RecordingServices mServices;
    HeadlessPage mPage{600, 400};
    std::vector<UInt8> mSaved;
    std::string mHomePage;
};

TEST_F(ContextMenuTest, WhatAClickOffersDependsOnWhatLiesUnderIt) {
    struct Case {
        const char16_t* id;
        bool select;
        UInt8 linkSwitch;
        std::string main;
    };
    const Case cases[] = {
        // Plain text of a top-level page: back, forward, the page's items and submenus; no copy
        // and no speaking without a selection, no frame items.
        {u"text", false, 1, "454|453|-|503|466|-|[152]|[147]|[146]|435"},
        {u"text", true, 1, "454|453|-|13|497|-|503|466|-|[152]|[147]|[146]|435"},
        // A link: its items, and its submenu while the link switch is on.
        {u"link", false, 1, "454|453|-|504|456|432|458|461|-|503|466|-|[152]|[150]|[147]|[146]|435"},
        {u"link", false, 0, "454|453|-|504|456|432|458|461|-|503|466|-|[152]|[147]|[146]|435"},
        // A picture that did not come: load it, its long description, its submenu.
        {u"pic", false, 1, "454|453|-|472|479|-|503|466|-|[152]|[149]|[147]|[146]|435"},
        // Text over an ancestor's background picture: its submenu.
        {u"tiled", false, 1, "454|453|-|503|466|-|[152]|[148]|[147]|[146]|435"},
        // An applet: its submenu. Every click on the page ends with its link list (435).
        {u"applet", false, 1, "454|453|-|503|466|-|[152]|[153]|[147]|[146]|435"},
    };
    Document& document = mPage.GetDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(UTF16ToUTF8(c.id) + ": " + Items(*Build(At(c.id))[0]));
        Preferences::sCMLink = c.linkSwitch;
        if (c.select)
            document.SelectAll();
        else
            document.RemoveSelection(true);
        const auto menus = Build(At(c.id));
        ASSERT_EQ(menus.size(), 9u);
        EXPECT_EQ(Items(*menus[0]), c.main);
    }
    document.RemoveSelection(true);
    // The picture's submenu: what makes sense for a picture that is missing.
    EXPECT_EQ(Items(Menu(Build(At(u"pic")), kImageSubmenu)), "505|437|494|-|472|474|-|449");
    EXPECT_EQ(Items(Menu(Build(At(u"tiled")), kBackgroundSubmenu)), "480|506|476|436|-|478");
    // The applet's start is there but disabled: the program runs no applets. Its switch takes
    // the submenu away.
    const auto appletMenus = Build(At(u"applet"));
    const LMenu& applet = Menu(appletMenus, kAppletSubmenu);
    ASSERT_EQ(Items(applet), "438");
    EXPECT_FALSE(applet.GetItem(1)->enabled);
    Preferences::sCMJava = 0;
    EXPECT_EQ(Items(*Build(At(u"applet"))[0]), "454|453|-|503|466|-|[152]|[147]|[146]|435");
    // Without tabs nothing offers a new tab.
    Preferences::sUseTabs = 0;
    EXPECT_EQ(Items(*Build(At(u"link"))[0]), "454|453|-|456|432|458|461|-|466|-|[152]|[150]|[147]|[146]|435");
}

TEST_F(ContextMenuTest, TheListsHoldThePagesHeadingsAndLinks) {
    const auto menus = Build(At(u"text"));
    EXPECT_EQ(Items(Menu(menus, kHeadingsListMenu)), "Top of Page|End of Page|-|First| Second");
    EXPECT_EQ(Items(Menu(menus, kLinksListMenu)), "Next page|http://example.test/dir/other.html");
    // Choosing a heading scrolls the page to it; the end of the page is as far as it goes.
    Document& document = mPage.GetDocument();
    const Target target = At(u"text");
    ASSERT_EQ(target.headings.size(), 5u);
    Obey(target, kHeadingsListMenu, 5, 0);
    SInt32 h = 0, v = 0;
    document.GetScrollPosition(h, v);
    EXPECT_GT(v, 2000);
    EXPECT_EQ(v, target.headings[4].top);
    Obey(target, kHeadingsListMenu, 1, 0);
    document.GetScrollPosition(h, v);
    EXPECT_EQ(v, 0);
}

TEST_F(ContextMenuTest, TheLinkItemsOpenCopyDownloadAndSetTheHomePage) {
    Preferences::sTabsInsteadWindows = 0;
    const Target link = At(u"link");
    const std::string url = "http://example.test/dir/next.html";
    Obey(link, kMainMenu, 0, kOpenLinkTab);
    Obey(link, kMainMenu, 0, kOpenLinkWindow);
    Obey(link, kLinkSubmenu, 0, kOpenLinkBackground);
    // Where new windows are tabs, a new tab is asked for with the flag off.
    Preferences::sTabsInsteadWindows = 1;
    Obey(link, kMainMenu, 0, kOpenLinkTab);
    const std::string from = " from http://example.test/dir/page.html";
    EXPECT_EQ(mServices.opened, (std::vector<std::string>{url + " new tab-flag" + from, url + " new" + from,
                                                          url + " new back" + from, url + " new" + from}));
    Obey(link, kMainMenu, 0, kCopyLink);
    std::string copied;
    EXPECT_TRUE(GetDisplay().GetClipboardText(copied));
    EXPECT_EQ(copied, url);
    Obey(link, kMainMenu, 0, kDownloadLink);
    EXPECT_EQ(mServices.downloads, std::vector<std::string>{url});
    Obey(link, kLinkSubmenu, 0, kLinkHomePage);
    ASSERT_NE(Preferences::sHomePage, nullptr);
    EXPECT_STREQ(Preferences::sHomePage, url.c_str());
    // The page's own address.
    Obey(At(u"text"), kPageSubmenu, 0, kCopyPageURL);
    EXPECT_TRUE(GetDisplay().GetClipboardText(copied));
    EXPECT_EQ(copied, "http://example.test/dir/page.html");
    // The link list: a page of the program's own, in a new window.
    mServices.opened.clear();
    Obey(At(u"text"), kMainMenu, 0, kLinkManager);
    ASSERT_EQ(mServices.opened.size(), 1u);
    EXPECT_EQ(mServices.opened[0].rfind("file:", 0), 0u) << mServices.opened[0];
    EXPECT_NE(mServices.opened[0].find(" new from -"), std::string::npos) << mServices.opened[0];
}

TEST_F(ContextMenuTest, TheBackgroundPictureItemsOpenAndCopyItsAddress) {
    Preferences::sTabsInsteadWindows = 0;
    const Target tiled = At(u"tiled");
    const std::string url = "http://example.test/dir/tile.png";
    EXPECT_EQ(tiled.backgroundURL, url);
    Obey(tiled, kBackgroundSubmenu, 0, kOpenBackground);
    Obey(tiled, kBackgroundSubmenu, 0, kOpenBackgroundTab);
    const std::string from = " from http://example.test/dir/page.html";
    EXPECT_EQ(mServices.opened, (std::vector<std::string>{url + " new" + from, url + " new tab-flag" + from}));
    Obey(tiled, kBackgroundSubmenu, 0, kCopyBackgroundURL);
    std::string copied;
    EXPECT_TRUE(GetDisplay().GetClipboardText(copied));
    EXPECT_EQ(copied, url);
    // A picture from the network is no file of the desktop's to open.
    EXPECT_FALSE(GlobalImageCache::OpenInHelper(tiled.backgroundHandle));
    // Plain text without a picture behind it offers none.
    EXPECT_EQ(At(u"text").backgroundHandle, nullptr);
}

// The desktop's opener, recorded instead of started.
class RecordingLauncher final : public ProgramLauncher {
public:
    RecordingLauncher() { SetProgramLauncher(this); }
    ~RecordingLauncher() override { SetProgramLauncher(nullptr); }
    OSErr Launch(const std::vector<std::string>& inArguments) override {
        launched.push_back(inArguments);
        return noErr;
    }
    std::vector<std::vector<std::string>> launched;
};

TEST_F(ContextMenuTest, ALocalBackgroundPictureOpensInTheDesktopsApplication) {
    const std::string picture =
        std::filesystem::canonical(std::string(std::getenv("TOLM_SOURCE_DIR")) + "/tests/fixtures/images/alpha.png");
    const std::string html = "<body><p id=over style=\"background: url(file://" + picture + ")\">text</p></body>";
    HeadlessPage local(300, 200);
    std::string error;
    ASSERT_TRUE(local.LoadBytes("file:///tmp/page.html", "text/html", "utf-8",
                                std::vector<char>(html.begin(), html.end()), 30, error))
        << error;
    Document& document = local.GetDocument();
    const Target target =
        Inspect(document, document.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"over")), Point{0, 0});
    ASSERT_NE(target.backgroundHandle, nullptr);
    RecordingLauncher launcher;
    Obey(target, kBackgroundSubmenu, 0, kOpenBackgroundInHelper);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-open", picture}));
}

}  // namespace page_context_menu_test
