/*
 * Runs the bookmark dialogs: adding a page or a group of tabs, editing properties or the check
 * schedule, setting up the checker and picking an import source. Each opens a window, fills its
 * panes by ID, loops on DoDialog until msg_OK or msg_Cancel comes back, and reads the panes before
 * EndDialog. The two add dialogs share one runner and differ in the callbacks they hand it. The
 * properties and schedule dialogs share the helpers that turn a packed flags word into panes and
 * back. Results go straight into GlobalHotlist or Preferences.
 */
#include "userdata/listwindows/BookmarkDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "document/controller/HistoryDocument.h"
#include "foundation/DateTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/StringTools.h"
#include "platform/toolbox/Resources.h"
#include "platform/text/UTF.h"
#include "platform/views/LCaption.h"
#include "platform/views/LControl.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/LEditField.h"
#include "platform/views/LWindow.h"
#include "userdata/bookmarks/GlobalHotlist.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/HotlistWindow.h"

namespace {

constexpr UInt8 kAddBookmarkKind = 199;
constexpr PaneIDT kURLField = 7, kTitleField = 8, kCommentField = 9, kFolderTable = 52;
constexpr MessageT msg_TopLevel = 54;

// Null both when the pane is missing and when it is no edit field, so callers test the result and
// one helper can serve windows with different panes.
LEditField* Field(LWindow* inWindow, PaneIDT inID) { return dynamic_cast<LEditField*>(inWindow->FindPaneByID(inID)); }

// --- The properties and schedule dialogs ---

constexpr PaneIDT kCheckBox = 3, kUserField = 4, kPasswordField = 5, kRealmField = 6;
// The three radio buttons must keep consecutive IDs, 10 to 12: the code reaches them as
// kFirstRadio plus a position from 0 to 2.
constexpr PaneIDT kFirstRadio = 10, kIntervalField = 13, kUnitPopup = 14, kDateFromField = 15, kDateToField = 16;
// The weekday boxes are walked as one run, 17 to 23, and the distance from the first one picks the
// flag bit. Renumbering a box changes which stored bit it stands for.
constexpr PaneIDT kFirstWeekday = 17, kLastWeekday = 23, kLastCheck = 24, kLastResult = 25, kNextButton = 26,
                  kPreviousButton = 27, kFrameLayout = 28, kLastModified = 29;
// These equal the IDs of the two buttons, 26 and 27.
constexpr MessageT msg_Next = 26, msg_Previous = 27;
// Which panes take part, by what is shown.
enum EntryKind : SInt16 {
    kKindBookmark = 0,
    kKindSeparator = 1,
    // KindOf does not return this value or the next. The schedule dialog passes them to
    // SetPaneStates to say directly whether the schedule panes are on.
    kKindChecked = 2,
    kKindUnchecked = 3,
    kKindFolder = 4
};

// Children are tested first, so an entry that has them counts as a folder whatever IsSeparator
// would say.
SInt16 KindOf(const HotlistEntry* inItem) {
    if (GlobalHotlist::HasChilds(inItem)) return kKindFolder;
    return GlobalHotlist::IsSeparator(inItem) ? kKindSeparator : kKindBookmark;
}

LControl* Control(LWindow* inWindow, PaneIDT inID) { return dynamic_cast<LControl*>(inWindow->FindPaneByID(inID)); }

// Tries an edit field first, then a caption, which takes UTF-8 instead of UTF-16. A pane that is
// neither, or is missing from this window, is passed over.
void SetPaneText(LWindow* inWindow, PaneIDT inID, std::u16string_view inText) {
    if (LEditField* field = Field(inWindow, inID))
        field->SetText(inText);
    else if (auto* caption = dynamic_cast<LCaption*>(inWindow->FindPaneByID(inID)))
        caption->SetDescriptor(UTF16ToUTF8(inText));
}

// A missing field reads as empty text, which the callers below turn into a zero number or no date.
std::u16string GetPaneText(LWindow* inWindow, PaneIDT inID) {
    LEditField* field = Field(inWindow, inID);
    return field ? field->GetText() : std::u16string();
}

// Zero stands for "no date" and gives an empty field; TextDate maps the empty or unreadable text
// back to zero. The result is a Pascal string, so byte 0 is the length and the characters start at
// byte 1.
std::string FieldDate(SInt64 inDate, bool inWithTime) {
    if (inDate == 0) return {};
    Str255 text = {0};
    MacDateToString(inDate, text, inWithTime);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Text that does not parse counts as no date, so storing it clears the date in the entry and
// raises no error.
SInt64 TextDate(const std::u16string& inText) {
    Str255 text = {0};
    PStrCopy(text, UTF16ToUTF8(inText).c_str());
    SInt64 date = 0;
    return StringToMacDate(text, date) ? date : 0;
}

void ShowPane(LWindow* inWindow, PaneIDT inID, bool inShow) {
    if (LPane* pane = inWindow->FindPaneByID(inID)) {
        if (inShow)
            pane->Show();
        else
            pane->Hide();
    }
}

void EnablePanes(LWindow* inWindow, std::initializer_list<PaneIDT> inIDs, bool inEnable) {
    for (PaneIDT id : inIDs) {
        LPane* pane = inWindow->FindPaneByID(id);
        if (!pane) continue;
        if (inEnable)
            pane->Enable();
        else
            pane->Disable();
    }
}

// Enables three groups of panes: those for everything but a separator, those for bookmarks alone,
// and the schedule. For a bookmark or folder the schedule follows the check box as it stands in
// the window, so the box must be set before this is called. The other kinds decide the schedule
// without it.
void SetPaneStates(LWindow* inWindow, SInt16 inKind) {
    const bool general = inKind != kKindSeparator;
    const bool bookmarkOnly = inKind == kKindBookmark;
    const LControl* check = Control(inWindow, kCheckBox);
    const bool checked = check && check->GetValue() != 0;
    const bool schedule = inKind == kKindBookmark || inKind == kKindFolder ? checked : inKind == kKindChecked;
    EnablePanes(inWindow, {3, 8, 58}, general);
    EnablePanes(inWindow, {4, 5, 6, 7, 9, 41, 42, 43, 57, 59}, bookmarkOnly);
    EnablePanes(inWindow, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 44, 45, 46, 47}, schedule);
}

// Unpacks the flags word that ScheduleFlags builds; the two must change together. Bits 0-15 hold
// the interval, 16-22 the weekdays, 24-26 the radio choice and 28-31 the unit.
void ShowSchedule(LWindow* inWindow, const HotlistEntry* inItem) {
    const UInt32 flags = GlobalHotlist::GetFlags(inItem);
    SetPaneText(inWindow, kIntervalField, UTF8ToUTF16(std::to_string(flags & 0xFFFF)));
    for (PaneIDT id = kFirstWeekday; id <= kLastWeekday; ++id)
        if (LControl* box = Control(inWindow, id)) box->SetValue((flags >> (16 + id - kFirstWeekday)) & 1);
    // Bit 24 wins over bit 25, and a word with neither, such as 0, selects the third button.
    // ScheduleFlags uses the same third position as its default.
    const SInt32 position = (flags & 0x1000000) ? 0 : (flags & 0x2000000) ? 1 : 2;
    if (LControl* radio = Control(inWindow, kFirstRadio + position)) radio->SetValue(1);
    if (LControl* unit = Control(inWindow, kUnitPopup)) unit->SetValue(SInt32(flags >> 28));
    SetPaneText(inWindow, kDateFromField, UTF8ToUTF16(FieldDate(GlobalHotlist::GetDateFrom(inItem), false)));
    SetPaneText(inWindow, kDateToField, UTF8ToUTF16(FieldDate(GlobalHotlist::GetDateTo(inItem), false)));
    // SetPaneStates reads this box, so callers run it after this function.
    if (LControl* check = Control(inWindow, kCheckBox)) check->SetValue(GlobalHotlist::GetCheck(inItem) ? 1 : 0);
}

// The number as typed (bits 0-15), then the other choices or-ed into it.
UInt32 ScheduleFlags(LWindow* inWindow) {
    // Text without a leading number gives 0, and only the low 16 bits are kept so that a large
    // number cannot spill into the weekday bits: 70000 becomes 4464.
    const std::string typed = UTF16ToUTF8(GetPaneText(inWindow, kIntervalField));
    UInt32 flags = UInt32(std::strtoul(typed.c_str(), nullptr, 10)) & 0xFFFF;
    for (PaneIDT id = kFirstWeekday; id <= kLastWeekday; ++id)
        if (const LControl* box = Control(inWindow, id); box && box->GetValue() != 0)
            flags |= UInt32(1) << (16 + id - kFirstWeekday);
    // Exactly one of bits 24 to 26 gets set, the third when no button is on. For example, interval
    // 30, the first weekday, the second button and unit 2 give 0x1E + 0x10000 + 0x2000000 +
    // 0x20000000 = 0x2201001E.
    SInt32 position = 2;
    for (SInt32 p = 0; p < 3; ++p)
        if (const LControl* radio = Control(inWindow, kFirstRadio + p); radio && radio->GetValue() != 0) position = p;
    flags |= UInt32(1) << (24 + position);
    // The mask keeps the unit within the four bits left at the top of the word.
    if (const LControl* unit = Control(inWindow, kUnitPopup)) flags |= UInt32(unit->GetValue() & 0xF) << 28;
    return flags;
}

// Reads the same panes in both dialogs. inRecursive is handed to each setter: the properties
// dialog passes false to change one entry, the schedule dialog true.
void StoreSchedule(LWindow* inWindow, HotlistEntry* inItem, bool inRecursive) {
    GlobalHotlist::SetDateFrom(inItem, TextDate(GetPaneText(inWindow, kDateFromField)), inRecursive);
    GlobalHotlist::SetDateTo(inItem, TextDate(GetPaneText(inWindow, kDateToField)), inRecursive);
    GlobalHotlist::SetFlags(inItem, ScheduleFlags(inWindow), inRecursive);
    const LControl* check = Control(inWindow, kCheckBox);
    GlobalHotlist::SetCheck(inItem, check && check->GetValue() != 0, inRecursive);
}

// Fills the whole window from one item and returns its kind, which the caller keeps for later
// clicks on the check box. Texts the item lacks are written as empty, since otherwise those of the
// item shown before would stay in the panes.
SInt16 ShowProperties(LWindow* inWindow, const std::vector<HotlistEntry*>& inItems, size_t inAt) {
    const HotlistEntry* item = inItems[inAt];
    const SInt16 kind = KindOf(item);
    const bool several = inItems.size() > 1;
    ShowPane(inWindow, kNextButton, several);
    ShowPane(inWindow, kPreviousButton, several);
    // The buttons stop at the ends of the list: with three items, Next is off at index 2 and
    // Previous at index 0.
    EnablePanes(inWindow, {kNextButton}, inAt + 1 < inItems.size());
    EnablePanes(inWindow, {kPreviousButton}, inAt > 0);
    ShowPane(inWindow, kFrameLayout, GlobalHotlist::GetFramePage(item));
    const char* url = GlobalHotlist::GetURL(item);
    SetPaneText(inWindow, kURLField, UTF8ToUTF16(url ? url : ""));
    const std::u16string* title = GlobalHotlist::GetTitle(item);
    SetPaneText(inWindow, kTitleField, title ? title->substr(0, 255) : u"");
    const std::u16string* comment = GlobalHotlist::GetComment(item);
    SetPaneText(inWindow, kCommentField, comment ? *comment : u"");
    const char* user = GlobalHotlist::GetUser(item);
    SetPaneText(inWindow, kUserField, UTF8ToUTF16(user ? user : ""));
    const char* realm = GlobalHotlist::GetRealm(item);
    SetPaneText(inWindow, kRealmField, UTF8ToUTF16(realm ? realm : ""));
    const char* password = GlobalHotlist::GetPassword(item);
    SetPaneText(inWindow, kPasswordField, UTF8ToUTF16(password ? password : ""));
    ShowSchedule(inWindow, item);
    const SInt64 checked = GlobalHotlist::GetLastUpdate(item);
    std::string result;
    // A result is shown only for an entry that has been checked, and only for an error or a
    // change. Any other outcome leaves the text empty.
    if (checked != 0) {
        const SInt32 last = GlobalHotlist::GetLastResult(item);
        if (last == kHotlistResultError || last == kHotlistResultChanged)
            GetIndexedString(kInterfaceStrings, last == kHotlistResultError ? 26 : 27, result);
    }
    SetPaneText(inWindow, kLastCheck, UTF8ToUTF16(FieldDate(checked, false)));
    SetPaneText(inWindow, kLastResult, UTF8ToUTF16(result));
    const SInt64 modified = GlobalHotlist::GetDate(item);
    // A date not later than UnixDateOffset() is shown as blank.
    SetPaneText(inWindow, kLastModified, UTF8ToUTF16(modified > UnixDateOffset() ? FieldDate(modified, true) : ""));
    // Comes last because it reads the check box that ShowSchedule has just set.
    SetPaneStates(inWindow, kind);
    return kind;
}

void StoreProperties(LWindow* inWindow, HotlistEntry* inItem) {
    StoreSchedule(inWindow, inItem, false);
    if (KindOf(inItem) == kKindSeparator) return;
    GlobalHotlist::SetTitle(inItem, GetPaneText(inWindow, kTitleField));
    // A folder stops here: it has no address, comment or login to write, and the fields for them
    // were disabled.
    if (KindOf(inItem) != kKindBookmark) return;
    GlobalHotlist::SetURL(inItem, UTF16ToUTF8(GetPaneText(inWindow, kURLField)).c_str());
    GlobalHotlist::SetComment(inItem, GetPaneText(inWindow, kCommentField));
    // The login setters take Pascal strings, so the field's text is converted to UTF-8 and copied
    // into a Str255, which holds at most 255 bytes.
    const auto setLogin = [inWindow, inItem](PaneIDT inID, void (*inSet)(HotlistEntry*, const unsigned char*)) {
        Str255 text = {0};
        PStrCopy(text, UTF16ToUTF8(GetPaneText(inWindow, inID)).c_str());
        inSet(inItem, text);
    };
    setLogin(kUserField, &GlobalHotlist::SetUser);
    setLogin(kPasswordField, &GlobalHotlist::SetPassword);
    setLogin(kRealmField, &GlobalHotlist::SetRealm);
}

// A bookmark starts in its address, anything else in its title. A separator has both fields
// disabled, so the focus is left alone.
void FocusOn(LWindow* inWindow, SInt16 inKind) {
    if (inKind == kKindSeparator) return;
    if (LEditField* field = Field(inWindow, inKind == kKindBookmark ? kURLField : kTitleField)) {
        LCommander::SwitchTarget(field);
        field->SelectAll();
    }
}

}  // namespace

