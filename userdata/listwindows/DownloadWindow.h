#pragma once

// The download window (view 139, kind 2): the download manager's list, one row per item with
// its check box (marked for fetching), file name, status with a progress bar, time left,
// destination and URL; a button panel starts, stops, adds, removes and edits items. Everything
// goes through GlobalDownloadManager's static operations; the list tells the window what
// changed by its broadcaster.

#include <string>

#include "browser/toolbars/CStatusPanel.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

inline constexpr SInt16 kDownloadWindowID = 139;
inline constexpr SInt16 kDownloadWindowKind = 2;

enum : CommandT {
    cmd_DLReveal = 246,
    cmd_DLNew = 247,
    cmd_DLStart = 248,
    cmd_DLStartAll = 249,
    cmd_DLPreferences = 2002,
    cmd_DLProperties = 2004,
    cmd_DLStop = 3005,
    cmd_DLCheckFirst = 10000,  // + the item's id: its check box
};

class CDLMListData : public CListData {
public:
    CDLMListData();
    ~CDLMListData() override;

    SInt16 CountColumns() override { return 5; }
    void SetListWindow(LListener* inWindow) override;
    SInt32 CountRowsInParent(void* inParent) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    void SetCheckboxValue(void* inParent, SInt32 inIndex, bool inValue) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    void DrawCellData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, const Rect& inCell) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    SInt16 GetWindowID() override { return kDownloadWindowID; }
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    bool Search(void* inRoot, bool inAgain) override;
    void SortByIndex(void* inRoot, SInt16 inColumn) override;
    bool IsToolbarVisible() override;
    void SetToolbarVisible(bool inVisible) override;
    void InitMove() override;
    void Push(void* inParent, SInt32 inIndex) override;
    bool DoMove(void* inParent, SInt32 inIndex) override;
    bool OwnItemsAreAcceptable() override { return true; }
    // A link, a URL's text or a file dragged from a page or another program becomes an item.
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void Add(void* inParent, SInt32 inIndex, const char* inURL, const char* inTitle) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;

private:
    // While offline, asks once whether to go online for the remote items among the rows.
    bool MayStart(const std::vector<SInt16>& inRows);

    SInt32 mSearchPosition = 0;  // the row the next Find Again starts at; 0: none
    std::string mText;
};

// The button panel: start (1000), new (1001), remove (1002), properties (1003), stop (1004),
// start all (1005), settings (1006); each button's message is its command.
class CDLMStatusPanel : public CStatusPanel {
public:
    using CStatusPanel::CStatusPanel;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    void Update() override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

protected:
    void FinishCreateSelf() override;
};

class CDLManagerWindow : public CListWindow {
public:
    using CListWindow::CListWindow;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void FinishCreateSelf() override;
};

void RegisterDownloadWindowClasses();
