// The panels' controls and the settings they edit, with the panels' defaults (constants of
// the panels, not the settings file's). The window's own code (PreferencesWindow.cpp) adds
// what a control does beyond storing its setting.

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/settings/Preferences.h"
#include "platform/text/TextFonts.h"
#include "prefs/window/PrefsBindings.h"

namespace prefs_window {

namespace {

using P = Preferences;

// Wraps a number as a default. Num(0) is a real default of 0, unlike kNone, which holds no default
// at all.
std::optional<SettingValue> Num(SInt64 inValue) { return SettingValue{inValue, std::nullopt, {}}; }
// Text(nullptr) is a default that says "no text": writing it sets an allocated text setting to
// null. That differs from kNone, with which the setting is left alone.
std::optional<SettingValue> Text(const char* inText) {
    return SettingValue{0, inText ? std::optional<std::string>(inText) : std::nullopt, {}};
}
// Channels are 16 bits wide, so 0xFFFF is full strength and 0x9999 three fifths of it.
std::optional<SettingValue> Colour(UInt16 inRed, UInt16 inGreen, UInt16 inBlue) {
    return SettingValue{0, std::nullopt, RGBColor{inRed, inGreen, inBlue}};
}
// Used where a default comes from a systemDefault function, is worked out by the window, or does
// not exist.
const std::optional<SettingValue> kNone;

// The common part of the helpers below. It leaves scale at 1, mask at 0 and the lists empty, and
// each helper then sets what its kind needs. Tabs count from 1; panels without tabs pass 0.
Binding Make(SInt16 inTab, PaneIDT inPane, ControlKind inKind, SettingRef inSetting,
             std::optional<SettingValue> inDefault) {
    Binding binding;
    binding.tab = inTab;
    binding.pane = inPane;
    binding.kind = inKind;
    binding.setting = inSetting;
    binding.defaultValue = std::move(inDefault);
    return binding;
}

// inEnables lists the panes that are usable only while this setting is not 0. They need not have
// bindings of their own, because ApplyEnables looks them up in the view by number.
Binding Check(SInt16 inTab, PaneIDT inPane, UInt8* inSetting, SInt64 inDefault,
              std::initializer_list<PaneIDT> inEnables = {}) {
    Binding binding = Make(inTab, inPane, ControlKind::Check, inSetting, Num(inDefault));
    binding.enables = inEnables;
    return binding;
}

// inDefault is the value of the setting, not the state of the box: a default of 0 means the box is
// on.
Binding Inverted(SInt16 inTab, PaneIDT inPane, UInt8* inSetting, SInt64 inDefault) {
    return Make(inTab, inPane, ControlKind::CheckInverted, inSetting, Num(inDefault));
}

// The default is 1 or 0 for this one bit and not a value for the whole byte, which several
// bindings share. Code that applies it has to merge it through the mask, or the other bits are
// lost.
Binding Bit(SInt16 inTab, PaneIDT inPane, UInt8* inSetting, UInt8 inMask, bool inDefault) {
    Binding binding = Make(inTab, inPane, ControlKind::Bit, inSetting, Num(inDefault ? 1 : 0));
    binding.mask = inMask;
    return binding;
}

// The order of inButtons gives the values: the first button stands for 0, the second for 1.
// Reordering the list changes what saved settings mean. The list must not be empty, as its first
// button becomes the binding's pane.
Binding Radio(SInt16 inTab, std::initializer_list<PaneIDT> inButtons, SettingRef inSetting, SInt64 inDefault) {
    Binding binding = Make(inTab, *inButtons.begin(), ControlKind::Radio, inSetting, Num(inDefault));
    binding.radios = inButtons;
    return binding;
}

// The default is given as the setting stores it, which for the shifted kinds is not the item
// number: with PopupLessOne a default of 2 shows item 3, and with PopupTwoStep a default of 1
// shows item 2.
Binding Popup(SInt16 inTab, PaneIDT inPane, SettingRef inSetting, std::optional<SettingValue> inDefault,
              ControlKind inKind = ControlKind::Popup) {
    return Make(inTab, inPane, inKind, inSetting, std::move(inDefault));
}

// The default is in stored units, already multiplied by the scale: Num(30 * 1048576) with scale
// 1048576 shows 30 in the field.
Binding Number(SInt16 inTab, PaneIDT inPane, SettingRef inSetting, std::optional<SettingValue> inDefault,
               SInt32 inScale = 1) {
    Binding binding = Make(inTab, inPane, ControlKind::EditNumber, inSetting, std::move(inDefault));
    binding.scale = inScale;
    return binding;
}

// Serves both allocated texts (char**) and fixed buffers (PStringRef); WriteSetting allocates for
// the first and cuts to the capacity for the second.
Binding Edit(SInt16 inTab, PaneIDT inPane, SettingRef inSetting, std::optional<SettingValue> inDefault) {
    return Make(inTab, inPane, ControlKind::EditText, inSetting, std::move(inDefault));
}

Binding ColourControl(SInt16 inTab, PaneIDT inPane, RGBColor* inSetting, std::optional<SettingValue> inDefault) {
    return Make(inTab, inPane, ControlKind::Colour, inSetting, std::move(inDefault));
}

// The system-derived defaults, computed without touching the settings they come from.
SettingValue FontDefault(int inWhich) {
    // inWhich counts along this array, 0 to 4, and 5 asks for the source font. The panel for fonts
    // and language lists its pop-ups in the same order, so the two must change together.
    SInt16* const members[5] = {&P::sFontSIndex, &P::sFontSSIndex, &P::sFontTTIndex, &P::sFontCIndex, &P::sFontFIndex};
    SInt16 saved[5];
    for (int i = 0; i < 5; ++i) saved[i] = *members[i];
    // Copied rather than kept as a pointer, so the saved name does not depend on what
    // SetDefaultFonts does with the old text.
    char* savedSource = P::sSourceFont ? strdup(P::sSourceFont) : nullptr;
    // Works on the live settings, so they hold the defaults until the loops below put the user's
    // values back. The result has to be picked up in between.
    P::SetDefaultFonts();
    SettingValue value;
    if (inWhich < 5)
        value.number = *members[inWhich];
    else if (P::sSourceFont)
        value.text = std::string(P::sSourceFont);
    for (int i = 0; i < 5; ++i) *members[i] = saved[i];
    // Frees the name now in the setting, which value.text has already copied, before the saved one
    // takes its place. The other way round, the user's name would be freed.
    std::free(P::sSourceFont);
    P::sSourceFont = savedSource;
    return value;
}

// The same borrow and restore as for fonts. The filter manager's language is saved as well, so
// that asking for the default leaves both settings as they were.
SettingValue LanguageDefault() {
    const UInt8 language = P::sLanguage;
    const UInt16 filterLanguage = P::sFilterManagerDefaultLanguage;
    P::SetDefaultLanguage();
    SettingValue value;
    value.number = P::sLanguage;
    P::sLanguage = language;
    P::sFilterManagerDefaultLanguage = filterLanguage;
    return value;
}

// Each call works out all six patterns and returns the one at inWhich, from 0 to 5; null there
// gives an absent text.
SettingValue ExcludeDefault(int inWhich) {
    char** const patterns[6] = {&P::sDownloadEx1Edit, &P::sDownloadEx2Edit, &P::sDownloadEx3Edit,
                                &P::sDownloadEx4Edit, &P::sDownloadEx5Edit, &P::sDownloadEx6Edit};
    char* saved[6];
    for (int i = 0; i < 6; ++i) {
        // The user's texts are moved aside by pointer, without copying. With the members null, the
        // call below cannot reach or free them.
        saved[i] = *patterns[i];
        *patterns[i] = nullptr;
    }
    P::SetDefaultDLMExcludes();
    SettingValue value;
    if (*patterns[inWhich]) value.text = std::string(*patterns[inWhich]);
    // Releases the six computed texts and hands the original pointers back. The wanted text was
    // copied into value before this, since it would be gone afterwards.
    for (int i = 0; i < 6; ++i) {
        std::free(*patterns[i]);
        *patterns[i] = saved[i];
    }
    return value;
}

// Stores the function without calling it, so the default is worked out when it is asked for and
// not when the panel descriptions are built.
Binding SystemDefault(Binding inBinding, SettingValue (*inDefault)()) {
    inBinding.systemDefault = inDefault;
    return inBinding;
}

// Doubled backslashes are C++ escapes; the setting holds single ones. The text must stay within
// 255 bytes, the capacity of the buffer it is written to.
const char* const kKioskLogFormat =
    "\\sid\\tab\\syear/\\smonth/\\sday \\shour:\\smin:\\ssec\\tab\\year/\\month/\\day "
    "\\hour:\\min:\\sec\\tab\\url\\tab\\flag";

// The braces give the panel number, its tab buttons, the field to focus on each tab (0 for none)
// and the bindings, which are added below. The tab number in each binding is the position in the
// tab list, counted from 1.
PanelSpec ScriptsPanel() {
    PanelSpec s{601, {704, 705, 707}, {0, 0, 0}, {}};
    PrefsScript& script = P::sScript;
    s.bindings.push_back(Check(1, 27001, &script.mRunScripts, 1));
    // Eight boxes, 27040 to 27047, share one byte, a bit each. Every default is on except bit 6,
    // so together the defaults make 0xBF. Each box must remain a Bit binding, since a plain Check
    // would overwrite the whole byte with 0 or 1.
    for (int bit = 0; bit < 8; ++bit)
        s.bindings.push_back(Bit(1, PaneIDT(27040 + bit), &script.mSwitches, UInt8(1 << bit), bit != 6));
    const std::pair<PaneIDT, UInt8*> permissions[] = {{27015, &script.mReadReferrer}, {27018, &script.mSetCookies},
                                                      {27017, &script.mReadCookies},  {27016, &script.mSetStatus},
                                                      {27019, &script.mHistory},      {27020, &script.mOpenWindows},
                                                      {27022, &script.mOpenPopups},   {27037, &script.mMoveWindows},
                                                      {27023, &script.mFocusWindows}, {27021, &script.mHideToolbars}};
    // These ten boxes default to on; 27055, on the same tab, is kept out of the table because it
    // defaults to off.
    for (const auto& [pane, setting] : permissions) s.bindings.push_back(Check(2, pane, setting, 1));
    s.bindings.push_back(Check(2, 27055, &script.mContextMenuHandler, 0));
    s.bindings.push_back(Check(3, 27051, &P::sJScriptDebugger, 1));
    // The time limit's pop-up, 27014, can be used only while this box is on.
    s.bindings.push_back(Check(3, 27036, &P::sJScriptUseTimeout, 1, {27014}));
    // Stores the number the item's text begins with, not its position, so the default of 15 needs
    // an item starting with "15" to be shown.
    s.bindings.push_back(Popup(3, 27014, &P::sJScriptTimeout, Num(15), ControlKind::PopupNumber));
    s.bindings.push_back(Check(3, 27050, &P::sJScriptSameDomain, 1));
    s.bindings.push_back(Check(3, 27052, &script.mJavaAccess, 0));
    s.bindings.push_back(Check(3, 27053, &script.mEngineFlag0, 0));
    s.bindings.push_back(Check(3, 27054, &script.mEngineFlag1, 1));
    return s;
}

// Searches: its two tables are the window's own code.
PanelSpec SearchesPanel() { return PanelSpec{602, {702, 703}, {0, 0}, {}}; }

// The three tabs have no field to focus. The pop-up's default of 4 is an item number, whereas the
// radio group's default of 2 is an index from 0.
PanelSpec SecurityPanel() {
    PanelSpec s{603, {700, 701, 729}, {0, 0, 0}, {}};
    s.bindings.push_back(Check(1, 11001, &P::sSecureLinkPrefetch, 1));
    s.bindings.push_back(Check(1, 11002, &P::sSecureFormMail, 1));
    s.bindings.push_back(Check(1, 11003, &P::sSecureSSL, 0));
    s.bindings.push_back(Check(1, 11009, &P::sSecureFTPEmail, 0));
    s.bindings.push_back(Popup(1, 11005, &P::sSecurePrgStart, Num(4)));
    s.bindings.push_back(Check(2, 19005, &P::sUseKeychainManager, 1));
    // A default of 2 chooses the third button, 11102.
    s.bindings.push_back(Radio(3, {11100, 11101, 11102, 11103}, &P::sIDNSupport, 2));
    return s;
}

// The third tab has only check boxes bound here, so its focus entry is 0; the other three name a
// text field.
PanelSpec KioskPanel() {
    PanelSpec s{604, {708, 709, 710, 711}, {24026, 24009, 0, 24028}, {}};
    const std::pair<PaneIDT, UInt8*> switches[] = {{24029, &P::sKioskShortcut},   {24012, &P::sKioskOffline},
                                                   {24014, &P::sKioskHideMouse},  {24015, &P::sKioskMouseInput},
                                                   {24022, &P::sKioskNavigation}, {24024, &P::sKioskFavorites},
                                                   {24013, &P::sKioskStatus},     {24025, &P::sKioskStdLinks},
                                                   {24023, &P::sKioskLocation},   {24016, &P::sKioskLogfile}};
    // Matched to the switches above by position: the fifth to seventh and the ninth are on. The
    // loop runs over the switches, so a new one needs its default at the same place here.
    const UInt8 defaults[] = {0, 0, 0, 0, 1, 1, 1, 0, 1, 0};
    for (size_t i = 0; i < std::size(switches); ++i)
        s.bindings.push_back(Check(1, switches[i].first, switches[i].second, defaults[i]));
    // The reference points straight at the setting's own buffer, which must hold the length byte
    // and 255 characters. A longer entry is cut to that size.
    s.bindings.push_back(Edit(1, 24026, PStringRef{P::sKioskLogFormat, 255}, Text(kKioskLogFormat)));
    // Governs the seven other controls of tab 2, which are disabled while it is 0. Those have no
    // enables of their own, so loading them afterwards does not switch anything back on.
    s.bindings.push_back(Check(2, 24018, &P::sKioskHome, 0, {24009, 24011, 24010, 24017, 24019, 24020, 24021}));
    s.bindings.push_back(Edit(2, 24009, &P::sKioskHomeURL, Text(nullptr)));
    s.bindings.push_back(Check(2, 24011, &P::sKioskIdle, 0));
    s.bindings.push_back(Number(2, 24010, &P::sKioskIdleTime, Num(10)));
    s.bindings.push_back(Check(2, 24017, &P::sKioskTimeout, 0));
    s.bindings.push_back(Number(2, 24019, &P::sKioskTimeoutTime, Num(60)));
    s.bindings.push_back(Check(2, 24020, &P::sKioskUserFinished, 1));
    s.bindings.push_back(Check(2, 24021, &P::sKioskRmHistoryCookies, 1));
    s.bindings.push_back(Check(3, 24001, &P::sKioskSite, 0));
    s.bindings.push_back(Check(3, 24005, &P::sKioskForm, 0));
    s.bindings.push_back(Check(4, 24027, &P::sKioskRoot, 0));
    s.bindings.push_back(Edit(4, 24028, &P::sKioskRootURL, Text(nullptr)));
    return s;
}

// Without tabs, each binding has tab 0 and the focus list has a single entry.
PanelSpec JavaPanel() {
    return PanelSpec{
        605, {}, {0}, {Check(0, 21006, &P::sEmbed.mShowJava, 1), Check(0, 21012, &P::sEmbed.mJavaOwnDomainOnly, 0)}};
}

// Tab 2 holds the larger part of the bindings, and its focus goes to 14004. The radio groups on
// tabs 2 and 3 default to 0, their first button.
PanelSpec DownloadsPanel() {
    PanelSpec s{606, {712, 713, 714}, {0, 14004, 0}, {}};
    s.bindings.push_back(Popup(1, 14027, &P::sDownloadDest, Num(2)));
    s.bindings.push_back(Radio(2, {14007, 14008, 14009, 14010}, &P::sDownloadWebSite, 0));
    s.bindings.push_back(Number(2, 14003, &P::sDownloadDepth, Num(4)));
    s.bindings.push_back(Number(2, 14004, &P::sDownloadFiles, Num(500)));
    // Shown in units of 1024 and stored multiplied out: the default displays 2560 and is kept as
    // 2621440.
    s.bindings.push_back(Number(2, 14006, &P::sDownloadDataSize, Num(2560 * 1024), 1024));
    s.bindings.push_back(Check(2, 14023, &P::sDownloadIMG, 1));
    s.bindings.push_back(Check(2, 14024, &P::sDownloadSound, 0));
    s.bindings.push_back(Check(2, 14025, &P::sDownloadEMBED, 0));
    s.bindings.push_back(Check(2, 14026, &P::sDownloadApplet, 0));
    UInt8* const checks[6] = {&P::sDownloadEx1Check, &P::sDownloadEx2Check, &P::sDownloadEx3Check,
                              &P::sDownloadEx4Check, &P::sDownloadEx5Check, &P::sDownloadEx6Check};
    char** const edits[6] = {&P::sDownloadEx1Edit, &P::sDownloadEx2Edit, &P::sDownloadEx3Edit,
                             &P::sDownloadEx4Edit, &P::sDownloadEx5Edit, &P::sDownloadEx6Edit};
    // A plain function pointer cannot carry an index, so each pattern gets a small function with
    // its number fixed. Their order must match the edits array.
    SettingValue (*const excludeDefaults[6])() = {[] { return ExcludeDefault(0); }, [] { return ExcludeDefault(1); },
                                                  [] { return ExcludeDefault(2); }, [] { return ExcludeDefault(3); },
                                                  [] { return ExcludeDefault(4); }, [] { return ExcludeDefault(5); }};
    for (int i = 0; i < 6; ++i) {
        // Boxes and fields alternate: the first pair is 14011 and 14012, the sixth 14021 and
        // 14022, just below the boxes that start at 14023.
        s.bindings.push_back(Check(2, PaneIDT(14011 + 2 * i), checks[i], 1));
        s.bindings.push_back(SystemDefault(Edit(2, PaneIDT(14012 + 2 * i), edits[i], kNone), excludeDefaults[i]));
    }
    s.bindings.push_back(Check(3, 14032, &P::sDownloadPostProcess, 1));
    s.bindings.push_back(Check(3, 14031, &P::sDownloadRemoveEntry, 0));
    s.bindings.push_back(Check(3, 14033, &P::sDownloadOpenWin, 1));
    s.bindings.push_back(Check(3, 14034, &P::sDownloadCloseWin, 0));
    s.bindings.push_back(Radio(3, {18004, 18005, 18006}, &P::sStartupDLM, 0));
    s.bindings.push_back(Popup(3, 14001, &P::sDownloadStartup, Num(1)));
    s.bindings.push_back(Popup(3, 14002, &P::sDownloadOnline, Num(1)));
    return s;
}

// Style sheets: the custom resolution's default is measured (the window's code).
PanelSpec StyleSheetsPanel() {
    // The group's default of 1 chooses the second button, 29003. The number field has neither a
    // fixed default nor a systemDefault function in its binding.
    return PanelSpec{607,
                     {},
                     {29009},
                     {Check(0, 29001, &P::sDisplay.mStyleSheets, 1), Radio(0, {29002, 29003, 29004}, &P::sCSSdpi, 1),
                      Number(0, 29009, &P::sCSSdpiCustom, kNone)}};
}

// Only the fourth tab names a field for the keyboard, the number field 1014.
PanelSpec GeneralPanel() {
    PanelSpec s{608, {715, 716, 727, 717}, {0, 0, 0, 1014}, {}};
    s.bindings.push_back(Radio(1, {1001, 1002, 1003}, &P::sDelete, 1));
    s.bindings.push_back(Check(1, 1026, &P::sSortOnlyWithModifierKey, 1));
    s.bindings.push_back(Check(1, 18011, &P::sOfflineModeAtStart, 0));
    s.bindings.push_back(Check(1, 1039, &P::sQuartzTextRendering, 1));
    s.bindings.push_back(Check(1, 1019, &P::sConfirmQuit, 0));
    s.bindings.push_back(Popup(1, 1030, &P::sMouseWheel, Num(3)));
    s.bindings.push_back(Radio(2, {18009, 18010}, &P::sNewBrowserHome, 0));
    s.bindings.push_back(Check(2, 18012, &P::sWindowStack, 1));
    s.bindings.push_back(Radio(2, {18001, 18002, 18003}, &P::sStartupBrowser, 1));
    // Stored from 0 while items count from 1, so item 1 writes 0. With kNone and no systemDefault
    // function, Defaults leaves this choice as it is.
    s.bindings.push_back(Popup(2, 18013, &P::sGURLOpensWindow, kNone, ControlKind::PopupLessOne));
    // Turns the six other controls of tab 3 on and off with it.
    s.bindings.push_back(Check(3, 18017, &P::sUseTabs, 1, {18016, 18018, 18019, 18020, 18021, 18022}));
    // The box says the opposite of the setting: the default of 0 shows it switched on, and
    // switching it off stores 1.
    s.bindings.push_back(Inverted(3, 18016, &P::sShowSingleTab, 0));
    s.bindings.push_back(Check(3, 18018, &P::sTabsInsteadWindows, 0));
    s.bindings.push_back(Check(3, 18019, &P::sCmdWClosesTab, 1));
    s.bindings.push_back(Check(3, 18022, &P::sTabPreview, 1));
    s.bindings.push_back(Check(3, 18021, &P::sConfirmCloseWin, 0));
    s.bindings.push_back(Check(3, 18020, &P::sOpenTabsInBG, 0));
    // Value 0 belongs to 1013 and value 1 to 1012; the list follows the stored values and not the
    // pane numbers.
    s.bindings.push_back(Radio(4, {1013, 1012}, &P::sContextStandard, 0));
    s.bindings.push_back(Number(4, 1014, &P::sContextDelay, Num(8)));
    // The position here decides the box: the first setting goes to 26001, the last to 26022. An
    // entry added in the middle would tie every later box to a different setting.
    UInt8* const menus[22] = {&P::sCMPage,     &P::sCMFrame,    &P::sCMLink,      &P::sCMImage,   &P::sCMBGImage,
                              &P::sCMJava,     &P::sCMOverview, &P::sCMAllLinks,  &P::sCMFwdBack, &P::sCMCheckSyntax,
                              &P::sCMHomepage, &P::sCMHotlist,  &P::sCMClipboard, &P::sCMSpeak,   &P::sCMSave,
                              &P::sCMFind,     &P::sCMPrint,    &P::sCMOpen,      &P::sCMReload,  &P::sCMDownload,
                              &P::sCMSource,   &P::sCMScript};
    for (int i = 0; i < 22; ++i) s.bindings.push_back(Check(4, PaneIDT(26001 + i), menus[i], 1));
    return s;
}

// Default pages: shown through the accessors and completed when the panel is left.
PanelSpec DefaultPagesPanel() {
    // The three defaults are a text of one byte and not an empty one, because WriteSetting would
    // turn an empty text into null.
    return PanelSpec{609,
                     {},
                     {2001},
                     {Edit(0, 2001, &P::sHomePage, Text("\x01")), Edit(0, 2002, &P::sSearchPage, Text("\x01")),
                      Edit(0, 2003, &P::sHelpPage, Text("\x01"))}};
}

PanelSpec AddressCompletionPanel() {
    // The first box enables the other six controls. The two text fields write into fixed buffers
    // of 15 characters plus the length byte, so a longer entry is cut to 15 bytes, without
    // splitting a UTF-8 letter.
    return PanelSpec{
        610,
        {},
        {1023},
        {Check(0, 1015, &P::sURLAutoComplete, 1, {1027, 1020, 1021, 1022, 1023, 1024}),
         Check(0, 1027, &P::sURLAutoCompleteAutoSelect, 1), Check(0, 1020, &P::sURLAutoCompleteHotlist, 1),
         Check(0, 1021, &P::sURLAutoCompleteHotlistTitle, 0), Check(0, 1022, &P::sURLAutoCompleteHistory, 1),
         Edit(0, 1023, PStringRef{P::sURLAutoCompleteFirst, 15}, Text("www")),
         Edit(0, 1024, PStringRef{P::sURLAutoCompleteLast, 15}, Text("com"))}};
}

PanelSpec FontsAndLanguagePanel() {
    PanelSpec s{611, {}, {0}, {}};
    // The pop-ups stand in the order FontDefault counts in, which is what lets one index pick both
    // the setting and its default function.
    const std::pair<PaneIDT, SInt16*> fonts[5] = {{4001, &P::sFontSIndex},
                                                  {4002, &P::sFontSSIndex},
                                                  {4003, &P::sFontTTIndex},
                                                  {4008, &P::sFontCIndex},
                                                  {4009, &P::sFontFIndex}};
    SettingValue (*const fontDefaults[5])() = {[] { return FontDefault(0); }, [] { return FontDefault(1); },
                                               [] { return FontDefault(2); }, [] { return FontDefault(3); },
                                               [] { return FontDefault(4); }};
    for (int i = 0; i < 5; ++i)
        s.bindings.push_back(
            SystemDefault(Popup(0, fonts[i].first, fonts[i].second, kNone, ControlKind::FontPopup), fontDefaults[i]));
    // Stores the size itself and not the item number. Choosing an item whose text does not start
    // with a digit stores nothing.
    s.bindings.push_back(Popup(0, 4004, &P::sFontSize, Num(16), ControlKind::SizePopup));
    s.bindings.push_back(Popup(0, 4007, &P::sFontMinSize, Num(9), ControlKind::SizePopup));
    // LanguageDefault is asked each time the default is needed, so it follows what
    // SetDefaultLanguage gives at that moment.
    s.bindings.push_back(SystemDefault(Popup(0, 4005, &P::sLanguage, kNone), &LanguageDefault));
    // In both groups the higher pane number comes first: 0 is 4011 or 4013 and 1 is 4010 or 4012.
    // The defaults are therefore 4011 here and 4012 in the next group.
    s.bindings.push_back(Radio(0, {4011, 4010}, &P::sSerifIsHeading, 0));
    s.bindings.push_back(Radio(0, {4013, 4012}, &P::sSerifIsText, 1));
    return s;
}

// The pop-up stores its item number unchanged, so the default of 4 is the fourth item; the three
// boxes start off.
PanelSpec CookiesPanel() {
    return PanelSpec{
        612,
        {},
        {0},
        {Popup(0, 7004, &P::sCookies.mAcceptMode, Num(4)), Check(0, 7011, &P::sCookies.mSwitch, 0),
         Check(0, 7012, &P::sCookies.mSessionCookies, 0), Check(0, 7013, &P::sCookies.mRefuseOtherSites, 0)}};
}

// Identity: the browser identity's radio and the versions are the window's own code.
PanelSpec IdentityPanel() {
    // The first group's values follow the list and not the pane numbers: 10015 is 3, 10005 is 5
    // and 10070 is 10. The default of 2 chooses 10004. New buttons belong at the end, or saved
    // identities shift. The default for the text field is "no text", which clears what was typed.
    return PanelSpec{613,
                     {728, 706},
                     {10006, 27005},
                     {Radio(1, {10002, 10003, 10004, 10015, 10016, 10005, 10066, 10067, 10068, 10069, 10070},
                            &P::sNetwork.mIdentity, 2),
                      Edit(1, 10006, &P::sNetwork.mUserAgent, Text(nullptr)),
                      Radio(2, {27002, 27003, 27004, 27056}, &P::sScript.mIdentity, 1)}};
}

PanelSpec NetworkPanel() {
    PanelSpec s{614, {718, 719, 720, 721, 722}, {10012, 10012, 10012, 10012, 10012}, {}};
    s.bindings.push_back(Check(1, 9002, &P::sProtocolHTTP, 1));
    s.bindings.push_back(Check(1, 9008, &P::sProtocolHTTPS, 1));
    s.bindings.push_back(Check(1, 9003, &P::sProtocolFTP, 1));
    s.bindings.push_back(Check(1, 9004, &P::sProtocolMAILTO, 0));
    s.bindings.push_back(Check(1, 9005, &P::sProtocolFILE, 1));
    // No cipher-family switches (sOpenSSLCiphers): the five families they name (triple DES, RC4,
    // RC2, DES, IDEA) are all broken, the TLS library offers none of them, and turning one on
    // must not bring it back. A switch could only narrow an empty set, so the window shows
    // none; the setting stays in the settings file as it was.
    s.bindings.push_back(Radio(2, {10001, 10009, 10008}, &P::sNetwork.mReferrer, 0));
    // Item 1 stores 0 and any later item 1. The default of 1 therefore shows item 2, and a pop-up
    // with further items would come back as item 2 too.
    s.bindings.push_back(Popup(2, 10020, &P::sHTTP11, Num(1), ControlKind::PopupTwoStep));
    s.bindings.push_back(Popup(2, 10021, &P::sHTTPConnection, Num(0)));
    // The three pop-ups with connection counts can be used only while this is on. Their settings
    // keep their values when it is off; just the controls are disabled.
    s.bindings.push_back(Check(3, 20001, &P::sMultipleConnection, 1, {20002, 20003, 20009}));
    s.bindings.push_back(Popup(3, 20002, &P::sNumConnection, Num(8)));
    s.bindings.push_back(Popup(3, 20003, &P::sNumResConnection, Num(4)));
    s.bindings.push_back(Popup(3, 20009, &P::sNumDLMConnection, Num(4)));
    s.bindings.push_back(Radio(4, {10010, 10011}, &P::sProxy, 1));
    s.bindings.push_back(Check(4, 10013, &P::sFTPProxyIsHTTPProxy, 0));
    s.bindings.push_back(Check(4, 10014, &P::sFTPProxyTalksHTTP, 1));
    // With kNone and no systemDefault function, this text has no default in its binding.
    s.bindings.push_back(Edit(4, 10012, &P::sAutoProxy, kNone));
    s.bindings.push_back(Check(5, 10022, &P::sDNSCache, 1));
    // Of the three panes enabled here only 20005 has a binding in this panel; ApplyEnables needs
    // just the pane numbers.
    s.bindings.push_back(Check(5, 20004, &P::sProtocolFile, 0, {20005, 20006, 20007}));
    s.bindings.push_back(Check(5, 20005, &P::sProtocolFileReset, 1));
    return s;
}

// Two independent boxes; turning off the first does not disable the second, as no enables are
// given.
PanelSpec PlugInsPanel() {
    return PanelSpec{
        615,
        {},
        {0},
        {Check(0, 28001, &P::sEmbed.mShowPlugins, 1), Check(0, 28002, &P::sEmbed.mPluginsOwnDomainOnly, 0)}};
}

PanelSpec CachesPanel() {
    PanelSpec s{616, {723, 724}, {6002, 6009}, {}};
    // Kept in a variable so that negativeIsZero can be set, which the Number helper does not
    // offer. The default is stored as 31457280 and shown as 30.
    Binding size = Number(1, 6002, &P::sCacheSize, Num(30 * 1048576), 1048576);
    size.negativeIsZero = true;
    s.bindings.push_back(size);
    // Uses the same scale but without negativeIsZero, so a negative entry is limited only by the
    // setting's type.
    s.bindings.push_back(Number(1, 6024, &P::sCacheKeepFree, Num(10 * 1048576), 1048576));
    s.bindings.push_back(Radio(1, {6004, 6005, 6006}, &P::sCacheDelete, 0));
    s.bindings.push_back(Popup(1, 6008, &P::sCacheAgeUnit, Num(3)));
    s.bindings.push_back(Number(1, 6016, &P::sCacheAgeValue, Num(3)));
    s.bindings.push_back(Popup(1, 6022, &P::sCacheCheckUnit, Num(3)));
    s.bindings.push_back(Number(1, 6021, &P::sCacheCheckValue, Num(3)));
    // A default of 3 chooses the fourth button, 6020.
    s.bindings.push_back(Radio(1, {6017, 6018, 6019, 6020}, &P::sCacheCheck, 3));
    s.bindings.push_back(Check(1, 6023, &P::sCacheCheckNoIMG, 0));
    // This field has a scale of 1024 while the sizes on tab 1 have 1048576: its default of 5242880
    // shows as 5120.
    s.bindings.push_back(Number(2, 6009, &P::sICacheSize, Num(5 * 1048576), 1024));
    return s;
}

// The radio defaults are indexes: 3 chooses 12007 in the first group and 2 chooses 12013 in the
// second. The time is split over a number field and a pop-up for its unit, two settings that are
// stored separately.
PanelSpec BookmarksPanel() {
    return PanelSpec{617,
                     {},
                     {12004},
                     {Check(0, 18007, &P::sStartupHotlist, 0), Check(0, 18014, &P::sShowAddFavoriteDialog, 1),
                      Radio(0, {12001, 12002, 12003, 12007}, &P::sHotlistCheck, 3),
                      Popup(0, 12005, &P::sHotlistTimeUnit, Num(3)), Number(0, 12004, &P::sHotlistTime, Num(7)),
                      Check(0, 12006, &P::sHotlistConnect, 0), Radio(0, {12011, 12012, 12013}, &P::sHotlistNotify, 2),
                      Check(0, 12008, &P::sHotlistOpenWind, 0), Check(0, 12009, &P::sHotlistSound, 1),
                      Number(0, 12014, &P::sHotlistMark, Num(2)), Popup(0, 12015, &P::sHotlistMarkPopup, Num(3))}};
}

// The number has scale 1, so the field shows the stored value itself.
PanelSpec HistoryPanel() {
    return PanelSpec{618,
                     {},
                     {6012},
                     {Check(0, 18008, &P::sStartupHistory, 0), Number(0, 6012, &P::sHCacheSize, Num(100)),
                      Check(0, 6013, &P::sHCacheDelete, 0)}};
}

// The first box enables 3024 and 15014, the two other image boxes that depend on it; the frame
// boxes, the pop-up and the last two boxes stay usable either way.
PanelSpec ImagesPanel() {
    return PanelSpec{
        619,
        {},
        {0},
        {Check(0, 15011, &P::sEmbed.mShowImages, 1, {3024, 15014}), Check(0, 3024, &P::sEmbed.mShowBackgroundImages, 1),
         Check(0, 15014, &P::sEmbed.mImagesOwnDomainOnly, 0), Check(0, 3019, &P::sEmbed.mShowFrames, 1),
         Check(0, 3021, &P::sEmbed.mFramesOwnDomainOnly, 0), Popup(0, 3018, &P::sHTMLGIFAnim, Num(3)),
         Check(0, 3028, &P::sImagesFitToWidth, 0), Check(0, 15012, &P::sImageDisplayCache, 0)}};
}

PanelSpec SourcePanel() {
    // The font setting is a text, so the pop-up stores the family name where the other font
    // pop-ups store a number. Its default is FontDefault(5), the source font. The size pop-up
    // stores the size, and each colour control writes its whole RGBColor.
    return PanelSpec{
        620,
        {},
        {0},
        {SystemDefault(Popup(0, 17014, &P::sSourceFont, kNone, ControlKind::FontPopup), [] { return FontDefault(5); }),
         Popup(0, 17013, &P::sSourceFontSize, Num(12), ControlKind::SizePopup),
         // 0 (the desktop's editor, which Linux desktops do not name) has no button: a settings
         // file's 0 starts the program chosen below, as 1 does.
         Radio(0, {17007, 17008, 17012}, &P::sEditorSelect, 2), Check(0, 17006, &P::sSourceUseColors, 1),
         ColourControl(0, 17001, &P::sSourceBGCol, Colour(0xFFFF, 0xFFFF, 0xFFFF)),
         ColourControl(0, 17003, &P::sSourceTextCol, Colour(0, 0, 0)),
         ColourControl(0, 17002, &P::sSourceHTMLCol, Colour(0, 0, 0x9999)),
         ColourControl(0, 17004, &P::sSourceCommentCol, Colour(0x9999, 0, 0)),
         ColourControl(0, 17005, &P::sSourceSGMLCol, Colour(0, 0x9999, 0))}};
}

// Tab 1 binds settings from two places, the display group and separate members of Preferences; tab
// 2 has the compatibility switches alone. Only tab 1 has a field to focus.
PanelSpec PageDisplayPanel() {
    PanelSpec s{621, {725, 726}, {3023, 0}, {}};
    PrefsDisplay& display = P::sDisplay;
    s.bindings.push_back(Check(1, 3026, &P::sShowAnchors, 1));
    s.bindings.push_back(Check(1, 3004, &display.mUsePageColors, 1));
    s.bindings.push_back(ColourControl(1, 3008, &P::sHTMLBGCol, Colour(0xFFFF, 0xFFFF, 0xFFFF)));
    s.bindings.push_back(ColourControl(1, 3009, &P::sHTMLTextCol, Colour(0, 0, 0)));
    s.bindings.push_back(ColourControl(1, 3010, &P::sHTMLLinkCol, Colour(0, 0, 0xCCCC)));
    s.bindings.push_back(ColourControl(1, 3011, &P::sHTMLVLinkCol, Colour(0xCCCC, 0, 0xCCCC)));
    s.bindings.push_back(ColourControl(1, 3012, &P::sHTMLALinkCol, Colour(0xFFFF, 0, 0)));
    s.bindings.push_back(Check(1, 3003, &display.mUsePageFonts, 1));
    s.bindings.push_back(Check(1, 3027, &display.mUsePageFontSizes, 1));
    // The default of 2 shows the third item, since this kind stores the item number less 1.
    s.bindings.push_back(Popup(1, 3025, &display.mUnderlineLinks, Num(2), ControlKind::PopupLessOne));
    s.bindings.push_back(Check(1, 3015, &display.mBackgroundSounds, 1));
    s.bindings.push_back(Check(1, 3002, &display.mBlink, 1));
    s.bindings.push_back(Check(1, 3020, &display.mMarquee, 1));
    s.bindings.push_back(Check(1, 3007, &display.mFrames, 1));
    s.bindings.push_back(Check(1, 3006, &display.mFrameBorders, 0));
    s.bindings.push_back(Check(1, 3005, &display.mFrameScrolling, 0));
    s.bindings.push_back(Check(1, 3013, &display.mAccessKeys, 0));
    s.bindings.push_back(Check(1, 3014, &display.mMetaRefresh, 1));
    s.bindings.push_back(Number(1, 3023, &P::sDefaultBorder, Num(8)));
    // Inverted, so the default of 0 shows the box switched on.
    s.bindings.push_back(Inverted(1, 3022, &P::sDefaultBorderFixed, 0));
    PrefsCompatibility& compatibility = P::sCompatibility;
    // Several of these members differ only in the case of the last letter, such as mComF and mComf
    // or mComN and mComn. They are separate settings, so a slip in case still compiles and ties a
    // box to the wrong one.
    const std::pair<PaneIDT, UInt8*> switches[] = {
        {23001, &compatibility.mComF}, {23002, &compatibility.mComN}, {23003, &compatibility.mComW},
        {23005, &compatibility.mComf}, {23006, &compatibility.mComs}, {23007, &compatibility.mComn},
        {23008, &compatibility.mComI}, {23009, &compatibility.mComC}, {23010, &compatibility.mComc},
        {23011, &compatibility.mComP}, {23012, &compatibility.mComA}};
    for (const auto& [pane, setting] : switches) s.bindings.push_back(Check(2, pane, setting, 0));
    return s;
}

PanelSpec ErrorReportPanel() {
    // The first box enables five controls: the three limits, the pop-up and 13007. It leaves out
    // 13006, which stays usable when the report is switched off.
    return PanelSpec{622,
                     {},
                     {13001},
                     {Check(0, 13000, &P::sErrProtocol, 1, {13001, 13002, 13005, 13003, 13007}),
                      Number(0, 13001, &P::sMaxErrors, Num(500)), Number(0, 13002, &P::sMaxWarnings, Num(250)),
                      Number(0, 13005, &P::sMaxHints, Num(50)), Popup(0, 13003, &P::sErrReference, Num(3)),
                      Check(0, 13006, &P::sErrCheckerBBEdit, 1), Check(0, 13007, &P::sErrUseDOCTYPE, 1)}};
}

// Default applications: the system's settings, the window's own code.
PanelSpec DefaultApplicationsPanel() { return PanelSpec{623, {}, {0}, {}}; }

// The panels in the order of the window's list.
std::vector<PanelSpec> MakeSpecs() {
    // Adding a panel takes a function above and an entry here. FindPanelSpec searches by number
    // and does not depend on the order. The list copies each description into the vector, so
    // addresses of bindings are meaningful only in the finished result.
    return {ScriptsPanel(),
            SearchesPanel(),
            SecurityPanel(),
            KioskPanel(),
            JavaPanel(),
            DownloadsPanel(),
            StyleSheetsPanel(),
            GeneralPanel(),
            DefaultPagesPanel(),
            AddressCompletionPanel(),
            FontsAndLanguagePanel(),
            CookiesPanel(),
            IdentityPanel(),
            NetworkPanel(),
            PlugInsPanel(),
            CachesPanel(),
            BookmarksPanel(),
            HistoryPanel(),
            ImagesPanel(),
            SourcePanel(),
            PageDisplayPanel(),
            ErrorReportPanel(),
            DefaultApplicationsPanel()};
}

}  // namespace

// Built at the first call and then unchanged for the life of the program. That matters because
// FindBinding and FindPanelSpec hand out pointers into it, and the window's snapshot uses binding
// addresses as map keys; a rebuilt or resized vector would leave them dangling.
const std::vector<PanelSpec>& PanelSpecs() {
    static const std::vector<PanelSpec> specs = MakeSpecs();
    return specs;
}

}  // namespace prefs_window
