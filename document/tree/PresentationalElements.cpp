// The element classes that turn HTML presentational attributes into computed style: html, a,
// center/div/p, headings, br, font and basefont, hr, the lists and li. Each runs the element's
// own step first; every style sheet applied afterwards overrides what it sets.

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/DisplayProperties.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/NodeA.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeBR.h"
#include "document/tree/NodeBlock.h"
#include "document/tree/NodeFont.h"
#include "document/tree/NodeHR.h"
#include "document/tree/NodeHTML.h"
#include "document/tree/NodeHeading.h"
#include "document/tree/NodeList.h"
#include "document/tree/NodeListItem.h"
#include "document/tree/PresentationalStyle.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/UGraphicUtils.h"

#include <algorithm>
#include <cmath>

using namespace PresentationalStyle;

namespace {

// The name list stays empty. NodeHeading relies on that to tell a default family from one with
// names.
FontFamilyList GenericFamily(CSSValueID generic) {
    FontFamilyList family;
    family.generic = generic;
    return family;
}

// The user's text font: serif or sans-serif, as the settings say.
FontFamilyList TextFamily() {
    return GenericFamily(Preferences::sSerifIsText ? kCSSValueDefaultFamilyText : kCSSValueDefaultFamilySans);
}

// A missing or unknown align value leaves the text alignment as it was, so what the element
// already has stays in force.
void SetBlockAlignment(NodeElement* element, LayoutProperties* style) {
    switch (ReadValueID(element, kAttrAlign)) {
        case kValueCenter: style->SetTextAlign(kCSSValueTolmCenter); break;
        case kValueJustify: style->SetTextAlign(kCSSValueTolmJustify); break;
        case kValueLeft: style->SetTextAlign(kCSSValueTolmLeft); break;
        case kValueRight: style->SetTextAlign(kCSSValueTolmRight); break;
        default: break;
    }
}

// A face attribute as a family list: the names between commas, white space around them dropped.
FontFamilyList FamilyOfFace(const UniChar* face) {
    // The text must not be null; NodeFont checks that first. Empty entries are skipped and spaces
    // inside a name are kept, so "A, ,B C " gives the two names "A" and "B C". Quotation marks are
    // not removed. A text without names gives an empty list.
    FontFamilyList family;
    const UniChar* p = face;
    while (true) {
        while (IsHTMLSpace(*p)) ++p;
        const UniChar* start = p;
        while (*p && *p != ',') ++p;
        const UniChar* end = p;
        while (end > start && IsHTMLSpace(end[-1])) --end;
        if (end > start) family.names.push_back(MakeCSSText(start, long(end - start)));
        // The end of the text is tested before stepping on, so the scan moves past a comma but not
        // past the terminating zero.
        if (!*p) break;
        ++p;
    }
    return family;
}

bool IsListTag(int16_t tag) { return tag == kTagUl || tag == kTagOl || tag == kTagMenu || tag == kTagDir; }

}  // namespace

// Colour and font family are inherited in CSS, so the values set here on the root reach the
// elements below until one of them sets its own.
void NodeHTML::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    const CSS2Color color = ColorOf(TextColor(this));
    style->SetColor(&color);
    const FontFamilyList family = TextFamily();
    style->SetFontFamily(&family);
}

// An anchor without href is no link: it returns before any link colour or underline is set, and
// its visited flag is left alone.
void NodeA::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    NodeAttr* href = GetAttribute(int16_t(kAttrHref));
    if (!href) return;
    bool visited = false;
    if (ElementDocument* document = ElementDocumentOf(this)) {
        const UniChar* url = nullptr;
        href->GetValue(&url);
        // Only the lowest bit of the state says visited. Without a document or a URL the link
        // counts as unvisited, and the flag is then cleared, not left at its earlier value.
        visited = url && (document->GetLinkVisitedState(url) & 1) != 0;
    }
    SetFlag(kFlagVisited, visited);
    LayoutProperties* style = GetLayoutProperties();
    const CSS2Color color = ColorOf(visited ? VisitedLinkColor(this) : LinkColor(this));
    style->SetColor(&color);
    style->SetTextDecoration(kDecorationUnderline);
}

void NodeBlock::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    // A center element centres whatever its align attribute says; the other tags handled here
    // follow the attribute.
    if (mTag == kTagCenter)
        style->SetTextAlign(kCSSValueTolmCenter);
    else
        SetBlockAlignment(this, style);
}

