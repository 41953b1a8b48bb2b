#pragma once

// The site-settings window (view 214, window slot 9 for its size; View > Site Settings, 5022):
// the configurations (table 14); in expert mode also the six panels of the selected one
// (table 24), the URL patterns of the selected panel (table 34) and, for a selected pattern, a
// page of controls that shows and edits its settings record (pages 1001-1006 in the settings
// area 4). Simple mode shows a page about the selected configuration (997) or a note (998).
// The buttons 100-106 edit, delete, export, add, import, add a pattern and ask for help; 900
// and 901 switch between the modes.
//
// A page is stored into its pattern's record whenever the selection moves, before a pattern is
// deleted, moved or copied, and when the window closes; a protected configuration's pages are
// read-only and never stored. One window exists at a time.

#include <memory>

#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LWindow.h"

class CListOutlineTable;
class CFilterConfigListData;
class CFilterPrefsListData;
class CFilterURLListData;
class CFilterRuleListData;
class CFilterSizeListData;
class SheetWindow;
class ViewData;
struct Configuration;
struct URLRef;

inline constexpr SInt16 kFilterWindowID = 214;
inline constexpr SInt16 kFilterWindowSlot = 9;
inline constexpr CommandT kShowSiteSettings = 5022;

enum : PaneIDT {
    kFilterConfigColumn = 1,
    kFilterPanelColumn = 2,
    kFilterURLColumn = 3,
    kFilterSettingsArea = 4,
    kFilterConfigTable = 14,
    kFilterPanelTable = 24,
    kFilterURLTable = 34,
    kFilterNoURLsNote = 35,
    kFilterExpertButton = 900,
    kFilterSimpleButton = 901,
    kFilterConfigPage = 997,
    kFilterNoConfigSimplePage = 998,
    kFilterNoConfigExpertPage = 999,
    kFilterFirstPanelPage = 1001,  // + panel - 1
    kFilterURLRuleTable = 1220,
    kFilterSizeRuleTable = 1221,
    kFilterNameRuleTable = 1226,
};

enum : MessageT {
    msg_FilterEnableCheckboxes = 4225,
    msg_FilterShowPageAgain = 4226,
};

class CFilterWindow : public LWindow, public LPeriodical, public LListener {
public:
    using LWindow::LWindow;
    ~CFilterWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Brings the window to the front, or makes it.
    static CFilterWindow* Open();
    // The open window, or null.
    static CFilterWindow* Find();

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void SpendTime(const EventRecord& inMacEvent) override;

    // The store changed under the window (an import, a recorded choice): the selection is
    // cleared and every list shown again.
    void Update();
    bool IsExpertMode() const { return mExpert; }
    void SetExpertMode(bool inExpert);
    // Stores the page shown into its pattern's record (when it may be stored).
    void GetPanel();
    // Shows the page for the selection.
    void SetPanel();
    // The page stays, but no longer belongs to a pattern (deleted, moved, copied).
    void ForgetReference();
    // Selects a configuration row (0: none) and shows the lists for it.
    void SelectConfig(UInt16 inRow);
    // Shows one of the window's tables again, its selected row kept (a row gone is no longer
    // selected).
    void Rebuild(CListOutlineTable* inTable);
    // The removal confirmation over the window, for the configuration (1) or pattern (2) list.
    void AskToRemove(SInt16 inSource);
    PaneIDT GetPageID() const { return mPageID; }

    CFilterConfigListData* GetConfigs() const { return mConfigs.get(); }
    CListOutlineTable* GetTable(PaneIDT inID) const;

protected:
    void FinishCreateSelf() override;

private:
    void UpdateLists();
    void RebuildPanels();
    void RebuildURLs();
    void FillConfigPage();
    void FillPanelPage(LView& inPage, UInt16 inPanel, URLRef* inRef, bool inReadOnly);
    void ApplyEnablingRules(UInt16 inPanel);
    // The script page's version fields (0 to 2): shown from a packed version, read back.
    void ShowVersion(int inIndex, UInt32 inPacked);
    UInt32 ReadVersion(int inIndex);
    void UpdateButtons();
    // The embed page's rule lists show the pattern's rules (null: none).
    void AttachRules(URLRef* inRef, bool inReadOnly);
    void UpdateRuleButtons();
    void LinkControls(LView& inPage);

    std::unique_ptr<CFilterConfigListData> mConfigs;
    std::unique_ptr<CFilterPrefsListData> mPanels;
    std::unique_ptr<CFilterURLListData> mURLs;
    std::unique_ptr<CFilterRuleListData> mURLRules;
    std::unique_ptr<CFilterRuleListData> mNameRules;
    std::unique_ptr<CFilterSizeListData> mSizeRules;
    // Hears the rule tables' selections (their messages are not the pattern lists').
    struct RuleTablesListener : LListener {
        CFilterWindow* window = nullptr;
        void ListenToMessage(MessageT inMessage, void*) override;
    } mRuleListener;
    bool mRulesReadOnly = true;
    UInt16 mConfigRow = 0, mPanelRow = 0, mRefRow = 0;
    bool mHasReference = false;
    // The configuration and reference the shown page was filled from (compared, never read,
    // until found in the store again).
    Configuration* mShownConfig = nullptr;
    URLRef* mShownRef = nullptr;
    bool mExpert = false;
    bool mUpdating = false;
    PaneIDT mPageID = 0;
    SInt16 mExpertWidth = 180;
    SheetWindow* mSheet = nullptr;  // owned
    SInt16 mSheetSource = 0;
    bool mSheetEnded = false;
};

void RegisterFilterWindowClasses();
