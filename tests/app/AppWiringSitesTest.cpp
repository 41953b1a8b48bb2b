// The program as a user meets it, on the sites' side: the site settings of one site reach its
// pages and no other site's, whether set in their file or in the site-settings window, the
// cookie question of the ask mode is remembered for the site, and a cookie deleted in the
// cookie window is not sent again.

#include "tests/app/AppWiring.h"

#include "media/objects/GlobalImageCache.h"

namespace {

// A suite of its own: gtest takes one fixture class per suite, and this file's is its own.
using AppWiringSitesTest = AppWiringTest;

// A page with a picture and a style sheet, which sets a cookie.
std::string SitePage(const std::string& inRequest) {
    if (inRequest.starts_with("GET /style.css")) return PageServer::Answer(200, "p { margin: 0 }", "", "text/css");
    if (inRequest.starts_with("GET /pic.png")) return PageServer::Answer(404, "none");
    return PageServer::Answer(200,
                              "<html><head><title>Site</title><link rel=\"stylesheet\" href=\"/style.css\"></head>"
                              "<body><p>Text</p><img src=\"/pic.png\" width=\"10\" height=\"10\"></body></html>",
                              "Set-Cookie: id=1; Path=/; Expires=Wed, 01 Jan 2031 00:00:00 GMT\r\n");
}

// The request of the server whose request line holds the text ("" when none came).
std::string RequestFor(PageServer& inServer, const std::string& inText) {
    for (const std::string& request : inServer.Requests())
        if (request.substr(0, request.find("\r\n")).find(inText) != std::string::npos) return request;
    return "";
}

TEST_F(AppWiringSitesTest, SiteSettingsOfOneSiteTakeEffectOnThatSiteOnly) {
    PageServer guarded(SitePage), open(SitePage);
    const std::string guardedSite = "http://127.0.0.1:" + std::to_string(guarded.Port());
    const std::string openSite = "http://127.0.0.1:" + std::to_string(open.Port());
    // The user's own configuration for one site: no images, no scripts, no pop-ups, no
    // cookies, no referrers. It is saved at quit and read at the next start.
    RunProgram(
        "about:blank", [](LWindow&) {}, [] { return FrontPage() && FrontPage()->IsLoadComplete(); },
        [&] {
            using GFM = GlobalFilterManager;
            Configuration* config = GFM::AddConfig("Strict site", "", "", 1, 0, 0, 1);
            ASSERT_NE(config, nullptr);
            PrefsScript script = Preferences::sScript;
            script.mRunScripts = 0;
            script.mOpenPopups = 0;
            PrefsNetwork network;
            network.mReferrer = 2;
            PrefsCookie cookie = Preferences::sCookies;
            cookie.mAcceptMode = 1;
            PrefsEmbed embed = Preferences::sEmbed;
            embed.mShowImages = 0;
            embed.mSiteSwitch = 0;  // its own switches: with this on, the global ones stand
            for (UInt16 panel : {GFM::kEmbed, GFM::kScript, GFM::kNetwork, GFM::kCookie})
                GFM::SetPrefsPanelEnabled(config, panel, true);
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kEmbed, guardedSite.c_str(), true), embed));
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kScript, guardedSite.c_str(), true), script));
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kNetwork, guardedSite.c_str(), true), network));
            EXPECT_TRUE(GFM::SetPrefs(GFM::AddURLRef(config, GFM::kCookie, guardedSite.c_str(), true), cookie));
        });

    struct Seen {
        PrefsScript script;
    };
    auto visit = [&](PageServer& server, const std::string& site, Seen& seen, bool images) {
        // Twice: the second load sends the cookie the first one may have kept.
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<PaneIDT> dialogs = RunProgram(
                site + "/page" + std::to_string(pass), [](LWindow&) {},
                [&] {
                    return Loaded(FrontPage(), "Site") && server.CountRequests("/style.css") > 0 &&
                           (!images || server.CountRequests("/pic.png") > 0);
                },
                [&] { seen.script = FrontPage()->GetScriptPrefs(); });
            EXPECT_TRUE(dialogs.empty());
        }
    };
    Seen strict, relaxed;
    visit(guarded, guardedSite, strict, false);
    visit(open, openSite, relaxed, true);

    EXPECT_EQ(guarded.CountRequests("/pic.png"), 0u) << "the picture was asked for where images are off";
    EXPECT_GT(open.CountRequests("/pic.png"), 0u);

    EXPECT_EQ(strict.script.mRunScripts, 0);
    EXPECT_EQ(strict.script.mOpenPopups, 0);
    EXPECT_EQ(RequestFor(guarded, "/style.css").find("Referer:"), std::string::npos);
    EXPECT_EQ(RequestFor(guarded, "/page1").find("Cookie:"), std::string::npos);

    EXPECT_EQ(relaxed.script.mRunScripts, 1);
    EXPECT_EQ(relaxed.script.mOpenPopups, 1);
    EXPECT_NE(RequestFor(open, "/style.css").find("Referer: " + openSite + "/page0"), std::string::npos);
    EXPECT_NE(RequestFor(open, "/page1").find("Cookie: id=1"), std::string::npos);
}

