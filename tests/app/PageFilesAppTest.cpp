// View > Page Files in the running program: the window lists the front page's files, and
// follows the page when it loads another one.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/shell/AppCommands.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "net/url/CURL.h"
#include "platform/framework/LCommander.h"
#include "platform/text/UTF.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/XvfbBrowser.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/FilesWindow.h"

namespace {

using PageFilesAppTest = ProgramInProcessTest;

// Gives the first files window in the window list, or null when none is open. The test calls it
// twice and compares the pointers to tell a reused window from a new one.
CFilesWindow* FindFilesWindow() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* files = dynamic_cast<CFilesWindow*>(window)) return files;
    return nullptr;
}

// Every row the window shows, one a line.
std::string FilesRows(CFilesWindow& inWindow) {
    std::string rows;
    CListOutlineTable* table = inWindow.GetTable();
    // Rows count from 1, so the last one is CountRows() itself; without a table the loop is
    // skipped and the result is empty.
    for (TableIndexT r = 1; table && r <= table->CountRows(); ++r) {
        auto* item = static_cast<CListOutlineItem*>(table->FindItemForRow(r));
        std::u16string text;
        bool editable = false;
        // The data is asked for by the item's parent and its index there, not by the table row;
        // the editable answer is not used.
        inWindow.GetListData()->GetData(item->GetParent(), item->GetIndex(), 1, r, text, editable);
        rows += UTF16ToUTF8(text) + "\n";
    }
    return rows;
}

TEST_F(PageFilesAppTest, TheWindowFollowsItsPageToTheNextPageItLoads) {
    // The pictures' bodies need not decode: the test looks only for their paths in the list.
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/one.html", "<html><head><title>One</title></head><body><img src='first.png'></body></html>"},
        {"/two.html", "<html><head><title>Two</title></head><body><img src='second.png'></body></html>"},
        {"/first.png", "not a picture"},
        {"/second.png", "not a picture"}});
    BrowserWindow* window = BrowserWindow::Open(CURL("about:blank"), true);
    ASSERT_NE(window, nullptr);
    window->Select();
    BrowserArea* tab = window->GetCurrentTab();
    ASSERT_TRUE(ShowInTab(tab, server.URL("/one.html")));

    LCommander::GetTopCommander()->ProcessCommand(cmd_AppShowPageFiles, nullptr);
    // Looked up straight after the command, so the window must be open by the time ProcessCommand
    // returns.
    CFilesWindow* files = FindFilesWindow();
    ASSERT_NE(files, nullptr);
    EXPECT_NE(FilesRows(*files).find("/first.png"), std::string::npos) << FilesRows(*files);

    window->Select();  // the page's window in front again: the list follows without a command
    ASSERT_TRUE(ShowInTab(tab, server.URL("/two.html")));
    // The same pointer means the second load kept the window already open.
    ASSERT_EQ(FindFilesWindow(), files);
    const std::string rows = FilesRows(*files);
    EXPECT_NE(rows.find("/second.png"), std::string::npos) << rows;
    // The first page's picture must be gone too, which a list that merely grew would fail.
    EXPECT_EQ(rows.find("/first.png"), std::string::npos) << rows;
}

}  // namespace
