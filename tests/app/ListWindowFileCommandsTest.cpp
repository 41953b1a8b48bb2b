// File > Save As… and File > Print… with a list window in front of a browser window: each list
// window answers them itself, so neither reaches the page behind. The bookmark and history
// windows save their list where the save dialog says; the rest, and printing everywhere, are
// grey.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/AppCommands.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/window/BrowserWindow.h"
#include "net/url/CURL.h"
#include "platform/framework/LCommander.h"
#include "platform/views/LWindow.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/SaveAsChooser.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/listwindows/FilterWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

constexpr CommandT kSaveAsCommand = 6, kPrintCommand = 9;

class ListWindowFileCommandsTest : public ProgramInProcessTest {
protected:
    static bool Enabled(CommandT inCommand) {
        bool enabled = false, usesMark = false;
        UInt16 mark = 0;
        Str255 name = {0};
        LCommander* target = LCommander::GetTarget();
        if (target == nullptr) return false;
        target->ProcessCommandStatus(inCommand, enabled, usesMark, mark, name);
        return enabled;
    }
    static std::string ReadFile(const std::string& inPath) {
        std::ifstream in(inPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ListWindowFileCommandsTest, EachListWindowSavesItsListOrGreysTheItemsAndNeverPrintsThePageBehind) {
    const std::string page = mProfile.GetPath() + "/behind.html";
    std::ofstream(page) << "<title>Behind</title>the page behind the list windows";
    BrowserWindow* browser = BrowserWindow::Open(CURL(("file://localhost" + page).c_str()), true);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(ShowInTab(browser->GetCurrentTab(), "file://localhost" + page));
    // With the page in front both items work on it: the windows below must not pass them on.
    ASSERT_TRUE(Enabled(kSaveAsCommand));
    ASSERT_TRUE(Enabled(kPrintCommand));

    struct ListCase {
        const char* name;
        CommandT show;
        bool saves;
    };
    const ListCase cases[] = {
        {"bookmarks", kShowBookmarks, true},     {"history", kShowHistory, true},
        {"cookies", kShowCookies, false},        {"downloads", kShowDownloads, false},
        {"form data", kShowFormData, false},     {"site settings", kShowSiteSettings, false},
        {"certificates", kShowCertificates, false}, {"page files", cmd_AppShowPageFiles, false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        browser->Select();
        mAppObject->ProcessCommand(c.show);
        LWindow* front = LWindow::GetFrontWindow();
        ASSERT_NE(front, nullptr);
        ASSERT_EQ(dynamic_cast<BrowserWindow*>(front), nullptr) << "no list window came to the front";
        EXPECT_FALSE(Enabled(kPrintCommand));
        EXPECT_EQ(Enabled(kSaveAsCommand), c.saves);
        if (!c.saves) continue;
        const std::string name = std::string(c.name) + ".html";
        SaveAsChooser chooser(mProfile.GetPath(), name);
        LCommander::GetTarget()->ProcessCommand(kSaveAsCommand, nullptr);
        EXPECT_EQ(chooser.asked, 1);
        const std::string saved = ReadFile(mProfile.GetPath() + "/" + name);
        if (c.show == kShowBookmarks)
            EXPECT_EQ(saved, GlobalHotlist::Write(nullptr));  // the whole tree, as the bookmark file keeps it
        else
            EXPECT_NE(saved.find("behind.html"), std::string::npos) << saved;  // the page visited
    }
}

}  // namespace