// The user opens View > Site Settings, and on the pages of a configuration's patterns for one
// site switches images and pop-ups off and has cookies asked for; the next visit of the site
// asks for no picture, asks about its cookie and opens no pop-up.
TEST_F(AppWiringSitesTest, SiteSettingsChangedInTheWindowTakeEffectOnTheSitesNextLoad) {
    PageServer server([](const std::string& request) {
        if (request.starts_with("GET /pic.png")) return PageServer::Answer(200, "none", "", "image/png");
        if (request.starts_with("GET /pop")) return PageServer::Answer(200, "<title>Pop</title>");
        return PageServer::Answer(200,
                                  "<html><head><title>Site</title></head><body onload=\"window.open('/pop')\">"
                                  "<img src=\"/pic.png\" width=\"10\" height=\"10\"></body></html>",
                                  "Set-Cookie: asked=1; Path=/\r\n");
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    Cookie::RemoveAll();  // another test's cookie of this host would not be asked about again
    const UInt8 savedExpert = Preferences::sFilterExpertMode;
    Preferences::sFilterExpertMode = 1;
    std::vector<PaneIDT> pages;
    bool changed = false;
    RunProgram(
        "about:blank", [](LWindow&) {},
        [&] {
            if (changed) return true;
            if (!FrontPage() || !FrontPage()->IsLoadComplete()) return false;
            changed = true;
            using GFM = GlobalFilterManager;
            Configuration* config = GFM::AddConfig("My sites", "", "", 256, 2, 0, 1);
            for (UInt16 panel : {GFM::kEmbed, GFM::kScript, GFM::kCookie}) {
                GFM::SetPrefsPanelEnabled(config, panel, true);
                GFM::AddURLRef(config, panel, (site + "/*").c_str(), true);
            }
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppShowSiteSettings, nullptr);
            CFilterWindow* window = CFilterWindow::Find();
            if (!window) {
                ADD_FAILURE() << "no site-settings window";
                return true;
            }
            const auto choose = [&](UInt16 panel) {
                window->GetTable(kFilterConfigTable)->Select(nullptr, GFM::GetConfigIndex(config));
                window->GetTable(kFilterPanelTable)->Select(nullptr, panel);
                window->GetTable(kFilterURLTable)->Select(nullptr, 1);
                pages.push_back(window->GetPageID());
            };
            choose(GFM::kEmbed);
            WindowTools::SetValue(window, 1201, 0);  // the site's own switches
            WindowTools::SetValue(window, 1200, 0);  // no images
            choose(GFM::kScript);
            WindowTools::SetValue(window, 1300, 2);  // scripts run
            WindowTools::SetValue(window, 1326, 0);  // no pop-ups
            choose(GFM::kCookie);
            WindowTools::SetValue(window, 1500, 3);  // ask
            window->DoClose();
            return true;
        });
    Preferences::sFilterExpertMode = savedExpert;
    EXPECT_EQ(pages, (std::vector<PaneIDT>{1002, 1003, 1005}));

    PrefsScript seen;
    size_t windows = 0;
    const std::vector<PaneIDT> dialogs = RunProgram(
        site + "/page", [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn); },
        [] { return Loaded(FrontPage(), "Site"); },
        [&] {
            seen = FrontPage()->GetScriptPrefs();
            windows = 0;
            for (LWindow* window : LWindow::GetWindowList()) windows += dynamic_cast<BrowserWindow*>(window) != nullptr;
        });
    EXPECT_EQ(dialogs, std::vector<PaneIDT>{149}) << "the cookie was not asked about";
    EXPECT_EQ(server.CountRequests("/pic.png"), 0u) << "the picture was asked for where images are off";
    EXPECT_EQ(server.CountRequests("/pop"), 0u) << "the pop-up opened";
    EXPECT_EQ(seen.mOpenPopups, 0);
    EXPECT_EQ(windows, 1u);
}

