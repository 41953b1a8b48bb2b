/*
 * Gathers the declarations that apply to one node, keeps them sorted by cascade weight and writes
 * them into the node's style from the lightest to the heaviest, so that a heavier one overwrites a
 * lighter one. Sheets and the style attribute are added first; Finished then writes to the node
 * and its pseudo-elements, or ApplyRules writes everything into one given style. Each declaration
 * is carried out through a table that pairs a property with a function for its declared value and
 * one for inherit. The entries point at declarations inside the sheets, so the sheets must live
 * until the rules have been applied.
 */
#include "document/style/StyleSheetNodeRules.h"

#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2Parser.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/CascadeDocument.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/TreeServices.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

StyleSheetNodeRules::StyleSheetNodeRules(Node* node, short media) : mNode(node), mMedia(media) {}

StyleSheetNodeRules::~StyleSheetNodeRules() = default;

// Adds the specificity to a base for origin and importance. A normal author rule of specificity 5
// weighs 0x30005, an important one 0x200005, and an important user rule of the same specificity
// 0x300005. Normal bases lie 0x10000 apart, so a specificity must stay below that to remain in its
// band. Style attributes share the author's bases and stand out by their specificity alone.
long StyleSheetNodeRules::Weight(long specificity, StyleSheetType origin, bool important) {
    static constexpr long kNormal[] = {0x10000, 0x20000, 0x30000, 0x30000};
    static constexpr long kImportant[] = {0x100000, 0x300000, 0x200000, 0x200000};
    // Clamped because the origin indexes both tables, which have four entries.
    const int row = std::clamp(int(origin), 0, 3);
    return specificity + (important ? kImportant[row] : kNormal[row]);
}

void StyleSheetNodeRules::AddStyleSheet(StyleSheet* sheet, StyleSheetType origin) {
    if (!sheet) return;
    if (origin == kStyleSheetAttribute) {
        // A style attribute has no selector to match, so its first ruleset is taken directly. The
        // checks for a disabled or unfilled sheet, which FindNextMatchingRuleset makes for other
        // sheets, are therefore made here.
        if (sheet->IsDisabled() || !sheet->GetParser()) return;
        if (CSS2Ruleset* ruleset = sheet->GetParser()->GetFirstRuleset())
            AddDeclaration(ruleset, kAttributeSpecificity, 0, origin);
        return;
    }
    long specificity = 0;
    short pseudoFlags = 0;
    // The cursor starts null and must be carried from call to call together with the ruleset. A
    // group that matches the node through two chains is added twice, each time with that chain's
    // specificity, and the heavier copy is applied later.
    CSS2SelectorScope* cursor = nullptr;
    for (CSS2Ruleset* r = nullptr;
         (r = sheet->FindNextMatchingRuleset(r, mNode, origin, specificity, pseudoFlags, mMedia, &cursor));)
        AddDeclaration(r, specificity, pseudoFlags, origin);
}

void StyleSheetNodeRules::AddDeclaration(CSS2Ruleset* ruleset, long specificity, short pseudoFlags,
                                         StyleSheetType origin) {
    // Declarations are entered one by one because importance belongs to the declaration: a single
    // ruleset can put entries in both the normal and the important bands. A null ruleset adds
    // nothing.
    for (CSS2Declaration* d = ruleset ? ruleset->GetFirstDeclaration() : nullptr; d; d = d->mNext)
        AddDeclaration(d, specificity, pseudoFlags, origin);
}

void StyleSheetNodeRules::AddDeclaration(CSS2Declaration* declaration, long specificity, short pseudoFlags,
                                         StyleSheetType origin) {
    if (!declaration) return;
    const Entry entry{declaration, Weight(specificity, origin, declaration->IsImportant()), origin, pseudoFlags};
    // After every entry of lower or equal weight: equal weights keep their order of arrival.
    auto at = std::upper_bound(mEntries.begin(), mEntries.end(), entry.weight,
                               [](long weight, const Entry& e) { return weight < e.weight; });
    // Since entries are applied from front to back, the later arrival of two equal weights wins.
    // Sheets must therefore be added in cascade order.
    mEntries.insert(at, entry);
}

// Parses the node's style attribute into a sheet of its own and adds it. The new sheet is handed
// to the caller and must outlive the use of the entries, which point into it. Null means that
// there was no attribute value and nothing was added.
StyleSheet* StyleSheetNodeRules::AddNodeStyleAttribute(long startLine, long startColumn, bool report) {
    NodeAttr* attribute = mNode ? mNode->GetAttribute(int16_t(kAttrStyle)) : nullptr;
    const UniChar* value = attribute ? attribute->GetSourceValue() : nullptr;
    if (!value) return nullptr;
    CascadeDocument* document = GetCascadeDocument(mNode);
    auto* sheet = new StyleSheet(value, UnicodeText::UniCharStringLength(value), document, kCSSMediaAll,
                                 document ? document->GetURL() : nullptr, true, startLine, startColumn, report);
    AddStyleSheet(sheet, kStyleSheetAttribute);
    return sheet;
}

