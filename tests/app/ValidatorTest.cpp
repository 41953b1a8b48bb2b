// The page's checks in the running program: Validate Page (and Validate Frame) in the page's
// context menu sends the page's address, and the addresses of its style sheets loaded over
// HTTP, to the validators the settings name, a loopback server here, in a new window with a
// tab each; only addresses go, and only for pages on the web to validators on the web. The
// editor's checks hand a local page's file to the HTML editor the preferences choose.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/PageContextMenu.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/views/LMenu.h"
#include "tests/support/LoopbackTCP.h"
#include "tests/support/ProgramInProcess.h"

namespace {

// A text in the page's source that must never reach the validator.
constexpr const char* kValidatedSourceMarker = "PAGE-SOURCE-TEXT-4711";

class ValidatorTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        // The site: a page with two linked sheets, a style element and an iframe; the
        // validator: any request answers a page titled by its path.
        mSite = std::make_unique<PageServer>([](const std::string& request) {
            const std::string path = PathOf(request);
            if (path.rfind("/page.html", 0) == 0)
                return PageServer::Answer(
                    200, std::string("<html><head><title>Page</title>"
                                     "<link rel=stylesheet href='/a.css'><link rel=stylesheet href='b.css?v=1&w=2'>"
                                     "<style>p { color: black }</style></head><body><p id=text>") +
                             kValidatedSourceMarker + "</p><iframe src='/inner.html'></iframe></body></html>");
            if (path == "/inner.html")
                return PageServer::Answer(200, "<html><head><title>Inner</title></head><body><p id=in>in</p></body></html>");
            if (path.find(".css") != std::string::npos) return PageServer::Answer(200, "p { margin: 0 }", "", "text/css");
            return PageServer::Answer(404, "");
        });
        mValidator = std::make_unique<PageServer>([](const std::string&) {
            return PageServer::Answer(200, "<html><head><title>checked</title></head><body>ok</body></html>");
        });
        mSiteBase = "http://127.0.0.1:" + std::to_string(mSite->Port());
        // Another host than the site's, as a validator is.
        mValidatorBase = "http://localhost:" + std::to_string(mValidator->Port());
        SetText(Preferences::sValidatorURL, mValidatorBase + "/check?uri=");
        SetText(Preferences::sCSSValidatorURL, mValidatorBase + "/css?uri=");
        Preferences::sCMCheckSyntax = 1;
        Preferences::sCMPage = Preferences::sCMFrame = 1;