namespace {

// What the add-bookmark dialog gives on OK: its title and comment, and the folder chosen (null:
// the top level).
struct ChosenPlace {
    std::u16string title;
    std::u16string comment;
    HotlistEntry* folder = nullptr;
};

// The add-bookmark dialog, run: its size remembered between runs, the title field first, a click
// on "top level" taking the folder selection away. prepare fills the fields; onOK gets what the
// user chose, with the window still open.
MessageT RunAddBookmarkDialog(LCommander* inSuper, const std::function<void(LWindow&)>& prepare,
                              const std::function<void(LWindow&, const ChosenPlace&)>& onOK) {
    LWindow* window = WindowTools::Open(kAddBookmarkDialogID, inSuper);
    if (!window) return msg_Cancel;
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kAddBookmarkKind, left, top, width, height);
    WindowTools::ResizeForScreen(window, left, top, width, height);
    // Runs before the comment is cleared and before the dialog starts, so a comment set by prepare
    // would be wiped.
    prepare(*window);
    if (LEditField* comment = Field(window, kCommentField)) comment->SetText(u"");
    // Lives on this stack frame while the table points to it. The table has to be detached before
    // the function returns, or it would keep a dangling pointer.
    CAddHotlistListData folders;
    auto* table = dynamic_cast<CListOutlineTable*>(window->FindPaneByID(kFolderTable));
    if (table) table->SetListData(&folders);

