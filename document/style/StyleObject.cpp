#include "document/style/StyleObject.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/DisplayProperties.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/TextFonts.h"

StyleCache* StyleObject::sStyleCache = nullptr;
UInt32 StyleObject::sGlobalGeneration = 0;

namespace {

// Font ids of the search: -1 no font attribute (no list), -2 not found.
constexpr SInt32 kNoFontID = -1;
constexpr SInt32 kFontNotFound = -2;

struct FontNameEntry {
    std::u16string name;
    SInt32 id;
};
std::vector<FontNameEntry> sFontIDList;  // never emptied: names are resolved once per run

// QuickDraw family numbers and their font ids: nine pairs, then a tenth slot that every
// further miss rewrites, then room for the end marker.
struct DefaultFontPair {
    SInt16 family;
    UInt32 id;
};
constexpr int kDefaultFontPairs = 9;
DefaultFontPair sDefaultFontIDs[kDefaultFontPairs + 2] = {{-1, 0}};

std::u16string Copy(const UniChar* s) {
    std::u16string out;
    if (s) {
        for (const UniChar* p = s; *p; ++p) out.push_back(char16_t(*p));
    }
    return out;
}

// Without regard to case; diacritics count as their letters only as far as ASCII goes.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const std::string& SystemFontName() {
    static const std::string name = GetFontName(0);  // fetched once and kept
    return name;
}

// Resolves one family name to a font id (or kFontNotFound), as the name search does on a
// cache miss.
SInt32 LookUpFamilyName(const UniChar* inName) {
    Str255 pascal;
    UnicodeText::UnicodeToStr255(inName, pascal);
    std::string text(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
    // A family name is never more than the text before its first comma.
    if (const size_t comma = text.find(','); comma != std::string::npos) text.resize(comma);
    TextFontID id = 0;
    if (FindFontFromName(text, &id) == noErr && id != 0) return SInt32(id);
    const SInt16 family = GetFNum(text);
    if (family == 0 && !SameNameIgnoringCase(text, SystemFontName())) return kFontNotFound;
    if (FontFamilyToFontID(family, 0, &id) != noErr) return family;
    return SInt32(id);
}

// The font id a family list's names resolve to (kNoFontID or kFontNotFound when none does),
// kept per distinct list; a full table starts over.
struct ResolvedFamilies {
    FontFamilyList families;
    SInt32 id;
};
std::vector<ResolvedFamilies> sResolvedFamilies;
size_t sLastResolved = 0;
constexpr size_t kMaxResolvedFamilies = 256;

// Resolves names in order until one names a font, as the name search does.
SInt32 ResolveNames(std::span<const UniChar* const> inFamilyNames) {
    SInt32 id = kNoFontID;
    for (const UniChar* name : inFamilyNames) {
        if (!name) continue;
        if (!StyleObject::FontCacheGetID(name, id)) {
            id = LookUpFamilyName(name);
            StyleObject::FontCacheAddID(name, id);
        }
        if (id != 0 && id != kNoFontID && id != kFontNotFound) break;
    }
    return id;
}

SInt16 GenericFamilyNumber(SInt32 inGeneric) {
    switch (inGeneric) {
        case kCSSValueMonospace: return Preferences::sFontTTIndex;
        case kCSSValueCursive: return Preferences::sFontCIndex;
        case kCSSValueFantasy: return Preferences::sFontFIndex;
        case kCSSValueSerif:
        case kCSSValueDefaultFamilyText: return Preferences::sFontSIndex;
        default: return Preferences::sFontSSIndex;
    }
}

}  // namespace

void StyleObject::Initialize() {
    if (!sStyleCache) sStyleCache = new StyleCache();
}

void StyleObject::Finalize() {
    delete sStyleCache;
    sStyleCache = nullptr;
    // Handles of the global cache held by styles that outlive it are gone with it.
    ++sGlobalGeneration;
}

StyleObject::StyleObject(StyleCache* inCache) : cache(inCache) {}

StyleObject::~StyleObject() = default;

void StyleObject::Set(const StyleObject& inOther) {
    key = inOther.key;
    wordSpacing = inOther.wordSpacing;
    whiteSpace = inOther.whiteSpace;
    smallCaps = inOther.smallCaps;
    decoration = inOther.decoration;
    transform = inOther.transform;
    ltr = inOther.ltr;
    spaceWidth = inOther.spaceWidth;
    imposedWidth = inOther.imposedWidth;
    companion = inOther.companion;
    DropHandle();
}

void StyleObject::SetFont(UInt32 inFontID) {
    if (key.GetFont() == inFontID) return;
    key.SetFont(inFontID);
    DropHandle();
    ClearWidths();
}

