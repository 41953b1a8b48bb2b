/*
 * Supplies the filter window's lists with rows, titles, check boxes and commands, for
 * configurations, their panels, the URL patterns of a panel and the rules of an embed record. Rows
 * count from 1, and a row number is turned into its object again at the time of a call, so 0 can
 * stand for nothing selected. The configuration list holds the selection that the panel and
 * pattern lists read through mConfigs. Those lists work through GlobalFilterManager, while the
 * rule lists change linked chains inside the attached URLRef and must mark the change themselves.
 * Reordering runs through InitMove, Push and DoMove, in that order.
 */
#include "userdata/listwindows/FilterListData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "browser/dialogs/SiteSettingsDialogs.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LMenu.h"
#include "prefs/GlobalFilterManager.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/FilterWindow.h"

namespace {

// Handed to the top commander when the list gets cmd_FilterImport; the list does no importing
// itself.
constexpr CommandT kAppImport = 1006;
// The "Copy to" submenu's entries: this plus the configuration's index.
constexpr CommandT kCopyToFirstCommand = 32000;
// The framework reads a negative message as a disabled check box.
constexpr SInt32 kDisabledBox = SInt32(0x80000000);

// The row a command acts on: the selected one, or the second row of a list that has several.
SInt32 CommandRow(const std::vector<ListRowRef>* inSelection, SInt32 inSelected) {
    // With rows 3, 5 and 8 selected this gives 5. The caller's own row is used when there is no
    // selection, and a 0 there stands for no row.
    if (inSelection && inSelection->size() > 1) return (*inSelection)[1].index;
    if (inSelection && !inSelection->empty()) return inSelection->front().index;
    return inSelected;
}

LCommander* Super(CFilterWindow& inWindow) { return &inWindow; }

}  // namespace

// Row 0 means no configuration and gives null without asking the manager. Callers that change
// something test for that null first.
Configuration* FilterConfig(UInt16 inRow) { return inRow ? GlobalFilterManager::GetConfig(inRow) : nullptr; }

// ---------------------------------------------------------------------------------------
// Configurations

CFilterConfigListData::CFilterConfigListData(CFilterWindow& inWindow) : mWindow(inWindow) {
    mColumnWidths[0] = 145;
    mColumnWidths[1] = 15;
}

// Closing the manager is tied to this object's life, so the other lists must not go on asking the
// manager for data once it is gone.
CFilterConfigListData::~CFilterConfigListData() { (void)GlobalFilterManager::Close(); }

// Stores the three numbers and nothing more: no redraw, no check that the rows exist. The panel
// and pattern lists read them back on their next call, so they must be current before those lists
// are asked for rows.
void CFilterConfigListData::SetSelection(UInt16 inConfig, UInt16 inPanel, UInt16 inRef) {
    mConfig = inConfig;
    mPanel = inPanel;
    mRef = inRef;
}

SInt32 CFilterConfigListData::CountRowsInParent(void* inParent) {
    // The list is flat: a non-null parent is itself a row and has no children.
    return inParent ? 0 : GlobalFilterManager::CountConfigs();
}

void CFilterConfigListData::GetData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                                    bool& outEditable) {
    outText.clear();
    outEditable = false;
    // Text belongs to the first column alone; the other one stays empty and cannot be edited, as
    // set just above.
    if (GetColumnPosition(inPosition) != 1) return;
    const Configuration* config = FilterConfig(UInt16(inIndex));
    outText = UTF8ToUTF16(FilterText(GlobalFilterManager::GetConfigName(config)));
    // Renaming in place needs expert mode, an existing configuration and no protection.
    outEditable = mWindow.IsExpertMode() && config && !GlobalFilterManager::IsConfigProtected(config);
}

IconSuiteRef CFilterConfigListData::GetIcon(void*, SInt32 inIndex, SInt16 inPosition, UInt32) {
    // Beside the name: a column of its own is narrower than the row's indent.
    if (GetColumnPosition(inPosition) != 1) return nullptr;
    return GlobalFilterManager::IsConfigProtected(FilterConfig(UInt16(inIndex))) ? ListIcon(kIconProtected) : nullptr;
}

SInt8 CFilterConfigListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    // The row travels inside the message: row 3 sends cmd_FilterCheckboxFirst + 3, and ObeyCommand
    // subtracts the base to get 3 back.
    outMessage = cmd_FilterCheckboxFirst + inIndex;
    return GlobalFilterManager::GetConfigEnabled(FilterConfig(UInt16(inIndex))) ? 1 : 0;
}

void CFilterConfigListData::Set(void*, SInt32 inIndex, SInt16, std::u16string_view inText) {
    Configuration* config = FilterConfig(UInt16(inIndex));
    // An empty text leaves the old name standing, and protection is tested again here rather than
    // relying on what GetData answered earlier.
    if (!config || inText.empty() || GlobalFilterManager::IsConfigProtected(config)) return;
    (void)GlobalFilterManager::SetConfigName(config, UTF16ToUTF8(inText).c_str());
    mWindow.SetPanel();
}

const char* CFilterConfigListData::GetTitle(void*, SInt32 inIndex) {
    // The answer points into mTitle, so it holds until the next call for another row; a caller
    // that needs it longer must copy it.
    const Configuration* config = FilterConfig(UInt16(inIndex));
    if (!config) return nullptr;
    const UInt16 version = GlobalFilterManager::GetConfigVersion(config);
    // The high byte is the major number and the low byte the minor: 0x010A reads "V1.10". The
    // major byte is taken as signed, so 0xFF05 reads "V-1.5".
    mTitle = FilterText(GlobalFilterManager::GetConfigName(config)) + " (V" + std::to_string(SInt8(version >> 8)) +
             "." + std::to_string(version & 0xFF) + ")";
    // The mask keeps the language within the four comment slots, 0 to 3; a setting of 5 reads slot
    // 1.
    const std::string comment = FilterText(
        GlobalFilterManager::GetConfigComment(config, SInt16(Preferences::sFilterManagerDefaultLanguage & 3)));
    if (!comment.empty()) mTitle += ", " + comment;
    return mTitle.c_str();
}

