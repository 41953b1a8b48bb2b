#pragma once

// The error window: a page view's error report (ErrorReporter) in a list window (view 137,
// kind 3), one bold row per document that reported, showing its address, and under it one
// row per message: its heading with the line and column, then the message, marked by its
// severity. Document rows come expanded; the user may collapse them. The rows are read from
// the report each time they are drawn, and the report keeps copies of everything, so a
// document that went away meanwhile leaves nothing behind that a row could reach.
//
// The report owns its window: it deletes the window when the page view goes, and the window
// tells the report when the user closed it.

#include <set>
#include <string>
#include <vector>

#include "platform/files/FSSpec.h"
#include "scripting/diagnostics/ErrorReporter.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

inline constexpr SInt16 kErrorWindowID = 137;
inline constexpr SInt16 kErrorWindowKind = 3;
// The context menu's commands: the selected messages' source; the HTML editor's checks of the
// selected rows' pages.
inline constexpr CommandT cmd_ErrorShowSource = 999;
inline constexpr CommandT cmd_ErrorCheckLinks = 997;
inline constexpr CommandT cmd_ErrorCheckSyntax = 998;

class CErrorListData : public CListData {
public:
    CErrorListData();
    void SetErrorReporter(ErrorReporter* inReporter);
    ErrorReporter* GetErrorReporter() const { return mReporter; }

    SInt16 GetRowHeight() override { return 20; }
    SInt32 CountRowsInParent(void* inParent) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    bool CanExpand(void* inParent, SInt32 inIndex) override;
    bool IsExpanded(void* inParent, SInt32 inIndex) override;
    void Expand(void* inParent, SInt32 inIndex) override;
    void Collapse(void* inParent, SInt32 inIndex) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    void GetDataTextTraits(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow,
                           TextStyle& ioStyle) override;
    IconSuiteRef GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow) override;
    bool Remove(void*, SInt32, bool) override { return false; }
    bool AllowDrag() override { return false; }
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    bool Search(void* inRoot, bool inAgain) override;
    // A message row opens the source it came from at the line and column its heading gives.
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inRows, CommandT inCommand, void* ioParam) override;
    // The context menu (145): a document row has nothing to show the source of; a message
    // row neither collapses nor expands; the editor's checks are offered over a row when the
    // settings ask for them and an editor is chosen.
    CommandT RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) override;

    // The whole report as a page to print: each document's address, then its rows' texts.
    std::string ReportPage() const;
    // How the report is printed: the program installs its printing (the print dialog, then
    // the page printed as File > Print prints a page); false with the reason when nothing was
    // printed. Null: the report cannot be printed (the command is grey).
    static bool (*sPrintPage)(const std::string& inTitle, const std::string& inHTML, std::string& outError);

private:
    // A document row's element is its id; message rows have none.
    static long DocumentOf(void* inParent) { return long(reinterpret_cast<intptr_t>(inParent)); }
    // The line and column a row's heading gives ("(line 12, column 5)"); false without one.
    static bool PositionIn(const std::string& inText, short& outLine, short& outColumn);
    // The text of a row: the document's address, or the message's text.
    std::string RowText(void* inParent, SInt32 inIndex, unsigned char* outKind = nullptr) const;
    // The local files of the documents of the rows (a message row stands for its document),
    // each once.
    std::vector<FSSpec> LocalFilesOf(const std::vector<ListRowRef>& inRows) const;
    std::vector<CommandT> mRemovals;  // what the context menu being made loses, in turn

    ErrorReporter* mReporter = nullptr;  // not owned: the report owns the window and this source
    std::set<long> mCollapsed;           // documents the user collapsed
    SInt32 mSearchDocument = 1, mSearchRow = 0;
    std::string mText;
};

class CErrorWindow : public CListWindow, public ErrorReporterWindow {
public:
    using CListWindow::CListWindow;
    ~CErrorWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // ErrorReporterWindow.
    void SetErrorReporter(ErrorReporter* inReporter) override;
    void Update() override;
    void BringToFront() override;

protected:
    void FinishCreateSelf() override;

private:
    ErrorReporter* mReporter = nullptr;  // the report this window shows; it outlives the window
};

// Registers the window class and makes it the window every error report opens.
void RegisterErrorWindowClasses();
