/*
 * Collects the values a parser adds to one CSS declaration, then checks them and expands
 * shorthands into longhands. The Add and New calls append typed values and mark the declaration
 * invalid when its property does not take them. Finished must come after the last value: it picks
 * the check for the property, rewrites mValues in place and, for a shorthand, links new longhand
 * declarations behind this one, which itself becomes one of the longhands. After that the Get
 * overloads and GetValueText read the result.
 */
#include "document/style/CSS2Declaration.h"

#include "document/style/CSS2Chain.h"
#include "document/style/CSS2Properties.h"
#include "document/values/CSSValueText.h"

#include <optional>
#include <span>
#include <utility>

namespace {

// The kind tells readers which member of a CSSValue counts, so each of these makers sets the kind
// together with the one member that belongs to it.
CSSValue KeywordValue(CSSValueID keyword) {
    CSSValue v;
    v.kind = kCSSTypeKeyword;
    v.keyword = keyword;
    return v;
}

CSSValue LengthValue(float value, int32_t unit) {
    CSSValue v;
    v.kind = kCSSTypeLength;
    v.unit = {value, unit};
    return v;
}

CSSValue PercentValue(float value) {
    CSSValue v;
    v.kind = kCSSTypePercentage;
    v.unit = {value, kCSSUnitPercent};
    return v;
}

CSSValue NumberValue(float value) {
    CSSValue v;
    v.kind = kCSSTypeNumber;
    v.unit = {value, kCSSUnitNumber};
    return v;
}

// A colour given by name of a keyword has kind colour and keeps the keyword inside the colour, so
// it is read through the CSS2Color overload of Get and not the CSSValueID one.
CSSValue ColorKeywordValue(CSSValueID keyword) {
    CSSValue v;
    v.kind = kCSSTypeColor;
    v.color.keyword = keyword;
    return v;
}

// The kind has to match as well as the keyword, because a counter value keeps its list style in
// the same keyword member.
bool IsKeyword(const CSSValue& v, CSSValueID k) { return v.kind == kCSSTypeKeyword && v.keyword == k; }
// A plain number does not count here. A unitless 0 still passes on properties that take no
// numbers, since AddNumber has stored it as a length of 0 pixels.
bool IsLengthOrPercent(const CSSValue& v) { return v.kind == kCSSTypeLength || v.kind == kCSSTypePercentage; }

}  // namespace

CSS2Declaration::CSS2Declaration() = default;

// Copies the content but not mNext and mPrevious, so the copy does not join the source's chain.
// The source is read without a test and must not be null.
CSS2Declaration::CSS2Declaration(const CSS2Declaration* source)
    : mProperty(source->mProperty),
      mImportant(source->mImportant),
      mInherit(source->mInherit),
      mInvalid(source->mInvalid),
      mValues(source->mValues) {}

// Does not delete the declarations linked behind this one; whoever owns the chain frees them
// through DeleteChain.
CSS2Declaration::~CSS2Declaration() = default;

// Deletes from first to the end of the chain. Members in front of first are not told, so first
// should be the head of its chain or already be unlinked from what comes before.
void CSS2Declaration::DeleteChain(CSS2Declaration* first) { DeleteLinks(first); }

// An inheriting declaration holds no values, so mInherit stands in for them here. Without either
// one there is nothing to apply.
bool CSS2Declaration::IsValid() const {
    return mProperty != kCSSPropertyUnknown && !mInvalid && (!mValues.empty() || mInherit);
}

// The mark sticks: nothing in this class's code clears mInvalid again, so one refused value spoils
// the whole declaration even if later values fit. Returning false lets callers write the refusal
// as their return statement.
bool CSS2Declaration::Refuse() {
    mInvalid = true;
    return false;
}

bool CSS2Declaration::Allows(CSSTypeID kind) const { return CSS2Properties::IsValidPropertyType(mProperty, kind); }

// Checks only that the property takes this kind of value. How many values there are, and in what
// order, is left to Finished.
bool CSS2Declaration::Append(CSSValue value) {
    if (!Allows(value.kind)) return Refuse();
    mValues.push_back(std::move(value));
    return true;
}

// ---- Adding values ----

bool CSS2Declaration::AddString(CSSText text) {
    CSSValue v;
    v.kind = kCSSTypeString;
    v.text = std::move(text);
    return Append(std::move(v));
}

bool CSS2Declaration::AddIdentifier(CSSText text) {
    CSSValue v;
    v.kind = kCSSTypeIdentifier;
    v.text = std::move(text);
    return Append(std::move(v));
}

bool CSS2Declaration::AddURL(std::string url) {
    CSSValue v;
    v.kind = kCSSTypeURL;
    v.url = std::move(url);
    return Append(std::move(v));
}

bool CSS2Declaration::AddColor(const CSS2Color& color) {
    CSSValue v;
    v.kind = kCSSTypeColor;
    v.color = color;
    return Append(std::move(v));
}

bool CSS2Declaration::AddRect(const CSS2Rect& rect) {
    CSSValue v;
    v.kind = kCSSTypeRect;
    v.rect = rect;
    return Append(std::move(v));
}

bool CSS2Declaration::AddAttribute(short attribute) {
    CSSValue v;
    v.kind = kCSSTypeAttribute;
    v.attribute = attribute;
    return Append(std::move(v));
}

// A style of zero means none was named and becomes decimal. The name goes into text and the style
// into keyword, which is where the CSS2Counter overload of Get looks for them.
bool CSS2Declaration::AddCounter(CSSText name, CSSText separator, CSSValueID style) {
    CSSValue v;
    v.kind = kCSSTypeCounter;
    v.text = std::move(name);
    v.separator = separator.empty() ? MakeCSSText(nullptr, 0) : std::move(separator);
    v.keyword = style ? style : kCSSValueDecimal;
    return Append(std::move(v));
}

bool CSS2Declaration::AddLength(const CSS2Unit& length) {
    CSSValue v;
    v.kind = kCSSTypeLength;
    v.unit = length;
    return Append(std::move(v));
}

bool CSS2Declaration::AddPercentage(float percentage) {
    if (!Allows(kCSSTypePercentage)) return Refuse();
    mValues.push_back(PercentValue(percentage));
    return true;
}

