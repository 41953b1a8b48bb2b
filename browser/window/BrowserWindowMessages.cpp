/*
 * Routes each message the window receives to the first of three handlers that takes it, and leaves
 * the rest to the toolbars. A handler returns true for a message it knows, even when a null
 * parameter leaves it nothing to do. Page-state messages are first matched against the tab list,
 * and those from a tab that is not current go no further. A page's request to close its own tab is
 * queued in mClosing, and SpendTime carries it out on an idle pass, together with ended sheets and
 * confirmed closes of the window.
 */
#include "browser/window/BrowserWindow.h"

// What the browser window hears from its tabs, toolbars and fields, its idle time, and the
// registration of its classes.

#include <algorithm>
#include <cstring>

#include "browser/controls/CCicnButton.h"
#include "browser/diagnostics/ConsoleWindow.h"
#include "browser/diagnostics/JSDebuggerWindow.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/mail/CEmailWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/toolbars/FavIcon.h"
#include "browser/toolbars/LinkButtons.h"
#include "browser/toolbars/TabToolbar.h"
#include "browser/toolbars/WindowToolbars.h"
#include "browser/window/BrowserWindowParts.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/views/URegistrar.h"

using namespace browser_window;

namespace {

// The busy watch looks again after this many ticks.
constexpr UInt32 kBusyWatchTicks = 180;

// The parameter points to the modifier keys as a UInt16; a null one counts as Shift not held.
bool IsShift(const void* ioParam) { return ioParam && (*static_cast<const UInt16*>(ioParam) & shiftKey) != 0; }

}  // namespace

// --- Messages ---

void BrowserWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    // Stays null for messages outside the test below, so a handler case that reads area needs its
    // message inside that test.
    auto* area = static_cast<BrowserArea*>(nullptr);
    if ((inMessage >= msg_AreaBusyChanged && inMessage <= msg_AreaStdLinksChanged) ||
        inMessage == msg_AreaSiteIconChanged) {
        // The sender may come as the address of the tab's LBroadcaster base or of the tab itself,
        // and the two can differ, so both are compared. Only addresses are compared: a pointer
        // that matches no tab is never followed.
        for (BrowserArea* tab : mTabs.All())
            if (static_cast<void*>(static_cast<LBroadcaster*>(tab)) == ioParam || static_cast<void*>(tab) == ioParam)
                area = tab;
        if (!area) return;
        // Only the current tab's state reaches the window's bars; every tab has its icon in
        // the tab bar.
        if (area != mTabs.Get(mTabs.GetCurrentIndex())) {
            if (inMessage == msg_AreaSiteIconChanged)
                if (LPane* bar = FindPaneByID(kTabBar); bar && bar->IsVisible()) bar->Refresh();
            return;
        }
    }
    if (HearCommand(inMessage, ioParam) || HearPageState(inMessage, area) || HearTabsAndFields(inMessage, ioParam))
        return;
    if (mToolbars) mToolbars->ListenToMessage(inMessage, ioParam);  // the rest belong to the bars
}

