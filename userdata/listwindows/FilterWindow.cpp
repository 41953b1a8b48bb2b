/*
 * Runs the site-settings window: the user picks a configuration, a panel and a pattern in three
 * lists, and the page beside them shows the settings of that pattern. A change of selection
 * reaches UpdateLists, which writes the open page back with GetPanel, takes over the new rows,
 * rebuilds the dependent lists and has SetPanel fill the next page. One table of bindings drives
 * both directions, so a control is filled and read by the same entry. The page is tied to its
 * reference by pointer, not by row, and that reference is looked up in the store again before it
 * is written. mUpdating marks the window's own list changes, so that their row messages do not
 * start another round.
 */
#include "userdata/listwindows/FilterWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/dialogs/SheetWindow.h"
#include "browser/dialogs/SiteSettingsDialogs.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"
#include "prefs/GlobalFilterManager.h"
#include "userdata/listwindows/CListOutlineTable.h"
#include "userdata/listwindows/FilterListData.h"

namespace {

// Sent to the top commander with a C string, the address to open, as its parameter.
constexpr CommandT kAppOpenURL = 9997;
constexpr MessageT kHelpButton = 106;
// The default pages; item 7 is this window's help.
constexpr SInt16 kPageDefaults = 130, kHelpPageItem = 7;
// Carries no parameter: the pane to open is left in Preferences::sActivePane beforehand.
constexpr CommandT kAppPreferences = 2002;
// The language buttons are four consecutive panes from kFirstLanguageButton, and slot = pane -
// 921, so pane 923 is slot 2. kPageOpenWeb is also the message its button sends.
constexpr PaneIDT kPageName = 903, kPageAuthor = 904, kPageWeb = 905, kPageVersion = 906, kPageOpenWeb = 908,
                  kPageProtectedNote = 909, kPagePublisherNote = 910, kFirstLanguageButton = 921;
// The comment captions by language slot.
constexpr PaneIDT kPageComments[4] = {911, 907, 912, 913};
// These four have names because code outside the binding table needs them too: the enabling rules
// read the first two switches, and the user agent is a text field with no binding.
constexpr PaneIDT kScriptRun = 1300, kEmbedGlobal = 1201, kEmbedImages = 1200, kUserAgentText = 1407;
constexpr MessageT kFirstPrefsLink = 500, kLastPrefsLink = 599;

// The script page's versions (script fields 3, 4 and 5): a major and a minor text field each,
// and a button that puts back the built-in version, 5.0 or 6.0.
struct VersionFields {
    // The reset button's pane number is also its message, which ListenToMessage answers by filling
    // the two text fields again.
    PaneIDT major, minor, reset;
};
// The position here is the index that ScriptVersion, ShowVersion and ReadVersion take, so the
// order must match the one in ScriptVersion.
constexpr VersionFields kScriptVersions[3] = {{1302, 1303, 1304}, {1306, 1307, 1308}, {1310, 1311, 1312}};

// Returns a reference so that the same lookup serves filling and storing. An index other than 0 or
// 1 means the third version.
UInt32& ScriptVersion(PrefsScript& ioRecord, int inIndex) {
    return inIndex == 0 ? ioRecord.mVersion : inIndex == 1 ? ioRecord.mVersionSecond : ioRecord.mVersionThird;
}

// How a control shows a one-byte field of a record: a check box (on for nonzero), a pop-up
// (item = value + 1; the script switch shows 2 and more as item 3), a radio button (on when the
// field has its value) or a check box for one bit.
enum class Shows { kCheck, kPopup, kRadio, kBit };

// Ties one control to one field. Several bindings may share a field: the radio buttons of a group,
// or the check boxes of single bits.
struct Binding {
    UInt16 panel;
    PaneIDT pane;
    Shows how;
    // Only Field gives this number a meaning, so a new number needs a case there as well; without
    // one the control is skipped.
    UInt8 field;    // the field's number in its record
    UInt8 arg = 0;  // the radio button's value, or the bit
};

// The controls of the six panel pages and the fields they show.
const std::vector<Binding>& Bindings() {
    using enum Shows;
    // Built once, on the first call, and constant from then on, so references to its entries stay
    // good.
    static const std::vector<Binding> table = [] {
        std::vector<Binding> b;
        using GFM = GlobalFilterManager;
        // Where panes and fields run in parallel a loop makes the entries: fields 1 to 3 are panes
        // 1100 to 1102. Field 4 breaks the run because it is a pop-up.
        for (UInt8 f = 1; f <= 3; ++f) b.push_back({GFM::kDisplay, PaneIDT(1099 + f), kCheck, f});
        b.push_back({GFM::kDisplay, 1103, kPopup, 4});
        for (UInt8 f = 5; f <= 9; ++f) b.push_back({GFM::kDisplay, PaneIDT(1099 + f), kCheck, f});
        // From here the panes no longer follow the field order: field 12 is pane 1109, ahead of
        // fields 10 and 11.
        b.push_back({GFM::kDisplay, 1110, kCheck, 10});
        b.push_back({GFM::kDisplay, 1111, kCheck, 11});
        b.push_back({GFM::kDisplay, 1109, kCheck, 12});
        b.push_back({GFM::kDisplay, 1112, kCheck, 13});

        b.push_back({GFM::kEmbed, kEmbedGlobal, kCheck, 22});
        b.push_back({GFM::kEmbed, kEmbedImages, kCheck, 1});
        for (UInt8 f = 2; f <= 9; ++f) b.push_back({GFM::kEmbed, PaneIDT(1200 + f), kCheck, f});
        // Listed in field order, while the pane numbers run backwards. With n = 0, fields 10 and
        // 15 go to panes 1213 and 1217; with n = 3, fields 13 and 18 go to panes 1210 and 1214.
        const PaneIDT urlRules[4] = {1213, 1212, 1211, 1210}, sizeRules[4] = {1217, 1216, 1215, 1214};
        for (UInt8 n = 0; n < 4; ++n) {
            b.push_back({GFM::kEmbed, urlRules[n], kCheck, UInt8(10 + n)});
            b.push_back({GFM::kEmbed, sizeRules[n], kCheck, UInt8(15 + n)});
        }
        b.push_back({GFM::kEmbed, 1229, kCheck, 20});

        b.push_back({GFM::kScript, kScriptRun, kPopup, 1});
        // Three radio buttons on one field: the last number is the value the field gets when that
        // button is on.
        b.push_back({GFM::kScript, 1301, kRadio, 2, 0});
        b.push_back({GFM::kScript, 1305, kRadio, 2, 1});
        b.push_back({GFM::kScript, 1309, kRadio, 2, 2});
        // Field 6 packs eight switches. Bits 0 to 6 are panes 1313 to 1319, and bit 7 sits apart
        // at pane 1329.
        for (UInt8 bit = 0; bit < 7; ++bit) b.push_back({GFM::kScript, PaneIDT(1313 + bit), kBit, 6, bit});
        b.push_back({GFM::kScript, 1329, kBit, 6, 7});
        // Pairs of pane and field; neither order follows the other, so each pair is spelled out.
        const std::pair<PaneIDT, UInt8> scriptChecks[] = {{1322, 7},  {1323, 8},  {1324, 9},  {1321, 10}, {1325, 11},
                                                          {1327, 12}, {1326, 13}, {1328, 14}, {1331, 15}, {1320, 16},
                                                          {1330, 17}, {1332, 18}, {1333, 19}, {1334, 20}};
        for (const auto& [pane, field] : scriptChecks) b.push_back({GFM::kScript, pane, kCheck, field});

        for (UInt8 v = 0; v < 3; ++v) b.push_back({GFM::kNetwork, PaneIDT(1408 + v), kRadio, 1, v});
        // The position in this array is the value stored in the record: 1414 stands for 7, 1411
        // for 8. Moving an entry would change what existing records mean, so a new button belongs
        // at the end, with the loop's limit raised.
        const PaneIDT identities[] = {1400, 1401, 1402, 1403, 1404, 1405, 1406, 1414, 1411, 1412, 1415};
        for (UInt8 v = 0; v < 11; ++v) b.push_back({GFM::kNetwork, identities[v], kRadio, 2, v});

        for (UInt8 f = 1; f <= 3; ++f) b.push_back({GFM::kCookie, PaneIDT(1500 + f), kCheck, f});
        // The acceptance mode is a number, not a switch: a pop-up of the modes.
        b.push_back({GFM::kCookie, 1500, kPopup, 4});

        for (UInt8 f = 1; f <= 11; ++f) b.push_back({GFM::kCompatibility, PaneIDT(1599 + f), kCheck, f});
        return b;
    }();
    return table;
}

// A record of any panel, as the page reads and writes it.
struct PanelRecord {
    // ReadRecord fills the one member that belongs to the panel asked for, so the other members
    // must not be read after it.
    PrefsDisplay display;
    PrefsEmbed embed;
    PrefsScript script;
    PrefsNetwork network;
    PrefsCookie cookie;
    PrefsCompatibility compatibility;
};

// The one-byte field of a record by its number; null for a field that is not one byte.
UInt8* Field(PanelRecord& ioRecord, UInt16 inPanel, UInt8 inField) {
    using GFM = GlobalFilterManager;
    // The pointer leads into ioRecord and is good only as long as that record. The numbers here
    // must agree with those in Bindings; both callers skip a null result.
    switch (inPanel) {
        case GFM::kDisplay: {
            PrefsDisplay& r = ioRecord.display;
            // Field n is entry n - 1, so the order of this array is the numbering: field 12 is
            // mAccessKeys.
            UInt8* fields[] = {&r.mUsePageColors,    &r.mUsePageFonts, &r.mUsePageFontSizes, &r.mUnderlineLinks,
                               &r.mBackgroundSounds, &r.mBlink,        &r.mMarquee,          &r.mStyleSheets,
                               &r.mFrames,           &r.mFrameBorders, &r.mFrameScrolling,   &r.mAccessKeys,
                               &r.mMetaRefresh};
            // The range is tested before indexing, since number 0 would otherwise reach in front
            // of the array.
            return inField >= 1 && inField <= 13 ? fields[inField - 1] : nullptr;
        }
        case GFM::kEmbed: {
            PrefsEmbed& r = ioRecord.embed;
            // The numbering has gaps: 14, 19 and 21 fall to the default and give null.
            switch (inField) {
                case 1: return &r.mShowImages;
                case 2: return &r.mShowBackgroundImages;
                case 3: return &r.mImagesOwnDomainOnly;
                case 4: return &r.mShowFrames;
                case 5: return &r.mFramesOwnDomainOnly;
                case 6: return &r.mShowPlugins;
                case 7: return &r.mPluginsOwnDomainOnly;
                case 8: return &r.mShowJava;
                case 9: return &r.mJavaOwnDomainOnly;
                case 10: return &r.mURLRulesJava;
                case 11: return &r.mURLRulesPlugins;
                case 12: return &r.mURLRulesFrames;
                case 13: return &r.mURLRulesImages;
                case 15: return &r.mSizeRulesJava;
                case 16: return &r.mSizeRulesPlugins;
                case 17: return &r.mSizeRulesFrames;
                case 18: return &r.mSizeRulesImages;
                case 20: return &r.mNameRulesImages;
                case 22: return &r.mSiteSwitch;
                default: return nullptr;
            }
        }
        case GFM::kScript: {
            PrefsScript& r = ioRecord.script;
            // Numbers 3, 4 and 5 are the 32-bit versions, which cannot be handed out as a byte;
            // ScriptVersion gives access to them.
            switch (inField) {
                case 1: return &r.mRunScripts;
                case 2: return &r.mIdentity;
                case 6: return &r.mSwitches;
                case 7: return &r.mReadReferrer;
                case 8: return &r.mSetCookies;
                case 9: return &r.mReadCookies;
                case 10: return &r.mSetStatus;
                case 11: return &r.mHistory;
                case 12: return &r.mOpenWindows;
                case 13: return &r.mOpenPopups;
                case 14: return &r.mMoveWindows;
                case 15: return &r.mFocusWindows;
                case 16: return &r.mHideToolbars;
                case 17: return &r.mJavaAccess;
                case 18: return &r.mEngineFlag0;
                case 19: return &r.mEngineFlag1;
                case 20: return &r.mContextMenuHandler;
                default: return nullptr;
            }
        }
        case GFM::kNetwork:
            // The user agent is text and has no number here; GetPanel and FillPanelPage handle it
            // on their own.
            return inField == 1 ? &ioRecord.network.mReferrer : inField == 2 ? &ioRecord.network.mIdentity : nullptr;
        case GFM::kCookie: {
            PrefsCookie& r = ioRecord.cookie;
            UInt8* fields[] = {&r.mSwitch, &r.mSessionCookies, &r.mRefuseOtherSites, &r.mAcceptMode};
            return inField >= 1 && inField <= 4 ? fields[inField - 1] : nullptr;
        }
        case GFM::kCompatibility: {
            PrefsCompatibility& r = ioRecord.compatibility;
            // Several names differ only in the case of the last letter: mComF and mComf, mComN and
            // mComn, mComC and mComc are separate fields.
            UInt8* fields[] = {&r.mComF, &r.mComN, &r.mComW, &r.mComf, &r.mComs, &r.mComn,
                               &r.mComI, &r.mComC, &r.mComc, &r.mComP, &r.mComA};
            return inField >= 1 && inField <= 11 ? fields[inField - 1] : nullptr;
        }
        default: return nullptr;
    }
}

// The type of the member selects the GetPrefs overload. FillPanelPage also calls this with a null
// reference, to fill a page that has no pattern selected. An unknown panel leaves outRecord as it
// was.
void ReadRecord(const URLRef* inRef, UInt16 inPanel, PanelRecord& outRecord) {
    using GFM = GlobalFilterManager;
    switch (inPanel) {
        case GFM::kDisplay: GFM::GetPrefs(inRef, outRecord.display); break;
        case GFM::kEmbed: GFM::GetPrefs(inRef, outRecord.embed); break;
        case GFM::kScript: GFM::GetPrefs(inRef, outRecord.script); break;
        case GFM::kNetwork: GFM::GetPrefs(inRef, outRecord.network); break;
        case GFM::kCookie: GFM::GetPrefs(inRef, outRecord.cookie); break;
        case GFM::kCompatibility: GFM::GetPrefs(inRef, outRecord.compatibility); break;
        default: break;
    }
}

// For the network panel the caller must first put its own malloc'ed copy, or null, into
// mUserAgent, as GetPanel does. A true result passes that copy to the reference; a false one
// leaves it here to be freed.
void WriteRecord(URLRef* inRef, UInt16 inPanel, PanelRecord& ioRecord) {
    using GFM = GlobalFilterManager;
    switch (inPanel) {
        case GFM::kDisplay: (void)GFM::SetPrefs(inRef, ioRecord.display); break;
        case GFM::kEmbed: (void)GFM::SetPrefs(inRef, ioRecord.embed); break;
        case GFM::kScript: (void)GFM::SetPrefs(inRef, ioRecord.script); break;
        case GFM::kNetwork:
            // The reference keeps its text unless the page gave another one.
            if (!GFM::SetPrefs(inRef, ioRecord.network)) std::free(ioRecord.network.mUserAgent);
            break;
        case GFM::kCookie: (void)GFM::SetPrefs(inRef, ioRecord.cookie); break;
        case GFM::kCompatibility: (void)GFM::SetPrefs(inRef, ioRecord.compatibility); break;
        default: break;
    }
}

// Turns a stored byte into the value its control shows. A pop-up counts from 1, so 0 shows item 1.
// In the script switch 1 shows item 2, and both 2 and 7 show item 3. For a bit, the byte 5 gives 1
// for bit 2 and 0 for bit 1.
SInt32 ControlValue(UInt8 inValue, const Binding& inBinding) {
    switch (inBinding.how) {
        case Shows::kCheck: return inValue != 0 ? 1 : 0;
        case Shows::kPopup:
            // The script switch shows 2 and more ("as the global setting") as its third item.
            return inBinding.panel == GlobalFilterManager::kScript && inValue >= 2 ? 3 : SInt32(inValue) + 1;
        case Shows::kRadio: return inValue == inBinding.arg ? 1 : 0;
        case Shows::kBit: return (inValue >> inBinding.arg) & 1;
    }
    return 0;
}

// The way back from ControlValue. It changes ioField in place, because radio buttons and bits
// decide only part of the outcome and the rest must stay as it was read.
void StoreValue(UInt8& ioField, SInt32 inValue, const Binding& inBinding) {
    switch (inBinding.how) {
        case Shows::kCheck: ioField = inValue != 0 ? 1 : 0; break;
        case Shows::kPopup:
            // Item 0 means that nothing is chosen, and the field stays. Item 3 stores 2, whichever
            // value from 2 up it was shown for.
            if (inValue >= 1) ioField = UInt8(inValue - 1);
            break;
        case Shows::kRadio:
            // A button that is off writes nothing, so the one that is on decides wherever it
            // stands in the table. With none on, the field keeps its value.
            if (inValue != 0) ioField = inBinding.arg;
            break;
        case Shows::kBit:
            // Touches its own bit alone: 0x81 with bit 7 switched off becomes 0x01.
            ioField = UInt8(inValue != 0 ? ioField | (1u << inBinding.arg) : ioField & ~(1u << inBinding.arg));
            break;
    }
}

// Every control below a view, captions and the links to the preferences window aside.
template <class Each>
void ForEachControl(LView& inView, Each&& inEach) {
    // Walks the view tree depth first; inView itself is not passed on. The two casts are separate
    // tests, so a pane that is both a control and a view is reported and also searched. Links to
    // the preferences that are controls come through as well, and FillPanelPage tells them apart
    // with IsPrefsLink.
    for (LPane* pane : inView.GetSubPanes()) {
        if (auto* control = dynamic_cast<LControl*>(pane)) inEach(*control);
        if (auto* view = dynamic_cast<LView*>(pane)) ForEachControl(*view, inEach);
    }
}

// Both ends belong to the range.
bool IsPrefsLink(PaneIDT inID) { return inID >= kFirstPrefsLink && inID <= kLastPrefsLink; }

}  // namespace

