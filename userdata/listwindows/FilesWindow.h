#pragma once

// The page-files window (view 230, kind 98 for its size): the files a page is made of, in up
// to fifteen groups (pages, style sheets, scripts, images, applets, plug-ins), one row per file
// with its address, MIME type, last change, size, the server's answer and, for pictures and
// objects, the dimensions. A double click opens a file in a browser window; commands 9801-9803
// open the selected files here, in new windows or tabs, or the other way round from the tab
// setting; 9804 opens local files in the HTML editor (pages, style sheets, scripts) or their
// helper program. A file the server refused (4xx) is drawn in dark red.
//
// View > Page Files (5031) fills it from the front page (CollectPageFiles); it is refilled
// whenever the command is given again. Closing it tells its listeners msg_FilesWindowClosed.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/controller/DocumentMessages.h"
#include "platform/framework/LBroadcaster.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

class Document;

inline constexpr SInt16 kFilesWindowID = 230;
inline constexpr SInt16 kFilesWindowKind = 98;
inline constexpr CommandT kShowPageFiles = 5031;

enum : CommandT {
    cmd_FilesOpen = 9801,
    cmd_FilesOpenNew = 9802,
    cmd_FilesOpenOther = 9803,
    cmd_FilesOpenInEditor = 9804,
};

// One file: URL (without user name and password), MIME type, modification date, size ("N
// Bytes"), server response, dimensions ("W*H"), as shown; empty where nothing is known.
using PageFileRow = std::array<std::string, 6>;

// The page's files by group, in the window's order: pages, style sheets, scripts, images,
// applets, plug-ins; a frameset's frames and a page's inline frames add theirs. A file used
// twice is listed once; about:blank is not listed.
std::array<std::vector<PageFileRow>, 6> CollectPageFiles(Document& inPage);

class CFilesListData : public CListData {
public:
    static constexpr size_t kMaxGroups = 15;

    CFilesListData();
    ~CFilesListData() override;

    // A group of files under a title; nothing without a title or files, or beyond 15 groups.
    // inEditable: its local files open in the HTML editor.
    void Add(const std::string& inTitle, const std::vector<PageFileRow>& inFiles, bool inEditable);
    void RemoveAll() { mGroups.clear(); }
    size_t CountGroups() const { return mGroups.size(); }

    SInt16 CountColumns() override { return 6; }
    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    void GetDataTextTraits(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow,
                           TextStyle& ioStyle) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override;
    bool CanExpand(void* inParent, SInt32 inIndex) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    bool IsExpanded(void* inParent, SInt32 inIndex) override;
    void Expand(void* inParent, SInt32 inIndex) override;
    void Collapse(void* inParent, SInt32 inIndex) override;
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    CommandT RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;
    SInt16 GetWindowID() override { return kFilesWindowID; }
    bool CanOpenChildWindow() override { return false; }

private:
    struct Group {
        std::string title;
        std::vector<PageFileRow> files;
        bool editable = false;
        bool expanded = true;
    };
    Group* GroupOf(void* inParent) const;
    const PageFileRow* File(void* inParent, SInt32 inIndex) const;

    std::vector<std::unique_ptr<Group>> mGroups;
    SInt16 mRemoved = 0;  // the contextual menu commands taken out so far
};

class CFilesWindow : public CListWindow, public LBroadcaster {
public:
    using CListWindow::CListWindow;
    ~CFilesWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Brings the window to the front, or makes it, showing the page's files.
    static CFilesWindow* OpenFor(Document& inPage);
    // The open window, when it shows this page, lists its files again, staying where it is
    // (the page completed a load).
    static void RefreshFor(Document& inPage);
    void ClearAll();
    void Add(const std::string& inTitle, const std::vector<PageFileRow>& inFiles, bool inEditable);
    CFilesListData* GetFiles() const { return static_cast<CFilesListData*>(GetListData()); }

protected:
    void FinishCreateSelf() override;

private:
    void Fill(Document& inPage);
    // The page view's document shown (it keeps one for all its pages), compared only, never
    // followed: it may be gone.
    const Document* mPage = nullptr;
};

void RegisterFilesWindowClasses();