// Where the property takes numbers the value stays a number. Otherwise it is turned into pixels: 0
// at any time, another number only when lax is set, and laxUsed then tells the caller that the
// leniency was needed. So 12 on a property that takes lengths but no numbers becomes 12 pixels
// with lax and is refused without it.
bool CSS2Declaration::AddNumber(float number, bool& laxUsed, bool lax) {
    if (Allows(kCSSTypeNumber)) {
        mValues.push_back(NumberValue(number));
        return true;
    }
    if (number != 0) {
        if (!lax) return Refuse();
        laxUsed = true;
        if (!Allows(kCSSTypeLength)) return Refuse();
    }
    AddLength({number, kCSSUnitPixels});
    return true;
}

// Takes a keyword after checking it against the property. Three keywords are not simply stored: a
// leading inherit, and the two forms of currentColor.
bool CSS2Declaration::AddValueID(CSSValueID value) {
    if (!CSS2Properties::IsValidPropertyValue(mProperty, value)) return Refuse();
    // Only a leading inherit applies to the whole declaration. One that follows other values is
    // stored as an ordinary keyword, which ColorKeywordsToColors can later turn into a colour.
    if (value == kCSSValueInherit && mValues.empty()) {
        mInherit = true;
        const std::span<const CSSPropertyID> longhands = CSS2Properties::GetLonghands(mProperty);
        if (!longhands.empty()) {
            // A shorthand is expanded at once, because with mInherit set Finished does no
            // expansion. With four longhands, the first three become new declarations and this one
            // turns into the fourth.
            for (size_t i = 0; i + 1 < longhands.size(); ++i) NewDeclarationInherit(longhands[i]);
            mProperty = longhands.back();  // the last one named is what this declaration becomes
        }
        return true;
    }
    // This keyword is accepted without storing a value, so when it stands alone mValues stays
    // empty and Finished marks the declaration invalid. The requesting form on the next line is
    // the one that ends up stored as currentColor.
    if (value == kCSSValueCurrentColor) return true;
    if (value == kCSSValueRequestCurrentColor) value = kCSSValueCurrentColor;
    mValues.push_back(KeywordValue(value));
    return true;
}

// A comma is kept as a value of its own, so that checks such as ResolveTextShadow can see where
// one list element ends.
bool CSS2Declaration::NewCommaListElement() {
    if (!CSS2Properties::IsValidPropertyCommaList(mProperty)) return Refuse();
    if (mProperty == kCSSPropertyFontFamily) return true;  // family names stand apart as separate values
    CSSValue v;
    v.kind = kCSSTypeComma;
    mValues.push_back(std::move(v));
    return true;
}

// Only the font shorthand has a slash, between the size and the line height; ResolveFontShortcut
// reads it.
bool CSS2Declaration::NewSlashElement() {
    if (mProperty != kCSSPropertyFont) return Refuse();
    CSSValue v;
    v.kind = kCSSTypeSlash;
    mValues.push_back(std::move(v));
    return true;
}

// ---- Reading ----

const CSSValue* CSS2Declaration::GetValue(short index) const {
    return (index >= 0 && index < short(mValues.size())) ? &mValues[size_t(index)] : nullptr;
}

CSSTypeID CSS2Declaration::GetType(short index) const {
    const CSSValue* v = GetValue(index);
    return v ? v->kind : kCSSTypeNone;
}

// Percentages, lengths and numbers share the unit member, and the unit inside it tells them apart.
// As in the other overloads, out is left as it was when the kind does not match.
bool CSS2Declaration::Get(CSS2Unit& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || (v->kind != kCSSTypePercentage && v->kind != kCSSTypeLength && v->kind != kCSSTypeNumber)) return false;
    out = v->unit;
    return true;
}

// For a keyword only out.keyword is written, and value and unit keep whatever they held. Callers
// must look at keyword first: 0 means that value and unit are the ones to use.
bool CSS2Declaration::Get(CSS2Length& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v) return false;
    if (v->kind == kCSSTypeKeyword) {
        out.keyword = v->keyword;
        return true;
    }
    if (v->kind != kCSSTypePercentage && v->kind != kCSSTypeLength && v->kind != kCSSTypeNumber) return false;
    out.keyword = 0;
    out.value = v->unit.value;
    out.unit = v->unit.unit;
    return true;
}

bool CSS2Declaration::Get(CSSValueID& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || v->kind != kCSSTypeKeyword) return false;
    out = v->keyword;
    return true;
}

bool CSS2Declaration::Get(CSS2Color& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || v->kind != kCSSTypeColor) return false;
    out = v->color;
    return true;
}

bool CSS2Declaration::Get(CSS2Rect& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || v->kind != kCSSTypeRect) return false;
    out = v->rect;
    return true;
}

// Hands out pointers to the text held in this declaration, not copies. They must not be used after
// the value is changed, moved out by an expansion or deleted.
bool CSS2Declaration::Get(CSS2Counter* out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || !out || v->kind != kCSSTypeCounter) return false;
    out->name = v->text.data();
    out->separator = v->separator.data();
    out->style = v->keyword;
    return true;
}

// Reads a number as an integer. The fraction is cut off toward zero, so 2.9 gives 2 and -2.9 gives
// -2.
bool CSS2Declaration::Get(long& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || v->kind != kCSSTypeNumber) return false;
    // As a float, 2147483647 rounds up to 2147483648, so the upper test catches just the values
    // that do not fit 32 bits. The next smaller float, 2147483520, is still converted directly.
    const float f = v->unit.value;
    // Saturate: a huge z-index or counter step must not wrap into a small or negative one.
    out = f >= 2147483647.0f ? 2147483647L : f <= -2147483648.0f ? -2147483647L - 1 : long(f);
    return true;
}

bool CSS2Declaration::Get(short& out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || v->kind != kCSSTypeAttribute) return false;
    out = v->attribute;
    return true;
}

// The text stays owned by the stored value, so the pointer is good only as long as that value
// remains in place. Strings and identifiers are not told apart here; GetType does that.
bool CSS2Declaration::Get(const UniChar** out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || (v->kind != kCSSTypeString && v->kind != kCSSTypeIdentifier)) return false;
    *out = v->text.data();
    return true;
}

