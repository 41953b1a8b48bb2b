/*
 * Feeds the download manager's items to a flat list window and turns the window's commands into
 * manager calls. Rows are 1-based positions looked up afresh on each call, so no item pointer is
 * kept here between calls. The button panel judges the same rows to enable its buttons and passes
 * a pressed button on as a list command. Column widths, column order and the toolbar state live in
 * the preferences.
 */
#include "userdata/listwindows/DownloadWindow.h"

#include <algorithm>
#include <cstddef>

#include "browser/controls/CDragAndDrop.h"
#include "browser/controls/ScrapTools.h"
#include "browser/dialogs/Dialog.h"
#include "foundation/FileTools.h"
#include "foundation/settings/Preferences.h"
#include "net/dlm/DLItem.h"
#include "net/dlm/DownloadManagerHost.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"
#include "userdata/listwindows/ListSearch.h"

namespace {

SInt16* const kDownloadWidthSettings[] = {&Preferences::sDLMTitleWidth, &Preferences::sDLMStatusWidth,
                                          &Preferences::sDLMTimeWidth, &Preferences::sDLMTrafficWidth,
                                          &Preferences::sDLMURLWidth};

constexpr SInt16 kStatusColumn = 2;  // natural, 1-based

// The download list tells the window its rows in the list windows' own row record.
static_assert(sizeof(DLNotifyRowRecord) == sizeof(ListRowRef) &&
              offsetof(DLNotifyRowRecord, row) == offsetof(ListRowRef, index));
// The ids are contiguous so that FinishCreateSelf and Update can each walk all seven buttons with
// one loop.
constexpr PaneIDT kDLButtonFirst = 1000, kDLButtonLast = 1006;

// The range is tested before the cast: row 65537 would otherwise shrink to 1 and name the wrong
// item.
DLItem* DownloadRow(SInt32 inIndex) {
    return inIndex >= 1 && inIndex <= 0x7FFF ? GlobalDownloadManager::GetItem(SInt16(inIndex)) : nullptr;
}

// Shade n of a 16-step grey ramp from white (0) to black (15).
void DownloadGrey(int inShade) {
    const UInt16 level = UInt16(65535 * (15 - inShade) / 15);
    const RGBColor colour{level, level, level};
    RGBForeColor(&colour);
}

// Rows without an item are dropped here, so cmd_DLReveal can use GetItem's result without a null
// test. A null selection gives an empty vector, and the command loops then do nothing.
std::vector<SInt16> SelectedRows(const std::vector<ListRowRef>* inSelection) {
    std::vector<SInt16> rows;
    if (inSelection != nullptr)
        for (const ListRowRef& row : *inSelection)
            if (DownloadRow(row.index) != nullptr) rows.push_back(SInt16(row.index));
    return rows;
}

}  // namespace

CDLMListData::CDLMListData() { LoadColumnSettings(kDownloadWidthSettings, Preferences::sDLMListHeaderOrder); }

CDLMListData::~CDLMListData() {
    SaveColumnSettings(kDownloadWidthSettings, Preferences::sDLMListHeaderOrder);
    (void)Preferences::Save();
}

// The window listens to the manager's notifier directly, so the manager's row records reach it
// unconverted. That works only while DLNotifyRowRecord and ListRowRef share a layout, which the
// static_assert above checks.
void CDLMListData::SetListWindow(LListener* inWindow) { GlobalDownloadManager::GetNotifier().AddListener(inWindow); }

SInt32 CDLMListData::CountRowsInParent(void* inParent) {
    return inParent != nullptr ? 0 : GlobalDownloadManager::Count();
}

SInt8 CDLMListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    DLItem* item = DownloadRow(inIndex);
    // The message carries the item's id, not its row, so it still finds the item after a sort or a
    // move: id 7 gives 10007, which ObeyCommand turns back into a row.
    outMessage = item != nullptr ? SInt32(cmd_DLCheckFirst + item->id) : 0;
    return item != nullptr && item->marked ? 1 : 0;
}

// The value passed in is ignored: the mark itself changes in ObeyCommand, through SetCheck.
void CDLMListData::SetCheckboxValue(void*, SInt32 inIndex, bool) {
    // The box is drawn from the item's mark: the row is drawn again.
    if (DownloadRow(inIndex) != nullptr) {
        ListRowRef row{nullptr, inIndex};
        BroadcastMessage(msg_ListRowChanged, &row);
    }
}

