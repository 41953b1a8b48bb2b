/*
 * Presents the cookie store as a flat list. A row is a 1-based index into Cookie and no cookies
 * are copied, so sorting, moving, removing and the check boxes act on the store itself, and Row
 * turns an index into an entry or null. The list window listens to the store's notifications,
 * which SetListWindow connects. The info sheet runs in two steps: Open fills it and remembers the
 * row, GetSheetData reads the check box back. Column settings are loaded when the list data is
 * made; they and the cookies are saved when it is destroyed.
 */
#include "userdata/listwindows/CookieWindow.h"

#include <iterator>

#include "browser/dialogs/SheetWindow.h"
#include "browser/window/WindowTools.h"
#include "foundation/DateTools.h"
#include "foundation/settings/Preferences.h"
#include "net/store/Cookie.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/URegistrar.h"
#include "userdata/listwindows/ListSearch.h"

namespace {

constexpr SInt16 kSessionText = 17, kSecureText = 56, kNotSecureText = 57;

// The cookie window's command that opens the cookie settings.
constexpr CommandT kCookiePreferences = 2002;

// The order matches the column numbers in GetData, 1 for the domain to 7 for the acceptance date;
// a change in one needs the same change in the other.
SInt16* const kCookieWidthSettings[] = {&Preferences::sCookieDomainWidth,     &Preferences::sCookieNameWidth,
                                        &Preferences::sCookieValueWidth,      &Preferences::sCookiePathWidth,
                                        &Preferences::sCookieExpirationWidth, &Preferences::sCookieSecureWidth,
                                        &Preferences::sCookieAcceptDateWidth};

std::string CookieString(SInt16 inIndex) {
    std::string text;
    GetIndexedString(kInterfaceStrings, inIndex, text);
    return text;
}

std::string DateOnly(SInt64 inDate) {
    Str255 text = {0};
    MacDateToString(inDate, text, false);
    // A Pascal string: byte 0 holds the length and the characters start at byte 1.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The expiry as the list shows it: a session cookie says so; one that has a date but is kept
// for the session only says so with the date.
std::string ExpiryText(const CookieEntry& inCookie) {
    if (inCookie.expiry == 0) return CookieString(kSessionText);
    // Bit 0 of the flags is the one the info sheet shows as its check box.
    if (inCookie.flags & 1) return CookieString(kSessionText) + " (" + DateOnly(inCookie.expiry) + ")";
    return ListDateText(inCookie.expiry);
}

// The range is tested before the index is narrowed to 16 bits. Callers get null for a row outside
// the store and must test for it.
const CookieEntry* Row(SInt32 inIndex) {
    return inIndex >= 1 && inIndex <= SInt32(Cookie::Count()) ? Cookie::GetEntry(UInt16(inIndex)) : nullptr;
}

}  // namespace

CCookieListData::CCookieListData() { LoadColumnSettings(kCookieWidthSettings, Preferences::sCookieListHeaderOrder); }

CCookieListData::~CCookieListData() {
    // The column settings go into Preferences first, so that the Preferences::Save below writes
    // them too.
    SaveColumnSettings(kCookieWidthSettings, Preferences::sCookieListHeaderOrder);
    (void)Cookie::Save();
    (void)Preferences::Save();
}

void CCookieListData::SetListWindow(LListener* inWindow) { Cookie::Notify().AddListener(inWindow); }

// The rows have no children, so any parent other than null has a count of 0.
SInt32 CCookieListData::CountRowsInParent(void* inParent) { return inParent ? 0 : SInt32(Cookie::Count()); }

SInt8 CCookieListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    // The row travels inside the command number: row 3 sends cmd_CookieUsageFirst + 3, and
    // ObeyCommand subtracts the base to get 3 back.
    outMessage = cmd_CookieUsageFirst + inIndex;
    const CookieEntry* cookie = Row(inIndex);
    return cookie && cookie->usage != 0 ? 1 : 0;
}