void NodeHeading::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    SetBlockAlignment(this, style);
    const FontFamilyList* family = style->GetFontFamily();
    // The heading font replaces only a missing family or a bare user default, such as the one
    // NodeHTML sets. A family with names, or with another generic, is kept, so a heading inside a
    // font element with a face shows that face.
    if (!family || (family->names.empty() &&
                    (family->generic == kCSSValueDefaultFamilyText || family->generic == kCSSValueDefaultFamilySans))) {
        const FontFamilyList heading =
            GenericFamily(Preferences::sSerifIsHeading ? kCSSValueSerif : kCSSValueSansSerif);
        style->SetFontFamily(&heading);
    }
}

void NodeBR::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    switch (ReadValueID(this, kAttrClear)) {
        case kValueLeft: style->SetClear(kCSSValueLeft); break;
        case kValueRight: style->SetClear(kCSSValueRight); break;
        // The HTML value "all" corresponds to the CSS value "both". Other unknown values leave
        // clear untouched.
        case kValueAll: style->SetClear(kCSSValueBoth); break;
        default: break;
    }
}

// Turns a font size attribute into pixels, each step being a factor of 1.2. An absolute number
// counts from 3, the default size; a relative one counts from the base size. With both sizes at
// 16, "5" is two steps up, 23.04, and gives 23, while "-1" gives 13.33 and so 13.
long NodeFont::FontSizeOfSteps(long number, bool relative, long baseSize, long defaultSize) {
    long steps = number;
    long base = baseSize;
    if (!relative) {
        steps = std::clamp(number, 1L, 7L) - 3;
        base = defaultSize;
    }
    // Absolute numbers are already within -2 to 4 here, so this limits only relative ones: "+50"
    // counts as six steps, just under three times the base.
    steps = std::clamp(steps, -6L, 6L);
    const double size = steps >= 0 ? base * std::pow(1.2, double(steps)) : base / std::pow(1.2, double(-steps));
    // The cast drops the fraction and does not round: 19.2 and 19.9 both give 19.
    return long(size);
}

// Serves both font and basefont. For font the attributes go into the element's own style; for
// basefont they change the document's text colour, base size and default family, which needs a
// document. The user's display settings decide whether the page's colours, sizes and faces count.
void NodeFont::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    const bool font = mTag == kTagFont;
    LayoutProperties* style = GetLayoutProperties();
    ElementDocument* document = ElementDocumentOf(this);
    const PrefsDisplay& display = DisplayPrefs(this);

    CSS2Color color;
    if (display.mUsePageColors && ReadColor(this, kAttrColor, color)) {
        if (font)
            style->SetColor(&color);
        else if (document)
            document->SetTextColor(RGBColor{color.red, color.green, color.blue});
    }
    long number = 0;
    if (ReadNumber(this, kAttrPointSize, number)) {
        if (font) {
            CSS2Length size;
            size.value = float(number);
            size.unit = kCSSUnitPoints;
            style->SetFontSize(&size);
        } else if (document) {
            document->SetBaseFontSize(int16_t(std::clamp(number, 0L, 32767L)));
        }
    }
    // This comes after the point size and sets the same property, so when both attributes are
    // given and page sizes are allowed, size wins.
    if (display.mUsePageFontSizes && ReadNumber(this, kAttrSize, number)) {
        // The number alone cannot tell "+2" from "2", so the sign is looked for in the attribute's
        // source text, after any leading white space.
        const UniChar* text = GetAttribute(int16_t(kAttrSize))->GetSourceValue();
        while (text && IsHTMLSpace(*text)) ++text;
        const bool relative = text && (*text == '+' || *text == '-');
        const long pixels = FontSizeOfSteps(number, relative, BaseFontSize(this), DefaultFontSize(this));
        if (font) {
            CSS2Length size;
            size.value = float(pixels);
            size.unit = kCSSUnitPixels;
            style->SetFontSize(&size);
        } else if (document && pixels != 0) {
            document->SetBaseFontSize(int16_t(std::clamp(pixels, 0L, 32767L)));
        }
    }
    if (display.mUsePageFonts) {
        if (NodeAttr* face = GetAttribute(int16_t(kAttrFace)); face && face->GetSourceValue()) {
            const FontFamilyList family = FamilyOfFace(face->GetSourceValue());
            if (font)
                style->SetFontFamily(&family);
            else if (document)
                document->SetDefaultFontFamily(&family);
        }
    }
}

