// The site settings' store file and configuration archives: the tagged record stream of the
// settings store (a 4-byte tag, a 16-bit big-endian length, the value), one configuration
// after the other, with no header.

#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/PreferencesOlderFilters.h"
#include "platform/files/Files.h"
#include "platform/framework/LHandleStream.h"
#include "platform/toolbox/Memory.h"
#include "prefs/FilterRecords.h"
#include "prefs/GlobalFilterManager.h"
#include "foundation/ZipArchive.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Packs four characters into one number, the first in the highest byte, so "CONF" becomes
// 0x434F4E46. The casts through UInt8 keep a character above 0x7F from spreading its sign bit over
// the other bytes.
constexpr OSType Tag4(char a, char b, char c, char d) {
    return (OSType(UInt8(a)) << 24) | (OSType(UInt8(b)) << 16) | (OSType(UInt8(c)) << 8) | UInt8(d);
}
// The array bound counts the closing zero, so only a tag of exactly four characters compiles. Case
// matters: "CONF" opens a configuration and "conf" closes it.
constexpr OSType Tag(const char (&s)[5]) { return Tag4(s[0], s[1], s[2], s[3]); }

// Export writes the empty marker entry first and the configuration second. IsFilterFile relies on
// that order, Import only on the second name.
constexpr const char* kArchiveMarker = "TolmFilter";
constexpr const char* kArchiveEntry = "FilterManagerConfiguration";

// Ordered by panel number less one: Save indexes with mPanel - 1, and Load turns the position
// found back into an index of mPanels.
constexpr OSType kPanelTags[6] = {Tag("PRDI"), Tag("PREM"), Tag("PRSC"), Tag("PRNE"), Tag("PRco"), Tag("PRCO")};
constexpr OSType kCommentTags[4] = {Tag("CCOm"), Tag("CCOM"), Tag("CCOf"), Tag("CCOo")};

// Ties a tag to the one-byte field it stores. Writer::Flags and ReadFlag walk the same tables, so
// a row added here is both written and read; the row order matters only for writing, since reading
// looks up the tag.
template <class R>
struct FlagField {
    OSType tag;
    UInt8 R::*field;
};

constexpr FlagField<PrefsDisplay> kDisplayFields[] = {
    {Tag("DiSC"), &PrefsDisplay::mUsePageColors},    {Tag("DiCF"), &PrefsDisplay::mUsePageFonts},
    {Tag("DiCS"), &PrefsDisplay::mUsePageFontSizes}, {Tag("DiLU"), &PrefsDisplay::mUnderlineLinks},
    {Tag("DiBS"), &PrefsDisplay::mBackgroundSounds}, {Tag("DiBl"), &PrefsDisplay::mBlink},
    {Tag("DiMa"), &PrefsDisplay::mMarquee},          {Tag("DiSS"), &PrefsDisplay::mStyleSheets},
    {Tag("DiFr"), &PrefsDisplay::mFrames},           {Tag("DiRF"), &PrefsDisplay::mFrameBorders},
    {Tag("DiSF"), &PrefsDisplay::mFrameScrolling},   {Tag("DiSA"), &PrefsDisplay::mAccessKeys},
    {Tag("DiMR"), &PrefsDisplay::mMetaRefresh}};

// None of these tags has X, Y or Z as its third letter. ReadEmbed asks this table first, so such a
// row could take a record meant for the size, URL or name rules.
constexpr FlagField<PrefsEmbed> kEmbedFields[] = {{Tag("Emds"), &PrefsEmbed::mSiteSwitch},
                                                  {Tag("EmSI"), &PrefsEmbed::mShowImages},
                                                  {Tag("EmBI"), &PrefsEmbed::mShowBackgroundImages},
                                                  {Tag("EmFI"), &PrefsEmbed::mImagesOwnDomainOnly},
                                                  {Tag("EmSF"), &PrefsEmbed::mShowFrames},
                                                  {Tag("EmFF"), &PrefsEmbed::mFramesOwnDomainOnly},
                                                  {Tag("EmSP"), &PrefsEmbed::mShowPlugins},
                                                  {Tag("EmFP"), &PrefsEmbed::mPluginsOwnDomainOnly},
                                                  {Tag("EmSJ"), &PrefsEmbed::mShowJava},
                                                  {Tag("EmFJ"), &PrefsEmbed::mJavaOwnDomainOnly},
                                                  {Tag("EmUJ"), &PrefsEmbed::mURLRulesJava},
                                                  {Tag("EmUP"), &PrefsEmbed::mURLRulesPlugins},
                                                  {Tag("EmUF"), &PrefsEmbed::mURLRulesFrames},
                                                  {Tag("EmUI"), &PrefsEmbed::mURLRulesImages},
                                                  {Tag("EmsJ"), &PrefsEmbed::mSizeRulesJava},
                                                  {Tag("EmsP"), &PrefsEmbed::mSizeRulesPlugins},
                                                  {Tag("EmsF"), &PrefsEmbed::mSizeRulesFrames},
                                                  {Tag("EmsI"), &PrefsEmbed::mSizeRulesImages}};

