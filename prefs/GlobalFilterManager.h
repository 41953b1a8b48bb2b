#pragma once

// The site settings: for any URL, which display, embed, script, network, cookie and
// compatibility settings apply. The user keeps an ordered list of configurations; each has six
// panels of URL references, a pattern (SitePattern) with a record of the panel's kind. The
// first matching reference answers (for embedded objects, every matching configuration adds
// its rules); when nothing matches the global records of the settings store answer.
//
// The store lives in one file of the settings store, in its tagged record format; a single
// configuration goes to and comes from a ZIP archive. Everything runs on the main thread or
// the cooperative download threads, which never yield inside these calls: no lock is needed.

#include "foundation/settings/PrefsRecords.h"
#include "platform/toolbox/Types.h"
#include "prefs/SitePattern.h"

#include <string>
#include <string_view>

class FSSpec;
class LStream;

struct Configuration;

struct URLRef {
    UInt8 mEnabled = 0;
    UInt16 mPanel = 0;
    bool mHasRecord = false;  // false: matches, but answers with the global record
    PrefsDisplay mDisplay;
    PrefsEmbed mEmbed;
    PrefsScript mScript;
    PrefsNetwork mNetwork;
    PrefsCookie mCookie;
    PrefsCompatibility mCompatibility;
    Configuration* mConfig = nullptr;
    UInt32 mHits = 0;
    std::string mPattern;  // empty: no pattern, never matches
    SitePattern mParsed;
    URLRef* mPrev = nullptr;
    URLRef* mNext = nullptr;

    URLRef() = default;
    URLRef(const URLRef&) = delete;
    URLRef& operator=(const URLRef&) = delete;
    ~URLRef();
};

struct PreferenceSet {
    UInt8 mEnabled = 0;
    UInt16 mPanel = 0;
    URLRef* mFirst = nullptr;
    URLRef* mLast = nullptr;
};

struct Configuration {
    std::string mName, mAuthor, mWeb;  // empty: missing
    std::string mComments[4];          // English, German, French, any other language
    UInt16 mVersion = 0;               // high byte major, low byte minor
    UInt8 mProtected = 0;              // bit 0 the user's switch; bits 0 to 3 protect
    UInt8 mPriority = 1;
    UInt32 mHits = 0;
    UInt8 mDefaultKind = 0;  // 1 receives recorded choices, 2 converted older rules
    UInt8 mChanged = 0;      // a record was replaced; never stored
    UInt8 mEnabled = 0;
    Configuration* mPrev = nullptr;
    Configuration* mNext = nullptr;
    PreferenceSet mPanels[6];
};

// What the site settings ask of the interface: the save dialog of an export, the dialog that
// shows an archive's configuration before it is imported, and the window refresh (a failed
// save of the store file is reported as every store's is). Without an interface installed, nothing is exported or imported.
class FilterManagerUI {
public:
    enum : SInt16 { kImportEnabled = 900, kCancel = 901, kImportDisabled = 902 };
    struct ImportInfo {
        std::string name, author, web, comments[4];
        UInt16 version = 0;
        bool newer = false;     // an existing configuration of that name has a lower version
        bool replaces = false;  // there is such a configuration at all
    };
    virtual ~FilterManagerUI();
    virtual bool ChooseExportFile(FSSpec& file);
    // The read-only configuration dialog: kImportEnabled, kImportDisabled or kCancel.
    virtual SInt16 ConfirmImport(const ImportInfo& info);
    virtual void UpdateWindow();
};

class GlobalFilterManager {
public:
    enum : UInt16 { kDisplay = 1, kEmbed = 2, kScript = 3, kNetwork = 4, kCookie = 5, kCompatibility = 6 };
    // The longest text or pattern the store file holds.
    static constexpr size_t kMaxText = 255;

    static Configuration* sFirst;
    static Configuration* sLast;
    static bool sModified;
    static UInt16 sMoveConfig;
    static UInt16 sMoveURL;

    static void SetUI(FilterManagerUI* ui);  // null puts back the silent default
    static FilterManagerUI& UI();

