// The program as a user meets it, against a web server on loopback that the test starts: the
// credentials dialog answers a 401 and the answer is kept across a restart, a refused
// connection shows the network error alert once, visited links are drawn as visited after a
// restart, a page without a charset is read in the user's encoding, the script prompts ask the
// user, a page's next page is fetched ahead into the cache, and working offline asks before a
// page goes to the network.

#include "tests/app/AppWiring.h"

namespace {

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
    const RefusingPort refusing;
    const std::string url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/";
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