// ---------------------------------------------------------------------------------------

LPane* CFilterWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<CFilterWindow>(inData, inCommander, kFilterWindowID);
}

// Looks for the window without opening it. The result is null when there is none, or when the
// window with that ID is of another class, so callers must test it.
CFilterWindow* CFilterWindow::Find() {
    return dynamic_cast<CFilterWindow*>(WindowTools::FindWindowByID(kFilterWindowID));
}

CFilterWindow* CFilterWindow::Open() {
    return dynamic_cast<CFilterWindow*>(WindowTools::OpenOnce(kFilterWindowID, nullptr));
}

// Null when the pane is missing or is no outline table; callers test for that, so a layout may
// lack a list. The const_cast lets const methods use the lookup.
CListOutlineTable* CFilterWindow::GetTable(PaneIDT inID) const {
    return dynamic_cast<CListOutlineTable*>(const_cast<CFilterWindow*>(this)->FindPaneByID(inID));
}

// Order matters here: the list sources must exist before the tables get them, and the width of the
// configuration column must be noted before SetExpertMode changes it.
void CFilterWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kFilterWindowSlot, left, top, width, height);
    WindowTools::ResizeForScreen(this, left, top, width, height);

    // Created first because the panel and pattern sources keep a reference to it; the destructor
    // releases them in the opposite order.
    mConfigs = std::make_unique<CFilterConfigListData>(*this);
    mPanels = std::make_unique<CFilterPrefsListData>(*mConfigs);
    mURLs = std::make_unique<CFilterURLListData>(*this, *mConfigs);
    mURLRules = std::make_unique<CFilterRuleListData>(*this, false);
    mNameRules = std::make_unique<CFilterRuleListData>(*this, true);
    mSizeRules = std::make_unique<CFilterSizeListData>(*this);
    // Set before the listener is added to a table, as it ignores messages while it has no window.
    mRuleListener.window = this;
    const std::pair<PaneIDT, CListData*> ruleTables[] = {{kFilterURLRuleTable, mURLRules.get()},
                                                         {kFilterSizeRuleTable, mSizeRules.get()},
                                                         {kFilterNameRuleTable, mNameRules.get()}};
    for (const auto& [id, data] : ruleTables)
        if (CListOutlineTable* table = GetTable(id)) {
            table->SetListData(data);
            table->AddListener(&mRuleListener);
        }
    const std::pair<PaneIDT, CListData*> tables[] = {
        {kFilterConfigTable, mConfigs.get()}, {kFilterPanelTable, mPanels.get()}, {kFilterURLTable, mURLs.get()}};
    for (const auto& [id, data] : tables) {
        CListOutlineTable* table = GetTable(id);
        if (!table) continue;
        Rect frame{};
        table->CalcLocalFrameRect(frame);
        const SInt16 tableWidth = SInt16(frame.right - frame.left);
        // The configuration list keeps 16 pixels for its second column, the lock icon, and gives
        // the rest to the name: a table 180 wide gets columns of 164 and 16. The name column does
        // not go below 16.
        if (id == kFilterConfigTable) {
            data->SetColumnWidth(1, SInt16(std::max<SInt16>(16, SInt16(tableWidth - 16))));
            data->SetColumnWidth(2, 16);
        } else {
            data->SetColumnWidth(1, tableWidth);
        }
        table->SetListData(data);
        table->AddListener(this);
    }
    // The width from the layout is the one expert mode returns to. It has to be taken now, before
    // simple mode stretches the column; 180 stands in when the layout gives no usable width.
    if (LPane* column = FindPaneByID(kFilterConfigColumn)) {
        SDimension32 size;
        column->GetFrameSize(size);
        mExpertWidth = size.width > 0 ? SInt16(size.width) : 180;
    }
    // The command numbers double as the pane IDs of the buttons, hence the casts.
    for (PaneIDT id : {PaneIDT(cmd_FilterEdit), PaneIDT(cmd_FilterDeleteButton), PaneIDT(cmd_FilterExport),
                       PaneIDT(cmd_FilterNewConfig), PaneIDT(cmd_FilterImport), PaneIDT(cmd_FilterNewURL),
                       PaneIDT(kHelpButton), PaneIDT(kFilterExpertButton), PaneIDT(kFilterSimpleButton)})
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
    // One pass links the controls of the settings area, however deeply nested, so switching pages
    // needs no linking of its own.
    if (auto* area = dynamic_cast<LView*>(FindPaneByID(kFilterSettingsArea))) LinkControls(*area);
    // Comes last because it reads the selections, fills the page and sets buttons, and so needs
    // the sources and tables in place.
    SetExpertMode(Preferences::sFilterExpertMode != 0);
}

