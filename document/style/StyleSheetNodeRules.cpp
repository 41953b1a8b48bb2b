#include "document/style/StyleSheetNodeRules.h"

#include "document/style/CSS2Declaration.h"
#include "document/style/CSS2Parser.h"
#include "document/style/CSS2Ruleset.h"
#include "document/style/CascadeDocument.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/TreeServices.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"

#include <algorithm>
#include <cmath>

StyleSheetNodeRules::StyleSheetNodeRules(Node* node, short media) : mNode(node), mMedia(media) {}

StyleSheetNodeRules::~StyleSheetNodeRules() = default;

long StyleSheetNodeRules::Weight(long specificity, StyleSheetType origin, bool important) {
    static constexpr long kNormal[] = {0x10000, 0x20000, 0x30000, 0x30000};
    static constexpr long kImportant[] = {0x100000, 0x300000, 0x200000, 0x200000};
    const int row = std::clamp(int(origin), 0, 3);
    return specificity + (important ? kImportant[row] : kNormal[row]);
}

void StyleSheetNodeRules::AddStyleSheet(StyleSheet* sheet, StyleSheetType origin) {
    if (!sheet) return;
    if (origin == kStyleSheetAttribute) {
        if (sheet->IsDisabled() || !sheet->GetParser()) return;
        if (CSS2Ruleset* ruleset = sheet->GetParser()->GetFirstRuleset())
            AddDeclaration(ruleset, kAttributeSpecificity, 0, origin);
        return;
    }
    long specificity = 0;
    short pseudoFlags = 0;
    CSS2SelectorScope* cursor = nullptr;
    for (CSS2Ruleset* r = nullptr;
         (r = sheet->FindNextMatchingRuleset(r, mNode, origin, specificity, pseudoFlags, mMedia, &cursor));)
        AddDeclaration(r, specificity, pseudoFlags, origin);
}

void StyleSheetNodeRules::AddDeclaration(CSS2Ruleset* ruleset, long specificity, short pseudoFlags,
                                         StyleSheetType origin) {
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
    mEntries.insert(at, entry);
}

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

void StyleSheetNodeRules::Finished() {
    if (!mNode) return;
    Node* parentNode = mNode->GetRealParent();
    LayoutProperties* parent = parentNode ? parentNode->GetLayoutProperties() : nullptr;
    LayoutProperties* own = mNode->GetLayoutProperties();
    // A generated ::before or ::after box takes its rules into its own style.
    const bool isAfterBox = mNode->HasFlag(Node::kFlagAfterContentBox) && !mNode->HasFlag(Node::kFlagOutsideListMarker);
    const bool isBeforeBox =
        mNode->HasFlag(Node::kFlagBeforeContentBox) && !mNode->HasFlag(Node::kFlagOutsideListMarker);
    bool firstLine = false;
    bool firstLetter = false;
    for (const Entry& e : mEntries) {
        const short f = e.pseudoFlags;
        if (!f) {
            ApplyRules(e.declaration, own, parent ? parent : own, e.origin);
            continue;
        }
        auto apply = [&](LayoutProperties* target) {
            if (target) ApplyRules(e.declaration, target, parent ? parent : target, e.origin);
        };
        if (f & kAfter) apply(isAfterBox ? own : mNode->CreatePseudoElementProperties(kCSSPseudoAfter));
        if (f & kBefore) apply(isBeforeBox ? own : mNode->CreatePseudoElementProperties(kCSSPseudoBefore));
        if (f & kFirstLine) {
            apply(mNode->CreatePseudoElementProperties(kCSSPseudoFirstLine));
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
            LayoutProperties merged(parentNode);
            line->AddTo(&merged);
            letter->AddTo(&merged);
            letter->Reset();
            merged.AddTo(letter);
        }
    }
}

void StyleSheetNodeRules::ApplyRules(LayoutProperties* style) {
    for (const Entry& e : mEntries) ApplyRules(e.declaration, style, style, e.origin);
}

