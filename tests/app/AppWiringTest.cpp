// The program as a user meets it, against a web server on loopback that the test starts: the
// credentials dialog answers a 401 and the answer is kept across a restart, a refused
// connection shows the network error alert once, visited links are drawn as visited after a
// restart, the site settings of one site reach its pages and no other site's, a page's next page
// is fetched ahead into the cache, and working offline asks before a page goes to the network.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/shell/AppCommands.h"
#include "app/shell/CPPStarterApp.h"
#include "app/shell/IEWebArchiveImporter.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentSetup.h"
#include "document/tree/Node.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/framework/LCommander.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/load/Prefetch.h"
#include "net/store/Cookie.h"
#include "net/store/GlobalCache.h"
#include "net/url/CURL.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GrafPort.h"
#include "platform/text/UTF.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LWindow.h"
#include "prefs/GlobalFilterManager.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "userdata/forms/FormDataList.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/CookieWindow.h"
#include "userdata/listwindows/FilesWindow.h"
#include "userdata/listwindows/FilterWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

// A web server on loopback: each connection gets one answer from the handler, then closes.
class PageServer {
public:
    explicit PageServer(std::function<std::string(const std::string&)> inHandler) : mHandler(std::move(inHandler)) {
        mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t size = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
        listen(mListener, 16);
        mThread = std::thread([this] { Serve(); });
    }
    ~PageServer() {
        mStop = true;
        mThread.join();
        close(mListener);
    }
    UInt16 Port() const { return mPort; }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }
    // The requests whose request line holds the text.
    size_t CountRequests(const std::string& inText) {
        size_t n = 0;
        for (const std::string& request : Requests())
            if (request.substr(0, request.find("\r\n")).find(inText) != std::string::npos) ++n;
        return n;
    }

    static std::string Answer(int inStatus, const std::string& inBody, const std::string& inHeaders = "",
                              const char* inType = "text/html") {
        return "HTTP/1.1 " + std::to_string(inStatus) + " X\r\nContent-Type: " + inType +
               "\r\nContent-Length: " + std::to_string(inBody.size()) + "\r\nConnection: close\r\n" + inHeaders +
               "\r\n" + inBody;
    }

private:
    void Serve() {
        while (!mStop) {
            pollfd wait{mListener, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0) continue;
            const int client = accept(mListener, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char block[4096];
            pollfd in{client, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && poll(&in, 1, 3000) > 0) {
                const ssize_t count = recv(client, block, sizeof block, 0);
                if (count <= 0) break;
                request.append(block, size_t(count));
            }
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mRequests.push_back(request);
            }
            const std::string answer = mHandler(request);
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            shutdown(client, SHUT_WR);
            while (poll(&in, 1, 200) > 0 && recv(client, block, sizeof block, 0) > 0) {}
            close(client);
        }
    }

    std::function<std::string(const std::string&)> mHandler;
    int mListener = -1;
    UInt16 mPort = 0;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<std::string> mRequests;
    std::thread mThread;
};

// A port of loopback on which nothing listens.
UInt16 ClosedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

std::string Title(Document* inPage) {
    std::string title;
    if (inPage)
        for (char16_t c : inPage->GetTitle()) title.push_back(char(c));
    return title;
}

Document* FrontPage() {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    BrowserArea* area = window ? window->GetCurrentTab() : nullptr;
    return area ? area->GetDocument() : nullptr;
}

bool Loaded(Document* inPage, const std::string& inTitle) {
    return inPage && Title(inPage) == inTitle && inPage->IsLoadComplete() && !inPage->IsLayoutPending();
}

