// The error window's context menu and printing in the running program: over a message row of
// a local page the menu hands the page's file to the HTML editor for its syntax check (when the
// settings ask for the editor's checks and one is chosen), and File > Print prints the whole
// report, each page's address and its messages, as a page prints (here to a PDF file).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/print/Printer.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/views/LWindow.h"
#include "tests/support/PdfReader.h"
#include "tests/support/ProgramInProcess.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/ErrorWindow.h"

namespace {

std::string gErrorReportPDF;  // where the print dialog of the test sends the job

class ErrorWindowMenuTest : public ProgramInProcessTest {
protected:
    void SetUp() override {
        ProgramInProcessTest::SetUp();
        mSavedJob = Printer::Settings();
        Preferences::sErrProtocol = 1;
        // A local page whose style element holds a property that does not exist, and whose
        // text holds markup characters a printed report must show as text.
        mPage = mProfile.GetPath() + "/styled page.html";
        std::ofstream(mPage) << "<html><head><title>Styled</title><style>\np { colour: blue }\n</style></head>"
                                "<body><p>text</p></body></html>";
        mWindow = BrowserWindow::Open(CURL("about:blank"), true);
        ASSERT_NE(mWindow, nullptr);
        mTab = mWindow->GetCurrentTab();
        ASSERT_NE(mTab, nullptr);
        ASSERT_TRUE(ShowInTab(mTab, CURL(FSSpec(mPage)).GetURL()));
        ASSERT_TRUE(WaitFor([&] { return MessageRow("colour") != 0; }));
    }
    void TearDown() override {
        Printer::sPrintDialog = nullptr;
        Printer::Settings() = mSavedJob;
        ProgramInProcessTest::TearDown();
    }
    CErrorWindow* Window() {
        for (LWindow* window : LWindow::GetWindowList())
            if (auto* errors = dynamic_cast<CErrorWindow*>(window)) return errors;
        return nullptr;
    }
    // The table row of the message holding the text; 0 when the window shows none.
    TableIndexT MessageRow(const std::string& inText) {
        mTab->ShowErrors();
        CErrorWindow* window = Window();
        CListOutlineTable* table = window ? window->GetTable() : nullptr;
        for (TableIndexT r = 1; table && r <= table->CountRows(); ++r) {
            auto* item = static_cast<CListOutlineItem*>(table->FindItemForRow(r));
            const char* title = window->GetListData()->GetTitle(item->GetParent(), item->GetIndex());
            if (item->GetParent() && title && std::string(title).find(inText) != std::string::npos) return r;
        }
        return 0;
    }
    // A control-click on the row, then the keys that choose the menu's item so many down (the
    // first key reaches the help item at the menu's top).
    void ChooseFromMenu(TableIndexT inRow, int inItemsDown) {
        CErrorWindow* window = Window();
        CListOutlineTable* table = window->GetTable();
        Rect cell{};
        ASSERT_TRUE(table->GetLocalCellRect(STableCell{inRow, 1}, cell));
        Point where{SInt32((cell.top + cell.bottom) / 2), SInt32(cell.left + 40)};
        table->LocalToPortPoint(where);
        window->UpdatePort();
        mDisplay->PostClick(window->GetDisplayWindow(), where, kControlKeyMask, 1);
        for (int i = 0; i < inItemsDown; ++i) mDisplay->PostKey(window->GetDisplayWindow(), 0x1F);
        mDisplay->PostKey(window->GetDisplayWindow(), 0x0D);
    }

    std::string mPage;
    PrintJobSettings mSavedJob;
    BrowserWindow* mWindow = nullptr;
    BrowserArea* mTab = nullptr;
};

TEST_F(ErrorWindowMenuTest, CheckSyntaxHandsThePagesFileToTheChosenEditor) {
    // The editor: a program that writes down the arguments it was started with.
    const std::string editor = mProfile.GetPath() + "/editor";
    const std::string heard = mProfile.GetPath() + "/heard.txt";
    std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + heard + ".part'\nmv '" + heard +
                                 ".part' '" + heard + "'\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    Preferences::sEditorPath = FSSpec(editor);
    Preferences::sErrCheckerBBEdit = 1;
    // The help item, Show Source, Check Links, Check Syntax.
    ChooseFromMenu(MessageRow("colour"), 4);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(heard); }));
    std::ifstream in(heard);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), mPage + "\n");

    // Without the setting for the editor's checks the menu does not offer them: the same keys
    // reach Copy, which puts the row's text on the clipboard, and no editor starts.
    std::filesystem::remove(heard);
    Preferences::sErrCheckerBBEdit = 0;
    ChooseFromMenu(MessageRow("colour"), 3);
    std::string copied;
    ASSERT_TRUE(WaitFor([&] { return GetDisplay().GetClipboardText(copied) && copied.find("colour") != std::string::npos; }));
    EXPECT_FALSE(std::filesystem::exists(heard));
}

TEST_F(ErrorWindowMenuTest, PrintPrintsEveryPagesAddressAndMessages) {
    gErrorReportPDF = mProfile.GetPath() + "/report.pdf";
    Printer::sPrintDialog = [](bool) {
        Printer::Settings().printer.clear();
        Printer::Settings().file = gErrorReportPDF;
        return true;
    };
    ASSERT_NE(MessageRow("colour"), 0u);
    CErrorWindow* window = Window();
    window->Select();
    ASSERT_TRUE(WaitFor([&] { return LCommander::GetTarget() == window->GetTable(); }));
    // File > Print, as the menu bar sends it to the window in front.
    bool enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name{};
    LCommander::GetTarget()->ProcessCommandStatus(cmd_ListPrint, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
    LCommander::GetTarget()->ProcessCommand(cmd_ListPrint, nullptr);
    ASSERT_TRUE(std::filesystem::exists(gErrorReportPDF));
    const std::string text = ReadPdfText(gErrorReportPDF);
    // The page's address heads its messages; the style-sheet message is there with its place.
    EXPECT_NE(text.find("styled%20page.html\nError (line 1, column 5)"), std::string::npos) << text;
    EXPECT_NE(text.find("Style sheet error (line"), std::string::npos) << text;
    EXPECT_NE(text.find("colour"), std::string::npos) << text;

    // A cancelled print dialog prints nothing.
    std::filesystem::remove(gErrorReportPDF);
    Printer::sPrintDialog = [](bool) { return false; };
    LCommander::GetTarget()->ProcessCommand(cmd_ListPrint, nullptr);
    EXPECT_FALSE(std::filesystem::exists(gErrorReportPDF));
}

}  // namespace