bool CFilterConfigListData::IsToolbarVisible() { return Preferences::sFilterToolbarOpen != 0; }

void CFilterConfigListData::SetToolbarVisible(bool inVisible) { Preferences::sFilterToolbarOpen = inVisible ? 1 : 0; }

void CFilterConfigListData::InitMove() { GlobalFilterManager::InitMoveConfig(); }

void CFilterConfigListData::Push(void*, SInt32 inIndex) { GlobalFilterManager::AddMoveConfig(UInt16(inIndex)); }

bool CFilterConfigListData::DoMove(void*, SInt32 inIndex) {
    // A drop above the first row may come in negative. Without the clamp, -1 would turn into 65535
    // in the unsigned conversion and name a far row instead of the front.
    GlobalFilterManager::DoMoveConfig(UInt16(std::max<SInt32>(0, inIndex)));
    mWindow.Rebuild(GetTable());
    return true;
}

bool CFilterConfigListData::Remove(void*, SInt32 inIndex, bool) {
    GlobalFilterManager::RemoveConfig(UInt16(inIndex));
    // The selection is dropped because its number could now belong to another configuration: with
    // row 3 removed, the former row 4 may answer to 3.
    mWindow.SelectConfig(0);
    return true;
}

void CFilterConfigListData::Open(void*, SInt32 inIndex, const EventRecord&) { (void)Edit(UInt16(inIndex)); }

bool CFilterConfigListData::Edit(UInt16 inRow) {
    // Returns true only when the dialog was confirmed and its fields were stored. A missing row,
    // simple mode, a refused takeover and a cancelled dialog all give false.
    Configuration* config = FilterConfig(inRow);
    if (!config || !mWindow.IsExpertMode()) return false;
    UInt8 flags = GlobalFilterManager::GetConfigProtected(config);
    if (flags & 2) {
        // Protected by its publisher: the user takes it over only when confirming.
        if (!FilterConfirmUnprotect(true, Super(mWindow))) return false;
        // Keeps the upper four bits and sets the lower four to 1, so 0x12 becomes 0x11 and bit 2
        // no longer triggers the question.
        flags = UInt8((flags & 0xF0) | 1);
        // Stored before the dialog opens, so the takeover remains in force even if the dialog is
        // then cancelled.
        GlobalFilterManager::SetConfigProtected(config, flags);
        mWindow.ListenToMessage(msg_FilterShowPageAgain, nullptr);
    }
    // The dialog works on this copy, and the configuration keeps its old fields until msg_OK comes
    // back. The flags are the ones just computed, not read again.
    FilterConfigFields fields;
    fields.name = FilterText(GlobalFilterManager::GetConfigName(config));
    fields.author = FilterText(GlobalFilterManager::GetConfigAuthor(config));
    fields.web = FilterText(GlobalFilterManager::GetConfigWebSite(config));
    for (SInt16 slot = 0; slot < 4; ++slot)
        fields.comments[slot] = FilterText(GlobalFilterManager::GetConfigComment(config, slot));
    fields.version = GlobalFilterManager::GetConfigVersion(config);
    fields.priority = GlobalFilterManager::GetConfigPriority(config);
    fields.flags = flags;
    if (FilterManagerConfigDialog(fields, Super(mWindow)) != msg_OK) return false;
    // A configuration must keep a visible name in the list, so an emptied one gets a placeholder.
    if (fields.name.empty()) fields.name = "---";
    (void)GlobalFilterManager::SetConfigName(config, fields.name.c_str());
    (void)GlobalFilterManager::SetConfigAuthor(config, fields.author.c_str());
    (void)GlobalFilterManager::SetConfigWebSite(config, fields.web.c_str());
    for (SInt16 slot = 0; slot < 4; ++slot)
        (void)GlobalFilterManager::SetConfigComment(config, slot, fields.comments[slot].c_str());
    GlobalFilterManager::SetConfigVersion(config, fields.version);
    GlobalFilterManager::SetConfigPriority(config, fields.priority);
    GlobalFilterManager::SetConfigProtected(config, fields.flags);
    // The name or order shown may have changed, so the table is rebuilt before the page is asked
    // to show itself again.
    mWindow.Rebuild(GetTable());
    mWindow.ListenToMessage(msg_FilterShowPageAgain, nullptr);
    return true;
}

UInt16 CFilterConfigListData::NewConfig() {
    // Answers the row of the new configuration, or 0 when simple mode, a cancelled dialog or a
    // failed AddConfig left none.
    if (!mWindow.IsExpertMode()) return 0;
    FilterConfigFields fields;
    // Only a suggestion: the dialog can replace the author before anything is created.
    fields.author = FilterText(std::getenv("USER"));
    if (FilterManagerConfigDialog(fields, Super(mWindow)) != msg_OK) return 0;
    if (fields.name.empty()) fields.name = "---";
    Configuration* config =
        GlobalFilterManager::AddConfig(fields.name.c_str(), fields.author.c_str(), fields.web.c_str(), fields.version,
                                       fields.priority, fields.flags, 1);
    if (!config) return 0;
    // AddConfig takes no comments, so the four slots are filled once the object exists.
    for (SInt16 slot = 0; slot < 4; ++slot)
        (void)GlobalFilterManager::SetConfigComment(config, slot, fields.comments[slot].c_str());
    // The row is asked from the manager instead of assumed to be the last one. The table is
    // rebuilt before the selection so that it already has the new row.
    const UInt16 row = GlobalFilterManager::GetConfigIndex(config);
    mWindow.Rebuild(GetTable());
    mWindow.SelectConfig(row);
    return row;
}

bool CFilterConfigListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&,
                                              UInt16&, Str255) {
    // False means the command is not this list's, true that outEnabled was set. The state is
    // advice for menus and buttons; Edit and NewConfig test expert mode again when they run.
    switch (inCommand) {
        case cmd_FilterDelete:
        case cmd_FilterDeleteButton:
        case cmd_FilterExport:
        // These need a selected row but not expert mode, unlike the editing commands below.
        case cmd_FilterDuplicate: outEnabled = inSelection; return true;
        case cmd_FilterNewConfig:
        case cmd_FilterImport: outEnabled = mWindow.IsExpertMode(); return true;
        case cmd_FilterEdit:
        case cmd_FilterEditRow: outEnabled = mWindow.IsExpertMode() && inSelection; return true;
        default: return false;
    }
}