// The user at the program: answers each dialog as it comes to the front, and quits once the
// front page is as wanted (after 60 seconds without that, a failure).
class User : public LPeriodical {
public:
    User(LApplication& inApp, std::function<void(LWindow&)> inAnswer, std::function<bool()> inDone)
        : mApp(inApp), mAnswer(std::move(inAnswer)), mDone(std::move(inDone)) {
        StartRepeating();
    }
    std::vector<PaneIDT> dialogs;
    void SpendTime(const EventRecord&) override {
        // Real time for the server and the download threads; the display's clock is virtual.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LWindow* front = LWindow::GetFrontWindow();
        if (dynamic_cast<LDialogBox*>(front) != nullptr) {
            if (front->GetDisplayWindow() != mLastDialog) {
                mLastDialog = front->GetDisplayWindow();
                dialogs.push_back(front->GetPaneID());
                mAnswer(*front);
            }
            return;
        }
        if (mDone() && ++mDonePasses > 20) {
            StopRepeating();
            mApp.DoQuit();
        } else if (std::chrono::steady_clock::now() - mStart > std::chrono::seconds(60)) {
            ADD_FAILURE() << "the page did not come as expected; front page: " << Title(FrontPage());
            StopRepeating();
            mApp.DoQuit();
        }
    }

private:
    LApplication& mApp;
    std::function<void(LWindow&)> mAnswer;
    std::function<bool()> mDone;
    uint32_t mLastDialog = 0;
    int mDonePasses = 0;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

class AppWiringTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();  // each run makes the program's own application object
        mSavedCookies = Preferences::sCookies;
        mSavedAuthSave = Preferences::sInternetAuthSave;
    }
    void TearDown() override {
        Preferences::sCookies = mSavedCookies;
        Preferences::sInternetAuthSave = mSavedAuthSave;
        HeadlessUITest::TearDown();
    }

    // One run of the program on the test's profile, from start to quit: it opens the URL, the
    // user answers its dialogs, and it quits once inDone holds. Answers the dialogs seen.
    std::vector<PaneIDT> RunProgram(const std::string& inURL, std::function<void(LWindow&)> inAnswer,
                                    std::function<bool()> inDone, std::function<void()> inBeforeQuit = nullptr) {
        PageLoadingScope loading;
        CPPStarterApp app(*mEvents);
        app.SetStartWindowOpener([inURL](CPPStarterApp&) { BrowserWindow::Open(CURL(inURL.c_str()), false); });
        std::vector<PaneIDT> dialogs;
        {
            User user(app, std::move(inAnswer), [&] {
                if (!inDone()) return false;
                if (inBeforeQuit) {
                    inBeforeQuit();
                    inBeforeQuit = nullptr;
                }
                return true;
            });
            app.Run();
            dialogs = user.dialogs;
        }
        while (!LWindow::GetWindowList().empty()) delete LWindow::GetWindowList().front();
        return dialogs;
    }

    void ClickPane(LWindow& w, PaneIDT id) {
        LPane* pane = w.FindPaneByID(id);
        ASSERT_NE(pane, nullptr) << id;
        Rect frame{};
        pane->CalcPortFrameRect(frame);
        mDisplay->PostClick(w.GetDisplayWindow(),
                            Point{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2});
    }

    TemporaryProfile mProfile;
    PrefsCookie mSavedCookies;
    UInt8 mSavedAuthSave = 0;
};

// Basic authentication for "alice" with "s3cret": "YWxpY2U6czNjcmV0".
std::string GuardedSite(const std::string& inRequest) {
    if (inRequest.find("Authorization: Basic YWxpY2U6czNjcmV0") != std::string::npos)
        return PageServer::Answer(200, "<html><head><title>Inside</title></head><body>Welcome</body></html>");
    return PageServer::Answer(401, "<html><head><title>Denied</title></head><body>No entry</body></html>",
                              "WWW-Authenticate: Basic realm=\"Private\"\r\n");
}

TEST_F(AppWiringTest, ABasicAuthPageAsksAndTheAnswerIsKeptAcrossARestart) {
    PageServer server(GuardedSite);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/guarded";
    std::string shownRealm;
    const std::vector<PaneIDT> first = RunProgram(
        url,
        [&](LWindow& dialog) {
            shownRealm = WindowTools::GetText(&dialog, 4);
            mDisplay->PostText(dialog.GetDisplayWindow(), "alice");  // the user name has the focus
            ClickPane(dialog, 6);
            mDisplay->PostText(dialog.GetDisplayWindow(), "s3cret");
            ClickPane(dialog, 7);  // keep the password
            mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn);
        },
        [] { return Loaded(FrontPage(), "Inside"); });
    EXPECT_EQ(first, std::vector<PaneIDT>{159});
    EXPECT_EQ(shownRealm, "Private");
    // The password is in the keychain file, and in no other store file.
    bool inKeychain = false, elsewhere = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mProfile.GetPath())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool holds = bytes.find("s3cret") != std::string::npos;
        if (entry.path().filename() == "keychain")
            inKeychain = holds;
        else
            elsewhere = elsewhere || holds;
    }
    EXPECT_TRUE(inKeychain);
    EXPECT_FALSE(elsewhere);

    const std::vector<PaneIDT> second = RunProgram(
        url, [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyEscape); },
        [] { return Loaded(FrontPage(), "Inside"); });
    EXPECT_TRUE(second.empty()) << "asked again after the restart";
}

TEST_F(AppWiringTest, CancellingTheCredentialsDialogShowsTheServersOwnPage) {
    PageServer server(GuardedSite);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/guarded";
    const std::vector<PaneIDT> dialogs = RunProgram(
        url, [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyEscape); },
        [] { return Loaded(FrontPage(), "Denied"); });
    EXPECT_EQ(dialogs, std::vector<PaneIDT>{159});
}

TEST_F(AppWiringTest, ARefusedConnectionShowsTheNetworkErrorAlertOnce) {
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    std::string message;
    int passes = 0;
    const std::vector<PaneIDT> dialogs = RunProgram(
        url,
        [&](LWindow& dialog) {
            message = WindowTools::GetText(&dialog, 2);
            mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn);
        },
        // The error page is there, and some time went by for a second alert to come.
        [&] { return FrontPage() && FrontPage()->IsLoadComplete() && !message.empty() && ++passes > 200; });
    EXPECT_EQ(dialogs, std::vector<PaneIDT>{174});
    // The alert names the host and the reason, not a bare error number.
    EXPECT_NE(message.find("\u201c127.0.0.1\u201d does not answer"), std::string::npos) << message;
}

