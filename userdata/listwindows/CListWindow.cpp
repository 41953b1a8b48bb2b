/*
 * Joins a list's data source to the panes of one window and carries messages, commands and
 * searches between them. FinishCreateSelf finds the panes by the ids from the view and wires them
 * to the source, so the source must be in place before it runs. From then on changes arrive in
 * ListenToMessage, which turns them into calls on the table or the source, while menu commands
 * pass through ObeyCommand and FindCommandStatus. A sheet that ends is only marked in its message
 * and is deleted later from SpendTime. The destructor takes the wiring apart again in a fixed
 * order.
 */
#include "userdata/listwindows/CListWindow.h"

#include <cstring>

#include "browser/dialogs/SheetWindow.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LEditField.h"
#include "platform/views/URegistrar.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListHeader.h"
#include "userdata/listwindows/CListOutlineTable.h"

CListWindow::CListWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuper,
                         SInt16 inKind, PaneIDT inStatusID, PaneIDT inHeaderID, PaneIDT inTableID, PaneIDT inSearchID)
    : LWindow(inBounds, inTitle, inAttributes, inSuper),
      mHeaderID(inHeaderID),
      mTableID(inTableID),
      mKind(inKind),
      mStatusID(inStatusID),
      mSearchID(inSearchID) {}

CListWindow::~CListWindow() {
    StopIdling();
    delete mSheet;
    mSheet = nullptr;
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    // mKind already includes the window index added in FinishCreateSelf, so the place is saved in
    // the slot it was read from. The cast keeps the low 8 bits: kind 258 would share slot 2.
    WindowManager::SetSize(UInt8(mKind), left, top, width, height);
    if (CListOutlineTable* table = GetTable()) {
        // If the table has the keys, the target moves up to the window's super commander, so that
        // it does not stay on a pane that is deleted below.
        if (table->IsOnDuty()) LCommander::SwitchTarget(GetSuperCommander());
        table->SetListData(nullptr);
    }
    LCommander::SetUpdateCommandStatus(true);
    // The panes go before the source they point to.
    while (!mSubPanes.empty()) {
        // Panes are taken from the back, and the loop ends because the calls below shorten
        // mSubPanes. Iterating over the list instead would break, as it changes on each round.
        LPane* pane = mSubPanes.back();
        RemoveSubPane(pane);
        ForgetPane(pane);
        delete pane;
    }
    mListData.reset();
}

void CListWindow::ReadListData(const ViewData& inData, SInt16& outKind, PaneIDT& outStatus, PaneIDT& outHeader,
                               PaneIDT& outTable, PaneIDT& outSearch) {
    // A key missing from the resource gives 0, which the pane getters below take as "no such
    // pane".
    outKind = SInt16(inData.GetInt("kind", 0));
    outStatus = inData.GetInt("statusPanel", 0);
    outHeader = inData.GetInt("header", 0);
    outTable = inData.GetInt("table", 0);
    outSearch = inData.GetInt("search", 0);
}

CListWindow::ViewWindowData CListWindow::ReadViewData(const ViewData& inData, PaneIDT inID) {
    ViewWindowData view;
    URegistrar::WindowDataOf(inData, view.bounds, view.attributes);
    view.title = inData.GetString("title");
    view.id = inData.GetInt("id", inID);
    // This kind is read and dropped. CreateFromView passes the constructor the kind its own caller
    // chose.
    SInt16 kind = 0;
    ReadListData(inData, kind, view.status, view.header, view.table, view.search);
    return view;
}

// Takes over the source. FinishCreateSelf reads mListData once to connect the panes, so a source
// set after it would not reach them.
void CListWindow::SetListData(std::unique_ptr<CListData> inData) { mListData = std::move(inData); }

// Looks the pane up again on each call. Null covers three cases: the view gave no id, no pane has
// that id, or the pane is of another class. The other three getters work the same way, and their
// callers test the result.
CListOutlineTable* CListWindow::GetTable() const {
    return mTableID ? dynamic_cast<CListOutlineTable*>(const_cast<CListWindow*>(this)->FindPaneByID(mTableID))
                    : nullptr;
}

CListHeader* CListWindow::GetHeader() const {
    return mHeaderID ? dynamic_cast<CListHeader*>(const_cast<CListWindow*>(this)->FindPaneByID(mHeaderID)) : nullptr;
}

CStatusPanel* CListWindow::GetStatusPanel() const {
    return mStatusID ? dynamic_cast<CStatusPanel*>(const_cast<CListWindow*>(this)->FindPaneByID(mStatusID)) : nullptr;
}

LEditField* CListWindow::GetSearchField() const {
    return mSearchID ? dynamic_cast<LEditField*>(const_cast<CListWindow*>(this)->FindPaneByID(mSearchID)) : nullptr;
}

namespace {

// The list window's data as the status panel needs it.
class PanelData : public StatusPanelListData {
public:
    // Borrows the source. The methods use mData without a test, so it must not be null;
    // FinishCreateSelf makes a PanelData only when there is a source.
    explicit PanelData(CListData* inData) : mData(inData) {}
    void SetToolbarVisible(bool inVisible) override { mData->SetToolbarVisible(inVisible); }
    bool IsToolbarVisible() const override { return mData->IsToolbarVisible(); }

private:
    CListData* mData;
};

}  // namespace