// ---- One declaration ----

namespace {

// A length inherits as the parent computed it: ems and exes of the parent's font become
// pixels here, or the child would take them again at its own font size.
class Computed {
public:
    explicit Computed(const LayoutProperties* from) : mNode(from->GetNode()) {}
    const CSS2Unit* operator()(const CSS2Unit* value) {
        if (!value || !mNode || (value->unit != kCSSUnitEm && value->unit != kCSSUnitEx)) return value;
        float pixels = value->value * mNode->GetFontSize();
        if (value->unit == kCSSUnitEx) pixels *= GetTreeServices().XHeightRatio(mNode);
        mValues[mUsed % 2] = CSS2Unit{pixels, kCSSUnitPixels};
        return &mValues[mUsed++ % 2];
    }

private:
    Node* mNode;
    CSS2Unit mValues[2];
    int mUsed = 0;
};

// The parent's value of one property into the target (an inherit declaration).
void CopyProperty(CSSPropertyID property, const LayoutProperties* from, LayoutProperties* to) {
    Computed px(from);
    switch (property) {
        case kCSSPropertyBackgroundAttachment: to->SetBackgroundScrolling(from->GetBackgroundScrolling()); break;
        case kCSSPropertyBackgroundColor: to->SetBackgroundColor(from->GetBackgroundColor()); break;
        case kCSSPropertyBackgroundImage: to->SetBackgroundImage(from->GetBackgroundImage()); break;
        case kCSSPropertyBackgroundPosition:
            to->SetBackgroundPosition(from->GetBackgroundPositionX(), from->GetBackgroundPositionY());
            break;
        case kCSSPropertyBackgroundRepeat:
            to->SetBackgroundRepeat(from->GetBackgroundRepeatX(), from->GetBackgroundRepeatY());
            break;
        case kCSSPropertyBorderTopColor: to->SetBorderColorTop(from->GetBorderColorTop()); break;
        case kCSSPropertyBorderLeftColor: to->SetBorderColorLeft(from->GetBorderColorLeft()); break;
        case kCSSPropertyBorderBottomColor: to->SetBorderColorBottom(from->GetBorderColorBottom()); break;
        case kCSSPropertyBorderRightColor: to->SetBorderColorRight(from->GetBorderColorRight()); break;
        case kCSSPropertyBorderTopColors: to->SetBorderColorsTop(from->GetBorderColorsTop()); break;
        case kCSSPropertyBorderLeftColors: to->SetBorderColorsLeft(from->GetBorderColorsLeft()); break;
        case kCSSPropertyBorderBottomColors: to->SetBorderColorsBottom(from->GetBorderColorsBottom()); break;
        case kCSSPropertyBorderRightColors: to->SetBorderColorsRight(from->GetBorderColorsRight()); break;
        case kCSSPropertyBorderTopWidth: to->SetBorderWidthTop(px(from->GetBorderWidthTop())); break;
        case kCSSPropertyBorderLeftWidth: to->SetBorderWidthLeft(px(from->GetBorderWidthLeft())); break;
        case kCSSPropertyBorderBottomWidth: to->SetBorderWidthBottom(px(from->GetBorderWidthBottom())); break;
        case kCSSPropertyBorderRightWidth: to->SetBorderWidthRight(px(from->GetBorderWidthRight())); break;
        case kCSSPropertyBorderTopStyle: to->SetBorderStyleTop(from->GetBorderStyleTop()); break;
        case kCSSPropertyBorderLeftStyle: to->SetBorderStyleLeft(from->GetBorderStyleLeft()); break;
        case kCSSPropertyBorderBottomStyle: to->SetBorderStyleBottom(from->GetBorderStyleBottom()); break;
        case kCSSPropertyBorderRightStyle: to->SetBorderStyleRight(from->GetBorderStyleRight()); break;
        case kCSSPropertyMarginTop: to->SetMarginTop(px(from->GetMarginTop())); break;
        case kCSSPropertyMarginLeft: to->SetMarginLeft(px(from->GetMarginLeft())); break;
        case kCSSPropertyMarginBottom:
            to->SetMarginBottom(px(from->GetMarginBottom()), from->GetAuthorMarginBottom());
            break;
        case kCSSPropertyMarginRight: to->SetMarginRight(px(from->GetMarginRight())); break;
        case kCSSPropertyPaddingTop: to->SetPaddingTop(px(from->GetPaddingTop())); break;
        case kCSSPropertyPaddingLeft: to->SetPaddingLeft(px(from->GetPaddingLeft())); break;
        case kCSSPropertyPaddingBottom: to->SetPaddingBottom(px(from->GetPaddingBottom())); break;
        case kCSSPropertyPaddingRight: to->SetPaddingRight(px(from->GetPaddingRight())); break;
        case kCSSPropertyWidth: to->SetWidth(px(from->GetWidth())); break;
        case kCSSPropertyMinWidth: to->SetMinWidth(px(from->GetMinWidth())); break;
        case kCSSPropertyMaxWidth: to->SetMaxWidth(px(from->GetMaxWidth())); break;
        case kCSSPropertyHeight: to->SetHeight(px(from->GetHeight())); break;
        case kCSSPropertyMinHeight: to->SetMinHeight(px(from->GetMinHeight())); break;
        case kCSSPropertyMaxHeight: to->SetMaxHeight(px(from->GetMaxHeight())); break;
        case kCSSPropertyTop: to->SetTop(px(from->GetTop())); break;
        case kCSSPropertyLeft: to->SetLeft(px(from->GetLeft())); break;
        case kCSSPropertyBottom: to->SetBottom(px(from->GetBottom())); break;
        case kCSSPropertyRight: to->SetRight(px(from->GetRight())); break;
        case kCSSPropertyPosition: to->SetPosition(from->GetPosition()); break;
        case kCSSPropertyFloat: to->SetFloat(from->GetFloat()); break;
        case kCSSPropertyZIndex: to->SetZIndex(from->GetZIndex()); break;
        case kCSSPropertyClear: to->SetClear(from->GetClear()); break;
        case kCSSPropertyFontStretch: to->SetFontStretch(from->GetFontStretch()); break;
        case kCSSPropertyFontStyle: to->SetFontStyle(from->GetFontStyle()); break;
        case kCSSPropertyFontVariant: to->SetFontVariant(from->GetFontVariant()); break;
        case kCSSPropertyFontWeight: to->SetFontWeight(from->GetFontWeight()); break;
        case kCSSPropertyFontFamily: to->SetFontFamily(from->GetFontFamily()); break;
        case kCSSPropertyTextTransform: to->SetTextTransform(from->GetTextTransform()); break;
        case kCSSPropertyTextAlign: to->SetTextAlign(from->GetTextAlign()); break;
        case kCSSPropertyTextDecoration: to->SetTextDecoration(from->GetTextDecoration()); break;
        case kCSSPropertyTextIndent: to->SetTextIndent(px(from->GetTextIndent())); break;
        case kCSSPropertyWhiteSpace: to->SetWhiteSpace(from->GetWhiteSpace(true)); break;
        case kCSSPropertyTextShadow: to->SetTextShadow(from->GetTextShadow()); break;
        case kCSSPropertyWordSpacing: to->SetWordSpacing(px(from->GetWordSpacing())); break;
        case kCSSPropertyLetterSpacing: to->SetLetterSpacing(px(from->GetLetterSpacing())); break;
        case kCSSPropertyListStyleType: to->SetListStyleType(from->GetListStyleType()); break;
        case kCSSPropertyListStylePosition: to->SetListStylePosition(from->GetListStylePosition()); break;
        case kCSSPropertyListStyleImage: to->SetListStyleImage(from->GetListStyleImage()); break;
        case kCSSPropertyMarkerOffset: to->SetMarkerOffset(from->GetMarkerOffset()); break;
        case kCSSPropertyBorderCollapse: to->SetBorderCollapse(from->GetBorderCollapse()); break;
        case kCSSPropertyBorderSpacing:
            to->SetBorderSpacing(px(from->GetBorderSpacingH()), px(from->GetBorderSpacingV()));
            break;
        case kCSSPropertyCaptionSide: to->SetCaptionSide(from->GetCaptionSide()); break;
        case kCSSPropertyEmptyCells: to->SetShowEmptyCells(from->GetShowEmptyCells()); break;
        case kCSSPropertyTableLayout: to->SetFixedTableLayout(from->GetFixedTableLayout()); break;
        case kCSSPropertyOutlineColor: to->SetOutlineColor(from->GetOutlineColor()); break;
        case kCSSPropertyOutlineWidth: to->SetOutlineWidth(px(from->GetOutlineWidth())); break;
        case kCSSPropertyOutlineStyle: to->SetOutlineStyle(from->GetOutlineStyle()); break;
        case kCSSPropertyColor: to->SetColor(from->GetColor()); break;
        case kCSSPropertyCursor: to->SetCursor(from->GetCursor()); break;
        case kCSSPropertyDirection: to->SetLTRDirection(from->GetLTRDirection()); break;
        case kCSSPropertyDisplay: to->SetDisplay(from->GetDisplay()); break;
        case kCSSPropertyOverflow: to->SetOverflow(from->GetOverflow()); break;
        case kCSSPropertyVisibility: to->SetVisibility(from->GetVisibility()); break;
        case kCSSPropertyUnicodeBidi: to->SetUnicodeBidi(from->GetUnicodeBidi()); break;
        case kCSSPropertyVerticalAlign: to->SetVAlign(from->GetVAlign()); break;
        case kCSSPropertyClip: to->SetClip(from->GetClip()); break;
        case kCSSPropertyQuotes: to->SetQuotes(from->GetQuotes()); break;
        case kCSSPropertyContent: to->SetContent(from->GetContent()); break;
        case kCSSPropertyCounterReset: to->SetCounterReset(from->GetCounterReset()); break;
        case kCSSPropertyCounterIncrement: to->SetCounterIncrement(from->GetCounterIncrement()); break;
        default: break;
    }
}

bool Keyword(const CSS2Declaration* d, CSSValueID& out) { return d->Get(out, 0); }

// A length or percentage, or the keyword that stands for null (auto, none, normal). True when
// the value was read; unit is null for the keyword.
bool UnitOr(const CSS2Declaration* d, CSSValueID nullKeyword, CSS2Unit& value, const CSS2Unit*& unit) {
    if (d->Get(value, 0)) {
        unit = &value;
        return true;
    }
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
        if (!d->Get(&name, i) || !name) break;
        CounterData counter{MakeCSSText(name, UnicodeText::UniCharStringLength(name)), defaultValue};
        long value = 0;
        if (d->Get(value, short(i + 1))) {
            counter.value = int32_t(value);
            ++i;
        }
        list.push_back(std::move(counter));
    }
    return list;
}

}  // namespace

