// The preferences window's work on its panels: the settings tables' rows and buttons, the
// captions and controls that follow the settings, the default applications' pop-ups, what a
// panel does after it loads or a control changes, the panels' own commands, and the extra
// state that Undo and Defaults keep for a panel beyond its bound settings.

#include "prefs/window/PreferencesWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "browser/controls/SmallControls.h"
#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/search/INSearchList.h"
#include "browser/toolbars/CStatusPanel.h"
#include "browser/toolbars/CTabButton.h"
#include "browser/toolbars/PrefsToolbar.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/FSSpecList.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringList.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "media/objects/GlobalImageCache.h"
#include "net/store/GlobalCache.h"
#include "net/store/WWWAuth.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/files/FSSpec.h"
#include "platform/framework/LApplication.h"
#include "platform/services/FileChooser.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "platform/text/TextLayout.h"
#include "platform/text/UTF.h"
#include "platform/views/LWindow.h"
#include "platform/views/LControl.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/URegistrar.h"
#include "platform/views/LCaption.h"
#include "prefs/Kiosk.h"
#include "prefs/window/PreferencesPanes.h"
#include "prefs/window/PrefsTables.h"
#include "userdata/history/GlobalHistory.h"

using namespace prefs_window;

namespace {

// The default applications' pop-ups: the scheme(s) each stands for and the applications it
// offers, by creator code (kTolmCreator is this program).
struct AppsPopup {
    // The pane ID links an entry to its menu on panel 623. PanelCommand lists the same IDs as
    // cases, so a pop-up added here needs a case there too.
    PaneIDT popup;
    // The current application is looked up by this scheme alone; a new choice is set for this one
    // and secondScheme together. secondScheme is null where a pop-up stands for one scheme.
    const char* scheme;
    const char* secondScheme;
    // The order here is the order in the menu. Codes for which the system gives no name are left
    // out, so a position in this list is not an item number; sAppsItems holds that mapping.
    std::vector<UInt32> codes;
};
// The table is built at the first call and the same vector is returned each time, so callers may
// compare an iterator from one call with end() from another. StoreExtra and UndoExtra also pair
// entries with snapshot slots by their position here.
const std::vector<AppsPopup>& AppsPopups() {
    // The parameter is an array of exactly five characters, four plus the closing zero, so a code
    // of another length does not compile.
    constexpr auto C = [](const char(&inCode)[5]) { return FOUR_CHAR_CODE(inCode); };
    static const std::vector<AppsPopup> popups = {
        {8003,
         "http",
         "https",
         {kTolmCreator, C("CHIM"), C("OPRA"), C("MOZB"), C("MOSS"), C("MOZZ"), C("OWEB"), C("MSIE"), C("sfri")}},
        {8004, "mailto", nullptr, {C("Cmlt"), C("emal"), C("OPIM"), C("MOZZ"), C("CSOm")}},
        {8005, "nntp", "news", {C("nwSP"), C("OPIM"), C("THTH"), C("NNTP"), C("HLMN"), C("MOZZ")}},
        {8007, "feed", nullptr, {kTolmCreator, C("NFir"), C("sfri")}},
        {8006, "ftp", nullptr, {C("Woof"), C("TrAn"), C("Arch"), C("FTCh")}},
        {8008, "editor", nullptr, {C("R*ch"), C("ttxt")}},
        {8009, "htmleditor", nullptr, {C("R*ch")}},
    };
    return popups;
}
// The creator codes of each pop-up's application items, in item order.
std::map<PaneIDT, std::vector<UInt32>> sAppsItems;

constexpr PaneIDT kMouseWheelPopup = 1030;

// The script versions' field pairs on the identity panel.
constexpr PaneIDT kVersionFields[3][2] = {{27005, 27008}, {27006, 27009}, {27007, 27010}};

// These lists count from 1. A null entry is copied as an empty string, so the later entries keep
// their positions when RestoreList puts the copy back.
std::vector<std::string> CopyList(const StringList& inList) {
    std::vector<std::string> copy;
    for (UInt16 i = 1; i <= inList.Count(); ++i) copy.emplace_back(inList.Get(i) ? inList.Get(i) : "");
    return copy;
}

// The list is emptied first and then refilled in the copy's order. The copy owns its strings, so
// emptying the list does not touch them.
void RestoreList(StringList& ioList, const std::vector<std::string>& inCopy) {
    ioList.RemoveAll();
    for (const std::string& text : inCopy) ioList.Add(text.c_str());
}

// A snapshot keeps the path text of each file, from which RestorePaths builds the file references
// again.
std::vector<std::string> CopyPaths(const FSSpecList& inList) {
    std::vector<std::string> copy;
    for (UInt16 i = 1; i <= inList.Count(); ++i) copy.push_back(inList.Get(i)->GetPath());
    return copy;
}

void RestorePaths(FSSpecList& ioList, const std::vector<std::string>& inCopy) {
    ioList.RemoveAll();
    for (const std::string& path : inCopy) {
        FSSpec file(path);
        ioList.Add(&file);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tables

void PreferencesWindow::EndRowEdit() {
    // mEditing is cleared before the item is told to stop, so if stopping leads back into this
    // method, the second call finds nothing to do.
    if (!mEditing) return;
    LEditableOutlineItem* item = mEditing;
    mEditing = nullptr;
    item->StopInPlaceEdit();
}

void PreferencesWindow::UpdateTable(PaneIDT inTable) {
    // A table that is not in the window now, because another panel or tab shows, gives a null
    // pointer here and is skipped. Callers can therefore refresh tables without checking first.
    if (auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable))) table->UpdateAll();
}

// The entry must already be in the settings list: callers add it there and pass the list's new
// count as inRow. Rows count from 1, so a count of 0 is turned away. With inEdit the new row opens
// for typing at once.
void PreferencesWindow::AddTableRow(PaneIDT inTable, SInt32 inRow, bool inEdit) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable));
    if (!table || inRow < 1) return;
    table->AddRow(TableIndexT(inRow), true);
    if (!inEdit) return;
    // Drawing that is still pending is done before the edit starts in the new row.
    UpdatePort();
    if (auto* item = dynamic_cast<LEditableOutlineItem*>(table->FindItemForRow(TableIndexT(inRow)))) {
        // In the search table the editable text is in the second column, in the others in the
        // first.
        item->StartInPlaceEdit(
            STableCell{TableIndexT(inRow), inTable == kSearchTable ? TableIndexT(2) : TableIndexT(1)});
        // Remembered so that EndRowEdit can close the edit later.
        mEditing = item;
    }
}