bool CFilterConfigListData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                                        void* ioParam) {
    if (inCommand >= cmd_FilterCheckboxFirst && inCommand <= cmd_FilterCheckboxLast) {
        // The parameter points to the box's new value; a null pointer counts as off.
        const bool on = ioParam && *static_cast<SInt32*>(ioParam) != 0;
        GlobalFilterManager::SetConfigEnabled(FilterConfig(UInt16(inCommand - cmd_FilterCheckboxFirst)), on);
        return true;
    }
    // Without a list selection the command acts on the remembered configuration. The result may be
    // 0, which is why the cases below that use a row test it first.
    const UInt16 row = UInt16(CommandRow(inSelection, mConfig));
    switch (inCommand) {
        case cmd_FilterExport:
            if (row) (void)GlobalFilterManager::Export(row);
            return true;
        case cmd_FilterNewConfig: (void)NewConfig(); return true;
        case cmd_FilterImport:
            if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(kAppImport, nullptr);
            return true;
        case cmd_FilterDuplicate:
            // The table is rebuilt only if a duplicate was really made.
            if (row && GlobalFilterManager::DuplicateConfig(row)) mWindow.Rebuild(GetTable());
            return true;
        case cmd_FilterDelete:
        case cmd_FilterDeleteButton:
            // Nothing is deleted at this point: the window puts the question first.
            if (row) mWindow.AskToRemove(1);
            return true;
        case cmd_FilterEdit:
        case cmd_FilterEditRow:
            if (row) (void)Edit(row);
            return true;
        default: return false;
    }
}

CommandT CFilterConfigListData::RemoveFromContextualMenu(bool, bool inSelection, bool inFirst) {
    static constexpr CommandT kExpertNone[] = {cmd_FilterEditRow, cmd_FilterExport, cmd_FilterDuplicate};
    static constexpr CommandT kSimpleSelected[] = {cmd_FilterEditRow, cmd_FilterNewConfig, cmd_FilterDuplicate};
    static constexpr CommandT kSimpleNone[] = {cmd_FilterEditRow, cmd_FilterNewConfig, cmd_FilterExport,
                                               cmd_FilterDuplicate};
    // The caller asks repeatedly and gets one command to take out of the menu per call, then 0 for
    // the end. mRemoved keeps the place between calls, so the first call of a round must pass
    // inFirst.
    if (inFirst) mRemoved = 0;
    const CommandT* list = nullptr;
    SInt16 count = 0;
    if (mWindow.IsExpertMode()) {
        // Expert mode with a selection leaves the list null, so the first answer is 0 and the menu
        // stays whole.
        if (!inSelection) list = kExpertNone, count = 3;
    } else if (inSelection) {
        list = kSimpleSelected, count = 3;
    } else {
        list = kSimpleNone, count = 4;
    }
    // In simple mode with a selection, four calls give cmd_FilterEditRow, cmd_FilterNewConfig,
    // cmd_FilterDuplicate and 0.
    return list && mRemoved < count ? list[mRemoved++] : 0;
}

// ---------------------------------------------------------------------------------------
// Panels

SInt32 CFilterPrefsListData::CountRowsInParent(void* inParent) {
    // Without a selected configuration there are no panels to show, since a panel's check box is a
    // setting of that configuration.
    return !inParent && FilterConfig(mConfigs.GetConfigSelection()) ? GlobalFilterManager::CountPrefsPanels() : 0;
}

void CFilterPrefsListData::GetData(void* inParent, SInt32 inIndex, SInt16, UInt32, std::u16string& outText,
                                   bool& outEditable) {
    outEditable = false;
    const char* title = GetTitle(inParent, inIndex);
    outText = UTF8ToUTF16(FilterText(title));
}

SInt8 CFilterPrefsListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    const Configuration* config = FilterConfig(mConfigs.GetConfigSelection());
    outMessage = cmd_FilterCheckboxFirst + inIndex;
    // The box of a protected configuration still shows its state but cannot be switched;
    // ObeyCommand refuses the change as well.
    if (GlobalFilterManager::IsConfigProtected(config)) outMessage |= kDisabledBox;
    return GlobalFilterManager::GetPrefsPanelEnabled(config, UInt16(inIndex)) ? 1 : 0;
}

const char* CFilterPrefsListData::GetTitle(void*, SInt32 inIndex) {
    // Emptied first, so that the title of an earlier row cannot remain if the lookup writes
    // nothing. The pointer returned lasts until the next call.
    mTitle.clear();
    GetIndexedString(kFilterPanelNames, SInt16(inIndex), mTitle);
    return mTitle.c_str();
}

bool CFilterPrefsListData::ObeyCommand(void*, const std::vector<ListRowRef>*, CommandT inCommand, void* ioParam) {
    if (inCommand < cmd_FilterCheckboxFirst || inCommand > cmd_FilterCheckboxLast) return false;
    Configuration* config = FilterConfig(mConfigs.GetConfigSelection());
    // True although nothing changes: the command was meant for this list and must not travel on to
    // another handler.
    if (!config || GlobalFilterManager::IsConfigProtected(config)) return true;
    GlobalFilterManager::SetPrefsPanelEnabled(config, UInt16(inCommand - cmd_FilterCheckboxFirst),
                                              ioParam && *static_cast<SInt32*>(ioParam) != 0);
    return true;
}

// ---------------------------------------------------------------------------------------
// URL patterns

Configuration* CFilterURLListData::Config() const { return FilterConfig(mConfigs.GetConfigSelection()); }

URLRef* CFilterURLListData::Ref(SInt32 inRow) const {
    // The test must come before the conversion, since row -1 would otherwise become 65535. The
    // reference is looked up by the current selection, so the same row gives another object once
    // the panel changes.
    return inRow >= 1 ? GlobalFilterManager::GetURLRef(Config(), mConfigs.GetPanelSelection(), UInt16(inRow)) : nullptr;
}