bool CSS2Declaration::Get(const char** out, short index) const {
    const CSSValue* v = GetValue(index);
    if (!v || v->kind != kCSSTypeURL) return false;
    *out = v->url.c_str();
    return true;
}

// ---- Expansion helpers ----

CSS2Declaration* CSS2Declaration::Last() {
    CSS2Declaration* d = this;
    while (d->mNext) d = d->mNext;
    return d;
}

// Moves values that carry text out of their slot and copies the others. That is why
// ResolveShortcut can use the same length or keyword for several sides, while a text can be taken
// only once. The slot stays in place, so the other indexes remain right. The index is not checked
// and must be in range.
CSSValue CSS2Declaration::TakeValue(short index) {
    CSSValue& slot = mValues[size_t(index)];
    if (slot.kind == kCSSTypeString || slot.kind == kCSSTypeIdentifier || slot.kind == kCSSTypeURL ||
        slot.kind == kCSSTypeCounter) {
        CSSValue moved = std::move(slot);
        slot = CSSValue();
        return moved;
    }
    return slot;
}

// Makes a longhand with this declaration's importance as it stands now and links it to the end of
// the chain. Only the links of the declarations change; a pointer to the last member that an owner
// keeps is not moved along. The new declaration belongs to the chain and goes with DeleteChain.
CSS2Declaration* CSS2Declaration::NewDeclaration(CSSPropertyID property, CSSValue value) {
    auto* d = new CSS2Declaration();
    d->mProperty = property;
    d->mImportant = mImportant;
    d->mValues.push_back(std::move(value));
    CSS2Declaration* last = Last();
    last->mNext = d;
    d->mPrevious = last;
    return d;
}

CSS2Declaration* CSS2Declaration::NewDeclaration(CSSPropertyID property, short index) {
    return NewDeclaration(property, TakeValue(index));
}

// Sets mInherit and adds no value. Finished would take an inheriting declaration that also has
// values as invalid.
CSS2Declaration* CSS2Declaration::NewDeclarationInherit(CSSPropertyID property) {
    auto* d = new CSS2Declaration();
    d->mProperty = property;
    d->mImportant = mImportant;
    d->mInherit = true;
    CSS2Declaration* last = Last();
    last->mNext = d;
    d->mPrevious = last;
    return d;
}

// Turns this declaration itself into one longhand. Since it clears mValues, an expansion must call
// it last, after the other longhands have taken their values. The value is passed by copy or move,
// so it outlives the clearing even when it came from mValues.
void CSS2Declaration::SetDeclaration(CSSPropertyID property, CSSValue value) {
    mProperty = property;
    mValues.clear();
    mValues.push_back(std::move(value));
}

// TakeValue runs before the call, so the value has left mValues by the time the list is cleared.
void CSS2Declaration::SetDeclaration(CSSPropertyID property, short index) {
    SetDeclaration(property, TakeValue(index));
}

// Gives these keywords the colour kind, so that the border expansions, which sort values by kind,
// do not take transparent for a border style. Other keywords, currentColor among them, stay
// keywords.
void CSS2Declaration::ColorKeywordsToColors() {
    for (CSSValue& v : mValues)
        if (v.kind == kCSSTypeKeyword &&
            (v.keyword == kCSSValueInvert || v.keyword == kCSSValueTransparent || v.keyword == kCSSValueInherit))
            v = ColorKeywordValue(v.keyword);
}

// Turns thin, medium and thick into 1, 3 and 5 pixels and refuses negative lengths. Values of
// other kinds are passed over, so it can run on a whole border shorthand: thin solid red becomes
// 1px solid red. With exactlyOne set, a second value is refused as well.
bool CSS2Declaration::CheckBorderWidths(bool exactlyOne) {
    if (exactlyOne && mValues.size() != 1) return false;
    for (CSSValue& v : mValues) {
        if (IsKeyword(v, kCSSValueThin))
            v = LengthValue(1, kCSSUnitPixels);
        else if (IsKeyword(v, kCSSValueMedium))
            v = LengthValue(3, kCSSUnitPixels);
        else if (IsKeyword(v, kCSSValueThick))
            v = LengthValue(5, kCSSUnitPixels);
        else if (v.kind == kCSSTypeLength && v.unit.value < 0)
            return false;
    }
    return true;
}

// Expands a shorthand of four sides, listed as top, right, bottom, left. The kind names what each
// value must be; a length also admits percentages. All values are checked before the first
// longhand is made, so a refusal leaves the chain as it was. Finished has already turned away an
// empty list, so there is a first value to use.
bool CSS2Declaration::ResolveShortcut(CSSTypeID kind) {
    const std::span<const CSSPropertyID> sides = CSS2Properties::GetLonghands(mProperty);
    const CSSPropertyID top = sides[0], right = sides[1], bottom = sides[2], left = sides[3];
    const size_t n = mValues.size();
    if (n > 4) return false;
    for (const CSSValue& v : mValues) {
        bool fits = v.kind == kind;
        if (kind == kCSSTypeLength)
            fits = IsLengthOrPercent(v);
        else if (kind == kCSSTypeNone)  // "any": margins take lengths, percentages and keywords
            fits = IsLengthOrPercent(v) || v.kind == kCSSTypeKeyword;
        if (!fits) return false;
    }
    // Sides without a value borrow one. One value serves all four; of two, the first is top and
    // bottom and the second right and left; of three, left repeats the second. So 1px 2px 3px
    // gives top 1, right 2, bottom 3, left 2.
    NewDeclaration(right, short(n >= 2 ? 1 : 0));
    NewDeclaration(bottom, short(n >= 3 ? 2 : 0));
    NewDeclaration(left, short(n == 3 ? 1 : n - 1));
    SetDeclaration(top, 0);
    return true;
}

