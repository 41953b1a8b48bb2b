// The page-files window on the headless display: groups of files, each a row that opens and
// closes, a file the server refused drawn in dark red, the open commands offered only over a
// selected file, and the limits on what becomes a group.

#include "userdata/listwindows/FilesWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/controls/ControlClasses.h"
#include "browser/toolbars/CStatusPanel.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/TextStyle.h"
#include "tests/support/Deadline.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/TemporaryProfile.h"
#include "tests/userdata/ListWindowTestSupport.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/ListWindows.h"

namespace {

// Only the address and the server's response differ between test rows. The size text is what
// column 4 shows, and a response of "404" is what makes a row red.
PageFileRow File(const std::string& inURL, const std::string& inResponse = "200") {
    return PageFileRow{inURL, "text/html", "", "12 Bytes", inResponse, ""};
}

class FilesWindowTest : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        RegisterInterfaceClasses();
        RegisterStatusPanelClasses();
        RegisterListWindows();
    }
    // Null if the window does not open or is of another class; the expectation here reports it,
    // and callers assert again before they use the pointer.
    CFilesWindow* OpenWindow() {
        auto* window = dynamic_cast<CFilesWindow*>(CListWindow::Open(kFilesWindowID));
        EXPECT_NE(window, nullptr);
        if (window) window->UpdatePort();
        return window;
    }

    TemporaryProfile mProfile;
};

TEST_F(FilesWindowTest, GroupsNeedATitleAndFilesAndStopAtFifteen) {
    CFilesListData files;
    // A group without a title and one without files are both turned away, so neither uses up a
    // place in the limit tested next.
    files.Add("", {File("http://a.example/")}, false);
    files.Add("Pages", {}, false);
    EXPECT_EQ(files.CountGroups(), 0u);
    // Sixteen groups are offered and fifteen kept; the one too many is dropped without an error.
    for (int n = 1; n <= 16; ++n) files.Add("Group " + std::to_string(n), {File("http://a.example/")}, false);
    EXPECT_EQ(files.CountGroups(), 15u);
    // A null parent means the top level, whose rows are the groups themselves.
    EXPECT_EQ(files.CountRowsInParent(nullptr), 15);
    // A pointer that is no group has no rows.
    int other = 0;
    EXPECT_EQ(files.CountRowsInParent(&other), 0);
}

TEST_F(FilesWindowTest, AGroupShowsItsFilesAClosedGroupStaysClosedAcrossARebuildAndARefusedFileIsRed) {
    CFilesWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    window->Add("Pages", {File("http://a.example/"), File("http://a.example/frame.html")}, true);
    window->Add("Images", {File("http://a.example/p.png"), File("http://a.example/gone.png", "404")}, false);
    CListOutlineTable* table = window->GetTable();
    // Each group's row comes directly before its files, so two groups of two files make six rows.
    EXPECT_EQ(ColumnTexts(*table, 1),
              (std::vector<std::string>{"Pages", "http://a.example/", "http://a.example/frame.html", "Images",
                                        "http://a.example/p.png", "http://a.example/gone.png"}));
    EXPECT_EQ(ColumnTexts(*table, 4),
              (std::vector<std::string>{"", "12 Bytes", "12 Bytes", "", "12 Bytes", "12 Bytes"}));

    CFilesListData* files = window->GetFiles();
    // The second group's pointer serves as the parent when its files are addressed, and they count
    // from 1 within it.
    void* images = files->GetDataPtr(nullptr, 2);
    ASSERT_NE(images, nullptr);
    TextStyle refused{}, found{};
    // Both styles start out black, so any red found afterwards was put there by GetDataTextTraits.
    refused.color = found.color = RGBColor{0, 0, 0};
    // The file is named twice: as row 2 of its group and as row 6 of the table, after Pages with
    // its two files, the Images row and the first image.
    files->GetDataTextTraits(images, 2, 1, 6, refused);
    files->GetDataTextTraits(images, 1, 1, 5, found);
    EXPECT_EQ(refused.color.red, 0xAAAA);
    EXPECT_EQ(refused.color.green, 0);
    EXPECT_EQ(found.color.red, 0);
    EXPECT_STREQ(files->GetURL(images, 2), "http://a.example/gone.png");
    EXPECT_EQ(files->GetURL(nullptr, 2), nullptr);  // a group has no address

    // The group is closed in the data, not by a click, so the table is told to build its rows
    // again. The group's own row stays and only its files go.
    files->Collapse(nullptr, 1);
    table->UpdateAllListData();
    EXPECT_EQ(ColumnTexts(*table, 1),
              (std::vector<std::string>{"Pages", "Images", "http://a.example/p.png", "http://a.example/gone.png"}));
    // Cleared and filled again (the command given anew) the window shows only the new groups.
    window->ClearAll();
    window->Add("Scripts", {File("http://b.example/s.js")}, true);
    EXPECT_EQ(ColumnTexts(*table, 1), (std::vector<std::string>{"Scripts", "http://b.example/s.js"}));
    // The fixture has no TearDown of its own that closes the window.
    window->DoClose();
}