SInt32 CFilterURLListData::CountRowsInParent(void* inParent) {
    // Panel 0 means that no panel is selected, and so there are no patterns to list.
    if (inParent || !Config() || mConfigs.GetPanelSelection() == 0) return 0;
    return GlobalFilterManager::CountURLRefs(Config(), mConfigs.GetPanelSelection());
}

void CFilterURLListData::GetData(void*, SInt32 inIndex, SInt16, UInt32, std::u16string& outText, bool& outEditable) {
    outText = UTF8ToUTF16(FilterText(GlobalFilterManager::GetURLRefURL(Ref(inIndex))));
    outEditable = !GlobalFilterManager::IsConfigProtected(Config());
}

SInt8 CFilterURLListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    outMessage = cmd_FilterCheckboxFirst + inIndex;
    if (GlobalFilterManager::IsConfigProtected(Config())) outMessage |= kDisabledBox;
    return GlobalFilterManager::GetURLRefEnabled(Ref(inIndex)) ? 1 : 0;
}

void CFilterURLListData::Set(void*, SInt32 inIndex, SInt16, std::u16string_view inText) {
    URLRef* ref = Ref(inIndex);
    if (!ref || inText.empty() || GlobalFilterManager::IsConfigProtected(Config())) return;
    (void)GlobalFilterManager::SetURLRefURL(ref, UTF16ToUTF8(inText).c_str());
}

const char* CFilterURLListData::GetTitle(void*, SInt32 inIndex) {
    const char* pattern = GlobalFilterManager::GetURLRefURL(Ref(inIndex));
    // Null tells the caller that the row has no title; otherwise the pattern is copied into
    // mTitle, and the pointer is good until the next call.
    if (!pattern) return nullptr;
    mTitle = pattern;
    return mTitle.c_str();
}

// Also serves DoMove, ItemIsAcceptable and Add as the test for whether patterns may be changed at
// all.
bool CFilterURLListData::AllowDrag() { return Config() && !GlobalFilterManager::IsConfigProtected(Config()); }

void CFilterURLListData::InitMove() {
    // These two calls come before the patterns are reordered, because the window works on a single
    // reference while this list shifts them about. Deleting and copying make the same pair of
    // calls first.
    mWindow.GetPanel();
    mWindow.ForgetReference();
    GlobalFilterManager::InitMoveURL();
}

void CFilterURLListData::Push(void*, SInt32 inIndex) { GlobalFilterManager::AddMoveURL(UInt16(inIndex)); }

bool CFilterURLListData::DoMove(void*, SInt32 inIndex) {
    if (!AllowDrag()) return false;
    // The manager gets row numbers, not pointers, so the selection must still be the one the rows
    // were pushed under. A negative drop row becomes 0, as for configurations.
    GlobalFilterManager::DoMoveURL(mConfigs.GetConfigSelection(), mConfigs.GetPanelSelection(),
                                   UInt16(std::max<SInt32>(0, inIndex)));
    mWindow.Rebuild(GetTable());
    return true;
}

bool CFilterURLListData::ItemIsAcceptable(DragReference, ItemReference) {
    // The dragged item itself is not examined; the answer rests on the target having a panel and
    // an unprotected configuration.
    return AllowDrag() && mConfigs.GetPanelSelection() != 0;
}

void CFilterURLListData::Add(void*, SInt32 inIndex, const char* inURL, const char* inTitle) {
    Configuration* config = Config();
    const UInt16 panel = mConfigs.GetPanelSelection();
    // The title steps in when the address is null or empty.
    const std::string pattern = FilterText(inURL && *inURL ? inURL : inTitle);
    if (!AllowDrag() || panel == 0 || pattern.empty()) return;
    if (!GlobalFilterManager::AddURLRef(config, panel, pattern.c_str(), true)) return;
    // Made last, then moved to where it fell.
    InitMove();
    // The count is taken after adding, so it is the row of the new pattern: where there were four,
    // row 5 is pushed and moved to the drop row. DoMove then rebuilds the table, so Add need not.
    Push(nullptr, GlobalFilterManager::CountURLRefs(config, panel));
    (void)DoMove(nullptr, inIndex);
}

bool CFilterURLListData::Remove(void*, SInt32 inIndex, bool) {
    // Does not rebuild the table. The answer is true even when the row has no pattern.
    if (URLRef* ref = Ref(inIndex)) GlobalFilterManager::RemoveURLRef(Config(), ref);
    return true;
}

void CFilterURLListData::Open(void*, SInt32 inIndex, const EventRecord&) { (void)EditPattern(UInt16(inIndex)); }

std::vector<std::string> CFilterURLListData::PatternsInUse() const {
    std::vector<std::string> patterns;
    // The set answers whether a pattern was seen, while the vector keeps the order of first
    // appearance: a*, b*, a* gives a*, b*.
    std::set<std::string> seen;
    const Configuration* config = Config();
    // Goes through the panels of the whole configuration, not just the selected one. Panels and
    // patterns both count from 1, so the last number is included.
    for (UInt16 panel = 1; panel <= GlobalFilterManager::CountPrefsPanels(); ++panel)
        for (UInt16 n = 1; n <= GlobalFilterManager::CountURLRefs(config, panel); ++n) {
            const std::string pattern =
                FilterText(GlobalFilterManager::GetURLRefURL(GlobalFilterManager::GetURLRef(config, panel, n)));
            if (!pattern.empty() && seen.insert(pattern).second) patterns.push_back(pattern);
        }
    return patterns;
}