void StyleSheetNodeRules::ApplyRules(CSS2Declaration* d, LayoutProperties* target, LayoutProperties* parent,
                                     StyleSheetType origin) {
    if (!d || !target) return;
    const CSSPropertyID property = d->GetProperty();
    if (d->IsInherit()) {
        if (property == kCSSPropertyFontSize) {
            target->Unset(StyleBit::FontSize);
        } else if (property == kCSSPropertyLineHeight) {
            target->Unset(StyleBit::LineHeight);
        } else if (parent && parent != target) {
            CopyProperty(property, parent, target);
        }
        return;
    }

    CascadeDocument* document = GetCascadeDocument(target->GetNode());
    const PrefsDisplay& display = document ? document->GetDisplayPrefs() : Preferences::sDisplay;
    const bool builtIn = origin == kStyleSheetUserAgent;
    const bool colors = builtIn || display.mUsePageColors;
    const bool fonts = builtIn || display.mUsePageFonts;
    const bool fontSizes = builtIn || display.mUsePageFontSizes;

    CSSValueID k = kCSSValueBlank;
    CSS2Unit value;
    const CSS2Unit* unit = nullptr;
    CSS2Color color;
    switch (property) {
        // One keyword, stored as it stands.
        case kCSSPropertyCaptionSide:
            if (Keyword(d, k)) target->SetCaptionSide(int16_t(k));
            break;
        case kCSSPropertyClear:
            if (Keyword(d, k)) target->SetClear(int16_t(k));
            break;
        case kCSSPropertyCursor:
            if (Keyword(d, k)) target->SetCursor(int16_t(k));
            break;
        case kCSSPropertyDisplay:
            if (Keyword(d, k)) target->SetDisplay(int16_t(k));
            break;
        case kCSSPropertyFloat:
            if (Keyword(d, k)) target->SetFloat(int16_t(k));
            break;
        case kCSSPropertyFontStretch:
            if (Keyword(d, k)) target->SetFontStretch(int16_t(k));
            break;
        case kCSSPropertyFontStyle:
            if (Keyword(d, k)) target->SetFontStyle(int16_t(k));
            break;
        case kCSSPropertyFontVariant:
            if (Keyword(d, k)) target->SetFontVariant(int16_t(k));
            break;
        case kCSSPropertyFontWeight:
            if (Keyword(d, k)) target->SetFontWeight(int16_t(k));
            break;
        case kCSSPropertyListStylePosition:
            if (Keyword(d, k)) target->SetListStylePosition(int16_t(k));
            break;
        case kCSSPropertyListStyleType:
            if (Keyword(d, k)) target->SetListStyleType(int16_t(k));
            break;
        case kCSSPropertyOutlineStyle:
            if (Keyword(d, k)) target->SetOutlineStyle(int16_t(k));
            break;
        case kCSSPropertyOverflow:
            if (Keyword(d, k)) target->SetOverflow(int16_t(k));
            break;
        case kCSSPropertyPosition:
            if (Keyword(d, k)) target->SetPosition(int16_t(k));
            break;
        case kCSSPropertyTextAlign:
            if (Keyword(d, k)) target->SetTextAlign(int16_t(k));
            break;
        case kCSSPropertyTextTransform:
            if (Keyword(d, k)) target->SetTextTransform(int16_t(k));
            break;
        case kCSSPropertyUnicodeBidi:
            if (Keyword(d, k)) target->SetUnicodeBidi(int16_t(k));
            break;
        case kCSSPropertyVisibility:
            if (Keyword(d, k)) target->SetVisibility(int16_t(k));
            break;
        case kCSSPropertyWhiteSpace:
            if (Keyword(d, k)) target->SetWhiteSpace(int16_t(k));
            break;
        case kCSSPropertyBorderTopStyle:
            if (Keyword(d, k)) target->SetBorderStyleTop(int16_t(k));
            break;
        case kCSSPropertyBorderRightStyle:
            if (Keyword(d, k)) target->SetBorderStyleRight(int16_t(k));
            break;
        case kCSSPropertyBorderBottomStyle:
            if (Keyword(d, k)) target->SetBorderStyleBottom(int16_t(k));
            break;
        case kCSSPropertyBorderLeftStyle:
            if (Keyword(d, k)) target->SetBorderStyleLeft(int16_t(k));
            break;

        // Keywords that are switches.
        case kCSSPropertyBackgroundAttachment:
            if (Keyword(d, k)) target->SetBackgroundScrolling(k == kCSSValueScroll);
            break;
        case kCSSPropertyBorderCollapse:
            if (Keyword(d, k)) target->SetBorderCollapse(k == kCSSValueCollapse);
            break;
        case kCSSPropertyDirection:
            if (Keyword(d, k)) target->SetLTRDirection(k == kCSSValueLtr);
            break;
        case kCSSPropertyEmptyCells:
            if (Keyword(d, k)) target->SetShowEmptyCells(k == kCSSValueShow);
            break;
        case kCSSPropertyTableLayout:
            if (Keyword(d, k)) target->SetFixedTableLayout(k == kCSSValueFixed);
            break;
        case kCSSPropertyBackgroundRepeat:
            if (Keyword(d, k))
                target->SetBackgroundRepeat(k == kCSSValueRepeat || k == kCSSValueRepeatX,
                                            k == kCSSValueRepeat || k == kCSSValueRepeatY);
            break;

        // Lengths with a keyword for null.
        case kCSSPropertyTop:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetTop(unit);
            break;
        case kCSSPropertyRight:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetRight(unit);
            break;
        case kCSSPropertyBottom:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetBottom(unit);
            break;
        case kCSSPropertyLeft:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetLeft(unit);
            break;
        case kCSSPropertyWidth:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetWidth(unit);
            break;
        case kCSSPropertyHeight:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetHeight(unit);
            break;
        case kCSSPropertyMarginTop:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetMarginTop(unit);
            break;
        case kCSSPropertyMarginRight:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetMarginRight(unit);
            break;
        case kCSSPropertyMarginLeft:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetMarginLeft(unit);
            break;
        case kCSSPropertyMarkerOffset:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetMarkerOffset(unit);
            break;
        case kCSSPropertyMarginBottom:
            if (UnitOr(d, kCSSValueAuto, value, unit)) target->SetMarginBottom(unit, !builtIn);
            break;
        case kCSSPropertyMaxWidth:
            if (UnitOr(d, kCSSValueNone, value, unit)) target->SetMaxWidth(unit);
            break;
        case kCSSPropertyMaxHeight:
            if (UnitOr(d, kCSSValueNone, value, unit)) target->SetMaxHeight(unit);
            break;
        case kCSSPropertyLetterSpacing:
            if (UnitOr(d, kCSSValueNormal, value, unit)) target->SetLetterSpacing(unit);
            break;
        case kCSSPropertyWordSpacing:
            if (UnitOr(d, kCSSValueNormal, value, unit)) target->SetWordSpacing(unit);
            break;
        case kCSSPropertyZIndex: {
            long z = 0;
            if (d->Get(z, 0)) {
                const int32_t z32 = int32_t(z);  // already saturated to 32 bits by the reader
                target->SetZIndex(&z32);
            } else if (Keyword(d, k) && k == kCSSValueAuto) {
                target->SetZIndex(nullptr);
            }
            break;
        }

        // Plain lengths.
        case kCSSPropertyMinWidth:
            if (d->Get(value, 0)) target->SetMinWidth(&value);
            break;
        case kCSSPropertyMinHeight:
            if (d->Get(value, 0)) target->SetMinHeight(&value);
            break;
        case kCSSPropertyPaddingTop:
            if (d->Get(value, 0)) target->SetPaddingTop(&value);
            break;
        case kCSSPropertyPaddingRight:
            if (d->Get(value, 0)) target->SetPaddingRight(&value);
            break;
        case kCSSPropertyPaddingBottom:
            if (d->Get(value, 0)) target->SetPaddingBottom(&value);
            break;
        case kCSSPropertyPaddingLeft:
            if (d->Get(value, 0)) target->SetPaddingLeft(&value);
            break;
        case kCSSPropertyOutlineWidth:
            if (d->Get(value, 0)) target->SetOutlineWidth(&value);
            break;
        case kCSSPropertyTextIndent:
            if (d->Get(value, 0)) target->SetTextIndent(&value);
            break;
        case kCSSPropertyBorderTopWidth:
            if (d->Get(value, 0)) target->SetBorderWidthTop(&value);
            break;
        case kCSSPropertyBorderRightWidth:
            if (d->Get(value, 0)) target->SetBorderWidthRight(&value);
            break;
        case kCSSPropertyBorderBottomWidth:
            if (d->Get(value, 0)) target->SetBorderWidthBottom(&value);
            break;
        case kCSSPropertyBorderLeftWidth:
            if (d->Get(value, 0)) target->SetBorderWidthLeft(&value);
            break;
        case kCSSPropertyBackgroundPosition:
        case kCSSPropertyBorderSpacing: {
            CSS2Unit second;
            if (!d->Get(value, 0)) break;
            if (!d->Get(second, 1)) second = value;
            if (property == kCSSPropertyBorderSpacing)
                target->SetBorderSpacing(&value, &second);
            else
                target->SetBackgroundPosition(&value, &second);
            break;
        }
        case kCSSPropertyVerticalAlign: {
            CSS2Length length;
            if (d->Get(length, 0)) target->SetVAlign(&length);
            break;
        }
        case kCSSPropertyClip: {
            CSS2Rect rect;
            if (d->Get(rect, 0)) target->SetClip(&rect);
            break;
        }
        case kCSSPropertyBackgroundImage:
        case kCSSPropertyListStyleImage: {
            const char* url = nullptr;
            const bool read = d->Get(&url, 0) || (Keyword(d, k) && k == kCSSValueNone);
            if (!read) break;
            if (property == kCSSPropertyBackgroundImage)
                target->SetBackgroundImage(url);
            else
                target->SetListStyleImage(url);
            break;
        }

        // Colours, honoured for the page only with its colours on.
        case kCSSPropertyColor:
            if (colors && d->Get(color, 0)) target->SetColor(&color);
            break;
        case kCSSPropertyBorderTopColor:
            if (colors && d->Get(color, 0)) target->SetBorderColorTop(&color);
            break;
        case kCSSPropertyBorderRightColor:
            if (colors && d->Get(color, 0)) target->SetBorderColorRight(&color);
            break;
        case kCSSPropertyBorderBottomColor:
            if (colors && d->Get(color, 0)) target->SetBorderColorBottom(&color);
            break;
        case kCSSPropertyBorderLeftColor:
            if (colors && d->Get(color, 0)) target->SetBorderColorLeft(&color);
            break;
        case kCSSPropertyBackgroundColor:
            if (colors && d->Get(color, 0)) target->SetBackgroundColor(&color);
            break;
        case kCSSPropertyBorderTopColors:
        case kCSSPropertyBorderRightColors:
        case kCSSPropertyBorderBottomColors:
        case kCSSPropertyBorderLeftColors: {
            if (!colors) break;
            ColorList list;
            for (short i = 0; i < d->GetValueCount(); ++i)
                if (d->Get(color, i)) list.push_back(color);
            if (property == kCSSPropertyBorderTopColors)
                target->SetBorderColorsTop(&list);
            else if (property == kCSSPropertyBorderRightColors)
                target->SetBorderColorsRight(&list);
            else if (property == kCSSPropertyBorderBottomColors)
                target->SetBorderColorsBottom(&list);
            else
                target->SetBorderColorsLeft(&list);
            break;
        }
        case kCSSPropertyOutlineColor:
            if (!d->Get(color, 0)) break;
            if (!colors) {
                const RGBColor& text = Preferences::sHTMLTextCol;
                color = CSS2Color{0, text.red, text.green, text.blue};
            }
            target->SetOutlineColor(&color);
            break;

        // Fonts.
        case kCSSPropertyFontFamily: {
            if (!fonts) break;
            FontFamilyList family;
            bool any = false;
            for (short i = 0; i < d->GetValueCount(); ++i) {
                const UniChar* name = nullptr;
                CSSValueID generic;
                if (d->Get(&name, i) && name) {
                    family.names.push_back(MakeCSSText(name, UnicodeText::UniCharStringLength(name)));
                    any = true;
                } else if (d->Get(generic, i)) {
                    if (family.generic == kCSSValueBlank) family.generic = generic;
                    any = true;
                }
            }
            target->SetFontFamily(any ? &family : nullptr);
            break;
        }
        case kCSSPropertyFontSize: {
            CSS2Length size;
            if (fontSizes && d->Get(size, 0)) target->SetFontSize(&size);
            break;
        }
        case kCSSPropertyLineHeight: {
            if (fontSizes) {
                if (d->Get(value, 0)) {
                    target->SetLineHeight(&value);
                    break;
                }
                if (!Keyword(d, k) || k != kCSSValueNormal) break;
            }
            if (Keyword(d, k) && k == kCSSValueNormal) {
                const CSS2Unit normal{1.12f, kCSSUnitNormal};
                target->SetLineHeight(&normal);
            } else if (Node* node = parent ? parent->GetNode() : nullptr) {
                // The page's line height while its font sizes are off: the parent's, in pixels.
                const CSS2Unit pixels{node->GetLineHeight(), kCSSUnitPixels};
                target->SetLineHeight(&pixels);
            }
            break;
        }
        case kCSSPropertyTextDecoration: {
            int16_t bits = 0;
            bool read = false;
            for (short i = 0; i < d->GetValueCount(); ++i) {
                if (!d->Get(k, i)) continue;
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
            if (read) target->SetTextDecoration(bits);
            break;
        }

        // Generated content.
        case kCSSPropertyContent: {
            ContentList list;
            for (short i = 0; i < d->GetValueCount(); ++i)
                if (const CSSValue* v = d->GetValue(i); v && v->kind != kCSSTypeNone) list.push_back(*v);
            target->SetContent(list.empty() ? nullptr : &list);
            break;
        }
        case kCSSPropertyCounterIncrement:
        case kCSSPropertyCounterReset: {
            const CounterList list = ReadCounters(d, property == kCSSPropertyCounterIncrement ? 1 : 0);
            const CounterList* stored = list.empty() ? nullptr : &list;
            if (property == kCSSPropertyCounterIncrement)
                target->SetCounterIncrement(stored);
            else
                target->SetCounterReset(stored);
            break;
        }
        case kCSSPropertyQuotes: {
            QuotesList quotes;
            if (Keyword(d, k) && k == kCSSValueNone) {
                quotes = {MakeCSSText(""), MakeCSSText("")};
            } else {
                for (short i = 0; i < d->GetValueCount(); ++i) {
                    const UniChar* text = nullptr;
                    if (d->Get(&text, i) && text)
                        quotes.push_back(MakeCSSText(text, UnicodeText::UniCharStringLength(text)));
                }
            }
            if (!quotes.empty()) target->SetQuotes(&quotes);
            break;
        }
        case kCSSPropertyTextShadow: {
            TextShadowList shadows;
            bool cleared = false;
            TextShadow shadow{
                {0, kCSSUnitPixels}, {0, kCSSUnitPixels}, {1, kCSSUnitPixels}, {kCSSValueCurrentColor, 0, 0, 0}};
            int lengths = 0;
            auto finish = [&] {
                if (lengths) shadows.push_back(shadow);
                shadow = TextShadow{
                    {0, kCSSUnitPixels}, {0, kCSSUnitPixels}, {1, kCSSUnitPixels}, {kCSSValueCurrentColor, 0, 0, 0}};
                lengths = 0;
            };
            for (short i = 0; i < d->GetValueCount() && !cleared; ++i) {
                const CSSTypeID type = d->GetType(i);
                if (type == kCSSTypeComma) {
                    finish();
                } else if (d->Get(value, i)) {
                    CSS2Unit* slots[] = {&shadow.x, &shadow.y, &shadow.blur};
                    if (lengths >= 3)
                        cleared = true;
                    else
                        *slots[lengths++] = value;
                } else if (d->Get(color, i)) {
                    shadow.color = color;
                } else if (Keyword(d, k) && k == kCSSValueNone) {
                    cleared = true;
                }
            }
            if (!cleared) finish();
            target->SetTextShadow(cleared || shadows.empty() ? nullptr : &shadows);
            break;
        }
        default: break;  // aural and paged properties, and shorthands, never reach a style
    }
}
