/*
 * Builds the property, keyword and pseudo-class tables at compile time and answers lookups and
 * validity questions from them. Property rows come from one definition list, expanded once for
 * names and once for full rows; the names come first because shorthand parts are resolved against
 * them. A row's position is its ID, so a name found by bisection converts straight to an ID and an
 * ID indexes its row directly. Row 0 is a blank that stands for "not found". Bisection relies on
 * the sort order that the static assertions check, so a misplaced row stops the build.
 */
#include "document/style/CSS2Properties.h"

#include "document/values/CSSKeywordText.h"
#include "foundation/AsciiCase.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr const auto& kKeywordText = kCSSKeywordText;

// The blank at index 0 shifts the first definition row to index 1, keeping positions equal to
// CSSPropertyID values. The assertion below compares only the number of rows, so the order of the
// definition list and of the enum must be kept in step by hand.
constexpr const char* kPropertyName[] = {
    "",
#define TOLM_CSS_PROPERTY(e, name, kinds, keywords, flags, parts, changeClass) name,
#include "document/values/CSSProperties.def"
#undef TOLM_CSS_PROPERTY
};
static_assert(std::size(kPropertyName) == kCSSPropertyEnd);

// Both bounds are inclusive. Equal neighbours fail as well as misordered ones, so names differing
// only in case cannot both appear and a bisection hit is unique.
constexpr bool SortedNoCase(const char* const* names, long first, long last) {
    for (long i = first + 1; i <= last; ++i)
        if (CompareNoCase(names[i - 1], names[i]) >= 0) return false;
    return true;
}
static_assert(SortedNoCase(kPropertyName, 1, kCSSPropertyEnd - 1), "property rows must be sorted");
// The last keyword row ("~-Tolm-justify") is out of order; see KeywordLookup.
static_assert(SortedNoCase(kKeywordText, 1, kCSSValueTableEnd - 2), "keyword rows must be sorted");

// ---- Compile-time reading of the property table's word lists ----

struct Words {
    // The views point into the text given to Split, which must outlive them; here that is string
    // literals.
    std::string_view word[24];
    int count = 0;
};

// Runs of spaces count as one separator, and leading or trailing spaces yield no empty word: "
// color  url " gives two words.
constexpr Words Split(std::string_view text) {
    Words out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) {
            // Reaching a throw during constant evaluation is a compile error, so the throws in
            // these helpers act as build-time checks on the table rather than as run-time
            // exceptions.
            if (out.count == 24) throw "too many words in a property row";
            out.word[out.count++] = text.substr(start, i - start);
        }
    }
    return out;
}

// The position in kNames is the kind's ID: "color" gives 1 and "aural" gives 14. The empty entries
// hold the places of 11 to 13 and cannot match, since Split never produces an empty word.
constexpr int8_t KindID(std::string_view name) {
    constexpr std::string_view kNames[] = {"",       "color",      "percentage", "length",  "number",
                                           "string", "identifier", "url",        "counter", "rect",
                                           "attr",   "",           "",           "",        "aural"};
    for (int i = 1; i < int(std::size(kNames)); ++i)
        if (kNames[i] == name) return int8_t(i);
    throw "unknown value kind in the property table";
}

template <size_t N>
constexpr std::array<int8_t, N> Kinds(std::string_view text) {
    const Words w = Split(text);
    // One slot must stay free for the 0 that ends the list, so the 8-slot kinds column takes at
    // most 7 words.
    if (w.count >= int(N)) throw "kind list too long";
    std::array<int8_t, N> out{};
    for (int i = 0; i < w.count; ++i) out[i] = KindID(w.word[i]);
    return out;
}

// Scans linearly instead of bisecting, which also reaches the last keyword row outside the sorted
// run. The comparison is exact, so the property table must spell a keyword in the same case as the
// keyword table.
template <size_t N>
constexpr std::array<int16_t, N> Keywords(std::string_view text) {
    const Words w = Split(text);
    if (w.count >= int(N)) throw "keyword list too long";
    std::array<int16_t, N> out{};
    for (int i = 0; i < w.count; ++i) {
        int16_t id = 0;
        for (int k = 1; k < kCSSValueTableEnd && !id; ++k)
            if (std::string_view(kKeywordText[k]) == w.word[i]) id = int16_t(k);
        if (!id) throw "unknown keyword in the property table";
        out[i] = id;
    }
    return out;
}

