#pragma once

// Preferences: the settings store. Static members only, one per setting, each holding its
// compiled default until Initialize and Load run; every subsystem reads and assigns them
// directly and calls Save after a change. The settings file is a plain sequence of tagged
// records (key, 16-bit length, value); the keys, their order in the file, the members'
// types and their defaults are listed once, in foundation/settings/Preferences.def.
//
// The record readers and writers (Read, Write) are shared by every store written in that
// format: the window session, the site settings and the kiosk lists.
//
// Secrets never reach the settings file: stored passwords, the saved form contents and the
// kiosk password's hash are kept in the keychain (platform/services/Keychain.h). Their
// records are still written, with an empty value, so that the file keeps its shape; older
// files with scrambled values are read and their secrets moved to the keychain.
//
// Main thread only; the members are plain statics (download and parser threads read some of
// them, which the cooperative threading makes safe).

#include "foundation/settings/PrefsRecords.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>
#include <vector>

class LStream;
class StringList;
class UnicodeList;
class FSSpecList;
class FSSpec;
struct PathFilter;
struct SizeFilter;

// A window rectangle as the files store it.
struct WindowBounds {
    SInt16 top = 0;
    SInt16 left = 0;
    SInt16 bottom = 0;
    SInt16 right = 0;
    friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// Fixed string buffers of the store (length byte plus characters).
using ColumnOrder = unsigned char[17];      // one byte per column; empty means the built-in order
using PrefsButtonList = unsigned char[65];  // one byte per preferences panel shown as a button

class Preferences {
public:
    // ---- The store ----

    // The defaults that come from the system and the program's string lists; once, before Load.
    static void Initialize();
    // Reads the settings file (or the older one) into the members and applies the settings
    // that other components depend on. A missing file keeps the defaults; a damaged one keeps
    // every record that can be read.
    static void Load();
    // Writes every stored setting, atomically: on failure the old file stays, the store stays
    // dirty and the platform error is returned. A settings file that Load could not read
    // completely is first kept beside it as "... .bak" (replacing an older backup) and this
    // is reported once; when it cannot be moved aside, nothing is written.
    [[nodiscard]] static OSErr Save();
    // At quit, after the last Save: empties the lists, releases the texts and print records.
    static void Finalize();

    // The same on the bytes of a settings file, without touching the disk (the window
    // session and the benchmarks use them). olderFile: the bytes are of the older file.
    static void LoadFromBytes(std::string_view bytes, bool olderFile = false);
    static std::string SaveToBytes();

    // Set by a failed Save, cleared by a successful one; the application retries at quit.
    static bool IsDirty() { return sDirty; }
    // The error of the last Save (noErr after a successful one).
    static OSErr GetLastSaveError() { return sLastSaveError; }

    // ---- Record readers and writers ----
    // Writers write key, length and value. Readers are called just behind a record's key:
    // they read the length and the value, store at most what the target holds and skip the
    // rest of the record, so the next read starts at the next record whatever the length
    // says. A number whose record has another length than its width is skipped and the
    // target kept.

    static void Write(LStream* stream, OSType key, UInt8 value);
    static void Write(LStream* stream, OSType key, SInt16 value);
    static void Write(LStream* stream, OSType key, UInt16 value);
    static void Write(LStream* stream, OSType key, SInt32 value);
    static void Write(LStream* stream, OSType key, UInt32 value);
    static void Write(LStream* stream, OSType key, float value);
    static void Write(LStream* stream, OSType key, const RGBColor& value);
    static void Write(LStream* stream, OSType key, const WindowBounds& value);
    static void Write(LStream* stream, OSType key, const unsigned char* pstring);
    static void Write(LStream* stream, OSType key, const char* text);                 // cstring
    static void Write(LStream* stream, OSType key, const UniChar* text);              // utf16
    static void Write(LStream* stream, OSType key, const char* data, SInt32 length);  // bytes
    static void Write(LStream* stream, OSType key, const FSSpec& file);               // alias
    static void Write(LStream* stream, OSType key, const FSSpecList& files);          // alias list