// Removes the selected rows, or opens the delete sheet and leaves the removal to it. In the second
// case nothing has changed yet when this returns, so callers must not count on the rows being
// gone.
void PreferencesWindow::RemoveTableRows(PaneIDT inTable) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable));
    if (!table || !table->IsSelected()) return;
    // The delete setting is 0 for no question, 1 for a question when several rows are selected and
    // 2 for a question each time. With 1, a single selected row goes at once, while three selected
    // rows open the sheet.
    const bool ask = Preferences::sDelete == 2 || (Preferences::sDelete == 1 && table->ManySelected());
    if (ask) {
        OpenSheet(kDeleteSheet, inTable);
        return;
    }
    table->Remove(false);
    // The cache must not outlive the list it was made from; UndoExtra drops it too after it
    // restores the logins.
    if (inTable == kAuthTable) WWWAuthList::DeleteCache();
    // A removed style sheet changes how open pages look, so the program is told now and not when
    // the panel closes.
    if (inTable == kCSSTable) SettingsChanged();
    UpdateAllTableButtons();
}

// A missing or disabled table counts as having no selection, which turns the buttons off. inSecond
// may be 0 when there is one button.
void PreferencesWindow::ActivateTableButtons(PaneIDT inTable, PaneIDT inButton, PaneIDT inSecond) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTable));
    const bool selected = table && table->IsSelected() && table->IsEnabled();
    WindowTools::SetEnabled(this, inButton, selected);
    if (inSecond) WindowTools::SetEnabled(this, inSecond, selected);
}

// Tables without a remove button have 0 there and are skipped. The login controls come last,
// because they also depend on the keychain setting and that rule must win over the plain selection
// rule.
void PreferencesWindow::UpdateAllTableButtons() {
    for (const EditableTable& row : kEditableTables)
        if (row.removeButton) ActivateTableButtons(row.table, row.removeButton, 0);
    if (FindPaneByID(kAuthTable)) UpdateSecurityControls();
}

// ---------------------------------------------------------------------------------------
// What panels do beyond their settings

void PreferencesWindow::SetLabel(PaneIDT inPane, const std::string& inText) {
    // Captions take their text as a descriptor, other panes through WindowTools. A pane that is
    // not in the window is ignored.
    if (LPane* pane = FindPaneByID(inPane)) {
        if (auto* caption = dynamic_cast<LCaption*>(pane))
            caption->SetDescriptor(inText);
        else
            WindowTools::SetText(this, inPane, inText);
    }
}

void PreferencesWindow::ShowUsage() {
    // The cache size is shown in megabytes. Adding 768 KB before the division rounds up from a
    // remainder of 256 KB: 1224 KB gives 1992 / 1024 = 1, and 1324 KB gives 2092 / 1024 = 2.
    if (FindPaneByID(kCacheUsage))
        SetLabel(kCacheUsage, std::to_string((GlobalCache::BytesUsed() / 1024 + 768) / 1024));
    if (FindPaneByID(kImageUsage)) SetLabel(kImageUsage, std::to_string(GlobalImageCache::GetUsed() / 1024));
}

// Works out the factor from the resolution setting: 0 gives 1.0, 1 gives 4/3 (96 over 72) and 2
// gives the measured value over 72, so 100 dots per inch give about 1.39.
void PreferencesWindow::UpdateCorrection() {
    switch (Preferences::sCSSdpi) {
        case 1: Preferences::sDPICorrection = 4.0f / 3.0f; break;
        case 2:
            if (Preferences::sCSSdpiCustom > 0) {
                Preferences::sDPICorrection = float(Preferences::sCSSdpiCustom) / 72.0f;
                break;
            }
            // Without a measured value, choice 2 has nothing to divide, so the setting itself goes
            // back to 0. AfterChange sets the radio button afterwards and so shows this.
            Preferences::sCSSdpi = 0;
            [[fallthrough]];
        default: Preferences::sDPICorrection = 1.0f; break;
    }
}