// Writes the collected entries into the styles of the node and its pseudo-elements. All sheets
// have to be added before this, because the order of the entries decides which value remains.
void StyleSheetNodeRules::Finished() {
    if (!mNode) return;
    Node* parentNode = mNode->GetRealParent();
    LayoutProperties* parent = parentNode ? parentNode->GetLayoutProperties() : nullptr;
    LayoutProperties* own = mNode->GetLayoutProperties();
    // A generated ::before or ::after box takes its rules into its own style.
    const bool isAfterBox = mNode->HasFlag(Node::kFlagAfterContentBox) && !mNode->HasFlag(Node::kFlagOutsideListMarker);
    // An outside list marker that carries one of these flags is not treated as a generated box
    // here.
    const bool isBeforeBox =
        mNode->HasFlag(Node::kFlagBeforeContentBox) && !mNode->HasFlag(Node::kFlagOutsideListMarker);
    bool firstLine = false;
    bool firstLetter = false;
    for (const Entry& e : mEntries) {
        // No flags means that the rule is for the element itself. Otherwise the bits are tested
        // one after the other, so an entry with several bits reaches several styles.
        const short f = e.pseudoFlags;
        if (!f) {
            // Without a parent style the node's own stands in, and ApplyRules then copies nothing
            // for inherit, as source and target are the same.
            ApplyRules(e.declaration, own, parent ? parent : own, e.origin);
            continue;
        }
        // Passes over a null target, so a pseudo-element for which no style could be had is left
        // out without stopping the other entries.
        auto apply = [&](LayoutProperties* target) {
            if (target) ApplyRules(e.declaration, target, parent ? parent : target, e.origin);
        };
        if (f & kAfter) apply(isAfterBox ? own : mNode->CreatePseudoElementProperties(kCSSPseudoAfter));
        if (f & kBefore) apply(isBeforeBox ? own : mNode->CreatePseudoElementProperties(kCSSPseudoBefore));
        if (f & kFirstLine) {
            apply(mNode->CreatePseudoElementProperties(kCSSPseudoFirstLine));
            // Remembered so that the merge below runs only when rules for both pseudo-elements
            // were met.
            firstLine = true;
        }
        if (f & kFirstLetter) {
            apply(mNode->CreatePseudoElementProperties(kCSSPseudoFirstLetter));
            firstLetter = true;
        }
    }
    // The first letter lies on the first line: its style is the first line's overlaid by its own.
    if (firstLine && firstLetter && parentNode) {
        LayoutProperties* line = mNode->GetPseudoElementProperties(kCSSPseudoFirstLine);
        LayoutProperties* letter = mNode->GetPseudoElementProperties(kCSSPseudoFirstLetter);
        if (line && letter) {
            // Merged in a temporary style because adding the line's values straight to the letter
            // would put them over the letter's own. If the line is red and bold and the letter
            // blue, the result is blue and bold; the letter's style is then emptied and refilled
            // with it.
            LayoutProperties merged(parentNode);
            line->AddTo(&merged);
            letter->AddTo(&merged);
            letter->Reset();
            merged.AddTo(letter);
        }
    }
}

// Puts all entries into one style, those with pseudo-element flags included. As the style is also
// passed as its own parent, an inherit declaration copies nothing and can only unset the font size
// or line height.
void StyleSheetNodeRules::ApplyRules(LayoutProperties* style) {
    for (const Entry& e : mEntries) ApplyRules(e.declaration, style, style, e.origin);
}

// ---- One declaration ----