// Sorts up to three values by kind, in whatever order they come, and appends a default of 3 pixels
// or none for a missing width or style. A missing colour is reported as -1, since the callers
// treat it differently. The results are indexes and not pointers because appending may move the
// values in memory.
bool CSS2Declaration::FindBorderParts(int& width, int& style, int& color) {
    const size_t n = mValues.size();
    if (n >= 4) return false;
    width = color = style = -1;
    for (size_t i = 0; i < n; ++i) {
        const CSSValue& v = mValues[i];
        if (v.kind == kCSSTypeLength)
            width = int(i);
        else if (v.kind == kCSSTypeColor)
            color = int(i);
        else if (v.kind == kCSSTypeKeyword)
            style = int(i);
        else
            return false;
    }
    if (width < 0) {
        mValues.push_back(LengthValue(3, kCSSUnitPixels));
        width = int(mValues.size() - 1);
    }
    if (style < 0) {
        mValues.push_back(KeywordValue(kCSSValueNone));
        style = int(mValues.size() - 1);
    }
    return true;
}

// Expands the border of one side, or the outline, into width, style and colour. It relies on the
// longhands being listed as width, colour, style.
bool CSS2Declaration::ResolveShortcut() {
    const std::span<const CSSPropertyID> parts = CSS2Properties::GetLonghands(mProperty);
    const CSSPropertyID widthProperty = parts[0], colorProperty = parts[1], styleProperty = parts[2];
    int width, style, color;
    if (!FindBorderParts(width, style, color)) return false;
    // The outline's default colour is invert, that of a border currentColor. Appending it before
    // the count below matters: 1px 2px red gets a default style and reaches four values, whereas
    // one value of each kind makes exactly three.
    if (color < 0) {
        mValues.push_back(colorProperty == kCSSPropertyOutlineColor ? KeywordValue(kCSSValueInvert)
                                                                    : KeywordValue(kCSSValueCurrentColor));
        color = int(mValues.size() - 1);
    }
    // A fourth value means two of one kind.
    if (mValues.size() >= 4) return false;
    NewDeclaration(widthProperty, short(width));
    NewDeclaration(styleProperty, short(style));
    SetDeclaration(colorProperty, short(color));
    // By now only the colour is left in mValues. This turns the default invert, added above as a
    // keyword, into a colour value.
    ColorKeywordsToColors();
    return true;
}

// Expands border for all four sides at once. Without a colour no colour declarations are made, so
// thin solid gives eight longhands and thin solid red twelve, this declaration included.
bool CSS2Declaration::ResolveBorderShortcut() {
    int width, style, color;
    if (!FindBorderParts(width, style, color) || mValues.size() >= 4) return false;
    // The longhands: the colours, the styles, the widths, each top, right, bottom, left. The
    // declarations are made colours (the right one first), widths, styles.
    const std::span<const CSSPropertyID> longhands = CSS2Properties::GetLonghands(kCSSPropertyBorder);
    if (color >= 0) {
        // Copies are taken because each value goes to four sides; the loops hand out a fresh copy
        // every time.
        const CSSValue c = mValues[size_t(color)];
        for (size_t i : {1, 0, 2, 3}) NewDeclaration(longhands[i], c);
    }
    const CSSValue w = mValues[size_t(width)];
    const CSSValue s = mValues[size_t(style)];
    for (size_t i = 8; i < 12; ++i) NewDeclaration(longhands[i], w);
    for (size_t i = 4; i < 7; ++i) NewDeclaration(longhands[i], s);
    // The left style is left out of the loop above because this declaration takes it over, once
    // everything else has been handed out.
    SetDeclaration(longhands[7], s);
    return true;
}