void PreferencesWindow::UpdateShortcutCaptions() {
    // The first caption stands for all five: without it the captions are not in the window.
    if (!FindPaneByID(18030)) return;
    // a and b say which of two shortcut groups opens windows. With tabs off both are true; with
    // tabs on exactly one of them is true when sTabsInsteadWindows is 0 or 1.
    const bool a = Preferences::sUseTabs == 0 || Preferences::sTabsInsteadWindows == 0;
    const bool b = Preferences::sUseTabs == 0 || Preferences::sTabsInsteadWindows == 1;
    const bool background = Preferences::sOpenTabsInBG != 0;
    // These are positions in string list 311, one for each caption from pane 18030 on. With tabs
    // on, sTabsInsteadWindows 1 and background opening on, a is false and b true, which gives 1,
    // 5, 2, 3, 4. With tabs off it is 1, 2, 2, 4, 4. The background setting swaps strings 3 and 5.
    const SInt16 items[5] = {1,
                             SInt16(a            ? 2
                                    : background ? 5
                                                 : 3),
                             SInt16(b            ? 2
                                    : background ? 5
                                                 : 3),
                             SInt16(a            ? 4
                                    : background ? 3
                                                 : 5),
                             SInt16(b            ? 4
                                    : background ? 3
                                                 : 5)};
    for (int i = 0; i < 5; ++i) {
        Str255 text = {0};
        // The result is a Pascal string, its length in byte 0 and its text from byte 1, and is
        // converted on the next line.
        GetIndString(text, 311, items[i]);
        SetLabel(PaneIDT(18030 + i), std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    }
}

// The keychain and the program's own login list exclude each other: with the keychain on, the
// keyring button is enabled and the list with its add button and note is disabled.
void PreferencesWindow::UpdateSecurityControls() {
    const bool keychain = Preferences::sUseKeychainManager != 0;
    WindowTools::SetEnabled(this, kKeyring, keychain);
    for (PaneIDT id : {kAuthTable, kAddAuth, kAuthNote}) WindowTools::SetEnabled(this, id, !keychain);
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(kAuthTable));
    // The keychain is checked here as well, because a disabled table may still have a selection
    // and its buttons must stay off.
    const bool selected = !keychain && table && table->IsSelected();
    WindowTools::SetEnabled(this, kShowAuth, selected);
    WindowTools::SetEnabled(this, kRemoveAuth, selected);
}

// An item's position in these menus is taken as the number of connections it stands for. With 4
// connections the first pop-up allows items 1 to 5 and the download pop-up 1 to 4. AfterChange
// holds the stored values to the same limits, so the two places must agree.
void PreferencesWindow::UpdateConnectionLimits() {
    const SInt32 connections = Preferences::sNumConnection;
    for (const auto& [popupID, limit] :
         {std::pair{kResConnections, connections + 1}, std::pair{kDLMConnections, connections}}) {
        auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(popupID));
        if (!popup || !popup->GetMacMenu()) continue;
        for (SInt16 item = 1; item <= popup->GetMacMenu()->CountItems(); ++item)
            popup->GetMacMenu()->GetItem(item)->enabled = item <= limit;
    }
}

// Builds the menu anew from the system's present state. Item n of the menu belongs to codes[n -
// 1], and ChooseApplication relies on this, so an item and its code must be added together.
void PreferencesWindow::SetAppsMenu(PaneIDT inPopup) {
    const auto apps =
        std::find_if(AppsPopups().begin(), AppsPopups().end(), [&](const AppsPopup& a) { return a.popup == inPopup; });
    auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(inPopup));
    if (apps == AppsPopups().end() || !popup || !popup->GetMacMenu()) return;
    LMenu& menu = *popup->GetMacMenu();
    std::vector<UInt32>& codes = sAppsItems[inPopup];
    // The codes are emptied along with the application items, so that none is left over from an
    // earlier build.
    codes.clear();
    while (menu.CountItems() > 2) menu.RemoveItem(1);  // the last two (a line and "Other…") stay
    const UInt32 current = IConfigGetDefaultApp(apps->scheme);
    // 0 means that no item matches; item numbers start at 1.
    SInt16 currentItem = 0;
    // An application without a name is left out of both the menu and the codes. The item goes in
    // after the codes.size() items already there, which keeps it above the line and the last item.
    auto addItem = [&](UInt32 inCode) {
        unsigned char name[256] = {0};
        GetApplicationNameForType(inCode, name);
        if (name[0] == 0) return;
        menu.InsertItem(SMenuItem{std::string(reinterpret_cast<const char*>(name + 1), name[0]), 0},
                        SInt16(codes.size()));
        codes.push_back(inCode);
        // The code has just been added, so the size is the new item's number, counted from 1.
        if (inCode == current) currentItem = SInt16(codes.size());
    };
    for (UInt32 code : apps->codes) addItem(code);
    // The application in force may be missing from the offered ones; it is then added behind them,
    // if the system knows its name by code.
    if (currentItem == 0 && current != 0) addItem(current);
    if (currentItem == 0 && current != 0) {
        // Another program (one chosen with "Other…", or the desktop's): shown by its entry's name.
        const std::string name = IConfigGetDefaultAppName(apps->scheme);
        // The entry gets the current code although that code gave no name, so choosing this item
        // again compares equal in ChooseApplication and changes nothing.
        if (!name.empty()) {
            menu.InsertItem(SMenuItem{name, 0}, SInt16(codes.size()));
            codes.push_back(current);
            currentItem = SInt16(codes.size());
        }
    }
    // The pop-up learns of its new items before its range and value are set.
    popup->MenuChanged();
    popup->SetMinValue(0);  // no item chosen when the system names no application
    // Setting the value would be reported like a choice by the user and lead back into
    // ChooseApplication. Listening is paused for that moment and resumed only if it was on before.
    const bool listening = IsListening();
    StopListening();
    popup->SetValue(currentItem);
    if (listening) StartListening();
}

