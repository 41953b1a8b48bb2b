/*
 * Decides which display, embed, script, network, cookie and compatibility settings apply to a URL,
 * and edits the list of configurations behind those answers. A configuration has six numbered
 * panels, each with an ordered list of URL references; MatchURL walks enabled configurations and
 * panels in list order and counts a hit on the reference it returns. Most answers come from the
 * first match, or from the global preferences without one, while the embed answer merges the
 * matches of several configurations. Edits set sModified, which tells Close that the store needs
 * writing. Rule lists and user agent texts are owned through raw pointers, so copying and freeing
 * them follows strict rules.
 */
#include "prefs/GlobalFilterManager.h"

#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "net/http/SiteNetwork.h"
#include "net/url/CURL.h"
#include "net/url/URLServices.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "prefs/FilterRecords.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Both ends are null when the list is empty. The order of the list is the order of matching, so
// moving a configuration can change which settings a site gets.
Configuration* GlobalFilterManager::sFirst = nullptr;
Configuration* GlobalFilterManager::sLast = nullptr;
bool GlobalFilterManager::sModified = false;
// The 1-based positions of the entries being moved, to be set before DoMoveConfig or DoMoveURL is
// called. With 0 nothing is found and nothing moves.
UInt16 GlobalFilterManager::sMoveConfig = 0;
UInt16 GlobalFilterManager::sMoveURL = 0;