constexpr FlagField<PrefsScript> kScriptHeadFields[] = {{Tag("ScEx"), &PrefsScript::mRunScripts},
                                                        {Tag("ScId"), &PrefsScript::mIdentity}};
constexpr std::pair<OSType, UInt32 PrefsScript::*> kScriptVersionFields[] = {
    {Tag("ScVI"), &PrefsScript::mVersion},
    {Tag("ScVN"), &PrefsScript::mVersionSecond},
    {Tag("ScVM"), &PrefsScript::mVersionThird}};
constexpr FlagField<PrefsScript> kScriptFields[] = {
    {Tag("ScLv"), &PrefsScript::mSwitches},          {Tag("ScRe"), &PrefsScript::mReadReferrer},
    {Tag("ScSC"), &PrefsScript::mSetCookies},        {Tag("ScGC"), &PrefsScript::mReadCookies},
    {Tag("ScSt"), &PrefsScript::mSetStatus},         {Tag("ScHi"), &PrefsScript::mHistory},
    {Tag("ScWo"), &PrefsScript::mOpenWindows},       {Tag("ScWO"), &PrefsScript::mOpenPopups},
    {Tag("ScWS"), &PrefsScript::mMoveWindows},       {Tag("ScWs"), &PrefsScript::mFocusWindows},
    {Tag("ScHT"), &PrefsScript::mHideToolbars},      {Tag("ScJC"), &PrefsScript::mJavaAccess},
    {Tag("ScMD"), &PrefsScript::mEngineFlag0},       {Tag("ScND"), &PrefsScript::mEngineFlag1},
    {Tag("ScCM"), &PrefsScript::mContextMenuHandler}};

constexpr FlagField<PrefsNetwork> kNetworkFields[] = {{Tag("NeRe"), &PrefsNetwork::mReferrer},
                                                      {Tag("NeAg"), &PrefsNetwork::mIdentity}};

// The second character is the digit zero, not the letter o. ReadPanelRecord tells the cookie tags
// from the compatibility tags, which start with "Co", by that alone.
constexpr FlagField<PrefsCookie> kCookieFields[] = {{Tag("C0SD"), &PrefsCookie::mSwitch},
                                                    {Tag("C0AS"), &PrefsCookie::mSessionCookies},
                                                    {Tag("C0II"), &PrefsCookie::mRefuseOtherSites},
                                                    {Tag("C0Ac"), &PrefsCookie::mAcceptMode}};

constexpr FlagField<PrefsCompatibility> kCompatibilityFields[] = {
    {Tag("CoFB"), &PrefsCompatibility::mComF}, {Tag("CoNW"), &PrefsCompatibility::mComN},
    {Tag("CoWT"), &PrefsCompatibility::mComW}, {Tag("CoPW"), &PrefsCompatibility::mComf},
    {Tag("CoCS"), &PrefsCompatibility::mComs}, {Tag("CoNF"), &PrefsCompatibility::mComn},
    {Tag("CoIB"), &PrefsCompatibility::mComI}, {Tag("CoTW"), &PrefsCompatibility::mComC},
    {Tag("Cocs"), &PrefsCompatibility::mComc}, {Tag("CoCP"), &PrefsCompatibility::mComP},
    {Tag("CoAL"), &PrefsCompatibility::mComA}};

// ---- Writing ----