// Looks parts up among the names, not the finished rows, so a shorthand may name a property whose
// row comes later in the table.
template <size_t N>
constexpr std::array<int16_t, N> Parts(std::string_view text) {
    const Words w = Split(text);
    if (w.count >= int(N)) throw "part list too long";
    std::array<int16_t, N> out{};
    for (int i = 0; i < w.count; ++i) {
        int16_t id = 0;
        for (int k = 1; k < kCSSPropertyEnd && !id; ++k)
            if (std::string_view(kPropertyName[k]) == w.word[i]) id = int16_t(k);
        if (!id) throw "unknown shorthand part in the property table";
        out[i] = id;
    }
    return out;
}

// Keeps going after a match so that every word is checked: a misspelt flag breaks the build even
// when the wanted one was already found.
constexpr bool HasFlag(std::string_view flags, std::string_view flag) {
    const Words w = Split(flags);
    bool found = false;
    for (int i = 0; i < w.count; ++i) {
        if (w.word[i] == flag)
            found = true;
        else if (w.word[i] != "comma" && w.word[i] != "inherited")
            throw "unknown flag in the property table";
    }
    return found;
}

// Needed because a function cannot return a built-in array and a std::array cannot be assigned to
// one.
template <size_t N, typename T>
constexpr void CopyInto(T (&to)[N], const std::array<T, N>& from) {
    for (size_t i = 0; i < N; ++i) to[i] = from[i];
}

constexpr CSSPropertyRow MakeRow(const char* name, std::string_view kinds, std::string_view keywords,
                                 std::string_view flags, std::string_view parts, int16_t changeClass) {
    CSSPropertyRow row{};
    row.name = name;
    CopyInto(row.kinds, Kinds<8>(kinds));
    CopyInto(row.keywords, Keywords<24>(keywords));
    row.commaList = HasFlag(flags, "comma");
    row.inherited = HasFlag(flags, "inherited");
    CopyInto(row.parts, Parts<8>(parts));
    row.changeClass = changeClass;
    return row;
}

// Being constexpr, this array forces each MakeRow call to run in the compiler, which is what turns
// the helpers' throws into build errors.
constexpr CSSPropertyRow kPropertyRows[] = {
    CSSPropertyRow{"", {}, {}, 0, 0, {}, 0},
#define TOLM_CSS_PROPERTY(e, name, kinds, keywords, flags, parts, changeClass) \
    MakeRow(name, kinds, keywords, flags, parts, changeClass),
#include "document/values/CSSProperties.def"
#undef TOLM_CSS_PROPERTY
};
static_assert(std::size(kPropertyRows) == kCSSPropertyEnd);

// Positions are CSSPseudoID values, so a new name needs its enum entry at the same sorted place.
constexpr const char* kPseudoText[] = {"",           "active", "after", "before", "first-child", "first-letter",
                                       "first-line", "focus",  "hover", "lang",   "last-child",  "link",
                                       "visited"};
static_assert(std::size(kPseudoText) == kCSSPseudoEnd);
static_assert(SortedNoCase(kPseudoText, 1, kCSSPseudoEnd - 1));

// Bisection over rows [low, high] of a case-blind sorted name list; 0 when absent.
long Bisect(const char* const* names, long low, long high, const char* name) {
    // If the name is present, it lies within [low, high]. For "hover" among pseudo rows 1 to 12,
    // middle goes 6 (first-line), 9 (lang), 7 (focus), then 8, which matches. Callers start at row
    // 1, so a returned 0 cannot be a real row.
    while (low <= high) {
        const long middle = low + (high - low) / 2;
        const int order = CompareNoCase(name, names[middle]);
        if (order == 0) return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return 0;
}

// Stops at the first 0 or after n slots, so a value of 0 is never reported as present.
bool InList(const int8_t* list, int n, int value) {
    for (int i = 0; i < n && list[i] > 0; ++i)
        if (list[i] == value) return true;
    return false;
}

bool InList(const int16_t* list, int n, int value) {
    for (int i = 0; i < n && list[i] > 0; ++i)
        if (list[i] == value) return true;
    return false;
}

// Guards every direct index into the tables by a caller's ID; row 0 is refused too.
bool InRange(CSSPropertyID property) { return property >= 1 && property < kCSSPropertyEnd; }

}  // namespace