bool CFilterURLListData::ConfirmUnprotect() {
    Configuration* config = Config();
    // An unprotected configuration passes without a question, so callers can use this as a plain
    // gate before editing.
    if (!GlobalFilterManager::IsConfigProtected(config)) return true;
    const UInt8 flags = GlobalFilterManager::GetConfigProtected(config);
    // Bit 2 marks the publisher's protection, and the dialog is told which of the two cases it is
    // asking about.
    if (!FilterConfirmUnprotect((flags & 2) != 0, Super(mWindow))) return false;
    // Clears the lower four bits and keeps the rest: 0x12 becomes 0x10. Editing the configuration
    // itself leaves a 1 there instead.
    GlobalFilterManager::SetConfigProtected(config, UInt8(flags & 0xF0));
    // Boxes that were shown disabled have to be told that they can be used again.
    mWindow.ListenToMessage(msg_FilterEnableCheckboxes, nullptr);
    return true;
}

bool CFilterURLListData::EditPattern(UInt16 inRow) {
    Configuration* config = Config();
    const UInt16 panel = mConfigs.GetPanelSelection();
    // Row 0 asks for a new pattern, so a null reference is normal there; for any other row it
    // means that the pattern is missing and the edit stops.
    URLRef* ref = inRow ? Ref(inRow) : nullptr;
    // The question about protection stands last, so the user is not asked about an edit that could
    // not take place anyway.
    if (!config || panel == 0 || (inRow && !ref) || !ConfirmUnprotect()) return false;
    std::string pattern = FilterText(GlobalFilterManager::GetURLRefURL(ref));
    const std::vector<std::string> inUse = PatternsInUse();
    // Cancelling or emptying the text leaves the patterns as they were, but a protection lifted
    // just before stays lifted.
    if (FilterManagerURLDialog(pattern, &inUse, Super(mWindow)) != msg_OK || pattern.empty()) return false;
    if (ref)
        (void)GlobalFilterManager::SetURLRefURL(ref, pattern.c_str());
    else if (!GlobalFilterManager::AddURLRef(config, panel, pattern.c_str(), true))
        return false;
    mWindow.Rebuild(GetTable());
    return true;
}

bool CFilterURLListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&,
                                           UInt16&, Str255) {
    switch (inCommand) {
        case cmd_FilterDelete:
        case cmd_FilterEdit:
        case cmd_FilterDeleteButton:
        case cmd_FilterEditRow:
        case cmd_FilterCopyMenu: outEnabled = inSelection; return true;
        case cmd_FilterNewURL: outEnabled = true; return true;
        default:
            // The entries of the "Copy to" submenu.
            if (inCommand > kCopyToFirstCommand && inCommand <= kCopyToFirstCommand + 0xFFFF) {
                outEnabled = inSelection;
                return true;
            }
            return false;
    }
}

bool CFilterURLListData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                                     void* ioParam) {
    if (inCommand >= cmd_FilterCheckboxFirst && inCommand <= cmd_FilterCheckboxLast) {
        // The command is used up without effect, so a protected pattern keeps its state.
        if (GlobalFilterManager::IsConfigProtected(Config())) return true;
        GlobalFilterManager::SetURLRefEnabled(Ref(inCommand - cmd_FilterCheckboxFirst),
                                              ioParam && *static_cast<SInt32*>(ioParam) != 0);
        return true;
    }
    // Here the fallback is the remembered pattern, not the configuration.
    const SInt32 row = CommandRow(inSelection, mConfigs.GetRefSelection());
    switch (inCommand) {
        case cmd_FilterDelete:
        case cmd_FilterDeleteButton:
            // A protected configuration's patterns are not deleted, and nobody is asked.
            if (row && !GlobalFilterManager::IsConfigProtected(Config())) {
                // The window lets go of the pattern before the question, so it holds no reference
                // to one that may be deleted.
                mWindow.GetPanel();
                mWindow.ForgetReference();
                mWindow.AskToRemove(2);
            }
            return true;
        case cmd_FilterEdit:
        case cmd_FilterEditRow:
            if (row) (void)EditPattern(UInt16(row));
            return true;
        case cmd_FilterNewURL: (void)EditPattern(0); return true;
        case cmd_FilterCopyTo: {
            // This is the entry's place in the submenu, from 1, and not a configuration index;
            // mCopyTargets translates it.
            const SInt32 item = ioParam ? *static_cast<const SInt32*>(ioParam) : 0;
            // Also catches a choice that arrives after the targets were cleared, since any item is
            // then past the end.
            if (row == 0 || item < 1 || size_t(item) > mCopyTargets.size()) return true;
            mWindow.GetPanel();
            mWindow.ForgetReference();
            GlobalFilterManager::CopyURLRef(mConfigs.GetConfigSelection(), mConfigs.GetPanelSelection(), UInt16(row),
                                            mCopyTargets[size_t(item - 1)]);
            mWindow.Rebuild(GetTable());
            return true;
        }
        default: break;
    }
    return false;
}

void CFilterURLListData::SetupMenu(LMenu* inMenu) {
    // Old targets go first, even if the menu turns out to have no copy entry, so that a stale list
    // cannot be matched with a new menu.
    mCopyTargets.clear();
    const SInt16 copyItem = inMenu ? inMenu->IndexFromCommand(cmd_FilterCopyMenu) : 0;
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    if (copyItem == 0) return;
    auto targets = std::make_unique<LMenu>(ResIDT(cmd_FilterCopyTo), std::string());
    for (UInt16 index = 1; index <= GlobalFilterManager::CountConfigs(); ++index) {
        const Configuration* config = GlobalFilterManager::GetConfig(index);
        // A protected configuration cannot take a copy and is left out, which is why places in the
        // submenu and configuration indexes can differ.
        if (!config || GlobalFilterManager::IsConfigProtected(config)) continue;
        SMenuItem entry;
        entry.text = FilterText(GlobalFilterManager::GetConfigName(config));
        if (entry.text.empty() || entry.text == "-") entry.text = " " + entry.text;  // never a separator
        entry.command = kCopyToFirstCommand + index;
        targets->InsertItem(entry, targets->CountItems());
        // Must be filled in step with the submenu. With configurations 1 to 3 and the second
        // protected, it holds 1 and 3, so item 2 means configuration 3.
        mCopyTargets.push_back(index);
    }
    SMenuItem* item = inMenu->GetItem(copyItem);
    if (!bar || mCopyTargets.empty()) {
        // With no menu bar to carry the submenu or no target to offer, the entry is disabled and
        // the new submenu is released on return.
        item->enabled = false;
        mCopyTargets.clear();
        return;
    }
    (void)bar->RemoveMenu(ResIDT(cmd_FilterCopyTo));
    // A submenu left over under this ID was removed just above, so there are not two with one ID.
    // The bar takes over ownership here, and targets must not be used afterwards.
    bar->InstallSubMenu(std::move(targets));
    item->submenuID = ResIDT(cmd_FilterCopyTo);
}