    auto handler = WindowTools::StartDialog(window, inSuper);
    if (LEditField* title = Field(window, kTitleField)) {
        LCommander::SwitchTarget(title);
        title->SelectAll();
    }
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        // With no row selected, chosen.folder stays null, which is how the top level is expressed.
        if (message == msg_TopLevel && table) table->UnselectAllCells();
    }
    // Measured after the loop for both endings, and before EndDialog while the window can still be
    // asked.
    WindowTools::GetWindSize(window, left, top, width, height);
    WindowManager::SetSize(kAddBookmarkKind, left, top, width, height);
    if (message == msg_OK) {
        ChosenPlace chosen;
        if (LEditField* title = Field(window, kTitleField)) chosen.title = title->GetText();
        if (LEditField* comment = Field(window, kCommentField)) chosen.comment = comment->GetText();
        if (table) {
            // Only the first selected row counts. The row is turned into its entry through the
            // list data, so this must happen while folders is still attached.
            const std::vector<ListRowRef> rows = table->GetSelectedRows();
            if (!rows.empty())
                chosen.folder = static_cast<HotlistEntry*>(folders.GetDataPtr(rows.front().parent, rows.front().index));
        }
        onOK(*window, chosen);
        GlobalHotlist::RefreshWindow();
    }
    // Detaches the table from the local list data before the window is ended and folders goes out
    // of scope.
    if (table) table->SetListData(nullptr);
    WindowTools::EndDialog(std::move(handler));
    return message;
}

}  // namespace