// Counts the pixels of the front window of one colour.
long CountColour(uint32_t inRGB) {
    LWindow* window = BrowserWindow::GetTopBrowser();
    GrafPort* port = window ? window->GetWindowPort() : nullptr;
    if (!port) return -1;
    long red = 0;
    for (int32_t v = 0; v < port->Height(); ++v)
        for (int32_t h = 0; h < port->Width(); ++h)
            if ((port->GetPixel(h, v) & 0xFFFFFF) == inRGB) ++red;
    return red;
}

// Pure red: the visited colour of the page, and the picture of the image test.
long CountRed() { return CountColour(0xFF0000); }

// The first link under a node, in document order.
Node* FirstLink(Node* inNode) {
    for (Node* node = inNode; node != nullptr; node = node->GetNextSibling()) {
        if (node->IsLink()) return node;
        if (Node* inside = FirstLink(node->GetFirstChild())) return inside;
    }
    return nullptr;
}

// Whether the front page's first link matches :visited.
bool LinkIsVisited() {
    Document* page = FrontPage();
    Node* link = page ? FirstLink(page->GetRootNode()) : nullptr;
    if (link == nullptr) ADD_FAILURE() << "no link on the page";
    return link != nullptr && link->HasFlag(Node::kFlagVisited);
}

TEST_F(AppWiringTest, AVisitedLinkIsStyledAsVisitedAfterARestart) {
    PageServer server([](const std::string& request) {
        if (request.starts_with("GET /target"))
            return PageServer::Answer(200, "<html><head><title>Target</title></head><body>Here</body></html>");
        return PageServer::Answer(
            200,
            "<html><head><title>Links</title><style>a:link{color:#0000ff} a:visited{color:#ff0000}"
            "a{font-size:40px;font-weight:bold}</style></head><body><a href=\"/target\">VISITED LINK</a>"
            "</body></html>");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    bool visitedBefore = true, visitedAfter = false;
    RunProgram(
        base + "/links", [](LWindow&) {}, [] { return Loaded(FrontPage(), "Links"); },
        [&] { visitedBefore = LinkIsVisited(); });
    EXPECT_FALSE(visitedBefore) << "the link is not visited yet";
    RunProgram(
        base + "/target", [](LWindow&) {}, [] { return Loaded(FrontPage(), "Target"); });

    // The history file holds the visit.
    std::string history;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mProfile.GetPath())) {
        if (entry.path().filename() != "history") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        history.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(history.find(base + "/target"), std::string::npos);
    EXPECT_NE(history.find("Target"), std::string::npos);

    RunProgram(
        base + "/links", [](LWindow&) {}, [] { return Loaded(FrontPage(), "Links"); },
        [&] { visitedAfter = LinkIsVisited(); });
    EXPECT_TRUE(visitedAfter) << "the link is not styled as visited";
}

// A page that names no charset is read in the user's default encoding. The encoding menu
// reads the shown page again in the encoding chosen and keeps it as the default for the next
// start.
TEST_F(AppWiringTest, APageWithoutACharsetIsReadInTheDefaultEncodingTheUserChose) {
    const UInt8 savedEncoding = Preferences::sFontDefaultEncoding;
    PageServer server([](const std::string&) {
        return PageServer::Answer(200, "<html><head><title>Caf\xC3\xA9</title></head><body>x</body></html>");
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/plain";
    auto titled = [](const std::u16string& inTitle) {
        Document* page = FrontPage();
        return page && page->IsLoadComplete() && page->GetTitle() == inTitle;
    };
    const std::u16string latin1 = u"Caf\u00C3\u00A9", utf8 = u"Caf\u00E9";
    Preferences::sFontDefaultEncoding = 0;  // Western (ISO-8859-1), the setting's default
    UnicodeText::SetDefaultEncoding(0);
    bool readAsLatin1 = false;
    RunProgram(
        url, [](LWindow&) {},
        [&] {
            if (!readAsLatin1 && titled(latin1)) {
                readAsLatin1 = true;
                EXPECT_TRUE(CPPStarterApp::self->ObeyCommand(cmd_AppEncodingFirst + 19, nullptr));  // Unicode (UTF-8)
            }
            return readAsLatin1 && titled(utf8);
        });
    EXPECT_TRUE(readAsLatin1) << "the page was not read in the default encoding";
    EXPECT_EQ(Preferences::sFontDefaultEncoding, 19);

    Preferences::sFontDefaultEncoding = 0;  // the settings file has the choice
    RunProgram(
        url, [](LWindow&) {}, [&] { return titled(utf8); });
    EXPECT_EQ(Preferences::sFontDefaultEncoding, 19);
    Preferences::sFontDefaultEncoding = savedEncoding;
    UnicodeText::SetDefaultEncoding(savedEncoding);
}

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

TEST_F(AppWiringTest, SiteSettingsOfOneSiteTakeEffectOnThatSiteOnly) {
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
TEST_F(AppWiringTest, SiteSettingsChangedInTheWindowTakeEffectOnTheSitesNextLoad) {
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
TEST_F(AppWiringTest, TheSiteSettingsHelpButtonShowsItsHelpPage) {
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

TEST_F(AppWiringTest, TheAskModeShowsTheCookieQuestionAndRemembersTheAnswerForTheSite) {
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

// A picture of pure red, 60 by 40, as PNG bytes.
std::string RedPNG(const std::string& inFolder) {
    std::vector<uint8_t> argb(60 * 40 * 4);
    for (size_t i = 0; i < argb.size(); i += 4) {
        argb[i] = 0xFF;      // alpha
        argb[i + 1] = 0xFF;  // red
    }
    GrafPort picture(60, 40);
    picture.SetPixelsFromARGB(argb.data(), 60 * 4, 60, 40);
    const std::string path = inFolder + "/red.png";
    if (picture.WritePNG(path) != noErr) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(AppWiringTest, AnImageOpenedByItselfIsShownInTheTab) {
    const std::string png = RedPNG(mProfile.GetPath());
    ASSERT_FALSE(png.empty());
    PageServer server([&](const std::string&) { return PageServer::Answer(200, png, "", "image/png"); });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/red.png";
    long red = 0;
    RunProgram(
        url, [](LWindow&) {},
        [&] {
            return FrontPage() && FrontPage()->IsLoadComplete() && !FrontPage()->IsLayoutPending() && CountRed() > 0;
        },
        [&] { red = CountRed(); });
    EXPECT_GT(red, 0) << "the picture is not drawn in the tab";
}

// The first text input of a page, or null.
NodeFormElement* FirstTextInput(Node* inNode) {
    for (Node* node = inNode; node != nullptr; node = node->GetNextSibling()) {
        if (node->IsElement() && node->GetTag() == kTagInput) return static_cast<NodeFormElement*>(node);
        if (NodeFormElement* inside = FirstTextInput(node->GetFirstChild())) return inside;
    }
    return nullptr;
}

TEST_F(AppWiringTest, ReturnInAPageTextFieldSubmitsItsForm) {
    PageServer server([](const std::string& request) {
        if (request.starts_with("GET /sent"))
            return PageServer::Answer(200, "<html><head><title>Sent</title></head><body>Thanks</body></html>");
        return PageServer::Answer(200,
                                  "<html><head><title>Form</title></head><body><form action=\"/sent\">"
                                  "<input name=\"q\"></form></body></html>");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    SInt16 focusState = 0;
    bool typed = false;
    RunProgram(
        base + "/form", [](LWindow&) {},
        [&] {
            if (!typed && Loaded(FrontPage(), "Form")) {
                NodeFormElement* field = FirstTextInput(FrontPage()->GetRootNode());
                if (field == nullptr) return false;
                LCommander::SwitchTarget(field);  // as a click into it does
                focusState = BrowserWindow::GetTopBrowser()->GetFocusState();
                const uint32_t window = BrowserWindow::GetTopBrowser()->GetDisplayWindow();
                mDisplay->PostText(window, "abc");
                mDisplay->PostKey(window, kKeyReturn);
                typed = true;
            }
            return Loaded(FrontPage(), "Sent");
        });
    EXPECT_EQ(focusState, 4) << "the window did not learn that a form control has the focus";
    EXPECT_EQ(server.CountRequests("GET /sent?q=abc "), 1u);
}

std::string ControlName(const NodeFormElement* inControl) {
    const UniChar* name = inControl ? const_cast<NodeFormElement*>(inControl)->GetNameAttribute() : nullptr;
    return name ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(name)) : "";
}

TEST_F(AppWiringTest, TabWalksThePageFormControlsInTabIndexOrderShowsThemAndLeavesForTheAddress) {
    PageServer server([](const std::string&) {
        return PageServer::Answer(200,
                                  "<html><head><title>Tabs</title></head><body><form>"
                                  "<input name=\"second\" tabindex=\"2\"><input name=\"first\" tabindex=\"1\">"
                                  "<input type=\"checkbox\" name=\"box\" tabindex=\"3\">"
                                  "<div style=\"height:3000px\"></div>"
                                  "<textarea name=\"third\" tabindex=\"3\"></textarea></form></body></html>");
    });
    std::vector<std::string> reached;
    std::vector<bool> scrolled;
    int step = 0;
    RunProgram(
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/", [](LWindow&) {},
        [&] {
            BrowserWindow* window = BrowserWindow::GetTopBrowser();
            if (!window || !Loaded(FrontPage(), "Tabs")) return false;
            const uint32_t display = window->GetDisplayWindow();
            auto* control = dynamic_cast<NodeFormElement*>(LCommander::GetTarget());
            if (step == 0) {
                window->SetTabFocus(true);  // the page, as a click into it
                mDisplay->PostKey(display, kKeyTab);
                step = 1;
            } else if (step == 1 && control && (reached.empty() || reached.back() != ControlName(control))) {
                reached.push_back(ControlName(control));
                SInt32 h = 0, v = 0;
                window->GetCurrentTab()->GetScrollPosition(h, v);
                scrolled.push_back(v > 0);
                mDisplay->PostKey(display, kKeyTab);
                if (reached.size() == 3) step = 2;
            }
            return step == 2 && !control;
        });
    EXPECT_EQ(reached, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(scrolled, (std::vector<bool>{false, false, true}));  // the page scrolls to a field below
}

// The value of the page's control of that name ("(none)" without one).
std::string ControlValue(Document* inPage, const std::string& inName) {
    for (Node* node : inPage ? inPage->GetFormControls() : std::vector<Node*>()) {
        auto* control = static_cast<NodeFormElement*>(node);
        if (ControlName(control) != inName) continue;
        const UniChar* value = control->GetValue(nullptr);
        return value ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(value)) : "";
    }
    return "(none)";
}

TEST_F(AppWiringTest, SaveFormsKeepsWhatWasTypedAndFillInFormsPutsItBackOnAnotherVisit) {
    PageServer server([](const std::string&) {
        return PageServer::Answer(200,
                                  "<html><head><title>Order</title></head><body><form action=\"/buy?step=1\">"
                                  "<input name=\"who\"><input name=\"where\"></form></body></html>");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    FormDataList::GetSavedForms().RemoveAll();
    std::string before, filled, automatic;
    int step = 0;
    RunProgram(
        base + "/order?visit=1", [](LWindow&) {},
        [&] {
            Document* page = FrontPage();
            if (!Loaded(page, "Order")) return false;
            LCommander* app = LCommander::GetTopCommander();
            if (step == 0) {
                for (Node* node : page->GetFormControls()) {
                    if (ControlName(static_cast<NodeFormElement*>(node)) != "who") continue;
                    LCommander::SwitchTarget(static_cast<NodeFormElement*>(node));  // as a click into it does
                    mDisplay->PostText(BrowserWindow::GetTopBrowser()->GetDisplayWindow(), "Ann");
                }
                step = 1;
            } else if (step == 1 && ControlValue(page, "who") == "Ann") {
                app->ProcessCommand(cmd_AppSaveForms, nullptr);
                // Another visit of the page, not through its history: the form starts empty.
                BrowserWindow::GetTopBrowser()->GetCurrentTab()->Open(CURL((base + "/order?visit=2").c_str()));
                step = 2;
            } else if (const char* url = page->GetDocumentURL().GetURL();
                       step == 2 && url && std::string_view(url).ends_with("visit=2")) {
                before = ControlValue(page, "who");
                app->ProcessCommand(cmd_AppFillInForms, nullptr);
                filled = ControlValue(page, "who");
                // With the setting on, the next visit is filled in once it has loaded.
                Preferences::sFormSpecialAutoFill = 1;
                BrowserWindow::GetTopBrowser()->GetCurrentTab()->Open(CURL((base + "/order?visit=3").c_str()));
                step = 3;
            } else if (const char* url = page->GetDocumentURL().GetURL();
                       step == 3 && url && std::string_view(url).ends_with("visit=3") && page->IsLoadComplete()) {
                automatic = ControlValue(page, "who");
                step = 4;
            }
            return step == 4;
        });
    Preferences::sFormSpecialAutoFill = 0;
    EXPECT_EQ(before, "");
    EXPECT_EQ(filled, "Ann");
    EXPECT_EQ(automatic, "Ann");
    // What was saved went to the keychain as the packed block.
    EXPECT_EQ(FormDataList::GetSavedForms().Count(base + "/order?visit=3"), 1);
    EXPECT_FALSE(Preferences::sFormSpecialData.empty());
    FormDataList::GetSavedForms().RemoveAll();
}

TEST_F(AppWiringTest, ACookieDeletedInTheCookieWindowIsNotSentWithTheNextRequest) {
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

// The page's address, a row per group and per file as View > Page Files lists them.
std::vector<std::string> PageFilesRows(CListOutlineTable& inTable) {
    std::vector<std::string> rows;
    for (TableIndexT r = 1; r <= inTable.CountRows(); ++r) {
        std::string row;
        for (TableIndexT c = 1; c <= 6; ++c) {
            SOutlineDrawContents cell;
            inTable.FindItemForRow(r)->GetDrawContents(STableCell{r, c}, cell);
            if (c > 1) row += " | ";
            row += UTF16ToUTF8(cell.outTextString);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(AppWiringTest, PageFilesListsThePageSheetScriptAndImagesOnceWithWhatTheServerAnswered) {
    std::ifstream picture(SourceDir() + "/tests/fixtures/images/quadrants.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
    PageServer server([&png](const std::string& request) {
        if (request.starts_with("GET /s.css")) return PageServer::Answer(200, "p{}", "", "text/css");
        if (request.starts_with("GET /s.js")) return PageServer::Answer(200, "var a;", "", "text/javascript");
        if (request.starts_with("GET /p.png")) return PageServer::Answer(200, png, "", "image/png");
        if (request.starts_with("GET /gone.png")) return PageServer::Answer(404, "no", "", "text/html");
        return PageServer::Answer(200,
                                  "<html><head><title>Files</title><link rel=stylesheet href=/s.css>"
                                  "<script src=/s.js></script></head><body><img src=/p.png>"
                                  "<img src=/gone.png><img src=/p.png></body></html>");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    std::vector<std::string> rows;
    RunProgram(
        base + "/page", [](LWindow&) {},
        [&] {
            if (!Loaded(FrontPage(), "Files")) return false;
            LCommander::GetTopCommander()->ProcessCommand(cmd_AppShowPageFiles, nullptr);
            CListWindow* window = CListWindow::FindWindow(kFilesWindowID, nullptr);
            if (!window || !window->GetTable()) {
                ADD_FAILURE() << "no page-files window";
                return true;
            }
            rows = PageFilesRows(*window->GetTable());
            return true;
        });
    ASSERT_EQ(rows.size(), 9u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "Pages |  |  |  |  | ");
    EXPECT_EQ(rows[1].substr(0, rows[1].find(" | ")), base + "/page");
    EXPECT_EQ(rows[2], "Style Sheets |  |  |  |  | ");
    EXPECT_TRUE(rows[3].starts_with(base + "/s.css | text/css | ")) << rows[3];
    EXPECT_TRUE(rows[3].ends_with(" | 3 Bytes | 200 | ")) << rows[3];
    EXPECT_EQ(rows[4], "Scripts |  |  |  |  | ");
    EXPECT_TRUE(rows[5].starts_with(base + "/s.js | text/javascript | ")) << rows[5];
    EXPECT_EQ(rows[6], "Images |  |  |  |  | ");
    // The picture used twice is one row, with its size in pixels.
    EXPECT_TRUE(rows[7].starts_with(base + "/p.png | image/png | ")) << rows[7];
    EXPECT_TRUE(rows[7].ends_with(" | " + std::to_string(png.size()) + " Bytes | 200 | 4*4")) << rows[7];
    EXPECT_TRUE(rows[8].starts_with(base + "/gone.png | ")) << rows[8];
    EXPECT_TRUE(rows[8].find(" | 404 | ") != std::string::npos) << rows[8];
}

// Another browser's archive record by record: "url " 0 0 <length> <URL>, and "data" 0 0 0 0
// <bytes> "post" 0 0 0 4.
std::string URLRecord(const std::string& inURL) {
    return std::string("url \0\0", 6) + char(inURL.size() >> 8) + char(inURL.size() & 0xFF) + inURL;
}
std::string DataRecord(const std::string& inBytes) {
    return std::string("data\0\0\0\0", 8) + inBytes + std::string("post\0\0\0\x04", 8);
}

// The bytes the disk cache keeps for a URL.
std::string CachedBytes(const char* inURL) {
    FSSpec file;
    if (!GlobalCache::GetFSSpec(inURL, nullptr, file)) return "(not in the cache)";
    std::ifstream in(file.GetPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Its resources go into the disk cache under their URLs, whatever lies between the records and
// wherever the file's blocks end, and its page opens from there.
TEST_F(AppWiringTest, AnotherBrowsersArchiveIsCopiedIntoTheCacheAndItsPageOpens) {
    const std::string page = "<title>Kept</title><p>kept <img src=picture.png width=8 height=8>";
    // Bytes that look like the end marker's start, and a last byte that begins it.
    const std::string picture = "GIF89a post" + std::string(2, '\0') + " ppost" + std::string(3, '\0') + "\x05 p";
    std::string file = std::string(".WAF\0\0\0\x02", 8) + "header bytes u ur url data";
    // A resource of a URL that is not taken, before the page's: skipped, and not the page.
    file += URLRecord("about:blank") + DataRecord("<p>blank");
    file += URLRecord("http://127.0.0.1:9/kept.html") + "between" + DataRecord(page);
    file += URLRecord("http://127.0.0.1:9/picture.png") + DataRecord(picture);
    // A large resource whose end marker straddles the end of the first 64 KB block.
    const std::string head = URLRecord("http://127.0.0.1:9/large.txt") + std::string("data\0\0\0\0", 8);
    const std::string large(65536 - 3 - file.size() - head.size(), 'x');
    file += head + large + std::string("post\0\0\0\x04", 8);
    file += URLRecord("http://127.0.0.1:9/cut.txt") + std::string("data\0\0\0\0", 8) + "cut off";
    const FSSpec archive(mProfile.GetPath() + "/page.waf");
    std::ofstream(archive.GetPath(), std::ios::binary) << file;

    const UInt8 offline = Preferences::sOfflineMode;
    bool started = false, sawWindow = false, shown = false;
    std::string url;
    auto importing = [] {
        for (LWindow* window : LWindow::GetWindowList())
            if (window->GetPaneID() == 168) return true;
        return false;
    };
    const std::vector<PaneIDT> dialogs = RunProgram(
        "about:blank", [](LWindow&) {},
        [&] {
            if (!started) {
                started = true;
                Preferences::sOfflineMode = 1;  // the cache alone serves the page
                EXPECT_TRUE(CPPStarterApp::self->ImportDocument(archive));
                sawWindow = importing();
                return false;
            }
            BrowserWindow* window = BrowserWindow::GetTopBrowser();
            shown = window != nullptr && !window->IsBusy() && window->GetCurrentTitle() == u"Kept" && !importing();
            if (!shown) return false;
            url = window->GetCurrentURL();
            return true;
        },
        [&] {
            EXPECT_EQ(CachedBytes("http://127.0.0.1:9/kept.html"), page);
            EXPECT_EQ(CachedBytes("http://127.0.0.1:9/picture.png"), picture);
            EXPECT_TRUE(CachedBytes("http://127.0.0.1:9/large.txt") == large) << "the large resource differs";
            EXPECT_EQ(GlobalCache::Find("about:blank", nullptr), nullptr);
            void* cut = GlobalCache::Find("http://127.0.0.1:9/cut.txt", nullptr);
            EXPECT_TRUE(cut == nullptr || GlobalCache::GetStatus(cut) != kCacheEntryComplete)
                << "a cut-off resource kept as whole";
        });
    Preferences::sOfflineMode = offline;
    EXPECT_TRUE(sawWindow) << "no import window";
    ASSERT_TRUE(shown) << "the page did not open from the cache";
    EXPECT_TRUE(dialogs.empty()) << "a question came: " << dialogs.front();
    EXPECT_EQ(url, "http://127.0.0.1:9/kept.html");
}

}  // namespace

// A page's confirm shows the program's script prompt (197) with the page's question, and the
// user's answer reaches the script; a javascript: URL typed in the location field runs in the
// page, asks through the same prompt, and its text becomes the page.
TEST_F(AppWiringTest, ScriptPromptsAskTheUserAndATypedScriptURLRunsInThePage) {
    const std::filesystem::path page = std::filesystem::path(mProfile.GetPath()) / "scripted.html";
    std::ofstream(page) << "<html><head><script>document.write(confirm('Go on?') ? '<title>Confirmed</title>' : "
                           "'<title>Refused</title>')</script></head><body>page</body></html>";
    std::vector<std::string> questions;
    bool typed = false;
    const std::vector<PaneIDT> dialogs = RunProgram(
        "file://" + page.string(),
        [&](LWindow& dialog) {
            questions.push_back(WindowTools::GetText(&dialog, 2));
            mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn);
        },
        [&] {
            if (!typed && Loaded(FrontPage(), "Confirmed")) {
                typed = true;
                BrowserWindow* window = BrowserWindow::GetTopBrowser();
                auto* field = dynamic_cast<LocationField*>(window->FindPaneByID(BrowserWindow::kLocationField));
                if (field == nullptr) {
                    ADD_FAILURE() << "no location field";
                    return true;
                }
                field->SetDirtyFlag(true);
                field->SetText(UTF8ToUTF16("javascript:'<title>Typed '+(confirm('Sure?') ? 'yes' : 'no')+'</title>'"));
                window->ListenToMessage(msg_StartLocation, nullptr);
            }
            return Loaded(FrontPage(), "Typed yes");
        });
    EXPECT_EQ(dialogs, (std::vector<PaneIDT>{197, 197}));
    EXPECT_EQ(questions, (std::vector<std::string>{"Go on?", "Sure?"}));
}

// A page naming its next page: with prefetching off nothing is fetched ahead; with it on, the
// next page is fetched while the user reads, and following the link shows the cache's copy.
TEST_F(AppWiringTest, ThePrefetchedNextPageComesFromTheCacheAndNothingIsFetchedWithPrefetchingOff) {
    PageServer server([](const std::string& request) {
        if (request.starts_with("GET /next.html")) {
            // The copy the cache holds is still good: the answer has no page.
            if (request.find("If-Modified-Since:") != std::string::npos)
                return std::string("HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
            return PageServer::Answer(200, "<html><head><title>Next</title></head><body>Two</body></html>",
                                      "Last-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n");
        }
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        return PageServer::Answer(200,
                                  "<html><head><title>" + path +
                                      "</title><link rel=\"next\" href=\"/next.html\"></head><body>One</body></html>");
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string next = site + "/next.html";
    // The settings are read at the start: they are changed once the program runs. Prefetching
    // stays on only for the links a page marks (next, prefetch).
    const UInt8 saved = Preferences::sPrefetch, savedMarked = Preferences::sSecureLinkPrefetch;
    const auto open = [](const std::string& inURL) {
        BrowserWindow::GetTopBrowser()->GetCurrentTab()->Open(CURL(inURL.c_str()));
    };
    int stage = 0, passes = 0;
    size_t fetchedWhileOff = 0;
    std::string waiting;  // what the prefetch step last saw
    RunProgram(
        "about:blank", [](LWindow&) {},
        [&] {
            Document* page = FrontPage();
            switch (stage) {
                case 0:
                    if (!page || !page->IsLoadComplete()) return false;
                    Preferences::sPrefetch = 0;
                    open(site + "/off");
                    break;
                case 1:
                    if (!Loaded(page, "/off") || ++passes < 300) return false;
                    fetchedWhileOff = server.CountRequests("/next.html");
                    Preferences::sPrefetch = 1;
                    Preferences::sSecureLinkPrefetch = 1;
                    open(site + "/on");
                    break;
                case 2: {
                    // Followed only once the load ahead has ended and left its copy in the cache.
                    const Prefetch* ahead = page ? page->GetPrefetcher(0) : nullptr;
                    waiting = "prefetcher " + std::string(ahead ? "" : "none ") +
                              std::to_string(ahead ? ahead->CountWaiting() : -1) + " waiting, " +
                              std::to_string(ahead ? ahead->CountRunning() : -1) + " running; all running " +
                              std::to_string(Prefetch::sNumDL) + " of " + std::to_string(Prefetch::Limit()) +
                              "; asked " + std::to_string(server.CountRequests("/next.html")) + "; in the cache " +
                              std::to_string(GlobalCache::Contains(next.c_str(), nullptr));
                    if (!Loaded(page, "/on") || !ahead || ahead->CountWaiting() > 0 || ahead->CountRunning() > 0 ||
                        server.CountRequests("/next.html") == 0 || !GlobalCache::Contains(next.c_str(), nullptr))
                        return false;
                    open(next);
                    break;
                }
                default: return Loaded(page, "Next");
            }
            ++stage;
            return false;
        });
    Preferences::sPrefetch = saved;
    Preferences::sSecureLinkPrefetch = savedMarked;
    EXPECT_EQ(fetchedWhileOff, 0u) << "fetched ahead with prefetching off";
    ASSERT_EQ(stage, 3) << "the next page was not fetched ahead into the cache: " << waiting;
    // Fetched ahead with the page as referrer; followed, only checked (the settings' default
    // checks every visit) and shown from the cache, as the check's answer holds no page.
    std::vector<std::string> asked;
    for (const std::string& request : server.Requests())
        if (request.starts_with("GET /next.html")) asked.push_back(request);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("Referer: " + site + "/on"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("If-Modified-Since: Tue, 01 Dec 2026 10:00:00 GMT"), std::string::npos) << asked[1];
}

// Working offline, a page not in the cache asks whether to go online: going online loads it from
// the server; declining leaves the program offline and asks the server nothing.
TEST_F(AppWiringTest, APageNotInTheCacheAsksToGoOnlineAndLoadsOnlyWhenTheUserAgrees) {
    PageServer server([](const std::string&) {
        return PageServer::Answer(200, "<html><head><title>Away</title></head><body>Far</body></html>");
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    const UInt8 savedMode = Preferences::sOfflineMode, savedSetting = Preferences::sOfflineSetting;
    Preferences::sOfflineSetting = 0;  // the question's choice: go online

    Preferences::sOfflineMode = 1;
    bool asked = false;
    int passes = 0;
    const std::vector<PaneIDT> declined = RunProgram(
        site + "/declined",
        [&](LWindow& dialog) {
            asked = true;
            mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyEscape);
        },
        [&] { return asked && FrontPage() && ++passes > 200; });
    EXPECT_EQ(declined, std::vector<PaneIDT>{138});
    EXPECT_NE(Preferences::sOfflineMode, 0) << "went online though the user declined";
    EXPECT_EQ(server.CountRequests("/declined"), 0u);

    const std::vector<PaneIDT> agreed = RunProgram(
        site + "/agreed", [&](LWindow& dialog) { mDisplay->PostKey(dialog.GetDisplayWindow(), kKeyReturn); },
        [] { return Loaded(FrontPage(), "Away"); });
    const UInt8 modeAfter = Preferences::sOfflineMode;
    Preferences::sOfflineMode = savedMode;
    Preferences::sOfflineSetting = savedSetting;
    EXPECT_EQ(agreed, std::vector<PaneIDT>{138});
    EXPECT_EQ(modeAfter, 0) << "still offline after the user chose to go online";
    EXPECT_EQ(server.CountRequests("/agreed"), 1u);
}