// Each pane may be missing, so each is wired on its own. The window listens to the source, the
// panel and the header, while the header and the panel listen to the table.
void CListWindow::FinishCreateSelf() {
    mSheet = nullptr;
    CListData* data = mListData.get();
    if (data) {
        data->SetListWindow(this);
        data->AddListener(this);
    }
    CStatusPanel* panel = GetStatusPanel();
    if (panel) {
        if (data) {
            // The panel remembers its state through the source.
            mPanelData = std::make_unique<PanelData>(data);
            panel->SetListData(mPanelData.get());
        }
        if (data && data->IsToolbarVisible())
            panel->Open();
        else
            panel->Close();
        // The window starts to listen only after the Open or Close above, so whatever the panel
        // broadcasts while taking its first state does not come here.
        panel->AddListener(this);
    }
    CListHeader* header = GetHeader();
    if (header) {
        header->AddListener(this);
        header->SetListData(data);
    }
    if (CListOutlineTable* table = GetTable()) {
        if (header) table->AddListener(header);
        table->SetListData(data);
        if (panel) table->AddListener(panel);
        // A window on an inner root gets a size slot of its own: base kind 10 with window index 3
        // becomes kind 13. This must come before GetSize below, which looks the place up by mKind.
        if (data) mKind = SInt16(mKind + data->GetWindowIndex(table->GetRoot()));
        SetLatentSub(table);
    }
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(UInt8(mKind), left, top, width, height);
    WindowTools::ResizeForScreen(this, left, top, width, height);
}

// The id alone does not settle it, because several windows of one view may be open on different
// roots; the table's root has to match too. A window without a table is therefore not found, even
// for a null element.
CListWindow* CListWindow::FindWindow(PaneIDT inID, void* inElement) {
    if (inID == 0) return nullptr;
    for (LWindow* window : LWindow::GetWindowList()) {
        auto* list = dynamic_cast<CListWindow*>(window);
        if (!list || list->GetPaneID() != inID) continue;
        CListOutlineTable* table = list->GetTable();
        if (table && table->GetRoot() == inElement) return list;
    }
    return nullptr;
}

// A window that shows an inner root does not count as open here, so the main window is still made
// beside it. The answer is null if the view makes something other than a CListWindow.
CListWindow* CListWindow::Open(SInt16 inID) {
    if (CListWindow* open = FindWindow(inID, nullptr)) {
        open->Select();
        return open;
    }
    return dynamic_cast<CListWindow*>(WindowTools::Open(inID, nullptr));
}

void CListWindow::UpdateStatus(SInt16 inID) {
    if (CListWindow* window = FindWindow(inID, nullptr))
        if (CStatusPanel* panel = window->GetStatusPanel()) panel->Update();
}

bool CListWindow::Search(bool inAgain) {
    CListOutlineTable* table = GetTable();
    // The source keeps the search position. A source such as CCertsListData reports a hit with
    // msg_ListSelectRow, which comes back through ListenToMessage and selects the row, so only a
    // failure is left to handle here.
    const bool found = mListData && mListData->Search(table ? table->GetRoot() : nullptr, inAgain);
    if (!found) SysBeep(1);
    return found;
}

void CListWindow::SearchFor(const std::string& inWords) {
    // Compared before mLastSearch is overwritten below. Entering "a", "a", "b" calls Search with
    // false, true, false: the same words go on to the next hit, new words start from the top.
    const bool again = !inWords.empty() && inWords == mLastSearch;
    mLastSearch = inWords;
    // The keyword is a Pascal string, a length byte followed by at most 255 bytes. A text of 300
    // bytes is stored as its first 255; the count is of UTF-8 bytes, not characters.
    const size_t n = std::min<size_t>(inWords.size(), 255);
    Preferences::sSearchKeyword[0] = UInt8(n);
    std::memcpy(Preferences::sSearchKeyword + 1, inWords.data(), n);
    // An emptied field clears the stored keyword but starts no search, so there is no beep.
    if (!inWords.empty()) Search(again);
}

void CListWindow::ShowSheet(SheetWindow* inSheet) {
    if (!inSheet) return;
    // There is one sheet at a time: an earlier one is deleted even if it has not ended. Clearing
    // mSheetEnded below keeps SpendTime from deleting the new sheet on account of the old one.
    delete mSheet;
    mSheet = inSheet;
    mSheetEnded = false;
    inSheet->AddListener(this);
    inSheet->ShowSheet();
}

