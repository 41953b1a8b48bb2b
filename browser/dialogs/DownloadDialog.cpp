// The download properties dialog (view 141): one or several items of the download list,
// stepped through with next and previous, edited field by field and started from the dialog.
// Where an item's file goes is chosen on copies (the file, the folder) that storing the item
// writes back; source, address, login and destination cannot change under a running item.

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "browser/dialogs/Dialog.h"
#include "browser/window/WindowTools.h"
#include "foundation/FileTools.h"
#include "net/dlm/DLItem.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/views/LCaption.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LWindow.h"

namespace {

// Some of these IDs are reached by arithmetic. The source buttons are 5 to 8, the embed boxes 13
// to 16, and 17 to 28 hold six filter pairs, a check box followed by its text: 17 and 18, 19 and
// 20, and so on.
enum : PaneIDT {
    kDLPaneURL = 3,
    kDLPaneUser = 4,
    kDLPaneFirstSource = 5,
    kDLPaneLastSource = 8,
    kDLPaneDepth = 9,
    kDLPaneMaxFiles = 10,
    kDLPaneMaxSize = 12,
    kDLPaneFirstEmbed = 13,
    kDLPaneFirstFilter = 17,
    kDLPaneNext = 29,
    kDLPanePrevious = 30,
    kDLPaneStartAll = 31,
    kDLPanePassword = 32,
    kDLPaneDestination = 33,
    kDLPanePath = 34,
    kDLPaneChoose = 35,
    kDLPaneDesktop = 36,
    kDLPaneOpen = 37,
    kDLPaneRemove = 38,
    kDLPaneOK = 1,
};
// The numbers equal the pane IDs above, and the default case of the dialog loop likewise compares
// messages with source pane IDs. Renumbering a pane therefore means changing both lists.
constexpr MessageT msg_DLDestination = 33, msg_DLChoose = 35, msg_DLDesktop = 36, msg_DLNext = 29, msg_DLPrevious = 30,
                   msg_DLStartAll = 31;

// The working copies of the shown item's file and folder.
struct DLDialogCopies {
    FSSpec file;
    FSSpec folder;
};

// Gives null when the pane is missing or of another class, so callers test the result before using
// it.
LEditField* DLField(LWindow* inWindow, PaneIDT inID) { return dynamic_cast<LEditField*>(inWindow->FindPaneByID(inID)); }

LControl* DLControl(LWindow* inWindow, PaneIDT inID) { return dynamic_cast<LControl*>(inWindow->FindPaneByID(inID)); }

// A missing field reads as empty text, which SaveDLProperties cannot tell from a field the user
// emptied.
std::string DLText(LWindow* inWindow, PaneIDT inID) {
    LEditField* field = DLField(inWindow, inID);
    return field != nullptr ? UTF16ToUTF8(field->GetText()) : std::string();
}

// Tries an edit field first and a caption second, so callers need not know which kind of pane
// shows the text.
void SetDLText(LWindow* inWindow, PaneIDT inID, const std::string& inText) {
    if (LEditField* field = DLField(inWindow, inID))
        field->SetText(UTF8ToUTF16(inText));
    else if (auto* caption = dynamic_cast<LCaption*>(inWindow->FindPaneByID(inID)))
        caption->SetDescriptor(inText);
}

// A missing control counts as 0, the same as a box or button that is off.
SInt32 DLValue(LWindow* inWindow, PaneIDT inID) {
    const LControl* control = DLControl(inWindow, inID);
    return control != nullptr ? control->GetValue() : 0;
}

void SetDLValue(LWindow* inWindow, PaneIDT inID, SInt32 inValue) {
    if (LControl* control = DLControl(inWindow, inID)) control->SetValue(inValue);
}

void EnableDL(LWindow* inWindow, std::initializer_list<PaneIDT> inIDs, bool inEnable) {
    for (PaneIDT id : inIDs)
        if (LPane* pane = inWindow->FindPaneByID(id)) {
            if (inEnable)
                pane->Enable();
            else
                pane->Disable();
        }
}

// Turns the source button that is on into a number from 0 to 3: pane 5 gives 0, pane 7 gives 2.
// With none on the result is 0, as for the first button.
SInt32 DLSourcePosition(LWindow* inWindow) {
    for (PaneIDT id = kDLPaneFirstSource; id <= kDLPaneLastSource; ++id)
        if (DLValue(inWindow, id) != 0) return SInt32(id - kDLPaneFirstSource);
    return 0;
}

// Popup item 3 names a single file, so its path is shown; the other items show the folder. The
// popup has to be set before this is called.
void ShowDLPath(LWindow* inWindow, const DLDialogCopies& inCopies) {
    const FSSpec& shown = DLValue(inWindow, kDLPaneDestination) == 3 ? inCopies.file : inCopies.folder;
    SetDLText(inWindow, kDLPanePath, shown.GetPath());
}

// The enabling rules.
void DisableDLProperties(LWindow* inWindow) {
    // Depth and the filters apply to source positions 1 to 3, while the open box is for position 0
    // alone.
    const bool site = DLSourcePosition(inWindow) != 0;
    EnableDL(inWindow, {kDLPaneDepth}, site);
    for (PaneIDT id = kDLPaneFirstFilter; id <= 28; ++id) EnableDL(inWindow, {id}, site);
    EnableDL(inWindow, {kDLPaneOpen}, !site);
    const LPane* popup = inWindow->FindPaneByID(kDLPaneDestination);
    const SInt32 item = DLValue(inWindow, kDLPaneDestination);
    // The popup's own enabled state carries the running test into this function: InitDLProperties
    // disables the popup for a running item, and the path and choose panes then stay disabled too.
    const bool popupEnabled = popup != nullptr && popup->IsEnabled();
    EnableDL(inWindow, {kDLPanePath, kDLPaneChoose}, popupEnabled && (item == 2 || item == 3));
    EnableDL(inWindow, {kDLPaneDesktop}, item != 1);
}

// Loads the item at inAt into the panes and the copies. inAt must be below inRows.size(), as it is
// used as an index unchecked. It runs again after each step to another item, so whatever differs
// between items has to be set here.
void InitDLProperties(LWindow* inWindow, const std::vector<SInt16>& inRows, size_t inAt, DLDialogCopies& ioCopies) {
    const bool several = inRows.size() > 1;
    for (PaneIDT id : {kDLPaneNext, kDLPanePrevious})
        if (LPane* pane = inWindow->FindPaneByID(id)) {
            if (several)
                pane->Show();
            else
                pane->Hide();
        }
    // With three rows, position 0 enables next only, position 1 both, and position 2 previous
    // only.
    EnableDL(inWindow, {kDLPaneNext}, inAt + 1 < inRows.size());
    EnableDL(inWindow, {kDLPanePrevious}, inAt > 0);
    DLItem* item = GlobalDownloadManager::GetItem(inRows[inAt]);
    if (item == nullptr) {
        DisableDLProperties(inWindow);
        return;
    }
    const bool running = GlobalDownloadManager::IsBusy(item);
    EnableDL(inWindow, {kDLPaneStartAll}, !running);
    // Popup items count from 1 and stored destinations from 0, so destination 2 is shown as item 3
    // and SaveDLProperties takes the 1 off again. A value above kDLDestArchive is shown as item 2.
    SetDLValue(inWindow, kDLPaneDestination, item->destination <= kDLDestArchive ? item->destination + 1 : 2);
    // The copies are filled after the popup is set and before the path is drawn, because
    // ShowDLPath reads both.
    ioCopies.file = item->target;
    ioCopies.folder = item->folder;
    ShowDLPath(inWindow, ioCopies);
    SetDLValue(inWindow, kDLPaneRemove, item->removeWhenDone ? 1 : 0);
    SetDLValue(inWindow, kDLPaneOpen, item->postProcess != 0 ? 1 : 0);
    // A login written into the address fills empty login fields and leaves the address.
    CURL url(item->url.c_str());
    // The login goes into the item itself at this point, so the user and password fields filled
    // below show it.
    if (const char* user = url.GetUserName(); user != nullptr && *user != 0 && item->user.empty()) item->user = user;
    if (const char* password = url.GetPassword(); password != nullptr && *password != 0 && item->password.empty())
        item->password = password;
    SetDLText(inWindow, kDLPaneURL, CURL::WithoutCredentials(item->url));
    SetDLText(inWindow, kDLPaneUser, item->user);
    SetDLText(inWindow, kDLPanePassword, item->password);
    // The source is held to 0 to 3 before it picks a pane: 2 switches on pane 7, and a stray 9
    // ends at pane 8.
    SetDLValue(inWindow, PaneIDT(kDLPaneFirstSource + std::min<int>(std::max<int>(item->source, 0), 3)), 1);
    // A negative depth is shown as 4, the number SaveDLProperties also stores for an empty field.
    SetDLText(inWindow, kDLPaneDepth, std::to_string(item->depth < 0 ? 4 : item->depth));
    // Limits below 1 appear as an empty field, and an empty field is stored as -1, so a limit that
    // was not set survives a round trip.
    SetDLText(inWindow, kDLPaneMaxFiles, item->maxFiles < 1 ? std::string() : std::to_string(item->maxFiles));
    SetDLText(inWindow, kDLPaneMaxSize, item->maxSizeKB < 1 ? std::string() : std::to_string(item->maxSizeKB));
    EnableDL(inWindow,
             {kDLPaneDestination, kDLPaneURL, kDLPanePassword, kDLPanePath, kDLPaneUser, kDLPaneChoose, kDLPaneDesktop,
              5, 6, 7, 8},
             !running);
    // Bit n belongs to pane 13 + n: flags of 5 switch on panes 13 and 15.
    for (int n = 0; n < 4; ++n) SetDLValue(inWindow, PaneIDT(kDLPaneFirstEmbed + n), (item->embedFlags >> n) & 1);
    for (int n = 0; n < 6; ++n) {
        // Filter n uses pane 17 + 2n for its box and the next one for its text, so n = 2 means
        // panes 21 and 22.
        SetDLValue(inWindow, PaneIDT(kDLPaneFirstFilter + 2 * n), (item->filterFlags >> n) & 1);
        SetDLText(inWindow, PaneIDT(kDLPaneFirstFilter + 2 * n + 1), item->filters[size_t(n)]);
    }
    // Has to follow the source, popup and enabling steps above, since the rules are worked out
    // from the state of those panes.
    DisableDLProperties(inWindow);
    if (LEditField* field = DLField(inWindow, kDLPaneURL)) {
        LCommander::SwitchTarget(field);
        field->SelectAll();
    }
}

// Only an empty field yields inEmpty. Text without a leading number gives 0 through strtol, and
// "12abc" gives 12.
long DLNumber(LWindow* inWindow, PaneIDT inID, long inEmpty) {
    const std::string text = DLText(inWindow, inID);
    if (text.empty()) return inEmpty;
    return std::strtol(text.c_str(), nullptr, 10);
}

// Writes the panes and copies back to the item at inAt. It must run while the window still shows
// that item, before the position moves on.
void SaveDLProperties(LWindow* inWindow, const std::vector<SInt16>& inRows, size_t inAt,
                      const DLDialogCopies& inCopies) {
    DLItem* item = GlobalDownloadManager::GetItem(inRows[inAt]);
    if (item == nullptr) return;
    // Asked once, so that the three guarded blocks below treat the item the same way.
    const bool running = GlobalDownloadManager::IsBusy(item);
    if (!running) {
        // An empty or unchanged file is not passed on, so the item's target is set only when
        // another one was picked.
        if (!inCopies.file.IsEmpty() && inCopies.file != item->target)
            GlobalDownloadManager::SetFileSpec(item, inCopies.file);
        GlobalDownloadManager::SetDownloadFolder(item, inCopies.folder);
        const std::string url = DLText(inWindow, kDLPaneURL);
        // Emptying the address field leaves the item's address as it was.
        if (!url.empty() && url != item->url) GlobalDownloadManager::SetURL(item, url.c_str(), nullptr);
    }
    item->postProcess = DLValue(inWindow, kDLPaneOpen) != 0 ? 1 : 0;
    item->removeWhenDone = DLValue(inWindow, kDLPaneRemove) != 0 ? 1 : 0;
    if (!running) {
        item->user = DLText(inWindow, kDLPaneUser);
        item->password = DLText(inWindow, kDLPanePassword);
    }
    // Cleared first because the loop only adds bits. Boxes 17 and 21 switched on give 1 + 4 = 5.
    item->filterFlags = 0;
    for (int n = 0; n < 6; ++n) {
        if (DLValue(inWindow, PaneIDT(kDLPaneFirstFilter + 2 * n)) != 0) item->filterFlags |= UInt16(1u << n);
        item->filters[size_t(n)] = DLText(inWindow, PaneIDT(kDLPaneFirstFilter + 2 * n + 1));
    }
    if (!running) {
        GlobalDownloadManager::SetSource(item, SInt8(DLSourcePosition(inWindow)));
        // The lower bound of 1 covers a popup that is missing and reads as 0; without it the
        // stored destination would be -1.
        GlobalDownloadManager::SetDest(item, SInt8(std::max<SInt32>(DLValue(inWindow, kDLPaneDestination), 1) - 1));
    }
    item->depth = SInt16(DLNumber(inWindow, kDLPaneDepth, 4));
    const long files = DLNumber(inWindow, kDLPaneMaxFiles, 0);
    // An empty field or 0 becomes -1, and 40000 is cut to 32767, the largest value the 16-bit
    // field holds.
    item->maxFiles = SInt16(files == 0 ? -1 : std::min<long>(files, 0x7FFF));
    const long size = DLNumber(inWindow, kDLPaneMaxSize, 0);
    item->maxSizeKB = SInt32(size == 0 ? -1 : size);
    item->embedFlags = 0;
    for (int n = 0; n < 4; ++n)
        if (DLValue(inWindow, PaneIDT(kDLPaneFirstEmbed + n)) != 0) item->embedFlags |= UInt16(1u << n);
    GlobalDownloadManager::MarkDirty();
}

}  // namespace

