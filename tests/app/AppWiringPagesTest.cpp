// The program as a user meets it, on a page's content: an image opened by itself, the page's
// form controls (Return submits, Tab walks them, saved forms fill them again), the page files
// window's list, and another browser's archive copied into the cache.

#include "tests/app/AppWiring.h"

namespace {

// A suite of its own: gtest takes one fixture class per suite, and this file's is its own.
using AppWiringPagesTest = AppWiringTest;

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

TEST_F(AppWiringPagesTest, AnImageOpenedByItselfIsShownInTheTab) {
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

// window.close of a page the user opened: on its first page the window goes at once; further
// on the user is asked (dialog 203), and Cancel keeps the window.
TEST_F(AppWiringPagesTest, APageClosesItsWindowOnItsFirstPageOrWhenTheUserAgrees) {
    PageServer server([](const std::string& request) {
        const std::string path = request.size() > 4 ? request.substr(4, request.find(' ', 4) - 4) : "/";
        std::string script = "setTimeout('window.close()', 500)";
        if (path == "/first") script = "var first = 1";
        if (path == "/second") script = "setInterval('window.close()', 300)";
        return PageServer::Answer(200, "<html><head><title>" + path.substr(1) + "</title></head><body>page<script>" +
                                           script + "</script></body></html>");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    auto gone = [](bool& seen, const char* title) {
        if (Loaded(FrontPage(), title)) seen = true;
        return seen && BrowserWindow::GetTopBrowser() == nullptr;
    };

    bool seenOnly = false;
    const std::vector<PaneIDT> none = RunProgram(
        base + "/only", [](LWindow&) {}, [&] { return gone(seenOnly, "only"); });
    EXPECT_TRUE(seenOnly);
    EXPECT_TRUE(none.empty()) << "a window on its first page closed without asking";

    bool seenSecond = false, openedSecond = false;
    int answers = 0;
    const std::vector<PaneIDT> asked = RunProgram(
        base + "/first",
        [&](LWindow& w) {
            // Cancel first: the window stays, so the page asks again; then OK.
            ClickPane(w, ++answers == 1 ? 20 : 1);
        },
        [&] {
            if (!openedSecond && Loaded(FrontPage(), "first")) {
                openedSecond = true;  // the user goes on to a second page
                BrowserWindow::GetTopBrowser()->GetCurrentTab()->Open(CURL((base + "/second").c_str()));
            }
            const bool closed = gone(seenSecond, "second");
            return answers == 2 && closed;
        });
    EXPECT_EQ(asked, (std::vector<PaneIDT>{203, 203}));
    EXPECT_TRUE(seenSecond);
}

// The first text input of a page, or null.
NodeFormElement* FirstTextInput(Node* inNode) {
    for (Node* node = inNode; node != nullptr; node = node->GetNextSibling()) {
        if (node->IsElement() && node->GetTag() == kTagInput) return static_cast<NodeFormElement*>(node);
        if (NodeFormElement* inside = FirstTextInput(node->GetFirstChild())) return inside;
    }
    return nullptr;
}

TEST_F(AppWiringPagesTest, ReturnInAPageTextFieldSubmitsItsForm) {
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

TEST_F(AppWiringPagesTest, TabWalksThePageFormControlsInTabIndexOrderShowsThemAndLeavesForTheAddress) {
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

TEST_F(AppWiringPagesTest, SaveFormsKeepsWhatWasTypedAndFillInFormsPutsItBackOnAnotherVisit) {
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

TEST_F(AppWiringPagesTest, PageFilesListsThePageSheetScriptAndImagesOnceWithWhatTheServerAnswered) {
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

TEST_F(AppWiringPagesTest, AnotherBrowsersArchiveIsCopiedIntoTheCacheAndItsPageOpens) {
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
            for (const char* url : {"http://127.0.0.1:9/kept.html", "http://127.0.0.1:9/picture.png",
                                    "http://127.0.0.1:9/large.txt", "http://127.0.0.1:9/cut.txt", "about:blank"})
                EXPECT_EQ(GlobalCache::Find(url, nullptr), nullptr) << url << " entered the disk cache";
        });
    Preferences::sOfflineMode = offline;
    EXPECT_TRUE(sawWindow) << "no import window";
    ASSERT_TRUE(shown) << "the page did not open from the cache";
    EXPECT_TRUE(dialogs.empty()) << "a question came: " << dialogs.front();
    EXPECT_EQ(url, "http://127.0.0.1:9/kept.html");
    // The archive it became keeps every whole resource, and nothing of the one cut off.
    const FSSpec kept(mProfile.GetPath() + "/data/tolm/Imported Pages/page.zip");
    ASSERT_TRUE(WebArchive::IsWebArchive(kept)) << kept.GetPath();
    auto read = [&](const char* inURL) {
        CURL address(inURL);
        return WebArchive::Read(kept, address).value_or("(none)");
    };
    EXPECT_EQ(read("http://127.0.0.1:9/kept.html"), page);
    EXPECT_EQ(read("http://127.0.0.1:9/picture.png"), picture);
    EXPECT_TRUE(read("http://127.0.0.1:9/large.txt") == large) << "the large resource differs";
    EXPECT_EQ(read("http://127.0.0.1:9/cut.txt"), "(none)");
    EXPECT_EQ(WebArchive::StartURL(kept).value_or(""), "http://127.0.0.1:9/kept.html");
}

// Load failures say what happened: a server that does not answer, in the status line as on
// the page (not "Connecting to …" left standing), and a redirect loop with the error page
// under the loop's address (not the page before). The network error alert is answered with
// Return: a click would leave the mouse over the page, whose next hover change empties the
// status line (as moving onto another node does), and the words would show only for a moment.
TEST_F(AppWiringPagesTest, FailedLoadsSayWhatHappenedOnThePageAndInTheStatusLine) {
    RefusingPort refusing;
    const std::string host = "127.0.0.1";
    std::string status;
    RunProgram(
        "http://" + host + ":" + std::to_string(refusing.Port()) + "/x.html",
        [&](LWindow& w) { mDisplay->PostKey(w.GetDisplayWindow(), kKeyReturn); },
        [&] {
            BrowserWindow* window = BrowserWindow::GetTopBrowser();
            // The status line's next words, not an empty line between two messages.
            return window && !window->IsBusy() && Loaded(FrontPage(), host) &&
                   !(status = window->GetStatusText()).empty() && status.rfind("Connecting", 0) != 0;
        });
    EXPECT_EQ(status, "The server \u201C127.0.0.1\u201D does not answer.");

    PageServer server([](const std::string& request) {
        if (request.starts_with("GET /loop"))
            return PageServer::Answer(302, "", "Location: /loop\r\n");
        return PageServer::Answer(200, "<html><head><title>First</title></head><body>first</body></html>");
    });
    const std::string base = "http://" + host + ":" + std::to_string(server.Port());
    bool opened = false;
    std::string url;
    RunProgram(
        base + "/first", [&](LWindow& w) { ClickPane(w, 1); },
        [&] {
            BrowserWindow* window = BrowserWindow::GetTopBrowser();
            if (!opened && Loaded(FrontPage(), "First")) {
                opened = true;
                window->GetCurrentTab()->Open(CURL((base + "/loop").c_str()));
                return false;
            }
            if (!opened || !window || window->IsBusy() || !Loaded(FrontPage(), host)) return false;
            url = window->GetCurrentURL();
            return true;
        });
    EXPECT_EQ(url, base + "/loop");
    EXPECT_GE(server.CountRequests("GET /loop"), 20u);
}

}  // namespace