// Acts on the item just chosen. The result tells whether the pop-up was handled, not whether the
// application changed: a cancelled dialog or a refused choice also gives true.
bool PreferencesWindow::ChooseApplication(PaneIDT inPopup) {
    const auto apps =
        std::find_if(AppsPopups().begin(), AppsPopups().end(), [&](const AppsPopup& a) { return a.popup == inPopup; });
    auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(inPopup));
    if (apps == AppsPopups().end() || !popup || !popup->GetMacMenu()) return false;
    const SInt32 item = popup->GetValue();
    const std::vector<UInt32>& codes = sAppsItems[inPopup];
    // 0 stands for no choice by code. It stays so for the last item, the line above it and an
    // empty value.
    UInt32 code = 0;
    // With three applications the menu has five items: 1 to 3 have codes, 4 is the line and 5
    // opens the file dialog.
    if (item == popup->GetMacMenu()->CountItems()) {
        // Another program, chosen by its file: it becomes the handler (a cancelled dialog
        // changes nothing; a file that is no program is refused with a beep).
        std::vector<FSSpec> files;
        OpenFileRequest request;
        request.allowMultiple = false;
        FileChooser* chooser = GetFileChooser();
        if (chooser != nullptr && chooser->ChooseFilesToOpen(request, files) && !files.empty() &&
            !IConfigSetDefaultProgram(files.front(), apps->scheme, apps->secondScheme))
            SysBeep(1);
    } else if (item >= 1 && size_t(item) <= codes.size()) {
        code = codes[size_t(item) - 1];
    }
    // The item of the program already chosen changes nothing; the others name the program.
    if (code != 0 && code != IConfigGetDefaultApp(apps->scheme) &&
        !IConfigSetDefaultApp(code, apps->scheme, apps->secondScheme))
        SysBeep(1);
    // The menu is rebuilt whatever happened, so after a cancel or a refusal it goes back to the
    // application really in force, and a program chosen by file gets its own item.
    SetAppsMenu(inPopup);
    return true;
}

void PreferencesWindow::SettingsChanged() {
    // The command goes to the top commander, which passes it on to the rest of the program;
    // without one nothing is sent.
    if (LCommander* top = LCommander::GetTopCommander()) top->ObeyCommand(cmd_SettingsChanged, nullptr);
}