    static void Read(LStream* stream, UInt8& value);
    static void Read(LStream* stream, SInt16& value);
    static void Read(LStream* stream, UInt16& value);
    static void Read(LStream* stream, SInt32& value);
    static void Read(LStream* stream, UInt32& value);
    static void Read(LStream* stream, float& value);
    static void Read(LStream* stream, RGBColor& value);
    static void Read(LStream* stream, WindowBounds& value);
    // pstring into a buffer of capacity + 1 bytes; an empty record leaves an empty string.
    static void Read(LStream* stream, unsigned char* pstring, size_t capacity = 255);
    // cstring: the old text is released and replaced by a new copy, null for an empty value.
    static void Read(LStream* stream, char** text);
    // utf16: a new zero-terminated string, null for an empty record.
    static void Read(LStream* stream, UniChar** text);
    // bytes: a new block of length bytes plus a zero byte after them.
    static void Read(LStream* stream, char** data, SInt32& length);
    // handle: a new relocatable block, null for an empty record.
    static void Read(LStream* stream, Handle* block);
    // alias: true when it resolved; the file is cleared first.
    static bool Read(LStream* stream, FSSpec& file);
    // alias list entry: appends the file when its alias resolves.
    static void Read(LStream* stream, FSSpecList& files);
    // The two record layouts of the older site-settings file (PreferencesOlderFilters.h).
    static void Read(LStream* stream, PathFilter& filter);
    static void Read(LStream* stream, SizeFilter& filter);
    // Skips the record's value.
    static void Read(LStream* stream);

    // ---- System-derived defaults and accessors ----

    static void SetDefaultLanguage();
    static void SetDefaultFonts();
    static void SetDefaultProtocolFile();
    static void SetDefaultDLMExcludes();
    static void SetDefaultDLPath();
    static void CheckDownloadFolder();
    static void SetDefaultSearchEngines();
    static void SetMonoDefaults();
    static void SetToolbarColor(unsigned char askUser);

    // Home, search and help pages: the stored text, the system's value for the text "\x01",
    // null for none.
    static const char* HomePage();
    static const char* SearchPage();
    static const char* HelpPage();

    // Switches the offline mode; the browser windows hear of it through the hook the
    // application installs (null: nobody to tell).
    static void GoOffline(unsigned char offline);
    static void (*sOnlineChangedHook)();

    // Switches the name cache of the network connections on or off.
    static void SetDNSCache(unsigned char on);

    // Gives Command-W to close tab or to close window, the other taking Command-Shift-W: to
    // close tab when tabs are on, the setting asks for it and a browser window is in front
    // (force: one is coming to the front). The application installs the menu side (null:
    // no menus to change).
    static void SetupCmdWShortcut(unsigned char force);
    static void (*sCmdWShortcutHook)(unsigned char force);

    // Opens the preferences window (or brings it to the front) with the panel of the older
    // panel number given chosen (0: none asked for); the number is kept in sActivePane. The
    // preferences window installs the window's side (null: no window to open).
    static void OpenPreferences(SInt32 pane);
    static void (*sOpenPreferencesHook)();

    // Checks the two print records after a load: the printing side reads them and puts back
    // their corrected form (null: nothing prints; the records stay as read).
    static void (*sPrintRecordsHook)();

    // Whether Java applets can run: the argument forces it, else a plug-in must handle
    // "application/x-java-applet".
    static bool IsJavaEnabled(unsigned char force);
    // Whether an enabled plug-in handles a MIME type; the plug-in registry installs it once it
    // has looked for plug-ins (null: none handles any).
    static bool (*sPluginHandlesTypeHook)(const char* type);

    // The program's own version packed into 32 bits (see PrefsScript).
    static UInt32 GetJSVersion();
    static void GetJSVersion(UInt32 packed, unsigned char* major, unsigned char* minor);
    static UInt32 GetJSVersion(const unsigned char* major, const unsigned char* minor);

    // ---- Secrets ----

    // The kiosk password is kept only as a salted hash; these set it (null or empty removes
    // it) and compare a typed password with it. With no password set nothing matches.
    [[nodiscard]] static OSStatus SetKioskPassword(const char* password);
    static bool CheckKioskPassword(const char* password);
    static bool HasKioskPassword() { return sKioskPasswd != nullptr; }

    // The saved form contents live in the keychain; Load reads them once per run, Save
    // writes them back when they changed. True when the keychain holds them.
    static bool FormSpecialDataLoad();
    static bool FormSpecialDataSave();

    // ---- The settings, in the settings file's order ----

#define TOLM_PREF(key, kind, member, type, ...) static type member;
#define TOLM_PREF_AT(key, kind, place)
#define TOLM_PREF_SPECIAL(key, handler)
#define TOLM_PREF_READ(key, handler)
#include "foundation/settings/Preferences.def"
#undef TOLM_PREF
#undef TOLM_PREF_AT
#undef TOLM_PREF_SPECIAL
#undef TOLM_PREF_READ