class Writer {
public:
    explicit Writer(std::string& out) : mOut(out) {}
    // A record is six bytes of head and then the value: version 256 under "CVER" gives 43 56 45
    // 52, the length 00 02 and the value 01 00. Only the low 16 bits of the length are written, so
    // a value must stay below 65536 bytes or the reader would lose its place.
    void Record(OSType tag, const void* data, size_t length) {
        const char head[6] = {char(tag >> 24), char(tag >> 16),   char(tag >> 8),
                              char(tag),       char(length >> 8), char(length)};
        mOut.append(head, 6);
        mOut.append(static_cast<const char*>(data), length);
    }
    void Flag(OSType tag, UInt8 value) { Record(tag, &value, 1); }
    void Short(OSType tag, UInt16 value) {
        const char bytes[2] = {char(value >> 8), char(value)};
        Record(tag, bytes, 2);
    }
    void Long(OSType tag, UInt32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        Record(tag, bytes, 4);
    }
    // False for a text longer than the format holds; the caller then drops what it wrote.
    bool Text(OSType tag, const char* text) {
        // A text carries its own length byte: "abc" becomes 03 61 62 63 in a record of length 4. A
        // null or empty text becomes a record of length 0, without even that byte, and Value::Text
        // reads it back as empty.
        const size_t n = text ? std::strlen(text) : 0;
        // The length has to fit the single byte pushed below, so kMaxText may not be raised above
        // 255.
        if (n > GlobalFilterManager::kMaxText) return false;
        std::string value;
        if (n) {
            value.push_back(char(n));
            value.append(text, n);
        }
        Record(tag, value.data(), value.size());
        return true;
    }
    bool Text(OSType tag, const std::string& text) { return Text(tag, text.c_str()); }
    template <class R, size_t N>
    void Flags(const FlagField<R> (&fields)[N], const R& record) {
        for (const auto& f : fields) Flag(f.tag, record.*f.field);
    }

private:
    std::string& mOut;
};

// Writes a rule list under tags whose third letter names the list, such as "EmYu" for a pattern in
// list Y. The "s" record must come first in a rule, because ReadURLRule starts a new rule on it
// and gives the records after it to that rule.
bool WriteURLRules(Writer& w, const PrefsEmbedURLRule* rule, char list) {
    const auto tag = [list](char which) { return Tag4('E', 'm', list, which); };
    for (; rule; rule = rule->mNext) {
        w.Flag(tag('s'), rule->mEnabled);
        if (!w.Text(tag('u'), rule->mPattern)) return false;
        w.Long(tag('c'), UInt32(rule->mHits));
        w.Flag(tag('S'), rule->mAllow);
    }
    return true;
}

bool WriteRecord(Writer& w, const URLRef& ref) {
    switch (ref.mPanel) {
        case GlobalFilterManager::kDisplay: w.Flags(kDisplayFields, ref.mDisplay); return true;
        case GlobalFilterManager::kEmbed:
            w.Flags(kEmbedFields, ref.mEmbed);
            for (const PrefsEmbedSizeRule* rule = ref.mEmbed.mSizeRules; rule; rule = rule->mNext) {
                w.Flag(Tag("EmXs"), rule->mEnabled);
                w.Short(Tag("EmXw"), UInt16(rule->mWidth));
                w.Short(Tag("EmXh"), UInt16(rule->mHeight));
                w.Long(Tag("EmXc"), UInt32(rule->mHits));
                w.Flag(Tag("EmXS"), rule->mAllow);
            }
            return WriteURLRules(w, ref.mEmbed.mURLRules, 'Y') && WriteURLRules(w, ref.mEmbed.mNameRules, 'Z');
        case GlobalFilterManager::kScript:
            w.Flags(kScriptHeadFields, ref.mScript);
            for (const auto& [tag, field] : kScriptVersionFields) w.Long(tag, ref.mScript.*field);
            w.Flags(kScriptFields, ref.mScript);
            return true;
        case GlobalFilterManager::kNetwork:
            w.Flags(kNetworkFields, ref.mNetwork);
            return w.Text(Tag("NeAN"), ref.mNetwork.mUserAgent);
        case GlobalFilterManager::kCookie: w.Flags(kCookieFields, ref.mCookie); return true;
        default: w.Flags(kCompatibilityFields, ref.mCompatibility); return true;
    }
}

// ---- Reading ----

struct Value {
    // A view into the buffer given to NextRecord, not a copy, so a value may be used only while
    // that buffer lives unchanged.
    std::string_view bytes;
    UInt8 Flag() const { return bytes.empty() ? 0 : UInt8(bytes[0]); }
    UInt16 Short() const { return UInt16(Number(2)); }
    UInt32 Long() const { return Number(4); }
    // Reads from the high byte down and takes missing bytes as zero, so a short value is not read
    // past its end. With width 2, the bytes 01 02 give 258, the single byte 01 gives 256 and an
    // empty value gives 0. Bytes beyond the width are ignored.
    UInt32 Number(size_t width) const {
        UInt32 n = 0;
        for (size_t i = 0; i < width; ++i) n = (n << 8) | (i < bytes.size() ? UInt8(bytes[i]) : 0);
        return n;
    }
    std::string Text() const {
        if (bytes.empty()) return {};
        // The length byte is limited to what is there: when it says 5 and only 3 bytes follow, 3
        // are taken. The subtraction cannot wrap, as an empty value has already returned.
        const size_t n = std::min(size_t(UInt8(bytes[0])), bytes.size() - 1);
        std::string text(bytes.substr(1, n));
        // A text ends at a zero byte, as the store keeps zero-terminated texts.
        text.resize(std::strlen(text.c_str()));
        return text;
    }
};

