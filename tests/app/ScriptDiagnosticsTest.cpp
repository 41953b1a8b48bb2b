// Script diagnostics in the running program. A page's script errors: the toolbar's error
// button turns to the error sign, its click opens the error window, which lists the page with
// the line and text of each error (as its rows copy to the clipboard), and a frame whose page
// goes away takes its rows with it while the window stays open; closing the window's browser
// window closes it. The script console: what the page's scripts print waits for it, and what
// the user types is evaluated in the front page, with its answer printed. The inspector page
// lists the open engines; the debugger lists script errors while it is open and evaluates text
// in the frame chosen. Markup messages: every row says in words what is wrong, and today's
// "<!DOCTYPE html>" is a warning that leaves the error sign off.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/AppCommands.h"
#include "app/shell/CPPStarterApp.h"
#include "browser/diagnostics/ConsoleWindow.h"
#include "browser/diagnostics/JSDebuggerWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/DocumentSetup.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/text/UTF.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "scripting/diagnostics/Console.h"
#include "scripting/diagnostics/JSDebuggerError.h"
#include "platform/views/LWindow.h"
#include "tests/support/HeadlessUI.h"
#include "tests/support/ProgramInProcess.h"
#include "tests/support/TemporaryProfile.h"
#include "browser/fields/CSourceTextField.h"
#include "browser/fields/CSourceWindow.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/ErrorWindow.h"
#include "tests/support/Deadline.h"

namespace error_window_test {

std::string Title(Document* inPage) {
    std::string title;
    if (inPage)
        for (char16_t c : inPage->GetTitle()) title.push_back(char(c));
    return title;
}

BrowserArea* FrontTab() {
    BrowserWindow* window = BrowserWindow::GetTopBrowser();
    return window ? window->GetCurrentTab() : nullptr;
}

ConsoleWindow* FindConsole() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* console = dynamic_cast<ConsoleWindow*>(window)) return console;
    return nullptr;
}

// Whether a message row of the tab's report holds the text.
bool ReportHolds(BrowserArea* inTab, const std::string& inText) {
    ErrorReporter* report = inTab ? inTab->GetErrorReporter() : nullptr;
    for (int32_t d = 1; report && d <= report->CountDocuments(); ++d) {
        const long id = report->GetDocumentID(d);
        for (int32_t row = 1; row <= report->Count(id); ++row) {
            std::string text;
            unsigned char kind = 0;
            if (report->GetError(id, row, text, kind) && text.find(inText) != std::string::npos) return true;
        }
    }
    return false;
}

// The rows of the report with every document expanded.
TableIndexT TableRows(ErrorReporter* inReport) {
    TableIndexT rows = 0;
    for (int32_t d = 1; inReport && d <= inReport->CountDocuments(); ++d)
        rows += TableIndexT(1 + inReport->Count(inReport->GetDocumentID(d)));
    return rows;
}

// Every row of the window, as its copy command puts them on the clipboard.
std::string CopyRows(CErrorWindow& inWindow) {
    CListOutlineTable* table = inWindow.GetTable();
    if (!table) return {};
    table->ObeyCommand(cmd_SelectAll, nullptr);
    table->ObeyCommand(cmd_Copy, nullptr);
    std::string text;
    (void)GetDisplay().GetClipboardText(text);
    return text;
}

CErrorWindow* OpenErrorWindow() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* errors = dynamic_cast<CErrorWindow*>(window)) return errors;
    return nullptr;
}

class ErrorWindowInTheProgram : public HeadlessUITest {
protected:
    void SetUp() override {
        HeadlessUITest::SetUp();
        mApp.reset();
        mSavedProtocol = Preferences::sErrProtocol;
        Preferences::sErrProtocol = 1;
    }
    void TearDown() override {
        Preferences::sErrProtocol = mSavedProtocol;
        HeadlessUITest::TearDown();
    }

    std::string Page(const std::string& inName, const std::string& inHTML) {
        const std::string path = mProfile.GetPath() + "/" + inName;
        std::ofstream(path) << inHTML;
        return "file://" + path;
    }

    void RunProgram(const std::string& inURL, std::vector<std::function<bool()>> inSteps) {
        RunProgramSteps(*mEvents, inURL, std::move(inSteps), TestDeadline(),
                        [] { return "front page: " + Title(FrontTab() ? FrontTab()->GetDocument() : nullptr); });
    }