// Takes the window down in a fixed order: the sheet, the open page's values, the window's place,
// the tables' links to their sources, the panes, and then the sources.
CFilterWindow::~CFilterWindow() {
    StopIdling();
    delete mSheet;
    mSheet = nullptr;
    // Writes the open page back while its controls still exist; their values cannot be read once
    // the panes are deleted.
    GetPanel();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kFilterWindowSlot, left, top, width, height);
    for (PaneIDT id : {kFilterConfigTable, kFilterPanelTable, kFilterURLTable, kFilterURLRuleTable,
                       kFilterSizeRuleTable, kFilterNameRuleTable})
        if (CListOutlineTable* table = GetTable(id)) {
            // A table that is the current target hands that role to the window's super commander,
            // or the target would be left pointing at a deleted pane.
            if (table->IsOnDuty()) LCommander::SwitchTarget(GetSuperCommander());
            table->SetListData(nullptr);
        }
    LCommander::SetUpdateCommandStatus(true);
    (void)Preferences::Save();
    // The panes go before the sources they point to; the configuration source saves the store.
    while (!mSubPanes.empty()) {
        // Panes are taken from the back until none is left; the loop ends only because each round
        // shortens mSubPanes.
        LPane* pane = mSubPanes.back();
        RemoveSubPane(pane);
        ForgetPane(pane);
        delete pane;
    }
    // mConfigs goes last, since mPanels and mURLs refer to it.
    mSizeRules.reset();
    mNameRules.reset();
    mURLRules.reset();
    mURLs.reset();
    mPanels.reset();
    mConfigs.reset();
}