namespace {

// A length inherits as the parent computed it: ems and exes of the parent's font become
// pixels here, or the child would take them again at its own font size.
class Computed {
public:
    // The source style is dereferenced here, so it must not be null; its node may be, and lengths
    // then pass through unchanged.
    explicit Computed(const LayoutProperties* from) : mNode(from->GetNode()) {}
    const CSS2Unit* operator()(const CSS2Unit* value) {
        if (!value || !mNode || (value->unit != kCSSUnitEm && value->unit != kCSSUnitEx)) return value;
        // With a parent font size of 20 pixels, 1.5em becomes 30 pixels. An ex is also multiplied
        // by the font's x-height ratio: at a ratio of 0.5, 2ex becomes 20 pixels.
        float pixels = value->value * mNode->GetFontSize();
        if (value->unit == kCSSUnitEx) pixels *= GetTreeServices().XHeightRatio(mNode);
        // The result points into this object, in one of two slots used in turn. It stays good for
        // one more conversion and is overwritten by the one after that, so a setter may take two
        // converted lengths at once but not three.
        mValues[mUsed % 2] = CSS2Unit{pixels, kCSSUnitPixels};
        return &mValues[mUsed++ % 2];
    }

private:
    Node* mNode;
    CSS2Unit mValues[2];
    int mUsed = 0;
};

// Reads the first value of the declaration; functions that walk a list call Get with an index.
bool Keyword(const CSS2Declaration* d, CSSValueID& out) { return d->Get(out, 0); }

// A length or percentage, or the keyword that stands for null (auto, none, normal). True when
// the value was read; unit is null for the keyword.
bool UnitOr(const CSS2Declaration* d, CSSValueID nullKeyword, CSS2Unit& value, const CSS2Unit*& unit) {
    // On success the unit points at the caller's value, so that variable must outlive the use of
    // the pointer.
    if (d->Get(value, 0)) {
        unit = &value;
        return true;
    }
    // A keyword other than the named one gives false, and the callers then leave the style as it
    // was.
    CSSValueID k;
    if (Keyword(d, k) && k == nullKeyword) {
        unit = nullptr;
        return true;
    }
    return false;
}

// A list of counter names with their values (defaultValue where a name has none), up to the
// first value that is neither.
CounterList ReadCounters(const CSS2Declaration* d, int32_t defaultValue) {
    CounterList list;
    for (short i = 0; i < d->GetValueCount(); ++i) {
        const UniChar* name = nullptr;
        // Stops at the first value that cannot be read as a name. If that is the first value of
        // all, the list stays empty, which ApplyCounters passes on as null.
        if (!d->Get(&name, i) || !name) break;
        CounterData counter{MakeCSSText(name, UnicodeText::UniCharStringLength(name)), defaultValue};
        long value = 0;
        // A number right after a name belongs to it and is stepped over: with a default of 1, "a 3
        // b" gives a = 3 and b = 1. After the last name the index lies past the values, so this
        // relies on Get to refuse it.
        if (d->Get(value, short(i + 1))) {
            counter.value = int32_t(value);
            ++i;
        }
        list.push_back(std::move(counter));
    }
    return list;
}

using LP = LayoutProperties;

// What a declaration is read with: the style it goes into, the parent's style, and which of
// the page's own colours, fonts and font sizes the user lets through (the built-in sheet's
// always).
struct Declared {
    const CSS2Declaration* d;
    LayoutProperties* target;
    LayoutProperties* parent;
    // Set for declarations of the user-agent origin. The three switches after it are then on
    // whatever the settings say.
    bool builtIn;
    bool colors;
    bool fonts;
    bool fontSizes;
};

// How each form of value goes into a style. The setters are LayoutProperties' own.

// One keyword, stored as it stands.
template <auto Set>
void ApplyKeyword(const Declared& a) {
    // A value that is not a keyword leaves in place whatever a lighter declaration has set; most
    // of the functions below treat unreadable values the same way.
    CSSValueID k;
    if (Keyword(a.d, k)) (a.target->*Set)(int16_t(k));
}
// A keyword that is a switch, on for the one named.
template <auto Set, CSSValueID On>
void ApplySwitch(const Declared& a) {
    // Any other keyword turns the switch off and does not leave it alone: background-attachment:
    // fixed sets background scrolling to false.
    CSSValueID k;
    if (Keyword(a.d, k)) (a.target->*Set)(k == On);
}
// A length with a keyword for null.
template <auto Set, CSSValueID Null>
void ApplyUnitOr(const Declared& a) {
    // The setter receives null for the keyword and a pointer for a length, which keeps auto apart
    // from 0. The pointer leads to a local variable and is good during the call only.
    CSS2Unit value;
    const CSS2Unit* unit = nullptr;
    if (UnitOr(a.d, Null, value, unit)) (a.target->*Set)(unit);
}
// A plain length.
template <auto Set>
void ApplyUnit(const Declared& a) {
    CSS2Unit value;
    if (a.d->Get(value, 0)) (a.target->*Set)(&value);
}
// Two lengths; a missing second is the first.
template <auto Set>
void ApplyUnitPair(const Declared& a) {
    CSS2Unit first, second;
    if (!a.d->Get(first, 0)) return;
    // A single value serves for both directions: border-spacing: 2px sets 2 pixels horizontally
    // and vertically.
    if (!a.d->Get(second, 1)) second = first;
    (a.target->*Set)(&first, &second);
}
// A value of the setter's own kind (a length with keywords, a rectangle).
template <auto Set, class Value>
void ApplyValue(const Declared& a) {
    Value value;
    if (a.d->Get(value, 0)) (a.target->*Set)(&value);
}
// An image's URL, or none.
template <auto Set>
void ApplyImage(const Declared& a) {
    // Stays null when the value is none, so the setter is called with null and an image from a
    // lighter rule is replaced. Other keywords change nothing.
    const char* url = nullptr;
    CSSValueID k;
    if (a.d->Get(&url, 0) || (Keyword(a.d, k) && k == kCSSValueNone)) (a.target->*Set)(url);
}
// Colours, honoured for the page only with its colours on.
template <auto Set>
void ApplyColor(const Declared& a) {
    // With the page's colours off the declaration is dropped whole, and a colour set by the
    // built-in sheet stays.
    CSS2Color color;
    if (a.colors && a.d->Get(color, 0)) (a.target->*Set)(&color);
}
template <auto Set>
void ApplyColors(const Declared& a) {
    // Unlike the counters below, a list in which no colour could be read is still handed over, as
    // an empty list and not as null. Values that are not colours are skipped.
    if (!a.colors) return;
    ColorList list;
    CSS2Color color;
    for (short i = 0; i < a.d->GetValueCount(); ++i)
        if (a.d->Get(color, i)) list.push_back(color);
    (a.target->*Set)(&list);
}
template <auto Set, int32_t Default>
void ApplyCounters(const Declared& a) {
    // An empty list goes in as null, which clears what lighter rules had set. The default comes
    // from the table: 1 for counter-increment and 0 for counter-reset.
    const CounterList list = ReadCounters(a.d, Default);
    (a.target->*Set)(list.empty() ? nullptr : &list);
}

void ApplyBackgroundRepeat(const Declared& a) {
    CSSValueID k;
    // The two arguments are the horizontal and the vertical direction: repeat gives true and true,
    // repeat-x true and false, and a keyword such as no-repeat false and false.
    if (Keyword(a.d, k))
        a.target->SetBackgroundRepeat(k == kCSSValueRepeat || k == kCSSValueRepeatX,
                                      k == kCSSValueRepeat || k == kCSSValueRepeatY);
}

// The built-in sheet's bottom margins are not the page author's.
void ApplyMarginBottom(const Declared& a) {
    CSS2Unit value;
    const CSS2Unit* unit = nullptr;
    if (UnitOr(a.d, kCSSValueAuto, value, unit)) a.target->SetMarginBottom(unit, !a.builtIn);
}

void ApplyZIndex(const Declared& a) {
    long z = 0;
    CSSValueID k;
    // The number is tried first and auto is the null case, which keeps auto apart from a z-index
    // of 0.
    if (a.d->Get(z, 0)) {
        const int32_t z32 = int32_t(z);  // already saturated to 32 bits by the reader
        a.target->SetZIndex(&z32);
    } else if (Keyword(a.d, k) && k == kCSSValueAuto) {
        a.target->SetZIndex(nullptr);
    }
}

// The outline keeps its colour with the page's colours off: the user's text colour then.
void ApplyOutlineColor(const Declared& a) {
    CSS2Color color;
    // The declared colour must be readable even if it is about to be replaced; otherwise the
    // outline's colour is left alone.
    if (!a.d->Get(color, 0)) return;
    if (!a.colors) {
        const RGBColor& text = Preferences::sHTMLTextCol;
        // The 0 stands in the member where ApplyTextShadow puts kCSSValueCurrentColor, so the
        // colour is given by its three components and not by a keyword.
        color = CSS2Color{0, text.red, text.green, text.blue};
    }
    a.target->SetOutlineColor(&color);
}

// Builds one family list from the names, in their order, and the first generic keyword. From
// "Geneva", serif, monospace come the name Geneva and the generic serif; monospace is ignored.
void ApplyFontFamily(const Declared& a) {
    if (!a.fonts) return;
    FontFamilyList family;
    bool any = false;
    for (short i = 0; i < a.d->GetValueCount(); ++i) {
        const UniChar* name = nullptr;
        CSSValueID generic;
        if (a.d->Get(&name, i) && name) {
            family.names.push_back(MakeCSSText(name, UnicodeText::UniCharStringLength(name)));
            any = true;
        } else if (a.d->Get(generic, i)) {
            // Blank means that no generic has been taken yet, so later ones do not replace the
            // first.
            if (family.generic == kCSSValueBlank) family.generic = generic;
            any = true;
        }
    }
    // If neither a name nor a keyword could be read, the setter gets null and not an empty list.
    a.target->SetFontFamily(any ? &family : nullptr);
}

void ApplyFontSize(const Declared& a) {
    CSS2Length size;
    // With the page's font sizes off the declaration is skipped, so a size from the built-in sheet
    // remains.
    if (a.fontSizes && a.d->Get(size, 0)) a.target->SetFontSize(&size);
}

void ApplyLineHeight(const Declared& a) {
    CSS2Unit value;
    CSSValueID k;
    // With font sizes allowed, a length or number is stored as it was read and other keywords than
    // normal are dropped here. Normal itself falls through to the code below, which serves both
    // settings.
    if (a.fontSizes) {
        if (a.d->Get(value, 0)) {
            a.target->SetLineHeight(&value);
            return;
        }
        if (!Keyword(a.d, k) || k != kCSSValueNormal) return;
    }
    if (Keyword(a.d, k) && k == kCSSValueNormal) {
        // Normal is stored as a factor of 1.12 under a unit of its own, so it can still be told
        // from a line height that the page gave as a number.
        const CSS2Unit normal{1.12f, kCSSUnitNormal};
        a.target->SetLineHeight(&normal);
    } else if (Node* node = a.parent ? a.parent->GetNode() : nullptr) {
        // The page's line height while its font sizes are off: the parent's, in pixels.
        const CSS2Unit pixels{node->GetLineHeight(), kCSSUnitPixels};
        a.target->SetLineHeight(&pixels);
    }
}

void ApplyTextDecoration(const Declared& a) {
    int16_t bits = 0;
    bool read = false;
    CSSValueID k;
    for (short i = 0; i < a.d->GetValueCount(); ++i) {
        // Values that are not keywords are skipped. Having read any keyword is noted apart from
        // the bits, because none yields no bits and must still clear an earlier decoration.
        if (!a.d->Get(k, i)) continue;
        read = true;
        if (k == kCSSValueBlink)
            bits |= kDecorationBlink;
        else if (k == kCSSValueUnderline)
            bits |= kDecorationUnderline;
        else if (k == kCSSValueLineThrough)
            bits |= kDecorationLineThrough;
        else if (k == kCSSValueOverline)
            bits |= kDecorationOverline;
    }
    // For underline overline both bits are set in one call; for none the call passes 0. Without a
    // readable keyword the style is not touched.
    if (read) a.target->SetTextDecoration(bits);
}

// Generated content.
void ApplyContent(const Declared& a) {
    ContentList list;
    // Values are copied into the list in their order, whatever their kind, and empty ones are left
    // out. With nothing left the content is set to null.
    for (short i = 0; i < a.d->GetValueCount(); ++i)
        if (const CSSValue* v = a.d->GetValue(i); v && v->kind != kCSSTypeNone) list.push_back(*v);
    a.target->SetContent(list.empty() ? nullptr : &list);
}

void ApplyQuotes(const Declared& a) {
    QuotesList quotes;
    CSSValueID k;
    if (Keyword(a.d, k) && k == kCSSValueNone) {
        // None is stored as a list of one pair of texts. An empty list would not do, because the
        // test at the end of the function treats it as unreadable and sets nothing.
        quotes = {MakeCSSText(""), MakeCSSText("")};
    } else {
        for (short i = 0; i < a.d->GetValueCount(); ++i) {
            const UniChar* text = nullptr;
            if (a.d->Get(&text, i) && text) quotes.push_back(MakeCSSText(text, UnicodeText::UniCharStringLength(text)));
        }
    }
    if (!quotes.empty()) a.target->SetQuotes(&quotes);
}

// Reads a comma-separated list by filling one shadow at a time. "2px 2px red, 1px 1px 3px" gives
// two: offsets of 2 and 2 with the default blur of 1 in red, then offsets of 1 and 1 with a blur
// of 3 in the current colour.
void ApplyTextShadow(const Declared& a) {
    TextShadowList shadows;
    bool cleared = false;
    TextShadow shadow{{0, kCSSUnitPixels}, {0, kCSSUnitPixels}, {1, kCSSUnitPixels}, {kCSSValueCurrentColor, 0, 0, 0}};
    int lengths = 0;
    // Closes the shadow being read and restores the defaults, so that a colour or blur does not
    // carry over to the next one. A part without a length, such as a colour alone, adds no shadow.
    auto finish = [&] {
        if (lengths) shadows.push_back(shadow);
        shadow =
            TextShadow{{0, kCSSUnitPixels}, {0, kCSSUnitPixels}, {1, kCSSUnitPixels}, {kCSSValueCurrentColor, 0, 0, 0}};
        lengths = 0;
    };
    CSS2Unit value;
    CSS2Color color;
    CSSValueID k;
    for (short i = 0; i < a.d->GetValueCount() && !cleared; ++i) {
        const CSSTypeID type = a.d->GetType(i);
        if (type == kCSSTypeComma) {
            finish();
        } else if (a.d->Get(value, i)) {
            // Lengths fill x, y and blur in the order they come; a colour may stand before,
            // between or after them, as it does not use a slot.
            CSS2Unit* slots[] = {&shadow.x, &shadow.y, &shadow.blur};
            // A fourth length in one shadow discards the whole declaration: the loop ends and null
            // is set, including for shadows already read.
            if (lengths >= 3)
                cleared = true;
            else
                *slots[lengths++] = value;
        } else if (a.d->Get(color, i)) {
            shadow.color = color;
        } else if (Keyword(a.d, k) && k == kCSSValueNone) {
            cleared = true;
        }
    }
    // The last shadow has no comma after it, so it has to be closed here.
    if (!cleared) finish();
    a.target->SetTextShadow(cleared || shadows.empty() ? nullptr : &shadows);
}

// How an inherit declaration copies the parent's value: as it stands, or a length in ems and
// exes as the parent's pixels.
template <auto Get, auto Set>
void CopySame(const LP* from, LP* to, Computed&) {
    (to->*Set)((from->*Get)());
}
// Used for lengths: a parent width of 2em at a font size of 16 pixels reaches the child as 32
// pixels, whatever the child's own font size is.
template <auto Get, auto Set>
void CopyPixels(const LP* from, LP* to, Computed& px) {
    (to->*Set)(px((from->*Get)()));
}
// Written out because one setter takes both coordinates, which the templates with one getter and
// one setter cannot express.
void CopyBackgroundPosition(const LP* from, LP* to, Computed&) {
    to->SetBackgroundPosition(from->GetBackgroundPositionX(), from->GetBackgroundPositionY());
}
void CopyBackgroundRepeat(const LP* from, LP* to, Computed&) {
    to->SetBackgroundRepeat(from->GetBackgroundRepeatX(), from->GetBackgroundRepeatY());
}
void CopyBorderSpacing(const LP* from, LP* to, Computed& px) {
    // Both converted lengths are in use during the same call, which is why Computed keeps two
    // slots.
    to->SetBorderSpacing(px(from->GetBorderSpacingH()), px(from->GetBorderSpacingV()));
}
void CopyMarginBottom(const LP* from, LP* to, Computed& px) {
    // The mark that tells an author's margin from a built-in one travels with the value, so an
    // inherited margin counts as what it was for the parent.
    to->SetMarginBottom(px(from->GetMarginBottom()), from->GetAuthorMarginBottom());
}
void CopyWhiteSpace(const LP* from, LP* to, Computed&) { to->SetWhiteSpace(from->GetWhiteSpace(true)); }

// One property: how its declared value goes into a style and how inherit copies the parent's.
// Properties without a row (aural and paged ones, shorthands) never reach a style; font-size
// and line-height have no copy, as inherit unsets them.
struct RuleRow {
    CSSPropertyID id;
    void (*apply)(const Declared&);
    // Null for font-size and line-height, which ApplyRules deals with before it looks at this
    // pointer.
    void (*copy)(const LP* from, LP* to, Computed& px);
};

// A property takes effect by having a row here. The order of the rows does not matter, as they are
// found by id through the index below, but an id should appear once: the index would keep the
// later of two rows.
constexpr RuleRow kRuleRows[] = {
    {kCSSPropertyBackgroundAttachment, ApplySwitch<&LP::SetBackgroundScrolling, kCSSValueScroll>,
     CopySame<&LP::GetBackgroundScrolling, &LP::SetBackgroundScrolling>},
    {kCSSPropertyBackgroundColor, ApplyColor<&LP::SetBackgroundColor>,
     CopySame<&LP::GetBackgroundColor, &LP::SetBackgroundColor>},
    {kCSSPropertyBackgroundImage, ApplyImage<&LP::SetBackgroundImage>,
     CopySame<&LP::GetBackgroundImage, &LP::SetBackgroundImage>},
    {kCSSPropertyBackgroundPosition, ApplyUnitPair<&LP::SetBackgroundPosition>, CopyBackgroundPosition},
    {kCSSPropertyBackgroundRepeat, ApplyBackgroundRepeat, CopyBackgroundRepeat},
    {kCSSPropertyBorderBottomColor, ApplyColor<&LP::SetBorderColorBottom>,
     CopySame<&LP::GetBorderColorBottom, &LP::SetBorderColorBottom>},
    {kCSSPropertyBorderBottomColors, ApplyColors<&LP::SetBorderColorsBottom>,
     CopySame<&LP::GetBorderColorsBottom, &LP::SetBorderColorsBottom>},
    {kCSSPropertyBorderBottomStyle, ApplyKeyword<&LP::SetBorderStyleBottom>,
     CopySame<&LP::GetBorderStyleBottom, &LP::SetBorderStyleBottom>},
    {kCSSPropertyBorderBottomWidth, ApplyUnit<&LP::SetBorderWidthBottom>,
     CopyPixels<&LP::GetBorderWidthBottom, &LP::SetBorderWidthBottom>},
    {kCSSPropertyBorderCollapse, ApplySwitch<&LP::SetBorderCollapse, kCSSValueCollapse>,
     CopySame<&LP::GetBorderCollapse, &LP::SetBorderCollapse>},
    {kCSSPropertyBorderLeftColor, ApplyColor<&LP::SetBorderColorLeft>,
     CopySame<&LP::GetBorderColorLeft, &LP::SetBorderColorLeft>},
    {kCSSPropertyBorderLeftColors, ApplyColors<&LP::SetBorderColorsLeft>,
     CopySame<&LP::GetBorderColorsLeft, &LP::SetBorderColorsLeft>},
    {kCSSPropertyBorderLeftStyle, ApplyKeyword<&LP::SetBorderStyleLeft>,
     CopySame<&LP::GetBorderStyleLeft, &LP::SetBorderStyleLeft>},
    {kCSSPropertyBorderLeftWidth, ApplyUnit<&LP::SetBorderWidthLeft>,
     CopyPixels<&LP::GetBorderWidthLeft, &LP::SetBorderWidthLeft>},
    {kCSSPropertyBorderRightColor, ApplyColor<&LP::SetBorderColorRight>,
     CopySame<&LP::GetBorderColorRight, &LP::SetBorderColorRight>},
    {kCSSPropertyBorderRightColors, ApplyColors<&LP::SetBorderColorsRight>,
     CopySame<&LP::GetBorderColorsRight, &LP::SetBorderColorsRight>},
    {kCSSPropertyBorderRightStyle, ApplyKeyword<&LP::SetBorderStyleRight>,
     CopySame<&LP::GetBorderStyleRight, &LP::SetBorderStyleRight>},
    {kCSSPropertyBorderRightWidth, ApplyUnit<&LP::SetBorderWidthRight>,
     CopyPixels<&LP::GetBorderWidthRight, &LP::SetBorderWidthRight>},
    {kCSSPropertyBorderSpacing, ApplyUnitPair<&LP::SetBorderSpacing>, CopyBorderSpacing},
    {kCSSPropertyBorderTopColor, ApplyColor<&LP::SetBorderColorTop>,
     CopySame<&LP::GetBorderColorTop, &LP::SetBorderColorTop>},
    {kCSSPropertyBorderTopColors, ApplyColors<&LP::SetBorderColorsTop>,
     CopySame<&LP::GetBorderColorsTop, &LP::SetBorderColorsTop>},
    {kCSSPropertyBorderTopStyle, ApplyKeyword<&LP::SetBorderStyleTop>,
     CopySame<&LP::GetBorderStyleTop, &LP::SetBorderStyleTop>},
    {kCSSPropertyBorderTopWidth, ApplyUnit<&LP::SetBorderWidthTop>,
     CopyPixels<&LP::GetBorderWidthTop, &LP::SetBorderWidthTop>},
    {kCSSPropertyBottom, ApplyUnitOr<&LP::SetBottom, kCSSValueAuto>, CopyPixels<&LP::GetBottom, &LP::SetBottom>},
    {kCSSPropertyCaptionSide, ApplyKeyword<&LP::SetCaptionSide>, CopySame<&LP::GetCaptionSide, &LP::SetCaptionSide>},
    {kCSSPropertyClear, ApplyKeyword<&LP::SetClear>, CopySame<&LP::GetClear, &LP::SetClear>},
    {kCSSPropertyClip, ApplyValue<&LP::SetClip, CSS2Rect>, CopySame<&LP::GetClip, &LP::SetClip>},
    {kCSSPropertyColor, ApplyColor<&LP::SetColor>, CopySame<&LP::GetColor, &LP::SetColor>},
    {kCSSPropertyContent, ApplyContent, CopySame<&LP::GetContent, &LP::SetContent>},
    {kCSSPropertyCounterIncrement, ApplyCounters<&LP::SetCounterIncrement, 1>,
     CopySame<&LP::GetCounterIncrement, &LP::SetCounterIncrement>},
    {kCSSPropertyCounterReset, ApplyCounters<&LP::SetCounterReset, 0>,
     CopySame<&LP::GetCounterReset, &LP::SetCounterReset>},
    {kCSSPropertyCursor, ApplyKeyword<&LP::SetCursor>, CopySame<&LP::GetCursor, &LP::SetCursor>},
    {kCSSPropertyDirection, ApplySwitch<&LP::SetLTRDirection, kCSSValueLtr>,
     CopySame<&LP::GetLTRDirection, &LP::SetLTRDirection>},
    {kCSSPropertyDisplay, ApplyKeyword<&LP::SetDisplay>, CopySame<&LP::GetDisplay, &LP::SetDisplay>},
    {kCSSPropertyEmptyCells, ApplySwitch<&LP::SetShowEmptyCells, kCSSValueShow>,
     CopySame<&LP::GetShowEmptyCells, &LP::SetShowEmptyCells>},
    {kCSSPropertyFloat, ApplyKeyword<&LP::SetFloat>, CopySame<&LP::GetFloat, &LP::SetFloat>},
    {kCSSPropertyFontFamily, ApplyFontFamily, CopySame<&LP::GetFontFamily, &LP::SetFontFamily>},
    {kCSSPropertyFontSize, ApplyFontSize, nullptr},
    {kCSSPropertyFontStretch, ApplyKeyword<&LP::SetFontStretch>, CopySame<&LP::GetFontStretch, &LP::SetFontStretch>},
    {kCSSPropertyFontStyle, ApplyKeyword<&LP::SetFontStyle>, CopySame<&LP::GetFontStyle, &LP::SetFontStyle>},
    {kCSSPropertyFontVariant, ApplyKeyword<&LP::SetFontVariant>, CopySame<&LP::GetFontVariant, &LP::SetFontVariant>},
    {kCSSPropertyFontWeight, ApplyKeyword<&LP::SetFontWeight>, CopySame<&LP::GetFontWeight, &LP::SetFontWeight>},
    {kCSSPropertyHeight, ApplyUnitOr<&LP::SetHeight, kCSSValueAuto>, CopyPixels<&LP::GetHeight, &LP::SetHeight>},
    {kCSSPropertyLeft, ApplyUnitOr<&LP::SetLeft, kCSSValueAuto>, CopyPixels<&LP::GetLeft, &LP::SetLeft>},
    {kCSSPropertyLetterSpacing, ApplyUnitOr<&LP::SetLetterSpacing, kCSSValueNormal>,
     CopyPixels<&LP::GetLetterSpacing, &LP::SetLetterSpacing>},
    {kCSSPropertyLineHeight, ApplyLineHeight, nullptr},
    {kCSSPropertyListStyleImage, ApplyImage<&LP::SetListStyleImage>,
     CopySame<&LP::GetListStyleImage, &LP::SetListStyleImage>},
    {kCSSPropertyListStylePosition, ApplyKeyword<&LP::SetListStylePosition>,
     CopySame<&LP::GetListStylePosition, &LP::SetListStylePosition>},
    {kCSSPropertyListStyleType, ApplyKeyword<&LP::SetListStyleType>,
     CopySame<&LP::GetListStyleType, &LP::SetListStyleType>},
    {kCSSPropertyMarginBottom, ApplyMarginBottom, CopyMarginBottom},
    {kCSSPropertyMarginLeft, ApplyUnitOr<&LP::SetMarginLeft, kCSSValueAuto>,
     CopyPixels<&LP::GetMarginLeft, &LP::SetMarginLeft>},
    {kCSSPropertyMarginRight, ApplyUnitOr<&LP::SetMarginRight, kCSSValueAuto>,
     CopyPixels<&LP::GetMarginRight, &LP::SetMarginRight>},
    {kCSSPropertyMarginTop, ApplyUnitOr<&LP::SetMarginTop, kCSSValueAuto>,
     CopyPixels<&LP::GetMarginTop, &LP::SetMarginTop>},
    {kCSSPropertyMarkerOffset, ApplyUnitOr<&LP::SetMarkerOffset, kCSSValueAuto>,
     CopySame<&LP::GetMarkerOffset, &LP::SetMarkerOffset>},
    {kCSSPropertyMaxHeight, ApplyUnitOr<&LP::SetMaxHeight, kCSSValueNone>,
     CopyPixels<&LP::GetMaxHeight, &LP::SetMaxHeight>},
    {kCSSPropertyMaxWidth, ApplyUnitOr<&LP::SetMaxWidth, kCSSValueNone>,
     CopyPixels<&LP::GetMaxWidth, &LP::SetMaxWidth>},
    {kCSSPropertyMinHeight, ApplyUnit<&LP::SetMinHeight>, CopyPixels<&LP::GetMinHeight, &LP::SetMinHeight>},
    {kCSSPropertyMinWidth, ApplyUnit<&LP::SetMinWidth>, CopyPixels<&LP::GetMinWidth, &LP::SetMinWidth>},
    {kCSSPropertyOutlineColor, ApplyOutlineColor, CopySame<&LP::GetOutlineColor, &LP::SetOutlineColor>},
    {kCSSPropertyOutlineStyle, ApplyKeyword<&LP::SetOutlineStyle>,
     CopySame<&LP::GetOutlineStyle, &LP::SetOutlineStyle>},
    {kCSSPropertyOutlineWidth, ApplyUnit<&LP::SetOutlineWidth>, CopyPixels<&LP::GetOutlineWidth, &LP::SetOutlineWidth>},
    {kCSSPropertyOverflow, ApplyKeyword<&LP::SetOverflow>, CopySame<&LP::GetOverflow, &LP::SetOverflow>},
    {kCSSPropertyPaddingBottom, ApplyUnit<&LP::SetPaddingBottom>,
     CopyPixels<&LP::GetPaddingBottom, &LP::SetPaddingBottom>},
    {kCSSPropertyPaddingLeft, ApplyUnit<&LP::SetPaddingLeft>, CopyPixels<&LP::GetPaddingLeft, &LP::SetPaddingLeft>},
    {kCSSPropertyPaddingRight, ApplyUnit<&LP::SetPaddingRight>, CopyPixels<&LP::GetPaddingRight, &LP::SetPaddingRight>},
    {kCSSPropertyPaddingTop, ApplyUnit<&LP::SetPaddingTop>, CopyPixels<&LP::GetPaddingTop, &LP::SetPaddingTop>},
    {kCSSPropertyPosition, ApplyKeyword<&LP::SetPosition>, CopySame<&LP::GetPosition, &LP::SetPosition>},
    {kCSSPropertyQuotes, ApplyQuotes, CopySame<&LP::GetQuotes, &LP::SetQuotes>},
    {kCSSPropertyRight, ApplyUnitOr<&LP::SetRight, kCSSValueAuto>, CopyPixels<&LP::GetRight, &LP::SetRight>},
    {kCSSPropertyTableLayout, ApplySwitch<&LP::SetFixedTableLayout, kCSSValueFixed>,
     CopySame<&LP::GetFixedTableLayout, &LP::SetFixedTableLayout>},
    {kCSSPropertyTextAlign, ApplyKeyword<&LP::SetTextAlign>, CopySame<&LP::GetTextAlign, &LP::SetTextAlign>},
    {kCSSPropertyTextDecoration, ApplyTextDecoration, CopySame<&LP::GetTextDecoration, &LP::SetTextDecoration>},
    {kCSSPropertyTextIndent, ApplyUnit<&LP::SetTextIndent>, CopyPixels<&LP::GetTextIndent, &LP::SetTextIndent>},
    {kCSSPropertyTextShadow, ApplyTextShadow, CopySame<&LP::GetTextShadow, &LP::SetTextShadow>},
    {kCSSPropertyTextTransform, ApplyKeyword<&LP::SetTextTransform>,
     CopySame<&LP::GetTextTransform, &LP::SetTextTransform>},
    {kCSSPropertyTop, ApplyUnitOr<&LP::SetTop, kCSSValueAuto>, CopyPixels<&LP::GetTop, &LP::SetTop>},
    {kCSSPropertyUnicodeBidi, ApplyKeyword<&LP::SetUnicodeBidi>, CopySame<&LP::GetUnicodeBidi, &LP::SetUnicodeBidi>},
    {kCSSPropertyVerticalAlign, ApplyValue<&LP::SetVAlign, CSS2Length>, CopySame<&LP::GetVAlign, &LP::SetVAlign>},
    {kCSSPropertyVisibility, ApplyKeyword<&LP::SetVisibility>, CopySame<&LP::GetVisibility, &LP::SetVisibility>},
    {kCSSPropertyWhiteSpace, ApplyKeyword<&LP::SetWhiteSpace>, CopyWhiteSpace},
    {kCSSPropertyWidth, ApplyUnitOr<&LP::SetWidth, kCSSValueAuto>, CopyPixels<&LP::GetWidth, &LP::SetWidth>},
    {kCSSPropertyWordSpacing, ApplyUnitOr<&LP::SetWordSpacing, kCSSValueNormal>,
     CopyPixels<&LP::GetWordSpacing, &LP::SetWordSpacing>},
    {kCSSPropertyZIndex, ApplyZIndex, CopySame<&LP::GetZIndex, &LP::SetZIndex>},
};

// Row numbers by property id, one past the row (0: no row).
constexpr auto kRuleRowOf = [] {
    // Starts with all zeros, so a property without a row reads as 0; storing the row plus one
    // keeps the first row apart from that. The entries are 8 bits wide, which limits the table to
    // 255 rows.
    std::array<uint8_t, kCSSPropertyEnd> index{};
    for (size_t i = 0; i < std::size(kRuleRows); ++i) index[kRuleRows[i].id] = uint8_t(i + 1);
    return index;
}();

const RuleRow* FindRuleRow(CSSPropertyID id) {
    // The range is tested before the array is read, so a negative id or one past the last property
    // gives null like a property without a row.
    if (id < 0 || id >= kCSSPropertyEnd || kRuleRowOf[id] == 0) return nullptr;
    return &kRuleRows[kRuleRowOf[id] - 1];
}

}  // namespace