MessageT AddBookmarkWithDialog(const char* inURL, std::u16string_view inTitle, std::unique_ptr<HistoryDocument> inPage,
                               LCommander* inSuper) {
    if (!inURL || !*inURL) return msg_Cancel;
    // Keeps its own copy, because the address is compared again after the dialog has run and
    // should not depend on the caller's buffer by then.
    const std::string givenURL = inURL;
    return RunAddBookmarkDialog(
        inSuper,
        [&](LWindow& window) {
            if (LEditField* url = Field(&window, kURLField)) url->SetText(UTF8ToUTF16(givenURL));
            if (LEditField* title = Field(&window, kTitleField))
                title->SetText(inTitle.substr(0, std::min<size_t>(inTitle.size(), 255)));
        },
        [&](LWindow& window, const ChosenPlace& chosen) {
            // A URL longer than the field holds survives when the field was not touched.
            std::string url = Field(&window, kURLField) ? UTF16ToUTF8(Field(&window, kURLField)->GetText()) : givenURL;
            // If 400 bytes were given and the field returns the first 255 of them, the prefix
            // matches and all 400 are stored. An edit within those bytes breaks the match, and the
            // field's text is used.
            if (givenURL.size() > url.size() && givenURL.compare(0, url.size(), url) == 0) url = givenURL;
            // The full title passed in is used only when the window has no title field; otherwise
            // the field decides, even if it is empty.
            const std::u16string title = Field(&window, kTitleField) ? chosen.title : std::u16string(inTitle);
            // inPage is captured by reference and given up here. That works because the runner
            // calls onOK at most once; after Cancel the page is simply destroyed with the
            // parameter.
            if (HotlistEntry* made = GlobalHotlist::Add(chosen.folder, -1, url.c_str(), title, std::move(inPage), true))
                if (!chosen.comment.empty()) GlobalHotlist::SetComment(made, chosen.comment);
        });
}