// From here on the controls' messages arrive in ListenToMessage.
void CFilterWindow::LinkControls(LView& inPage) {
    ForEachControl(inPage, [this](LControl& control) { control.AddListener(this); });
}

void CFilterWindow::SetExpertMode(bool inExpert) {
    // Set before anything else because UpdateLists, UpdateButtons and SetPanel read it, and so
    // does the answer to the two mode buttons.
    mExpert = inExpert;
    WindowTools::SetVisible(this, kFilterPanelColumn, inExpert);
    WindowTools::SetVisible(this, kFilterURLColumn, inExpert);
    LPane* configs = FindPaneByID(kFilterConfigColumn);
    LPane* area = FindPaneByID(kFilterSettingsArea);
    if (configs && area) {
        SDimension32 size;
        configs->GetFrameSize(size);
        SPoint32 areaPlace;
        area->GetFrameLocation(areaPlace);
        SPoint32 place;
        configs->GetFrameLocation(place);
        // Simple mode: the configurations reach to the settings area.
        const SInt16 width = inExpert ? mExpertWidth : SInt16(areaPlace.h - place.h);
        // ResizeFrameBy takes a difference, not a width. With the column at 10, the settings area
        // at 300 and a present width of 180, simple mode wants 290 and adds 110.
        configs->ResizeFrameBy(width - size.width, 0, ERedraw::Yes);
        if (CListOutlineTable* table = GetTable(kFilterConfigTable)) {
            Rect frame{};
            table->CalcLocalFrameRect(frame);
            // The name column follows the new width, less the 16 pixels of the lock column.
            mConfigs->SetColumnWidth(1, SInt16(std::max<SInt32>(16, frame.right - frame.left - 16)));
            table->UpdateCellDimensions();
        }
    }
    // Should setting these buttons send their messages, ListenToMessage drops them, because
    // mExpert already agrees with the button that is on.
    WindowTools::SetValue(this, kFilterExpertButton, inExpert ? 1 : 0);
    WindowTools::SetValue(this, kFilterSimpleButton, inExpert ? 0 : 1);
    WindowTools::SetVisible(this, cmd_FilterEdit, inExpert);
    WindowTools::SetVisible(this, cmd_FilterNewConfig, inExpert);
    WindowTools::SetVisible(this, cmd_FilterNewURL, inExpert);
    if (!inExpert) {
        mPanelRow = mRefRow = 0;
        mHasReference = false;
    }
    UpdateLists();
    SetPanel();
}

// Starts over after the store has changed as a whole: the open page is written back first, then
// the selection is dropped. The rows must be 0 before the lists are rebuilt, or Rebuild would
// select the old numbers again in lists that may hold something else.
void CFilterWindow::Update() {
    GetPanel();
    mConfigRow = mPanelRow = mRefRow = 0;
    mHasReference = false;
    mConfigs->SetSelection(0, 0, 0);
    Rebuild(GetTable(kFilterConfigTable));
    RebuildPanels();
    RebuildURLs();
    UpdateButtons();
    SetPanel();
}

// Selects a configuration from outside, with 0 for none; a row that cannot be selected also ends
// with no selection.
void CFilterWindow::SelectConfig(UInt16 inRow) {
    if (CListOutlineTable* table = GetTable(kFilterConfigTable)) {
        // Holds back the reaction to the row messages, so that one UpdateLists at the end deals
        // with the final selection instead of each step in between.
        mUpdating = true;
        table->UpdateAllListData();
        if (inRow == 0 || !table->Select(nullptr, inRow)) table->UnselectAllCells();
        mUpdating = false;
    }
    UpdateLists();
}