// Reads the next record; false at the end or when the record is cut short.
bool NextRecord(std::string_view data, size_t& pos, OSType& tag, Value& value) {
    // The subtraction cannot wrap, because pos moves only over records that were found complete.
    // When a record is cut short, pos stays at its start, before data.size(); Load and ReadsWhole
    // tell a cut stream from a finished one by that.
    if (data.size() - pos < 6) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + pos);
    tag = (OSType(p[0]) << 24) | (OSType(p[1]) << 16) | (OSType(p[2]) << 8) | p[3];
    const size_t length = (size_t(p[4]) << 8) | p[5];
    if (data.size() - pos - 6 < length) return false;
    value.bytes = data.substr(pos + 6, length);
    pos += 6 + length;
    return true;
}

template <class R, size_t N>
bool ReadFlag(const FlagField<R> (&fields)[N], OSType tag, const Value& v, R& record) {
    for (const auto& f : fields)
        if (f.tag == tag) {
            record.*f.field = v.Flag();
            return true;
        }
    return false;
}

// Rebuilds a rule list from separate records. After the loop, tail is the list head if the list is
// empty, otherwise the link holding the last rule, so *tail is the last rule or null.
void ReadURLRule(PrefsEmbedURLRule*& list, char which, const Value& v) {
    PrefsEmbedURLRule** tail = &list;
    while (*tail && (*tail)->mNext) tail = &(*tail)->mNext;
    if (which == 's') {
        // Only an "s" record creates a rule. It is linked behind the last one to keep the file's
        // order, since ShowObject lets the first matching rule decide.
        auto* rule = new PrefsEmbedURLRule{v.Flag(), 0, nullptr, 0, nullptr};
        (*tail ? (*tail)->mNext : *tail) = rule;
        return;
    }
    PrefsEmbedURLRule* last = *tail;
    if (!last) return;
    if (which == 'u') {
        // Freed first, so that a repeated "u" record replaces the pattern instead of leaking it.
        // The new one comes from strdup because FreeEmbedRules releases patterns with free; an
        // empty text is kept as null, which ShowObject passes over.
        std::free(last->mPattern);
        const std::string text = v.Text();
        last->mPattern = text.empty() ? nullptr : strdup(text.c_str());
    } else if (which == 'c') {
        last->mHits = SInt32(v.Long());
    } else if (which == 'S') {
        last->mAllow = v.Flag();
    }
}

// Tries the plain switches, then splits the tag: in "EmXw" the third letter picks the size rules
// and the fourth the width. A part without an "s" record before it finds no rule and is dropped.
void ReadEmbed(PrefsEmbed& e, OSType tag, const Value& v) {
    if (ReadFlag(kEmbedFields, tag, v, e)) return;
    const char list = char(tag >> 8), which = char(tag);
    if (list == 'X') {
        PrefsEmbedSizeRule** tail = &e.mSizeRules;
        while (*tail && (*tail)->mNext) tail = &(*tail)->mNext;
        if (which == 's') {
            auto* rule = new PrefsEmbedSizeRule{v.Flag(), 0, 1, 1, 0, nullptr};
            (*tail ? (*tail)->mNext : *tail) = rule;
            return;
        }
        PrefsEmbedSizeRule* last = *tail;
        if (!last) return;
        if (which == 'w')
            last->mWidth = SInt16(v.Short());
        else if (which == 'h')
            last->mHeight = SInt16(v.Short());
        else if (which == 'c')
            last->mHits = SInt32(v.Long());
        else if (which == 'S')
            last->mAllow = v.Flag();
    } else if (list == 'Y') {
        ReadURLRule(e.mURLRules, which, v);
    } else if (list == 'Z') {
        ReadURLRule(e.mNameRules, which, v);
    }
}

// Tries the flag tables, then the long version fields, and last the older tag "ScLV", which
// differs from "ScLv" only in case. An old value of 0x05 becomes 0x85 in mSwitches.
void ReadScript(PrefsScript& s, OSType tag, const Value& v) {
    if (ReadFlag(kScriptHeadFields, tag, v, s) || ReadFlag(kScriptFields, tag, v, s)) return;
    for (const auto& [t, field] : kScriptVersionFields)
        if (t == tag) {
            s.*field = v.Long();
            return;
        }
    if (tag == Tag("ScLV"))  // the older form had no eighth permission: it is on
        s.mSwitches = UInt8(v.Flag() | 0x80);
}