MessageT AddTabGroupWithDialog(std::vector<TabBookmark> inTabs, LCommander* inSuper) {
    if (inTabs.empty()) return msg_Cancel;
    return RunAddBookmarkDialog(
        inSuper,
        [](LWindow& window) {
            // A group has no address of its own, so the field is switched off.
            if (LEditField* url = Field(&window, kURLField)) url->Disable();
            Str255 name = {0};
            GetIndString(name, 129, 5);
            if (LEditField* title = Field(&window, kTitleField))
                title->SetText(UTF8ToUTF16(std::string(reinterpret_cast<const char*>(name + 1), name[0])));
        },
        [&](LWindow&, const ChosenPlace& chosen) {
            // A title without an address makes a folder.
            if (HotlistEntry* group = GlobalHotlist::Add(chosen.folder, -1, nullptr, chosen.title, nullptr, true)) {
                if (!chosen.comment.empty()) GlobalHotlist::SetComment(group, chosen.comment);
                // The folder is marked before its bookmarks go in, and nothing is added when the
                // folder could not be made.
                GlobalHotlist::SetTabGroup(group, true);
                // Each framePage is moved out, so inTabs is used up by this loop; the function
                // owns the vector, so the caller sees nothing of it.
                for (TabBookmark& tab : inTabs)
                    GlobalHotlist::Add(group, -1, tab.url.c_str(), tab.title, std::move(tab.framePage), true);
            }
        });
}