namespace {

// The first selected row counts when there are several. A missing or hidden table gives 0, so a
// leftover selection in a hidden list has no effect.
UInt16 SelectedRow(CListOutlineTable* inTable) {
    if (!inTable || !inTable->IsVisible()) return 0;
    const std::vector<ListRowRef> rows = inTable->GetSelectedRows();
    return rows.empty() ? 0 : UInt16(rows.front().index);
}

}  // namespace

// Reloads a table's rows and selects the remembered row again. Used for the rule tables too, which
// have no remembered row.
void CFilterWindow::Rebuild(CListOutlineTable* inTable) {
    if (!inTable) return;
    // The old flag is put back at the end rather than cleared, because this also runs inside
    // UpdateLists, which still needs it set.
    const bool updating = mUpdating;
    mUpdating = true;  // the rows made again are no change of the selection
    inTable->UpdateAllListData();
    UInt16* row = inTable == GetTable(kFilterConfigTable)  ? &mConfigRow
                  : inTable == GetTable(kFilterPanelTable) ? &mPanelRow
                  : inTable == GetTable(kFilterURLTable)   ? &mRefRow
                                                           : nullptr;
    // When the remembered row can no longer be selected, for instance because the list became
    // shorter, the window forgets it.
    if (row && *row && !inTable->Select(nullptr, *row)) *row = 0;
    // Keeps the configuration source in step with the three rows, including one just set to 0; the
    // other two sources hold a reference to it.
    mConfigs->SetSelection(mConfigRow, mPanelRow, mRefRow);
    mUpdating = updating;
}

void CFilterWindow::RebuildPanels() { Rebuild(GetTable(kFilterPanelTable)); }

void CFilterWindow::RebuildURLs() { Rebuild(GetTable(kFilterURLTable)); }

// Brings rows, lists, buttons and page into line with what is selected in the tables. The three
// cases go from the outermost list inwards, and a change further out covers those below it.
void CFilterWindow::UpdateLists() {
    if (mUpdating) return;
    // Must run before the rows change, so that edits on the open page are stored before another
    // pattern takes its place.
    GetPanel();
    mUpdating = true;
    const UInt16 config = SelectedRow(GetTable(kFilterConfigTable));
    UInt16 panel = mExpert ? SelectedRow(GetTable(kFilterPanelTable)) : 0;
    UInt16 ref = mExpert ? SelectedRow(GetTable(kFilterURLTable)) : 0;
    if (config != mConfigRow) {
        // The panel and pattern rows carry over to the new configuration, so the user can compare
        // the same panel in two of them. Going from configuration 1 to 2 with panel 3 and pattern
        // 4 keeps both, unless the rebuilt list cannot select row 4, in which case Rebuild clears
        // it.
        if (config == 0 || panel == 0) panel = ref = 0;
        mConfigRow = config;
        mPanelRow = panel;
        mRefRow = ref;
        // The selection has to be in the source before the rebuilds, because the panel and pattern
        // lists show what belongs to it.
        mConfigs->SetSelection(mConfigRow, mPanelRow, mRefRow);
        RebuildPanels();
        RebuildURLs();
    } else if (panel != mPanelRow) {
        if (config == 0 || panel == 0) panel = ref = 0;
        mPanelRow = panel;
        // A pattern row has no meaning in another panel's list, so it is dropped here.
        mRefRow = 0;
        mConfigs->SetSelection(mConfigRow, mPanelRow, mRefRow);
        RebuildURLs();
    } else if (ref != mRefRow) {
        mRefRow = (config == 0 || panel == 0) ? 0 : ref;
    }
    // Needed again after the cases: a pattern change has not been passed on yet.
    mConfigs->SetSelection(mConfigRow, mPanelRow, mRefRow);
    mUpdating = false;
    UpdateButtons();
    SetPanel();
}

// Deleting and exporting work in both modes with a configuration selected; editing and adding a
// pattern need expert mode as well.
void CFilterWindow::UpdateButtons() {
    const bool config = mConfigRow != 0;
    WindowTools::SetEnabled(this, cmd_FilterEdit, mExpert && config);
    WindowTools::SetEnabled(this, cmd_FilterDeleteButton, config);
    WindowTools::SetEnabled(this, cmd_FilterExport, config);
    WindowTools::SetEnabled(this, cmd_FilterNewURL, mExpert && mPanelRow != 0);
}

// Writes the open page into the reference it was filled from. SetPanel, UpdateLists, Update and
// the destructor call it before they change what is shown. It does nothing when no reference is
// shown or the page is not one of the panels' pages.
void CFilterWindow::GetPanel() {
    if (!mHasReference || mPageID < kFilterFirstPanelPage) return;
    // The page belongs to the reference it was filled from, wherever the store has moved it;
    // a reference gone since (its configuration deleted) takes nothing.
    const UInt16 panel = UInt16(mPageID - kFilterFirstPanelPage + 1);
    // These are the pointers kept when the page was filled; the row numbers may already stand for
    // something else. The reference is only compared, not followed, until the search has found it
    // in the store.
    Configuration* config = mShownConfig;
    URLRef* ref = nullptr;
    if (GlobalFilterManager::GetConfigIndex(config) != 0)
        for (UInt16 n = 1; n <= GlobalFilterManager::CountURLRefs(config, panel) && !ref; ++n)
            if (GlobalFilterManager::GetURLRef(config, panel, n) == mShownRef) ref = mShownRef;
    if (!ref || GlobalFilterManager::IsConfigProtected(config)) return;
    // The stored record is read first and then changed, so that fields without a control on the
    // page keep their values.
    PanelRecord record;
    ReadRecord(ref, panel, record);
    for (const Binding& binding : Bindings()) {
        if (binding.panel != panel) continue;
        UInt8* field = Field(record, panel, binding.field);
        // A control the layout lacks leaves its field alone, where reading a value for it would
        // overwrite the field.
        if (field && FindPaneByID(binding.pane)) StoreValue(*field, WindowTools::GetValue(this, binding.pane), binding);
    }
    if (panel == GlobalFilterManager::kScript)
        for (int i = 0; i < 3; ++i)
            if (FindPaneByID(kScriptVersions[i].major) && FindPaneByID(kScriptVersions[i].minor))
                ScriptVersion(record.script, i) = ReadVersion(i);
    if (panel == GlobalFilterManager::kNetwork) {
        // A fresh copy of the text: the reference owns what it is given.
        const std::string text = WindowTools::GetText(this, kUserAgentText);
        // The copy comes from strdup to match the free in WriteRecord. An empty field is stored as
        // null, not as an empty text.
        record.network.mUserAgent = text.empty() ? nullptr : strdup(text.c_str());
    }
    WriteRecord(ref, panel, record);
}