void ReadNetwork(PrefsNetwork& n, OSType tag, const Value& v) {
    if (ReadFlag(kNetworkFields, tag, v, n)) return;
    if (tag == Tag("NeAN")) {
        // FillFromGlobal has already given the reference its own text, so that one is released
        // before the stored one takes its place. An empty stored text leaves null, not the global
        // text.
        FreePrefsNetwork(n);
        const std::string text = v.Text();
        n.mUserAgent = text.empty() ? nullptr : strdup(text.c_str());
    }
}

void ReadPanelRecord(URLRef& ref, OSType tag, const Value& v) {
    const UInt16 prefix = UInt16(tag >> 16);
    UInt16 panel = 0;
    if (prefix == ('D' << 8 | 'i'))
        panel = GlobalFilterManager::kDisplay;
    else if (prefix == ('E' << 8 | 'm'))
        panel = GlobalFilterManager::kEmbed;
    else if (prefix == ('S' << 8 | 'c'))
        panel = GlobalFilterManager::kScript;
    else if (prefix == ('N' << 8 | 'e'))
        panel = GlobalFilterManager::kNetwork;
    else if (prefix == ('C' << 8 | '0'))
        panel = GlobalFilterManager::kCookie;
    else if (prefix == ('C' << 8 | 'o'))
        panel = GlobalFilterManager::kCompatibility;
    if (panel == 0 || panel != ref.mPanel) return;
    // The first settings record fills the reference from the global preferences, so fields missing
    // from the file take the present global values. mHasRecord is true from then on, which keeps
    // later records from wiping what earlier ones have set.
    if (!ref.mHasRecord) FillFromGlobal(ref);
    switch (panel) {
        case GlobalFilterManager::kDisplay: ReadFlag(kDisplayFields, tag, v, ref.mDisplay); break;
        case GlobalFilterManager::kEmbed: ReadEmbed(ref.mEmbed, tag, v); break;
        case GlobalFilterManager::kScript: ReadScript(ref.mScript, tag, v); break;
        case GlobalFilterManager::kNetwork: ReadNetwork(ref.mNetwork, tag, v); break;
        case GlobalFilterManager::kCookie: ReadFlag(kCookieFields, tag, v, ref.mCookie); break;
        default: ReadFlag(kCompatibilityFields, tag, v, ref.mCompatibility); break;
    }
}

// Frees a configuration that Load has begun but not inserted, and clears the caller's pointer. One
// that is already in the list must go through GlobalFilterManager::Remove, which also unlinks it.
void Discard(Configuration*& config) {
    if (!config) return;
    // Not in the list yet: free its references directly.
    for (PreferenceSet& set : config->mPanels)
        for (URLRef* ref = set.mFirst; ref;) {
            URLRef* next = ref->mNext;
            delete ref;
            ref = next;
        }
    delete config;
    config = nullptr;
}

// A store file that did not load cleanly is kept aside before the first save replaces it.
StoreFileGuard sSiteSettingsGuard(kStoreNameSiteSettings);

}  // namespace

// ---- Stream ----

bool GlobalFilterManager::Save(std::string& out, const Configuration* config) {
    // Writes the head, then each panel followed by its references, between "CONF" and "conf". Load
    // depends on this order: it attaches a reference to the panel named last, and a pattern or
    // setting to the reference added last in that panel.
    if (!config) return false;
    // Collected apart from out, so that a text that is too long leaves out as it was.
    std::string bytes;
    Writer w(bytes);
    w.Flag(Tag("CONF"), config->mEnabled);
    bool fits =
        w.Text(Tag("CNAM"), config->mName) && w.Text(Tag("CAUT"), config->mAuthor) && w.Text(Tag("CWEB"), config->mWeb);
    for (int slot = 0; fits && slot < 4; ++slot) fits = w.Text(kCommentTags[slot], config->mComments[slot]);
    w.Short(Tag("CVER"), config->mVersion);
    w.Flag(Tag("CPRI"), config->mPriority);
    w.Flag(Tag("CPRO"), config->mProtected);
    w.Flag(Tag("CDEF"), config->mDefaultKind);
    w.Long(Tag("CCNT"), config->mHits);
    for (const PreferenceSet& set : config->mPanels) {
        w.Flag(kPanelTags[set.mPanel - 1], set.mEnabled);
        for (const URLRef* ref = set.mFirst; fits && ref; ref = ref->mNext) {
            w.Flag(Tag("URLE"), ref->mEnabled);
            fits = w.Text(Tag("URLU"), ref->mPattern);
            w.Long(Tag("URCN"), ref->mHits);
            // A reference without a record of its own gets none in the file, so after loading it
            // still follows the global preferences.
            if (ref->mHasRecord) fits = fits && WriteRecord(w, *ref);
        }
    }
    w.Flag(Tag("conf"), 0);
    if (!fits) return false;
    out += bytes;
    return true;
}