void AddHotlistTabGroup(BrowserWindow& inWindow) {
    std::vector<TabBookmark> tabs;
    // Tabs are numbered from 1, so the count itself is a valid index.
    for (int i = 1; i <= inWindow.CountTabs(); ++i) {
        BrowserArea* tab = inWindow.GetTab(i);
        Document* page = tab != nullptr ? tab->GetDocument() : nullptr;
        const char* url = page != nullptr ? page->GetURL() : nullptr;
        // Tabs without a document or an address are left out. If none remains, the empty list
        // makes AddTabGroupWithDialog return at once without opening a window.
        if (url == nullptr || *url == 0) continue;
        tabs.push_back(TabBookmark{url, page->GetTitle(), nullptr});
    }
    (void)AddTabGroupWithDialog(std::move(tabs), nullptr);
}

// Keeps an index into inItems and the kind of the item on show. Moving with Next or Previous first
// stores the current item, then refills the same window, so the order store, step, show matters:
// stepping first would write the old texts into the new item.
MessageT EditBookmarkProperties(const std::vector<HotlistEntry*>& inItems, LCommander* inSuper) {
    if (inItems.empty()) return msg_Cancel;
    LWindow* window = WindowTools::Open(kBookmarkPropertiesDialogID, inSuper);
    if (!window) return msg_Cancel;
    size_t at = 0;
    SInt16 kind = ShowProperties(window, inItems, at);
    auto handler = WindowTools::StartDialog(window, inSuper);
    FocusOn(window, kind);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        // The box's pane ID doubles as its message. The click changes which schedule panes are on,
        // judged by the kind of the item now shown.
        if (message == kCheckBox) SetPaneStates(window, kind);
        // Checked again here besides the disabled buttons: with three items, Next at index 2 fails
        // since 3 is not less than 3, and the index never leaves the list.
        const bool next = message == msg_Next && at + 1 < inItems.size();
        const bool previous = message == msg_Previous && at > 0;
        // Jumps to the loop test, so OK and Cancel end the loop from here too.
        if (!next && !previous) continue;
        StoreProperties(window, inItems[at]);
        at = next ? at + 1 : at - 1;
        kind = ShowProperties(window, inItems, at);
        GlobalHotlist::RefreshWindow();
        if (kind != kKindSeparator) FocusOn(window, kKindFolder);  // the title
    }
    if (message == msg_OK) {
        StoreProperties(window, inItems[at]);
        GlobalHotlist::RefreshWindow();
    }
    WindowTools::EndDialog(std::move(handler));
    return message;
}

// One set of panes serves all the items: it starts from the first item's schedule, and OK
// overwrites the schedules of the others with it, whatever they held before.
MessageT EditBookmarkSchedule(const std::vector<HotlistEntry*>& inItems, LCommander* inSuper) {
    if (inItems.empty()) return msg_Cancel;
    LWindow* window = WindowTools::Open(kBookmarkScheduleDialogID, inSuper);
    if (!window) return msg_Cancel;
    ShowSchedule(window, inItems.front());
    // Turns the check box into a kind, so the schedule panes follow it. It needs ShowSchedule to
    // have set the box, and is run again on each click.
    const auto states = [window] {
        const LControl* check = Control(window, kCheckBox);
        SetPaneStates(window, check && check->GetValue() != 0 ? kKindChecked : kKindUnchecked);
    };
    states();
    auto handler = WindowTools::StartDialog(window, inSuper);
    if (LEditField* interval = Field(window, kIntervalField)) {
        LCommander::SwitchTarget(interval);
        interval->SelectAll();
    }
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        if (message == kCheckBox) states();
    }
    if (message == msg_OK) {
        // The schedule only: addresses, titles and the other texts stay as they are.
        for (HotlistEntry* item : inItems) StoreSchedule(window, item, true);
        GlobalHotlist::RefreshWindow();
    }
    WindowTools::EndDialog(std::move(handler));
    return message;
}