TEST_F(FilesWindowTest, TheOpenCommandsStayInTheContextualMenuOnlyOverASelectedFile) {
    CFilesListData files;
    // Collects the commands to be taken out of the menu. They are handed over one a call: true for
    // first starts the list, false asks for the next, and 0 ends it. The list data keeps its place
    // between calls.
    const auto removed = [&files](bool inContainer, bool inSelection) {
        std::vector<CommandT> commands;
        for (bool first = true;; first = false) {
            const CommandT command = files.RemoveFromContextualMenu(inContainer, inSelection, first);
            if (command == 0) break;
            commands.push_back(command);
        }
        return commands;
    };
    const std::vector<CommandT> all{cmd_FilesOpen, cmd_FilesOpenNew, cmd_FilesOpenOther, cmd_FilesOpenInEditor};
    // Of the four combinations only this one, a selected row that is no container, keeps the open
    // commands.
    EXPECT_EQ(removed(false, true), std::vector<CommandT>{});
    EXPECT_EQ(removed(true, true), all);
    EXPECT_EQ(removed(false, false), all);
    // Asked again for the next menu, it starts over.
    EXPECT_EQ(removed(true, false), all);
}

TEST_F(FilesWindowTest, OpenInTheEditorStartsTheChosenEditorOnALocalPage) {
    // The editor: a program that writes down the arguments it was started with.
    const std::string editor = mProfile.GetPath() + "/editor";
    const std::string heard = mProfile.GetPath() + "/heard.txt";
    // The script writes to a .part file and renames it when done. The wait below looks only for
    // heard.txt, so that name must not appear before the text is complete.
    std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + heard + ".part'\nmv '" + heard +
                                 ".part' '" + heard + "'\n";
    // Without the right to execute it, the script could not be started as a program.
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    // A shell would split this name at the space and the semicolon and would try to run the part
    // in $( ), so any pass through a shell would change what the editor hears.
    const std::string page = mProfile.GetPath() + "/a page;$(x).html";
    std::ofstream(page) << "<p>page";
    const FSSpec savedEditor = Preferences::sEditorPath;
    Preferences::sEditorPath = FSSpec(editor);

    CFilesListData files;
    files.Add("Pages", {File(CURL(FSSpec(page)).GetURL())}, true);
    void* pages = files.GetDataPtr(nullptr, 1);
    ASSERT_NE(pages, nullptr);
    // Row 1 within the group, the page itself, not the group's row.
    const std::vector<ListRowRef> selection{{pages, 1}};
    EXPECT_TRUE(files.ObeyCommand(nullptr, &selection, cmd_FilesOpenInEditor, nullptr));
    const auto end = TestDeadlineFromNow();
    // The editor is a process of its own and may still be writing when ObeyCommand returns. If it
    // has not finished by the deadline, the file is missing, the text read is empty and the
    // comparison below fails.
    while (!std::filesystem::exists(heard) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Preferences::sEditorPath = savedEditor;
    std::ifstream in(heard);
    // The page's name reached the editor as one argument, nothing of it read by a shell.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), page + "\n");
}

}  // namespace
