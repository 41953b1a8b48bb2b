/*
 * Presents the visit store in GlobalHistory to a list window as a tree of two levels, group rows
 * at the root and visits below them. A null parent means the root and any other parent is a group
 * handle, so a method has to settle which kind of row it was asked about before it reads an entry.
 * The data object copies no visits and keeps only column settings, the search position and a text
 * buffer. A search hit travels to the window as broadcasts, while the status panel goes the other
 * way, from its selection through its window back to the data object.
 */
#include "userdata/listwindows/HistoryWindow.h"

#include "browser/window/BrowserWindow.h"
#include "document/controller/HistoryDocument.h"
#include "browser/window/WindowTools.h"
#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/text/UTF.h"
#include "platform/views/LCaption.h"
#include "platform/views/URegistrar.h"
#include "userdata/history/GlobalHistory.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/ListSearch.h"

namespace {

// A day row shows the folder icon.
constexpr SInt16 kIconDay = kIconFolder;

HistoryHandle AsHandle(void* inPointer) { return inPointer; }

// The handle is the group's row number stored in a pointer, not an address, so it must not be
// dereferenced. Root row 3 becomes handle 3, which is then the parent of that group's visits. Rows
// count from 1, so a group is not mistaken for the null root.
HistoryHandle GroupHandle(SInt32 inNumber) { return reinterpret_cast<HistoryHandle>(uintptr_t(inNumber)); }

// The visit of a row, or null for a day row.
const HistoryEntry* Visit(void* inParent, SInt32 inIndex) {
    // Null also comes back when the store has no entry for the row, so callers test inParent as
    // well to tell that from a day row.
    return inParent ? GlobalHistory::GetEntry(GlobalHistory::Get(AsHandle(inParent), inIndex)) : nullptr;
}

// The order is that of the column numbers in GetData: title, date, address.
SInt16* const kHistoryWidthSettings[] = {&Preferences::sHistoryTitleWidth, &Preferences::sHistoryDateWidth,
                                         &Preferences::sHistoryURLWidth};

}  // namespace

CHistoryListData::CHistoryListData() {
    LoadColumnSettings(kHistoryWidthSettings, Preferences::sHistoryListHeaderOrder);
}

CHistoryListData::~CHistoryListData() {
    // The widths and order go into Preferences first, since the Save after it can only write what
    // is already there.
    SaveColumnSettings(kHistoryWidthSettings, Preferences::sHistoryListHeaderOrder);
    (void)Preferences::Save();
}

void CHistoryListData::SetListWindow(LListener* inWindow) { GlobalHistory::sNotify.AddListener(inWindow); }

SInt32 CHistoryListData::CountRowsInParent(void* inParent) { return GlobalHistory::Count(AsHandle(inParent)); }

void* CHistoryListData::GetDataPtr(void* inParent, SInt32 inIndex) {
    return const_cast<void*>(GlobalHistory::GetSelf(AsHandle(inParent), inIndex));
}

bool CHistoryListData::CanExpand(void* inParent, SInt32 inIndex) {
    return GlobalHistory::HasChilds(AsHandle(inParent), inIndex);
}

bool CHistoryListData::IsExpanded(void* inParent, SInt32 inIndex) {
    return GlobalHistory::IsOpen(AsHandle(inParent), inIndex);
}

void CHistoryListData::Expand(void* inParent, SInt32 inIndex) { GlobalHistory::Open(AsHandle(inParent), inIndex); }

void CHistoryListData::Collapse(void* inParent, SInt32 inIndex) { GlobalHistory::Close(AsHandle(inParent), inIndex); }