// Carries out one declaration on one style. An inherit declaration takes the copy side of the row
// and returns; other values take the apply side along with the user's display settings. A null
// declaration or target does nothing.
void StyleSheetNodeRules::ApplyRules(CSS2Declaration* d, LayoutProperties* target, LayoutProperties* parent,
                                     StyleSheetType origin) {
    if (!d || !target) return;
    const CSSPropertyID property = d->GetProperty();
    const RuleRow* row = FindRuleRow(property);
    if (d->IsInherit()) {
        if (property == kCSSPropertyFontSize) {
            // Unsetting also removes a size that a lighter declaration had put in this style,
            // which leaving the property alone would not do. Line height is treated likewise.
            target->Unset(StyleBit::FontSize);
        } else if (property == kCSSPropertyLineHeight) {
            target->Unset(StyleBit::LineHeight);
        } else if (parent && parent != target && row && row->copy) {
            // Made from the parent, because ems and exes in the copied value refer to the parent's
            // font. The user's colour and font switches are not consulted on this path.
            Computed px(parent);
            row->copy(parent, target, px);
        }
        return;
    }
    // Properties without a row are passed over silently; the test comes after the inherit branch,
    // which checks the row for itself.
    if (!row) return;
    CascadeDocument* document = GetCascadeDocument(target->GetNode());
    // The document's own display settings come first; the global ones serve a style whose node
    // gives no cascade document.
    const PrefsDisplay& display = document ? document->GetDisplayPrefs() : Preferences::sDisplay;
    const bool builtIn = origin == kStyleSheetUserAgent;
    // With page colours off, an author's colour declaration arrives with its colour switch false
    // and is dropped by ApplyColor, while the same declaration from the built-in sheet arrives
    // with it true.
    row->apply(Declared{d, target, parent, builtIn, builtIn || display.mUsePageColors, builtIn || display.mUsePageFonts,
                        builtIn || display.mUsePageFontSizes});
}