// The bars' and keys' commands: opening, stopping, history steps, reloading, text size, sheets.
bool BrowserWindow::HearCommand(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_OpenURL: {
            auto* message = static_cast<OpenURLMessage*>(ioParam);
            // ShowAddress leaves the field alone while the user is typing in it. Clearing the flag
            // first lets the opened page's address replace the typed text.
            if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this))) field->SetDirtyFlag(false);
            if (message)
                Open(message->url, "", nullptr, message->newWin, message->asTab, message->inBack, this, nullptr);
            return true;
        }
        case msg_StatusText:
            if (ioParam) SetStatus(static_cast<const char*>(ioParam));
            return true;
        case msg_Stop: StopLoading(); return true;
        case msg_BackTitles:
        case msg_ForwardTitles:
            // The sender's own vector is filled in place, with -1 asking for the titles behind the
            // current page and 1 for those ahead.
            if (ioParam)
                GetHistory(*static_cast<std::vector<std::u16string>*>(ioParam), inMessage == msg_BackTitles ? -1 : 1);
            return true;
        case msg_GoBack:
        case msg_GoForward: {
            // Without a parameter the move is one step. A parameter of 3 becomes GoHistory(-3) for
            // msg_GoBack and GoHistory(3) for msg_GoForward.
            const int steps = ioParam ? int(*static_cast<const SInt32*>(ioParam)) : 1;
            GoHistory(inMessage == msg_GoBack ? -steps : steps);
            return true;
        }
        case msg_AreaHistoryChanged:
            // The bars follow at once; the menus ask again when they are next shown.
            LCommander::SetUpdateCommandStatus(true);
            if (mToolbars) mToolbars->SetButtonStatus(CommandState());
            return true;
        case msg_Reload: Reload(IsShift(ioParam)); return true;
        case msg_Home: OpenPage(Preferences::HomePage()); return true;
        case msg_SearchPage: OpenPage(Preferences::SearchPage()); return true;
        case msg_OpenFile: ObeyCommand(cmd_OpenFile); return true;
        case msg_FocusLocation: ObeyCommand(cmd_FocusLocation); return true;
        case msg_LargerText:
        case msg_SmallerText:
            if (BrowserArea* tab = GetCurrentTab()) {
                // Shift with either button returns to the standard size, so it is tested before
                // the direction.
                if (IsShift(ioParam))
                    tab->StandardTextSize();
                else if (inMessage == msg_LargerText)
                    tab->IncreaseTextSize();
                else
                    tab->DecreaseTextSize();
            }
            return true;
        case msg_GetDocumentInfo:
            if (auto* info = static_cast<DocumentInfo*>(ioParam)) {
                info->url = GetCurrentURL();
                info->title = GetCurrentTitle();
            }
            return true;
        case msg_WebSearchSheet: OpenSheetDialog(kSearchSheet, ""); return true;
        case msg_OpenLocationSheet: {
            LEditField* field = FindLocationField(*this);
            // The sheet starts with what is in the location field. With no visible field, or an
            // empty one, it gets the current address cut to its first 255 characters.
            std::string text = field ? field->GetDescriptor() : std::string();
            if (text.empty()) text = GetCurrentURL().substr(0, 255);
            OpenSheetDialog(kLocationSheet, text);
            return true;
        }
        default: return false;
    }
}

// The current tab's page changed: the window's title, lock, pop-up and feed buttons, address, icon, status.
bool BrowserWindow::HearPageState(MessageT inMessage, BrowserArea* area) {
    switch (inMessage) {
        case msg_AreaBusyChanged:
            SetBusy(area->IsBusy());
            SetTitle(GetCurrentTitle());
            return true;
        case msg_AreaTitleChanged: SetTitle(GetCurrentTitle()); return true;
        case msg_AreaSecureChanged: SetSecure(IsSecure()); return true;
        case msg_ShowCertificate: OpenCertificate(); return true;
        case msg_BlockedPopupMenu: OpenBlockedPopup(); return true;
        case msg_FeedMenu: OpenRSSFeed(); return true;
        case msg_AreaPopupsChanged: UpdatePopupBlockerStatus(); return true;
        case msg_AreaFeedsChanged: UpdateRSSFeedStatus(); return true;
        case msg_AreaStdLinksChanged: InitStdLinksToolbar(); return true;
        case msg_AreaAddressChanged:
            ShowAddress(*this, GetCurrentURL());
            UpdateFavIcon();
            return true;
        case msg_AreaSiteIconChanged: UpdateFavIcon(); return true;
        case msg_StartLocation:
            if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this)))
                field->Start(WindowTools::kCurrentModifiers);
            return true;
        case msg_StartSearch:
            if (SearchField* field = FindSearchField(*this)) field->Start(WindowTools::kCurrentModifiers);
            return true;
        case msg_RefreshLocation:
            if (auto* field = dynamic_cast<LocationField*>(FindLocationField(*this))) field->UpdateURL(true);
            return true;
        case msg_AreaStatusChanged: SetStatus(area->GetStatus()); return true;
        default: return false;
    }
}