void NodeHR::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    long size = 0;
    // The borders set below add one pixel above and one below, and the height makes up the rest.
    // Without a size, or with 0 or 1, the height is 0 and the rule is its two border lines alone;
    // a size of 4 gives a height of 3.
    const CSS2Unit height = Pixels(ReadNumber(this, kAttrSize, size) ? float(size > 0 ? size - 1 : size) : 0.0f);
    style->SetHeight(&height);
    CSS2Unit width;
    if (ReadLength(this, kAttrWidth, width)) style->SetWidth(&width);
    // Both side margins are reset first, so align puts a zero on one side only and the other keeps
    // the reset state. Centre or no align leaves both reset.
    style->SetMarginLeft(nullptr);
    style->SetMarginRight(nullptr);
    const CSS2Unit zero = Pixels(0);
    switch (ReadValueID(this, kAttrAlign)) {
        case kValueLeft: style->SetMarginLeft(&zero); break;
        case kValueRight: style->SetMarginRight(&zero); break;
        default: break;
    }
    const CSS2Unit margin = Ems(0.8f);
    style->SetMarginTop(&margin);
    style->SetMarginBottom(&margin, false);

    CSS2Color color;
    const bool hasColor = ReadColor(this, kAttrColor, color);
    if (hasColor)
        style->SetColor(&color);
    else
        color = ColorOf(RGBColor{0x8888, 0x8888, 0x8888});

    const CSS2Unit one = Pixels(1);
    style->SetBorderWidthTop(&one);
    style->SetBorderWidthLeft(&one);
    style->SetBorderWidthBottom(&one);
    style->SetBorderWidthRight(&one);
    style->SetBorderStyleTop(kCSSValueSolid);
    style->SetBorderStyleLeft(kCSSValueSolid);
    style->SetBorderStyleBottom(kCSSValueSolid);
    style->SetBorderStyleRight(kCSSValueSolid);

    bool noshade = false;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrNoshade))) attribute->GetValue(noshade);
    // Without shading, one colour fills the background and all four borders, so the rule looks
    // solid.
    if (noshade) {
        style->SetBackgroundColor(&color);
        style->SetBorderColorTop(&color);
        style->SetBorderColorLeft(&color);
        style->SetBorderColorBottom(&color);
        style->SetBorderColorRight(&color);
        return;
    }
    // A shaded rule is filled only when the page named a colour. Dark top and left edges against
    // light bottom and right ones make it look sunken.
    style->SetBackgroundColor(hasColor ? &color : nullptr);
    const RGBColor rgb{color.red, color.green, color.blue};
    // The default grey serves as the dark edge as it is; only a colour from the page is darkened.
    // The light edge is lightened twice in both cases.
    const CSS2Color dark = hasColor ? ColorOf(UGraphicUtils::Darken(rgb)) : color;
    const CSS2Color light = ColorOf(UGraphicUtils::Lighten(UGraphicUtils::Lighten(rgb)));
    style->SetBorderColorTop(&dark);
    style->SetBorderColorLeft(&dark);
    style->SetBorderColorBottom(&light);
    style->SetBorderColorRight(&light);
}

void NodeList::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    const int16_t type = ReadValueID(this, kAttrType);
    if (mTag == kTagOl) {
        long start = 1;
        // The start is set again on failure, so the counter begins at 1 whatever ReadNumber left
        // in the variable.
        if (!ReadNumber(this, kAttrStart, start)) start = 1;
        // The counter belongs to the list element. Items read and advance it in
        // NodeListItem::Initialize, so it has to exist with its start value before they are
        // numbered.
        CreateCounter(ListCounterName(), start);
        switch (type) {
            case kValueCapitalA: style->SetListStyleType(kCSSValueUpperAlpha); break;
            case kValueCapitalI: style->SetListStyleType(kCSSValueUpperRoman); break;
            case kValueA: style->SetListStyleType(kCSSValueLowerAlpha); break;
            case kValueI: style->SetListStyleType(kCSSValueLowerRoman); break;
            default: style->SetListStyleType(kCSSValueDecimal); break;
        }
        return;
    }
    switch (type) {
        case kValueDisc: style->SetListStyleType(kCSSValueDisc); return;
        case kValueSquare: style->SetListStyleType(kCSSValueSquare); return;
        case kValueCircle: style->SetListStyleType(kCSSValueCircle); return;
        default: break;
    }
    // Without a type, the bullet follows the nesting. Only ul and ol ancestors count, not menu or
    // dir, and the walk starts at the parent, so an outermost list has depth 0 and gets a disc.
    // Depth 1 gives a circle, 2 a square, and 3 a disc again.
    int depth = 0;
    for (Node* up = GetParent(); up; up = up->GetParent()) {
        if (up->IsElement() && (up->GetTag() == kTagUl || up->GetTag() == kTagOl)) ++depth;
    }
    static const int16_t kByDepth[] = {kCSSValueDisc, kCSSValueCircle, kCSSValueSquare};
    style->SetListStyleType(kByDepth[depth % 3]);
}