void CDLMListData::GetData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                           bool& outEditable) {
    outText.clear();
    outEditable = false;
    DLItem* item = DownloadRow(inIndex);
    // inPosition is the column's place on screen; GetColumnPosition turns it into the natural
    // number the cases use, so a reordered header still gets the right text. A hidden column stays
    // empty.
    if (item == nullptr || !GetColumnVisibility(inPosition)) return;
    std::string text;
    switch (GetColumnPosition(inPosition)) {
        case 1: text = GlobalDownloadManager::GetFileName(item); break;
        case 2: text = GlobalDownloadManager::GetStatus(item); break;
        case 3: text = GlobalDownloadManager::GetTimeLeft(item); break;
        case 4: text = GlobalDownloadManager::GetDestination(item); break;
        case 5: text = CURL::WithoutCredentials(GlobalDownloadManager::GetCurrURL(item)); break;
        default: return;
    }
    if (text.size() > 255) text.resize(255);
    outText = UTF8ToUTF16(text);
}

void CDLMListData::DrawCellData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, const Rect& inCell) {
    if (GetColumnPosition(inPosition) != kStatusColumn) return;
    const SInt16 percent = GlobalDownloadManager::GetPercentage(DownloadRow(inIndex));
    if (percent < 0) return;
    // A bar 2 pixels high, 1 above the cell's bottom, inset 4 on each side.
    Rect bar{SInt16(inCell.bottom - 3), SInt16(inCell.left + 4), SInt16(inCell.bottom - 1), SInt16(inCell.right - 4)};
    if (bar.right <= bar.left) return;
    DownloadGrey(5);
    PaintRect(&bar);
    // The whole bar is painted in the lighter shade, then the finished part over it. A cell 100
    // wide has a bar of 92; at 50 percent the darker part is 92 * 50 / 100 = 46.
    bar.right = SInt16(bar.left + (bar.right - bar.left) * percent / 100);
    DownloadGrey(10);
    PaintRect(&bar);
    DownloadGrey(13);
}

void* CDLMListData::GetDataPtr(void*, SInt32 inIndex) { return DownloadRow(inIndex); }

void CDLMListData::Open(void*, SInt32 inIndex, const EventRecord&) {
    if (DownloadRow(inIndex) != nullptr) GetDownloadManagerHost().EditProperties({SInt16(inIndex)});
}

// False comes back only when the user refuses to drop a running item; a row with no item counts as
// removed.
bool CDLMListData::Remove(void*, SInt32 inIndex, bool inNotify) {
    DLItem* item = DownloadRow(inIndex);
    if (item == nullptr) return true;
    if (GlobalDownloadManager::IsBusy(item) && GetDownloadManagerHost().Ask(kDLAskRemoveRunning) != kDLAnswerOK)
        return false;
    // Rows below the removed one move up. With the next search row at 5, removing row 3 makes it
    // 4, still the same item; removing row 5 leaves 5, where the following item now stands.
    if (mSearchPosition > inIndex) --mSearchPosition;
    GlobalDownloadManager::Stop(static_cast<void*>(item));
    GlobalDownloadManager::Remove(SInt16(inIndex), inNotify);
    return true;
}

const char* CDLMListData::GetURL(void*, SInt32 inIndex) {
    DLItem* item = DownloadRow(inIndex);
    if (item == nullptr) return nullptr;
    // mText owns the characters, so the returned pointer holds only until the next GetURL call.
    mText = CURL::WithoutCredentials(GlobalDownloadManager::GetCurrURL(item));
    return mText.c_str();
}

const char* CDLMListData::GetTitle(void*, SInt32) { return ""; }

bool CDLMListData::Search(void*, bool inAgain) {
    // 0 means no search is under way, so Find Again after a search that ran out starts at the top,
    // like a new one.
    if (!inAgain || mSearchPosition == 0) mSearchPosition = 1;
    for (; mSearchPosition <= GlobalDownloadManager::Count(); ++mSearchPosition) {
        DLItem* item = DownloadRow(mSearchPosition);
        if (item == nullptr ||
            !ListRowMatches({GlobalDownloadManager::GetCurrURL(item), GlobalDownloadManager::GetFileName(item),
                             GlobalDownloadManager::GetStatus(item)}))
            continue;
        // The post-increment sends the matching row and keeps the next one for Find Again: a match
        // in row 3 sends 3 and stores 4.
        ListRowRef row{nullptr, mSearchPosition++};
        BroadcastMessage(msg_ListSelectRow, &row);
        return true;
    }
    mSearchPosition = 0;
    return false;
}

