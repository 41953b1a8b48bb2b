// The settings store: the members with their compiled defaults, and Load and Save of the
// settings file. The keys, their order and the members' defaults come from Preferences.def.

#include "foundation/settings/Preferences.h"
#include "platform/net/LTLSSession.h"
#include "foundation/settings/PreferencesInternal.h"

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/StringTools.h"
#include "foundation/UnicodeText.h"
#include "platform/files/Files.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LException.h"
#include "platform/framework/LHandleStream.h"
#include "platform/services/Keychain.h"
#include "platform/text/TextFonts.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/PString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// ---- The members ----

#define TOLM_PREF(key, kind, member, type, ...) type Preferences::member = __VA_ARGS__;
#define TOLM_PREF_AT(key, kind, place)
#define TOLM_PREF_SPECIAL(key, handler)
#define TOLM_PREF_READ(key, handler)
#include "foundation/settings/Preferences.def"
#undef TOLM_PREF
#undef TOLM_PREF_AT
#undef TOLM_PREF_SPECIAL
#undef TOLM_PREF_READ

PrefsDisplay Preferences::sDisplay;
PrefsEmbed Preferences::sEmbed;
PrefsScript Preferences::sScript;
PrefsNetwork Preferences::sNetwork;
PrefsCookie Preferences::sCookies;
PrefsCompatibility Preferences::sCompatibility;

// Object members in their construction order.
UnicodeList Preferences::sSearchEngineKeywords;
FSSpecList Preferences::sPaths;
StringList Preferences::sInternetSearch;
StringList Preferences::sPlugins;
UnicodeList Preferences::sFormStrings;
UnicodeList Preferences::sFormGeneralStrings;
std::string Preferences::sFormSpecialData;
FSSpecList Preferences::sCSSPaths;
StringList Preferences::sInternetAuth;
StringList Preferences::sIDNWhiteList;

std::vector<UInt8> Preferences::sUserRootCertTrust;
std::vector<UInt8> Preferences::sBuiltInRootCertTrust;
char* Preferences::sKioskPasswd = nullptr;

UInt8 Preferences::sAutoProxyValid = 0;
SInt16 Preferences::sCSSHashValue = 0;
UInt8 Preferences::sFormSpecialDataDirty = 0;
UInt8 Preferences::sFormSpecialDataLoaded = 0;
SInt32 Preferences::sActivePane = 0;
Str255 Preferences::sHomeBuf = {0};
Str255 Preferences::sSearchBuf = {0};
Str255 Preferences::sHelpBuf = {0};
Str255 Preferences::sSearchKeyword = {0};
Str255 Preferences::sSearchKeywordAND = {0};
Str255 Preferences::sSearchKeywordNOT = {0};
SInt16 Preferences::sPrintScaler = 100;
UInt8 Preferences::sUseMLTE = 1;
UInt8 Preferences::sSearchForward = 1;
UInt8 Preferences::sCookieDomAccept = 0;
Handle Preferences::sPageFormatRecord = nullptr;
Handle Preferences::sPrintSettingsRecord = nullptr;

const SInt16 Preferences::sBetaVersion = 466;
Str15 Preferences::sBetaString =
    "\x05"
    "3.0.5";

const SInt32 Preferences::Minutes[6] = {0, 1, 60, 1440, 10080, 43200};

bool Preferences::sDirty = false;
OSErr Preferences::sLastSaveError = noErr;

