// The defaults that come from the system or from the program's string lists, set once at
// start-up before the settings file is read (and again by the preferences window's buttons
// that restore defaults), and the store's small accessors.

#include "foundation/settings/Preferences.h"
#include "foundation/settings/PreferencesInternal.h"

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/StoreFiles.h"
#include "foundation/ToolboxTools.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/net/DNSCache.h"
#include "platform/services/UserLocale.h"
#include "platform/text/TextFonts.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Version.h"
#include "platform/views/UColorPicker.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// String lists of the program's resources.
constexpr SInt16 kPageDefaultsList = 130;  // home, search, help page
constexpr SInt16 kDownloadExcludesList = 136;
constexpr SInt16 kSearchEnginesList = 140;  // name, URL prefix, POST data prefix per engine
constexpr SInt16 kFontFamiliesList = 143;   // standard, sans-serif, monospace, cursive, fantasy
constexpr SInt16 kColorPickerPrompt = 1;    // of kInterfaceStrings

// Toolbar tint presets, ten characters each: red, green and blue as three decimal digits
// at positions 1, 4 and 7 of the entry. Preset 0 is no tint.
constexpr std::string_view kTintPresets =
    "000000000;"
    "102153204;"   // blue
    "102178102;"   // green
    "204153102;"   // amber
    "178102153;"   // plum
    "128128128;";  // grey

void ReplaceText(char*& text, const char* value) {
    std::free(text);
    text = value && *value ? strdup(value) : nullptr;
}

std::string ListItem(SInt16 list, SInt16 item) {
    std::string text;
    GetIndexedString(list, item, text);
    return text;
}

// The user's desktop and download folders. A test profile keeps them inside itself.
FSSpec UserFolder(const char* xdgVariable, const char* fallbackName) {
    if (UsesSingleProfileFolder()) {
        FSSpec data;
        if (FindProfileFolder(ProfileFolder::ApplicationSupport, true, &data) == noErr)
            return data.GetParent().MakeChild(fallbackName);
    }
    if (const char* path = std::getenv(xdgVariable); path && *path == '/') return FSSpec(path);
    const char* home = std::getenv("HOME");
    return FSSpec(std::string(home && *home ? home : "/tmp") + "/" + fallbackName);
}

}  // namespace

void Preferences::Initialize() {
    SetDefaultLanguage();
    sBrowserIcon[0] = 13;
    for (int i = 1; i <= 13; ++i) sBrowserIcon[i] = static_cast<unsigned char>(0x80 + i);
    static const unsigned char kButtons[] = {7, 8, 2, 4, 16, 17, 6, 0};
    std::memcpy(sPrefsButtons, kButtons, sizeof kButtons);
    FSSpec cache;
    if (GetCacheFolder(&cache) == noErr) sCachePath = cache;
    sIDNWhiteList.RemoveAll();
    sSearchEngineKeywords.RemoveAll();
    SetDefaultDLPath();
    CheckDownloadFolder();
    // The system has no home or search page of its own here: the program's defaults serve.
    ReplaceText(sHomePage, ListItem(kPageDefaultsList, 1).c_str());
    ReplaceText(sSearchPage, ListItem(kPageDefaultsList, 2).c_str());
    ReplaceText(sHelpPage, ListItem(kPageDefaultsList, 3).c_str());
    SetDefaultFonts();
    SetDefaultDLMExcludes();
    SetDefaultSearchEngines();
    SetMonoDefaults();
    SetDefaultProtocolFile();
    SetDNSCache(sDNSCache);
    SetOpenSSLCiphers();
}

void Preferences::SetDefaultLanguage() {
    struct Language {
        const char* code;
        UInt8 language;
        UInt16 filterLanguage;  // of the site-settings comments: 0 English, 1 German, 2 French, 3 other
    };
    static const Language kLanguages[] = {
        {"fr", 3, 2},  {"de", 1, 1},  {"es", 4, 3},  {"da", 8, 3},
        {"no", 10, 3}, {"nb", 10, 3}, {"nn", 10, 3}, {"ja", 15, 3},
    };
    const std::string code = UserLanguageCode();
    sLanguage = 2;
    sFilterManagerDefaultLanguage = 0;
    for (const Language& language : kLanguages)
        if (code == language.code) {
            sLanguage = language.language;
            sFilterManagerDefaultLanguage = language.filterLanguage;
        }
}