// Fills in what a panel shows beyond its bound settings: tables, paths, captions and controls that
// depend on others. Panes of tabs that are not in the window are skipped by the helpers.
void PreferencesWindow::AfterLoad(PaneIDT inPanel) {
    switch (inPanel) {
        case 602:
            UpdateTable(kSearchTable);
            UpdateTable(kPathsTable);
            break;
        case 603:
            UpdateTable(kAuthTable);
            UpdateTable(kIDNTable);
            break;
        case 604:
            UpdateTable(kKioskSites);
            UpdateTable(kKioskForms);
            break;
        case 606: SetLabel(kDownloadPath, Preferences::sDownloadPath.GetPath()); break;
        case 607: UpdateTable(kCSSTable); break;
        case 615: UpdateTable(kPluginTable); break;
        case 608: UpdateShortcutCaptions(); break;
        case 609: {
            // The pages as they are in force (the system's for "\x01").
            const char* pages[3] = {Preferences::HomePage(), Preferences::SearchPage(), Preferences::HelpPage()};
            for (int i = 0; i < 3; ++i) WindowTools::SetText(this, PaneIDT(kHomeField + i), pages[i] ? pages[i] : "");
            break;
        }
        // Remembering cookies can be chosen for accept modes above 1. AfterChange reloads the
        // panel when the mode changes, so that this line runs again.
        case 612: WindowTools::SetEnabled(this, kRememberCookies, Preferences::sCookies.mAcceptMode > 1); break;
        case 613: {
            // Identity 43 is shown as a custom one: its button is switched on and its name is put
            // in the text field.
            if (Preferences::sNetwork.mIdentity == 43) {
                unsigned char name[256] = {0};
                GetUserAgentName(name, 43, nullptr);
                WindowTools::SetValue(this, kIdentityCustom, 1);
                WindowTools::SetText(this, kUserAgent, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
            }
            const UInt32 versions[3] = {Preferences::sScript.mVersion, Preferences::sScript.mVersionSecond,
                                        Preferences::sScript.mVersionThird};
            for (int i = 0; i < 3; ++i) {
                // Four bytes hold the length byte and up to three characters. AfterChange does the
                // reverse and packs the two texts into one number.
                unsigned char major[4] = {0}, minor[4] = {0};
                Preferences::GetJSVersion(versions[i], major, minor);
                WindowTools::SetText(this, kVersionFields[i][0],
                                     std::string(reinterpret_cast<const char*>(major + 1), major[0]));
                WindowTools::SetText(this, kVersionFields[i][1],
                                     std::string(reinterpret_cast<const char*>(minor + 1), minor[0]));
            }
            break;
        }
        case 614:
            UpdateConnectionLimits();
            SetLabel(kTrafficPath, Preferences::sProtocolFilePath.GetPath());
            Preferences::SetDNSCache(Preferences::sDNSCache);
            break;
        case 616:
            SetLabel(kCachePath, Preferences::sCachePath.GetPath());
            ShowUsage();
            break;
        case 620: SetLabel(kEditorPath, Preferences::sEditorPath.GetPath()); break;
        case 623:
            // The system is asked each time the panel loads, so a default application changed
            // elsewhere shows here.
            for (const AppsPopup& apps : AppsPopups()) SetAppsMenu(apps.popup);
            break;
        default: break;
    }
    // This comes after the tables are refreshed, because the buttons follow their selection.
    UpdateAllTableButtons();
}

// Runs after a changed control's setting is stored and brings dependent settings and controls into
// line. With inPane 0 the steps that are not tied to one control run.
void PreferencesWindow::AfterChange(PaneIDT inPanel, PaneIDT inPane) {
    switch (inPanel) {
        case 607:
            UpdateCorrection();
            // The buttons 29002 to 29004 stand for the settings 0 to 2. UpdateCorrection must run
            // first: if 29004 was chosen with no measured value, it has put the setting back to 0,
            // and 29002 is switched on here.
            if (inPane == 29004 || inPane == 0) WindowTools::SetValue(this, 29002 + Preferences::sCSSdpi, 1);
            // The change is noted here, and FinalizePanel sends one notice for all of them, so
            // open pages are not laid out again at each click.
            mDisplayChanged = true;
            break;
        // The wheel setting is stored 3 higher than the speed: a setting of 3 gives speed 0, and 5
        // gives 2.
        case 608:
            // The wheel's new speed is felt at once, before the window closes.
            if (inPane == kMouseWheelPopup || inPane == 0)
                LApplication::sMouseWheelSpeed = SInt16(Preferences::sMouseWheel - 3);
            // These four controls decide what the shortcuts do, so the close shortcut and the five
            // captions are brought up to date together.
            if (inPane >= 18017 && inPane <= 18020) {
                Preferences::SetupCmdWShortcut(0);
                UpdateShortcutCaptions();
            }
            break;
        case 611:
        case 621: mDisplayChanged = true; break;
        case 612:
            // Which cookie controls are enabled depends on the accept mode, and loading the panel
            // works that out again.
            if (inPane == kAcceptMode) LoadPanel(inPanel);
            break;
        case 603:
            if (inPane == kKeychainSwitch) LoadPanel(inPanel);
            break;
        case 613:
            if (inPane >= 27005 && inPane <= 27010) {
                // Pointers, so that the loop can write to whichever of the three versions the
                // changed field belongs to.
                UInt32* versions[3] = {&Preferences::sScript.mVersion, &Preferences::sScript.mVersionSecond,
                                       &Preferences::sScript.mVersionThird};
                for (int i = 0; i < 3; ++i) {
                    // A change in either half of a pair rebuilds the whole version from both
                    // fields; the other two versions stay untouched.
                    if (inPane != kVersionFields[i][0] && inPane != kVersionFields[i][1]) continue;
                    Str255 major = {0}, minor = {0};
                    // At most two characters of each field count, so a longer entry is cut before
                    // it is packed.
                    const std::string majorText = WindowTools::GetText(this, kVersionFields[i][0]).substr(0, 2);
                    const std::string minorText = WindowTools::GetText(this, kVersionFields[i][1]).substr(0, 2);
                    // The length byte goes in front of the text, as GetJSVersion takes Pascal
                    // strings.
                    major[0] = UInt8(majorText.size());
                    std::memcpy(major + 1, majorText.data(), majorText.size());
                    minor[0] = UInt8(minorText.size());
                    std::memcpy(minor + 1, minorText.data(), minorText.size());
                    *versions[i] = Preferences::GetJSVersion(major, minor);
                }
            }
            break;
        case 614:
            // Fewer connections pull the two dependent numbers down, and more connections leave
            // them alone. Going to 4 turns 8 into 5 for the first and 4 for the downloads. The
            // reload then shows the new numbers and enables the matching menu items.
            if (inPane == kConnections) {
                Preferences::sNumResConnection =
                    UInt8(std::min<int>(Preferences::sNumResConnection, Preferences::sNumConnection + 1));
                Preferences::sNumDLMConnection =
                    UInt8(std::min<int>(Preferences::sNumDLMConnection, Preferences::sNumConnection));
                LoadPanel(inPanel);
            }
            if (inPane == kAutoProxy) Preferences::sAutoProxyValid = 0;
            break;
        default: break;
    }
}

// True means that the pane was dealt with here. Tables are checked first, as a message from one
// means that its selection changed.
bool PreferencesWindow::PanelCommand(PaneIDT inPanel, PaneIDT inPane) {
    if (IsEditableTable(inPane)) {
        UpdateAllTableButtons();  // the selection changed
        return true;
    }
    // Each of the three returns false for panes it does not know, and true for its own even when a
    // dialog is cancelled, so the search ends at the first that knows the pane.
    if (ListCommand(inPane) || PlaceCommand(inPane) || ClearCommand(inPane)) return true;
    switch (inPane) {
        case 8003:
        case 8004:
        case 8005:
        case 8006:
        case 8007:
        case 8008:
        case 8009:
            // The pop-ups are served on panel 623 alone; the same IDs elsewhere are reported as
            // not handled.
            if (inPanel == 623) return ChooseApplication(inPane);
            return false;
        default: return false;
    }
}

// A login typed in the authentication dialog joins the list (its password wiped from memory
// after).
void PreferencesWindow::AddAuthentication() {
    Str255 host = {0}, realm = {0}, user = {0}, password = {0};
    bool save = Preferences::sInternetAuthSave != 0;
    UInt16 port = 0;
    const MessageT answer = Dialog::EditAuth(host, realm, user, password, save, port, this);
    // The choice to save is kept even when the dialog is cancelled, and is offered again the next
    // time.
    Preferences::sInternetAuthSave = save ? 1 : 0;
    // A login needs a host and a realm; the user name and the password may be empty.
    if (answer == msg_OK && host[0] != 0 && realm[0] != 0) {
        // The count shows afterwards whether the list grew. If it did, a row is added at the end;
        // if not, the present rows are redrawn.
        const UInt16 before = WWWAuthList::CountEntries();
        auto text = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
        WWWAuthList::Add(text(host), text(user), text(password), text(realm), true, port, true, false, "http", "");
        std::memset(password, 0, sizeof password);
        if (WWWAuthList::CountEntries() > before)
            AddTableRow(kAuthTable, WWWAuthList::CountEntries(), false);
        else
            UpdateTable(kAuthTable);
    }
    std::memset(password, 0, sizeof password);
    UpdateSecurityControls();
}

// The settings lists' add and remove buttons (search engines, paths, style sheets, logins, kiosk lists).
bool PreferencesWindow::ListCommand(PaneIDT inPane) {
    // The add buttons change the settings list first and the table after that, and only if the
    // list took the entry. The new row's number is the list's count, so new entries have to go to
    // the end.
    switch (inPane) {
        case kAddEngine: {
            INSearchList list;
            // The new engine starts with placeholder text, and its row opens for editing at once
            // so that the user can replace it.
            if (list.Add(SearchEngine{"???", "http://", ""})) AddTableRow(kSearchTable, list.Count(), true);
            return true;
        }
        case kRemoveEngines: RemoveTableRows(kSearchTable); return true;
        case kAddPath: {
            FSSpec folder;
            if (FileChooser* chooser = GetFileChooser(); chooser && chooser->ChooseFolder(std::string(), folder)) {
                if (Preferences::sPaths.Add(&folder)) AddTableRow(kPathsTable, Preferences::sPaths.Count(), false);
            }
            return true;
        }
        case kRemovePaths: RemoveTableRows(kPathsTable); return true;
        case kAddCSS: {
            std::vector<FSSpec> files;
            OpenFileRequest request;
            request.allowMultiple = false;
            if (FileChooser* chooser = GetFileChooser();
                chooser && chooser->ChooseFilesToOpen(request, files) && !files.empty()) {
                if (Preferences::sCSSPaths.Add(&files.front())) {
                    // The value moves on with the list of style sheets, as it does in UndoExtra
                    // when the list is put back.
                    ++Preferences::sCSSHashValue;
                    AddTableRow(kCSSTable, Preferences::sCSSPaths.Count(), false);
                    mDisplayChanged = true;
                }
            }
            return true;
        }
        case kRemoveCSS:
            RemoveTableRows(kCSSTable);
            // Set even when the rows still wait for the answer in the delete sheet, because the
            // removal may follow before the panel is left.
            mDisplayChanged = true;
            return true;
        case kAddAuth: AddAuthentication(); return true;
        case kShowAuth:
            if (auto* table = dynamic_cast<CAuthTable*>(FindPaneByID(kAuthTable))) table->ShowInfo(this);
            return true;
        case kRemoveAuth: RemoveTableRows(kAuthTable); return true;
        case kKeyring: return true;  // the desktop's keyring has no window of its own to open here
        case kRemoveIDN: RemoveTableRows(kIDNTable); return true;
        case kAddSite:
        case kAddForm: {
            // Both kiosk lists work alike; the button decides which list and which table are used,
            // and the two must match.
            StringList& list = inPane == kAddSite ? Kiosk::mSite : Kiosk::mForm;
            if (list.Add("???")) AddTableRow(inPane == kAddSite ? kKioskSites : kKioskForms, list.Count(), true);
            return true;
        }
        case kRemoveSites: RemoveTableRows(kKioskSites); return true;
        case kRemoveForms: RemoveTableRows(kKioskForms); return true;
        default: return false;
    }
}

// Where things go and come from: the resolution sheet, folders and files chosen, the cookie window.
bool PreferencesWindow::PlaceCommand(PaneIDT inPane) {
    switch (inPane) {
        case kMeasure: OpenSheet(kResolutionSheet, kMeasure); return true;
        case kChooseDownloads:
        case kDesktopDownloads: {
            FSSpec folder;
            if (inPane == kChooseDownloads) {
                FileChooser* chooser = GetFileChooser();
                if (!chooser || !chooser->ChooseFolder(std::string(), folder)) return true;
            } else {
                const char* home = std::getenv("HOME");
                // The desktop folder is found from the home folder: with HOME at /home/guest it is
                // /home/guest/Desktop. If HOME is unset or empty, or there is no such folder, the
                // download path stays as it was.
                if (!home || !*home) return true;
                folder = FSSpec(std::string(home) + "/Desktop");
                if (!FSpIsFolder(folder)) return true;
            }
            // The path is not a bound setting, so it is stored and shown by hand here, and
            // StoreExtra keeps the old one for Undo.
            Preferences::sDownloadPath = folder;
            SetLabel(kDownloadPath, folder.GetPath());
            return true;
        }
        case kShowCookies:
            if (LCommander* top = LCommander::GetTopCommander()) top->ObeyCommand(5021, nullptr);
            return true;
        case kChooseTraffic: {
            SaveFileRequest request;
            SaveFileAnswer answer;
            request.suggestedName = Preferences::sProtocolFilePath.GetName();
            FileChooser* chooser = GetFileChooser();
            if (!chooser || !chooser->ChooseFileToSave(request, answer)) return true;
            // The dialog gives the folder and the name apart; they are joined here. The file is
            // not created at this point.
            Preferences::sProtocolFilePath = FSSpec(answer.folder.GetPath() + "/" + answer.name);
            SetLabel(kTrafficPath, Preferences::sProtocolFilePath.GetPath());
            return true;
        }
        case kEmptyTraffic: {
            const std::string path = Preferences::sProtocolFilePath.GetPath();
            // With an error code passed in, resize_file reports a failure there and does not
            // throw. The check before it leaves out a missing file and a folder.
            std::error_code error;
            if (!path.empty() && FSpExists(Preferences::sProtocolFilePath) &&
                !FSpIsFolder(Preferences::sProtocolFilePath))
                std::filesystem::resize_file(path, 0, error);  // a file that cannot be opened stays as it is
            return true;
        }
        case kChooseCache: {
            FSSpec folder;
            FileChooser* chooser = GetFileChooser();
            if (!chooser || !chooser->ChooseFolder(std::string(), folder)) return true;
            // Choosing the present folder again changes nothing, so the cache is not set up anew
            // for it.
            if (folder.GetPath() != Preferences::sCachePath.GetPath()) {
                Preferences::sCachePath = folder;
                GlobalCache::SetPath(folder, 1, 1);
                SetLabel(kCachePath, folder.GetPath());
                // The usage is read after the cache has its new path, so that the number shown
                // belongs to the new folder.
                ShowUsage();
            }
            return true;
        }
        case kChooseEditor: {
            std::vector<FSSpec> files;
            OpenFileRequest request;
            request.allowMultiple = false;
            FileChooser* chooser = GetFileChooser();
            if (!chooser || !chooser->ChooseFilesToOpen(request, files) || files.empty()) return true;
            Preferences::sEditorPath = files.front();
            SetLabel(kEditorPath, files.front().GetPath());
            return true;
        }
        default: return false;
    }
}

// Emptying the cache, the picture memory and the history, asking first when the delete setting says so.
bool PreferencesWindow::ClearCommand(PaneIDT inPane) {
    switch (inPane) {
        case kClearCache:
        case kEmptyImages:
            // With the delete setting at 0 the work is done now and the numbers are refreshed.
            // Otherwise the sheet gets the button's ID, which tells it whether the cache or the
            // pictures are meant.
            if (Preferences::sDelete == 0) {
                if (inPane == kClearCache)
                    GlobalCache::ClearAll();
                else
                    GlobalImageCache::Free(-1);
                ShowUsage();
            } else {
                OpenSheet(kClearCacheSheet, inPane);
            }
            return true;
        case kClearHistory:
            // An empty history needs no question, so the sheet is skipped for it whatever the
            // delete setting is.
            if (Preferences::sDelete == 0 || GlobalHistory::Count(nullptr) == 0)
                GlobalHistory::RemoveAll();
            else
                OpenSheet(kClearHistorySheet, kClearHistory);
            return true;
        default: return false;
    }
}

// Does what waits until the user is done with a panel: notices to open pages, completed addresses
// and limits on values.
void PreferencesWindow::FinalizePanel(PaneIDT inPanel) {
    switch (inPanel) {
        case 607:
        case 611:
        case 621:
            // Open pages take the new fonts, colours and style sheets.
            if (mDisplayChanged) SettingsChanged();
            // Cleared so that the next panel starts without a change on record.
            mDisplayChanged = false;
            break;
        case 608: {
            // Text is drawn anew in the chosen way; nothing moves, so no layout is needed.
            const bool smoothed = IsTextSmoothing();
            (void)XFrameworks::QDAntiAliasing(Preferences::sQuartzTextRendering);
            if (IsTextSmoothing() != smoothed)
                for (LWindow* window : LWindow::GetWindowList()) window->Refresh();
            break;
        }
        case 609: {
            // The three settings are strings on the heap that they own, so an old one is freed
            // before its pointer is set to null.
            char** pages[3] = {&Preferences::sHomePage, &Preferences::sSearchPage, &Preferences::sHelpPage};
            for (int i = 0; i < 3; ++i) {
                std::string text = WindowTools::GetText(this, PaneIDT(kHomeField + i));
                // An empty field clears the setting. A text that starts with the byte 1 stands for
                // the system's page and leaves the stored setting as it is, without completion.
                if (text.empty() || text[0] == 0x01) {
                    if (text.empty()) {
                        std::free(*pages[i]);
                        *pages[i] = nullptr;
                    }
                    continue;
                }
                std::u16string wide = UTF8ToUTF16(text);
                // The completed address replaces the typed one only when completion succeeds;
                // otherwise the text is stored as typed.
                if (CURL::AutoComplete(wide)) text = UTF16ToUTF8(wide);
                WriteSetting(pages[i], SettingValue{0, text, {}});
            }
            SettingsChanged();
            break;
        }
        case 614: Preferences::SetDNSCache(Preferences::sDNSCache); break;
        case 617:
            // The order matters: 0 first becomes 1, and then unit 1 raises anything below 15 to
            // 15. A time of 0 therefore ends as 15 with unit 1 and as 1 with another unit.
            if (Preferences::sHotlistTime == 0) Preferences::sHotlistTime = 1;
            if (Preferences::sHotlistTimeUnit == 1 && Preferences::sHotlistTime < 15) Preferences::sHotlistTime = 15;
            if (Preferences::sHotlistMark == 0) Preferences::sHotlistMark = 1;
            break;
        case 618: GlobalHistory::SetMaxCount(Preferences::sHCacheSize, true); break;
        case 622:
            // Compared with the value the panel showed at first, so switching there and back sends
            // no notice.
            if (Preferences::sErrProtocol != mErrProtocolShown) SettingsChanged();
            break;
        default: break;
    }
}

// Keeps what the bound settings do not cover. The snapshot's fields are shared among the panels,
// so UndoExtra must read the same field for the same panel and tab as is written here.
void PreferencesWindow::StoreExtra(PaneIDT inPanel, SInt16 inTab, Snapshot& ioSnapshot) {
    switch (inPanel) {
        case 602:
            if (inTab == 1)
                ioSnapshot.strings = CopyList(Preferences::sInternetSearch);
            else
                ioSnapshot.paths = CopyPaths(Preferences::sPaths);
            break;
        case 603:
            if (inTab == 2) ioSnapshot.strings = CopyList(Preferences::sInternetAuth);
            break;
        case 604:
            // This tab shows two lists at once, so the second one needs a field of its own.
            if (inTab == 3) {
                ioSnapshot.strings = CopyList(Kiosk::mSite);
                ioSnapshot.strings2 = CopyList(Kiosk::mForm);
            }
            break;
        case 606:
            if (inTab == 1) ioSnapshot.file = Preferences::sDownloadPath;
            break;
        case 607: ioSnapshot.paths = CopyPaths(Preferences::sCSSPaths); break;
        // The boxes are appended in row order, so the snapshot must come with an empty list; row 1
        // is then at index 0.
        case 615:
            if (auto* table = dynamic_cast<CPluginTable*>(FindPaneByID(kPluginTable)))
                for (SInt32 row = 1; row <= table->GetCount(); ++row)
                    ioSnapshot.boxes.push_back(CPluginTable::RowIsOn(TableIndexT(row)));
            break;
        case 613: {
            // The versions are kept whichever tab is open, but UndoExtra puts them back only for
            // tab 2.
            ioSnapshot.extra[0] = Preferences::sScript.mVersion;
            ioSnapshot.extra[1] = Preferences::sScript.mVersionSecond;
            ioSnapshot.extra[2] = Preferences::sScript.mVersionThird;
            break;
        }
        case 614:
            if (inTab == 5) ioSnapshot.file = Preferences::sProtocolFilePath;
            break;
        case 616:
            if (inTab == 1) ioSnapshot.file = Preferences::sCachePath;
            break;
        case 623:
            // Slot i belongs to entry i of AppsPopups, and the loop ends at the shorter of the
            // two. A slot of 0 means that no application was named.
            for (size_t i = 0; i < AppsPopups().size() && i < std::size(ioSnapshot.extra); ++i)
                ioSnapshot.extra[i] = IConfigGetDefaultApp(AppsPopups()[i].scheme);
            break;
        default: break;
    }
}

// The counterpart of StoreExtra. It changes the settings and what hangs on them directly;
// refreshing the controls is not done here.
void PreferencesWindow::UndoExtra(PaneIDT inPanel, SInt16 inTab, const Snapshot& inSnapshot) {
    switch (inPanel) {
        case 602:
            if (inTab == 1)
                RestoreList(Preferences::sInternetSearch, inSnapshot.strings);
            else
                RestorePaths(Preferences::sPaths, inSnapshot.paths);
            break;
        case 603:
            if (inTab == 2) {
                RestoreList(Preferences::sInternetAuth, inSnapshot.strings);
                // The logins were replaced as a whole, so what was cached from the former list has
                // to go.
                WWWAuthList::DeleteCache();
            }
            break;
        case 604:
            if (inTab == 3) {
                RestoreList(Kiosk::mSite, inSnapshot.strings);
                RestoreList(Kiosk::mForm, inSnapshot.strings2);
            }
            break;
        case 606:
            if (inTab == 1) Preferences::sDownloadPath = inSnapshot.file;
            break;
        case 607:
            RestorePaths(Preferences::sCSSPaths, inSnapshot.paths);
            // The list has changed again, so the value moves on and does not return to its earlier
            // number.
            ++Preferences::sCSSHashValue;
            break;
        case 615:
            // Row by row, each box that differs switched as a click would (its type's other
            // plug-in follows).
            if (auto* table = dynamic_cast<CPluginTable*>(FindPaneByID(kPluginTable)))
                for (size_t row = 0; row < inSnapshot.boxes.size(); ++row)
                    table->SetRow(TableIndexT(row + 1), inSnapshot.boxes[row]);
            break;
        case 613:
            if (inTab == 2) {
                Preferences::sScript.mVersion = UInt32(inSnapshot.extra[0]);
                Preferences::sScript.mVersionSecond = UInt32(inSnapshot.extra[1]);
                Preferences::sScript.mVersionThird = UInt32(inSnapshot.extra[2]);
            }
            break;
        case 614:
            if (inTab == 5) Preferences::sProtocolFilePath = inSnapshot.file;
            break;
        case 616:
            // The cache is set up anew only when the folder really differs, as in PlaceCommand.
            if (inTab == 1 && inSnapshot.file.GetPath() != Preferences::sCachePath.GetPath()) {
                Preferences::sCachePath = inSnapshot.file;
                GlobalCache::SetPath(inSnapshot.file, 1, 1);
            }
            break;
        case 623:
            for (size_t i = 0; i < AppsPopups().size() && i < std::size(inSnapshot.extra); ++i) {
                const AppsPopup& apps = AppsPopups()[i];
                // A scheme that had no application before cannot be set back and is passed over,
                // and one that still has the same application is not written again.
                if (inSnapshot.extra[i] != 0 && IConfigGetDefaultApp(apps.scheme) != UInt32(inSnapshot.extra[i]))
                    (void)IConfigSetDefaultApp(UInt32(inSnapshot.extra[i]), apps.scheme, apps.secondScheme);
            }
            break;
        default: break;
    }
}

// Sets the defaults that the bound settings do not cover. Some panels kept by StoreExtra have no
// case here, and the search paths on the other tab of panel 602 stay as they are.
void PreferencesWindow::DefaultsExtra(PaneIDT inPanel, SInt16 inTab) {
    switch (inPanel) {
        case 602:
            if (inTab == 1) Preferences::SetDefaultSearchEngines();
            break;
        case 604:
            if (inTab == 3) Kiosk::RemoveAll();
            break;
        case 606:
            if (inTab == 1) Preferences::SetDefaultDLPath();
            break;
        case 607: {
            // The display does not report its physical size here: the measured value is the
            // common 100 dots per inch until the user measures it in the resolution sheet.
            Preferences::sCSSdpiCustom = 100;
            break;
        }
        case 613:
            if (inTab == 2) {
                Preferences::sScript.mVersion = kPackedVersion50;
                Preferences::sScript.mVersionSecond = kPackedVersion50;
                Preferences::sScript.mVersionThird = kPackedVersion60;
            }
            break;
        case 614:
            if (inTab == 5) Preferences::SetDefaultProtocolFile();
            break;
        // Defaults claim the web schemes for this program; the applications in the other pop-ups
        // stay as they are.
        case 623: (void)IConfigSetDefaultApp(kTolmCreator, "http", "https"); break;
        default: break;
    }
}