namespace {

// The settings file of older versions has the store folder's name, inside that folder.
constexpr SInt16 kOlderSettingsFileItem = kStoreFolderItem;

constexpr OSType kAuthKey = FOUR_CHAR_CODE("Auth");
constexpr OSType kSearchEngineKey = FOUR_CHAR_CODE("InSr");

// What one Load has seen so far.
struct LoadState {
    bool olderFile = false;
    bool fontSeen[5] = {false, false, false, false, false};
    bool searchEnginesEmptied = false;
    bool sawUnicodeFormStrings = false;
    bool sawOwnVersion = false;
};

LoadState sLoad;

// Whether the last LoadFromBytes read every record.
bool sLastLoadComplete = true;
// The settings file that Load found but could not read completely: Save keeps it under a
// second name before it writes, so that defaults or half the settings never replace it.
StoreFileGuard sSettingsGuard(kStoreNameSettings);

enum class Kind {
    Byte,
    Short,
    UShort,
    Long,
    ULong,
    Float,
    Colour,
    PString,
    CString,
    Alias,
    AliasList,
    FontName,
    ButtonOrder,
    OwnVersion,
    MinFontSize,
};

// The encoding of each kind fixes the member's type: a wrong row in the .def fails here.
template <Kind K, typename T>
constexpr bool KindFits() {
    using U = std::remove_cvref_t<T>;
    switch (K) {
        case Kind::Byte:
        case Kind::MinFontSize: return std::is_same_v<U, UInt8>;
        case Kind::Short:
        case Kind::FontName: return std::is_same_v<U, SInt16>;
        case Kind::UShort: return std::is_same_v<U, UInt16>;
        case Kind::Long: return std::is_same_v<U, SInt32>;
        case Kind::ULong:
        case Kind::OwnVersion: return std::is_same_v<U, UInt32>;
        case Kind::Float: return std::is_same_v<U, float>;
        case Kind::Colour: return std::is_same_v<U, RGBColor>;
        case Kind::PString:
        case Kind::ButtonOrder: return std::is_array_v<U> && std::is_same_v<std::remove_extent_t<U>, unsigned char>;
        case Kind::CString: return std::is_same_v<U, char*>;
        case Kind::Alias: return std::is_same_v<U, FSSpec>;
        case Kind::AliasList: return std::is_same_v<U, FSSpecList>;
    }
    return false;
}

// The font keys in their order of the load state.
SInt16* FontMember(OSType key, int& index) {
    static const OSType keys[5] = {FOUR_CHAR_CODE("FntS"), FOUR_CHAR_CODE("FnSS"), FOUR_CHAR_CODE("FnTT"),
                                   FOUR_CHAR_CODE("FnFa"), FOUR_CHAR_CODE("FnCu")};
    static SInt16* const members[5] = {&Preferences::sFontSIndex, &Preferences::sFontSSIndex,
                                       &Preferences::sFontTTIndex, &Preferences::sFontFIndex,
                                       &Preferences::sFontCIndex};
    for (index = 0; index < 5; ++index)
        if (keys[index] == key) return members[index];
    return nullptr;
}

// True when the order holds the 13 toolbar buttons 1 to 13, once each, in its low 7 bits.
bool IsButtonOrder(const unsigned char* order) {
    if (order[0] != 13) return false;
    unsigned seen = 0;
    for (int i = 1; i <= 13; ++i) {
        const int button = order[i] & 0x7F;
        if (button < 1 || button > 13 || (seen & (1u << button))) return false;
        seen |= 1u << button;
    }
    return true;
}

template <Kind K, typename T>
void ReadAs(LStream* stream, OSType key, T& member) {
    static_assert(KindFits<K, T>(), "the kind and the member's type disagree");
    if constexpr (K == Kind::PString) {
        Preferences::Read(stream, member, sizeof(T) - 1);
    } else if constexpr (K == Kind::ButtonOrder) {
        unsigned char order[sizeof(T)];
        Preferences::Read(stream, order, sizeof(T) - 1);
        if (IsButtonOrder(order)) std::memcpy(member, order, sizeof(T));
    } else if constexpr (K == Kind::CString) {
        Preferences::Read(stream, &member);
    } else if constexpr (K == Kind::Alias) {
        // Replaced only when the alias resolves: a moved folder keeps the default.
        FSSpec file;
        if (Preferences::Read(stream, file)) member = file;
    } else if constexpr (K == Kind::FontName) {
        int index = 0;
        FontMember(key, index);
        unsigned char name[256];
        Preferences::Read(stream, name);
        if (index < 5 && !sLoad.fontSeen[index]) {
            sLoad.fontSeen[index] = true;
            member = GetFNum(PStringView(name));
        }
    } else if constexpr (K == Kind::MinFontSize) {
        UInt8 value = member;
        Preferences::Read(stream, value);
        if (!sLoad.olderFile) member = value;
    } else {
        Preferences::Read(stream, member);
    }
}

template <Kind K, typename T>
void WriteAs(LStream* stream, OSType key, T& member) {
    static_assert(KindFits<K, T>(), "the kind and the member's type disagree");
    if constexpr (K == Kind::PString || K == Kind::ButtonOrder) {
        Preferences::Write(stream, key, static_cast<const unsigned char*>(member));
    } else if constexpr (K == Kind::CString) {
        Preferences::Write(stream, key, static_cast<const char*>(member));
    } else if constexpr (K == Kind::FontName) {
        // A family that is no longer installed (number 0) is written as the system font.
        Preferences::Write(stream, key, GetFontName(member).c_str());
    } else if constexpr (K == Kind::OwnVersion) {
        // The program's own version is stored as -1 so that a later version reports its own.
        Preferences::Write(stream, key, member == Preferences::GetJSVersion() ? kOwnVersion : member);
    } else {
        Preferences::Write(stream, key, member);
    }
}

// ---- Records that need code of their own ----

// A UTF-16 list is one record per non-empty text.
void ReadUTF16Item(LStream* stream, UnicodeList& list) {
    UniChar* text = nullptr;
    Preferences::Read(stream, &text);
    if (text && text[0]) list.Add(text, -1);
    UnicodeText::FreeUniCharString(text);
}

void WriteUTF16List(LStream* stream, OSType key, const UnicodeList& list) {
    for (UInt16 i = 1; i <= list.Count(); ++i)
        if (const auto* text = static_cast<const UniChar*>(list.Get(i)); text && text[0])
            Preferences::Write(stream, key, text);
}

void ReadFormStringsUTF16(LStream* stream) {
    ReadUTF16Item(stream, Preferences::sFormStrings);
    sLoad.sawUnicodeFormStrings = true;
}

void WriteFormStringsUTF16(LStream* stream, OSType key) { WriteUTF16List(stream, key, Preferences::sFormStrings); }

void ReadFormStringsPString(LStream* stream) {
    unsigned char text[256];
    Preferences::Read(stream, text);
    // The length-prefixed copies are for older readers; the UTF-16 records win.
    if (!sLoad.sawUnicodeFormStrings && text[0]) Preferences::sFormStrings.Add(text);
}

void WriteFormStringsPString(LStream* stream, OSType key) {
    for (UInt16 i = 1; i <= Preferences::sFormStrings.Count(); ++i) {
        unsigned char text[256] = {0};
        if (Preferences::sFormStrings.Get(i, text) && text[0])
            Preferences::Write(stream, key, static_cast<const unsigned char*>(text));
    }
}

void ReadFormGeneralStrings(LStream* stream) { ReadUTF16Item(stream, Preferences::sFormGeneralStrings); }
void WriteFormGeneralStrings(LStream* stream, OSType key) {
    WriteUTF16List(stream, key, Preferences::sFormGeneralStrings);
}

// Form contents in the settings file come from older versions: they are taken and marked
// changed, so the next Save moves them into the keychain and drops them from the file.
void ReadFormData(LStream* stream) {
    char* data = nullptr;
    SInt32 length = 0;
    Preferences::Read(stream, &data, length);
    if (!data) return;
    Preferences::sFormSpecialData.assign(data, size_t(length));
    std::free(data);
    Preferences::sFormSpecialDataLoaded = 1;
    Preferences::sFormSpecialDataDirty = 1;
}

void WriteFormData(LStream*, OSType) {
    // The form contents may hold what was typed into password fields: they go to the
    // keychain, whole, and never into this file, whatever 'KeyC' says (the keychain's file
    // fallback is always there). A failed keychain write keeps them dirty.
    Preferences::FormSpecialDataSave();
}

void ReadSearchEngines(LStream* stream) {
    if (!sLoad.searchEnginesEmptied) {
        Preferences::sInternetSearch.RemoveAll();
        sLoad.searchEnginesEmptied = true;
    }
    unsigned char name[256], url[256] = {0}, post[256] = {0};
    Preferences::Read(stream, name);
    // The URL and POST prefixes follow under their own keys. A group cut short by another
    // key keeps the engine with what it has, and that key is read as usual.
    for (unsigned char* part : {url, post}) {
        unsigned char key[4];
        if (stream->PeekData(key, 4) != 4 || ReadBigEndian32(key) != kSearchEngineKey) break;
        stream->ReadData(key, 4);
        Preferences::Read(stream, part);
    }
    Preferences::sInternetSearch.Add(name);
    Preferences::sInternetSearch.Add(url);
    Preferences::sInternetSearch.Add(post);
}

void WriteSearchEngines(LStream* stream, OSType key) {
    const UInt16 engines = Preferences::sInternetSearch.Count() / 3;
    for (UInt16 i = 0; i < engines; ++i)
        for (UInt16 part = 1; part <= 3; ++part) {
            unsigned char text[256] = {0};
            Preferences::sInternetSearch.Get(UInt16(3 * i + part), text);
            Preferences::Write(stream, key, static_cast<const unsigned char*>(text));
        }
}

void ReadSearchKeyword(LStream* stream) { ReadUTF16Item(stream, Preferences::sSearchEngineKeywords); }

void ReadSearchKeywordPString(LStream* stream) {
    unsigned char text[256];
    Preferences::Read(stream, text);
    if (text[0]) Preferences::sSearchEngineKeywords.Add(text);
}

void WriteSearchKeywords(LStream* stream, OSType key) {
    WriteUTF16List(stream, key, Preferences::sSearchEngineKeywords);
}

void ReadIDNWhiteList(LStream* stream) {
    unsigned char host[256];
    Preferences::Read(stream, host);
    if (host[0]) Preferences::sIDNWhiteList.Add(host);
}

void WriteIDNWhiteList(LStream* stream, OSType key) {
    for (UInt16 i = 1; i <= Preferences::sIDNWhiteList.Count(); ++i)
        if (const char* host = Preferences::sIDNWhiteList.Get(i); host && *host) Preferences::Write(stream, key, host);
}

void ReadPlugins(LStream* stream) {
    char* entry = nullptr;
    Preferences::Read(stream, &entry);
    if (entry) Preferences::sPlugins.Add(entry);
    std::free(entry);
}

void WritePlugins(LStream* stream, OSType key) {
    // The plug-in registry rewrote the list from its flags just before the save.
    for (UInt16 i = 1; i <= Preferences::sPlugins.Count(); ++i)
        if (const char* entry = Preferences::sPlugins.Get(i)) Preferences::Write(stream, key, entry);
}

void ReadTrust(LStream* stream, std::vector<UInt8>& trust) {
    UInt8 value = 1;
    Preferences::Read(stream, value);
    trust.push_back(value);
}

void ReadUserRootCerts(LStream* stream) { ReadTrust(stream, Preferences::sUserRootCertTrust); }
void ReadBuiltInRootCerts(LStream* stream) { ReadTrust(stream, Preferences::sBuiltInRootCertTrust); }

void WriteTrust(LStream* stream, OSType key, const std::vector<UInt8>& trust) {
    for (UInt8 value : trust) Preferences::Write(stream, key, value);
}

// Once the certificates are loaded the TLS layer's trust is the one to keep; before that
// (a tool that saves without loading them) the file's bytes stay as they were.
void WriteUserRootCerts(LStream* stream, OSType key) {
    if (!Preferences::CertFilesLoaded()) {
        WriteTrust(stream, key, Preferences::sUserRootCertTrust);
        return;
    }
    for (int i = 0; i < LTLSSession::CountUserRootCerts(); ++i)
        Preferences::Write(stream, key, UInt8(LTLSSession::IsRootUserCertEnabled(i) ? 1 : 0));
}

// A distrusted system root, by its SHA-256 fingerprint in hexadecimal.
void ReadDistrustedRootCerts(LStream* stream) {
    char* text = nullptr;
    Preferences::Read(stream, &text);
    std::string fingerprint = text != nullptr ? text : "";
    std::free(text);
    for (char& ch : fingerprint) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (fingerprint.size() == 64 && fingerprint.find_first_not_of("0123456789ABCDEF") == std::string::npos)
        LTLSSession::SetRootCertDistrusted(fingerprint, true);
}

void WriteDistrustedRootCerts(LStream* stream, OSType key) {
    for (const std::string& fingerprint : LTLSSession::GetDistrustedRoots())
        Preferences::Write(stream, key, fingerprint.c_str());
}

// The file's trust for the user's roots, once they are loaded.
void ApplyRootCertTrust() {
    for (size_t i = 0; i < Preferences::sUserRootCertTrust.size(); ++i)
        LTLSSession::SetRootUserCertEnabled(int(i), Preferences::sUserRootCertTrust[i] != 0);
}
void WriteBuiltInRootCerts(LStream* stream, OSType key) { WriteTrust(stream, key, Preferences::sBuiltInRootCertTrust); }

// A later record replaces the handle an earlier one left.
void ReadHandleRecord(LStream* stream, Handle& record) {
    DisposeHandle(record);
    Preferences::Read(stream, &record);
}

void ReadPageFormatRecord(LStream* stream) { ReadHandleRecord(stream, Preferences::sPageFormatRecord); }
void ReadPrintSettingsRecord(LStream* stream) { ReadHandleRecord(stream, Preferences::sPrintSettingsRecord); }
void WriteHandleRecord(LStream* stream, OSType key, Handle record) {
    if (record && *record) Preferences::Write(stream, key, *record, SInt32(GetHandleSize(record)));
}
void WritePageFormatRecord(LStream* stream, OSType key) {
    WriteHandleRecord(stream, key, Preferences::sPageFormatRecord);
}
void WritePrintSettingsRecord(LStream* stream, OSType key) {
    WriteHandleRecord(stream, key, Preferences::sPrintSettingsRecord);
}

void ReadOldScriptSwitches(LStream* stream) {
    Preferences::Read(stream, Preferences::sScript.mSwitches);
    Preferences::sScript.mSwitches |= 0x80;
}

}  // namespace