void Preferences::SetDefaultFonts() {
    SInt16* const members[5] = {&sFontSIndex, &sFontSSIndex, &sFontTTIndex, &sFontCIndex, &sFontFIndex};
    for (SInt16 item = 1; item <= 5; ++item) {
        *members[item - 1] = GetFNum(ListItem(kFontFamiliesList, item));
    }
    ReplaceText(sSourceFont, ListItem(kFontFamiliesList, 3).c_str());
}

void Preferences::SetDefaultProtocolFile() {
    FSSpec log;
    Str255 name = {0};
    GetIndString(name, kStoreFileNames, kTrafficLogItem);
    const OSErr err = GetPrefsFile(name, &log, FOUR_CHAR_CODE("TEXT"), true);
    if (err == noErr || err == fnfErr) sProtocolFilePath = log;
}

void Preferences::SetDefaultDLMExcludes() {
    char** const patterns[6] = {&sDownloadEx1Edit, &sDownloadEx2Edit, &sDownloadEx3Edit,
                                &sDownloadEx4Edit, &sDownloadEx5Edit, &sDownloadEx6Edit};
    for (SInt16 item = 1; item <= 6; ++item)
        ReplaceText(*patterns[item - 1], ListItem(kDownloadExcludesList, item).c_str());
}

void Preferences::SetDefaultDLPath() { sDownloadPath = UserFolder("XDG_DOWNLOAD_DIR", "Downloads"); }

void Preferences::CheckDownloadFolder() {
    if (sDownloadPath.IsEmpty() || FSpIsFolder(sDownloadPath)) return;
    if (sDownloadPath.GetPath() != "/" && CreateFolderPath(sDownloadPath) == noErr) return;
    // Neither found nor made: the Desktop, made when missing.
    sDownloadPath = UserFolder("XDG_DESKTOP_DIR", "Desktop");
    if (!FSpIsFolder(sDownloadPath)) (void)CreateFolderPath(sDownloadPath);
}

void Preferences::SetDefaultSearchEngines() {
    sInternetSearch.RemoveAll();
    for (SInt16 item = 1;; item += 3) {
        const std::string name = ListItem(kSearchEnginesList, item);
        if (name.empty()) break;
        sInternetSearch.Add(name.c_str());
        sInternetSearch.Add(ListItem(kSearchEnginesList, SInt16(item + 1)).c_str());
        sInternetSearch.Add(ListItem(kSearchEnginesList, SInt16(item + 2)).c_str());
    }
}

void Preferences::SetMonoDefaults() {
    // Every screen here shows colour (more than 3 bits a pixel): the page colours stay.
}

void Preferences::SetToolbarColor(unsigned char askUser) {
    const size_t at = size_t(sToolbarColor) * 10;
    if (at + 9 > kTintPresets.size()) {
        // A colour beyond the presets is the user's own: the picker starts from the tint in
        // use, and leaving it keeps that tint.
        if (!askUser) return;
        RGBColor chosen = sEasterEggColor;
        if (UColorPicker::GetColor(Point{0, 0}, ListItem(kInterfaceStrings, kColorPickerPrompt), sEasterEggColor,
                                   chosen))
            sEasterEggColor = chosen;
        return;
    }
    UInt16 channels[3];
    for (int c = 0; c < 3; ++c) {
        const std::string_view digits = kTintPresets.substr(at + size_t(3 * c), 3);
        const unsigned value =
            unsigned(digits[0] - '0') * 100 + unsigned(digits[1] - '0') * 10 + unsigned(digits[2] - '0');
        const UInt8 byte = UInt8(std::min(value, 255u));
        channels[c] = UInt16(byte << 8 | byte);
    }
    sEasterEggColor = {channels[0], channels[1], channels[2]};
    if (channels[0] || channels[1] || channels[2]) {
        // Lightened halfway to white, so that toolbar text stays readable on it.
        sEasterEggColor.red = UInt16(channels[0] + (65535 - channels[0]) / 2);
        sEasterEggColor.green = UInt16(channels[1] + (65535 - channels[1]) / 2);
        sEasterEggColor.blue = UInt16(channels[2] + (65535 - channels[2]) / 2);
    }
}

