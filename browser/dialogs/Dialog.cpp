/*
 * Runs modal alerts by id, at once or from a queue, and tells the user through the desktop when
 * one waits or a download is done. AddAlert puts an id in the queue and starts the idler;
 * Dialog::SpendTime then shows the oldest through Do and stops idling when the queue is empty. Do
 * swaps ids in kiosk mode before WindowTools runs the dialog. The queue and its guard flag are
 * static, so they are shared whether or not a Dialog instance exists.
 */
#include "browser/dialogs/Dialog.h"

#include <cstdint>
#include <string>

#include "browser/toolbars/CTabButton.h"
#include "browser/window/WindowTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/framework/LThread.h"
#include "platform/services/DesktopNotifications.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/URegistrar.h"

Dialog* Dialog::sDialog = nullptr;
List Dialog::sAlerts;
// Set while a queued alert is on screen. Its modal loop can call SpendTime again, and without this
// flag the same entry would be shown a second time inside itself.
bool Dialog::sAlertShown = false;

namespace {

constexpr SInt16 kDeleteConfirmationAlert = 134;

// The alert shown in place of another while kiosk mode is on; 0: none is shown.
SInt16 KioskVariant(SInt16 inResID) {
    switch (inResID) {
        case 143: return 183;
        case 146: return 188;
        case 169: return 187;
        case 174: return 186;
        case 175: return 0;
        case 184: return 185;
        case 207: return 208;
        default: return inResID;
    }
}

// Queue entries are the ids themselves, not pointers to them.
void* EntryOf(SInt16 inResID) { return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<UInt16>(inResID))); }

// Going through UInt16 in both directions keeps negative ids intact: -1 is stored as 0xFFFF and
// read back as -1.
SInt16 IdOf(void* inEntry) { return static_cast<SInt16>(static_cast<UInt16>(reinterpret_cast<uintptr_t>(inEntry))); }

}  // namespace

Dialog::Dialog() { sDialog = this; }

Dialog::~Dialog() {
    // Clears the pointer only if it still names this object, so a later instance stays registered.
    if (sDialog == this) sDialog = nullptr;
}

MessageT Dialog::Do(SInt16 inResID) {
    if (GetOnlineToolsHost().IsKioskMode()) {
        inResID = KioskVariant(inResID);
        // Callers get the answer Cancel for an alert that kiosk mode suppresses, just as if the
        // user had dismissed it.
        if (inResID == 0) return msg_Cancel;
    } else if (inResID == 174 || inResID == 184 || inResID == 207) {
        Notify::AttentionWhenSuspended();
    }
    return WindowTools::DoDialog(inResID, nullptr);
}

void Dialog::AddAlert(SInt16 inResID) {
    void* entry = EntryOf(inResID);
    // An alert on screen is still in the queue, so adding its id again during that time has no
    // effect.
    if (sAlerts.Contains(entry)) return;
    // Id 0 would read back as an empty slot; it is never shown anyway.
    if (inResID == 0) return;
    if (!sAlerts.Add(entry)) return;
    // SpendTime stops the idler when the queue runs empty, so an addition has to start it again.
    if (sDialog) sDialog->StartIdling();
}

void Dialog::SpendTime(const EventRecord&) {
    if (sAlertShown || sAlerts.Count() == 0) return;
    sAlertShown = true;
    const SInt16 id = IdOf(sAlerts.Get(1));
    if (id != 0) Do(id);
    // The entry is removed only after Do returns. Alerts added meanwhile go behind it, so the
    // first slot still holds the one just shown.
    sAlerts.Remove(UInt16(1));
    sAlertShown = false;
    if (sAlerts.Count() == 0) StopIdling();
}

MessageT Dialog::Delete(LCommander* inSuper, bool inAsk) {
    const UInt8 setting = Preferences::sDelete;
    // Setting 0 deletes without asking and 1 asks only when the caller wants it; other values
    // bring up the confirmation every time.
    if (setting == 0 || (setting == 1 && !inAsk)) return msg_OK;
    return WindowTools::DoDialog(kDeleteConfirmationAlert, inSuper);
}

LPane* CDialogBox::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    Rect bounds{};
    UInt32 attributes = 0;
    URegistrar::WindowDataOf(inData, bounds, attributes);
    // The modal attribute is added whatever the resource says. Default and cancel buttons missing
    // from the resource are set to PaneIDT_Undefined.
    auto* dialog = new CDialogBox(bounds, inData.GetString("title"), attributes | windAttr_Modal, inCommander);
    dialog->SetPaneID(inData.GetInt("id", PaneIDT_Unspecified));
    dialog->SetDefaultButton(inData.GetInt("default", PaneIDT_Undefined));
    dialog->SetCancelButton(inData.GetInt("cancel", PaneIDT_Undefined));
    return dialog;
}

void CDialogBox::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool&, UInt16&, Str255) {
    outEnabled = inCommand == cmd_About;
}

void SetupTabControl(LView& inDialog) {
    for (LPane* pane : inDialog.GetSubPanes())
        if (auto* background = dynamic_cast<CTabBackground*>(pane)) background->SetupTabControl();
}

void CYieldPeriodical::SpendTime(const EventRecord&) { LThread::Yield(); }

namespace {

constexpr SInt16 kNotificationStrings = 171;

std::string NotificationText(SInt16 inIndex, const char* inFallback) {
    std::string text;
    // A missing string and an empty one both fall back to the built-in English text.
    if (!GetIndexedString(kNotificationStrings, inIndex, text) || text.empty()) text = inFallback;
    return text;
}

}  // namespace

void Notify::AttentionWhenSuspended() {
    LWindow* front = LWindow::GetFrontWindow();
    if (front && front->IsActive()) return;
    if (DesktopNotifications::Post("Tolm", NotificationText(2, "Tolm needs your attention."),
                                   NotificationText(3, "Please switch to the Tolm application.")))
        return;
    // Reached only when the desktop did not take the notification. There may be no front window at
    // all, and then 0 is passed.
    GetDisplay().RequestAttention(front ? front->GetDisplayWindow() : 0);
}

void Notify::DownloadFinished(const char* inURL) {
    if (inURL == nullptr || *inURL == 0) return;
    CURL url(inURL);
    const char* path = url.GetPath();
    std::string name = path != nullptr ? path : "";
    // The query and fragment go first because they may contain slashes: "/get?f=/a/b" must give
    // "get", not "b". A path of "/" leaves an empty name, and the host is used instead.
    if (const size_t cut = name.find_first_of("?#"); cut != std::string::npos) name.resize(cut);
    if (const size_t slash = name.find_last_of("/\\:"); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() && url.GetHost() != nullptr) name = url.GetHost();
    DesktopNotifications::Post("Tolm", NotificationText(1, "Download finished."), name);
}