    // ---- Answers for a URL ----
    static void GetPreferences(const char* url, PrefsDisplay& out);
    static void GetPreferences(const char* url, PrefsEmbed& out);
    static void GetPreferences(const char* url, PrefsScript& out);
    static void GetPreferences(const char* url, PrefsNetwork& out);
    static void GetPreferences(const char* url, PrefsCookie& out);
    static void GetPreferences(const char* url, PrefsCompatibility& out);
    static void FreePreferences(PrefsDisplay&) {}
    static void FreePreferences(PrefsEmbed& record);
    static void FreePreferences(PrefsScript&) {}
    static void FreePreferences(PrefsNetwork& record);
    static void FreePreferences(PrefsCookie&) {}
    static void FreePreferences(PrefsCompatibility&) {}
    static bool ShowObject(SInt16 kind, const char* pageURL, const char* objectURL, const char* name, int32_t width,
                           int32_t height, PrefsEmbed& embed);
    // The matched reference of the first configuration (from *position on) whose panel matches;
    // null when none. The position moves past the matching configuration.
    static URLRef* MatchURL(const char* url, UInt16 panel, Configuration** position = nullptr);
    static URLRef* MatchURL(const SiteURL& url, UInt16 panel, Configuration** position = nullptr);

    // ---- Reading the store ----
    static UInt16 CountPrefsPanels() { return 6; }
    static const char* GetConfigName(const Configuration* config);
    static const char* GetConfigAuthor(const Configuration* config);
    static const char* GetConfigWebSite(const Configuration* config);
    static const char* GetConfigComment(const Configuration* config, SInt16 slot);
    static UInt16 GetConfigVersion(const Configuration* config);
    static UInt8 GetConfigPriority(const Configuration* config);
    static UInt8 GetConfigProtected(const Configuration* config);
    static bool IsConfigProtected(const Configuration* config);
    static bool GetConfigEnabled(const Configuration* config);
    static bool GetPrefsPanelEnabled(const Configuration* config, UInt16 panel);
    static UInt16 CountURLRefs(const Configuration* config, UInt16 panel);
    static URLRef* GetURLRef(const Configuration* config, UInt16 panel, UInt16 index);
    static const char* GetURLRefURL(const URLRef* ref);
    static bool GetURLRefEnabled(const URLRef* ref);
    // Copies of a reference's record (the global one for another panel); the embed copy
    // shares the reference's rules and the network copy its text: never free them.
    static void GetPrefs(const URLRef* ref, PrefsDisplay& out);
    static void GetPrefs(const URLRef* ref, PrefsEmbed& out);
    static void GetPrefs(const URLRef* ref, PrefsScript& out);
    static void GetPrefs(const URLRef* ref, PrefsNetwork& out);
    static void GetPrefs(const URLRef* ref, PrefsCookie& out);
    static void GetPrefs(const URLRef* ref, PrefsCompatibility& out);
    // The reference takes over the embed record's rules and the network record's text; false
    // (nothing taken) for another panel, a reference without a record or a text too long.
    static bool SetPrefs(URLRef* ref, const PrefsDisplay& in);
    static bool SetPrefs(URLRef* ref, PrefsEmbed& in);
    static bool SetPrefs(URLRef* ref, const PrefsScript& in);
    static bool SetPrefs(URLRef* ref, PrefsNetwork& in);
    static bool SetPrefs(URLRef* ref, const PrefsCookie& in);
    static bool SetPrefs(URLRef* ref, const PrefsCompatibility& in);
    // Answers the network code's question for a request's site record from here on.
    static void Initialize();

