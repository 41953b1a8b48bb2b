#pragma once

// The history window: the visited pages in a list window (view 144, kind 200), grouped by day
// (today, yesterday, the days before, older), newest first inside a day. Rows open their page,
// are removed (a day row empties its day), searched (titles, addresses and the date text), and
// the panel under the list shows the selected visit's address, title and time.

#include <string>

#include "browser/toolbars/CStatusPanel.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

inline constexpr SInt16 kHistoryWindowID = 144;
inline constexpr SInt16 kHistoryWindowKind = 200;

class CHistoryListData : public CListData {
public:
    CHistoryListData();
    ~CHistoryListData() override;

    SInt16 CountColumns() override { return 3; }
    void SetListWindow(LListener* inWindow) override;
    SInt32 CountRowsInParent(void* inParent) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    bool CanExpand(void* inParent, SInt32 inIndex) override;
    bool IsExpanded(void* inParent, SInt32 inIndex) override;
    void Expand(void* inParent, SInt32 inIndex) override;
    void Collapse(void* inParent, SInt32 inIndex) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    IconSuiteRef GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow) override;
    SInt16 GetWindowID() override { return kHistoryWindowID; }
    SInt32 GetWindowIndex(void* inRoot) override { return SInt32(SInt16(reinterpret_cast<intptr_t>(inRoot))); }
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    // Save As: the history written out as a page.
    void Save(void* inRoot) override;
    bool CanSave() override { return true; }
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    // The visit's time (platform seconds), 0 for a day row.
    SInt64 GetTime(void* inParent, SInt32 inIndex);
    bool Search(void* inRoot, bool inAgain) override;
    bool IsToolbarVisible() override;
    void SetToolbarVisible(bool inVisible) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;

private:
    SInt32 mSearchGroup = 1;
    SInt32 mSearchVisit = 1;
    bool mSearchDone = false;
    std::string mText;
};

class CHistoryStatusPanel : public CStatusPanel {
public:
    using CStatusPanel::CStatusPanel;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    void Update() override;
};

class CHistoryWindow : public CListWindow {
public:
    using CListWindow::CListWindow;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void FinishCreateSelf() override;
};

void RegisterHistoryWindowClasses();