        mWindow = BrowserWindow::Open(CURL("about:blank"), true);
        ASSERT_NE(mWindow, nullptr);
        mTab = mWindow->GetCurrentTab();
        ASSERT_NE(mTab, nullptr);
    }
    void TearDown() override {
        mValidator.reset();
        mSite.reset();
        ProgramInProcessTest::TearDown();
    }
    static void SetText(char*& setting, const std::string& text) {
        std::free(setting);
        setting = text.empty() ? nullptr : strdup(text.c_str());
    }
    static std::string PathOf(const std::string& request) {
        const size_t start = request.find(' ') + 1;
        return request.substr(start, request.find(' ', start) - start);
    }
    // The validator's requests for its two checks, as request lines.
    std::vector<std::string> Checks() {
        std::vector<std::string> lines;
        for (const std::string& request : mValidator->Requests()) {
            const std::string line = request.substr(0, request.find("\r\n"));
            if (line.find(" /check?") != std::string::npos || line.find(" /css?") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }
    bool HasCommand(const std::vector<std::unique_ptr<LMenu>>& menus, SInt16 menuID, CommandT command) {
        for (const auto& menu : menus)
            if (menu->GetMenuID() == menuID) return menu->IndexFromCommand(command) != 0;
        return false;
    }
    Document* InnerFrame(Document& page) {
        for (Document* child : page.GetChildDocuments())
            if (child != nullptr && child->GetURL() != nullptr && std::strstr(child->GetURL(), "/inner.html")) return child;
        return nullptr;
    }
    ::testing::AssertionResult ShowPage(const std::string& url) {
        if (::testing::AssertionResult shown = ShowInTab(mTab, url); !shown) return shown;
        if (!WaitFor([&] {
                Document* inner = InnerFrame(*mTab->GetDocument());
                return inner != nullptr && inner->IsLoadComplete() && inner->GetBodyNode() != nullptr;
            }))
            return ::testing::AssertionFailure() << "the iframe did not load";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<PageServer> mSite, mValidator;
    std::string mSiteBase, mValidatorBase;
    BrowserWindow* mWindow = nullptr;
    BrowserArea* mTab = nullptr;
};

TEST_F(ValidatorTest, ValidatePageSendsThePageAndItsSheetsAddressesToTheValidatorsTheSettingsName) {
    ASSERT_TRUE(ShowPage(mSiteBase + "/page.html?x=1&y=2#part"));
    Document& page = *mTab->GetDocument();
    const PageContextMenu::Target target =
        PageContextMenu::Inspect(page, page.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"text")), Point{1, 1});
    ASSERT_TRUE(HasCommand(PageContextMenu::Build(target), PageContextMenu::kPageSubmenu,
                           PageContextMenu::kValidatePage));
    const size_t windowsBefore = LWindow::GetWindowList().size();
    PageContextMenu::Obey(target, PageContextMenu::kPageSubmenu, 0, PageContextMenu::kValidatePage);

    // A new window: the markup check in front, a tab behind it for each sheet loaded over HTTP.
    BrowserWindow* checks = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        checks = BrowserWindow::GetTopBrowser();
        return checks != nullptr && checks != mWindow && checks->CountTabs() == 3 && Checks().size() == 3;
    })) << Checks().size() << " checks asked";
    EXPECT_EQ(LWindow::GetWindowList().size(), windowsBefore + 1);
    EXPECT_EQ(checks->GetCurrentIndex(), 1);
    const std::string site = "http://127.0.0.1:" + std::to_string(mSite->Port());
    // Each address is one query value: its own query's "?", "&" and "=" escaped, its fragment
    // (which only the browser reads) left out. The style element's sheet was loaded by nobody.
    const std::vector<std::string> expected = {
        "GET /check?uri=" + site + "/page.html%3Fx%3D1%26y%3D2 HTTP/1.1",
        "GET /css?uri=" + site + "/a.css HTTP/1.1",
        "GET /css?uri=" + site + "/b.css%3Fv%3D1%26w%3D2 HTTP/1.1",
    };
    std::vector<std::string> asked = Checks();
    std::sort(asked.begin(), asked.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(asked, sortedExpected);
    // Addresses only: nothing of the page's source went to the validator.
    for (const std::string& request : mValidator->Requests()) {
        EXPECT_EQ(request.find(kValidatedSourceMarker), std::string::npos);
        EXPECT_EQ(request.rfind("POST", 0), std::string::npos);
    }
}

TEST_F(ValidatorTest, ValidateFrameSendsTheFramesAddressOnly) {
    ASSERT_TRUE(ShowPage(mSiteBase + "/page.html"));
    Document* inner = InnerFrame(*mTab->GetDocument());
    ASSERT_NE(inner, nullptr);
    const PageContextMenu::Target target =
        PageContextMenu::Inspect(*inner, inner->GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"in")), Point{1, 1});
    ASSERT_TRUE(HasCommand(PageContextMenu::Build(target), PageContextMenu::kFrameSubmenu,
                           PageContextMenu::kValidateFrame));
    PageContextMenu::Obey(target, PageContextMenu::kFrameSubmenu, 0, PageContextMenu::kValidateFrame);
    ASSERT_TRUE(WaitFor([&] {
        BrowserWindow* top = BrowserWindow::GetTopBrowser();
        return top != nullptr && top != mWindow && !Checks().empty() && top->GetCurrentTab() &&
               top->GetCurrentTab()->GetDocument() && top->GetCurrentTab()->GetDocument()->IsLoadComplete();
    }));
    EXPECT_EQ(Checks(), std::vector<std::string>{"GET /check?uri=" + mSiteBase + "/inner.html HTTP/1.1"});
    EXPECT_EQ(BrowserWindow::GetTopBrowser()->CountTabs(), 1);
}