    TemporaryProfile mProfile;
    UInt8 mSavedProtocol = 0;
};

TEST_F(ErrorWindowInTheProgram, TheErrorButtonOpensTheListOfThePagesErrors) {
    // The page's script fails on its third line; a text run in frame a fails there.
    Page("a.html", "<title>A</title><p>a</p>");
    Page("b.html", "<title>B</title><p>b</p>");
    Page("clean.html", "<title>Clean</title><p>clean</p>");
    const std::string page =
        Page("broken.html",
             "<html><head><title>Broken</title>\n<script>var one = 1;\nnotDefined();</script></head>"
             "<frameset cols=\"50%,50%\"><frame name=a src=\"a.html\"><frame name=b src=\"b.html\">"
             "</frameset></html>");
    BrowserWindow* browser = nullptr;
    std::string copied, copiedAfter;
    auto frameA = [] {
        Document* page = FrontTab() ? FrontTab()->GetDocument() : nullptr;
        return page && !page->GetChildDocuments().empty() ? page->GetChildDocuments()[0] : nullptr;
    };
    RunProgram(
        page,
        {
            [&] {
                BrowserArea* tab = FrontTab();
                Document* document = tab ? tab->GetDocument() : nullptr;
                return document && Title(document) == "Broken" && document->IsLoadComplete() && frameA() &&
                       frameA()->IsLoadComplete();
            },
            [&] {
                std::u16string result;
                GetDocumentScripting().ResolveJavaScriptURL(*frameA(), "frameOnly()", result);
                return true;
            },
            [&] { return ReportHolds(FrontTab(), "frameOnly"); },
            // The button shows the error sign; its click opens the window.
            [&] {
                browser = BrowserWindow::GetTopBrowser();
                auto* button = dynamic_cast<PrefsButton*>(browser->FindPaneByID(311));
                EXPECT_NE(button, nullptr);
                if (!button) return true;
                EXPECT_TRUE(button->IsVisible());
                EXPECT_EQ(FrontTab()->GetErrorStatus(false), 2);
                // The error sign of the icon set in use.
                EXPECT_EQ(button->GetIcon() ? button->GetIcon()->GetNormalID() % 1000 : 0, 146) << "not the error sign";
                Rect frame{};
                button->CalcPortFrameRect(frame);
                mDisplay->PostClick(
                    browser->GetDisplayWindow(),
                    Point{SInt32((frame.top + frame.bottom) / 2), SInt32((frame.left + frame.right) / 2)}, 0, 1);
                return true;
            },
            // The window lists the documents with their messages; its rows copy as text.
            [&] {
                CErrorWindow* window = OpenErrorWindow();
                if (!window) return false;
                EXPECT_EQ(window->GetTable()->CountRows(), TableRows(FrontTab()->GetErrorReporter()));
                copied = CopyRows(*window);
                return true;
            },
            // Frame a goes to another page: its rows go, the page's stay, the window lives on.
            [&] {
                std::u16string result;
                GetDocumentScripting().ResolveJavaScriptURL(*frameA(), "location.href = 'clean.html'; void 0", result);
                return true;
            },
            [&] {
                CErrorWindow* window = OpenErrorWindow();
                EXPECT_NE(window, nullptr);
                if (!window || ReportHolds(FrontTab(), "frameOnly")) return false;
                EXPECT_EQ(window->GetTable()->CountRows(), TableRows(FrontTab()->GetErrorReporter()));
                window->Refresh();
                window->UpdatePort();  // drawn with what is left
                copiedAfter = CopyRows(*window);
                return true;
            },
            // Closing the browser window takes the error window with it.
            [&] {
                browser->AttemptClose();
                return true;
            },
            [&] { return OpenErrorWindow() == nullptr; },
        });
    EXPECT_NE(copied.find("/broken.html"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Script error (line 3, column"), std::string::npos) << copied;
    EXPECT_NE(copied.find("notDefined"), std::string::npos) << copied;
    EXPECT_NE(copied.find("/a.html"), std::string::npos) << copied;
    EXPECT_NE(copied.find("frameOnly"), std::string::npos) << copied;
    EXPECT_EQ(copiedAfter.find("frameOnly"), std::string::npos) << copiedAfter;
    EXPECT_NE(copiedAfter.find("notDefined"), std::string::npos) << copiedAfter;
}

// Every message row of the tab's report.
std::vector<std::string> ReportRows(BrowserArea* inTab) {
    std::vector<std::string> rows;
    ErrorReporter* report = inTab ? inTab->GetErrorReporter() : nullptr;
    for (int32_t d = 1; report && d <= report->CountDocuments(); ++d) {
        const long id = report->GetDocumentID(d);
        for (int32_t row = 1; row <= report->Count(id); ++row) {
            std::string text;
            unsigned char kind = 0;
            if (report->GetError(id, row, text, kind)) rows.push_back(text);
        }
    }
    return rows;
}

TEST_F(ErrorWindowInTheProgram, MarkupMessagesSayWhatIsWrongAndTodaysDoctypeIsAWarning) {
    // Today's declaration over clean markup; then an old page with the faults whose messages
    // once showed only their numbers: a stray end tag, text directly in a table, a CDATA
    // section in the body.
    const std::string today = Page("today.html",
                                   "<!DOCTYPE html>\n<html><head><title>Today</title></head>"
                                   "<body><p>today</p></body></html>");
    const std::string old = Page("old.html",
                                 "<!DOCTYPE html>\n<html><head><title>Old</title></head><body><p>old</p>"
                                 "</span><table>loose<tr><td>x</td></tr></table>"
                                 "<![CDATA[c]]></body></html>");
    std::vector<std::string> todayRows, oldRows;
    SInt16 todayStatus = -2, oldStatus = -2;
    auto shown = [](const std::string& inTitle) {
        Document* document = FrontTab() ? FrontTab()->GetDocument() : nullptr;
        return document && Title(document) == inTitle && document->IsLoadComplete();
    };
    RunProgram(today, {
                          [&] { return shown("Today"); },
                          [&] {
                              todayRows = ReportRows(FrontTab());
                              todayStatus = FrontTab()->GetErrorStatus(false);
                              FrontTab()->Open(CURL(old.c_str()));
                              return true;
                          },
                          [&] { return shown("Old"); },
                          [&] {
                              oldRows = ReportRows(FrontTab());
                              oldStatus = FrontTab()->GetErrorStatus(false);
                              return true;
                          },
                      });
    EXPECT_EQ(todayStatus, 1) << "<!DOCTYPE html> is a warning, not an error";
    ASSERT_EQ(todayRows.size(), 1u);
    EXPECT_EQ(todayRows[0].rfind("Warning (line 1, column", 0), 0u) << todayRows[0];
    EXPECT_NE(todayRows[0].find("document type declaration"), std::string::npos) << todayRows[0];
    EXPECT_EQ(oldStatus, 2);
    std::string all;
    for (const std::string& row : oldRows) all += row + "\n";
    for (const char* words : {"</SPAN> closes no open element", "Text is not allowed directly inside <TABLE>",
                              "A CDATA section outside"})
        EXPECT_NE(all.find(words), std::string::npos) << words << " is not among\n" << all;
    for (const std::string& row : oldRows)
        EXPECT_EQ(row.find("): ("), std::string::npos) << "a message shows only its number: " << row;
}

CSourceWindow* OpenSourceWindow() {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* source = dynamic_cast<CSourceWindow*>(window)) return source;
    return nullptr;
}

// The style sheets' problems are the page's too: a linked sheet's and a style element's
// messages are listed under their sheets with line and column, the error sign shows, and a
// double click on a message, or its context menu's Show Source, opens the source it came from
// at its line: the linked sheet's own text, the page's for the style element.
TEST_F(ErrorWindowInTheProgram, StyleSheetMessagesAreListedAndADoubleClickShowsTheSheetAtTheLine) {
    const std::string sheet = "p { color: red }\ndiv { colour: blue }\n";
    const std::string sheetURL = Page("look.css", sheet);
    const std::string page = Page("styled.html",
                                  "<html><head><title>Styled</title><link rel=stylesheet href=look.css>\n"
                                  "<style>h1 { margin: 1px }\nh2 { padding: 2zz }\n</style></head>"
                                  "<body><p>text</p></body></html>");
    std::vector<std::string> rows;
    SInt16 status = -2;
    std::u16string sheetText, pageText;
    SInt32 sheetAt = -1, pageAt = -1;
    // Clicks (or double-clicks) the message row holding the text; false without one.
    auto ClickRow = [this](CErrorWindow& window, const std::string& text, uint32_t modifiers, int32_t clicks) {
        CListOutlineTable* table = window.GetTable();
        for (TableIndexT r = 1; r <= table->CountRows(); ++r) {
            auto* item = static_cast<CListOutlineItem*>(table->FindItemForRow(r));
            const char* title = window.GetListData()->GetTitle(item->GetParent(), item->GetIndex());
            if (!item->GetParent() || !title || std::string(title).find(text) == std::string::npos) continue;
            Rect cell{};
            EXPECT_TRUE(table->GetLocalCellRect(STableCell{r, 1}, cell));
            Point where{SInt32((cell.top + cell.bottom) / 2), SInt32(cell.left + 40)};
            table->LocalToPortPoint(where);
            for (int32_t click = 1; click <= clicks; ++click)
                mDisplay->PostClick(window.GetDisplayWindow(), where, modifiers, click);
            return true;
        }
        ADD_FAILURE() << "no row holds " << text;
        return false;
    };
    RunProgram(page, {
                         [&] {
                             Document* document = FrontTab() ? FrontTab()->GetDocument() : nullptr;
                             return document && Title(document) == "Styled" && document->IsLoadComplete() &&
                                    ReportHolds(FrontTab(), "colour") && ReportHolds(FrontTab(), "2zz");
                         },
                         [&] {
                             rows = ReportRows(FrontTab());
                             status = FrontTab()->GetErrorStatus(false);
                             FrontTab()->ShowErrors();
                             return true;
                         },
                         // A double click on the linked sheet's message.
                         [&] {
                             CErrorWindow* window = OpenErrorWindow();
                             if (!window) return false;
                             return ClickRow(*window, "colour", 0, 2);
                         },
                         [&] {
                             CSourceWindow* source = OpenSourceWindow();
                             if (!source) return false;
                             sheetText = source->GetTextField()->GetText();
                             sheetAt = source->GetTextField()->GetSelectionStart();
                             delete source;
                             return true;
                         },
                         // The style element's message through the context menu: its one row
                         // command after the help item.
                         [&] {
                             CErrorWindow* window = OpenErrorWindow();
                             if (!window || !ClickRow(*window, "2zz", kControlKeyMask, 1)) return true;
                             for (int i = 0; i < 2; ++i) mDisplay->PostKey(window->GetDisplayWindow(), 0x1F);
                             mDisplay->PostKey(window->GetDisplayWindow(), 0x0D);
                             return true;
                         },
                         [&] {
                             CSourceWindow* source = OpenSourceWindow();
                             if (!source) return false;
                             pageText = source->GetTextField()->GetText();
                             pageAt = source->GetTextField()->GetSelectionStart();
                             return true;
                         },
                     });
    EXPECT_EQ(status, 2);
    std::string all;
    for (const std::string& row : rows) all += row + "\n";
    // "colour" is no property: on the sheet's second line, counted from the line break before it.
    EXPECT_NE(all.find("Style sheet error (line 2, column 7)"), std::string::npos) << all;
    // The style element's lines are the page's: its second line is the page's third.
    EXPECT_NE(all.find("Style sheet error (line 3, column 15)"), std::string::npos) << all;
    // The sheet's own text (its line feeds shown as returns), with the caret on its second line.
    EXPECT_EQ(sheetText, u"p { color: red }\rdiv { colour: blue }\r");
    EXPECT_GE(sheetAt, 17);
    EXPECT_LE(sheetAt, 37);
    // The style element's message shows the page, with the caret on the page's third line.
    const size_t third = pageText.find(u"h2 {");
    ASSERT_NE(third, std::u16string::npos);
    EXPECT_EQ(pageText.rfind(u'\r', third), pageText.find(u"h1 {") + 18);
    EXPECT_GE(pageAt, SInt32(third));
    EXPECT_LE(pageAt, SInt32(third + 19));
}

TEST_F(ErrorWindowInTheProgram, TheConsoleEvaluatesInTheFrontPageAndPrintsTheAnswer) {
    const std::string page =
        Page("titled.html", "<title>Console Page</title><script>debug('printed at load')</script>");
    ConsoleTextView* text = nullptr;
    std::vector<std::string> lines;
    RunProgram(page,
               {
                   [&] {
                       BrowserArea* tab = FrontTab();
                       Document* document = tab ? tab->GetDocument() : nullptr;
                       return document && Title(document) == "Console Page" && document->IsLoadComplete();
                   },
                   // The console opens from the View menu's command with what the page printed.
                   [&] {
                       LCommander::GetTopCommander()->ProcessCommand(cmd_AppScriptConsole, nullptr);
                       ConsoleWindow* console = FindConsole();
                       EXPECT_NE(console, nullptr);
                       if (!console) return true;
                       text = console->GetTextView();
                       EXPECT_NE(text->GetText().find("printed at load"), std::string::npos) << text->GetText();
                       // The user types into the input line and presses Return.
                       console->Select();
                       LEditField* input = console->GetInputField();
                       EXPECT_TRUE(input && input->IsTarget());
                       mDisplay->PostText(console->GetDisplayWindow(), "document.title");
                       mDisplay->PostKey(console->GetDisplayWindow(), kKeyReturn);
                       return true;
                   },
                   [&] {
                       ConsoleWindow* console = FindConsole();
                       if (!console || console->GetTextView()->GetText().find("Console Page") == std::string::npos)
                           return false;
                       lines = console->GetTextView()->GetLines();
                       // An expression that fails prints its error.
                       console->Evaluate("noSuchName + 1");
                       return true;
                   },
                   [&] {
                       ConsoleWindow* console = FindConsole();
                       if (!console || console->GetTextView()->GetText().find("noSuchName") == std::string::npos)
                           return false;
                       lines = console->GetTextView()->GetLines();
                       return true;
                   },
               });
    ASSERT_GE(lines.size(), 5u);
    const auto at = std::find(lines.begin(), lines.end(), "> document.title");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "Console Page");
    EXPECT_EQ(lines[lines.size() - 3], "> noSuchName + 1");
    EXPECT_NE(lines[lines.size() - 2].find("Script error"), std::string::npos) << lines[lines.size() - 2];
}

// What the user declares in the console stays in the console's own scope: the page's scripts
// never see it as one of their globals, while the console still reads the page's.
TEST_F(ErrorWindowInTheProgram, WhatTheConsoleDeclaresStaysOutOfThePagesGlobals) {
    const std::string page = Page("scoped.html", "<title>Scoped</title><script>var pageVar = 'from the page'</script>");
    std::vector<std::string> lines;
    std::u16string seenByPage;
    RunProgram(page,
               {
                   [&] {
                       BrowserArea* tab = FrontTab();
                       Document* document = tab ? tab->GetDocument() : nullptr;
                       return document && Title(document) == "Scoped" && document->IsLoadComplete();
                   },
                   [&] {
                       LCommander::GetTopCommander()->ProcessCommand(cmd_AppScriptConsole, nullptr);
                       ConsoleWindow* console = FindConsole();
                       EXPECT_NE(console, nullptr);
                       if (!console) return true;
                       console->Evaluate("var typed = 7; function twice(n) { return 2 * n } twice(typed) * 3");
                       console->Evaluate("typeof typed + ' ' + typeof twice + ' ' + pageVar");
                       // The page's own script, run as a javascript: address in the page.
                       GetDocumentScripting().ResolveJavaScriptURL(
                           *FrontTab()->GetDocument(), "typeof typed + ' ' + typeof twice + ' ' + typeof window.typed",
                           seenByPage);
                       lines = console->GetTextView()->GetLines();
                       return true;
                   },
               });
    const auto first = std::find(lines.begin(), lines.end(),
                                 "> var typed = 7; function twice(n) { return 2 * n } twice(typed) * 3");
    ASSERT_NE(first, lines.end());
    ASSERT_LT(first + 3, lines.end());
    EXPECT_EQ(*(first + 1), "42");
    EXPECT_EQ(*(first + 3), "undefined undefined from the page");
    EXPECT_EQ(UTF16ToUTF8(seenByPage), "undefined undefined undefined");
}

TEST_F(ErrorWindowInTheProgram, TheInspectorPageListsTheOpenEngines) {
    const std::string page = Page("listed.html", "<title>Listed</title><p>listed</p>");
    std::string shown;
    RunProgram(page, {
                         [&] {
                             Document* document = FrontTab() ? FrontTab()->GetDocument() : nullptr;
                             return document && Title(document) == "Listed" && document->IsLoadComplete();
                         },
                         // A second tab: the user opens the inspector's address.
                         [&] {
                             BrowserWindow::Open(CURL("zeph:"), nullptr, nullptr, false, true, false, nullptr, nullptr);
                             return true;
                         },
                         [&] {
                             Document* document = FrontTab() ? FrontTab()->GetDocument() : nullptr;
                             if (!document || Title(document) != "Zeph Inspector" || !document->IsLoadComplete())
                                 return false;
                             document->SelectAll();
                             shown = document->GetSelectionText();
                             return true;
                         },
                     });
    EXPECT_NE(shown.find("Listed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("open"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Inspector object"), std::string::npos) << shown;
}

TEST_F(ErrorWindowInTheProgram, TheDebuggerListsScriptErrorsAndRunsTextInTheChosenFrame) {
    const UInt8 savedDebugger = Preferences::sJScriptDebugger;
    Preferences::sJScriptDebugger = 0;  // errors are recorded only while the window is open
    Page("inner.html", "<title>Inner Frame</title><p>inner</p>");
    const std::string page =
        Page("outer.html",
             "<html><head><title>Outer</title><script>notRecorded();</script></head>"
             "<frameset rows=\"100%\"><frame name=\"inner\" src=\"inner.html\"></frameset></html>");
    size_t recordedBefore = 99, recordedAfter = 0;
    std::string console;
    bool closedWithTab = false;
    RunProgram(page, {
                         [&] {
                             BrowserArea* tab = FrontTab();
                             Document* document = tab ? tab->GetDocument() : nullptr;
                             return document && Title(document) == "Outer" && document->IsLoadComplete() &&
                                    document->GetChildDocuments().size() == 1 &&
                                    document->GetChildDocuments()[0]->IsLoadComplete();
                         },
                         [&] {
                             BrowserArea* tab = FrontTab();
                             recordedBefore = tab->GetScriptErrors().Count();
                             tab->OpenScriptDebugger();
                             CJSDebuggerWindow* debugger = tab->GetScriptDebugger();
                             EXPECT_NE(debugger, nullptr);
                             if (!debugger) return true;
                             // The frame by its name in the pop-up menu; the text typed, then Enter.
                             auto* popup =
                                 dynamic_cast<LStdPopupMenu*>(debugger->FindPaneByID(CJSDebuggerWindow::kFramePopup));
                             EXPECT_TRUE(popup && popup->GetMacMenu()->CountItems() == 2 &&
                                         popup->GetMacMenu()->GetItem(2)->text == "inner");
                             if (popup) popup->SetValue(2);
                             debugger->GetInputField()->SetText(u"document.title");
                             debugger->Evaluate();
                             popup->SetValue(1);
                             debugger->GetInputField()->SetText(u"stillNotDefined()");
                             debugger->Evaluate();
                             recordedAfter = tab->GetScriptErrors().Count();
                             console = Console::GetWaitingText();
                             // The tab goes, and its debugger window with it.
                             FrontTab()->Stop();
                             BrowserWindow::GetTopBrowser()->AttemptClose();
                             return true;
                         },
                         [&] {
                             for (LWindow* window : LWindow::GetWindowList())
                                 if (dynamic_cast<CJSDebuggerWindow*>(window)) return false;
                             closedWithTab = true;
                             return true;
                         },
                     });
    Preferences::sJScriptDebugger = savedDebugger;
    EXPECT_EQ(recordedBefore, 0u) << "recorded with the window closed and the setting off";
    EXPECT_EQ(recordedAfter, 1u) << "the error of the evaluated text was not listed";
    EXPECT_NE(console.find("> document.title\nInner Frame\n"), std::string::npos) << console;
    EXPECT_NE(console.find("stillNotDefined"), std::string::npos) << console;
    EXPECT_TRUE(closedWithTab);
}

}  // namespace error_window_test