    // Global defaults of the per-site records.
    static PrefsDisplay sDisplay;
    static PrefsEmbed sEmbed;
    static PrefsScript sScript;
    static PrefsNetwork sNetwork;
    static PrefsCookie sCookies;
    static PrefsCompatibility sCompatibility;

    // Lists, constructed in this order before main and destroyed in the reverse order.
    static UnicodeList sSearchEngineKeywords;
    static FSSpecList sPaths;
    // The search engines: three strings per engine (name, URL prefix, POST data prefix).
    static StringList sInternetSearch;
    // Per plug-in: its file name, then "1" or "0" per MIME type it handles.
    static StringList sPlugins;
    static UnicodeList sFormStrings;
    static UnicodeList sFormGeneralStrings;
    // The saved form contents in their packed form: a 32-bit big-endian unpacked length,
    // then the compressed data. Kept whole; it goes to the keychain, never to the file.
    static std::string sFormSpecialData;
    static FSSpecList sCSSPaths;
    // Stored credentials, three strings per entry: "host" or "host:port"; user, LF, password,
    // then LF when it is to be remembered; realm.
    static StringList sInternetAuth;
    static StringList sIDNWhiteList;

    // Trust of the user's root certificates as the file stores it ('UCrt', one byte per root
    // in loading order): applied to the TLS layer after loading; once the certificates folder
    // is loaded, saving writes the TLS layer's trust instead. 'BCrt' is the older record of
    // the built-in roots' trust by their index; it is read and written back but never applied,
    // since an index cannot name a root of the system's bundle for sure: distrust of a system
    // root is kept by its SHA-256 fingerprint ('BCrF', one record per distrusted root).
    static std::vector<UInt8> sUserRootCertTrust;
    static std::vector<UInt8> sBuiltInRootCertTrust;

    // The user's root certificates: files in the certificates folder (Tolm/Certificates in
    // the application support folder); file n (0-based, in loading order) is the TLS layer's
    // user root n.
    [[nodiscard]] static OSErr GetCertFolder(FSSpec& outFolder);
    // The cipher switches choose nothing (the library's secure defaults do); the first call
    // in a run loads the certificates folder.
    static void SetOpenSSLCiphers();
    // Loads every certificate file of the folder (up to 249 items).
    static void LoadCertFolder();
    static bool IsCertFile(const FSSpec& inFile);
    // Hands a PEM or DER certificate file to the TLS layer and lists it; false when it holds
    // no certificate.
    static bool LoadCertFile(const FSSpec& inFile);
    // Copies the file into the folder, loads it and trusts it; a file that holds no
    // certificate leaves nothing behind.
    static bool ImportCertFile(const FSSpec& inFile);
    // Deletes user certificate n: its file, its list entry and its root in the TLS layer.
    static bool DeleteCertFile(long inIndex);
    static UInt16 CountCertFiles();
    // Whether the folder was loaded or a file imported: the TLS layer's trust is then the one
    // to save.
    static bool CertFilesLoaded();
    static const FSSpec* GetCertFile(long inIndex);
    // Forgets the loaded files and the TLS layer's user roots (the next SetOpenSSLCiphers
    // loads the folder again).
    static void ForgetCertFiles();

    // The kiosk password's hash record ("pbkdf2-sha256$iterations$salt$hash", hex), or null.
    static char* sKioskPasswd;

    // Never stored.
    static UInt8 sAutoProxyValid;
    static SInt16 sCSSHashValue;  // changes whenever the user style sheets change
    static UInt8 sFormSpecialDataDirty;
    static UInt8 sFormSpecialDataLoaded;
    static SInt32 sActivePane;  // the preferences window's first panel
    static Str255 sHomeBuf;
    static Str255 sSearchBuf;
    static Str255 sHelpBuf;
    static Str255 sSearchKeyword;     // one of these words
    static Str255 sSearchKeywordAND;  // all of these words
    static Str255 sSearchKeywordNOT;  // none of these words
    static SInt16 sPrintScaler;
    static UInt8 sUseMLTE;
    static UInt8 sSearchForward;
    static UInt8 sCookieDomAccept;
    static Handle sPageFormatRecord;  // read from older files only
    static Handle sPrintSettingsRecord;

    // The program's build number and version label (", Beta " and the build number follow
    // the version text while the label is not empty).
    static const SInt16 sBetaVersion;
    static Str15 sBetaString;

    // Minutes per time unit (minute, hour, day, week, 30 days), indexed 1-based by the
    // time-unit settings of the cache and the bookmark checks.
    static const SInt32 Minutes[6];

private:
    static bool sDirty;
    static OSErr sLastSaveError;
};