// The site-settings window's Help button shows the window's own help page.
TEST_F(AppWiringSitesTest, TheSiteSettingsHelpButtonShowsItsHelpPage) {
    bool clicked = false;
    RunProgram(
        "about:blank", [](LWindow&) {},
        [&] {
            if (clicked) return Loaded(FrontPage(), "Site Settings Help");
            if (!FrontPage() || !FrontPage()->IsLoadComplete()) return false;
            clicked = true;
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppShowSiteSettings, nullptr);
            CFilterWindow* window = CFilterWindow::Find();
            if (!window) {
                ADD_FAILURE() << "no site-settings window";
                return true;
            }
            EXPECT_NE(window->FindPaneByID(106), nullptr) << "no Help button";
            window->ListenToMessage(106, nullptr);  // the button's message
            return false;
        });
}

TEST_F(AppWiringSitesTest, TheAskModeShowsTheCookieQuestionAndRemembersTheAnswerForTheSite) {
    int served = 0;
    PageServer server([&](const std::string& request) {
        if (!request.starts_with("GET /page")) return PageServer::Answer(404, "none");
        // Each page sets a cookie of a new name.
        return PageServer::Answer(200, "<html><head><title>Site</title></head><body>Text</body></html>",
                                  "Set-Cookie: n" + std::to_string(++served) + "=v; Path=/\r\n");
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    RunProgram(
        "about:blank", [](LWindow&) {}, [] { return FrontPage() && FrontPage()->IsLoadComplete(); },
        [] { Preferences::sCookies.mAcceptMode = 2; });  // ask, kept in the settings

    std::string shownName;
    const std::vector<PaneIDT> asked = RunProgram(
        site + "/page",
        [&](LWindow& dialog) {
            shownName = WindowTools::GetText(&dialog, 3);
            ClickPane(dialog, 13);  // always accept the cookies of this site
            mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn);
        },
        [] { return Loaded(FrontPage(), "Site"); });
    EXPECT_EQ(asked, std::vector<PaneIDT>{149});
    EXPECT_EQ(shownName, "n1");

    bool kept = false;
    const std::vector<PaneIDT> later = RunProgram(
        site + "/page", [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyEscape); },
        [] { return Loaded(FrontPage(), "Site"); },
        [&] { kept = Cookie::Find("n2", "127.0.0.1", "/", nullptr) != nullptr; });
    EXPECT_TRUE(later.empty()) << "asked again for a site the user always accepts";
    EXPECT_TRUE(kept);
    EXPECT_EQ(Preferences::sCookies.mAcceptMode, 2);
}