void CFilterURLListData::FinishMenu() {
    // Has to run after the chosen command was obeyed: once the targets are cleared,
    // cmd_FilterCopyTo finds no configuration to copy to.
    if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) (void)bar->RemoveMenu(ResIDT(cmd_FilterCopyTo));
    mCopyTargets.clear();
}

CommandT CFilterURLListData::RemoveFromContextualMenu(bool, bool inSelection, bool inFirst) {
    static constexpr CommandT kNoneWithPanel[] = {cmd_FilterEditRow, cmd_FilterCopyMenu};
    static constexpr CommandT kNone[] = {cmd_FilterEditRow, cmd_FilterNewURL, cmd_FilterCopyMenu};
    static constexpr CommandT kProtected[] = {cmd_FilterDelete, cmd_FilterNewURL};
    // Works as in the configuration list: one command per call, 0 at the end, with the place kept
    // in mRemoved.
    if (inFirst) mRemoved = 0;
    const CommandT* list = nullptr;
    SInt16 count = 0;
    if (!inSelection) {
        // With a panel selected but no pattern, the entry for a new URL stays, as there is a place
        // to put one; without a panel it goes too.
        if (mConfigs.GetPanelSelection())
            list = kNoneWithPanel, count = 2;
        else
            list = kNone, count = 3;
    } else if (GlobalFilterManager::IsConfigProtected(Config())) {
        // A protected configuration loses deleting and adding but can still be copied from.
        // Without protection nothing is removed.
        list = kProtected, count = 2;
    }
    return list && mRemoved < count ? list[mRemoved++] : 0;
}

// ---------------------------------------------------------------------------------------
// Object rules

namespace {

std::u16string RuleKind(UInt8 inAllow) {
    std::string text;
    // The string list holds the word for allowing rules first and the other one second.
    GetIndexedString(kFilterRuleKinds, inAllow ? 1 : 2, text);
    return UTF8ToUTF16(text);
}

template <class Rule>
Rule* NthRule(Rule* inFirst, SInt32 inRow) {
    // Row 1 is the head, and row 3 takes two steps. A row below 1 or past the end gives null,
    // which callers use as their check.
    Rule* rule = inRow >= 1 ? inFirst : nullptr;
    for (SInt32 n = 1; rule && n < inRow; ++n) rule = rule->mNext;
    return rule;
}

template <class Rule>
SInt32 CountRules(const Rule* inFirst) {
    SInt32 count = 0;
    for (const Rule* rule = inFirst; rule; rule = rule->mNext) ++count;
    return count;
}

// Unlinks the rule of a row from its chain and answers it (null for none).
template <class Rule>
Rule* UnlinkRule(Rule*& ioHead, SInt32 inRow) {
    // The walk holds the address of a link rather than a rule, so removing row 1 rewrites ioHead
    // itself and needs no case of its own. The rule keeps its old mNext, and the caller must
    // relink or delete it.
    Rule** link = &ioHead;
    for (SInt32 n = 1; *link && n < inRow; ++n) link = &(*link)->mNext;
    Rule* rule = inRow >= 1 ? *link : nullptr;
    if (rule) *link = rule->mNext;
    return rule;
}

template <class Rule>
void AppendRule(Rule*& ioHead, Rule* inRule) {
    // The new rule's own mNext is not touched, so it must be null already or the chain would not
    // end there. For an empty chain the link is ioHead itself.
    Rule** link = &ioHead;
    while (*link) link = &(*link)->mNext;
    *link = inRule;
}

// Moves the rule of a row right after the rule of another row (0: to the front; past the
// end: to the end). A rule dropped on itself or just below its predecessor stays.
template <class Rule>
bool MoveRuleAfter(Rule*& ioHead, SInt32 inRow, SInt32 inAfter) {
    const SInt32 count = CountRules(ioHead);
    if (inRow < 1 || inRow > count) return false;
    inAfter = std::clamp<SInt32>(inAfter, 0, count);
    // False means that nothing moved, which lets DoMove skip marking the data as changed. Row 3
    // dropped after 2 or after 3 is already in its place.
    if (inAfter == inRow || inAfter == inRow - 1) return false;
    // The target has to be found before the unlinking, because that shifts the rows. Moving row 1
    // after row 3 in A B C D finds C and gives B C A D; looked up later, row 3 would be D.
    Rule* after = inAfter >= 1 ? NthRule(ioHead, inAfter) : nullptr;
    Rule* rule = UnlinkRule(ioHead, inRow);
    if (!after) {
        rule->mNext = ioHead;
        ioHead = rule;
    } else {
        rule->mNext = after->mNext;
        after->mNext = rule;
    }
    return true;
}

}  // namespace

void CFilterRulesData::Attach(URLRef* inRef, bool inReadOnly) {
    // A reference of another panel, or one without a record, counts as none, and the rule lists
    // then show no rows. The pointer is borrowed, so Attach must be called again before the URLRef
    // goes away.
    mRef = inRef && inRef->mPanel == GlobalFilterManager::kEmbed && inRef->mHasRecord ? inRef : nullptr;
    mReadOnly = inReadOnly;
}

void CFilterRulesData::Changed() {
    // The rules are written directly into the record, past the manager's setters, so both the
    // manager and the owning configuration have to be marked here. Methods that alter a rule call
    // this after success.
    GlobalFilterManager::sModified = true;
    if (mRef && mRef->mConfig) mRef->mConfig->mChanged = 1;
}