namespace {

// Stands in while no interface is set, so gUI is never null and its callers need no check.
FilterManagerUI gSilentUI;
FilterManagerUI* gUI = &gSilentUI;

// Items of the interface texts (string list 129) of the default configurations.
enum : SInt16 {
    kDefaultName = 58,
    kDefaultComment = 59,
    kCopySuffix = 60,
    kConvertedName = 61,
    kConvertedComment = 62
};

std::string Text(SInt16 item) {
    Str255 text = {0};
    GetIndString(text, kInterfaceStrings, item);
    return std::string(PStringView(text));
}

bool TextFits(const char* text) { return !text || std::strlen(text) <= GlobalFilterManager::kMaxText; }

// Gives null for an empty text. The pointer otherwise belongs to the string and ends with the next
// change to it or its removal.
const char* Missing(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

PreferenceSet* Panel(const Configuration* config, UInt16 panel) {
    if (!config || panel < 1 || panel > 6) return nullptr;
    return const_cast<PreferenceSet*>(&config->mPanels[panel - 1]);
}

// Takes a reference out without deleting it. A missing neighbour means an end of the list, so the
// set's own first or last pointer is changed instead.
void Unlink(PreferenceSet& set, URLRef* ref) {
    (ref->mPrev ? ref->mPrev->mNext : set.mFirst) = ref->mNext;
    (ref->mNext ? ref->mNext->mPrev : set.mLast) = ref->mPrev;
    ref->mPrev = ref->mNext = nullptr;
}

// A null after means the front. The reference's own links are set first, because the step that
// follows finds the next neighbour through them. Inserting behind the first of two entries sets
// the new one's links to both, then the second's mPrev, then the first's mNext.
void InsertAfter(PreferenceSet& set, URLRef* ref, URLRef* after) {
    ref->mPrev = after;
    ref->mNext = after ? after->mNext : set.mFirst;
    (ref->mNext ? ref->mNext->mPrev : set.mLast) = ref;
    (after ? after->mNext : set.mFirst) = ref;
}

void UnlinkConfig(Configuration* config) {
    using M = GlobalFilterManager;
    (config->mPrev ? config->mPrev->mNext : M::sFirst) = config->mNext;
    (config->mNext ? config->mNext->mPrev : M::sLast) = config->mPrev;
    config->mPrev = config->mNext = nullptr;
}

void InsertConfigAfter(Configuration* config, Configuration* after) {
    using M = GlobalFilterManager;
    config->mPrev = after;
    config->mNext = after ? after->mNext : M::sFirst;
    (config->mNext ? config->mNext->mPrev : M::sLast) = config;
    (after ? after->mNext : M::sFirst) = config;
}

// A record of a reference's panel kind, or the global record.
template <class R>
const R& RecordOrGlobal(const URLRef* ref) {
    // Returns a reference to the stored record, not a copy. A null reference, one of another panel
    // and one without a record of its own all lead to the global record.
    constexpr UInt16 panel = RecordPanel<R>::kPanel;
    if (ref && ref->mPanel == panel && ref->mHasRecord) return RecordOf<R>(*ref);
    return GlobalRecord<R>();
}

// Serves the records that a plain assignment copies in full. The network and embed answers have
// their own versions, because they must hand out copies of the texts and lists.
template <class R>
void Answer(const char* url, R& out) {
    const URLRef* ref = nullptr;
    if (url && Preferences::sFilterManager) ref = GlobalFilterManager::MatchURL(url, RecordPanel<R>::kPanel);
    out = RecordOrGlobal<R>(ref);
}

// Refuses a reference of another panel or without a record. The assignment copies pointers as they
// are, so for embed and network records the reference takes over the lists or the text, and the
// caller may not free them afterwards.
template <class R>
bool SetRecord(URLRef* ref, const R& in) {
    if (!ref || ref->mPanel != RecordPanel<R>::kPanel || !ref->mHasRecord) return false;
    RecordOf<R>(*ref) = in;
    GlobalFilterManager::sModified = true;
    if (ref->mConfig) ref->mConfig->mChanged = 1;
    return true;
}

// Gives ShowObject's answer for an object that the settings refuse, so true means that it is shown
// after all: this happens when sImageDisplayCache is on and the object is already in the cache.
bool Blocked(const char* objectURL) {
    if (!Preferences::sImageDisplayCache || !objectURL || !*objectURL) return false;
    return GetURLServices().CacheContains(objectURL, nullptr);
}

}  // namespace

// ---- Records ----

URLRef::~URLRef() {
    // The reference owns its rule lists and its network text. A record copied out of it by plain
    // assignment shares these pointers and is not to be freed as well.
    FreeEmbedRules(mEmbed);
    FreePrefsNetwork(mNetwork);
}

void FreeEmbedRules(PrefsEmbed& record) {
    for (PrefsEmbedURLRule* list : {record.mURLRules, record.mNameRules})
        while (list) {
            PrefsEmbedURLRule* next = list->mNext;
            std::free(list->mPattern);
            delete list;
            list = next;
        }
    for (PrefsEmbedSizeRule* rule = record.mSizeRules; rule;) {
        PrefsEmbedSizeRule* next = rule->mNext;
        delete rule;
        rule = next;
    }
    record.mURLRules = record.mNameRules = nullptr;
    record.mSizeRules = nullptr;
}

// Copies the rules behind those already in the target and keeps their order, so the target's
// earlier rules are tried first. tail always points to the link to fill, so an empty target needs
// no special case.
void AppendRuleCopies(PrefsEmbedURLRule*& to, const PrefsEmbedURLRule* from) {
    PrefsEmbedURLRule** tail = &to;
    while (*tail) tail = &(*tail)->mNext;
    for (; from; from = from->mNext) {
        auto* rule = new PrefsEmbedURLRule(*from);
        // Without its own text, the copy and the source would free the same pattern. The copied
        // mNext is cleared next, as it still points into the source list.
        rule->mPattern = from->mPattern ? strdup(from->mPattern) : nullptr;
        rule->mNext = nullptr;
        *tail = rule;
        tail = &rule->mNext;
    }
}

void AppendRuleCopies(PrefsEmbedSizeRule*& to, const PrefsEmbedSizeRule* from) {
    PrefsEmbedSizeRule** tail = &to;
    while (*tail) tail = &(*tail)->mNext;
    for (; from; from = from->mNext) {
        auto* rule = new PrefsEmbedSizeRule(*from);
        rule->mNext = nullptr;
        *tail = rule;
        tail = &rule->mNext;
    }
}

// Meant for a reference that has no rules yet, because the lists are overwritten and not freed.
// The assignment of the embed record copies the global list pointers; they are set to null at
// once, since the destructor would otherwise free rules that belong to the global preferences.
void FillFromGlobal(URLRef& ref) {
    ref.mDisplay = Preferences::sDisplay;
    ref.mEmbed = Preferences::sEmbed;
    ref.mEmbed.mURLRules = ref.mEmbed.mNameRules = nullptr;
    ref.mEmbed.mSizeRules = nullptr;
    ref.mScript = Preferences::sScript;
    CopyPrefsNetwork(Preferences::sNetwork, ref.mNetwork);
    ref.mCookie = Preferences::sCookies;
    ref.mCompatibility = Preferences::sCompatibility;
    ref.mHasRecord = true;
}

// ---- Interface seam ----

FilterManagerUI::~FilterManagerUI() = default;
bool FilterManagerUI::ChooseExportFile(FSSpec&) { return false; }
SInt16 FilterManagerUI::ConfirmImport(const ImportInfo&) { return kCancel; }
void FilterManagerUI::UpdateWindow() {}

void GlobalFilterManager::SetUI(FilterManagerUI* ui) { gUI = ui ? ui : &gSilentUI; }
FilterManagerUI& GlobalFilterManager::UI() { return *gUI; }
void GlobalFilterManager::UpdateWindow() { gUI->UpdateWindow(); }

// ---- Answers ----

URLRef* GlobalFilterManager::MatchURL(const char* url, UInt16 panel, Configuration** position) {
    if (!url || !*url) {
        if (position) *position = nullptr;
        return nullptr;
    }
    return MatchURL(ParseSiteURL(url), panel, position);
}

URLRef* GlobalFilterManager::MatchURL(const SiteURL& url, UInt16 panel, Configuration** position) {
    if (url.text.empty() || panel < 1 || panel > 6) {
        if (position) *position = nullptr;
        return nullptr;
    }
    // Without position the search starts at the head of the list. With it, the search starts at
    // *position and leaves there the configuration after the match, or null at the end, so
    // repeated calls return at most one reference from each configuration.
    for (Configuration* config = position ? *position : sFirst; config; config = config->mNext) {
        const PreferenceSet& set = config->mPanels[panel - 1];
        if (!config->mEnabled || !set.mEnabled) continue;
        for (URLRef* ref = set.mFirst; ref; ref = ref->mNext) {
            if (!ref->mEnabled || ref->mPattern.empty() || !ref->mParsed.Matches(url)) continue;
            // A lookup is thus also a change: the hits belong to the store, and the mark makes
            // Close write them.
            ++ref->mHits;
            ++config->mHits;
            sModified = true;
            if (position) *position = config->mNext;
            return ref;
        }
    }
    if (position) *position = nullptr;
    return nullptr;
}

void GlobalFilterManager::GetPreferences(const char* url, PrefsDisplay& out) { Answer(url, out); }
void GlobalFilterManager::GetPreferences(const char* url, PrefsCookie& out) { Answer(url, out); }
void GlobalFilterManager::GetPreferences(const char* url, PrefsCompatibility& out) { Answer(url, out); }

void GlobalFilterManager::GetPreferences(const char* url, PrefsScript& out) {
    const URLRef* ref = url && Preferences::sFilterManager ? MatchURL(url, kScript) : nullptr;
    out = RecordOrGlobal<PrefsScript>(ref);
    // A value of 2 or more in a site's record stands for the global choice and is replaced by it,
    // so callers do not see it as the site's own.
    if (ref && out.mRunScripts >= 2) out.mRunScripts = Preferences::sScript.mRunScripts;
}

void GlobalFilterManager::GetPreferences(const char* url, PrefsNetwork& out) {
    const URLRef* ref = url && Preferences::sFilterManager ? MatchURL(url, kNetwork) : nullptr;
    CopyPrefsNetwork(RecordOrGlobal<PrefsNetwork>(ref), out);
}

void GlobalFilterManager::GetPreferences(const char* url, PrefsEmbed& out) {
    // Starts from the global values with the list pointers dropped, since those lists belong to
    // the global record. The lists built below are copies owned by out, to be released with
    // FreePreferences.
    out = Preferences::sEmbed;
    out.mURLRules = out.mNameRules = nullptr;
    out.mSizeRules = nullptr;
    if (!url || !*url || !Preferences::sFilterManager) return;
    const SiteURL site = ParseSiteURL(url);
    Configuration* position = sFirst;
    bool first = true;
    while (position) {
        const URLRef* ref = MatchURL(site, kEmbed, &position);
        if (!ref) break;
        const PrefsEmbed& in = RecordOrGlobal<PrefsEmbed>(ref);
        // The first match supplies the plain fields; later ones add only rules and their switches.
        // If the first has image URL rules and the second frame URL rules, out has both switches
        // on, with the first one's rules ahead. Its list pointers are cleared here so that copies
        // can be appended.
        if (first) {
            out = in;
            out.mURLRules = out.mNameRules = nullptr;
            out.mSizeRules = nullptr;
            first = false;
        }
        if (in.mURLRules && (in.mURLRulesJava || in.mURLRulesPlugins || in.mURLRulesFrames || in.mURLRulesImages)) {
            out.mURLRulesJava |= in.mURLRulesJava;
            out.mURLRulesPlugins |= in.mURLRulesPlugins;
            out.mURLRulesFrames |= in.mURLRulesFrames;
            out.mURLRulesImages |= in.mURLRulesImages;
            AppendRuleCopies(out.mURLRules, in.mURLRules);
        }
        if (in.mNameRules && in.mNameRulesImages) {
            out.mNameRulesImages = 1;
            AppendRuleCopies(out.mNameRules, in.mNameRules);
        }
        if (in.mSizeRulesJava || in.mSizeRulesPlugins || in.mSizeRulesFrames || in.mSizeRulesImages) {
            out.mSizeRulesJava |= in.mSizeRulesJava;
            out.mSizeRulesPlugins |= in.mSizeRulesPlugins;
            out.mSizeRulesFrames |= in.mSizeRulesFrames;
            out.mSizeRulesImages |= in.mSizeRulesImages;
            AppendRuleCopies(out.mSizeRules, in.mSizeRules);
        }
    }
    // When mSiteSwitch is set in the first match, the show and own-domain settings come from the
    // global record after all. The merged rules stay, so a site can add rules without fixing these
    // settings.
    if (!first && out.mSiteSwitch) {
        const PrefsEmbed& g = Preferences::sEmbed;
        out.mShowImages = g.mShowImages;
        out.mShowBackgroundImages = g.mShowBackgroundImages;
        out.mImagesOwnDomainOnly = g.mImagesOwnDomainOnly;
        out.mShowFrames = g.mShowFrames;
        out.mFramesOwnDomainOnly = g.mFramesOwnDomainOnly;
        out.mShowPlugins = g.mShowPlugins;
        out.mPluginsOwnDomainOnly = g.mPluginsOwnDomainOnly;
        out.mShowJava = g.mShowJava;
        out.mJavaOwnDomainOnly = g.mJavaOwnDomainOnly;
    }
}

void GlobalFilterManager::FreePreferences(PrefsEmbed& record) { FreeEmbedRules(record); }
void GlobalFilterManager::FreePreferences(PrefsNetwork& record) { FreePrefsNetwork(record); }

bool GlobalFilterManager::ShowObject(SInt16 kind, const char* pageURL, const char* objectURL, const char* name,
                                     int32_t width, int32_t height, PrefsEmbed& embed) {
    // Decides in the order size, URL, name, main switch, own domain, and true means show. A
    // refusal by any of them goes through Blocked, where the cache can still turn it into true.
    // Hits are counted in the rules of the embed record passed in.
    if (kind < PrefsEmbed::kImage || kind > PrefsEmbed::kJava) return Blocked(objectURL);
    const bool java = kind == PrefsEmbed::kJava;
    // These four tables are indexed by kind, so their order of images, frames, plugins and Java
    // must match the numbers of the PrefsEmbed kinds.
    const UInt8 sizeSwitch[4] = {embed.mSizeRulesImages, embed.mSizeRulesFrames, embed.mSizeRulesPlugins,
                                 embed.mSizeRulesJava};
    const UInt8 urlSwitch[4] = {embed.mURLRulesImages, embed.mURLRulesFrames, embed.mURLRulesPlugins,
                                embed.mURLRulesJava};
    const UInt8 mainSwitch[4] = {embed.mShowImages, embed.mShowFrames, embed.mShowPlugins, embed.mShowJava};
    const UInt8 domainSwitch[4] = {embed.mImagesOwnDomainOnly, embed.mFramesOwnDomainOnly, embed.mPluginsOwnDomainOnly,
                                   embed.mJavaOwnDomainOnly};
    auto on = [&](UInt8 value) { return java ? Preferences::IsJavaEnabled(value) : value != 0; };
    bool shown = false;
    if (on(sizeSwitch[kind]))
        for (PrefsEmbedSizeRule* rule = embed.mSizeRules; rule; rule = rule->mNext)
            if (rule->mEnabled && rule->mWidth == width && rule->mHeight == height) {
                ++rule->mHits;
                if (!rule->mAllow) return Blocked(objectURL);
                // Permission by size does not end the decision: an image allowed by its size is
                // still refused if the first matching URL rule forbids it. If nothing refuses it,
                // shown skips the main switch and the domain test.
                shown = true;
                break;
            }
    if (objectURL && *objectURL && on(urlSwitch[kind])) {
        const SiteURL site = ParseSiteURL(objectURL);
        for (PrefsEmbedURLRule* rule = embed.mURLRules; rule; rule = rule->mNext)
            if (rule->mEnabled && rule->mPattern && SitePattern(rule->mPattern).Matches(site)) {
                ++rule->mHits;
                if (!rule->mAllow) return Blocked(objectURL);
                shown = true;
                break;
            }
    }
    if (kind == PrefsEmbed::kImage && name && *name && embed.mNameRulesImages)
        for (PrefsEmbedURLRule* rule = embed.mNameRules; rule; rule = rule->mNext)
            if (rule->mEnabled && rule->mPattern && strwildmatch(name, rule->mPattern)) {
                ++rule->mHits;
                if (!rule->mAllow) return Blocked(objectURL);
                return true;
            }
    if (shown) return true;
    if (!on(mainSwitch[kind])) return Blocked(objectURL);
    // The domain test needs both URLs and a complete object URL; otherwise the object is shown.
    // Objects with a data or javascript scheme pass as well, since they carry no host to compare
    // with the page.
    if (pageURL && *pageURL && objectURL && *objectURL && domainSwitch[kind] && CURL::IsComplete(objectURL)) {
        const SiteURL site = ParseSiteURL(objectURL);
        if (site.scheme == "data" || site.scheme == "javascript") return true;
        CURL page(pageURL);
        CURL object(objectURL);
        if (!CURL::IsSameDomain(page, object)) return Blocked(objectURL);
    }
    return true;
}

// ---- Reading the store ----

const char* GlobalFilterManager::GetConfigName(const Configuration* c) { return c ? Missing(c->mName) : nullptr; }
const char* GlobalFilterManager::GetConfigAuthor(const Configuration* c) { return c ? Missing(c->mAuthor) : nullptr; }
const char* GlobalFilterManager::GetConfigWebSite(const Configuration* c) { return c ? Missing(c->mWeb) : nullptr; }
const char* GlobalFilterManager::GetConfigComment(const Configuration* c, SInt16 slot) {
    return c && slot >= 0 && slot < 4 ? Missing(c->mComments[slot]) : nullptr;
}
UInt16 GlobalFilterManager::GetConfigVersion(const Configuration* c) { return c ? c->mVersion : 0; }
UInt8 GlobalFilterManager::GetConfigPriority(const Configuration* c) { return c ? c->mPriority : 0; }
UInt8 GlobalFilterManager::GetConfigProtected(const Configuration* c) { return c ? c->mProtected : 0; }
bool GlobalFilterManager::IsConfigProtected(const Configuration* c) { return c && (c->mProtected & 0x0F); }
bool GlobalFilterManager::GetConfigEnabled(const Configuration* c) { return c && c->mEnabled; }
bool GlobalFilterManager::GetPrefsPanelEnabled(const Configuration* c, UInt16 panel) {
    const PreferenceSet* set = Panel(c, panel);
    return set && set->mEnabled;
}

UInt16 GlobalFilterManager::CountURLRefs(const Configuration* c, UInt16 panel) {
    const PreferenceSet* set = Panel(c, panel);
    UInt16 n = 0;
    for (URLRef* ref = set ? set->mFirst : nullptr; ref; ref = ref->mNext) ++n;
    return n;
}

URLRef* GlobalFilterManager::GetURLRef(const Configuration* c, UInt16 panel, UInt16 index) {
    const PreferenceSet* set = Panel(c, panel);
    // Positions count from 1. With index 2, the loop lowers it to 1 and steps to the second entry,
    // then lowers it to 0 and stops. A position behind the last entry gives null.
    if (!set || index == 0) return nullptr;
    URLRef* ref = set->mFirst;
    while (ref && --index) ref = ref->mNext;
    return ref;
}

const char* GlobalFilterManager::GetURLRefURL(const URLRef* ref) { return ref ? Missing(ref->mPattern) : nullptr; }
bool GlobalFilterManager::GetURLRefEnabled(const URLRef* ref) { return ref && ref->mEnabled; }

void GlobalFilterManager::GetPrefs(const URLRef* ref, PrefsDisplay& out) { out = RecordOrGlobal<PrefsDisplay>(ref); }
// Copies the record with its list pointers, so the rules still belong to the reference or the
// global record. Unlike the answer of GetPreferences, this one must not be passed to
// FreePreferences.
void GlobalFilterManager::GetPrefs(const URLRef* ref, PrefsEmbed& out) { out = RecordOrGlobal<PrefsEmbed>(ref); }
void GlobalFilterManager::GetPrefs(const URLRef* ref, PrefsScript& out) { out = RecordOrGlobal<PrefsScript>(ref); }
void GlobalFilterManager::GetPrefs(const URLRef* ref, PrefsNetwork& out) { out = RecordOrGlobal<PrefsNetwork>(ref); }
void GlobalFilterManager::GetPrefs(const URLRef* ref, PrefsCookie& out) { out = RecordOrGlobal<PrefsCookie>(ref); }
void GlobalFilterManager::GetPrefs(const URLRef* ref, PrefsCompatibility& out) {
    out = RecordOrGlobal<PrefsCompatibility>(ref);
}

bool GlobalFilterManager::SetPrefs(URLRef* ref, const PrefsDisplay& in) { return SetRecord(ref, in); }
bool GlobalFilterManager::SetPrefs(URLRef* ref, const PrefsScript& in) { return SetRecord(ref, in); }
bool GlobalFilterManager::SetPrefs(URLRef* ref, const PrefsCookie& in) { return SetRecord(ref, in); }
bool GlobalFilterManager::SetPrefs(URLRef* ref, const PrefsCompatibility& in) { return SetRecord(ref, in); }

bool GlobalFilterManager::SetPrefs(URLRef* ref, PrefsEmbed& in) {
    if (!ref || ref->mPanel != kEmbed || !ref->mHasRecord) return false;
    // Tested before anything changes, so a pattern that is too long leaves the reference as it
    // was.
    for (const PrefsEmbedURLRule* list : {in.mURLRules, in.mNameRules})
        for (const PrefsEmbedURLRule* rule = list; rule; rule = rule->mNext)
            if (!TextFits(rule->mPattern)) return false;
    // The record may be the reference's own (the window hands back what GetPrefs shared).
    if (ref->mEmbed.mURLRules != in.mURLRules || ref->mEmbed.mNameRules != in.mNameRules ||
        ref->mEmbed.mSizeRules != in.mSizeRules) {
        // Frees only the lists that the new record no longer uses. If just the size rules were
        // replaced, the URL and name lists are set to null in this copy and only the old size
        // rules go. Freeing all three would leave the reference with pointers to deleted rules.
        PrefsEmbed old = ref->mEmbed;
        if (old.mURLRules == in.mURLRules) old.mURLRules = nullptr;
        if (old.mNameRules == in.mNameRules) old.mNameRules = nullptr;
        if (old.mSizeRules == in.mSizeRules) old.mSizeRules = nullptr;
        FreeEmbedRules(old);
    }
    return SetRecord(ref, static_cast<const PrefsEmbed&>(in));
}

bool GlobalFilterManager::SetPrefs(URLRef* ref, PrefsNetwork& in) {
    if (!ref || ref->mPanel != kNetwork || !ref->mHasRecord || !TextFits(in.mUserAgent)) return false;
    // Skipped when both records share the text, which would otherwise be released and then stored
    // again.
    if (ref->mNetwork.mUserAgent != in.mUserAgent) FreePrefsNetwork(ref->mNetwork);
    return SetRecord(ref, static_cast<const PrefsNetwork&>(in));
}

// ---- Editing ----

namespace {

void InsertByPriority(Configuration* config, UInt8 priority) {
    using M = GlobalFilterManager;
    // Priorities above 1 go to the end. Priority 0 goes to the very front, and priority 1 goes
    // behind the leading configurations of priority 0: with 0, 1, 2 in the list, a new 1 lands
    // between the 0 and the old 1, ahead of its equals.
    if (!M::sFirst || priority > 1) {
        InsertConfigAfter(config, M::sLast);
        return;
    }
    Configuration* before = M::sFirst;
    while (before && before->mPriority < priority) before = before->mNext;
    InsertConfigAfter(config, before ? before->mPrev : M::sLast);
}

}  // namespace

void InsertConfiguration(Configuration* config, UInt8 priority) { InsertByPriority(config, priority); }

Configuration* NewConfiguration() {
    auto* config = new Configuration;
    // Save picks the panel tag by this number and Load passes it on to the references, so it must
    // stay one more than the index.
    for (UInt16 p = 0; p < 6; ++p) config->mPanels[p].mPanel = UInt16(p + 1);
    return config;
}

Configuration* GlobalFilterManager::AddConfig(const char* name, const char* author, const char* web, UInt16 version,
                                              UInt8 priority, UInt8 protect, UInt8 enabled) {
    // Too long texts are refused before anything is allocated, which keeps Save from failing on
    // them later. Null texts are stored as empty.
    if (!TextFits(name) || !TextFits(author) || !TextFits(web)) return nullptr;
    Configuration* config = NewConfiguration();
    config->mName = name ? name : "";
    config->mAuthor = author ? author : "";
    config->mWeb = web ? web : "";
    config->mVersion = version;
    config->mPriority = priority;
    config->mProtected = protect ? 1 : 0;
    config->mEnabled = enabled;
    InsertByPriority(config, priority);
    sModified = true;
    return config;
}

UInt16 GlobalFilterManager::CountConfigs() {
    UInt16 n = 0;
    for (Configuration* c = sFirst; c; c = c->mNext) ++n;
    return n;
}

Configuration* GlobalFilterManager::GetConfig(UInt16 index) {
    if (index == 0) return nullptr;
    Configuration* c = sFirst;
    while (c && --index) c = c->mNext;
    return c;
}

UInt16 GlobalFilterManager::GetConfigIndex(const Configuration* config) {
    UInt16 n = 1;
    // Compares addresses only, so Remove can use it to test whether a pointer is in the list
    // without following that pointer.
    for (Configuration* c = sFirst; c; c = c->mNext, ++n)
        if (c == config) return n;
    return 0;
}

namespace {

bool SetText(Configuration* config, std::string Configuration::*field, const char* text) {
    if (!config || !TextFits(text)) return false;
    config->*field = text ? text : "";
    GlobalFilterManager::sModified = true;
    return true;
}

}  // namespace

bool GlobalFilterManager::SetConfigName(Configuration* config, const char* text) {
    if (!SetText(config, &Configuration::mName, text)) return false;
    // A new name ends the role as default configuration. CreateDefaultConfiguration then no longer
    // finds this one, and the next recorded choice goes into a fresh one.
    if (config->mDefaultKind && (!text || Text(kDefaultName) != text)) config->mDefaultKind = 0;
    return true;
}
bool GlobalFilterManager::SetConfigAuthor(Configuration* c, const char* t) {
    return SetText(c, &Configuration::mAuthor, t);
}
bool GlobalFilterManager::SetConfigWebSite(Configuration* c, const char* t) {
    return SetText(c, &Configuration::mWeb, t);
}
bool GlobalFilterManager::SetConfigComment(Configuration* config, SInt16 slot, const char* text) {
    if (!config || slot < 0 || slot > 3 || !TextFits(text)) return false;
    config->mComments[slot] = text ? text : "";
    sModified = true;
    return true;
}
void GlobalFilterManager::SetConfigVersion(Configuration* c, UInt16 v) {
    if (c) {
        c->mVersion = v;
        sModified = true;
    }
}
// Changes the stored number only. The configuration keeps its place in the list, and so its turn
// in matching.
void GlobalFilterManager::SetConfigPriority(Configuration* c, UInt8 p) {
    if (c) {
        c->mPriority = p;
        sModified = true;
    }
}
void GlobalFilterManager::SetConfigProtected(Configuration* c, UInt8 v) {
    if (c) {
        c->mProtected = v;
        sModified = true;
    }
}
void GlobalFilterManager::SetConfigEnabled(Configuration* c, bool e) {
    if (c) {
        c->mEnabled = e;
        sModified = true;
    }
}
void GlobalFilterManager::SetPrefsPanelEnabled(Configuration* c, UInt16 panel, bool e) {
    if (PreferenceSet* set = Panel(c, panel)) {
        set->mEnabled = e;
        sModified = true;
    }
}

Configuration* GlobalFilterManager::DuplicateConfig(UInt16 index) {
    Configuration* source = GetConfig(index);
    // Copies by writing the source to a stream and loading it again, so the copy gets its own
    // references, rules and texts. The load appends, which is why a changed sLast shows that it
    // worked. The copy starts disabled so that it does not answer beside its source.
    std::string bytes;
    if (!source || !Save(bytes, source)) return nullptr;
    Configuration* last = sLast;
    Load(bytes, 255);
    if (sLast == last) return nullptr;
    Configuration* copy = sLast;
    copy->mEnabled = 0;
    const std::string name = copy->mName + Text(kCopySuffix);
    // A name that no longer fits keeps the source's name rather than being cut.
    if (name.size() <= kMaxText) copy->mName = name;
    sModified = true;
    return copy;
}

void GlobalFilterManager::Remove(PreferenceSet* set) {
    if (!set) return;
    while (URLRef* ref = set->mFirst) {
        Unlink(*set, ref);
        delete ref;
    }
    sModified = true;
}

void GlobalFilterManager::Remove(Configuration* config) {
    // A pointer that is not in the list is left alone. The configuration is unlinked first, so the
    // list no longer reaches it while its references are deleted.
    if (!config || GetConfigIndex(config) == 0) return;
    UnlinkConfig(config);
    for (PreferenceSet& set : config->mPanels) Remove(&set);
    delete config;
    sModified = true;
}

void GlobalFilterManager::RemoveConfig(UInt16 index) { Remove(GetConfig(index)); }

void GlobalFilterManager::Initialize() {
    SetSiteNetworkLookup([](const char* url, PrefsNetwork& out) { GetPreferences(url, out); });
}

void GlobalFilterManager::Finalize() {
    // Withdrawn before the list is emptied, so that the network code no longer asks through it
    // while configurations are deleted.
    SetSiteNetworkLookup(nullptr);
    while (sFirst) Remove(sFirst);
}

void GlobalFilterManager::DoMoveConfig(UInt16 target) {
    const UInt16 source = sMoveConfig;
    // Moves the entry behind position target, 0 being the front. With source 3 and target 1, the
    // order 1, 2, 3 becomes 1, 3, 2. Target 3 or 2 would leave it where it is. Targets count in
    // the old order, so the neighbour is looked up before the entry is unlinked.
    if (target == source || target + 1 == source) return;
    Configuration* moved = GetConfig(source);
    if (!moved) return;
    Configuration* after = target ? GetConfig(target) : nullptr;
    UnlinkConfig(moved);
    InsertConfigAfter(moved, after);
    sModified = true;
}

URLRef* GlobalFilterManager::AddURLRef(Configuration* config, UInt16 panel, const char* pattern, bool enabled) {
    PreferenceSet* set = Panel(config, panel);
    if (!set || !TextFits(pattern)) return nullptr;
    auto* ref = new URLRef;
    ref->mPanel = panel;
    ref->mEnabled = enabled;
    ref->mConfig = config;
    ref->mPattern = pattern ? pattern : "";
    ref->mParsed = SitePattern(ref->mPattern);
    // Gives the new reference a record at once, as SetPrefs refuses a reference without one.
    FillFromGlobal(*ref);
    InsertAfter(*set, ref, set->mLast);
    sModified = true;
    return ref;
}

bool GlobalFilterManager::SetURLRefURL(URLRef* ref, const char* pattern) {
    if (!ref || !TextFits(pattern)) return false;
    ref->mPattern = pattern ? pattern : "";
    ref->mParsed = SitePattern(ref->mPattern);
    sModified = true;
    return true;
}

void GlobalFilterManager::SetURLRefEnabled(URLRef* ref, bool enabled) {
    if (ref) {
        ref->mEnabled = enabled;
        sModified = true;
    }
}

void GlobalFilterManager::RemoveURLRef(Configuration* config, URLRef* ref) {
    PreferenceSet* set = ref ? Panel(config, ref->mPanel) : nullptr;
    if (!set || ref->mConfig != config) return;
    Unlink(*set, ref);
    delete ref;
    sModified = true;
}

void GlobalFilterManager::DoMoveURL(UInt16 configIndex, UInt16 panel, UInt16 target) {
    const UInt16 source = sMoveURL;
    if (target == source || target + 1 == source) return;
    Configuration* config = GetConfig(configIndex);
    PreferenceSet* set = Panel(config, panel);
    URLRef* moved = GetURLRef(config, panel, source);
    if (!set || !moved) return;
    URLRef* after = target ? GetURLRef(config, panel, target) : nullptr;
    Unlink(*set, moved);
    InsertAfter(*set, moved, after);
    sModified = true;
    UpdateWindow();
}

void CopyRecord(const URLRef* from, URLRef& to) {
    to.mDisplay = RecordOrGlobal<PrefsDisplay>(from);
    to.mScript = RecordOrGlobal<PrefsScript>(from);
    to.mCookie = RecordOrGlobal<PrefsCookie>(from);
    to.mCompatibility = RecordOrGlobal<PrefsCompatibility>(from);
    // The target may already hold rules and a text, so these are released before the copies come
    // in. The source must therefore be another reference, or its own rules would be gone before
    // they are copied.
    FreeEmbedRules(to.mEmbed);
    const PrefsEmbed& embed = RecordOrGlobal<PrefsEmbed>(from);
    to.mEmbed = embed;
    to.mEmbed.mURLRules = to.mEmbed.mNameRules = nullptr;
    to.mEmbed.mSizeRules = nullptr;
    AppendRuleCopies(to.mEmbed.mURLRules, embed.mURLRules);
    AppendRuleCopies(to.mEmbed.mNameRules, embed.mNameRules);
    AppendRuleCopies(to.mEmbed.mSizeRules, embed.mSizeRules);
    FreePrefsNetwork(to.mNetwork);
    CopyPrefsNetwork(RecordOrGlobal<PrefsNetwork>(from), to.mNetwork);
    to.mHasRecord = true;
}

void GlobalFilterManager::CopyURLRef(UInt16 sourceConfig, UInt16 panel, UInt16 refIndex, UInt16 targetConfig) {
    Configuration* source = GetConfig(sourceConfig);
    URLRef* from = GetURLRef(source, panel, refIndex);
    Configuration* target = GetConfig(targetConfig);
    if (!from || !target) return;
    // Switches the target's panel on if the source's is on, but never off. The index is valid,
    // because GetURLRef finds nothing for a panel outside 1 to 6.
    if (source->mPanels[panel - 1].mEnabled) target->mPanels[panel - 1].mEnabled = 1;
    URLRef* ref = AddURLRef(target, panel, from->mPattern.c_str(), from->mEnabled);
    if (!ref) return;
    CopyRecord(from, *ref);
    target->mChanged = 1;
}

// ---- Recorded choices ----

Configuration* GlobalFilterManager::CreateDefaultConfiguration(UInt8 kind) {
    // Any kind but 0 means the default configuration, marked 1; kind 0 means the conversion
    // configuration, marked 2. An existing one is reused.
    const UInt8 wanted = kind ? 1 : 2;
    for (Configuration* c = sFirst; c; c = c->mNext)
        if (c->mDefaultKind == wanted) {
            sModified = true;
            return c;
        }
    // The comment goes to the slot of the user's language.
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LANG");
    // The first two letters decide: "de_DE.UTF-8" gives "de" and slot 1. Other languages, and an
    // environment without either variable, use slot 3.
    const std::string code = lang ? std::string(lang).substr(0, 2) : "";
    const SInt16 slot = code == "en" ? 0 : code == "de" ? 1 : code == "fr" ? 2 : 3;
    const char* user = std::getenv("USER");
    std::string author = user ? user : "";
    if (author.size() > kMaxText) author.clear();
    const std::string name = Text(wanted == 1 ? kDefaultName : kConvertedName);
    // Created disabled with priority 1, so it goes ahead of the configurations of priority 1 and
    // above. CreateDefaultUrlRef enables it when kind is not 0.
    Configuration* config = AddConfig(name.c_str(), author.c_str(), "", 256, 1, 0, 0);
    if (!config) return nullptr;
    config->mComments[slot] = Text(wanted == 1 ? kDefaultComment : kConvertedComment);
    config->mDefaultKind = wanted;
    sModified = true;
    return config;
}

URLRef* GlobalFilterManager::CreateDefaultUrlRef(UInt16 panel, const char* pattern, UInt8 kind) {
    // Checked first, so that a refused pattern does not leave an empty configuration behind.
    if (!pattern || !*pattern || !TextFits(pattern)) return nullptr;
    Configuration* config = CreateDefaultConfiguration(kind);
    if (!config) return nullptr;
    if (kind) config->mEnabled = 1;
    PreferenceSet* set = Panel(config, panel);
    if (!set) return nullptr;
    set->mEnabled = 1;
    // Reuses a reference with exactly the same pattern text, so recording a choice twice for one
    // site changes the first entry and adds none. It is switched on again even if it had been
    // disabled.
    URLRef* ref = set->mFirst;
    while (ref && ref->mPattern != pattern) ref = ref->mNext;
    if (!ref) ref = AddURLRef(config, panel, pattern, true);
    if (ref) ref->mEnabled = 1;
    return ref;
}

std::string GlobalFilterManager::CookieHostPattern(const char* host) {
    std::string pattern = "http*://*";
    for (const char* c = host; c && *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (std::isalpha(ch) && ch < 0x80) {
            pattern += '[';
            pattern += char(std::toupper(ch));
            pattern += char(std::tolower(ch));
            pattern += ']';
        } else {
            pattern += *c;
        }
    }
    return pattern + "[:/]*";
}

bool GlobalFilterManager::AddToDefaultConfig(const char* pattern, const PrefsScript& record, UInt8 kind) {
    URLRef* ref = CreateDefaultUrlRef(kScript, pattern, kind);
    if (!ref) return false;
    ref->mScript = record;
    ref->mHasRecord = true;
    ref->mConfig->mChanged = 1;
    UpdateWindow();
    return true;
}

bool GlobalFilterManager::AddToDefaultConfig(const char* host, const PrefsCookie& record, UInt8 kind) {
    // A host too long for the store is refused, never cut into a pattern of another host.
    const std::string pattern = CookieHostPattern(host);
    URLRef* ref = CreateDefaultUrlRef(kCookie, pattern.c_str(), kind);
    if (!ref) return false;
    ref->mCookie = record;
    ref->mHasRecord = true;
    ref->mConfig->mChanged = 1;
    UpdateWindow();
    return true;
}

bool GlobalFilterManager::AddToDefaultConfig(const char* pattern, UInt8 enabled, SInt16 width, SInt16 height,
                                             UInt8 allow, const PrefsEmbed& record, UInt8 kind) {
    URLRef* ref = CreateDefaultUrlRef(kEmbed, pattern, kind);
    if (!ref || !ref->mHasRecord) return false;
    PrefsEmbed& embed = ref->mEmbed;
    // Switches are only added, so kinds switched on by earlier rules stay on.
    embed.mSizeRulesJava |= record.mSizeRulesJava;
    embed.mSizeRulesPlugins |= record.mSizeRulesPlugins;
    embed.mSizeRulesFrames |= record.mSizeRulesFrames;
    embed.mSizeRulesImages |= record.mSizeRulesImages;
    // Ends at the rule of the same width and height or at the empty link behind the last rule. A
    // size recorded again thus changes its permission in place, and a new one is tried after the
    // older rules.
    PrefsEmbedSizeRule** tail = &embed.mSizeRules;
    while (*tail && !((*tail)->mWidth == width && (*tail)->mHeight == height)) tail = &(*tail)->mNext;
    if (!*tail) *tail = new PrefsEmbedSizeRule{1, 0, width, height, 0, nullptr};
    (*tail)->mAllow = allow;
    (*tail)->mEnabled = enabled;
    ref->mConfig->mChanged = 1;
    sModified = true;
    UpdateWindow();
    return true;
}

bool GlobalFilterManager::AddToDefaultConfig(const char* pattern, UInt8 enabled, UInt8 nameRule,
                                             const char* rulePattern, UInt8 allow, const PrefsEmbed& record,
                                             UInt8 kind) {
    // Tested before CreateDefaultUrlRef, which would otherwise add a reference for a rule that is
    // then refused.
    if (!rulePattern || !*rulePattern || !TextFits(rulePattern)) return false;
    URLRef* ref = CreateDefaultUrlRef(kEmbed, pattern, kind);
    if (!ref || !ref->mHasRecord) return false;
    PrefsEmbed& embed = ref->mEmbed;
    if (nameRule) {
        embed.mNameRulesImages |= record.mNameRulesImages;
    } else {
        embed.mURLRulesJava |= record.mURLRulesJava;
        embed.mURLRulesPlugins |= record.mURLRulesPlugins;
        embed.mURLRulesFrames |= record.mURLRulesFrames;
        embed.mURLRulesImages |= record.mURLRulesImages;
    }
    PrefsEmbedURLRule** tail = nameRule ? &embed.mNameRules : &embed.mURLRules;
    while (*tail && !((*tail)->mPattern && std::strcmp((*tail)->mPattern, rulePattern) == 0)) tail = &(*tail)->mNext;
    // The pattern needs its own copy from strdup, as FreeEmbedRules releases it with free. An
    // equal pattern already in the list is updated instead of added.
    if (!*tail) *tail = new PrefsEmbedURLRule{1, 0, strdup(rulePattern), 0, nullptr};
    (*tail)->mAllow = allow;
    (*tail)->mEnabled = enabled;
    ref->mConfig->mChanged = 1;
    sModified = true;
    UpdateWindow();
    return true;
}