const CSSPropertyRow* const CSS2Properties::sProperty = kPropertyRows;
const long CSS2Properties::sPropertyCount = kCSSPropertyEnd;
const char* const* const CSS2Properties::sValue = kKeywordText;
const long CSS2Properties::sValueCount = kCSSValueTableEnd;
const char* const* const CSS2Properties::sPseudo = kPseudoText;
const long CSS2Properties::sPseudoCount = kCSSPseudoEnd;

CSSPropertyID CSS2Properties::GetPropertyID(const char* name) {
    if (!name || !*name) return kCSSPropertyUnknown;
    // The vendor prefix reaches the border-*-colors rows (and any other property spelled so);
    // "-moz" followed by anything but "-" is looked up whole and finds nothing.
    if (std::strncmp(name, "-moz-", 5) == 0) name += 5;
    return CSSPropertyID(Bisect(kPropertyName, 1, kCSSPropertyEnd - 1, name));
}

CSSValueID CSS2Properties::GetValueID(const char* name) {
    if (!name || !*name) return kCSSValueBlank;
    // The upper bound leaves out the final row, because bisection over an unsorted entry could
    // steer the search wrongly.
    if (const long row = Bisect(kKeywordText, 1, kCSSValueTableEnd - 2, name)) return CSSValueID(row);
    // The one row outside the sorted run.
    return CompareNoCase(name, kKeywordText[kCSSValueTolmJustify]) == 0 ? kCSSValueTolmJustify : kCSSValueBlank;
}

CSSPseudoID CSS2Properties::GetPseudoID(const char* name) {
    if (!name || !*name) return kCSSPseudoNone;
    return CSSPseudoID(Bisect(kPseudoText, 1, kCSSPseudoEnd - 1, name));
}

const char* CSS2Properties::GetValueName(CSSValueID value) { return CSSKeywordText(value); }

// The text has static storage, so callers may keep the pointer and must not free it.
const char* CSS2Properties::GetPropertyName(CSSPropertyID property) {
    return InRange(property) ? kPropertyName[property] : nullptr;
}

// Consults the row's own flag alone; unlike the kind and keyword checks, it does not look at
// shorthand parts.
bool CSS2Properties::IsValidPropertyCommaList(CSSPropertyID property) {
    return InRange(property) && kPropertyRows[property].commaList;
}

bool CSS2Properties::IsValidPropertyType(CSSPropertyID property, CSSTypeID kind) {
    if (!InRange(property)) return false;
    const CSSPropertyRow& row = kPropertyRows[property];
    if (InList(row.kinds, 8, kind)) return true;
    // Part IDs need no range check, since Parts accepted only names found in the table. A part
    // that is itself a shorthand contributes its own kinds, not those of its parts.
    for (int i = 0; i < 8 && row.parts[i] > 0; ++i)
        if (InList(kPropertyRows[row.parts[i]].kinds, 8, kind)) return true;
    return false;
}

bool CSS2Properties::IsValidPropertyValue(CSSPropertyID property, CSSValueID value) {
    if (!InRange(property)) return false;
    const CSSPropertyRow& row = kPropertyRows[property];
    if (InList(row.keywords, 24, value)) return true;
    for (int i = 0; i < 8 && row.parts[i] > 0; ++i)
        if (InList(kPropertyRows[row.parts[i]].keywords, 24, value)) return true;
    // These two IDs lie past the end of the keyword table, so no row's list can name them and they
    // are tested here. An out-of-range property has already been refused.
    return value == kCSSValueCurrentColor || value == kCSSValueRequestCurrentColor;
}

bool CSS2Properties::IsInherited(CSSPropertyID property) {
    return InRange(property) && kPropertyRows[property].inherited;
}

// The 0 for an out-of-range ID looks the same as a row whose class is 0.
int16_t CSS2Properties::GetChangeClass(CSSPropertyID property) {
    return InRange(property) ? kPropertyRows[property].changeClass : 0;
}