bool GlobalFilterManager::SaveAll(std::string& out) {
    for (const Configuration* config = sFirst; config; config = config->mNext)
        if (!Save(out, config)) return false;
    return true;
}

// Adds the configurations of a stream to the list and returns how many came in. Each is built
// apart in current and enters the list only at its "conf" record, so an unfinished one never takes
// part in matching. Unknown tags and records outside a configuration are skipped.
size_t GlobalFilterManager::Load(std::string_view data, UInt8 priority, bool* outWhole) {
    Configuration* current = nullptr;
    PreferenceSet* panel = nullptr;
    size_t pos = 0, loaded = 0;
    OSType tag = 0;
    Value v;
    while (NextRecord(data, pos, tag, v)) {
        if (tag == Tag("CONF")) {
            Discard(current);
            current = NewConfiguration();
            current->mEnabled = v.Flag();
            // Set from the start, so that a reference arriving before any panel record goes to the
            // first panel and not through a null pointer.
            panel = &current->mPanels[0];
            continue;
        }
        if (tag == Tag("conf")) {
            if (current) {
                // The place in the list follows the priority argument, not the "CPRI" value read
                // from the file. With 255 each configuration goes to the end, which keeps the
                // file's order.
                InsertConfiguration(current, priority);
                current = nullptr;
                ++loaded;
            }
            continue;
        }
        if (!current) continue;
        if (tag == Tag("CNAM"))
            current->mName = v.Text();
        else if (tag == Tag("CAUT"))
            current->mAuthor = v.Text();
        else if (tag == Tag("CWEB"))
            current->mWeb = v.Text();
        else if (const OSType* c = std::find(kCommentTags, kCommentTags + 4, tag); c != kCommentTags + 4)
            current->mComments[c - kCommentTags] = v.Text();
        else if (tag == Tag("CVER"))
            current->mVersion = v.Short();
        else if (tag == Tag("CPRI"))
            current->mPriority = v.Flag();
        else if (tag == Tag("CPRO"))
            current->mProtected = v.Flag();
        else if (tag == Tag("CDEF"))
            current->mDefaultKind = v.Flag();
        else if (tag == Tag("CCNT"))
            current->mHits = v.Long();
        else if (const OSType* p = std::find(kPanelTags, kPanelTags + 6, tag); p != kPanelTags + 6) {
            panel = &current->mPanels[p - kPanelTags];
            panel->mEnabled = v.Flag();
        } else if (tag == Tag("URLE")) {
            auto* ref = new URLRef;
            ref->mPanel = panel->mPanel;
            ref->mEnabled = v.Flag();
            ref->mConfig = current;
            ref->mPrev = panel->mLast;
            (panel->mLast ? panel->mLast->mNext : panel->mFirst) = ref;
            panel->mLast = ref;
        } else if (!panel->mLast) {
            continue;
        } else if (tag == Tag("URLU")) {
            panel->mLast->mPattern = v.Text();
            // Has to follow every change of the text, as MatchURL matches with mParsed and not
            // with mPattern.
            panel->mLast->mParsed = SitePattern(panel->mLast->mPattern);
        } else if (tag == Tag("URCN")) {
            panel->mLast->mHits = v.Long();
        } else {
            ReadPanelRecord(*panel->mLast, tag, v);
        }
    }
    // Whole: read to the end, and no configuration left without its closing record.
    if (outWhole) *outWhole = pos == data.size() && !current;
    // Must come after the test above: Discard sets current to null, which would make a stream
    // without its closing record look whole.
    Discard(current);
    // Goes through the entire list, not only the new entries. The first configuration marked 1
    // keeps the mark and later ones lose it, so a duplicated default gives way to the one ahead of
    // it and CreateDefaultConfiguration has a single one to find.
    bool seenDefault = false;
    for (Configuration* config = sFirst; config; config = config->mNext)
        if (config->mDefaultKind == 1) {
            if (seenDefault) config->mDefaultKind = 0;
            seenDefault = true;
        }
    if (loaded) sModified = true;
    return loaded;
}