// Sorts the values into one slot for each font property, then makes the longhands from the slots.
// This declaration ends up as font-style. Nothing is linked to the chain until the values have
// passed the checks.
bool CSS2Declaration::ResolveFontShortcut() {
    enum Group { kStyle, kVariant, kWeight, kStretch, kSize, kLineHeight, kGroups };
    CSSValue slot[kGroups];
    // The two flags differ for normal: it fills slots and marks them in set only. explicitSet
    // means that a value was given for that very property.
    bool set[kGroups] = {};
    bool explicitSet[kGroups] = {};
    // Both are later tested as true or false, so the blank keyword has to be zero to mean that
    // none was named.
    CSSValueID systemFont = kCSSValueBlank;
    CSSValueID generic = kCSSValueBlank;
    std::vector<CSSValue> families;
    bool afterSlash = false;
    auto put = [&](Group g, CSSValue v) {
        slot[g] = std::move(v);
        set[g] = explicitSet[g] = true;
    };
    // The values come in their order: style, variant and weight, then the size (and a line
    // height after a slash right after it), then the families. Anything out of that order
    // makes the declaration invalid, as does a missing size or family.
    bool sizeSeen = false;
    bool familySeen = false;
    for (size_t i = 0; i < mValues.size(); ++i) {
        CSSValue& v = mValues[i];
        const bool slashBefore = afterSlash;
        // The flag covers only the value directly after the slash. If it is still set when the
        // loop ends, the slash had nothing behind it and the declaration is refused.
        afterSlash = false;
        if (slashBefore && explicitSet[kLineHeight]) return false;
        if (slashBefore && v.kind != kCSSTypeLength && v.kind != kCSSTypePercentage && v.kind != kCSSTypeNumber &&
            !IsKeyword(v, kCSSValueNormal) && !IsKeyword(v, kCSSValueInherit))
            return false;
        switch (v.kind) {
            case kCSSTypeLength:
            case kCSSTypePercentage:
                // In 12px/150% serif the first length is the size and the one after the slash the
                // line height. A second length without a slash is refused.
                if (slashBefore)
                    put(kLineHeight, v);
                else if (!explicitSet[kSize])
                    put(kSize, v);
                else
                    return false;
                sizeSeen = true;
                break;
            case kCSSTypeSlash:
                // A slash needs a size before it and may come only once, ahead of the families.
                if (!sizeSeen || familySeen || explicitSet[kLineHeight] || i == 0) return false;
                afterSlash = true;
                break;
            case kCSSTypeNumber:
                // A bare number can only be a line height, as the 1.5 in 12px/1.5 serif. Numeric
                // weights are looked for among the keywords below.
                if (!slashBefore) return false;
                put(kLineHeight, v);
                break;
            case kCSSTypeString:
            case kCSSTypeIdentifier: {
                if (!sizeSeen) return false;
                familySeen = true;
                // Moves the name out and leaves a blank value behind, so the count of mValues
                // stays the same. Quoted and unquoted names both become strings, one kind for
                // readers of font-family.
                CSSValue family = std::move(v);
                family.kind = kCSSTypeString;
                v = CSSValue();
                families.push_back(std::move(family));
                break;
            }
            case kCSSTypeComma: break;
            case kCSSTypeKeyword: {
                const CSSValueID k = v.keyword;
                const bool familyKeyword = k == kCSSValueCursive || k == kCSSValueFantasy || k == kCSSValueMonospace ||
                                           k == kCSSValueSansSerif || k == kCSSValueSerif ||
                                           k == kCSSValueDefaultFamilyText || k == kCSSValueDefaultFamilySans;
                const bool systemKeyword = k == kCSSValueCaption || k == kCSSValueIcon || k == kCSSValueMenu ||
                                           k == kCSSValueMessageBox || k == kCSSValueSmallCaption ||
                                           k == kCSSValueStatusBar;
                // Before the size only style, variant, weight and size keywords; after it only
                // families (and a line height's normal after the slash).
                if (familyKeyword) {
                    if (!sizeSeen) return false;
                    familySeen = true;
                } else if (!systemKeyword && !(slashBefore && k == kCSSValueNormal) && sizeSeen) {
                    return false;
                }
                // The range test needs the keywords from W100 to W900 to be numbered without a
                // gap.
                if ((k >= kCSSValueW100 && k <= kCSSValueW900) || k == kCSSValueBold || k == kCSSValueBolder ||
                    k == kCSSValueLighter)
                    put(kWeight, v);
                else if (k == kCSSValueItalic || k == kCSSValueOblique)
                    put(kStyle, v);
                else if (k == kCSSValueSmallCaps)
                    put(kVariant, v);
                else if (k == kCSSValueCondensed || k == kCSSValueExpanded || k == kCSSValueExtraCondensed ||
                         k == kCSSValueExtraExpanded || k == kCSSValueNarrower || k == kCSSValueSemiCondensed ||
                         k == kCSSValueSemiExpanded || k == kCSSValueUltraCondensed || k == kCSSValueUltraExpanded ||
                         k == kCSSValueWider)
                    put(kStretch, v);
                else if (k == kCSSValueLarge || k == kCSSValueLarger || k == kCSSValueMedium || k == kCSSValueSmall ||
                         k == kCSSValueSmaller || k == kCSSValueXLarge || k == kCSSValueXSmall ||
                         k == kCSSValueXxLarge || k == kCSSValueXxSmall || k == kCSSValueXxxLarge) {
                    // Unlike the slots for style or weight, where a later keyword replaces an
                    // earlier one, the size may be given only once.
                    if (explicitSet[kSize]) return false;
                    put(kSize, v);
                    sizeSeen = true;
                } else if (k == kCSSValueCaption || k == kCSSValueIcon || k == kCSSValueMenu ||
                           k == kCSSValueMessageBox || k == kCSSValueSmallCaption || k == kCSSValueStatusBar)
                    systemFont = k;
                else if (k == kCSSValueCursive || k == kCSSValueFantasy || k == kCSSValueMonospace ||
                         k == kCSSValueSansSerif || k == kCSSValueSerif || k == kCSSValueDefaultFamilyText ||
                         k == kCSSValueDefaultFamilySans) {
                    // The first generic family wins: 12px serif, monospace keeps serif.
                    if (!generic) generic = k;
                } else if (k == kCSSValueNormal) {
                    if (slashBefore) {
                        put(kLineHeight, v);
                    } else {
                        // A normal before the size does not say which property it means, so it
                        // fills whatever is still open without claiming it. In normal bold 12px
                        // serif, bold still replaces the weight. The size is not among them, as
                        // normal is no size.
                        for (Group g : {kLineHeight, kStyle, kVariant, kWeight, kStretch})
                            if (!set[g]) {
                                slot[g] = v;
                                set[g] = true;
                            }
                    }
                }
                break;
            }
            default: return false;
        }
    }
    const CSSValue normal = KeywordValue(kCSSValueNormal);
    if (systemFont) {
        // A system font name must be the only value. This also refuses one that comes after a
        // size, which the order test in the loop lets through.
        if (mValues.size() != 1) return false;
        // The sizes are points: 11 for icon, 12 for small-caption and 14 for the other names.
        const float size = systemFont == kCSSValueIcon ? 11 : systemFont == kCSSValueSmallCaption ? 12 : 14;
        CSSValue family;
        family.kind = kCSSTypeString;
        family.text = MakeCSSText("Lucida Grande");
        NewDeclaration(kCSSPropertyFontVariant, normal);
        NewDeclaration(kCSSPropertyFontWeight, normal);
        NewDeclaration(kCSSPropertyFontStretch, normal);
        NewDeclaration(kCSSPropertyFontSize, LengthValue(size, kCSSUnitPoints));
        NewDeclaration(kCSSPropertyLineHeight, normal);
        NewDeclaration(kCSSPropertyFontFamily, std::move(family));
        SetDeclaration(kCSSPropertyFontStyle, normal);
        return true;
    }
    if (!explicitSet[kSize] || afterSlash) return false;
    // The font must name a family, be it a generic keyword or a name.
    if (!generic && families.empty()) return false;
    // Properties not mentioned are reset to normal. The line height is not: it gets a declaration
    // only if it was given or filled by a normal, so 12px serif makes none.
    for (Group g : {kStyle, kVariant, kWeight, kStretch})
        if (!set[g]) slot[g] = normal;
    NewDeclaration(kCSSPropertyFontVariant, slot[kVariant]);
    NewDeclaration(kCSSPropertyFontWeight, slot[kWeight]);
    NewDeclaration(kCSSPropertyFontStretch, slot[kStretch]);
    if (explicitSet[kSize]) NewDeclaration(kCSSPropertyFontSize, slot[kSize]);
    if (set[kLineHeight]) NewDeclaration(kCSSPropertyLineHeight, slot[kLineHeight]);
    // The generic family goes first and the names follow in their order, so Arial, serif is stored
    // as serif and then Arial. The declaration is made with a value in any case; without a generic
    // family that placeholder is removed before the names are added.
    CSS2Declaration* family = NewDeclaration(kCSSPropertyFontFamily, KeywordValue(generic));
    if (!generic) family->mValues.clear();
    for (CSSValue& f : families) family->mValues.push_back(std::move(f));
    SetDeclaration(kCSSPropertyFontStyle, slot[kStyle]);
    return true;
}