// Picks the page for the selection, stores the old one and fills the new one. Calling it again for
// the same selection is a way to refresh the page.
void CFilterWindow::SetPanel() {
    GetPanel();
    // The innermost selection wins: panel row 3 shows the third panel page, a configuration alone
    // shows its description, and with neither there is one page for each mode.
    const PaneIDT pageID = mPanelRow    ? PaneIDT(kFilterFirstPanelPage + mPanelRow - 1)
                           : mConfigRow ? kFilterConfigPage
                           : mExpert    ? kFilterNoConfigExpertPage
                                        : kFilterNoConfigSimplePage;
    auto* page = dynamic_cast<LView*>(FindPaneByID(pageID));
    if (pageID != mPageID) {
        if (LPane* old = mPageID ? FindPaneByID(mPageID) : nullptr) old->Hide();
        mPageID = pageID;
    }
    Configuration* config = FilterConfig(mConfigRow);
    const bool noURLs = config && mPanelRow && GlobalFilterManager::CountURLRefs(config, mPanelRow) == 0;
    WindowTools::SetVisible(this, kFilterNoURLsNote, noURLs);
    // Cleared before the page is known to exist, so that a later GetPanel cannot write a page that
    // was not filled from a reference.
    mHasReference = false;
    // Away from the page with the rule lists, those lists let go of their pattern. On that page
    // FillPanelPage attaches them instead.
    if (pageID != PaneIDT(kFilterFirstPanelPage + PaneIDT(GlobalFilterManager::kEmbed) - 1)) AttachRules(nullptr, true);
    if (!page) return;
    if (pageID == kFilterConfigPage) {
        FillConfigPage();
    } else if (pageID >= kFilterFirstPanelPage) {
        URLRef* ref = GlobalFilterManager::GetURLRef(config, mPanelRow, mRefRow);
        mHasReference = ref != nullptr;
        // Kept for GetPanel, and set before FillPanelPage, which asks mShownConfig whether the
        // rules may be changed.
        mShownConfig = config;
        mShownRef = ref;
        // The page is also closed when no pattern is selected, as its values would have nowhere to
        // go.
        FillPanelPage(*page, mPanelRow, ref, GlobalFilterManager::IsConfigProtected(config) || !mHasReference);
    }
    page->Show();
    Refresh();
}

void CFilterWindow::FillConfigPage() {
    const Configuration* config = FilterConfig(mConfigRow);
    using GFM = GlobalFilterManager;
    WindowTools::SetText(this, kPageName, FilterText(GFM::GetConfigName(config)));
    WindowTools::SetText(this, kPageAuthor, FilterText(GFM::GetConfigAuthor(config)));
    const std::string web = FilterText(GFM::GetConfigWebSite(config));
    WindowTools::SetText(this, kPageWeb, web);
    // The major number is the high byte and the minor the low one: 0x010A shows as "1.10".
    const UInt16 version = GFM::GetConfigVersion(config);
    WindowTools::SetText(this, kPageVersion,
                         std::to_string(SInt8(version >> 8)) + "." + std::to_string(version & 0xFF));
    WindowTools::SetEnabled(this, kPageOpenWeb, !web.empty());
    // At most one of the two notes shows: the publisher's needs flag 0x20 without flag 2, and the
    // other gives way to it.
    const UInt8 flags = GFM::GetConfigProtected(config);
    const bool publisherNote = (flags & 0x20) != 0 && (flags & 2) == 0;
    WindowTools::SetVisible(this, kPagePublisherNote, publisherNote);
    WindowTools::SetVisible(this, kPageProtectedNote, !publisherNote && GFM::IsConfigProtected(config));
    // The comment in the language chosen last, else the first one there is.
    const SInt16 wanted = SInt16(Preferences::sFilterManagerDefaultLanguage & 3);
    SInt16 shown = wanted;
    if (FilterText(GFM::GetConfigComment(config, wanted)).empty())
        for (SInt16 slot = 0; slot < 4; ++slot)
            if (!FilterText(GFM::GetConfigComment(config, slot)).empty() || slot == wanted) {
                shown = slot;
                break;
            }
    for (SInt16 slot = 0; slot < 4; ++slot) {
        WindowTools::SetText(this, kPageComments[slot], FilterText(GFM::GetConfigComment(config, slot)));
        WindowTools::SetVisible(this, kPageComments[slot], slot == shown);
        if (auto* button = dynamic_cast<LControl*>(FindPaneByID(PaneIDT(kFirstLanguageButton + slot)))) {
            // Silenced, because the message of a button switched on would store its slot as the
            // preferred language, although the user chose nothing.
            button->StopBroadcasting();
            button->SetValue(slot == shown ? 1 : 0);
            button->StartBroadcasting();
        }
    }
}

// Fills a panel page in layers: first the controls are opened or closed as a whole, then they get
// their values, and at the end the enabling rules close those that depend on a switch.
void CFilterWindow::FillPanelPage(LView& inPage, UInt16 inPanel, URLRef* inRef, bool inReadOnly) {
    ForEachControl(inPage, [&](LControl& control) {
        // Links to the preferences window stay usable on a read-only page, since they change
        // nothing in the configuration.
        if (inReadOnly && !IsPrefsLink(control.GetPaneID()))
            control.Disable();
        else
            control.Enable();
    });
    PanelRecord record;
    ReadRecord(inRef, inPanel, record);
    for (const Binding& binding : Bindings()) {
        if (binding.panel != inPanel) continue;
        UInt8* field = Field(record, inPanel, binding.field);
        auto* control = dynamic_cast<LControl*>(FindPaneByID(binding.pane));
        if (!field || !control) continue;
        // Without this, setting a switch could run the enabling rules while the page is only half
        // filled.
        control->StopBroadcasting();
        control->SetValue(ControlValue(*field, binding));
        control->StartBroadcasting();
    }
    if (inPanel == GlobalFilterManager::kNetwork)
        WindowTools::SetText(this, kUserAgentText, FilterText(record.network.mUserAgent));
    if (inPanel == GlobalFilterManager::kScript)
        for (int i = 0; i < 3; ++i) ShowVersion(i, ScriptVersion(record.script, i));
    // Text fields are no controls: a read-only page closes them too.
    for (PaneIDT id : {kUserAgentText, kScriptVersions[0].major, kScriptVersions[0].minor, kScriptVersions[1].major,
                       kScriptVersions[1].minor, kScriptVersions[2].major, kScriptVersions[2].minor})
        WindowTools::SetEnabled(this, id, !inReadOnly);
    // The rule lists work on the pattern's own record, so they are attached on this one panel.
    // AttachRules treats a null reference as read-only.
    AttachRules(inPanel == GlobalFilterManager::kEmbed ? inRef : nullptr,
                GlobalFilterManager::IsConfigProtected(mShownConfig));
    // Has to come after the values, which it reads from the controls. A read-only page skips it,
    // because it would enable controls again.
    if (!inReadOnly) ApplyEnablingRules(inPanel);
}

// The two buffers are Pascal strings: byte 0 is the length and the characters follow, so four
// bytes hold up to three characters.
void CFilterWindow::ShowVersion(int inIndex, UInt32 inPacked) {
    unsigned char major[4] = {0}, minor[4] = {0};
    Preferences::GetJSVersion(inPacked, major, minor);
    WindowTools::SetText(this, kScriptVersions[inIndex].major,
                         std::string(reinterpret_cast<const char*>(major + 1), major[0]));
    WindowTools::SetText(this, kScriptVersions[inIndex].minor,
                         std::string(reinterpret_cast<const char*>(minor + 1), minor[0]));
}