TEST_F(AppWiringSitesTest, ACookieDeletedInTheCookieWindowIsNotSentWithTheNextRequest) {
    PageServer server([](const std::string& request) {
        if (request.starts_with("GET /again"))
            return PageServer::Answer(200, "<html><head><title>Again</title></head><body>Again</body></html>");
        // The pages' site icon: the site has none (and sets no cookie with it).
        if (request.starts_with("GET /favicon.ico")) return PageServer::Answer(404, "");
        return PageServer::Answer(200, "<html><head><title>Set</title></head><body>Set</body></html>",
                                  "Set-Cookie: gone=1; Path=/\r\nSet-Cookie: kept=2; Path=/\r\n");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const UInt8 savedDelete = Preferences::sDelete;
    Preferences::sDelete = 0;
    Cookie::RemoveAll();
    std::vector<std::string> listed;
    int step = 0;
    RunProgram(
        base + "/set", [](LWindow&) {},
        [&] {
            if (step == 0 && Loaded(FrontPage(), "Set")) {
                LCommander::GetTopCommander()->ProcessCommand(kShowCookies, nullptr);
                CListWindow* window = CListWindow::FindWindow(kCookieWindowID, nullptr);
                CListOutlineTable* table = window ? window->GetTable() : nullptr;
                if (!table) {
                    ADD_FAILURE() << "no cookie window";
                    return true;
                }
                window->UpdatePort();
                // The user clicks the row of the cookie named "gone" and presses Delete.
                for (TableIndexT r = 1; r <= table->CountRows(); ++r) {
                    SOutlineDrawContents site, name;
                    table->FindItemForRow(r)->GetDrawContents(STableCell{r, 1}, site);
                    table->FindItemForRow(r)->GetDrawContents(STableCell{r, 2}, name);
                    listed.push_back(UTF16ToUTF8(site.outTextString) + " " + UTF16ToUTF8(name.outTextString));
                    if (name.outTextString != u"gone") continue;
                    Rect cell;
                    table->GetLocalCellRect(STableCell{r, 2}, cell);
                    Point where{SInt16((cell.top + cell.bottom) / 2), SInt16(cell.left + 10)};
                    table->LocalToPortPoint(where);
                    mDisplay->PostClick(window->GetDisplayWindow(), where);
                    mDisplay->PostKey(window->GetDisplayWindow(), 0x7F);
                }
                step = 1;
            } else if (step == 1 && Cookie::Count() == 1) {
                if (CListWindow* window = CListWindow::FindWindow(kCookieWindowID, nullptr)) window->DoClose();
                BrowserWindow::GetTopBrowser()->GetCurrentTab()->Open(CURL((base + "/again").c_str()));
                step = 2;
            }
            return step == 2 && Loaded(FrontPage(), "Again");
        });
    Preferences::sDelete = savedDelete;
    EXPECT_EQ(listed, (std::vector<std::string>{"127.0.0.1 gone", "127.0.0.1 kept"}));
    const std::string again = RequestFor(server, "/again");
    EXPECT_NE(again.find("Cookie: kept=2"), std::string::npos) << again;
    EXPECT_EQ(again.find("gone=1"), std::string::npos) << again;
    Cookie::RemoveAll();
}

// A picture's size a page asks for (attributes or style) reaches the program's object filter
// whole, past 32,767 pixels: a wider picture is never taken for one of 32,767.
std::vector<std::string> sFilterSizes;

TEST_F(AppWiringSitesTest, TheObjectFilterSeesThePicturesWholeSize) {
    PageServer server([](const std::string& inRequest) {
        if (inRequest.starts_with("GET /page"))
            return PageServer::Answer(200,
                                      "<html><head><title>Sizes</title></head><body>"
                                      "<img src=\"/edge.png\" width=\"32767\" height=\"60\">"
                                      "<img src=\"/wide.png\" width=\"40000\" height=\"60\">"
                                      "<img src=\"/styled.png\" style=\"width: 70000px; height: 100000px\">"
                                      "</body></html>");
        return PageServer::Answer(404, "none");
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    sFilterSizes.clear();
    bool opened = false;
    RunProgram(
        "about:blank", [](LWindow&) {},
        [&] {
            if (!opened) {
                if (!FrontPage() || !FrontPage()->IsLoadComplete()) return false;
                opened = true;
                // The program's own filter, watched: what the page's pictures ask it.
                GlobalImageCache::SetFilter([](SInt16 inKind, const char* inPage, const char* inObject,
                                               const char* inName, int32_t inWidth, int32_t inHeight,
                                               PrefsEmbed& ioEmbed) {
                    const std::string object = inObject ? inObject : "";
                    sFilterSizes.push_back(object.substr(object.rfind('/') + 1) + " " + std::to_string(inWidth) +
                                           "x" + std::to_string(inHeight));
                    return GlobalFilterManager::ShowObject(inKind, inPage, inObject, inName, inWidth, inHeight,
                                                           ioEmbed);
                });
                BrowserWindow::Open(CURL((site + "/page").c_str()), false);
                return false;
            }
            return Loaded(FrontPage(), "Sizes") && server.CountRequests("/styled.png") > 0 &&
                   server.CountRequests("/wide.png") > 0 && server.CountRequests("/edge.png") > 0;
        },
        [] {});
    std::sort(sFilterSizes.begin(), sFilterSizes.end());
    sFilterSizes.erase(std::unique(sFilterSizes.begin(), sFilterSizes.end()), sFilterSizes.end());
    EXPECT_EQ(sFilterSizes, (std::vector<std::string>{"edge.png 32767x60", "styled.png 70000x100000",
                                                      "wide.png 40000x60"}));
}
}  // namespace