namespace {

// Pane IDs count within one window only: 3 is a check box in this dialog, and the pop-up in the
// import dialog.
constexpr PaneIDT kCheckRemote = 3, kCheckLocal = 4, kCheckOpenWindow = 6, kCheckSound = 7, kSoundPopup = 8,
                  kFirstNotifyRadio = 9, kImportPopup = 3;
constexpr ResIDT kSoundMenuID = -142;

// The pop-up's items for the time of a dialog: Release takes them out again before the
// dialog closes, whichever way it ended.
class StPopupItems {
public:
    // Holds a plain pointer to a pop-up of the window and accepts null, in which case the other
    // methods do nothing. No destructor cleans up, so the user of the class calls Release while
    // the window still exists.
    explicit StPopupItems(LStdPopupMenu* inPopup) : mPopup(inPopup) {}
    // A copy would carry its own count and take the same items out twice.
    StPopupItems(const StPopupItems&) = delete;
    StPopupItems& operator=(const StPopupItems&) = delete;
    void Release() {
        if (!mPopup) return;
        // Takes items from the end, as many as were added, so those the menu had before stay. With
        // 2 old and 3 added items, it removes numbers 5, 4 and 3.
        for (; mAdded > 0; --mAdded) mPopup->GetMacMenu()->RemoveItem(mPopup->GetMacMenu()->CountItems());
        mPopup->MenuChanged();
        // Makes a second Release, or a late Add, do nothing.
        mPopup = nullptr;
    }
    void Add(const std::string& inText) {
        if (!mPopup) return;
        SMenuItem item;
        item.text = inText;
        mPopup->GetMacMenu()->InsertItem(item, mPopup->GetMacMenu()->CountItems());
        ++mAdded;
    }
    // Called once after a batch of Add calls, so the pop-up is told of the change a single time.
    void Done() {
        if (mPopup) mPopup->MenuChanged();
    }

private:
    LStdPopupMenu* mPopup;
    SInt16 mAdded = 0;
};

// The sound names of the resource file, given to an empty pop-up.
void AddSoundNames(StPopupItems& ioItems, const LStdPopupMenu* inPopup) {
    // A pop-up that already has items is left as it is; nothing is counted as added, and Release
    // then removes nothing.
    if (!inPopup || inPopup->GetMacMenu()->CountItems() > 0) return;
    try {
        const LMenu sounds(kSoundMenuID);
        for (SInt16 i = 1; i <= sounds.CountItems(); ++i) ioItems.Add(sounds.GetItem(i)->text);
    } catch (...) {
        // Without the menu the pop-up stays empty and no sound name is stored.
    }
}

// Empty text stands for no pop-up or no such item. Callers take it as "no sound chosen" and
// neither play nor store it.
std::string PopupText(const LStdPopupMenu* inPopup) {
    if (!inPopup) return {};
    const SMenuItem* item = inPopup->GetMacMenu()->GetItem(SInt16(inPopup->GetValue()));
    return item ? item->text : std::string();
}

}  // namespace