TEST_F(ValidatorTest, ValidationIsOfferedOnlyForAWebPageAndAValidatorOnTheWeb) {
    const std::string local = mProfile.GetPath() + "/local.html";
    std::ofstream(local) << "<html><head><title>Local</title></head><body><p id=text>words</p></body></html>";
    struct Case {
        const char* name;
        bool webPage;
        const char* validator;  // appended to nothing: the whole setting; null keeps the loopback one
        UInt8 checkSyntax;
        bool offered;
    };
    const Case cases[] = {
        {"a web page and a validator", true, nullptr, 1, true},
        {"the context menu's check switch off", true, nullptr, 0, false},
        {"a local page", false, nullptr, 1, false},
        // Unset, the program's own address: this build names none.
        {"no validator named", true, "", 1, false},
        {"a validator that is a local file", true, "file:///tmp/check?uri=", 1, false},
        {"a validator that is a script", true, "javascript:alert(1)//", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(Preferences::sValidatorURL, c.validator ? c.validator : mValidatorBase + "/check?uri=");
        Preferences::sCMCheckSyntax = c.checkSyntax;
        if (c.webPage) {
            ASSERT_TRUE(ShowPage(mSiteBase + "/page.html"));
        } else {
            ASSERT_TRUE(ShowInTab(mTab, CURL(FSSpec(local)).GetURL()));
        }
        Document& page = *mTab->GetDocument();
        const PageContextMenu::Target target = PageContextMenu::Inspect(
            page, page.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"text")), Point{1, 1});
        EXPECT_EQ(HasCommand(PageContextMenu::Build(target), PageContextMenu::kPageSubmenu,
                             PageContextMenu::kValidatePage),
                  c.offered);
        // Chosen all the same (from a menu built before the settings changed): only the page
        // and the validator decide whether anything is sent; the switch only hides the item.
        const size_t checksBefore = Checks().size();
        const size_t windowsBefore = LWindow::GetWindowList().size();
        PageContextMenu::Obey(target, PageContextMenu::kPageSubmenu, 0, PageContextMenu::kValidatePage);
        if (c.offered || c.checkSyntax == 0) {
            ASSERT_TRUE(WaitFor([&] { return Checks().size() == checksBefore + 3; }));
            while (LWindow::GetWindowList().size() > windowsBefore) {
                BrowserWindow* opened = BrowserWindow::GetTopBrowser();
                ASSERT_NE(opened, mWindow);
                delete opened;
            }
            mWindow->Select();
        } else {
            // The window would have been made at once, and its first request asked.
            EXPECT_EQ(LWindow::GetWindowList().size(), windowsBefore);
            EXPECT_EQ(Checks().size(), checksBefore);
        }
    }
}

TEST_F(ValidatorTest, TheEditorsChecksHandALocalPagesFileToTheChosenEditor) {
    // The editor: a program that writes down the arguments it was started with.
    const std::string editor = mProfile.GetPath() + "/editor";
    const std::string heard = mProfile.GetPath() + "/heard.txt";
    std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + heard + ".part'\nmv '" + heard +
                                 ".part' '" + heard + "'\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    const std::string local = mProfile.GetPath() + "/local page.html";
    std::ofstream(local) << "<html><head><title>Local</title></head><body><p id=text>words</p></body></html>";
    Preferences::sEditorPath = FSSpec(editor);
    Preferences::sErrCheckerBBEdit = 1;
    ASSERT_TRUE(ShowInTab(mTab, CURL(FSSpec(local)).GetURL()));
    Document& page = *mTab->GetDocument();
    const PageContextMenu::Target target =
        PageContextMenu::Inspect(page, page.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"text")), Point{1, 1});
    // Offered only with both switches, an editor, and a local file.
    EXPECT_TRUE(HasCommand(PageContextMenu::Build(target), PageContextMenu::kPageSubmenu,
                           PageContextMenu::kCheckPageSyntax));
    Preferences::sErrCheckerBBEdit = 0;
    EXPECT_FALSE(HasCommand(PageContextMenu::Build(target), PageContextMenu::kPageSubmenu,
                            PageContextMenu::kCheckPageLinks));
    Preferences::sErrCheckerBBEdit = 1;
    Preferences::sCMCheckSyntax = 0;
    EXPECT_FALSE(HasCommand(PageContextMenu::Build(target), PageContextMenu::kPageSubmenu,
                            PageContextMenu::kCheckPageSyntax));
    Preferences::sCMCheckSyntax = 1;

    PageContextMenu::Obey(target, PageContextMenu::kPageSubmenu, 0, PageContextMenu::kCheckPageSyntax);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(heard); }));
    std::ifstream in(heard);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), local + "\n");

    // A page on the web has no file to hand over.
    ASSERT_TRUE(ShowPage(mSiteBase + "/page.html"));
    Document& web = *mTab->GetDocument();
    const PageContextMenu::Target onWeb =
        PageContextMenu::Inspect(web, web.GetElementByIDOnly(reinterpret_cast<const UniChar*>(u"text")), Point{1, 1});
    EXPECT_FALSE(HasCommand(PageContextMenu::Build(onWeb), PageContextMenu::kPageSubmenu,
                            PageContextMenu::kCheckPageSyntax));
}

}  // namespace