void NodeListItem::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutProperties();
    // Letter case matters: "A" and "a" choose different numberings. An unknown type leaves the
    // list style as it was.
    switch (ReadValueID(this, kAttrType)) {
        case kValue1: style->SetListStyleType(kCSSValueDecimal); break;
        case kValueCapitalA: style->SetListStyleType(kCSSValueUpperAlpha); break;
        case kValueCapitalI: style->SetListStyleType(kCSSValueUpperRoman); break;
        case kValueA: style->SetListStyleType(kCSSValueLowerAlpha); break;
        case kValueI: style->SetListStyleType(kCSSValueLowerRoman); break;
        case kValueDisc: style->SetListStyleType(kCSSValueDisc); break;
        case kValueCircle: style->SetListStyleType(kCSSValueCircle); break;
        case kValueSquare: style->SetListStyleType(kCSSValueSquare); break;
        default: break;
    }
    // Only noted here; Initialize applies it to the list's counter, so the style has to be
    // computed before the item is numbered.
    mHasNumber = ReadNumber(this, kAttrValue, mExplicitNumber);
    Node* listParent = GetParent();
    // One helper node between the item and its list is looked through. An item whose parent is
    // then neither ul nor ol has its marker placed inside; an item under a list, or without a
    // parent, gets a marker offset.
    if (listParent && listParent->IsHelperNode()) listParent = listParent->GetParent();
    if (listParent &&
        !(listParent->IsElement() && (listParent->GetTag() == kTagUl || listParent->GetTag() == kTagOl))) {
        style->SetListStylePosition(kCSSValueInside);
    } else {
        const CSS2Unit offset = Ems(0.4f);
        style->SetMarkerOffset(&offset);
    }
}

// Finds the list that numbers the item: the parent element, or the one above it when the parent is
// not a list. It looks no further, and here menu and dir count as lists too. The result is null
// when neither is a list.
NodeElement* NodeListItem::GetListElement() {
    NodeElement* list = GetParentNodeElement();
    if (list && !IsListTag(list->GetTag())) {
        NodeElement* above = list->GetParentNodeElement();
        list = above && IsListTag(above->GetTag()) ? above : nullptr;
    }
    return list;
}

void NodeListItem::Initialize(bool load, bool handlers) {
    NodeElement::Initialize(load, handlers);
    // An item takes its number once. Initializing it again must not advance the counter a second
    // time, or the items after it would shift.
    if (mNumbered) return;
    NodeElement* list = GetListElement();
    // A hidden or listless item leaves the counter alone and stays unnumbered, so a later
    // Initialize can still number it.
    if (!list || IsHidden()) return;
    mNumbered = true;
    long number = list->GetCounterValue(ListCounterName(), 1);
    if (mHasNumber) {
        number = mExplicitNumber;
        // An explicit value also moves the counter, so the following items go on from it: in a
        // list starting at 3, a second item with value 10 gives 3, 10, 11.
        list->SetCounterValue(ListCounterName(), number);
    }
    mListNumber = number;
    list->IncrementCounter(ListCounterName(), 1);
}

// On false the caller's number is left untouched.
bool NodeListItem::GetListNumber(long& number) const {
    if (!mNumbered) return false;
    number = mListNumber;
    return true;
}

// Gives null for an item without a number and for bullet or empty markers, which have no text.
// Otherwise the number is written in the computed list style, which a style sheet may have
// changed, followed by a full stop.
UniChar* NodeListItem::GetMarkerText() {
    long number = 0;
    if (!GetListNumber(number)) return nullptr;
    const int16_t type = GetLayoutProperties()->GetListStyleType();
    if (type == kCSSValueDisc || type == kCSSValueCircle || type == kCSSValueSquare || type == kCSSValueNone)
        return nullptr;
    static const UniChar kFullStop[] = {'.', 0};
    return GetCounterString(number, type, kFullStop);
}
