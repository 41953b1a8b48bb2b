#pragma once

// The preferences window (view 132, at most one): the overview pane (600) with a button per
// panel and the 23 panels (601-623), each a view resource of its own, made the first time it
// is shown and kept hidden in the window until it closes. Every control writes its setting
// into the settings store as the user changes it; Undo (message 55001) writes back what the
// panel's current tab held when it was shown, Defaults (55000) the panel's built-in values;
// leaving a panel (another panel, or closing the window) applies what waits for that and
// saves the settings file.
//
// Other code asks for a panel by storing an older panel number (1-599) in
// Preferences::sActivePane before opening or selecting the window (Preferences::
// OpenPreferences does both).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/FSSpec.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"
#include "prefs/window/PrefsBindings.h"

class SheetWindow;
class ViewData;

class PreferencesWindow : public LWindow, public LListener, public LPeriodical {
public:
    static constexpr SInt16 kWindowID = 132;
    static constexpr PaneIDT kOverview = 600;
    // The messages of the window's own buttons and of the panel buttons.
    static constexpr MessageT msg_Defaults = 55000, msg_Undo = 55001, msg_ChoosePanel = 55002;
    static constexpr MessageT msg_EditChanged = 50001;
    static constexpr CommandT cmd_TogglePanelBar = 40003;
    // The command that tells the browser windows that settings changed.
    static constexpr CommandT cmd_SettingsChanged = 40001;

    using LWindow::LWindow;
    ~PreferencesWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Opens the window or brings it to the front, with the older panel number inPane (0: the
    // panel it shows, or the overview) chosen.
    static PreferencesWindow* Open(SInt32 inPane);
    static PreferencesWindow* Find();
    // Reloads the identity and script panels of the open window (the identity changed elsewhere).
    static void UpdateID();

    // The panel page down (inForward) or page up goes to from inCurrent.
    static PaneIDT StepPanel(PaneIDT inCurrent, bool inForward);

    PaneIDT GetCurrentPanel() const;
    // The current tab of a tabbed panel (1 for the others).
    SInt16 GetTab(PaneIDT inPanel) const;
    LView* GetPanelView(PaneIDT inPanel) const;
    // The sheet open over the window, if any.
    SheetWindow* GetSheet() const { return mSheet; }

    void Select() override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    void SpendTime(const EventRecord& inMacEvent) override;

protected:
    void FinishCreateSelf() override;

private:
    struct Snapshot {
        std::map<const prefs_window::Binding*, prefs_window::SettingValue> values;
        std::vector<std::string> strings;   // a list's entries (search engines, credentials…)
        std::vector<std::string> strings2;  // the second list of a tab (kiosk forms)
        std::vector<std::string> paths;     // a list of files or folders
        FSSpec file;                        // a folder or file setting
        std::vector<bool> boxes;            // the plug-in table's boxes, in row order
        SInt64 extra[6] = {};               // the panel's own values
    };

    void SetPanel();
    void ChoosePanel(SInt32 inPanelOrButton);
    void ShowPanel(PaneIDT inPanel);
    void InitializePanel(LView& inView);
    void ActivatePanel();
    void DeactivatePanel();
    void LoadPanel(PaneIDT inPanel);
    void StoreCurrent(PaneIDT inPanel);
    void UndoPanel();
    void SetDefaultsPanel();
    void ChangeSetting(MessageT inMessage, void* ioParam);
    void ChangeSize(SInt32 inDelta);
    void TabChosen(PaneIDT inTab);
    void FocusField(PaneIDT inField);
    void SelectBarButton(PaneIDT inButton);

    // What panels do beyond their bindings.
    void AfterLoad(PaneIDT inPanel);
    void AfterChange(PaneIDT inPanel, PaneIDT inPane);
    bool PanelCommand(PaneIDT inPanel, PaneIDT inPane);
    // PanelCommand's groups; false for a pane of another group.
    bool ListCommand(PaneIDT inPane);
    bool PlaceCommand(PaneIDT inPane);
    bool ClearCommand(PaneIDT inPane);
    void AddAuthentication();
    void FinalizePanel(PaneIDT inPanel);
    void StoreExtra(PaneIDT inPanel, SInt16 inTab, Snapshot& ioSnapshot);
    void UndoExtra(PaneIDT inPanel, SInt16 inTab, const Snapshot& inSnapshot);
    void DefaultsExtra(PaneIDT inPanel, SInt16 inTab);

    void AddTableRow(PaneIDT inTable, SInt32 inRow, bool inEdit);
    void RemoveTableRows(PaneIDT inTable);
    void ActivateTableButtons(PaneIDT inTable, PaneIDT inButton, PaneIDT inSecond);
    void UpdateTable(PaneIDT inTable);
    void UpdateAllTableButtons();
    void OpenSheet(SInt16 inResID, MessageT inMessage);
    void SheetEnded(MessageT inMessage, MessageT inResult);
    void SetLabel(PaneIDT inPane, const std::string& inText);
    void ShowUsage();
    void UpdateCorrection();
    void UpdateShortcutCaptions();
    void UpdateSecurityControls();
    void UpdateConnectionLimits();
    void EndRowEdit();
    // The default applications' pop-ups: built from the system's settings, and a choice.
    void SetAppsMenu(PaneIDT inPopup);
    bool ChooseApplication(PaneIDT inPopup);
    void SettingsChanged();

    LView* mCurrent = nullptr;
    std::map<PaneIDT, LView*> mPanels;
    std::map<PaneIDT, SInt16> mTabs;
    Snapshot mSnapshot;
    std::string mInitialTitle;
    SheetWindow* mSheet = nullptr;
    class LEditableOutlineItem* mEditing = nullptr;
    bool mBarOpen = true;
    UInt8 mErrProtocolShown = 0;
    bool mDisplayChanged = false;
};

void RegisterPreferencesWindowClasses();