// ---- Accessors ----

namespace {

// The system's own home, search or help page: this platform has none, so a stored "\x01"
// gives no page.
const char* StoredPage(const char* text) {
    if (!text || !*text) return nullptr;
    if (text[0] == 0x01 && text[1] == 0) return nullptr;
    return text;
}

}  // namespace

const char* Preferences::HomePage() { return StoredPage(sHomePage); }
const char* Preferences::SearchPage() { return StoredPage(sSearchPage); }
const char* Preferences::HelpPage() { return StoredPage(sHelpPage); }

void (*Preferences::sOnlineChangedHook)() = nullptr;

void Preferences::GoOffline(unsigned char offline) {
    sOfflineMode = offline;
    if (offline && !sSecureLinkPrefetch) sPrefetch = 0;
    if (sOnlineChangedHook != nullptr) sOnlineChangedHook();
}

void Preferences::SetDNSCache(unsigned char on) { DNSCache::SetEnabled(on != 0); }

void (*Preferences::sCmdWShortcutHook)(unsigned char) = nullptr;

void Preferences::SetupCmdWShortcut(unsigned char force) {
    if (sCmdWShortcutHook != nullptr) sCmdWShortcutHook(force);
}

void (*Preferences::sOpenPreferencesHook)() = nullptr;
void (*Preferences::sPrintRecordsHook)() = nullptr;
bool (*Preferences::sPluginHandlesTypeHook)(const char*) = nullptr;

void Preferences::OpenPreferences(SInt32 pane) {
    if (pane != 0) sActivePane = pane;
    if (sOpenPreferencesHook != nullptr) sOpenPreferencesHook();
}

bool Preferences::IsJavaEnabled(unsigned char force) {
    return force != 0 || (sPluginHandlesTypeHook != nullptr && sPluginHandlesTypeHook("application/x-java-applet"));
}

UInt32 Preferences::GetJSVersion() {
    unsigned char parts[3] = {0, 0, 0};
    GetVersion(parts[0], parts[1], parts[2]);
    const unsigned major = parts[0] % 100u;
    const UInt32 tens = major >= 10 ? UInt32('0' + major / 10) : 0;
    return tens << 24 | UInt32('0' + major % 10) << 16 | UInt32('0' + parts[1] % 10) << 8 | UInt32('0' + parts[2] % 10);
}

void Preferences::GetJSVersion(UInt32 packed, unsigned char* major, unsigned char* minor) {
    if (packed == kOwnVersion) packed = GetJSVersion();
    const unsigned char bytes[4] = {UInt8(packed >> 24), UInt8(packed >> 16), UInt8(packed >> 8), UInt8(packed)};
    major[0] = 0;
    for (int i = 0; i < 2; ++i)
        if (bytes[i]) major[++major[0]] = bytes[i];
    minor[0] = 0;
    for (int i = 2; i < 4; ++i)
        if (bytes[i]) minor[++minor[0]] = bytes[i];
}

UInt32 Preferences::GetJSVersion(const unsigned char* major, const unsigned char* minor) {
    // One or two characters each; an empty part is "0".
    auto pack = [](const unsigned char* part) -> UInt32 {
        if (!part || part[0] == 0) return '0';
        if (part[0] == 1) return part[1];
        return UInt32(part[1]) << 8 | part[2];
    };
    // Each part right-aligned in its two bytes: 5.0 is 00 35 00 30.
    return pack(major) << 16 | pack(minor);
}