void CHistoryListData::GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                               bool& outEditable) {
    // Both results are set before the first return, so a hidden column gives empty text that
    // cannot be edited.
    outEditable = false;
    outText.clear();
    if (!GetColumnVisibility(inPosition)) return;
    const HistoryEntry* visit = Visit(inParent, inIndex);
    if (!inParent) {
        // inPosition is a place on screen and GetColumnPosition turns it into a column number
        // counted from 1. If the title column was moved to the second place, position 2 gives 1
        // and the day's title follows it there.
        if (GetColumnPosition(inPosition) == 1)
            outText = UTF8ToUTF16(GlobalHistory::GetGroupTitle(GlobalHistory::GetList(GroupHandle(inIndex))));
        return;
    }
    if (!visit) return;
    switch (GetColumnPosition(inPosition) - 1) {
        case 0: outText = visit->title.empty() ? UTF8ToUTF16(visit->url) : visit->title; return;
        case 1: outText = UTF8ToUTF16(ListDateText(visit->time)); return;
        case 2: outText = UTF8ToUTF16(CURL::WithoutCredentials(visit->url)); return;
        default: return;
    }
}

IconSuiteRef CHistoryListData::GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32) {
    // Unlike GetData this tests the place itself: the icon stays at the left edge whichever column
    // stands there.
    if (inPosition != 1) return nullptr;
    if (!inParent) return ListIcon(kIconDay);
    const HistoryEntry* visit = Visit(inParent, inIndex);
    if (!visit) return nullptr;
    if (IsFileURL(visit->url)) return ListIcon(kIconFile);
    if (CURL::IsRemote(visit->url.c_str())) return ListIcon(kIconRemote);
    return ListIcon(kIconOther);
}

void CHistoryListData::Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) {
    const HistoryEntry* visit = Visit(inParent, inIndex);
    if (!visit || visit->url.empty()) return;
    bool newWin = false, background = false, asTab = false;
    // The keys held down choose the destination. GetDestination fills background before asTab,
    // while BrowserWindow::Open takes them the other way round.
    WindowTools::GetDestination(inEvent.modifiers, newWin, background, asTab);
    BrowserWindow::Open(CURL(visit->url.c_str()), nullptr, nullptr, newWin, asTab, background, nullptr, nullptr);
}

bool CHistoryListData::Remove(void* inParent, SInt32 inIndex, bool inNotify) {
    // A day row (no parent) empties its day; its index is its handle.
    GlobalHistory::Remove(AsHandle(inParent), inIndex, inNotify);
    return true;
}

const char* CHistoryListData::GetURL(void* inParent, SInt32 inIndex) {
    const HistoryEntry* visit = Visit(inParent, inIndex);
    // The pointer leads into the store's own entry, so it must not be kept once that entry may
    // change or go.
    return visit && !visit->url.empty() ? visit->url.c_str() : nullptr;
}

// The result lives in mText and the next call overwrites it, so a caller that needs it longer
// copies it, as the status panel does.
const char* CHistoryListData::GetTitle(void* inParent, SInt32 inIndex) {
    const HistoryEntry* visit = Visit(inParent, inIndex);
    if (!inParent) {
        mText = GlobalHistory::GetGroupTitle(GlobalHistory::GetList(GroupHandle(inIndex)));
        return mText.c_str();
    }
    if (!visit) return nullptr;
    mText = visit->title.empty() ? visit->url : UTF16ToUTF8(visit->title);
    return mText.c_str();
}

SInt64 CHistoryListData::GetTime(void* inParent, SInt32 inIndex) {
    const HistoryEntry* visit = Visit(inParent, inIndex);
    return visit ? visit->time : 0;
}

// Finds one row per call. The two counters name the next visit to test; a new search sets both to
// 1, and a repeated one goes on from where they stand. After the last group mSearchDone makes
// repeats fail until a new search begins.
bool CHistoryListData::Search(void*, bool inAgain) {
    if (!inAgain) {
        mSearchGroup = 1;
        mSearchVisit = 1;
        mSearchDone = false;
    }
    if (mSearchDone) return false;
    const SInt32 groups = GlobalHistory::Count(nullptr);
    // The visit counter returns to 1 only on moving to another group: after a hit at visit 4 of
    // group 2, the repeat starts at visit 5 of group 2.
    for (; mSearchGroup <= groups; ++mSearchGroup, mSearchVisit = 1) {
        void* group = const_cast<void*>(GroupHandle(mSearchGroup));
        const SInt32 visits = GlobalHistory::Count(group);
        for (; mSearchVisit <= visits; ++mSearchVisit) {
            const HistoryEntry* visit = Visit(group, mSearchVisit);
            if (!visit) continue;
            const std::string title = UTF16ToUTF8(visit->title);
            // The date text is slow to make: only when the address and title do not decide.
            const bool decided = !ListSearchHasWordLists() && ListRowMatches({visit->url, title});
            // A miss on address and title gets a second try with the date added. With word lists
            // the short test is skipped, and the three texts are matched together.
            if (!decided && !ListRowMatches({visit->url, title, ListDateText(visit->time)})) continue;
            // The counter moves past the hit here, otherwise a repeated search would find the same
            // row again.
            const SInt32 found = mSearchVisit++;
            // The group is opened and the list rebuilt before the selection is sent, because a
            // visit in a closed group has no row to select.
            GlobalHistory::Open(nullptr, mSearchGroup);
            BroadcastMessage(msg_ListReload, nullptr);
            ListRowRef row{group, found};
            BroadcastMessage(msg_ListSelectRow, &row);
            return true;
        }
    }
    mSearchDone = true;
    return false;
}