void CCookieListData::GetData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                              bool& outEditable) {
    outText.clear();
    outEditable = false;
    const CookieEntry* cookie = Row(inIndex);
    if (!cookie || !GetColumnVisibility(inPosition)) return;
    std::string text;
    // The position on screen is first mapped to a column number, so the cases hold whatever order
    // the columns are in.
    switch (GetColumnPosition(inPosition)) {
        case 1: text = cookie->domain; break;
        case 2: text = cookie->name; break;
        case 3: text = cookie->value; break;
        case 4: text = cookie->path; break;
        case 5: text = ExpiryText(*cookie); break;
        case 6: text = CookieString(cookie->secure ? kSecureText : kNotSecureText); break;
        case 7: text = ListDateText(cookie->accepted); break;
        default: return;
    }
    if (text.size() > 255) text.resize(255);
    outText = UTF8ToUTF16(text);
}

// The pointer is the row number in disguise, not an address, and must not be dereferenced.
void* CCookieListData::GetDataPtr(void*, SInt32 inIndex) { return reinterpret_cast<void*>(intptr_t(inIndex)); }

bool CCookieListData::Remove(void*, SInt32 inIndex, bool inNotify) {
    // Find Again goes on with the cookie that followed the one found.
    if (mSearchPosition > inIndex) --mSearchPosition;
    // An index outside the store removes nothing, yet the method still returns true. If the search
    // found row 4 and stands at 5, removing row 4 takes it back to 4, where the old row 5 now is.
    if (inIndex >= 1 && inIndex <= SInt32(Cookie::Count())) Cookie::Remove(UInt16(inIndex), inNotify ? 1 : 0);
    return true;
}

const char* CCookieListData::GetTitle(void*, SInt32 inIndex) {
    const CookieEntry* cookie = Row(inIndex);
    // Points into the store's own string, so it must not be kept beyond a change to that cookie.
    return cookie ? cookie->domain.c_str() : nullptr;
}

const char* CCookieListData::GetStatus(void*, SInt32 inIndex) {
    const CookieEntry* cookie = Row(inIndex);
    if (!cookie) return nullptr;
    // The member keeps the text alive after the return; the next call overwrites it.
    mText = cookie->name + "=" + cookie->value;
    return mText.c_str();
}

// The search position is the next row to test, 0 meaning from the start. With three cookies and a
// match in row 2 it becomes 3, so Find Again tests row 3 alone; if that fails it returns false
// without wrapping, and the following search begins at row 1.
bool CCookieListData::Search(void*, bool inAgain) {
    if (!inAgain || mSearchPosition == 0) mSearchPosition = 1;
    for (; mSearchPosition <= SInt32(Cookie::Count()); ++mSearchPosition) {
        const CookieEntry* cookie = Row(mSearchPosition);
        if (!cookie || !ListRowMatches({cookie->name, cookie->value, cookie->path, cookie->domain, ExpiryText(*cookie),
                                        ListDateText(cookie->accepted)}))
            continue;
        // The position moves on before the broadcast, so it is already past the match when
        // listeners run. The row reference is a local and lasts only as long as the call.
        ListRowRef row{nullptr, mSearchPosition++};
        BroadcastMessage(msg_ListSelectRow, &row);
        return true;
    }
    mSearchPosition = 0;
    return false;
}

void CCookieListData::SortByIndex(void*, SInt16 inColumn) { Cookie::Sort(inColumn); }

bool CCookieListData::IsToolbarVisible() { return Preferences::sCookieToolbarOpen != 0; }

void CCookieListData::SetToolbarVisible(bool inVisible) { Preferences::sCookieToolbarOpen = inVisible ? 1 : 0; }

void CCookieListData::InitMove() { Cookie::InitMove(); }

void CCookieListData::Push(void*, SInt32 inIndex) { Cookie::Push(SInt16(inIndex)); }

bool CCookieListData::DoMove(void*, SInt32 inIndex) {
    Cookie::DoMove(SInt16(inIndex));
    return true;
}

