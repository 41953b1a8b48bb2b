#pragma once

// The bookmark window: the bookmark store in a list window (view 133, kind 100). Its rows are
// the store's items; folders open and close in place or in windows of their own; the columns
// are title, URL, check schedule, last check, last modified and comment; titles, URLs and
// comments are edited in place; rows are opened, removed, moved by dragging, sorted by a
// column and searched. CHotlistStatusPanel is the button panel under the list;
// CAddHotlistListData the folder chooser of the add-bookmark dialog.

#include <string>
#include <vector>

#include "browser/toolbars/CStatusPanel.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

struct HotlistEntry;
class BrowserWindow;

inline constexpr SInt16 kHotlistWindowID = 133;
inline constexpr SInt16 kHotlistWindowKind = 100;

// Commands of the bookmark window.
enum : CommandT {
    cmd_HotlistAttributes = 2004,
    cmd_HotlistAddPage = 4000,
    cmd_HotlistShow = 4001,
    cmd_HotlistNewFolder = 4002,
    cmd_HotlistNewBookmark = 4003,
    cmd_HotlistNewSeparator = 4006,
    cmd_HotlistSchedule = 4007,
    cmd_HotlistOpenAsTabs = 9990,
    cmd_HotlistOpenHere = 9993,
    cmd_HotlistSetFavorites = 9995,
};

class CHotlistListData : public CListData {
public:
    CHotlistListData();
    ~CHotlistListData() override;

    SInt16 CountColumns() override { return 6; }
    void SetListWindow(LListener* inWindow) override;
    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    IconSuiteRef GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow) override;
    void ReloadIcons() override;
    bool CanExpand(void* inParent, SInt32 inIndex) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    bool IsExpanded(void* inParent, SInt32 inIndex) override;
    void Expand(void* inParent, SInt32 inIndex) override;
    void Collapse(void* inParent, SInt32 inIndex) override;
    SInt16 GetWindowID() override { return kHotlistWindowID; }
    SInt32 GetWindowIndex(void* inRoot) override;
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    void OpenStarted() override { mGroupOpen = 1; }
    void OpenFinished() override { mGroupOpen = 0; }
    void Save(void* inRoot) override;
    bool CanSave() override { return true; }
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    void Set(void* inParent, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) override;
    bool Search(void* inRoot, bool inAgain) override;
    CommandT RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) override;
    void SortByIndex(void* inRoot, SInt16 inColumn) override;
    bool IsToolbarVisible() override;
    void SetToolbarVisible(bool inVisible) override;
    void InitMove() override;
    void Push(void* inParent, SInt32 inIndex) override;
    bool DoMove(void* inParent, SInt32 inIndex) override;
    void Add(void* inParent, SInt32 inIndex, const char* inURL, const char* inTitle) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    bool OwnItemsAreAcceptable() override { return true; }

    // Opens an item: a bookmark where the flags say, a folder every bookmark below it. The
    // first page goes where the flags say, every further one as a new page of the window
    // the previous one went to.
    static void OpenFolder(HotlistEntry* inItem, bool& ioNewPage, bool inBackground, bool& ioAlternate,
                           BrowserWindow*& ioWindow);

private:
    // The item of a row, found from the last one asked for when it is near (rows are asked
    // for in order while drawing, and the store is a linked list).
    HotlistEntry* Lookup(void* inParent, SInt32 inIndex);
    void Forget();
    void OpenSelection(const std::vector<ListRowRef>* inSelection, bool inNewPage, bool inBackground, bool inAlternate);

    SInt32 mMenuStep = 0;  // the next answer of RemoveFromContextualMenu
    SInt8 mGroupOpen = 0;
    bool mGroupNewPage = false, mGroupBackground = false, mGroupAlternate = false;
    BrowserWindow* mGroupWindow = nullptr;
    HotlistEntry* mSearchPosition = nullptr;
    std::string mText;  // the answer of GetURL and GetTitle
    // The lookup cache.
    void* mCacheParent = nullptr;
    SInt32 mCacheIndex = 0;
    HotlistEntry* mCacheItem = nullptr;
    std::vector<IconSuiteRef> mIcons;
    friend class HotlistLookupReset;
};

// The panel under the bookmark list: buttons 15-20 carry commands for the list.
class CHotlistStatusPanel : public CStatusPanel {
public:
    using CStatusPanel::CStatusPanel;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    void Update() override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

protected:
    void FinishCreateSelf() override;
};

class CHotlistWindow : public CListWindow {
public:
    using CListWindow::CListWindow;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void FinishCreateSelf() override;
};

// The folder chooser of the add-bookmark dialog: the folders of the store, one column.
class CAddHotlistListData : public CListData {
public:
    CAddHotlistListData();
    SInt16 CountColumns() override { return 1; }
    SInt32 CountRowsInParent(void* inParent) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    bool CanExpand(void*, SInt32) override { return true; }
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    IconSuiteRef GetIcon(void*, SInt32, SInt16, UInt32) override;

private:
    std::string mText;
};

void RegisterHotlistWindowClasses();