// Packs the two text fields back into one number. Each is cut to two characters, so "123" counts
// as "12", and is passed on as a Pascal string.
UInt32 CFilterWindow::ReadVersion(int inIndex) {
    Str255 major = {0}, minor = {0};
    const std::string majorText = WindowTools::GetText(this, kScriptVersions[inIndex].major).substr(0, 2);
    const std::string minorText = WindowTools::GetText(this, kScriptVersions[inIndex].minor).substr(0, 2);
    major[0] = UInt8(majorText.size());
    std::memcpy(major + 1, majorText.data(), majorText.size());
    minor[0] = UInt8(minorText.size());
    std::memcpy(minor + 1, minorText.data(), minorText.size());
    return Preferences::GetJSVersion(major, minor);
}

// Opens or closes controls according to the switches they depend on, judging by what the controls
// show now and not by the stored record. It runs after a page is filled and whenever one of the
// switches changes.
void CFilterWindow::ApplyEnablingRules(UInt16 inPanel) {
    const auto enable = [this](PaneIDT inID, bool inOn) { WindowTools::SetEnabled(this, inID, inOn); };
    if (inPanel == GlobalFilterManager::kScript) {
        // Item 2 of the pop-up is the stored value 1. With item 1 or 3 the rest of the page is
        // closed.
        const bool on = WindowTools::GetValue(this, kScriptRun) == 2;
        // The switch itself is left out, or the user could not turn it on again.
        for (const Binding& binding : Bindings())
            if (binding.panel == inPanel && binding.pane != kScriptRun) enable(binding.pane, on);
        // The version fields and their buttons are not in the binding table and need a pass of
        // their own.
        for (const VersionFields& fields : kScriptVersions)
            for (PaneIDT id : {fields.major, fields.minor, fields.reset}) enable(id, on);
    } else if (inPanel == GlobalFilterManager::kEmbed) {
        const bool global = WindowTools::GetValue(this, kEmbedGlobal) != 0;
        // The first pass opens or closes the whole group; the steps below then close the controls
        // whose own switch is off.
        for (PaneIDT id : {1200, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209}) enable(id, !global);
        // Going on would enable dependent controls again wherever their switch is on, against the
        // global setting.
        if (global) return;
        // Lets the dependent controls follow one switch: with 1204 off, 1205 is closed.
        const auto follows = [&](PaneIDT inMain, std::initializer_list<PaneIDT> inOthers) {
            const bool on = WindowTools::GetValue(this, inMain) != 0;
            for (PaneIDT id : inOthers) enable(id, on);
        };
        follows(1200, {1202, 1203});
        follows(1204, {1205});
        follows(1206, {1207});
        follows(1208, {1209});
    }
}

// Lets go of the shown reference without writing the page back, unlike SetPanel. The next GetPanel
// then does nothing, and the rule lists no longer point into the record.
void CFilterWindow::ForgetReference() {
    mHasReference = false;
    AttachRules(nullptr, true);
}

void CFilterWindow::AttachRules(URLRef* inRef, bool inReadOnly) {
    mURLRules->Attach(inRef, inReadOnly);
    mNameRules->Attach(inRef, inReadOnly);
    mSizeRules->Attach(inRef, inReadOnly);
    mRulesReadOnly = !inRef || inReadOnly;
    // The tables are rebuilt after the sources are attached, because their rows come from the new
    // pattern.
    for (PaneIDT id : {kFilterURLRuleTable, kFilterSizeRuleTable, kFilterNameRuleTable}) Rebuild(GetTable(id));
    UpdateRuleButtons();
}

// Adding needs a pattern that may be changed; removing and editing need a selected rule as well.
void CFilterWindow::UpdateRuleButtons() {
    struct Buttons {
        PaneIDT table, add, remove, edit;
    };
    // The button numbers are also the messages ListenToMessage sorts by table and action, so both
    // places must agree.
    static constexpr Buttons kButtons[] = {{kFilterURLRuleTable, 1222, 1223, 1230},
                                           {kFilterSizeRuleTable, 1224, 1225, 1232},
                                           {kFilterNameRuleTable, 1227, 1228, 1231}};
    for (const Buttons& b : kButtons) {
        CListOutlineTable* table = GetTable(b.table);
        const bool selected = !mRulesReadOnly && table && table->HasSelection();
        WindowTools::SetEnabled(this, b.add, !mRulesReadOnly);
        WindowTools::SetEnabled(this, b.remove, selected);
        WindowTools::SetEnabled(this, b.edit, selected);
    }
}

// The rule tables have a listener of their own so that selecting a rule updates three pairs of
// buttons and does not go through UpdateLists, which would store and refill the page.
void CFilterWindow::RuleTablesListener::ListenToMessage(MessageT inMessage, void*) {
    if (inMessage == msg_ListRowChanged && window) window->UpdateRuleButtons();
}

// Asks before removing: inSource 1 means the selected configurations, 2 the selected patterns. The
// removal itself happens in ListenToMessage when the sheet reports its end.
void CFilterWindow::AskToRemove(SInt16 inSource) {
    delete mSheet;
    mSheet = SheetWindow::Create(kRemoveConfirmSheet, this, kRemoveConfirmSheet);
    mSheetSource = inSource;
    // Cleared for the new sheet, so that an idle round still due from the last one does not delete
    // it.
    mSheetEnded = false;
    if (!mSheet) return;
    mSheet->AddListener(this);
    mSheet->ShowSheet();
}

void CFilterWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        // A list passes a command on as a pointer to its number; it is then handled as if a button
        // had sent it.
        case msg_ListCommand:
            if (ioParam) ListenToMessage(*static_cast<const CommandT*>(ioParam), nullptr);
            return;
        case cmd_FilterDelete:
        case cmd_FilterEdit:
        case cmd_FilterDeleteButton:
        case cmd_FilterEditRow: {
            // The pattern list when it has a selection, else the configurations.
            CListOutlineTable* urls = GetTable(kFilterURLTable);
            CListOutlineTable* configs = GetTable(kFilterConfigTable);
            CListOutlineTable* table = mExpert && urls && urls->HasSelection() ? urls
                                       : configs && configs->HasSelection()    ? configs
                                                                               : nullptr;
            if (table) table->ProcessCommand(inMessage, nullptr);
            return;
        }
        case cmd_FilterExport:
        case cmd_FilterNewConfig:
        case cmd_FilterImport:
            if (CListOutlineTable* table = GetTable(kFilterConfigTable)) table->ProcessCommand(inMessage, nullptr);
            return;
        case cmd_FilterNewURL:
            if (CListOutlineTable* table = GetTable(kFilterURLTable)) table->ProcessCommand(inMessage, nullptr);
            // Fills the page again from the current selection once the command is done.
            SetPanel();
            return;
        case kHelpButton: {
            std::string help;
            // The text is local to this case, so the pointer handed to the commander is good only
            // during the call.
            if (GetIndexedString(kPageDefaults, kHelpPageItem, help) && !help.empty())
                if (LCommander* top = LCommander::GetTopCommander())
                    top->ProcessCommand(kAppOpenURL, const_cast<char*>(help.c_str()));
            return;
        }
        case kPageOpenWeb: {
            const std::string web = FilterText(GlobalFilterManager::GetConfigWebSite(FilterConfig(mConfigRow)));
            if (!web.empty())
                if (LCommander* top = LCommander::GetTopCommander())
                    top->ProcessCommand(kAppOpenURL, const_cast<char*>(web.c_str()));
            return;
        }
        case kFilterExpertButton:
        case kFilterSimpleButton:
            // A change of mode can bring a message from both buttons. The one switched off has
            // value 0 and is ignored, and so is a click on the mode already in force.
            if (ioParam && *static_cast<SInt32*>(ioParam) != 0 && (inMessage == kFilterExpertButton) != mExpert) {
                // FinishCreateSelf reads this preference, so the next window opens in the same
                // mode.
                Preferences::sFilterExpertMode = inMessage == kFilterExpertButton ? 1 : 0;
                SetExpertMode(inMessage == kFilterExpertButton);
            }
            return;
        // These are the switches other controls depend on in ApplyEnablingRules; a new dependency
        // there needs its switch listed here.
        case 1200:
        case 1204:
        case 1206:
        case 1208:
        case kEmbedGlobal: ApplyEnablingRules(GlobalFilterManager::kEmbed); return;
        case kScriptRun: ApplyEnablingRules(GlobalFilterManager::kScript); return;
        // The three reset buttons change the text fields alone; the record gets the version when
        // the page is next written back.
        case 1304: ShowVersion(0, Preferences::GetJSVersion()); return;
        case 1308: ShowVersion(1, kPackedVersion50); return;
        case 1312: ShowVersion(2, kPackedVersion60); return;
        case 1222:
        case 1223:
        case 1230:
        case 1224:
        case 1225:
        case 1232:
        case 1227:
        case 1228:
        case 1231: {
            const PaneIDT table = inMessage == 1222 || inMessage == 1223 || inMessage == 1230   ? kFilterURLRuleTable
                                  : inMessage == 1224 || inMessage == 1225 || inMessage == 1232 ? kFilterSizeRuleTable
                                                                                                : kFilterNameRuleTable;
            // Editing is the default; the first button of each set adds and the second removes. So
            // 1225 removes the selected size rule.
            CommandT command = cmd_FilterEditRow;
            if (inMessage == 1222 || inMessage == 1224 || inMessage == 1227) {
                command = cmd_FilterNewRule;
            } else if (inMessage == 1223 || inMessage == 1225 || inMessage == 1228) {
                command = cmd_FilterDelete;
            }
            // Checked here too, so a command that arrives while the rules are read-only has no
            // effect.
            if (CListOutlineTable* rules = GetTable(table); rules && !mRulesReadOnly)
                rules->ProcessCommand(command, nullptr);
            UpdateRuleButtons();
            return;
        }
        case msg_ListRowChanged:
            if (!mUpdating) UpdateLists();
            return;
        case msg_FilterEnableCheckboxes:
            // The rows are the same and only their boxes look different, so the tables are
            // redrawn, not rebuilt.
            for (PaneIDT id : {kFilterPanelTable, kFilterURLTable})
                if (CListOutlineTable* table = GetTable(id)) table->Refresh();
            return;
        case msg_FilterShowPageAgain: SetPanel(); return;
        case SheetWindow::msg_Ended:
            if (mSheet && mSheet->GetResult() == msg_OK) {
                const PaneIDT id = mSheetSource == 1 ? kFilterConfigTable : kFilterURLTable;
                if (CListOutlineTable* table = GetTable(id)) table->RemoveSelection(true);
                if (mSheetSource == 2) {
                    // Forgotten before the list and page are renewed, so that no row is selected
                    // again and nothing is written to the removed pattern.
                    mRefRow = 0;
                    mHasReference = false;
                    RebuildURLs();
                    SetPanel();
                }
            }
            mSheetEnded = true;
            StartIdling();  // never deleted inside its own message
            return;
        default: break;
    }
    // The new language is remembered and its comment shown; the four texts are already in place
    // from FillConfigPage. The button switched off has value 0 and is skipped.
    if (inMessage >= kFirstLanguageButton && inMessage < kFirstLanguageButton + 4) {
        if (ioParam && *static_cast<SInt32*>(ioParam) != 0) {
            Preferences::sFilterManagerDefaultLanguage = UInt16(inMessage - kFirstLanguageButton);
            for (SInt16 slot = 0; slot < 4; ++slot)
                WindowTools::SetVisible(this, kPageComments[slot], slot == SInt16(inMessage - kFirstLanguageButton));
        }
    } else if (IsPrefsLink(PaneIDT(inMessage))) {
        // The pane is the distance from the first link, so link 503 opens pane 3. It is set before
        // the command, which carries no parameter.
        Preferences::sActivePane = SInt32(inMessage - kFirstPrefsLink);
        if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(kAppPreferences, nullptr);
    }
}

bool CFilterWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    switch (inCommand) {
        case kFilterWindowUpdate: Update(); return true;
        // Menu commands take the same way as the buttons, so the list they act on is chosen in one
        // place.
        case cmd_FilterDelete:
        case cmd_FilterEditRow: ListenToMessage(inCommand, ioParam); return true;
        default: return LWindow::ObeyCommand(inCommand, ioParam);
    }
}

void CFilterWindow::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                      Str255 outName) {
    // Chooses the list as ListenToMessage does, patterns before configurations, so that the menu
    // describes the list the command would act on. With no selection the command stays disabled.
    if (inCommand == cmd_FilterDelete || inCommand == cmd_FilterEditRow) {
        CListOutlineTable* urls = GetTable(kFilterURLTable);
        CListOutlineTable* configs = GetTable(kFilterConfigTable);
        outEnabled = false;
        if (mExpert && urls && urls->HasSelection())
            mURLs->FindCommandStatus(nullptr, true, inCommand, outEnabled, outUsesMark, outMark, outName);
        else if (configs && configs->HasSelection())
            mConfigs->FindCommandStatus(nullptr, true, inCommand, outEnabled, outUsesMark, outMark, outName);
        return;
    }
    LWindow::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

// Deletes a finished sheet on the first idle round after its message, when the sheet's own code is
// no longer running, and then stops the idling until AskToRemove's next sheet has ended.
void CFilterWindow::SpendTime(const EventRecord&) {
    if (mSheetEnded) {
        delete mSheet;
        mSheet = nullptr;
        mSheetEnded = false;
    }
    StopIdling();
}

// Ties the class code to Create, through which the window is built from its layout.
void RegisterFilterWindowClasses() { URegistrar::RegisterClass("FiMW", &CFilterWindow::Create); }