// Columns count from 1 here, the manager's sort keys from 0.
void CDLMListData::SortByIndex(void*, SInt16 inColumn) { GlobalDownloadManager::Sort(SInt16(inColumn - 1)); }

bool CDLMListData::IsToolbarVisible() { return Preferences::sDLMToolbarOpen != 0; }

void CDLMListData::SetToolbarVisible(bool inVisible) { Preferences::sDLMToolbarOpen = inVisible ? 1 : 0; }

void CDLMListData::InitMove() { GlobalDownloadManager::InitMove(); }

void CDLMListData::Push(void*, SInt32 inIndex) { GlobalDownloadManager::Push(SInt16(inIndex)); }

bool CDLMListData::DoMove(void*, SInt32 inIndex) {
    GlobalDownloadManager::DoMove(SInt16(inIndex));
    return true;
}

bool CDLMListData::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    return DragDropTools::AcceptTextURLFSSpec(inDrag, inItem);
}

void CDLMListData::Add(void*, SInt32 inIndex, const char* inURL, const char*) {
    if (inURL != nullptr && *inURL != 0) GlobalDownloadManager::Add(SInt16(inIndex), inURL, nullptr, true);
}

bool CDLMListData::MayStart(const std::vector<SInt16>& inRows) {
    if (Preferences::sOfflineMode == 0) return true;
    // The first remote row settles the whole batch: with row 2 local and row 5 remote, the
    // question comes at 5, and a refusal holds back row 2 as well. Local rows alone start without
    // a question.
    for (SInt16 row : inRows) {
        if (!GlobalDownloadManager::IsRemoteURL(row)) continue;
        if (GetDownloadManagerHost().Ask(kDLAskGoOnline) != kDLAnswerOK) return false;
        Preferences::sOfflineMode = 0;
        if (Preferences::sOnlineChangedHook) Preferences::sOnlineChangedHook();
        return true;
    }
    return true;
}

bool CDLMListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                     Str255) {
    // True means the command belongs to this list, even when it is disabled; false leaves it to
    // the caller.
    switch (inCommand) {
        case cmd_Paste: outEnabled = ScrapTools::IsTextAvailable() > 0; return true;
        // Clear is only enabled here: ObeyCommand has no case for it and returns false, which
        // leaves the removal to the caller.
        case cmd_Clear:
        case cmd_DLReveal:
        case cmd_DLProperties:
        case cmd_DLStart:
        case cmd_DLStop: outEnabled = inSelection; return true;
        case cmd_DLNew: outEnabled = true; return true;
        case cmd_DLStartAll: outEnabled = GlobalDownloadManager::Count() > 0; return true;
        case cmd_DLPreferences: outEnabled = true; return true;
        case cmd_ListSaveAs: outEnabled = false; return true;
        default: return false;
    }
}

