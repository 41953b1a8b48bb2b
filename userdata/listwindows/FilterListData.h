#pragma once

// The three lists of the site-settings window: its configurations (with their on/off boxes and
// a lock icon on protected ones), the six panels of the selected configuration, and the URL
// patterns of the selected panel. Rows are the store's own 1-based numbers; every change goes
// through GlobalFilterManager. A protected configuration shows its boxes disabled and its
// patterns cannot be edited, dragged or deleted.

#include <string>
#include <vector>

#include "foundation/settings/PrefsRecords.h"
#include "userdata/listwindows/CListData.h"

struct Configuration;
struct URLRef;
class CFilterWindow;

// The commands of the site-settings lists (the window's buttons send the same numbers).
enum : CommandT {
    cmd_FilterCopyTo = 137,  // a pick in the "Copy to" submenu (menu 137), with its item
    cmd_FilterDelete = 15,
    cmd_FilterEdit = 100,
    cmd_FilterDeleteButton = 101,
    cmd_FilterExport = 102,
    cmd_FilterNewConfig = 103,
    cmd_FilterImport = 104,
    cmd_FilterNewURL = 105,
    cmd_FilterDuplicate = 107,
    cmd_FilterCopyMenu = 108,
    cmd_FilterEditRow = 2004,
    cmd_FilterCheckboxFirst = 10000,
    cmd_FilterCheckboxLast = 13999,
};

inline constexpr SInt16 kFilterPanelNames = 147;

// The configuration of a row: null for none.
Configuration* FilterConfig(UInt16 inRow);
// A text of the store as shown: empty for a missing one.
inline std::string FilterText(const char* inText) { return inText ? inText : ""; }

class CFilterConfigListData : public CListData {
public:
    explicit CFilterConfigListData(CFilterWindow& inWindow);
    ~CFilterConfigListData() override;

    void SetSelection(UInt16 inConfig, UInt16 inPanel, UInt16 inRef);
    UInt16 GetConfigSelection() const { return mConfig; }
    UInt16 GetPanelSelection() const { return mPanel; }
    UInt16 GetRefSelection() const { return mRef; }

    SInt16 CountColumns() override { return 2; }
    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    IconSuiteRef GetIcon(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    void Set(void* inParent, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override { return GetTitle(inParent, inIndex); }
    bool IsToolbarVisible() override;
    void SetToolbarVisible(bool inVisible) override;
    SInt16 GetWindowID() override { return 11329; }
    bool CanOpenChildWindow() override { return false; }
    bool OwnItemsAreAcceptable() override { return true; }
    void InitMove() override;
    void Push(void* inParent, SInt32 inIndex) override;
    bool DoMove(void* inParent, SInt32 inIndex) override;
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;
    CommandT RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) override;

    // The configuration dialog on a row (expert mode only): true when it was stored.
    bool Edit(UInt16 inRow);
    // A new configuration through the dialog; its row, 0 when none was made.
    UInt16 NewConfig();

private:
    CFilterWindow& mWindow;
    UInt16 mConfig = 0, mPanel = 0, mRef = 0;
    std::string mTitle;
    SInt16 mRemoved = 0;
};

class CFilterPrefsListData : public CListData {
public:
    explicit CFilterPrefsListData(CFilterConfigListData& inConfigs) : mConfigs(inConfigs) {}

    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override { return GetTitle(inParent, inIndex); }
    bool AllowDrag() override { return false; }
    bool CanOpenChildWindow() override { return false; }
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;

private:
    CFilterConfigListData& mConfigs;
    std::string mTitle;
};

class CFilterURLListData : public CListData {
public:
    CFilterURLListData(CFilterWindow& inWindow, CFilterConfigListData& inConfigs)
        : mWindow(inWindow), mConfigs(inConfigs) {}

    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    void Set(void* inParent, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override { return GetTitle(inParent, inIndex); }
    bool AllowDrag() override;
    bool CanOpenChildWindow() override { return false; }
    bool OwnItemsAreAcceptable() override { return true; }
    // A link dropped from elsewhere becomes a pattern of the selected panel where it fell.
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void Add(void* inParent, SInt32 inIndex, const char* inURL, const char* inTitle) override;
    SInt16 GetWindowID() override { return 214; }
    void InitMove() override;
    void Push(void* inParent, SInt32 inIndex) override;
    bool DoMove(void* inParent, SInt32 inIndex) override;
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;
    CommandT RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) override;
    // The contextual menu's "Copy to" leads to a submenu of the configurations that are not
    // protected; choosing one copies the selected pattern (with its settings) there.
    void SetupMenu(LMenu* inMenu) override;
    void FinishMenu() override;