bool CHistoryListData::IsToolbarVisible() { return Preferences::sHistoryToolbarOpen != 0; }

void CHistoryListData::SetToolbarVisible(bool inVisible) { Preferences::sHistoryToolbarOpen = inVisible ? 1 : 0; }

void CHistoryListData::Save(void*) { (void)GlobalHistory::Export(); }

bool CHistoryListData::FindCommandStatus(void*, bool, CommandT inCommand, bool& outEnabled, bool&, UInt16&, Str255) {
    if (inCommand != cmd_ListOpen && inCommand != cmd_ListOpenNew) return false;
    outEnabled = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// CHistoryStatusPanel

LPane* CHistoryStatusPanel::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* panel = new CHistoryStatusPanel(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                          inSuperView, inData.GetInt("listView", 0), inData.GetBool("closed", true),
                                          SInt16(inData.GetInt("closedHeight", 16)), inData.GetInt("disclosure", 0),
                                          inData.GetInt("caption", 0));
    URegistrar::ApplyPaneData(*panel, inData);
    return panel;
}

// Describes a single selected row; with none or several selected the strings stay empty and the
// captions are cleared.
void CHistoryStatusPanel::Update() {
    std::string url, title, where, when;
    auto* window = dynamic_cast<CListWindow*>(GetWindow());
    auto* data = window ? dynamic_cast<CHistoryListData*>(window->GetListData()) : nullptr;
    if (data && mSelection.size() == 1) {
        // The selection's item holds the row's parent, not the row itself, and number is the index
        // under that parent.
        void* parent = reinterpret_cast<void*>(mSelection.front().item);
        const SInt32 index = mSelection.front().number;
        if (const char* u = data->GetURL(parent, index)) {
            url = CURL::WithoutCredentials(u);
            where = CURL::IsRemote(u) ? "" : "On this computer";
        }
        if (const char* t = data->GetTitle(parent, index)) title = t;
        when = ListDateText(data->GetTime(parent, index));
    }
    // The order must match the pane numbers: caption 11 takes the address, 12 the title, 13 the
    // place and 14 the date.
    const std::string* texts[] = {&url, &title, &where, &when};
    for (PaneIDT id = 11; id <= 14; ++id)
        if (auto* caption = dynamic_cast<LCaption*>(FindPaneByID(id))) caption->SetDescriptor(*texts[id - 11]);
}

// ---------------------------------------------------------------------------------------
// CHistoryWindow

LPane* CHistoryWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return CreateFromView<CHistoryWindow>(inData, inCommander, kHistoryWindowKind, kHistoryWindowID);
}

void CHistoryWindow::FinishCreateSelf() {
    // The data is handed over first, so that the base class finishes its setup with the list data
    // present.
    SetListData(std::make_unique<CHistoryListData>());
    CListWindow::FinishCreateSelf();
}

void RegisterHistoryWindowClasses() {
    // View data names its classes by these four letters, so they must be registered before a view
    // that uses them is built.
    URegistrar::RegisterClass("HiWn", &CHistoryWindow::Create);
    URegistrar::RegisterClass("HiPn", &CHistoryStatusPanel::Create);
}