// True means the status was decided here, false leaves the command to the caller. cmd_Clear gets
// its status here, but ObeyCommand returns false for it and so leaves the work to its caller.
bool CCookieListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                        Str255) {
    switch (inCommand) {
        case cmd_Clear:
        case cmd_CookieInfo: outEnabled = inSelection; return true;
        case cmd_ListSaveAs: outEnabled = false; return true;
        case kCookiePreferences: outEnabled = true; return true;
        default: return false;
    }
}

bool CCookieListData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                                  void* ioParam) {
    if (inCommand == cmd_CookieInfo) {
        // With several cookies selected, the sheet shows the first one.
        if (inSelection && !inSelection->empty()) Open(nullptr, inSelection->front().index, EventRecord{});
        return true;
    }
    if (inCommand == kCookiePreferences) {
        Preferences::OpenPreferences(7);  // the cookie panel (its older number)
        return true;
    }
    if (inCommand >= cmd_CookieUsageFirst && inCommand <= cmd_CookieUsageLast) {
        // Row 0, which the base command itself would give, fails the test below and is consumed
        // without effect. The parameter points to the check box's new value.
        const SInt32 row = inCommand - cmd_CookieUsageFirst;
        if (row >= 1 && row <= SInt32(Cookie::Count()) && ioParam)
            Cookie::Set(UInt16(row), *static_cast<SInt32*>(ioParam) != 0 ? 1 : 0);
        return true;
    }
    return false;
}

CommandT CCookieListData::RemoveFromContextualMenu(bool, bool inSelection, bool inFirst) {
    return !inSelection && inFirst ? cmd_CookieInfo : 0;
}

void CCookieListData::Open(void*, SInt32 inIndex, const EventRecord&) {
    auto* window = dynamic_cast<CListWindow*>(GetWindow());
    const CookieEntry* cookie = Row(inIndex);
    // Both are tested before the sheet is made, so a vanished row does not bring up an empty one.
    if (!window || !cookie) return;
    SheetWindow* sheet = SheetWindow::Create(kCookieInfoSheet, window, kCookieInfoSheet);
    if (!sheet) return;
    // GetSheetData receives the sheet and its number but no row, so the row is remembered here.
    mShownCookie = inIndex;
    WindowTools::SetText(sheet, 3, cookie->name);
    WindowTools::SetText(sheet, 4, cookie->value);
    WindowTools::SetText(sheet, 5, cookie->domain);
    WindowTools::SetText(sheet, 6, cookie->path);
    // The date stands without the session remark that ExpiryText adds, since the check box in item
    // 8 shows that flag.
    WindowTools::SetText(sheet, 7, cookie->expiry == 0 ? CookieString(kSessionText) : ListDateText(cookie->expiry));
    WindowTools::SetValue(sheet, 8, cookie->flags & 1);
    window->ShowSheet(sheet);
}

void CCookieListData::GetSheetData(SheetWindow* inSheet, SInt32 inSheetID) {
    if (inSheetID != kCookieInfoSheet) {
        CListData::GetSheetData(inSheet, inSheetID);
        return;
    }
    // The store is asked again, because the remembered row may no longer exist when the sheet is
    // read.
    if (!Row(mShownCookie)) return;
    // The check box is the one item read back; the texts are for display. The flag is set before
    // RefreshItem, so the refresh comes after the change.
    Cookie::SetExpireFlag(UInt16(mShownCookie), WindowTools::GetValue(inSheet, 8) != 0 ? 1 : 0);
    Cookie::RefreshItem(UInt16(mShownCookie));
}

// ---------------------------------------------------------------------------------------
// CCookieWindow

LPane* CCookieWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return CreateFromView<CCookieWindow>(inData, inCommander, kCookieWindowKind, kCookieWindowID);
}

void CCookieWindow::FinishCreateSelf() {
    // The list data is handed over before the base class finishes the window, so that it is in
    // place by then.
    SetListData(std::make_unique<CCookieListData>());
    CListWindow::FinishCreateSelf();
}

void RegisterCookieWindowClasses() { URegistrar::RegisterClass("CoWn", &CCookieWindow::Create); }