MessageT EditBookmarkCheckSettings(LCommander* inSuper) {
    LWindow* window = WindowTools::Open(kBookmarkCheckDialogID, inSuper);
    if (!window) return msg_Cancel;
    WindowTools::SetValue(window, kCheckRemote, Preferences::sHotlistRemote != 0);
    WindowTools::SetValue(window, kCheckLocal, Preferences::sHotlistLocal != 0);
    WindowTools::SetValue(window, kCheckOpenWindow, Preferences::sHotlistOpenWind != 0);
    WindowTools::SetValue(window, kCheckSound, Preferences::sHotlistSound != 0);
    // The stored choice is capped at 2, the last of the three buttons, so a larger number in the
    // settings still selects one.
    WindowTools::SetRadioGroup(window, kFirstNotifyRadio, 3, std::min<SInt32>(Preferences::sHotlistNotify, 2));
    auto* popup = dynamic_cast<LStdPopupMenu*>(window->FindPaneByID(kSoundPopup));
    StPopupItems sounds(popup);
    AddSoundNames(sounds, popup);
    sounds.Done();
    if (popup && Preferences::sHotlistSoundPopup) {
        const LMenu& menu = *popup->GetMacMenu();
        // The sound is kept by name, not by position, so it is found again if the menu's order
        // changes. A name no longer in the menu leaves the pop-up's value alone.
        for (SInt16 i = 1; i <= menu.CountItems(); ++i)
            if (menu.GetItem(i)->text == Preferences::sHotlistSoundPopup) popup->SetValue(i);
    }
    auto handler = WindowTools::StartDialog(window, inSuper);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        // Choosing a sound plays it at once as a sample, whether or not the sound box is on.
        if (message == kSoundPopup) {
            const std::string name = PopupText(popup);
            if (!name.empty()) PlaySound(name.c_str());
        }
    }
    if (message == msg_OK) {
        Preferences::sHotlistRemote = WindowTools::GetValue(window, kCheckRemote) != 0;
        Preferences::sHotlistLocal = WindowTools::GetValue(window, kCheckLocal) != 0;
        Preferences::sHotlistOpenWind = WindowTools::GetValue(window, kCheckOpenWindow) != 0;
        Preferences::sHotlistSound = WindowTools::GetValue(window, kCheckSound) != 0;
        Preferences::sHotlistNotify =
            UInt8(std::max<SInt32>(0, WindowTools::GetRadioGroup(window, kFirstNotifyRadio, 3)));
        const std::string name = PopupText(popup);
        if (!name.empty()) {
            // The setting owns a malloc'd string: the old one is freed and a strdup copy takes its
            // place. Without a chosen name the earlier one is kept.
            std::free(Preferences::sHotlistSoundPopup);
            Preferences::sHotlistSoundPopup = strdup(name.c_str());
        }
        (void)Preferences::Save();
    }
    // Must come before EndDialog, as it still works on the pop-up inside the window.
    sounds.Release();
    WindowTools::EndDialog(std::move(handler));
    return message;
}

MessageT ChooseBookmarkImport(const std::vector<GlobalHotlist::ImportSource>& inSources, size_t& outChosen) {
    // Set first, so that the caller has a defined index on every way out, cancelled ones included.
    outChosen = 0;
    if (inSources.empty()) return msg_Cancel;
    LWindow* window = WindowTools::Open(kBookmarkImportDialogID, nullptr);
    if (!window) return msg_Cancel;
    auto* popup = dynamic_cast<LStdPopupMenu*>(window->FindPaneByID(kImportPopup));
    StPopupItems names(popup);
    for (const GlobalHotlist::ImportSource& source : inSources) names.Add(source.name);
    names.Done();
    if (popup) popup->SetValue(1);
    auto handler = WindowTools::StartDialog(window, nullptr);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) message = WindowTools::DoDialog(*handler);
    if (message == msg_OK) {
        // Menu items count from 1, sources from 0, so item 2 gives index 1. The limits on both
        // sides keep the index in the list: with three sources, item 0 gives 0 and item 5 gives 2.
        const SInt32 item = popup ? std::max<SInt32>(popup->GetValue(), 1) : 1;
        outChosen = std::min(size_t(item - 1), inSources.size() - 1);
    }
    names.Release();
    WindowTools::EndDialog(std::move(handler));
    return message;
}

// The index is 0 after a cancel as well, so the message decides between a real choice and -1.
SInt32 ChooseBookmarkImportSource(const std::vector<GlobalHotlist::ImportSource>& inSources) {
    size_t chosen = 0;
    return ChooseBookmarkImport(inSources, chosen) == msg_OK ? SInt32(chosen) : -1;
}