size_t GlobalFilterManager::Load(LStream& stream, UInt8 priority) {
    std::string bytes(size_t(std::max<SInt64>(stream.GetLength() - stream.GetMarker(), 0)), '\0');
    SInt64 count = SInt64(bytes.size());
    stream.GetBytes(bytes.data(), count);
    bytes.resize(size_t(std::max<SInt64>(count, 0)));
    return Load(bytes, priority);
}

// ---- Store file ----

OSErr GlobalFilterManager::Load(const FSSpec& file) {
    std::string bytes;
    if (OSErr err = sSiteSettingsGuard.Read(file, bytes); err != noErr) return err;
    bool whole = true;
    Load(bytes, 255, &whole);
    if (!whole) sSiteSettingsGuard.NoteDamaged(file);
    return noErr;
}

void GlobalFilterManager::Open() {
    FSSpec file;
    const OSErr err = GetPrefsFile(&file, kSiteSettingsItem, false);
    if (err == noErr) {
        (void)Load(file);
        // Reading the store is not a change. Load sets the mark when it adds configurations, and
        // without this line Close would write the file again after every start.
        sModified = false;
        return;
    }
    // No store file yet: the rules of an older site-settings file become the conversion
    // configuration (the older file is left as it is).
    FSSpec older;
    std::string bytes;
    if (GetPrefsFile(&older, kOldSiteSettingsItem, false) == noErr && !FSpIsFolder(older) &&
        ReadWholeFile(older, bytes) == noErr)
        ConvertOlderFilters(bytes);
}

OSErr GlobalFilterManager::Save(const FSSpec& file) {
    std::string bytes;
    // Texts are refused when they are set, so only a text put in place by hand gets here.
    if (!SaveAll(bytes)) return sSiteSettingsGuard.ReportFailure(file, paramErr);
    // On failure the store stays modified, so the next save tries again.
    const OSErr err = sSiteSettingsGuard.Write(file, bytes, kStoreFileType);
    if (err == noErr) sModified = false;
    return err;
}

OSErr GlobalFilterManager::Close() {
    if (!sModified) return noErr;
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kSiteSettingsItem, false);
    if (err != noErr && err != fnfErr) return sSiteSettingsGuard.ReportFailure(file, err);
    return Save(file);
}

// Turns older rules into references of the conversion configuration, which kind 0 selects in the
// AddToDefaultConfig calls. That configuration is created disabled and kind 0 does not switch it
// on, so the converted rules have no effect until it is enabled.
void GlobalFilterManager::ConvertOlderFilters(std::string_view bytes) {
    Handle data = nullptr;
    if (PtrToHand(bytes.data(), &data, Size(bytes.size())) != noErr) return;
    LHandleStream stream(data);
    const OlderFilterRules rules = ReadOlderFilters(stream);
    // Older rules applied to every web page.
    constexpr const char* kPages = "http*://*";
    for (const OlderFilterRules::Object& object : rules.objects) {
        PrefsEmbed record;
        // Sets only the switch of the rule's own kind. AddToDefaultConfig combines it with those
        // already set, so an image rule followed by a frame rule leaves both switches on, over one
        // shared rule list.
        record.mURLRulesImages = object.kind == PrefsEmbed::kImage;
        record.mURLRulesFrames = object.kind == PrefsEmbed::kFrame;
        record.mURLRulesPlugins = object.kind == PrefsEmbed::kPlugin;
        record.mURLRulesJava = object.kind == PrefsEmbed::kJava;
        AddToDefaultConfig(kPages, 1, 0, object.pattern.c_str(), object.allow, record, 0);
    }
    for (const SizeFilter& size : rules.sizes) {
        PrefsEmbed record;
        record.mSizeRulesImages = size.kind == PrefsEmbed::kImage;
        record.mSizeRulesFrames = size.kind == PrefsEmbed::kFrame;
        record.mSizeRulesPlugins = size.kind == PrefsEmbed::kPlugin;
        record.mSizeRulesJava = size.kind == PrefsEmbed::kJava;
        AddToDefaultConfig(kPages, 1, size.width, size.height, 0, record, 0);
    }
    for (const OlderFilterRules::Script& script : rules.scripts)
        AddToDefaultConfig(script.pattern.c_str(), script.settings, 0);
    if (rules.found) sModified = true;
}

// ---- Archives ----

OSErr GlobalFilterManager::Export(UInt16 index) {
    if (!GetConfig(index)) return paramErr;
    FSSpec file;
    if (!UI().ChooseExportFile(file)) return userCanceledErr;
    return Export(index, file);
}