// Tabs chosen, opened and closed, the fields' focus, the error button, printing, the page's source, sheets ended.
bool BrowserWindow::HearTabsAndFields(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case msg_SelectTab:
            if (ioParam) SetCurrentTab(int(*static_cast<const SInt32*>(ioParam)));
            return true;
        case msg_CloseTab:
            if (ioParam) CloseTabUnlessLastKiosk(int(*static_cast<const SInt32*>(ioParam)));
            return true;
        case msg_AreaClose: {
            // A page's window.close: the tab goes on the next pass, outside the page's message.
            auto* closing = static_cast<BrowserArea*>(ioParam);
            // The parameter is first taken as a BrowserArea address. If the tab list does not know
            // it, it may be the address of a tab's LBroadcaster base, so the list is searched
            // again in that form.
            if (GetIndex(closing) == 0) {
                for (BrowserArea* tab : mTabs.All())
                    if (static_cast<void*>(static_cast<LBroadcaster*>(tab)) == ioParam) closing = tab;
            }
            // Index 0 means the sender is no tab of this window. The kiosk refuses to close its
            // last tab here, before anything is queued.
            if (GetIndex(closing) == 0 || (mKiosk && mTabs.Count() < 2)) return true;
            mClosing.push_back(closing);
            // The queue is emptied only in SpendTime, so idling must be running or the tab would
            // stay open.
            StartIdling();
            return true;
        }
        case msg_NewTab:
            // CreateTab returns null when tabs are off and the window already has one; the focus
            // then stays where it was.
            if (CreateTab(-1, false)) SetTabFocus(false);
            return true;
        case msg_KioskHome:
            if (sKioskHome) sKioskHome();
            return true;
        case msg_FieldKey:
            // A key the window has handled is turned into a null event in the sender's own record,
            // so that it does not also act as a keystroke there.
            if (auto* event = static_cast<EventRecord*>(ioParam); event && KeyPress(*event)) event->what = nullEvent;
            return true;
        case msg_CloseCurrentTab: CloseTabUnlessLastKiosk(mTabs.GetCurrentIndex()); return true;
        case msg_LocationFocused:
        case msg_SearchFocused:
            // Typing goes to the field now: the page's selection is no longer what Copy takes.
            mFocusState = inMessage == msg_LocationFocused ? 1 : 2;
            if (BrowserArea* tab = GetCurrentTab(); tab != nullptr && tab->GetDocument() != nullptr)
                tab->GetDocument()->RemoveSelection(true);
            return true;
        case msg_FieldBlurred:
            // The state is reset only with fewer than two tabs; with more, the last value stays
            // until another focus message changes it.
            if (mTabs.Count() < 2) mFocusState = 0;
            return true;
        case msg_AreaFormFocus: mFocusState = 4; return true;
        case msg_AreaErrorStatusChanged:
            if (mToolbars) mToolbars->SetButtonStatus(CommandState());
            return true;
        case msg_ErrorButton:
            if (BrowserArea* tab = GetCurrentTab()) {
                // The level is read once and serves both branches: as an index into the three
                // sounds with Shift, or as the test for showing errors without it. Level 0 has a
                // sound but opens no error list.
                const SInt16 level = tab->GetErrorStatus(true);
                // With Shift the page's level is heard instead of seen.
                if (IsShift(ioParam)) {
                    const char* sounds[] = {"tolm-happy", "tolm-medium", "tolm-sad"};
                    // The range check keeps a level outside 0 to 2 from reading past the table;
                    // such a level is silent.
                    if (level >= 0 && level <= 2) PlaySound(sounds[level]);
                } else if (level != 0) {
                    tab->ShowErrors();
                }
            }
            return true;
        case msg_Print: ObeyCommand(cmd_PrintPage); return true;  // the toolbar's button prints as File > Print does
        case msg_ViewSource:
            if (BrowserArea* tab = GetCurrentTab(); tab && tab->GetDocument())
                (void)ShowDocumentSource(*tab->GetDocument(), 0, 0);
            return true;
        case SheetWindow::msg_Ended:
            if (ioParam) CloseSheetDialog(SInt16(*static_cast<const SInt32*>(ioParam)));
            return true;
        default: return false;
    }
}

