// The static tables of the markup vocabulary, made from the .def files beside this one.

#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/ParserChars.h"

#include <iterator>

namespace {

// Expands to bare ids without a trailing comma, so it can stand among the variadic arguments of
// TOLM_TAG next to other ids.
#define TOLM_COMMON                                                                                         \
    kAttrId, kAttrClass, kAttrStyle, kAttrTitle, kAttrLang, kAttrDir, kAttrOncontextmenu, kAttrOnclick,     \
        kAttrOndblclick, kAttrOnkeydown, kAttrOnkeypress, kAttrOnkeyup, kAttrOnmousedown, kAttrOnmousemove, \
        kAttrOnmouseout, kAttrOnmouseover, kAttrOnmouseup, kAttrOnreset, kAttrOnscroll, kAttrXmlns
#define TOLM_CORE kAttrId, kAttrClass, kAttrStyle, kAttrTitle

// This first pass over the table makes one attribute array for each element; the pass that builds
// the rows points to them by the same ident. The optional comma keeps the -1 a separate item:
// without it the last id would have 1 subtracted, and with it a row without attributes becomes
// just {-1}.
#define TOLM_TAG(ident, name, dom, end, versions, deprecated, categories, children, ...) \
    constexpr int16_t kAttributesOf##ident[] = {__VA_ARGS__ __VA_OPT__(, ) - 1};
#include "document/tree/parser/HTMLTags.def"
#undef TOLM_TAG

// Two steps are needed so that __LINE__ is expanded to its number before it is pasted.
#define TOLM_CAT2(a, b) a##b
#define TOLM_CAT(a, b) TOLM_CAT2(a, b)

// Allowed values, one zero-terminated array per enumerated attribute and per element rule.
#define TOLM_ALLOWED(attribute, ...) constexpr int16_t kAllowed##attribute[] = {__VA_ARGS__, 0};
// The array is named after the line of its rule. The pass that fills kRules reads the same lines
// and so finds the same names, which means two rules may not share a line.
#define TOLM_RULE(attribute, tag, kind, separator, ...) \
    constexpr int16_t TOLM_CAT(kRuleValues, __LINE__)[] = {__VA_ARGS__ __VA_OPT__(, ) 0};
#include "document/tree/parser/HTMLAttributeRules.def"
#undef TOLM_ALLOWED
#undef TOLM_RULE

struct AllowedEntry {
    int16_t attribute;
    const int16_t* values;
};

constexpr AllowedEntry kAllowedEntries[] = {
#define TOLM_ALLOWED(attribute, ...) {kAttr##attribute, kAllowed##attribute},
#define TOLM_RULE(...)
#include "document/tree/parser/HTMLAttributeRules.def"
#undef TOLM_ALLOWED
#undef TOLM_RULE
};

// The order of the rule lines is kept, so an attribute's default record has to come first and its
// others directly after it. Only enumerated rules keep their value array; the rest get null. The
// closing record has attribute 0, which matches no real attribute and so ends the scan in
// GetAttributeValueID even for the last group.
constexpr HTMLAttributeRule kRules[] = {
#define TOLM_ALLOWED(...)
#define TOLM_RULE(attribute, tag, kind, separator, ...) \
    {kAttr##attribute, int16_t(tag), kind, separator,   \
     kind == kAttrKindEnumerated ? TOLM_CAT(kRuleValues, __LINE__) : nullptr},
#include "document/tree/parser/HTMLAttributeRules.def"
#undef TOLM_ALLOWED
#undef TOLM_RULE
    {0, -1, 0, 0, nullptr},
};

constexpr const int16_t* AllowedValuesOf(int16_t attribute) {
    for (const AllowedEntry& e : kAllowedEntries) {
        if (e.attribute == attribute) return e.values;
    }
    return nullptr;
}

// Answers the first record of the group, from which readers walk on. The loop variable has to be a
// reference, since the address returned must be that of the array element and not of a copy.
constexpr const HTMLAttributeRule* RulesOf(int16_t attribute) {
    for (const HTMLAttributeRule& r : kRules) {
        if (r.attribute == attribute) return &r;
    }
    return nullptr;
}

constexpr const char* PresetDisplayName(int16_t attribute) {
    switch (attribute) {
        case kAttrDomactivate: return "DOMActivate";
        case kAttrDomfocusin: return "DOMFocusIn";
        case kAttrDomfocusout: return "DOMFocusOut";
        case kAttrOnmousewheel: return "DOMMouseScroll";
        default: return nullptr;
    }
}

constexpr HTMLElementRow kElementTableRows[] = {
    {" ", 0, 0, 0, 0, 0, 0, nullptr},
#define TOLM_TAG(ident, name, dom, end, versions, deprecated, categories, children, ...) \
    {name, dom, end, int16_t(versions), int16_t(deprecated), categories, children, kAttributesOf##ident},
#include "document/tree/parser/HTMLTags.def"
#undef TOLM_TAG
};

// The value list and the rules are looked up during compilation, so reading a row at run time
// needs no further search.
constexpr HTMLAttributeRow kAttributeTableRows[] = {
    {" ", nullptr, 0, 0, nullptr, nullptr},
#define TOLM_ATTR(ident, name, kind, separator) \
    {name, PresetDisplayName(kAttr##ident), kind, separator, AllowedValuesOf(kAttr##ident), RulesOf(kAttr##ident)},
#include "document/tree/parser/HTMLAttributes.def"
#undef TOLM_ATTR
};

constexpr const char* kValueTableRows[] = {
    "",
#define TOLM_VALUE(ident, name) name,
#include "document/tree/parser/HTMLAttributeValues.def"
#undef TOLM_VALUE
};

// Begins with rows 1 and 2, since the placeholder takes no part in lookups. Equal neighbours fail
// as well, so a duplicate name stops the build instead of leaving one of its ids out of reach.
template <typename Row, size_t N, typename Name>
constexpr bool RowsSorted(const Row (&rows)[N], Name name) {
    for (size_t i = 2; i < N; ++i) {
        if (CompareBytes(name(rows[i - 1]), name(rows[i])) >= 0) return false;
    }
    return true;
}

static_assert(RowsSorted(kElementTableRows, [](const HTMLElementRow& r) { return r.name; }),
              "the element table must stay sorted: lookups binary-search it");
static_assert(RowsSorted(kAttributeTableRows, [](const HTMLAttributeRow& r) { return r.name; }),
              "the attribute table must stay sorted");
static_assert(RowsSorted(kValueTableRows, [](const char* r) { return r; }),
              "the attribute-value table must stay sorted");
// Row 0 and the 111 elements make 112, the same as the enum's end, so any id that passes the range
// checks has a row.
static_assert(std::size(kElementTableRows) == kTagStaticEnd);
static_assert(std::size(kAttributeTableRows) == kAttrStaticEnd);
static_assert(std::size(kValueTableRows) == kValueStaticEnd);

// Every kind-5 attribute has rules and every rule belongs to a kind-5 attribute.
constexpr bool RulesMatchKinds() {
    for (size_t i = 1; i < std::size(kAttributeTableRows); ++i) {
        const bool byElement = kAttributeTableRows[i].kind == kAttrKindByElement;
        if (byElement != (kAttributeTableRows[i].rules != nullptr)) return false;
        // The same pairing is required of enumerated attributes and their value lists, so a
        // missing or stray list stops the build.
        if ((kAttributeTableRows[i].kind == kAttrKindEnumerated) != (kAttributeTableRows[i].allowed != nullptr))
            return false;
    }
    return true;
}
static_assert(RulesMatchKinds());

}  // namespace

// These are set from constant expressions, so the tables are ready before any code runs, even for
// lookups made while other static objects are being constructed.
const HTMLElementRow* const ElementList::sHTMLElement = kElementTableRows;
const long ElementList::sHTMLElementCount = long(std::size(kElementTableRows));
const HTMLAttributeRow* const ElementList::sHTMLAttribute = kAttributeTableRows;
const long ElementList::sHTMLAttributeCount = long(std::size(kAttributeTableRows));
const char* const* const ElementList::sHTMLAttributeValue = kValueTableRows;
const long ElementList::sHTMLAttributeValueCount = long(std::size(kValueTableRows));