OSErr GlobalFilterManager::Export(UInt16 index, const FSSpec& file) {
    Configuration* config = GetConfig(index);
    if (!config) return paramErr;
    // The archive carries neither this user's hit count nor the default mark.
    const UInt32 hits = config->mHits;
    const UInt8 kind = config->mDefaultKind;
    // Save reads these fields from the configuration itself, so they are cleared while it runs and
    // put back before either return. A new return in between would have to restore them too.
    config->mHits = 0;
    config->mDefaultKind = 0;
    std::string bytes;
    const bool fits = Save(bytes, config);
    config->mHits = hits;
    config->mDefaultKind = kind;
    if (!fits) return paramErr;
    return ZipArchive::Create(file.GetPath(), {{kArchiveMarker, "", 0}, {kArchiveEntry, bytes, std::time(nullptr)}});
}

namespace {

// Whether an archive's entry reads to its end and holds at least one configuration, each
// closed by its end record.
bool ReadsWhole(std::string_view data) {
    size_t pos = 0, closed = 0;
    bool open = false;
    OSType tag = 0;
    Value v;
    while (NextRecord(data, pos, tag, v)) {
        if (tag == Tag("CONF")) {
            open = true;
        } else if (tag == Tag("conf") && open) {
            open = false;
            ++closed;
        }
    }
    // An entry cut inside a record leaves pos short of the end, one cut between two records leaves
    // open true, and an empty one leaves closed at 0.
    return pos == data.size() && !open && closed > 0;
}

}  // namespace

bool GlobalFilterManager::IsFilterFile(const FSSpec& file) {
    const auto names = ZipArchive::List(file.GetPath());
    return names && names->size() >= 2 && (*names)[1] == kArchiveEntry;
}

OSErr GlobalFilterManager::Import(const FSSpec& file) {
    const std::optional<std::string> entry = ZipArchive::Read(file.GetPath(), kArchiveEntry);
    if (!entry) return fnfErr;
    // A damaged entry is refused before the user is asked, so that nothing of it comes in.
    if (!ReadsWhole(*entry)) return paramErr;
    FilterManagerUI::ImportInfo info;
    size_t pos = 0;
    OSType tag = 0;
    Value v;
    // Reads only the head of the first configuration: its tags start with a capital C, and the
    // first panel tag, which starts with P, ends the loop.
    while (NextRecord(*entry, pos, tag, v) && (tag >> 24) == 'C') {
        if (tag == Tag("CNAM"))
            info.name = v.Text();
        else if (tag == Tag("CAUT"))
            info.author = v.Text();
        else if (tag == Tag("CWEB"))
            info.web = v.Text();
        else if (const OSType* c = std::find(kCommentTags, kCommentTags + 4, tag); c != kCommentTags + 4)
            info.comments[c - kCommentTags] = v.Text();
        else if (tag == Tag("CVER"))
            info.version = v.Short();
    }
    Configuration* existing = sFirst;
    while (existing &&
           !(existing->mName == info.name && existing->mAuthor == info.author && existing->mWeb == info.web))
        existing = existing->mNext;
    info.replaces = existing != nullptr;
    // Compared as signed 16-bit numbers: 0x0200 is newer than 0x0100, while 0x8000 is negative and
    // counts as older than both.
    info.newer = existing && SInt16(existing->mVersion) < SInt16(info.version);
    // An archive never changes what applies without the user's word: it is shown first, and
    // what it holds comes in after the user's own configurations, enabled only when asked.
    const SInt16 answer = UI().ConfirmImport(info);
    if (answer != FilterManagerUI::kImportEnabled && answer != FilterManagerUI::kImportDisabled) return userCanceledErr;
    // Remembers the old end of the list, because priority 255 appends: the imported configurations
    // are those behind it, or the entire list if it was empty.
    Configuration* last = sLast;
    if (!Load(*entry, 255)) return paramErr;
    for (Configuration* config = last ? last->mNext : sFirst; config; config = config->mNext) {
        config->mEnabled = answer == FilterManagerUI::kImportEnabled;
        // Keeps an import from being taken for the default or conversion configuration, into which
        // later choices would be written.
        config->mDefaultKind = 0;
    }
    // The older one goes only after the new one has loaded, and only if the new one is enabled. An
    // import left disabled keeps both, so the rules in force stay.
    if (answer == FilterManagerUI::kImportEnabled && info.newer) Remove(existing);
    sModified = true;
    OSErr err = Close();
    UpdateWindow();
    return err;
}