// What ioParam points to depends on the message: a ListRowRef for a single row, an SInt32 for
// sorting, a CommandT for a command. Those cases do nothing when it is null or when the window has
// no table.
void CListWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    CListOutlineTable* table = GetTable();
    switch (inMessage) {
        case msg_ListColumnWidth:
        case msg_ListColumnMoved:
        case msg_ListColumnShown:
            if (table) table->UpdateCellDimensions();
            break;
        case msg_ListSelectRow:
            if (table && ioParam) {
                const auto* row = static_cast<const ListRowRef*>(ioParam);
                table->Select(row->parent, row->index);
            }
            break;
        case msg_ListRemoved:
        case msg_ListAdded:
        case msg_ListReload:
            // The three messages get the same full update; whatever row the sender passes is not
            // used.
            if (table) table->UpdateAllListData();
            break;
        case msg_ListSort:
            if (mListData && table && ioParam) {
                // The source is put in order first, since the table then updates its rows from it.
                mListData->Sort(table->GetRoot(), SInt16(*static_cast<const SInt32*>(ioParam)));
                table->UpdateAllListData();
            }
            break;
        case msg_ListRowChanged:
            if (table && ioParam) {
                const auto* row = static_cast<const ListRowRef*>(ioParam);
                table->RefreshElement(row->parent, row->index);
            }
            break;
        case msg_ListCommand:
            // This is how a button of the status panel reaches the list: the panel wraps its
            // command in msg_ListCommand and the table processes it.
            if (table && ioParam) table->ProcessCommand(*static_cast<const CommandT*>(ioParam), nullptr);
            break;
        case SheetWindow::msg_Ended:
            if (mListData && mSheet) {
                // The sheet's fields are read now, while it still exists, and only after OK. The
                // user value tells the source which of its sheets has ended.
                if (mSheet->GetResult() == msg_OK) mListData->GetSheetData(mSheet, mSheet->GetUserValue());
                mSheetEnded = true;
                StartIdling();  // never deleted inside its own message
            }
            break;
        default: break;
    }
}

namespace {

// Asks the table for its status and throws the mark and name away. The answer is false if the
// table leaves the flag untouched.
bool TableEnables(CListOutlineTable& inTable, CommandT inCommand) {
    bool enabled = false, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    inTable.FindCommandStatus(inCommand, enabled, usesMark, mark, name);
    return enabled;
}

}  // namespace

// True means the command stops here. Toggling the toolbar in a window without a panel, or printing
// when the table does not allow it, does nothing but is not passed on to LWindow either.
bool CListWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    switch (inCommand) {
        case cmd_ListRedraw: Refresh(); return true;
        case cmd_ListReloadIcons:
            if (mListData) mListData->ReloadIcons();
            Refresh();
            return true;
        case cmd_ListToggleToolbar:
            if (CStatusPanel* panel = GetStatusPanel()) {
                if (panel->IsClosed())
                    panel->Open();
                else
                    panel->Close();
            }
            return true;
        case cmd_ListFind:
            if (LEditField* field = GetSearchField()) {
                LCommander::SwitchTarget(field);
                // With the old words selected, typing replaces them. The search itself starts when
                // HandleKeyPress sees Return.
                field->SelectAll();
                return true;
            }
            Search(false);
            return true;
        case cmd_ListFindAgain: Search(true); return true;
        case cmd_ListSaveAs:
        case cmd_ListPrint:
            // The list's, wherever the target is in the window (the search field, the header).
            if (CListOutlineTable* table = GetTable(); table != nullptr && TableEnables(*table, inCommand))
                table->ObeyCommand(inCommand, ioParam);
            return true;
        default: return LWindow::ObeyCommand(inCommand, ioParam);
    }
}

void CListWindow::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                    Str255 outName) {
    switch (inCommand) {
        case cmd_ListFind:
        case cmd_ListFindAgain:
        case cmd_ListToggleToolbar: outEnabled = true; return;
        case cmd_ListSaveAs:
        case cmd_ListPrint: {
            // The list's answer, never a page's behind the window.
            CListOutlineTable* table = GetTable();
            // The same test guards ObeyCommand, so the menu item is enabled just when the command
            // would reach the table.
            outEnabled = table != nullptr && TableEnables(*table, inCommand);
            return;
        }
        default: LWindow::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }
}

bool CListWindow::HandleKeyPress(const EventRecord& inKeyEvent) {
    const char c = char(inKeyEvent.message & charCodeMask);
    LEditField* field = GetSearchField();
    // 0x0D is Return and 0x03 is Enter. They start a search only while the search field has the
    // keys; otherwise they go the usual way through LWindow.
    if (field && field->IsTarget() && (c == 0x0D || c == 0x03)) {
        SearchFor(UTF16ToUTF8(field->GetText()));
        return true;
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

// Idling runs only to free an ended sheet outside its own message. One pass is enough, so it stops
// itself again.
void CListWindow::SpendTime(const EventRecord&) {
    if (mSheetEnded) {
        delete mSheet;
        mSheet = nullptr;
        mSheetEnded = false;
    }
    StopIdling();
}

namespace {

// A plain list window has no subclass to fix its kind, so the kind is taken from the view here.
LPane* CreateListWindow(const ViewData& inData, LView*, LCommander* inCommander) {
    return CListWindow::CreateFromView<CListWindow>(inData, inCommander, SInt16(inData.GetInt("kind", 0)),
                                                    PaneIDT_Unspecified);
}

}  // namespace

void RegisterListWindowClasses() {
    URegistrar::RegisterClass("LsWn", &CreateListWindow);
    RegisterListTableClasses();
    RegisterListHeaderClasses();
}