    // ---- The store file and archives ----
    // Loads the store file (and, when it is not there yet, converts the older site-settings
    // file into the conversion configuration). A file that does not load cleanly is kept
    // under a second name by the next save.
    static void Open();
    // Saves when modified: noErr, or the error of a failed save (reported once; the store
    // stays modified so the next Close tries again).
    static OSErr Close();
    static OSErr Save(const FSSpec& file);
    // Appends one configuration's records; false when a text or pattern is too long for the
    // format (nothing is appended then).
    static bool Save(std::string& out, const Configuration* config);
    // Every configuration in list order; false when one holds a text too long for the format.
    static bool SaveAll(std::string& out);
    // Reads configurations; priority 0 or 1 puts them ahead, anything else appends them.
    // Answers the number of configurations read; outWhole (may be null) tells whether the
    // data was read to its end with every configuration closed.
    static size_t Load(std::string_view bytes, UInt8 priority, bool* outWhole = nullptr);
    static size_t Load(LStream& stream, UInt8 priority);
    static OSErr Load(const FSSpec& file);
    static OSErr Export(UInt16 index);
    static OSErr Export(UInt16 index, const FSSpec& file);
    static OSErr Import(const FSSpec& file);
    static bool IsFilterFile(const FSSpec& file);
    // Converts the rules of the older site-settings file.
    static void ConvertOlderFilters(std::string_view bytes);

    // ---- Editing ----
    static Configuration* AddConfig(const char* name, const char* author, const char* web, UInt16 version,
                                    UInt8 priority, UInt8 protect, UInt8 enabled);
    static UInt16 CountConfigs();
    static Configuration* GetConfig(UInt16 index);
    static UInt16 GetConfigIndex(const Configuration* config);
    static bool SetConfigName(Configuration* config, const char* text);
    static bool SetConfigAuthor(Configuration* config, const char* text);
    static bool SetConfigWebSite(Configuration* config, const char* text);
    static bool SetConfigComment(Configuration* config, SInt16 slot, const char* text);
    static void SetConfigVersion(Configuration* config, UInt16 version);
    static void SetConfigPriority(Configuration* config, UInt8 priority);
    static void SetConfigProtected(Configuration* config, UInt8 value);
    static void SetConfigEnabled(Configuration* config, bool enabled);
    static void SetPrefsPanelEnabled(Configuration* config, UInt16 panel, bool enabled);
    static Configuration* DuplicateConfig(UInt16 index);
    static void RemoveConfig(UInt16 index);
    static void Remove(Configuration* config);
    static void Remove(PreferenceSet* panel);
    static void Finalize();
    static void InitMoveConfig() { sMoveConfig = 0; }
    static void AddMoveConfig(UInt16 index) { sMoveConfig = index; }
    static void DoMoveConfig(UInt16 target);

    static URLRef* AddURLRef(Configuration* config, UInt16 panel, const char* pattern, bool enabled);
    static bool SetURLRefURL(URLRef* ref, const char* pattern);
    static void SetURLRefEnabled(URLRef* ref, bool enabled);
    static void RemoveURLRef(Configuration* config, URLRef* ref);
    static void InitMoveURL() { sMoveURL = 0; }
    static void AddMoveURL(UInt16 index) { sMoveURL = index; }
    static void DoMoveURL(UInt16 configIndex, UInt16 panel, UInt16 target);
    static void CopyURLRef(UInt16 sourceConfig, UInt16 panel, UInt16 refIndex, UInt16 targetConfig);

    // ---- Recorded choices (kind 1: the user's, kind 0: converted older settings) ----
    static bool AddToDefaultConfig(const char* pattern, const PrefsScript& record, UInt8 kind);
    static bool AddToDefaultConfig(const char* host, const PrefsCookie& record, UInt8 kind);
    static bool AddToDefaultConfig(const char* pattern, UInt8 enabled, SInt16 width, SInt16 height, UInt8 allow,
                                   const PrefsEmbed& record, UInt8 kind);
    static bool AddToDefaultConfig(const char* pattern, UInt8 enabled, UInt8 nameRule, const char* rulePattern,
                                   UInt8 allow, const PrefsEmbed& record, UInt8 kind);
    static Configuration* CreateDefaultConfiguration(UInt8 kind);
    static URLRef* CreateDefaultUrlRef(UInt16 panel, const char* pattern, UInt8 kind);
    static std::string CookieHostPattern(const char* host);
    static void UpdateWindow();
};