// Returns msg_OK after OK or start all, and msg_Cancel otherwise, including for an empty list or a
// window that does not open. Stepping stores the item being left, so Cancel drops only the edits
// made since the last step.
MessageT Dialog::DLProperties(const std::vector<SInt16>& inRows, LCommander* inSuper) {
    if (inRows.empty()) return msg_Cancel;
    LWindow* window = WindowTools::Open(kDLPropertiesDialog, inSuper);
    if (window == nullptr) return msg_Cancel;
    SetupTabControl(*window);
    DLDialogCopies copies;
    size_t at = 0;
    InitDLProperties(window, inRows, at, copies);
    auto handler = WindowTools::StartDialog(window, inSuper);
    DisableDLProperties(window);
    MessageT message = msg_Nothing;
    while (true) {
        message = WindowTools::DoDialog(*handler);
        if (message == msg_Cancel) break;
        if (message == msg_OK) {
            SaveDLProperties(window, inRows, at, copies);
            GlobalDownloadManager::RefreshWindow();
            break;
        }
        switch (message) {
            case msg_DLDestination:
                ShowDLPath(window, copies);
                DisableDLProperties(window);
                break;
            case msg_DLDesktop: {
                const char* home = std::getenv("HOME");
                // The path is built even without HOME, but the test below then keeps it from being
                // used.
                FSSpec desktop(std::string(home != nullptr ? home : "") + "/Desktop");
                if (home != nullptr && FSpIsFolder(desktop)) {
                    copies.folder = desktop;
                    ShowDLPath(window, copies);
                }
                break;
            }
            case msg_DLChoose:
                if (DLValue(window, kDLPaneDestination) == 3) {
                    Str255 url, name;
                    // A Str255 holds at most 255 bytes of text, hence the cut. The address serves
                    // only to suggest a file name.
                    SetPString(url, DLText(window, kDLPaneURL).substr(0, 255));
                    GetFileName(url, name, true);
                    FSSpec file;
                    if (PutFile(nullptr, name, &file, false)) {
                        copies.file = file;
                        ShowDLPath(window, copies);
                    }
                } else {
                    FSSpec folder;
                    if (GetDirectory(&folder, 0)) {
                        copies.folder = folder;
                        ShowDLPath(window, copies);
                    }
                }
                break;
            case msg_DLNext:
            case msg_DLPrevious:
                // Saving comes before the position changes: it writes to inRows[at], and
                // InitDLProperties then replaces the panes and copies with the next item's.
                SaveDLProperties(window, inRows, at, copies);
                if (message == msg_DLNext && at + 1 < inRows.size())
                    ++at;
                else if (message == msg_DLPrevious && at > 0)
                    --at;
                InitDLProperties(window, inRows, at, copies);
                break;
            case msg_DLStartAll:
                // Only the item shown needs storing, as the others were stored when the user
                // stepped away from them. All rows are then started, whether or not they were
                // visited.
                SaveDLProperties(window, inRows, at, copies);
                for (SInt16 row : inRows) GlobalDownloadManager::Start(row, true);
                GlobalDownloadManager::RefreshWindow();
                // A break here leaves only the switch, so the message is turned into msg_OK for
                // the test after it to end the loop.
                message = msg_OK;
                break;
            default:
                // A radio button switched on tells so last, after its own message.
                if ((message >= kDLPaneFirstSource && message <= kDLPaneLastSource) || message == msg_ControlClicked)
                    DisableDLProperties(window);
                break;
        }
        if (message == msg_OK) break;
    }
    // The panes are read by SaveDLProperties, so the dialog is ended only after the loop, on each
    // way out of it.
    WindowTools::EndDialog(std::move(handler));
    return message;
}
