#pragma once

// CListWindow: the window of every list (bookmarks, history, and later cookies, page files,
// downloads). A subclass only makes its data source; the window joins it, from its view
// resource, to the outline table, the column header and the optional status panel, routes the
// messages between them (4211-4224), keeps one window per kind and root element, remembers
// its place and size per kind, searches through the source, and shows the sheets the list
// asks for (the removal confirmation, 221).
//
// Searching: the window's search field (when its view has one) takes words; Return or the
// Find command searches from the start, Find Again (and Return on the same words) goes on.
// The words are the find settings' keywords, so every list searches the same way.

#include <memory>
#include <string>

#include "document/controller/Find.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"

class CListData;
class CListHeader;
class CListOutlineTable;
class CStatusPanel;
class LEditField;
class SheetWindow;
class StatusPanelListData;
class ViewData;

class CListWindow : public LWindow, public LPeriodical, public LListener, public FindText {
public:
    CListWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuper,
                SInt16 inKind, PaneIDT inStatusID, PaneIDT inHeaderID, PaneIDT inTableID, PaneIDT inSearchID);
    ~CListWindow() override;
    // Reads "statusPanel", "header", "table", "search" (pane ids) and "kind".
    static void ReadListData(const ViewData& inData, SInt16& outKind, PaneIDT& outStatus, PaneIDT& outHeader,
                             PaneIDT& outTable, PaneIDT& outSearch);
    // A list window of class W (made as this class is) from its view resource, remembered as
    // window kind inKind; its pane id is the view's, else inID.
    template <class W>
    static LPane* CreateFromView(const ViewData& inData, LCommander* inCommander, SInt16 inKind, PaneIDT inID) {
        const ViewWindowData view = ReadViewData(inData, inID);
        auto* window = new W(view.bounds, view.title, view.attributes, inCommander, inKind, view.status, view.header,
                             view.table, view.search);
        window->SetPaneID(view.id);
        return window;
    }

    CListOutlineTable* GetTable() const;
    CListHeader* GetHeader() const;
    CStatusPanel* GetStatusPanel() const;
    LEditField* GetSearchField() const;
    CListData* GetListData() const { return mListData.get(); }
    SInt16 GetKind() const { return mKind; }

    // The list window of a view id showing a root element (null: a main window); null for id 0.
    static CListWindow* FindWindow(PaneIDT inID, void* inElement);
    // Brings the main window of a view id to the front, or makes it.
    static CListWindow* Open(SInt16 inID);
    static void UpdateStatus(SInt16 inID);

    // Searches the list for the find keywords; beeps when nothing (more) is found.
    bool Search(bool inAgain) override;
    // Takes the words of the search field as the find keywords and searches.
    void SearchFor(const std::string& inWords);
    // A sheet shown over the list; deleted on the next idle time after it ends.
    void ShowSheet(SheetWindow* inSheet);
    SheetWindow* GetSheet() const { return mSheet; }

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    void SpendTime(const EventRecord& inMacEvent) override;

protected:
    // Subclasses make their source (SetListData) and then call this.
    void FinishCreateSelf() override;
    void SetListData(std::unique_ptr<CListData> inData);

private:
    struct ViewWindowData {
        Rect bounds{};
        UInt32 attributes = 0;
        std::string title;
        PaneIDT id = 0, status = 0, header = 0, table = 0, search = 0;
    };
    static ViewWindowData ReadViewData(const ViewData& inData, PaneIDT inID);

    PaneIDT mHeaderID;
    PaneIDT mTableID;
    SInt16 mKind;
    SheetWindow* mSheet = nullptr;  // owned
    bool mSheetEnded = false;
    PaneIDT mStatusID;
    PaneIDT mSearchID;
    std::string mLastSearch;
    std::unique_ptr<CListData> mListData;
    std::unique_ptr<StatusPanelListData> mPanelData;  // the panel's view of the source
};

void RegisterListWindowClasses();