// Sorts at most three values in any order into image, type and position. What is missing becomes
// none, disc and outside.
bool CSS2Declaration::ResolveListShortcut() {
    if (mValues.size() >= 4) return false;
    CSSValue image, type, position;
    bool hasImage = false, hasType = false, hasPosition = false;
    for (CSSValue& v : mValues) {
        if (v.kind == kCSSTypeURL) {
            image = std::move(v);
            v = CSSValue();
            hasImage = true;
        } else if (IsKeyword(v, kCSSValueNone)) {
            // A none as the first of image and type stands for both: none inside gives no image
            // and no marker. An image that follows still replaces the image half, so none with a
            // URL after it keeps type none.
            if (!hasImage && !hasType) {
                image = type = v;
                hasImage = hasType = true;
            }
        } else if (IsKeyword(v, kCSSValueInside) || IsKeyword(v, kCSSValueOutside)) {
            if (hasPosition) return false;
            position = v;
            hasPosition = true;
        } else if (v.kind == kCSSTypeKeyword) {
            if (hasType) return false;
            type = v;
            hasType = true;
        } else {
            return false;
        }
    }
    if (!hasImage) image = KeywordValue(kCSSValueNone);
    if (!hasType) type = KeywordValue(kCSSValueDisc);
    if (!hasPosition) position = KeywordValue(kCSSValueOutside);
    NewDeclaration(kCSSPropertyListStyleImage, std::move(image));
    NewDeclaration(kCSSPropertyListStyleType, std::move(type));
    SetDeclaration(kCSSPropertyListStylePosition, std::move(position));
    return true;
}

// Takes at most six values: colour, image, repeat, attachment and two for the position. They may
// come in any order, but a second value of the same group, or a third for the position, is
// refused. Missing groups get their defaults, so each background longhand is set.
bool CSS2Declaration::ResolveBackgroundShortcut() {
    if (mValues.size() >= 7) return false;
    CSSValue color, image, repeat, attachment;
    bool hasColor = false, hasImage = false, hasRepeat = false, hasAttachment = false;
    std::vector<CSSValue> position;
    for (CSSValue& v : mValues) {
        const bool positionKeyword = IsKeyword(v, kCSSValueTop) || IsKeyword(v, kCSSValueBottom) ||
                                     IsKeyword(v, kCSSValueLeft) || IsKeyword(v, kCSSValueRight) ||
                                     IsKeyword(v, kCSSValueCenter);
        if (v.kind == kCSSTypeColor || IsKeyword(v, kCSSValueTransparent) || IsKeyword(v, kCSSValueInherit)) {
            if (hasColor) return false;
            color = v;
            hasColor = true;
        } else if (IsLengthOrPercent(v) || positionKeyword) {
            if (position.size() == 2) return false;
            position.push_back(v);
        } else if (v.kind == kCSSTypeURL || IsKeyword(v, kCSSValueNone)) {
            if (hasImage) return false;
            image = std::move(v);
            v = CSSValue();
            hasImage = true;
        } else if (IsKeyword(v, kCSSValueRepeat) || IsKeyword(v, kCSSValueRepeatX) || IsKeyword(v, kCSSValueRepeatY) ||
                   IsKeyword(v, kCSSValueNoRepeat)) {
            if (hasRepeat) return false;
            repeat = v;
            hasRepeat = true;
        } else if (IsKeyword(v, kCSSValueScroll) || IsKeyword(v, kCSSValueFixed)) {
            if (hasAttachment) return false;
            attachment = v;
            hasAttachment = true;
        } else if (v.kind != kCSSTypeKeyword) {
            return false;
        }
    }
    if (!hasImage) image = KeywordValue(kCSSValueNone);
    if (!hasColor) color = KeywordValue(kCSSValueTransparent);
    // Completes the position to two values for CheckBgPos. No position becomes top left, which
    // turns into 0% 0%; a single 10px is joined by center and turns into 10px 50%.
    if (position.empty()) {
        position.push_back(KeywordValue(kCSSValueTop));
        position.push_back(KeywordValue(kCSSValueLeft));
    } else if (position.size() == 1) {
        position.push_back(KeywordValue(kCSSValueCenter));
    }
    if (!hasAttachment) attachment = KeywordValue(kCSSValueScroll);
    if (!hasRepeat) repeat = KeywordValue(kCSSValueRepeat);
    NewDeclaration(kCSSPropertyBackgroundImage, std::move(image));
    NewDeclaration(kCSSPropertyBackgroundRepeat, std::move(repeat));
    NewDeclaration(kCSSPropertyBackgroundAttachment, std::move(attachment));
    CSS2Declaration* pos = NewDeclaration(kCSSPropertyBackgroundPosition, std::move(position[0]));
    pos->mValues.push_back(std::move(position[1]));
    // The check runs on the new declaration's own values and replaces its keywords by percentages.
    const bool positionValid = pos->CheckBgPos();
    SetDeclaration(kCSSPropertyBackgroundColor, std::move(color));
    // The default transparent was made as a keyword; this gives it the colour kind that given
    // colours already have.
    ColorKeywordsToColors();
    // Finished marks only the declaration it was called on, so the position has to be marked here.
    if (!positionValid) pos->mInvalid = true;
    return positionValid;
}