void StyleObject::SetFont(SInt32 inGenericKeyword, std::span<const UniChar* const> inFamilyNames) {
    SInt32 generic = inGenericKeyword;
    SInt32 id = kNoFontID;
    if (inFamilyNames.empty() && inGenericKeyword == 0)
        generic = kCSSValueSansSerif;
    else
        id = ResolveNames(inFamilyNames);
    // The generic family's font is looked up each time: the reader may change it.
    SetFont(id == kNoFontID || id == kFontNotFound ? GetDefaultFontID(GenericFamilyNumber(generic)) : UInt32(id));
}

void StyleObject::SetFont(const FontFamilyList* inFamilies) {
    if (!inFamilies || (inFamilies->names.empty() && inFamilies->generic == 0)) {
        SetFont(0, {});
        return;
    }
    SInt32 id = kNoFontID;
    const auto same = [inFamilies](const ResolvedFamilies& entry) { return entry.families == *inFamilies; };
    if (sLastResolved < sResolvedFamilies.size() && same(sResolvedFamilies[sLastResolved])) {
        id = sResolvedFamilies[sLastResolved].id;
    } else if (auto found = std::find_if(sResolvedFamilies.begin(), sResolvedFamilies.end(), same);
               found != sResolvedFamilies.end()) {
        sLastResolved = size_t(found - sResolvedFamilies.begin());
        id = found->id;
    } else {
        // The zero-terminated names the name search takes.
        std::vector<UniChar> text;
        std::vector<size_t> starts;
        for (const CSSText& name : inFamilies->names) {
            starts.push_back(text.size());
            text.insert(text.end(), name.begin(), name.end());
            text.push_back(0);
        }
        std::vector<const UniChar*> names;
        for (const size_t start : starts) names.push_back(text.data() + start);
        id = ResolveNames(names);
        if (sResolvedFamilies.size() >= kMaxResolvedFamilies) sResolvedFamilies.clear();
        sResolvedFamilies.push_back(ResolvedFamilies{*inFamilies, id});
        sLastResolved = sResolvedFamilies.size() - 1;
    }
    const SInt32 generic = inFamilies->generic;
    SetFont(id == kNoFontID || id == kFontNotFound ? GetDefaultFontID(GenericFamilyNumber(generic)) : UInt32(id));
}

void StyleObject::SetFontSize(SInt16 inPoints) {
    const SInt32 size = std::clamp<SInt32>(inPoints, 0, StyleKey::kMaxSize);
    if (key.GetSize() == size) return;
    key.SetSize(size);
    DropHandle();
    ClearWidths();
}

void StyleObject::SetZeroFontSize() {
    if (key.IsZeroSize()) return;
    key.SetZeroSize();
    DropHandle();
    ClearWidths();
}

void StyleObject::SetWeight(SInt32 inKeyword) {
    // 600 to 900 (ids 6 to 9), bold and bolder are bold; 100 to 500, normal and lighter are not.
    const bool bold = inKeyword >= kCSSValueW600 && inKeyword != kCSSValueNormal && inKeyword != kCSSValueLighter;
    if (key.GetBold() == bold) return;
    key.SetBold(bold);
    DropHandle();
    ClearWidths();
}

void StyleObject::SetStyle(SInt32 inKeyword) {
    const bool italic = inKeyword != kCSSValueNormal;
    if (key.GetItalic() == italic) return;
    key.SetItalic(italic);
    DropHandle();
    ClearWidths();
}

void StyleObject::SetStretch(SInt32 inKeyword) {
    const bool hadStretch = key.GetCondensed() || key.GetExtended();
    key.SetCondensed(false);
    key.SetExtended(false);
    ClearWidths();
    if (inKeyword == kCSSValueNormal) {
        if (hadStretch) DropHandle();
        return;
    }
    switch (inKeyword) {
        case kCSSValueCondensed:
        case kCSSValueUltraCondensed:
        case kCSSValueNarrower:
        case kCSSValueExtraCondensed:
        case kCSSValueSemiCondensed: key.SetCondensed(true); break;
        default: key.SetExtended(true); break;
    }
    DropHandle();
}

void StyleObject::SetLetterSpacing(SInt32 inPixels) {
    const SInt32 spacing = std::clamp(inPixels, StyleKey::kMinLetterSpacing, StyleKey::kMaxLetterSpacing);
    if (key.GetLetterSpacing() == spacing) return;
    key.SetLetterSpacing(spacing);
    DropHandle();
}