// The arrays are static, so the returned span stays valid after the call. These lists are separate
// from the rows' parts, which serve the validity checks: a new shorthand needs a case here too, or
// it yields an empty span.
std::span<const CSSPropertyID> CSS2Properties::GetLonghands(CSSPropertyID shorthand) {
    static constexpr CSSPropertyID kBackground[] = {kCSSPropertyBackgroundColor, kCSSPropertyBackgroundImage,
                                                    kCSSPropertyBackgroundRepeat, kCSSPropertyBackgroundAttachment,
                                                    kCSSPropertyBackgroundPosition};
    // Groups of four by side: index 6 is group 1 (styles), side 2 (bottom), giving the bottom
    // border's style.
    static constexpr CSSPropertyID kBorder[] = {
        kCSSPropertyBorderTopColor,    kCSSPropertyBorderRightColor,  kCSSPropertyBorderBottomColor,
        kCSSPropertyBorderLeftColor,   kCSSPropertyBorderTopStyle,    kCSSPropertyBorderRightStyle,
        kCSSPropertyBorderBottomStyle, kCSSPropertyBorderLeftStyle,   kCSSPropertyBorderTopWidth,
        kCSSPropertyBorderRightWidth,  kCSSPropertyBorderBottomWidth, kCSSPropertyBorderLeftWidth};
    static constexpr CSSPropertyID kBorderTop[] = {kCSSPropertyBorderTopWidth, kCSSPropertyBorderTopColor,
                                                   kCSSPropertyBorderTopStyle};
    static constexpr CSSPropertyID kBorderRight[] = {kCSSPropertyBorderRightWidth, kCSSPropertyBorderRightColor,
                                                     kCSSPropertyBorderRightStyle};
    static constexpr CSSPropertyID kBorderBottom[] = {kCSSPropertyBorderBottomWidth, kCSSPropertyBorderBottomColor,
                                                      kCSSPropertyBorderBottomStyle};
    static constexpr CSSPropertyID kBorderLeft[] = {kCSSPropertyBorderLeftWidth, kCSSPropertyBorderLeftColor,
                                                    kCSSPropertyBorderLeftStyle};
    static constexpr CSSPropertyID kBorderColor[] = {kCSSPropertyBorderTopColor, kCSSPropertyBorderRightColor,
                                                     kCSSPropertyBorderBottomColor, kCSSPropertyBorderLeftColor};
    static constexpr CSSPropertyID kBorderStyle[] = {kCSSPropertyBorderTopStyle, kCSSPropertyBorderRightStyle,
                                                     kCSSPropertyBorderBottomStyle, kCSSPropertyBorderLeftStyle};
    static constexpr CSSPropertyID kBorderWidth[] = {kCSSPropertyBorderTopWidth, kCSSPropertyBorderRightWidth,
                                                     kCSSPropertyBorderBottomWidth, kCSSPropertyBorderLeftWidth};
    // Line height is included although its name lacks the font prefix.
    static constexpr CSSPropertyID kFont[] = {kCSSPropertyFontFamily,  kCSSPropertyFontSize,   kCSSPropertyFontStretch,
                                              kCSSPropertyFontVariant, kCSSPropertyFontWeight, kCSSPropertyLineHeight,
                                              kCSSPropertyFontStyle};
    static constexpr CSSPropertyID kListStyle[] = {kCSSPropertyListStyleType, kCSSPropertyListStyleImage,
                                                   kCSSPropertyListStylePosition};
    static constexpr CSSPropertyID kMargin[] = {kCSSPropertyMarginTop, kCSSPropertyMarginRight,
                                                kCSSPropertyMarginBottom, kCSSPropertyMarginLeft};
    static constexpr CSSPropertyID kOutline[] = {kCSSPropertyOutlineWidth, kCSSPropertyOutlineColor,
                                                 kCSSPropertyOutlineStyle};
    static constexpr CSSPropertyID kPadding[] = {kCSSPropertyPaddingTop, kCSSPropertyPaddingRight,
                                                 kCSSPropertyPaddingBottom, kCSSPropertyPaddingLeft};
    switch (shorthand) {
        case kCSSPropertyBackground: return kBackground;
        case kCSSPropertyBorder: return kBorder;
        case kCSSPropertyBorderTop: return kBorderTop;
        case kCSSPropertyBorderRight: return kBorderRight;
        case kCSSPropertyBorderBottom: return kBorderBottom;
        case kCSSPropertyBorderLeft: return kBorderLeft;
        case kCSSPropertyBorderColor: return kBorderColor;
        case kCSSPropertyBorderStyle: return kBorderStyle;
        case kCSSPropertyBorderWidth: return kBorderWidth;
        case kCSSPropertyFont: return kFont;
        case kCSSPropertyListStyle: return kListStyle;
        case kCSSPropertyMargin: return kMargin;
        case kCSSPropertyOutline: return kOutline;
        case kCSSPropertyPadding: return kPadding;
        // Longhands, unknown IDs and out-of-range values all end here, so no separate range check
        // is needed.
        default: return {};
    }
}