bool CFilterRulesData::DoMove(void*, SInt32 inIndex) {
    // A drop that leaves the order as it was also ends here, without marking a change or
    // rebuilding.
    if (!CanChange() || !MoveRule(mDragged, inIndex)) return false;
    Changed();
    mWindow.Rebuild(GetTable());
    return true;
}

void CFilterRulesData::Open(void*, SInt32 inIndex, const EventRecord&) { (void)Edit(inIndex); }

bool CFilterRulesData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                         Str255) {
    switch (inCommand) {
        case cmd_FilterNewRule: outEnabled = CanChange(); return true;
        case cmd_FilterDelete:
        case cmd_FilterEditRow: outEnabled = inSelection && CanChange(); return true;
        default: return false;
    }
}

bool CFilterRulesData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                                   void* ioParam) {
    if (inCommand >= cmd_FilterCheckboxFirst && inCommand <= cmd_FilterCheckboxLast) {
        // SetEnabled answers false for a row without a rule, and nothing is marked as changed in
        // that case.
        if (CanChange() &&
            SetEnabled(inCommand - cmd_FilterCheckboxFirst, ioParam && *static_cast<SInt32*>(ioParam) != 0))
            Changed();
        return true;
    }
    switch (inCommand) {
        // Row 0 makes a new rule, the same convention as EditPattern.
        case cmd_FilterNewRule: (void)Edit(0); return true;
        case cmd_FilterEditRow: (void)Edit(CommandRow(inSelection, 0)); return true;
        case cmd_FilterDelete:
            // The page's Delete button asks nobody.
            if (Remove(nullptr, CommandRow(inSelection, 0), false)) mWindow.Rebuild(GetTable());
            return true;
        default: return false;
    }
}

CFilterRuleListData::CFilterRuleListData(CFilterWindow& inWindow, bool inNames)
    : CFilterRulesData(inWindow), mNames(inNames) {
    mColumnWidths[0] = 190;
    mColumnWidths[1] = 56;
}

PrefsEmbedURLRule** CFilterRuleListData::Head() const {
    if (!mRef) return nullptr;
    // Answers the address of the head pointer, not the first rule, so that adding, moving and
    // removing can replace the head. One class thus serves both chains, with mNames choosing
    // between them.
    return mNames ? &mRef->mEmbed.mNameRules : &mRef->mEmbed.mURLRules;
}

PrefsEmbedURLRule* CFilterRuleListData::Rule(SInt32 inRow) const {
    PrefsEmbedURLRule** head = Head();
    return head ? NthRule(*head, inRow) : nullptr;
}

SInt32 CFilterRuleListData::CountRowsInParent(void* inParent) {
    PrefsEmbedURLRule** head = Head();
    return inParent || !head ? 0 : CountRules(*head);
}

void CFilterRuleListData::GetData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                                  bool& outEditable) {
    outText.clear();
    outEditable = false;
    const PrefsEmbedURLRule* rule = Rule(inIndex);
    if (!rule) return;
    if (GetColumnPosition(inPosition) == 1) {
        outText = UTF8ToUTF16(FilterText(rule->mPattern));
        // The pattern can be edited in place; the kind in the other column is changed through the
        // dialog.
        outEditable = !mReadOnly;
    } else {
        outText = RuleKind(rule->mAllow);
    }
}

SInt8 CFilterRuleListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    const PrefsEmbedURLRule* rule = Rule(inIndex);
    outMessage = cmd_FilterCheckboxFirst + inIndex;
    if (mReadOnly) outMessage |= kDisabledBox;
    // -1 stands for a row without a rule, as distinct from 0 for one that is switched off.
    return rule ? (rule->mEnabled ? 1 : 0) : -1;
}

bool CFilterRuleListData::SetEnabled(SInt32 inRow, bool inOn) {
    PrefsEmbedURLRule* rule = Rule(inRow);
    if (rule) rule->mEnabled = inOn ? 1 : 0;
    return rule != nullptr;
}

bool CFilterRuleListData::MoveRule(SInt32 inRow, SInt32 inAfter) {
    PrefsEmbedURLRule** head = Head();
    return head && MoveRuleAfter(*head, inRow, inAfter);
}

void CFilterRuleListData::Add(void*, SInt32 inIndex, const char* inURL, const char* inTitle) {
    const std::string text = FilterText(inURL && *inURL ? inURL : inTitle);
    PrefsEmbedURLRule** head = Head();
    // Edit opens the dialog with the dropped text and appends the rule. If the user cancels, the
    // chain is untouched and there is nothing to move.
    if (text.empty() || !CanChange() || !head || !Edit(0, text)) return;
    // Made last, then moved to where it fell.
    InitMove();
    // The count now includes the new rule and so names its row. Should it already lie where it was
    // dropped, DoMove does nothing, but Edit has rebuilt the table.
    Push(nullptr, CountRules(*head));
    (void)DoMove(nullptr, inIndex);
}

void CFilterRuleListData::Set(void*, SInt32 inIndex, SInt16, std::u16string_view inText) {
    PrefsEmbedURLRule* rule = Rule(inIndex);
    if (!rule || mReadOnly || inText.empty()) return;
    // Longer text is cut at kMaxText bytes, the same limit that Edit applies.
    const std::string pattern = UTF16ToUTF8(inText).substr(0, GlobalFilterManager::kMaxText);
    // The text comes from strdup and so goes back through free, while the rule itself is made with
    // new and removed with delete. The two must not be mixed.
    std::free(rule->mPattern);
    rule->mPattern = strdup(pattern.c_str());
    Changed();
}

const char* CFilterRuleListData::GetTitle(void*, SInt32 inIndex) {
    const PrefsEmbedURLRule* rule = Rule(inIndex);
    if (!rule || !rule->mPattern) return nullptr;
    mTitle = rule->mPattern;
    return mTitle.c_str();
}

bool CFilterRuleListData::Remove(void*, SInt32 inIndex, bool) {
    PrefsEmbedURLRule** head = Head();
    if (!head || mReadOnly) return false;
    // Taken out of the chain before its memory is released, so no link points to a deleted rule.
    // Rebuilding the table is left to the caller.
    if (PrefsEmbedURLRule* rule = UnlinkRule(*head, inIndex)) {
        std::free(rule->mPattern);
        delete rule;
        Changed();
    }
    return true;
}

