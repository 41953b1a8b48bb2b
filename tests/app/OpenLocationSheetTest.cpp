// The open-location sheet in the running program: what the user confirms there opens as it
// would from the address field: an engine's shortcut letter before a query searches with that
// engine, an address without its scheme is completed; against pages served on loopback.

#include <gtest/gtest.h>

#include <string>

#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/INSearchList.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowCommands.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/XvfbBrowser.h"

namespace open_location_sheet_test {

class OpenLocationSheetTest : public ProgramInProcessTest {};

TEST_F(OpenLocationSheetTest, TheSheetOpensWhatTheAddressFieldWouldOpen) {
    LoopbackPageServer server({
        {"/start.html", "<title>Start</title>"},
        {"/dee", "<title>Dee results</title>"},
        {"/plain.html", "<title>Plain</title>"},
    });
    Keep(Preferences::sInternetSearch);
    INSearchList engines;
    engines.RemoveAll();
    engines.Add({"Other", server.URL("/other?q="), ""});
    engines.Add({"[d]Dee", server.URL("/dee?q="), ""});
    // No address toolbar: the window asks for the address in the sheet.
    Keep(Preferences::sTBURL) = 0;
    BrowserWindow* window = BrowserWindow::Open(CURL(server.URL("/start.html").c_str()), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    auto title = [&] {
        BrowserArea* tab = window->GetCurrentTab();
        Document* page = tab ? tab->GetDocument() : nullptr;
        return page && page->IsLoadComplete() ? UTF16ToUTF8(page->GetTitle()) : std::string();
    };
    ASSERT_TRUE(WaitFor([&] { return title() == "Start"; }));
    struct Case {
        std::string typed, url, title;
    };
    const std::string host = server.URL("").substr(std::string("http://").size());
    const Case cases[] = {
        {"d tolm query", server.URL("/dee?q=tolm+query"), "Dee results"},
        // No scheme: the field's completion adds it.
        {host + "/plain.html", server.URL("/plain.html"), "Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window->ObeyCommand(cmd_FocusLocation);
        SheetWindow* sheet = window->GetSheet();
        ASSERT_NE(sheet, nullptr) << "no open-location sheet";
        ASSERT_EQ(sheet->GetPaneID(), BrowserWindow::kLocationSheet);
        EXPECT_NE(WindowTools::GetText(sheet, 3).find("/"), std::string::npos) << "the current address is offered";
        WindowTools::SetText(sheet, 3, c.typed);
        Key(sheet, 0x0D);  // Return: OK
        EXPECT_TRUE(WaitFor([&] { return window->GetSheet() == nullptr && title() == c.title; }));
        EXPECT_EQ(window->GetCurrentURL(), c.url);
        EXPECT_EQ(window->CountTabs(), 1);
    }
    EXPECT_FALSE(server.Requested("/other"));
}

}  // namespace open_location_sheet_test