// Defined in PreferencesSecrets.cpp.
void ReadCredentials(LStream* stream);
void WriteCredentials(LStream* stream, OSType key);
void ReadKioskPassword(LStream* stream);
void WriteKioskPassword(LStream* stream, OSType key);

namespace {

// ---- The key table ----

using Reader = void (*)(LStream*, OSType);
using Writer = void (*)(LStream*, OSType);

struct KeyEntry {
    OSType key;
    Reader read;
    Writer write;  // null for keys that are only read
};

#define TOLM_PREF(key, kind, member, type, ...)                                                        \
    {FOUR_CHAR_CODE(key), [](LStream* s, OSType k) { ReadAs<Kind::kind>(s, k, Preferences::member); }, \
     [](LStream* s, OSType k) { WriteAs<Kind::kind>(s, k, Preferences::member); }},
#define TOLM_PREF_AT(key, kind, place)                                                                \
    {FOUR_CHAR_CODE(key), [](LStream* s, OSType k) { ReadAs<Kind::kind>(s, k, Preferences::place); }, \
     [](LStream* s, OSType k) { WriteAs<Kind::kind>(s, k, Preferences::place); }},
#define TOLM_PREF_SPECIAL(key, handler) \
    {FOUR_CHAR_CODE(key), [](LStream* s, OSType) { Read##handler(s); }, &Write##handler},
#define TOLM_PREF_READ(key, handler) {FOUR_CHAR_CODE(key), [](LStream* s, OSType) { Read##handler(s); }, nullptr},

// Lists whose reader and writer names differ.
#define ReadSearchKeywords ReadSearchKeyword

const KeyEntry kKeys[] = {
#include "foundation/settings/Preferences.def"
};

#undef ReadSearchKeywords
#undef TOLM_PREF
#undef TOLM_PREF_AT
#undef TOLM_PREF_SPECIAL
#undef TOLM_PREF_READ

// The readers by key, sorted once for a binary search per record.
struct KeyIndex {
    OSType key;
    const KeyEntry* entry;
};

const std::vector<KeyIndex>& SortedKeys() {
    static const std::vector<KeyIndex> index = [] {
        std::vector<KeyIndex> sorted;
        for (const KeyEntry& entry : kKeys) sorted.push_back({entry.key, &entry});
        std::sort(sorted.begin(), sorted.end(), [](const KeyIndex& a, const KeyIndex& b) { return a.key < b.key; });
        return sorted;
    }();
    return index;
}

const KeyEntry* FindKey(OSType key) {
    const auto& sorted = SortedKeys();
    const auto at =
        std::lower_bound(sorted.begin(), sorted.end(), key, [](const KeyIndex& a, OSType k) { return a.key < k; });
    return at != sorted.end() && at->key == key ? at->entry : nullptr;
}

// Reads the records of the stream until its end; an exception ends the reading and keeps
// what was read. Records are independent, so an unknown or damaged one costs only itself.
void ReadRecords(LStream& stream) {
    while (!stream.AtEnd()) {
        const OSType key = ReadRecordKey(stream);
        // The fourth record of a credential group is keyed by its port, so 'Auth' is found
        // before any port could be mistaken for a key.
        if (const KeyEntry* entry = FindKey(key))
            entry->read(&stream, key);
        else
            Preferences::Read(&stream);
    }
}

// Whether the bytes are whole records (key, 16-bit length, value) up to their very end: a file
// cut short, or grown by garbage, fails this even where every reader copes.
bool RecordsAreWhole(std::string_view bytes) {
    size_t at = 0;
    while (bytes.size() - at >= 6) {
        at += 6 + ReadBigEndian16(bytes.data() + at + 4);
        if (at > bytes.size()) return false;
    }
    return at == bytes.size();
}

void ApplyDependentSettings() {
    UnicodeText::SetDefaultEncoding(Preferences::sFontDefaultEncoding);
    Preferences::SetupCmdWShortcut(0);
    Preferences::SetDNSCache(Preferences::sDNSCache);
    // Read where they are used, so nothing to pass on: the kiosk shortcut (when its key is
    // pressed), the traffic log reset (sProtocolFileReset, at the start). The history reads its
    // maximum count (sHCacheSize) when it loads, so a change reaches it at the next start; the
    // script engine reads its same-origin bit at each check.
    // A preset chosen since the last save becomes the tint colour. Preset 0 would give "no
    // tint" and overwrite the colour the file keeps (one picked by the user), so it stays.
    if (Preferences::sToolbarColor != 0) Preferences::SetToolbarColor(0);
    Preferences::CheckDownloadFolder();
    if (Preferences::sIconSet >= 1) Preferences::sLargeIcons = 1;
    if (Preferences::sPrintRecordsHook) Preferences::sPrintRecordsHook();
    Preferences::sToolbarColor = 0;
    if (!Preferences::sSecureLinkPrefetch) Preferences::sPrefetch = 0;
    if (Preferences::sOfflineModeAtStart) Preferences::sOfflineMode = 1;
    if (Preferences::sHotlistMarkPopup == 0) Preferences::sHotlistMarkPopup = 1;
    if (Preferences::sHotlistTime == 0) Preferences::sHotlistTime = 1;
    if (Preferences::sScript.mVersion == kOwnVersion) Preferences::sScript.mVersion = Preferences::GetJSVersion();
    Preferences::SetMonoDefaults();
    // The popup's third item (3) is the normal speed.
    LApplication::sMouseWheelSpeed = SInt16(Preferences::sMouseWheel - 3);
}

}  // namespace

// ---- Load and Save ----

void Preferences::Load() {
    SetOpenSSLCiphers();  // the certificates before the trust the file keeps for them
    sSettingsGuard.Forget();
    FSSpec file;
    bool olderFile = false;
    if (GetPrefsFile(&file, kSettingsItem, false) != noErr) {
        if (GetPrefsFile(&file, kOlderSettingsFileItem, false) != noErr || FSpIsFolder(file))
            return;  // no settings yet: the defaults stay
        olderFile = true;
    }
    std::string bytes;
    // The older file is never written, so only the current one needs keeping.
    if (const OSErr err = olderFile ? ReadWholeFile(file, bytes) : sSettingsGuard.Read(file, bytes); err != noErr)
        return;
    LoadFromBytes(bytes, olderFile);
    if (!sLastLoadComplete && !olderFile) sSettingsGuard.NoteDamaged(file);
    // The older site-settings file (store item 16) is not read here: the site settings convert
    // its rules (ReadOlderFilters) when they start without a store file of their own.
}

void Preferences::LoadFromBytes(std::string_view bytes, bool olderFile) {
    sLoad = LoadState();
    sLoad.olderFile = olderFile;
    sLastLoadComplete = false;
    sIDNWhiteList.RemoveAll();
    sSearchEngineKeywords.RemoveAll();
    sUserRootCertTrust.clear();
    sBuiltInRootCertTrust.clear();
    for (const std::string& fingerprint : LTLSSession::GetDistrustedRoots())
        LTLSSession::SetRootCertDistrusted(fingerprint, false);  // the file says which
    Handle data = nullptr;
    if (PtrToHand(bytes.data(), &data, Size(bytes.size())) != noErr && !bytes.empty()) return;
    LHandleStream stream(data);  // takes the block
    try {
        ReadRecords(stream);
        sLastLoadComplete = RecordsAreWhole(bytes);
    } catch (const LException&) {
        // A read that raised ends the loading; what was read stays.
    }
    ApplyDependentSettings();
    ApplyRootCertTrust();
}

std::string Preferences::SaveToBytes() {
    LHandleStream stream;
    for (const KeyEntry& entry : kKeys)
        if (entry.write) entry.write(&stream, entry.key);
    std::string bytes;
    if (Handle data = stream.GetDataHandle(); data && *data) bytes.assign(*data, size_t(stream.GetLength()));
    return bytes;
}

OSErr Preferences::Save() {
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kSettingsItem, true);
    if (err != noErr) {
        err = sSettingsGuard.ReportFailure(file, err);
    } else {
        try {
            (void)TakeKeychainError();
            const std::string bytes = SaveToBytes();
            const OSStatus keychainErr = TakeKeychainError();
            err = sSettingsGuard.Write(file, bytes, FOUR_CHAR_CODE("MCPR"));
            // The file is right, but a secret did not reach the keychain: the user is told, and
            // the secret, kept, goes again at the next save.
            if (err == noErr) {
                sSettingsGuard.NoteSecretsSaved(file, OSErr(keychainErr));
                err = OSErr(keychainErr);
            }
        } catch (const LException& e) {
            err = sSettingsGuard.ReportFailure(file, OSErr(e.GetErrorCode()));
        }
    }
    sLastSaveError = err;
    sDirty = err != noErr;  // kept so the next Save, or the one at quit, tries again
    return err;
}

void Preferences::Finalize() {
    sCSSPaths.RemoveAll();
    sPaths.RemoveAll();
    sInternetSearch.RemoveAll();
    sInternetAuth.RemoveAll();
    sFormStrings.RemoveAll();
    sFormGeneralStrings.RemoveAll();
    sFormSpecialData.clear();
    sPlugins.RemoveAll();
    DisposeHandle(sPageFormatRecord);
    DisposeHandle(sPrintSettingsRecord);
    sPageFormatRecord = nullptr;
    sPrintSettingsRecord = nullptr;
    for (char** text :
         {&sHomePage, &sSearchPage, &sHelpPage, &sAutoProxy, &sSourceFont, &sKioskHomeURL, &sKioskRootURL,
          &sKioskPasswd, &sHotlistSoundPopup, &sDownloadEx1Edit, &sDownloadEx2Edit, &sDownloadEx3Edit,
          &sDownloadEx4Edit, &sDownloadEx5Edit, &sDownloadEx6Edit, &sNetwork.mUserAgent, &sEmailAddress, &sSMTPHost}) {
        std::free(*text);
        *text = nullptr;
    }
}

// ---- Per-site records ----

void CopyPrefsNetwork(const PrefsNetwork& from, PrefsNetwork& to) {
    if (&from == &to) return;
    std::free(to.mUserAgent);
    to = from;
    to.mUserAgent = from.mUserAgent ? strdup(from.mUserAgent) : nullptr;
}

void FreePrefsNetwork(PrefsNetwork& record) {
    std::free(record.mUserAgent);
    record.mUserAgent = nullptr;
}

// ---- Aliases ----

bool NewPrefsAlias(const FSSpec& file, std::string& alias) {
    if (file.IsEmpty()) return false;
    alias = file.GetPath();
    return true;
}

bool ResolvePrefsAlias(std::string_view alias, FSSpec& file) {
    if (alias.empty() || alias.front() != '/' || alias.find('\0') != std::string_view::npos) return false;
    FSSpec candidate{alias};
    if (!FSpExists(candidate)) return false;
    file = candidate;
    return true;
}