bool CFilterRuleListData::Edit(SInt32 inRow, const std::string& inPattern) {
    PrefsEmbedURLRule** head = Head();
    PrefsEmbedURLRule* rule = inRow ? Rule(inRow) : nullptr;
    if (!head || mReadOnly || (inRow && !rule)) return false;
    // An existing rule brings its own text; a new one starts with the dropped text, or with a
    // pattern for http addresses if none was given.
    std::string pattern = rule ? FilterText(rule->mPattern) : inPattern.empty() ? "http://*" : inPattern;
    UInt8 allow = rule ? rule->mAllow : 0;
    if (FilterManagerRuleDialog(pattern, allow, Super(mWindow)) != msg_OK) return false;
    // Clearing the field in the dialog does not cancel: the rule gets the default pattern instead.
    if (pattern.empty()) pattern = "http://*";
    pattern = pattern.substr(0, GlobalFilterManager::kMaxText);
    if (!rule) {
        // Created only after the dialog was confirmed, so cancelling leaves no half-made rule in
        // the chain. It goes last; Add moves it afterwards.
        rule = new PrefsEmbedURLRule;
        AppendRule(*head, rule);
    } else {
        // The old text is released here because the pointer is overwritten below. A new rule has
        // no old text to release.
        std::free(rule->mPattern);
    }
    rule->mPattern = strdup(pattern.c_str());
    rule->mAllow = allow;
    Changed();
    mWindow.Rebuild(GetTable());
    return true;
}

CFilterSizeListData::CFilterSizeListData(CFilterWindow& inWindow) : CFilterRulesData(inWindow) {
    mColumnWidths[0] = 70;
    mColumnWidths[1] = 70;
    mColumnWidths[2] = 70;
}

PrefsEmbedSizeRule* CFilterSizeListData::Rule(SInt32 inRow) const {
    return mRef ? NthRule(mRef->mEmbed.mSizeRules, inRow) : nullptr;
}

SInt32 CFilterSizeListData::CountRowsInParent(void* inParent) {
    return inParent || !mRef ? 0 : CountRules(mRef->mEmbed.mSizeRules);
}

void CFilterSizeListData::GetData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                                  bool& outEditable) {
    outText.clear();
    outEditable = false;
    const PrefsEmbedSizeRule* rule = Rule(inIndex);
    if (!rule) return;
    // Positions 1 and 2 are the sizes and can be edited in place; the remaining column shows the
    // kind.
    switch (GetColumnPosition(inPosition)) {
        case 1:
            outText = UTF8ToUTF16(std::to_string(rule->mWidth));
            outEditable = !mReadOnly;
            break;
        case 2:
            outText = UTF8ToUTF16(std::to_string(rule->mHeight));
            outEditable = !mReadOnly;
            break;
        default: outText = RuleKind(rule->mAllow); break;
    }
}

SInt8 CFilterSizeListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    const PrefsEmbedSizeRule* rule = Rule(inIndex);
    outMessage = cmd_FilterCheckboxFirst + inIndex;
    if (mReadOnly) outMessage |= kDisabledBox;
    return rule ? (rule->mEnabled ? 1 : 0) : -1;
}

bool CFilterSizeListData::SetEnabled(SInt32 inRow, bool inOn) {
    PrefsEmbedSizeRule* rule = Rule(inRow);
    if (rule) rule->mEnabled = inOn ? 1 : 0;
    return rule != nullptr;
}

bool CFilterSizeListData::MoveRule(SInt32 inRow, SInt32 inAfter) {
    // Without an attached record the test on mRef stops before the chain is touched.
    return mRef && MoveRuleAfter(mRef->mEmbed.mSizeRules, inRow, inAfter);
}

void CFilterSizeListData::Set(void*, SInt32 inIndex, SInt16 inPosition, std::u16string_view inText) {
    PrefsEmbedSizeRule* rule = Rule(inIndex);
    if (!rule || mReadOnly) return;
    // Reads the leading digits, so "120px" gives 120, while "abc" gives 0 and is refused below.
    const long value = std::strtol(UTF16ToUTF8(inText).c_str(), nullptr, 10);
    // Accepts 1 to 32767, which is what fits a positive SInt16; 40000 would otherwise change its
    // value in the conversion. Position 1 sets the width and another position the height.
    if (value <= 0 || value > 0x7FFF) return;
    (GetColumnPosition(inPosition) == 1 ? rule->mWidth : rule->mHeight) = SInt16(value);
    Changed();
}

bool CFilterSizeListData::Remove(void*, SInt32 inIndex, bool) {
    // This test also has to rule out a missing record, because mRef is used right after it without
    // a check of its own.
    if (!CanChange()) return false;
    if (PrefsEmbedSizeRule* rule = UnlinkRule(mRef->mEmbed.mSizeRules, inIndex)) {
        // A size rule has no text of its own to free, unlike a pattern rule.
        delete rule;
        Changed();
    }
    return true;
}

bool CFilterSizeListData::Edit(SInt32 inRow) {
    PrefsEmbedSizeRule* rule = inRow ? Rule(inRow) : nullptr;
    if (!CanChange() || (inRow && !rule)) return false;
    // A new rule starts at 1 by 1, the smallest size that Set accepts. The dialog changes these
    // copies, so cancelling leaves an existing rule as it was.
    SInt16 width = rule ? rule->mWidth : 1, height = rule ? rule->mHeight : 1;
    UInt8 allow = rule ? rule->mAllow : 0;
    if (FilterManagerSizeDialog(width, height, allow, Super(mWindow)) != msg_OK) return false;
    if (!rule) {
        rule = new PrefsEmbedSizeRule;
        // Linked in before its values are set, which is harmless as the table is not rebuilt until
        // they are in place.
        AppendRule(mRef->mEmbed.mSizeRules, rule);
    }
    rule->mWidth = width;
    rule->mHeight = height;
    rule->mAllow = allow;
    Changed();
    mWindow.Rebuild(GetTable());
    return true;
}