void StyleObject::SetImposeWidth(SInt32 inPixels) {
    if (inPixels >= 0) {
        key.SetImposeWidth(inPixels);
        DropHandle();
    } else {
        // A negative width pulls the next character back: letter spacing of w - 4.
        const SInt32 before = key.GetLetterSpacing();
        key.SetLetterSpacing(inPixels - 4);
        if (key.GetLetterSpacing() != before) DropHandle();
    }
    imposedWidth = SInt16(std::clamp<SInt32>(inPixels, -32768, 32767));
    spaceWidth = 0;
}

void StyleObject::SetColor(const RGBColor& inColor) {
    key.SetColor(UInt8(inColor.red >> 8), UInt8(inColor.green >> 8), UInt8(inColor.blue >> 8));
    DropHandle();
}

RGBColor StyleObject::GetColor() const {
    return RGBColor{UInt16(key.GetRed() * 257), UInt16(key.GetGreen() * 257), UInt16(key.GetBlue() * 257)};
}

void StyleObject::SetTransform(SInt32 inKeyword) {
    switch (inKeyword) {
        case kCSSValueLowercase: transform = 3; break;
        case kCSSValueUppercase: transform = 2; break;
        case kCSSValueCapitalize: transform = 1; break;
        default: transform = 0; break;
    }
    ClearWidths();  // the handle stays: transform is not in the key
}

SInt32 StyleObject::GetTransform() const {
    switch (transform) {
        case 3: return kCSSValueLowercase;
        case 2: return kCSSValueUppercase;
        case 1: return kCSSValueCapitalize;
        default: return kCSSValueNone;
    }
}

void StyleObject::SetWhiteSpace(SInt32 inKeyword) {
    switch (inKeyword) {
        case kCSSValueNowrap: whiteSpace = 2; break;
        case kCSSValuePre: whiteSpace = 1; break;
        case kCSSValuePreLine: whiteSpace = 4; break;
        case kCSSValuePreWrap: whiteSpace = 3; break;
        case kCSSValueCellNoWrap: whiteSpace = 5; break;
        default: whiteSpace = 0; break;
    }
}

SInt32 StyleObject::GetWhiteSpace() const {
    switch (whiteSpace) {
        case 1: return kCSSValuePre;
        case 2: return kCSSValueNowrap;
        case 3: return kCSSValuePreWrap;
        case 4: return kCSSValuePreLine;
        case 5: return kCSSValueCellNoWrap;
        default: return kCSSValueNormal;
    }
}

TextStyleRef StyleObject::GetStyleObject() {
    if (cache) {
        if (!style) style = cache->CreateStyle(key);
        return style;
    }
    if (globalGeneration != sGlobalGeneration) {
        style = nullptr;
        globalGeneration = sGlobalGeneration;
    }
    if (!style && sStyleCache) style = sStyleCache->CreateStyle(key);
    return style;
}

UInt32 StyleObject::GetDefaultFontID(SInt16 inFamily) {
    int i = 0;
    for (; i < kDefaultFontPairs && sDefaultFontIDs[i].family >= 0; ++i) {
        if (sDefaultFontIDs[i].family == inFamily) return sDefaultFontIDs[i].id;
    }
    TextFontID id = 0;
    if (FontFamilyToFontID(inFamily, 0, &id) != noErr || id == 0xFFFFFFFFu || id == 0xFFFFFFFEu) id = 0;
    // Where the search stopped: the first free pair, or the tenth slot once nine are used.
    sDefaultFontIDs[i] = DefaultFontPair{inFamily, id};
    sDefaultFontIDs[i + 1] = DefaultFontPair{-1, 0};
    return id;
}

bool StyleObject::FontCacheGetID(const UniChar* inName, SInt32& outID) {
    // Every text run asks by its family names, mostly written as the entry was: the same
    // characters are looked for first (no two entries differ only in case, so a name found
    // so is the one the comparison without case finds).
    const std::u16string_view name = inName != nullptr
                                         ? std::u16string_view(reinterpret_cast<const char16_t*>(inName),
                                                               size_t(UnicodeText::UniCharStringLength(inName)))
                                         : std::u16string_view();
    for (const FontNameEntry& e : sFontIDList) {
        if (inName != nullptr && e.name == name) {
            outID = e.id;
            return true;
        }
    }
    for (const FontNameEntry& e : sFontIDList) {
        if (UnicodeText::UniCharStringICompare(reinterpret_cast<const UniChar*>(e.name.c_str()), inName) == 0) {
            outID = e.id;
            return true;
        }
    }
    return false;
}

void StyleObject::FontCacheAddID(const UniChar* inName, SInt32 inID) {
    sFontIDList.push_back(FontNameEntry{Copy(inName), inID});
}