// Rewrites a position as two values, horizontal first, with keywords replaced by percentages. It
// returns false for combinations that do not name one place on each axis.
bool CSS2Declaration::CheckBgPos() {
    const size_t n = mValues.size();
    auto pct = [](float f) { return PercentValue(f); };
    if (n == 1) {
        // Copied because the list is cleared and refilled next. The axis not named is centred:
        // right gives 100% 50% and top gives 50% 0%.
        const CSSValue v = mValues[0];
        mValues.clear();
        if (v.kind == kCSSTypeKeyword) {
            switch (v.keyword) {
                case kCSSValueBottom: mValues = {pct(50), pct(100)}; break;
                case kCSSValueLeft: mValues = {pct(0), pct(50)}; break;
                case kCSSValueRight: mValues = {pct(100), pct(50)}; break;
                case kCSSValueTop: mValues = {pct(50), pct(0)}; break;
                default: mValues = {pct(50), pct(50)}; break;
            }
        } else if (IsLengthOrPercent(v)) {
            mValues = {v, pct(50)};
        } else {
            return false;
        }
        return true;
    }
    if (n != 2) return false;
    const CSSValue a = mValues[0];
    const CSSValue b = mValues[1];
    const bool ka = a.kind == kCSSTypeKeyword, kb = b.kind == kCSSTypeKeyword;
    if (ka && kb) {
        // Two keywords may come in either order, so each axis is filled by what the keyword means
        // and not by where it stands: top right gives 100% 0%. An axis left open, as in left
        // right, makes the pair invalid.
        std::optional<float> h, v;
        auto apply = [&](CSSValueID k) {
            if (k == kCSSValueBottom)
                v = 100;
            else if (k == kCSSValueTop)
                v = 0;
            else if (k == kCSSValueLeft)
                h = 0;
            else if (k == kCSSValueRight)
                h = 100;
        };
        apply(a.keyword);
        apply(b.keyword);
        const bool centerFirst = a.keyword == kCSSValueCenter;
        const bool centerSecond = b.keyword == kCSSValueCenter && a.keyword != kCSSValueCenter;
        // center fits both axes, so it takes the one the other keyword leaves open: center bottom
        // gives 50% 100%, and center twice gives 50% 50%.
        if (centerFirst || centerSecond) {
            if (!h) h = 50;
            if (!v) v = 50;
        }
        if (!h || !v) return false;
        mValues = {pct(*h), pct(*v)};
        return true;
    }
    // Next to a length the order is fixed, horizontal before vertical. So left 20px becomes 0%
    // 20px, while top 20px is refused.
    if (ka && IsLengthOrPercent(b)) {
        float h;
        if (a.keyword == kCSSValueLeft)
            h = 0;
        else if (a.keyword == kCSSValueCenter)
            h = 50;
        else if (a.keyword == kCSSValueRight)
            h = 100;
        else
            return false;
        mValues = {pct(h), b};
        return true;
    }
    if (IsLengthOrPercent(a) && kb) {
        float v;
        if (b.keyword == kCSSValueBottom)
            v = 100;
        else if (b.keyword == kCSSValueCenter)
            v = 50;
        else if (b.keyword == kCSSValueTop)
            v = 0;
        else
            return false;
        mValues = {a, pct(v)};
        return true;
    }
    if (IsLengthOrPercent(a) && IsLengthOrPercent(b)) return true;
    return false;
}

// Brings the list into strict pairs of name and number. A lone keyword is left as it is.
bool CSS2Declaration::CheckCounter() {
    if (mValues.size() == 1 && mValues[0].kind == kCSSTypeKeyword) return true;
    // A counter without a number is reset to 0 but incremented by 1.
    const float missing = mProperty == kCSSPropertyCounterReset ? 0 : 1;
    for (size_t i = 0; i < mValues.size(); ++i) {
        if (mValues[i].kind != kCSSTypeString && mValues[i].kind != kCSSTypeIdentifier) return false;
        // Either way i ends on the number, and the loop steps on to the next name. For an
        // increment, a 2 b becomes a 2 b 1. The insertion makes the list longer, which is why the
        // loop reads its size anew on each pass.
        if (i + 1 < mValues.size() && mValues[i + 1].kind == kCSSTypeNumber)
            ++i;
        else
            mValues.insert(mValues.begin() + long(i + 1), NumberValue(missing)), ++i;
    }
    return true;
}

// Checks the shadows and leaves them all in this one declaration; no longhands are made. Each
// comma closes a shadow, which needs two or three lengths, and the count starts again: 2px 2px 4px
// red, 1px 1px passes, 2px red does not.
bool CSS2Declaration::ResolveTextShadow() {
    bool sawNone = false;
    int lengths = 0;
    for (const CSSValue& v : mValues) {
        if (v.kind == kCSSTypeComma) {
            if (lengths < 2 && !sawNone) return false;
            lengths = 0;
        } else if (v.kind == kCSSTypeLength) {
            if (++lengths > 3) return false;
        } else if (v.kind == kCSSTypeColor) {
        } else if (IsKeyword(v, kCSSValueNone)) {
            sawNone = true;
        } else {
            return false;
        }
    }
    return lengths >= 2 || sawNone;
}

// Makes a single length count for both directions, so 4px becomes 4px 4px. A single keyword stays
// alone; with two values both must be lengths.
bool CSS2Declaration::CheckPair() {
    if (mValues.size() == 1) {
        if (mValues[0].kind == kCSSTypeLength) mValues.push_back(mValues[0]);
        return mValues[0].kind == kCSSTypeLength || mValues[0].kind == kCSSTypeKeyword;
    }
    return mValues.size() == 2 && mValues[0].kind == kCSSTypeLength && mValues[1].kind == kCSSTypeLength;
}

// Looks only at kinds that carry a number, so keywords such as auto or normal pass.
bool CSS2Declaration::CheckNotNegative() const {
    for (const CSSValue& v : mValues)
        if ((v.kind == kCSSTypeLength || v.kind == kCSSTypePercentage || v.kind == kCSSTypeNumber) && v.unit.value < 0)
            return false;
    return true;
}

// Quotes come as pairs of an opening and a closing string, hence the even count. A single value
// can only be a keyword.
bool CSS2Declaration::CheckQuotes() {
    if (mValues.size() == 1) return mValues[0].kind == kCSSTypeKeyword;
    if (mValues.size() % 2) return false;
    for (const CSSValue& v : mValues)
        if (v.kind != kCSSTypeString) return false;
    return true;
}