    // The pattern dialog on a reference row (0: a new reference): true when stored.
    bool EditPattern(UInt16 inRow);

private:
    Configuration* Config() const;
    URLRef* Ref(SInt32 inRow) const;
    // Every distinct pattern of the configuration's six panels, in panel and list order.
    std::vector<std::string> PatternsInUse() const;
    // A protected configuration is unlocked only when the user confirms.
    bool ConfirmUnprotect();

    CFilterWindow& mWindow;
    CFilterConfigListData& mConfigs;
    std::string mTitle;
    SInt16 mRemoved = 0;
    // While the contextual menu shows: the configuration of each "Copy to" entry.
    std::vector<UInt16> mCopyTargets;
};

// The object rules of the pattern whose image page the window shows: object addresses or (with
// the name flag) image names, and sizes. They work on the pattern's own record, so every change
// is in the store at once; detached (no pattern shown) they have no rows and make no rule. A
// protected configuration's rules are shown but not changed.
enum : CommandT { cmd_FilterNewRule = 2 };
inline constexpr SInt16 kFilterRuleKinds = 148;  // "Show", "Block"

// What the two kinds of rule list share: the pattern they are attached to, and the commands.
class CFilterRulesData : public CListData {
public:
    explicit CFilterRulesData(CFilterWindow& inWindow) : mWindow(inWindow) {}

    // The pattern whose rules are shown (null: none).
    void Attach(URLRef* inRef, bool inReadOnly);
    // Rules are dragged into another order: the dragged one goes after the rule of the row
    // it is dropped below (first at the top).
    bool AllowDrag() override { return CanChange(); }
    bool OwnItemsAreAcceptable() override { return true; }
    void InitMove() override { mDragged = 0; }
    void Push(void*, SInt32 inIndex) override { mDragged = inIndex; }
    bool DoMove(void* inParent, SInt32 inIndex) override;
    bool CanOpenChildWindow() override { return false; }
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;

    // The rule dialog on a row (0: a new rule): true when stored.
    virtual bool Edit(SInt32 inRow) = 0;

protected:
    // A rule's on/off box; false for no rule of that row.
    virtual bool SetEnabled(SInt32 inRow, bool inOn) = 0;
    // Moves the rule of a row after the rule of another (0: to the front); false when nothing
    // moved.
    virtual bool MoveRule(SInt32 inRow, SInt32 inAfter) = 0;
    // The store learns of a change made in the pattern's own record.
    void Changed();
    bool CanChange() const { return mRef && !mReadOnly; }

    CFilterWindow& mWindow;
    URLRef* mRef = nullptr;
    bool mReadOnly = false;
    SInt32 mDragged = 0;
};

class CFilterRuleListData : public CFilterRulesData {
public:
    CFilterRuleListData(CFilterWindow& inWindow, bool inNames);

    SInt16 CountColumns() override { return 2; }
    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    void Set(void* inParent, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    const char* GetURL(void* inParent, SInt32 inIndex) override { return GetTitle(inParent, inIndex); }
    SInt16 GetWindowID() override { return mNames ? 11327 : 11326; }
    // A link dropped on the list starts a rule for its address where it fell.
    bool ItemIsAcceptable(DragReference, ItemReference) override { return CanChange(); }
    void Add(void* inParent, SInt32 inIndex, const char* inURL, const char* inTitle) override;
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    // A new rule's pattern is "http://*" unless one is given.
    bool Edit(SInt32 inRow) override { return Edit(inRow, {}); }
    bool Edit(SInt32 inRow, const std::string& inPattern);

protected:
    bool SetEnabled(SInt32 inRow, bool inOn) override;
    bool MoveRule(SInt32 inRow, SInt32 inAfter) override;

private:
    PrefsEmbedURLRule** Head() const;
    PrefsEmbedURLRule* Rule(SInt32 inRow) const;

    bool mNames;
    std::string mTitle;
};

class CFilterSizeListData : public CFilterRulesData {
public:
    explicit CFilterSizeListData(CFilterWindow& inWindow);

    SInt16 CountColumns() override { return 3; }
    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    // A width or height typed in place; a text that reads as 0 leaves the size.
    void Set(void* inParent, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) override;
    SInt16 GetWindowID() override { return 11325; }
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    bool Edit(SInt32 inRow) override;

protected:
    bool SetEnabled(SInt32 inRow, bool inOn) override;
    bool MoveRule(SInt32 inRow, SInt32 inAfter) override;

private:
    PrefsEmbedSizeRule* Rule(SInt32 inRow) const;
};