bool CDLMListData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand, void* ioParam) {
    const std::vector<SInt16> rows = SelectedRows(inSelection);
    // Command numbers from 10000 up are taken as check boxes, so an ordinary command of this list
    // must stay below that. The null test covers an id that no longer leads to an item.
    if (inCommand >= cmd_DLCheckFirst) {
        const SInt16 row = GlobalDownloadManager::GetIndexFromID(long(inCommand - cmd_DLCheckFirst));
        if (DLItem* item = GlobalDownloadManager::GetItem(row))
            GlobalDownloadManager::SetCheck(item, ioParam != nullptr && *static_cast<SInt32*>(ioParam) != 0);
        return true;
    }
    switch (inCommand) {
        case cmd_DLPreferences:
            // The downloads panel (its older number).
            Preferences::OpenPreferences(14);
            return true;
        case cmd_Paste: {
            const std::string text = ScrapTools::GetText();
            Str255 label;
            // FindURL is asked for URL 1, 2, 3 and so on until it finds none: text with two URLs
            // adds two items, and the third call ends the loop.
            for (short n = 1;; ++n) {
                const auto url = CURL::FindURL(text.c_str(), long(text.size()), n, label);
                if (!url) break;
                GlobalDownloadManager::Add(-1, url->c_str(), nullptr, true);
            }
            return true;
        }
        case cmd_DLReveal:
            for (SInt16 row : rows) {
                DLItem* item = GlobalDownloadManager::GetItem(row);
                // An item kept in the cache is located through its URL and passed over if that
                // yields no file; other items give their own file spec.
                if (item->destination != kDLDestCache) {
                    RevealInFinder(GlobalDownloadManager::GetFileSpec(item));
                } else {
                    CURL url(GlobalDownloadManager::GetCurrURL(item));
                    FSSpec file;
                    if (url.GetFSSpec(file, 0)) RevealInFinder(file);
                }
            }
            return true;
        case cmd_DLNew: GlobalDownloadManager::Add(nullptr, nullptr, true, false); return true;
        case cmd_DLStart:
            // One question covers all the selected rows, so it comes before the loop, and a
            // refusal starts none of them.
            if (MayStart(rows))
                for (SInt16 row : rows) GlobalDownloadManager::Start(row, true);
            return true;
        case cmd_DLStartAll: {
            // These rows serve only MayStart's question; Start is then called without them.
            // Unmarked and busy items are left out so that they cannot prompt a needless question
            // about going online.
            std::vector<SInt16> idle;
            for (SInt16 row = 1; row <= GlobalDownloadManager::Count(); ++row)
                if (DLItem* item = GlobalDownloadManager::GetItem(row);
                    item->marked && !GlobalDownloadManager::IsBusy(item))
                    idle.push_back(row);
            if (MayStart(idle)) GlobalDownloadManager::Start();
            return true;
        }
        case cmd_DLProperties:
            if (!rows.empty()) GetDownloadManagerHost().EditProperties(rows);
            return true;
        case cmd_DLStop:
            for (SInt16 row : rows) GlobalDownloadManager::Stop(row);
            return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------
// CDLMStatusPanel

LPane* CDLMStatusPanel::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* panel = new CDLMStatusPanel(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                      inSuperView, inData.GetInt("listView", 0), inData.GetBool("closed", true),
                                      SInt16(inData.GetInt("closedHeight", 16)), inData.GetInt("disclosure", 0),
                                      inData.GetInt("caption", 0));
    URegistrar::ApplyPaneData(*panel, inData);
    return panel;
}

void CDLMStatusPanel::FinishCreateSelf() {
    CStatusPanel::FinishCreateSelf();
    // A pane that is missing or is not an LControl fails the cast and is passed over.
    for (PaneIDT id = kDLButtonFirst; id <= kDLButtonLast; ++id)
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
}

void CDLMStatusPanel::Update() {
    const bool active = IsActive();
    // Both flags can end up true: one idle and one running item selected together enable Start and
    // Stop at once.
    bool idleSelected = false, runningSelected = false;
    for (const StatusSelection& pair : mSelection) {
        DLItem* item = DownloadRow(pair.number);
        if (item == nullptr) continue;
        (GlobalDownloadManager::IsBusy(item) ? runningSelected : idleSelected) = true;
    }
    for (PaneIDT id = kDLButtonFirst; id <= kDLButtonLast; ++id) {
        LPane* button = FindPaneByID(id);
        if (button == nullptr) continue;
        bool enable = false;
        switch (id) {
            case 1000: enable = idleSelected; break;
            case 1004: enable = runningSelected; break;
            case 1005: enable = GlobalDownloadManager::Count() > 0; break;
            case 1002:
            case 1003: enable = !mSelection.empty(); break;
            case 1001:
            case 1006: enable = true; break;
            default: enable = false; break;
        }
        if (active && enable)
            button->Enable();
        else
            button->Disable();
    }
}

void CDLMStatusPanel::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case cmd_DLReveal:
        case cmd_DLNew:
        case cmd_DLStart:
        case cmd_DLStartAll:
        case cmd_DLProperties:
        case cmd_DLStop:
        case cmd_DLPreferences:
        case cmd_Clear: {
            // Listeners get a pointer to this local, so they must read the command during the
            // broadcast.
            CommandT command = inMessage;
            BroadcastMessage(msg_ListCommand, &command);
            return;
        }
        default: CStatusPanel::ListenToMessage(inMessage, ioParam);
    }
}

// ---------------------------------------------------------------------------------------
// CDLManagerWindow

LPane* CDLManagerWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return CreateFromView<CDLManagerWindow>(inData, inCommander, kDownloadWindowKind, kDownloadWindowID);
}

void CDLManagerWindow::FinishCreateSelf() {
    // The data goes in first, so that it is in place when the base class finishes the window.
    SetListData(std::make_unique<CDLMListData>());
    CListWindow::FinishCreateSelf();
}

void RegisterDownloadWindowClasses() {
    URegistrar::RegisterClass("DLWn", &CDLManagerWindow::Create);
    URegistrar::RegisterClass("DLPn", &CDLMStatusPanel::Create);
}