// Returns true when the declaration is invalid, the opposite sense of the checks it calls.
// Longhands made by an expansion are not passed through here, so keywords and widths must be
// converted before the expansion hands them out.
bool CSS2Declaration::Finished() {
    if (mInvalid) return true;
    if (mInherit) {
        // A leading inherit must stand alone, so a value added after it makes the declaration
        // invalid.
        mInvalid = !mValues.empty();
        return mInvalid;
    }
    if (mValues.empty()) {
        mInvalid = true;
        return true;
    }
    bool ok = true;
    switch (mProperty) {
        case kCSSPropertyBackground:
            ColorKeywordsToColors();
            ok = ResolveBackgroundShortcut();
            break;
        case kCSSPropertyBackgroundColor:
        case kCSSPropertyOutlineColor:
        case kCSSPropertyBorderTopColor:
        case kCSSPropertyBorderRightColor:
        case kCSSPropertyBorderBottomColor:
        case kCSSPropertyBorderLeftColor: ColorKeywordsToColors(); break;
        case kCSSPropertyBackgroundPosition: ok = CheckBgPos(); break;
        case kCSSPropertyBorder:
            // The conversions come first because FindBorderParts would count transparent or thin
            // as a border style. A negative width stops the line below before any longhand is
            // linked.
            ColorKeywordsToColors();
            ok = CheckBorderWidths(false) && ResolveBorderShortcut();
            break;
        case kCSSPropertyBorderTop:
        case kCSSPropertyBorderRight:
        case kCSSPropertyBorderBottom:
        case kCSSPropertyBorderLeft:
            ColorKeywordsToColors();
            ok = CheckBorderWidths(false) && ResolveShortcut();
            break;
        case kCSSPropertyBorderTopColors:
        case kCSSPropertyBorderRightColors:
        case kCSSPropertyBorderBottomColors:
        case kCSSPropertyBorderLeftColors:
            ColorKeywordsToColors();
            for (const CSSValue& v : mValues) ok = ok && v.kind == kCSSTypeColor;
            break;
        case kCSSPropertyBorderTopWidth:
        case kCSSPropertyBorderRightWidth:
        case kCSSPropertyBorderBottomWidth:
        // A longhand for one side takes exactly one width, while the shorthands pass false because
        // their values are counted in the expansion.
        case kCSSPropertyBorderLeftWidth: ok = CheckBorderWidths(true); break;
        case kCSSPropertyBorderColor:
            ColorKeywordsToColors();
            if (!(mValues.size() == 1 && mValues[0].kind == kCSSTypeKeyword)) ok = ResolveShortcut(kCSSTypeColor);
            break;
        case kCSSPropertyBorderStyle: ok = ResolveShortcut(kCSSTypeKeyword); break;
        case kCSSPropertyBorderWidth: ok = CheckBorderWidths(false) && ResolveShortcut(kCSSTypeLength); break;
        case kCSSPropertyBorderSpacing: ok = CheckNotNegative() && CheckPair(); break;
        case kCSSPropertySize: ok = CheckPair(); break;
        case kCSSPropertyWidth:
        case kCSSPropertyHeight:
        case kCSSPropertyMinWidth:
        case kCSSPropertyMinHeight:
        case kCSSPropertyMaxWidth:
        case kCSSPropertyMaxHeight:
        case kCSSPropertyPaddingTop:
        case kCSSPropertyPaddingRight:
        case kCSSPropertyPaddingBottom:
        case kCSSPropertyPaddingLeft:
        case kCSSPropertyLineHeight:
        case kCSSPropertyFontSize: ok = mValues.size() <= 1 && CheckNotNegative(); break;
        case kCSSPropertyContent:
        case kCSSPropertyCursor:
        case kCSSPropertyFontFamily:
        case kCSSPropertyMarks:
        // These take lists of values, so their number is not limited here.
        case kCSSPropertyTextDecoration: break;
        case kCSSPropertyCounterIncrement:
        case kCSSPropertyCounterReset: ok = CheckCounter(); break;
        case kCSSPropertyFont: ok = ResolveFontShortcut(); break;
        case kCSSPropertyListStyle: ok = ResolveListShortcut(); break;
        // The kind none lets lengths, percentages and keywords through. Negative margins are
        // allowed, which is why padding has the extra check and margin does not.
        case kCSSPropertyMargin: ok = ResolveShortcut(kCSSTypeNone); break;
        case kCSSPropertyPadding: ok = CheckNotNegative() && ResolveShortcut(kCSSTypeLength); break;
        case kCSSPropertyOutline:
            ColorKeywordsToColors();
            ok = CheckBorderWidths(false) && ResolveShortcut();
            break;
        case kCSSPropertyOutlineWidth: ok = CheckBorderWidths(false); break;
        case kCSSPropertyQuotes: ok = CheckQuotes(); break;
        case kCSSPropertyTextShadow: ok = ResolveTextShadow(); break;
        // A property not named above takes a single value, so a new property with a list of values
        // needs a case of its own.
        default: ok = mValues.size() <= 1; break;
    }
    if (!ok) mInvalid = true;
    return mInvalid;
}

// Writes the values back as CSS text, without the property name or the importance. When it returns
// false, out may already hold part of the text and should not be used.
bool CSS2Declaration::GetValueText(std::string& out) const {
    out.clear();
    if (mInherit) {
        out = "inherit";
        return true;
    }
    if (mProperty == kCSSPropertyFontFamily) {
        // A list of names: the font shorthand keeps its generic family first and no commas;
        // the names are written as written, the generic family last.
        std::string generic;
        for (const CSSValue& value : mValues) {
            if (value.kind == kCSSTypeKeyword) {
                if (!AppendCSSKeyword(generic, value.keyword)) return false;
            } else if (value.kind == kCSSTypeString || value.kind == kCSSTypeIdentifier) {
                if (!out.empty()) out += ", ";
                AppendCSSText(out, value.text);
            }
        }
        if (!generic.empty()) out += out.empty() ? generic : ", " + generic;
        return !out.empty();
    }
    for (const CSSValue& value : mValues) {
        // Passes over blank values, the kind that carries nothing to write, so they leave no extra
        // space.
        if (value.kind == kCSSTypeNone) continue;
        // A space separates the values, but none goes in front of a comma; the value after the
        // comma gets its own.
        if (!out.empty() && value.kind != kCSSTypeComma) out += ' ';
        if (!AppendCSSValue(out, value)) return false;
    }
    return !out.empty();
}