// Runs the deferred work in a fixed order: the ended sheet, the confirmed close, the queued tabs,
// then the busy watch. Only the last line stops idling, so each early return leaves it running for
// another pass, unless the window has gone.
void BrowserWindow::SpendTime(const EventRecord& inMacEvent) {
    if (mSheet && mSheetClosed) {
        mSheetClosed = false;
        SheetWindow* sheet = mSheet;
        // The member is cleared before the delete, so nothing that runs during the sheet's
        // destruction can reach it through mSheet.
        mSheet = nullptr;
        delete sheet;
        LCommander::SetUpdateCommandStatus(true);
    }
    if (mCloseConfirmed) {
        mCloseConfirmed = false;
        LWindow::AttemptClose();  // may delete the window: nothing after this
        return;
    }
    if (!mClosing.empty()) {
        std::vector<BrowserArea*> closing;
        // DeleteTab erases from mClosing, which would invalidate a loop over that vector, so the
        // loop works on a swapped-out copy. Tabs queued meanwhile land in the emptied member and
        // wait for the next pass.
        closing.swap(mClosing);
        // With a single tab the window goes, unless it is the kiosk's.
        for (BrowserArea* tab : closing) {
            const int index = GetIndex(tab);
            // A tab queued twice, or closed some other way since, is no longer in the list and is
            // skipped without touching its memory.
            if (index == 0) continue;
            // The count is taken afresh for each tab. With two tabs, both queued, the first is
            // deleted and the second then finds a count of 1, so the window closes instead.
            if (mTabs.Count() < 2) {
                if (!mKiosk) DoClose();  // the window is gone
                return;
            }
            DeleteTab(index);
        }
    }
    // The value 1 is a mark that a watch is wanted, not a time. It is replaced by a real deadline:
    // an event at tick 1000 gives 1180.
    if (mBusyDeadline == 1) {
        mBusyDeadline = inMacEvent.when + kBusyWatchTicks;
        return;
    }
    // While loading goes on, each pass moves the deadline 180 ticks past the current event and
    // returns before StopIdling, which keeps the watch alive.
    if (mBusyDeadline > inMacEvent.when && IsBusy()) {
        mBusyDeadline = inMacEvent.when + kBusyWatchTicks;
        return;
    }
    // Reached with the deadline still ahead only when the window is no longer busy. The watch ends
    // with 0, and the busy display and title are brought up to date.
    if (mBusyDeadline > inMacEvent.when) {
        mBusyDeadline = 0;
        SetBusy(false);
        SetTitle(GetCurrentTitle());
    }
    // Work that arrived during this pass, such as a newly queued tab, keeps idling on.
    if (!mSheetClosed && mClosing.empty()) StopIdling();
}

void RegisterBrowserWindowClasses() {
    // Ties the class code to the function that builds a browser window. The registrations must be
    // done before anything is created by its code.
    URegistrar::RegisterClass("BrWn", &BrowserWindow::CreateFromData);
    RegisterIconButtonClasses();
    RegisterFavIconClass();
    RegisterTabBarClasses();
    RegisterToolbarClasses();
    RegisterConsoleWindowClasses();
    RegisterMailWindowClasses();
    RegisterDebuggerWindowClasses();
}
