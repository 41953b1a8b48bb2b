// The change class between two computed styles of one node, and property values as CSS text
// for scripts.

#include "document/style/LayoutProperties.h"

#include "document/style/CSS2Properties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeLayoutBox.h"
#include "foundation/UnicodeText.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

namespace {

using B = StyleBit;

// Null equals only null, so auto against 0px is a difference. Nothing is converted: the match
// needs the same unit and exactly the same float, and 1in against 96px counts as different.
bool SameUnit(const CSS2Unit* a, const CSS2Unit* b) {
    // Past this line both pointers can be read. With one null the pointer comparison gives false,
    // with two it gives true.
    if (!a || !b) return a == b;
    return a->value == b->value && a->unit == b->unit;
}

// While a comparison runs, the old style (no longer the node's own) and the new one both
// inherit from the real parent's style. Off again on every way out.
struct CheckReflowScope {
    // The flag is static, so it is shared by all styles, and style getters called while the scope
    // lives see it set.
    CheckReflowScope() { LayoutProperties::sCheckReflow = true; }
    // This writes false and does not restore an earlier value, so one comparison must not be
    // started inside another.
    ~CheckReflowScope() { LayoutProperties::sCheckReflow = false; }
};

// A box that is inline, not floated, not a block, table or cell, of a node neither replaced
// nor absolutely or fixed positioned: its sizes do not matter.
bool IsPlainInline(Node* node) {
    // A missing node or a node without a layout box gives false. The caller then compares the
    // sizes, which is the cautious answer when nothing is known about the box.
    const NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    if (!box) return false;
    return box->IsInline() && box->GetFloatKind() == 0 && !box->IsBlock() && !box->IsTable() && !box->IsTableCell() &&
           !node->IsReplaced() && box->mPosition != 2 && box->mPosition != 3;
}

// A node without a layout box counts as not floated, so the tolerance for small height changes
// does not apply to it.
bool IsFloated(Node* node) {
    const NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    return box && box->GetFloatKind() != 0;
}

// Null and an empty string are different here. The comparison is byte by byte, so two spellings of
// one address that differ in case count as a change.
bool SameString(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

}  // namespace

// ---- Equality ----

bool LayoutProperties::IsEqual(const CSS2Color* a, const CSS2Color* b) {
    // This also takes the case of two nulls, so on the next line at least one pointer can be read.
    if (a == b) return true;
    // A null colour stands for transparent. Null against the keyword transparent is equal, while
    // null against any other keyword or an rgb colour is not.
    if (!a || !b) return (a ? a : b)->keyword == kCSSValueTransparent;
    if (a->keyword != b->keyword) return false;
    // With a keyword the channels carry no meaning, so two colours with the same keyword are equal
    // whatever their red, green and blue hold.
    if (a->keyword) return true;
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

// A keyword length matches only the same keyword, and its value and unit are then ignored. A
// keyword against a number is a difference even if both would lead to the same size on screen.
bool LayoutProperties::IsEqual(const CSS2Length* a, const CSS2Length* b) {
    if (!a || !b) return a == b;
    if (a->keyword != b->keyword) return false;
    if (a->keyword) return true;
    return a->value == b->value && a->unit == b->unit;
}

// The lists are compared by content through their own operator, so two separate but equal lists
// match. Null matches only null, not an empty list.
bool LayoutProperties::IsEqual(const FontFamilyList* a, const FontFamilyList* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return *a == *b;
}

bool LayoutProperties::IsEqual(const ContentList* a, const ContentList* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // The front items are read below, so an empty list must be settled here. Two empty lists are
    // equal, and an empty one never equals a filled one.
    if (a->empty() || b->empty()) return a->empty() == b->empty();
    // Only the first item counts.
    const CSSValue& x = a->front();
    const CSSValue& y = b->front();
    return x.kind == y.kind && x.keyword == y.keyword && x.attribute == y.attribute && x.text == y.text &&
           x.url == y.url;
}

// Order and length count. Unlike the comparison of single colours, null does not stand for
// transparent here, and the channels are compared even where the keywords agree.
bool LayoutProperties::IsEqualArray(const ColorList* a, const ColorList* b) {
    if (a == b) return true;
    // The equal sizes let one index run over both lists below.
    if (!a || !b || a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i) {
        const CSS2Color& x = (*a)[i];
        const CSS2Color& y = (*b)[i];
        if (x.keyword != y.keyword || x.red != y.red || x.green != y.green || x.blue != y.blue) return false;
    }
    return true;
}

// ---- Change classes ----

int LayoutProperties::DifferenceCausesReflow(const LayoutProperties* other) const {
    if (!other) return 0;
    // This must come before the first getter call, since the flag is meant to be on while
    // inherited values are looked up.
    CheckReflowScope scope;
    const LayoutProperties& o = *this;
    const LayoutProperties& n = *other;
    // A property set in neither style is taken as unchanged and its getters are not called. One
    // set in just one style is compared, so adding a rule that gives the inherited value is still
    // no change.
    auto any = [&](B bit) { return o.IsSet(bit) || n.IsSet(bit); };

    // Box structure.
    if (any(B::Display) && o.GetDisplay() != n.GetDisplay()) return 4;
    if (any(B::Position) && o.GetPosition() != n.GetPosition()) return 4;
    if (any(B::Content) && !IsEqual(o.GetContent(), n.GetContent())) return 4;
    if (any(B::ZIndex)) {
        // A null index is auto. Auto against 0 is a change and gives 4, although both can paint at
        // the same level, because only a number makes the box order its own descendants.
        const int32_t* a = o.GetZIndex();
        const int32_t* b = n.GetZIndex();
        // The first test settles the case of one null, so once a is known to be set, b is set as
        // well and both can be read.
        if ((a == nullptr) != (b == nullptr) || (a && *a != *b)) return 4;
    }

    // Box sides: a side whose margin, border and padding only trade space moves its content.
    struct Side {
        // The bits decide whether the side needs a look at all. The style bit is not part of that
        // test; the style itself is read through getStyle.
        B margin, width, padding, style;
        const CSS2Unit* (LayoutProperties::*getMargin)() const;
        const CSS2Unit* (LayoutProperties::*getWidth)() const;
        const CSS2Unit* (LayoutProperties::*getPadding)() const;
        int16_t (LayoutProperties::*getStyle)() const;
        // Marks the bottom side, where inline boxes get a milder result than on the other three
        // sides.
        bool bottom;
    };
    // Each row must keep the bits and getters of one and the same side together, in the order of
    // the fields. A mixed row would compile and compare the wrong values.
    static const Side kSides[] = {
        {B::MarginTop, B::BorderWidthTop, B::PaddingTop, B::BorderStyleTop, &LayoutProperties::GetMarginTop,
         &LayoutProperties::GetBorderWidthTop, &LayoutProperties::GetPaddingTop, &LayoutProperties::GetBorderStyleTop,
         false},
        {B::MarginBottom, B::BorderWidthBottom, B::PaddingBottom, B::BorderStyleBottom,
         &LayoutProperties::GetMarginBottom, &LayoutProperties::GetBorderWidthBottom,
         &LayoutProperties::GetPaddingBottom, &LayoutProperties::GetBorderStyleBottom, true},
        {B::MarginLeft, B::BorderWidthLeft, B::PaddingLeft, B::BorderStyleLeft, &LayoutProperties::GetMarginLeft,
         &LayoutProperties::GetBorderWidthLeft, &LayoutProperties::GetPaddingLeft,
         &LayoutProperties::GetBorderStyleLeft, false},
        {B::MarginRight, B::BorderWidthRight, B::PaddingRight, B::BorderStyleRight, &LayoutProperties::GetMarginRight,
         &LayoutProperties::GetBorderWidthRight, &LayoutProperties::GetPaddingRight,
         &LayoutProperties::GetBorderStyleRight, false},
    };
    // Remembers that some side shifted its content without a result of 3. It is turned into a
    // result only after the remaining geometry checks, which may still find something stronger.
    bool moved = false;
    // Stands in for absent borders and null margins. It lives outside the loop because the units
    // array holds pointers to it, and it has the pixel unit, which matters for the test of equal
    // units below.
    const CSS2Unit zero{0, kCSSUnitPixels};
    for (const Side& side : kSides) {
        if (!any(side.margin) && !any(side.width) && !any(side.padding)) continue;
        const CSS2Unit* om = (o.*side.getMargin)();
        const CSS2Unit* nm = (n.*side.getMargin)();
        const CSS2Unit* ow = (o.*side.getWidth)();
        const CSS2Unit* nw = (n.*side.getWidth)();
        const CSS2Unit* op = (o.*side.getPadding)();
        const CSS2Unit* np = (n.*side.getPadding)();
        // All three parts are equal, so this side has neither changed size nor moved its content.
        // Getting past this line means at least one part differs.
        if (SameUnit(om, nm) && SameUnit(ow, nw) && SameUnit(op, np)) continue;
        // Gives the width that takes up space: with style none or hidden it is zero, whatever
        // width was declared. A border of 5px with style none therefore adds 0 to the sum.
        auto width = [&](const LayoutProperties& s, const CSS2Unit* w) {
            const int16_t style = (s.*side.getStyle)();
            return style == kCSSValueNone || style == kCSSValueHidden ? &zero : w;
        };
        // The order is old width, margin, padding, then new width, margin, padding, and the sums
        // below rely on these positions. A null margin counts as 0 pixels, so going from auto to
        // 0px leaves the sum alone.
        const CSS2Unit* units[] = {width(o, ow), om ? om : &zero, op, width(n, nw), nm ? nm : &zero, np};
        bool sameUnits = true;
        // All six parts must share one unit before they may be added. A margin in em next to a
        // border replaced by zero pixels already counts as mixed.
        for (const CSS2Unit* u : units) sameUnits = sameUnits && u->unit == units[0]->unit;
        // Example in pixels: width 2, padding 3 and margin 10 become width 2, padding 5 and margin
        // 8. Both sums are 15, so the outer space is unchanged, but the content moved by 2. Both
        // sums add the parts in the same order, so equal parts cannot differ by rounding.
        const float oldSum = units[0]->value + units[2]->value + units[1]->value;
        const float newSum = units[3]->value + units[5]->value + units[4]->value;
        // Mixed units cannot be added without a layout to convert them, so they are treated like a
        // changed sum.
        if (!sameUnits || oldSum != newSum) {
            // For inline boxes the bottom margin, border and padding do not change the height of
            // the line, so a changed sum at the bottom of two inline styles does not return 3. It
            // still counts as moved.
            const bool inlineBottom =
                side.bottom && ((o.GetDisplay() == kCSSValueInline && n.GetDisplay() == kCSSValueInline) ||
                                o.GetDisplay() != n.GetDisplay());
            if (!inlineBottom) return 3;
        }
        moved = true;
    }

    // Box sizes, unless both are plain inline boxes.
    if (!(IsPlainInline(o.mNode) && IsPlainInline(n.mNode))) {
        struct Size {
            B bit;
            const CSS2Unit* (LayoutProperties::*get)() const;
        };
        // As in the table of sides, a bit and its getter must name the same property. The height
        // row is the one that the loop treats specially.
        static const Size kSizes[] = {
            {B::Width, &LayoutProperties::GetWidth},
            {B::MinWidth, &LayoutProperties::GetMinWidth},
            {B::MaxWidth, &LayoutProperties::GetMaxWidth},
            {B::Height, &LayoutProperties::GetHeight},
            {B::MinHeight, &LayoutProperties::GetMinHeight},
            {B::MaxHeight, &LayoutProperties::GetMaxHeight},
            {B::Top, &LayoutProperties::GetTop},
            {B::Left, &LayoutProperties::GetLeft},
            {B::Bottom, &LayoutProperties::GetBottom},
            {B::Right, &LayoutProperties::GetRight},
        };
        // A tolerated height change goes on to the next row, so it hides neither a change in
        // another size nor one found by later checks. For two floats, 100px to 102px is passed
        // over, while 100px to 103px returns 3, since the difference must be below 3.
        for (const Size& size : kSizes) {
            if (!any(size.bit)) continue;
            const CSS2Unit* a = (o.*size.get)();
            const CSS2Unit* b = (n.*size.get)();
            if (SameUnit(a, b)) continue;
            // A float that grows or shrinks by less than 3 pixels keeps its place.
            if (size.bit == B::Height && a && b && a->unit == b->unit && IsFloated(o.mNode) && IsFloated(n.mNode) &&
                std::abs(a->value - b->value) < 3.0f)
                continue;
            // A change between auto, which is null, and a length also ends here, because the
            // tolerance needs two values with the same unit.
            return 3;
        }
    }

    if (any(B::MarkerOffset) && !SameUnit(o.GetMarkerOffset(), n.GetMarkerOffset())) return 3;
    if (any(B::LineHeight) && !SameUnit(o.GetLineHeight(), n.GetLineHeight())) return 2;

    // Geometry.
    auto unitDiffers = [&](B bit, const CSS2Unit* (LayoutProperties::*get)() const) {
        // The bit and the getter are passed separately since one bit can cover two values: border
        // spacing and background position each have a horizontal and a vertical getter under a
        // single bit. The two lambdas that follow do the same for keywords and for yes or no
        // values.
        return any(bit) && !SameUnit((o.*get)(), (n.*get)());
    };
    auto keyDiffers = [&](B bit, int16_t (LayoutProperties::*get)() const) {
        return any(bit) && (o.*get)() != (n.*get)();
    };
    auto flagDiffers = [&](B bit, bool (LayoutProperties::*get)() const) {
        return any(bit) && (o.*get)() != (n.*get)();
    };
    if (unitDiffers(B::LetterSpacing, &LayoutProperties::GetLetterSpacing) ||
        unitDiffers(B::WordSpacing, &LayoutProperties::GetWordSpacing) ||
        unitDiffers(B::TextIndent, &LayoutProperties::GetTextIndent) ||
        unitDiffers(B::BorderSpacing, &LayoutProperties::GetBorderSpacingH) ||
        unitDiffers(B::BorderSpacing, &LayoutProperties::GetBorderSpacingV))
        return 3;
    // Sizes are compared as declared, not as resolved, so a keyword replaced by a length of the
    // same size still returns 3.
    if (any(B::FontSize) && !IsEqual(o.GetFontSize(), n.GetFontSize())) return 3;
    if (any(B::VAlign) && !IsEqual(o.GetVAlign(), n.GetVAlign())) return 3;
    // Only the address text is compared. A new address returns 3 since a marker image can have
    // another size, unlike a background image, which takes no part in the layout.
    if (any(B::ListStyleImage) && !SameString(o.GetListStyleImage(), n.GetListStyleImage())) return 3;
    if (any(B::FontFamily) && !IsEqual(o.GetFontFamily(), n.GetFontFamily())) return 3;
    if (any(B::Content) && !IsEqual(o.GetContent(), n.GetContent())) return 3;
    static constexpr struct {
        B bit;
        int16_t (LayoutProperties::*get)() const;
    } kBorderStyles[] = {{B::BorderStyleTop, &LayoutProperties::GetBorderStyleTop},
                         {B::BorderStyleLeft, &LayoutProperties::GetBorderStyleLeft},
                         {B::BorderStyleBottom, &LayoutProperties::GetBorderStyleBottom},
                         {B::BorderStyleRight, &LayoutProperties::GetBorderStyleRight}};
    for (const auto& style : kBorderStyles) {
        if (!any(style.bit)) continue;
        const int16_t a = (o.*style.get)();
        const int16_t b = (n.*style.get)();
        // Here only a change to or from hidden counts. In tables with collapsed borders hidden
        // suppresses the neighbouring borders too, so it affects more than the box itself.
        if (a != b && (a == kCSSValueHidden || b == kCSSValueHidden)) return 3;
    }
    if (flagDiffers(B::LTRDirection, &LayoutProperties::GetLTRDirection) ||
        keyDiffers(B::Overflow, &LayoutProperties::GetOverflow) ||
        keyDiffers(B::UnicodeBidi, &LayoutProperties::GetUnicodeBidi) ||
        keyDiffers(B::ListStylePosition, &LayoutProperties::GetListStylePosition) ||
        keyDiffers(B::FontStretch, &LayoutProperties::GetFontStretch) ||
        keyDiffers(B::FontStyle, &LayoutProperties::GetFontStyle) ||
        keyDiffers(B::FontVariant, &LayoutProperties::GetFontVariant) ||
        keyDiffers(B::FontWeight, &LayoutProperties::GetFontWeight) ||
        keyDiffers(B::TextTransform, &LayoutProperties::GetTextTransform) ||
        (any(B::WhiteSpace) && o.GetWhiteSpace(true) != n.GetWhiteSpace(true)) ||
        keyDiffers(B::TextAlign, &LayoutProperties::GetTextAlign) ||
        keyDiffers(B::Float, &LayoutProperties::GetFloat) || keyDiffers(B::Clear, &LayoutProperties::GetClear) ||
        flagDiffers(B::BorderCollapse, &LayoutProperties::GetBorderCollapse) ||
        keyDiffers(B::CaptionSide, &LayoutProperties::GetCaptionSide) ||
        flagDiffers(B::ShowEmptyCells, &LayoutProperties::GetShowEmptyCells) ||
        flagDiffers(B::FixedTableLayout, &LayoutProperties::GetFixedTableLayout) ||
        keyDiffers(B::Visibility, &LayoutProperties::GetVisibility))
        return 3;

    // This stands after the checks that return 3, so that a shifted side cannot hide a stronger
    // change such as a new font size. It stands before the appearance checks because 2 outranks
    // their 1.
    if (moved) return 2;

    // Text appearance.
    if (keyDiffers(B::ListStyleType, &LayoutProperties::GetListStyleType) ||
        (any(B::BackgroundImage) && !SameString(o.GetBackgroundImage(), n.GetBackgroundImage())) ||
        (any(B::Color) && !IsEqual(o.GetColor(), n.GetColor())))
        return 2;

    // Appearance only.
    if (flagDiffers(B::BackgroundScrolling, &LayoutProperties::GetBackgroundScrolling) ||
        flagDiffers(B::BackgroundRepeat, &LayoutProperties::GetBackgroundRepeatX) ||
        flagDiffers(B::BackgroundRepeat, &LayoutProperties::GetBackgroundRepeatY) ||
        keyDiffers(B::TextDecoration, &LayoutProperties::GetTextDecoration) ||
        keyDiffers(B::OutlineStyle, &LayoutProperties::GetOutlineStyle) ||
        unitDiffers(B::OutlineWidth, &LayoutProperties::GetOutlineWidth) ||
        (any(B::OutlineColor) && !IsEqual(o.GetOutlineColor(), n.GetOutlineColor())) ||
        unitDiffers(B::BackgroundPosition, &LayoutProperties::GetBackgroundPositionX) ||
        unitDiffers(B::BackgroundPosition, &LayoutProperties::GetBackgroundPositionY) ||
        (any(B::BackgroundColor) && !IsEqual(o.GetBackgroundColor(), n.GetBackgroundColor())) ||
        (any(B::BorderColorTop) && !IsEqual(o.GetBorderColorTop(), n.GetBorderColorTop())) ||
        (any(B::BorderColorLeft) && !IsEqual(o.GetBorderColorLeft(), n.GetBorderColorLeft())) ||
        (any(B::BorderColorBottom) && !IsEqual(o.GetBorderColorBottom(), n.GetBorderColorBottom())) ||
        (any(B::BorderColorRight) && !IsEqual(o.GetBorderColorRight(), n.GetBorderColorRight())) ||
        (any(B::BorderColorsTop) && !IsEqualArray(o.GetBorderColorsTop(), n.GetBorderColorsTop())) ||
        (any(B::BorderColorsLeft) && !IsEqualArray(o.GetBorderColorsLeft(), n.GetBorderColorsLeft())) ||
        (any(B::BorderColorsBottom) && !IsEqualArray(o.GetBorderColorsBottom(), n.GetBorderColorsBottom())) ||
        (any(B::BorderColorsRight) && !IsEqualArray(o.GetBorderColorsRight(), n.GetBorderColorsRight())))
        return 1;
    // No check above found a difference. A property added to the style needs its own check in the
    // right group, or a change to it ends here as 0.
    return 0;
}

// ---- Values as CSS text ----

namespace {

// A keyword without a name returns false and leaves out as it was. Callers pass the false on, so
// the property as a whole has no text.
bool AppendKeyword(std::string& out, int16_t keyword) {
    const char* name = CSS2Properties::GetValueName(CSSValueID(keyword));
    if (!name) return false;
    out += name;
    return true;
}

// Writes three decimals and drops them when they are all zero: 12 becomes 12, while 12.5 becomes
// 12.500, because only the full .000 is cut.
void AppendUnit(std::string& out, const CSS2Unit& unit) {
    // The longest float has 39 digits before the point. With sign, point, three decimals and the
    // final zero it still fits.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.3f", double(unit.value));
    std::string number = buffer;
    if (number.size() > 4 && number.compare(number.size() - 4, 4, ".000") == 0) number.resize(number.size() - 4);
    // A tiny negative value such as -0.0001 prints as -0.000 and is cut to -0, which scripts
    // should see as plain 0.
    if (number == "-0") number = "0";
    // The unit's number is the index into this table, so its order must follow the unit constants.
    // Entries with an empty suffix print the bare number.
    static const char* const kSuffix[] = {"", "%", "em", "px", "", "ex", "in", "cm", "mm", "pt", "pc"};
    out += number;
    // A unit outside the table gets no suffix, which also keeps the index in range.
    if (unit.unit >= 0 && unit.unit <= 10) out += kSuffix[unit.unit];
}

// A unit, or the text that stands for null.
void AppendUnitOr(std::string& out, const CSS2Unit* unit, const char* null) {
    // The normal unit has no number worth showing, so it must be caught before the value is
    // printed.
    if (unit && unit->unit == kCSSUnitNormal)
        out += "normal";
    else if (unit)
        AppendUnit(out, *unit);
    else
        out += null;
}

// The text given for null depends on the property, so the caller supplies it. Only a keyword
// without a name makes this fail.
bool AppendColor(std::string& out, const CSS2Color* color, const char* null) {
    if (!color) {
        out += null;
        return true;
    }
    if (color->keyword == 0) {
        char buffer[48];
        // The channels are stored with 8 more bits than CSS text shows, and the shift keeps the
        // upper part: 0xFFFF gives 255 and 0x8080 gives 128. Two colours that compare as different
        // can therefore have the same text.
        std::snprintf(buffer, sizeof buffer, "rgb(%i, %i, %i)", color->red >> 8, color->green >> 8, color->blue >> 8);
        out += buffer;
        return true;
    }
    return AppendKeyword(out, int16_t(color->keyword));
}

bool AppendLength(std::string& out, const CSS2Length* length) {
    if (!length) {
        out += "inherit";
        return true;
    }
    // A keyword takes precedence over value and unit, as in the comparison of lengths.
    if (length->keyword) return AppendKeyword(out, int16_t(length->keyword));
    AppendUnit(out, CSS2Unit{length->value, length->unit});
    return true;
}

// Encodes the text as UTF-8, the form GetPropertyValue later converts back to wide characters.
void AppendText(std::string& out, const CSSText& text) {
    for (UniChar c : text) {
        // The text may carry its own closing zero, which must not end up in the middle of the
        // joined list of names.
        if (!c) break;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes with 5 and 6 bits: U+00E9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Three bytes with 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

}  // namespace

// With computed false a property has text only if this style sets it itself; with computed true
// the getters' values are used regardless, except for the border shorthand. On false out may hold
// a half-written text, for example when the third of four sides fails, so callers must not use it
// then.
bool LayoutProperties::GetPropertyText(CSSPropertyID id, bool computed, std::string& out) const {
    // Several cases append to out or test whether it is empty, so it has to start empty.
    out.clear();
    // One set bit out of the list is enough. A shorthand thus gets its text as soon as one side is
    // set, and the getters supply the others.
    auto set = [&](std::initializer_list<B> bits) {
        if (computed) return true;
        for (B bit : bits)
            if (IsSet(bit)) return true;
        return false;
    };
    // The value is an argument, so the getter has already run when the bit is tested. It is
    // dropped if the property is not set.
    auto keyword = [&](B bit, int16_t value) { return set({bit}) && AppendKeyword(out, value); };
    auto unit = [&](B bit, const CSS2Unit* value, const char* null) {
        if (!set({bit})) return false;
        AppendUnitOr(out, value, null);
        return true;
    };
    auto color = [&](B bit, const CSS2Color* value, const char* null) {
        return set({bit}) && AppendColor(out, value, null);
    };
    auto url = [&](B bit, const char* value) {
        if (!set({bit})) return false;
        // The address goes in without quotes, and null is written as none.
        out += value ? std::string("url(") + value + ")" : std::string("none");
        return true;
    };
    // The four sides top, right, bottom, left of one property, each in its own form.
    auto sides = [&](std::initializer_list<B> bits, auto append) {
        // The append function gets the side's index, so the arrays the callers capture must be in
        // the order top, right, bottom, left, the order CSS uses for four values.
        if (!set(bits)) return false;
        for (int side = 0; side < 4; ++side) {
            // The space goes before every side but the first, so the text has no trailing space.
            if (side) out += ' ';
            if (!append(side)) return false;
        }
        return true;
    };
    auto borderSide = [&](std::initializer_list<B> bits, const CSS2Color* c, int16_t style, const CSS2Unit* width) {
        // An empty list of bits means the caller has already checked them, as the border case
        // does. Otherwise one set part of the side is enough.
        if (bits.size() && !set(bits)) return false;
        // The parts come as colour, style, width, for instance rgb(255, 0, 0) solid 2px.
        if (!AppendColor(out, c, "inherit")) return false;
        out += ' ';
        if (!AppendKeyword(out, style)) return false;
        out += ' ';
        AppendUnit(out, *width);
        return true;
    };
    auto colors = [&](B bit, const ColorList* list) {
        if (!set({bit})) return false;
        // No list means no text, while an empty list succeeds with an empty text.
        if (!list) return false;
        for (size_t i = 0; i < list->size(); ++i) {
            if (i) out += ' ';
            if (!AppendColor(out, &(*list)[i], "inherit")) return false;
        }
        return true;
    };

    // Cases that assign to out and cases that append to it can stand side by side because it was
    // cleared above.
    switch (id) {
        case kCSSPropertyBackgroundAttachment:
            if (!set({B::BackgroundScrolling})) return false;
            out = GetBackgroundScrolling() ? "scroll" : "fixed";
            return true;
        // Null reads as transparent, the same meaning the comparison of single colours gives it.
        case kCSSPropertyBackgroundColor: return color(B::BackgroundColor, GetBackgroundColor(), "transparent");
        case kCSSPropertyBackgroundImage: return url(B::BackgroundImage, GetBackgroundImage());
        case kCSSPropertyListStyleImage: return url(B::ListStyleImage, GetListStyleImage());
        case kCSSPropertyBackgroundPosition:
        case kCSSPropertyBorderSpacing: {
            // Both properties are a pair of horizontal and vertical values, so they share the code
            // and differ only in bit and getters.
            const bool background = id == kCSSPropertyBackgroundPosition;
            if (!set({background ? B::BackgroundPosition : B::BorderSpacing})) return false;
            AppendUnit(out, *(background ? GetBackgroundPositionX() : GetBorderSpacingH()));
            out += ' ';
            AppendUnit(out, *(background ? GetBackgroundPositionY() : GetBorderSpacingV()));
            return true;
        }
        case kCSSPropertyBackgroundRepeat: {
            if (!set({B::BackgroundRepeat})) return false;
            const bool x = GetBackgroundRepeatX();
            const bool y = GetBackgroundRepeatY();
            // Two flags give four words: both repeat, only the horizontal repeat-x, only the
            // vertical repeat-y, neither no-repeat.
            out = x && y ? "repeat" : x ? "repeat-x" : y ? "repeat-y" : "no-repeat";
            return true;
        }
        case kCSSPropertyBorderCollapse:
            if (!set({B::BorderCollapse})) return false;
            out = GetBorderCollapse() ? "collapse" : "separate";
            return true;
        case kCSSPropertyEmptyCells:
            if (!set({B::ShowEmptyCells})) return false;
            out = GetShowEmptyCells() ? "show" : "hide";
            return true;
        case kCSSPropertyDirection:
            if (!set({B::LTRDirection})) return false;
            out = GetLTRDirection() ? "ltr" : "rtl";
            return true;
        case kCSSPropertyTableLayout:
            if (!set({B::FixedTableLayout})) return false;
            out = GetFixedTableLayout() ? "fixed" : "auto";
            return true;
        case kCSSPropertyColor: return color(B::Color, GetColor(), "inherit");
        case kCSSPropertyBorderTopColor: return color(B::BorderColorTop, GetBorderColorTop(), "inherit");
        case kCSSPropertyBorderRightColor: return color(B::BorderColorRight, GetBorderColorRight(), "inherit");
        case kCSSPropertyBorderBottomColor: return color(B::BorderColorBottom, GetBorderColorBottom(), "inherit");
        case kCSSPropertyBorderLeftColor: return color(B::BorderColorLeft, GetBorderColorLeft(), "inherit");
        // Null means invert for outlines, not inherit as for the border colours.
        case kCSSPropertyOutlineColor: return color(B::OutlineColor, GetOutlineColor(), "invert");
        case kCSSPropertyBorderTopColors: return colors(B::BorderColorsTop, GetBorderColorsTop());
        case kCSSPropertyBorderRightColors: return colors(B::BorderColorsRight, GetBorderColorsRight());
        case kCSSPropertyBorderBottomColors: return colors(B::BorderColorsBottom, GetBorderColorsBottom());
        case kCSSPropertyBorderLeftColors: return colors(B::BorderColorsLeft, GetBorderColorsLeft());
        case kCSSPropertyBorderTopStyle: return keyword(B::BorderStyleTop, GetBorderStyleTop());
        case kCSSPropertyBorderRightStyle: return keyword(B::BorderStyleRight, GetBorderStyleRight());
        case kCSSPropertyBorderBottomStyle: return keyword(B::BorderStyleBottom, GetBorderStyleBottom());
        case kCSSPropertyBorderLeftStyle: return keyword(B::BorderStyleLeft, GetBorderStyleLeft());
        case kCSSPropertyCaptionSide: return keyword(B::CaptionSide, GetCaptionSide());
        case kCSSPropertyClear: return keyword(B::Clear, GetClear());
        case kCSSPropertyCursor: return keyword(B::Cursor, GetCursor());
        case kCSSPropertyFloat: return keyword(B::Float, GetFloat());
        case kCSSPropertyFontStretch: return keyword(B::FontStretch, GetFontStretch());
        case kCSSPropertyFontStyle: return keyword(B::FontStyle, GetFontStyle());
        case kCSSPropertyFontVariant: return keyword(B::FontVariant, GetFontVariant());
        case kCSSPropertyFontWeight: return keyword(B::FontWeight, GetFontWeight());
        case kCSSPropertyListStylePosition: return keyword(B::ListStylePosition, GetListStylePosition());
        case kCSSPropertyListStyleType: return keyword(B::ListStyleType, GetListStyleType());
        case kCSSPropertyOutlineStyle: return keyword(B::OutlineStyle, GetOutlineStyle());
        case kCSSPropertyOverflow: return keyword(B::Overflow, GetOverflow());
        case kCSSPropertyPosition: return keyword(B::Position, GetPosition());
        case kCSSPropertyTextAlign: return keyword(B::TextAlign, GetTextAlign());
        case kCSSPropertyTextTransform: return keyword(B::TextTransform, GetTextTransform());
        case kCSSPropertyUnicodeBidi: return keyword(B::UnicodeBidi, GetUnicodeBidi());
        case kCSSPropertyVisibility: return keyword(B::Visibility, GetVisibility());
        case kCSSPropertyWhiteSpace: return keyword(B::WhiteSpace, GetWhiteSpace(true));
        case kCSSPropertyDisplay: return keyword(B::Display, GetDisplay());
        case kCSSPropertyBorderTopWidth: return unit(B::BorderWidthTop, GetBorderWidthTop(), "medium");
        case kCSSPropertyBorderRightWidth: return unit(B::BorderWidthRight, GetBorderWidthRight(), "medium");
        case kCSSPropertyBorderBottomWidth: return unit(B::BorderWidthBottom, GetBorderWidthBottom(), "medium");
        case kCSSPropertyBorderLeftWidth: return unit(B::BorderWidthLeft, GetBorderWidthLeft(), "medium");
        case kCSSPropertyOutlineWidth: return unit(B::OutlineWidth, GetOutlineWidth(), "medium");
        // A null margin is written as auto here, although the comparison of sides counts it as
        // zero space.
        case kCSSPropertyMarginTop: return unit(B::MarginTop, GetMarginTop(), "auto");
        case kCSSPropertyMarginRight: return unit(B::MarginRight, GetMarginRight(), "auto");
        case kCSSPropertyMarginBottom: return unit(B::MarginBottom, GetMarginBottom(), "auto");
        case kCSSPropertyMarginLeft: return unit(B::MarginLeft, GetMarginLeft(), "auto");
        case kCSSPropertyWidth: return unit(B::Width, GetWidth(), "auto");
        case kCSSPropertyHeight: return unit(B::Height, GetHeight(), "auto");
        case kCSSPropertyTop: return unit(B::Top, GetTop(), "auto");
        case kCSSPropertyLeft: return unit(B::Left, GetLeft(), "auto");
        case kCSSPropertyBottom: return unit(B::Bottom, GetBottom(), "auto");
        case kCSSPropertyRight: return unit(B::Right, GetRight(), "auto");
        case kCSSPropertyMarkerOffset: return unit(B::MarkerOffset, GetMarkerOffset(), "auto");
        case kCSSPropertyMinWidth: return unit(B::MinWidth, GetMinWidth(), "none");
        case kCSSPropertyMaxWidth: return unit(B::MaxWidth, GetMaxWidth(), "none");
        case kCSSPropertyMinHeight: return unit(B::MinHeight, GetMinHeight(), "none");
        case kCSSPropertyMaxHeight: return unit(B::MaxHeight, GetMaxHeight(), "none");
        // A null padding gives an empty text but still succeeds, so a script receives an empty
        // string and not null.
        case kCSSPropertyPaddingTop: return unit(B::PaddingTop, GetPaddingTop(), "");
        case kCSSPropertyPaddingRight: return unit(B::PaddingRight, GetPaddingRight(), "");
        case kCSSPropertyPaddingBottom: return unit(B::PaddingBottom, GetPaddingBottom(), "");
        case kCSSPropertyPaddingLeft: return unit(B::PaddingLeft, GetPaddingLeft(), "");
        case kCSSPropertyTextIndent: return unit(B::TextIndent, GetTextIndent(), "");
        case kCSSPropertyLineHeight: return unit(B::LineHeight, GetLineHeight(), "normal");
        case kCSSPropertyLetterSpacing: return unit(B::LetterSpacing, GetLetterSpacing(), "normal");
        case kCSSPropertyWordSpacing: return unit(B::WordSpacing, GetWordSpacing(), "normal");
        // Font size and vertical alignment hold either a keyword or a length, so they go through
        // AppendLength, where null becomes inherit.
        case kCSSPropertyFontSize: return set({B::FontSize}) && AppendLength(out, GetFontSize());
        case kCSSPropertyVerticalAlign: return set({B::VAlign}) && AppendLength(out, GetVAlign());
        case kCSSPropertyZIndex:
            if (!set({B::ZIndex})) return false;
            // The null test must come first, since auto has no number to read.
            out = GetZIndex() ? std::to_string(*GetZIndex()) : "auto";
            return true;
        case kCSSPropertyClip: {
            if (!set({B::Clip})) return false;
            const CSS2Rect* r = GetClip();
            if (!r) {
                out = "auto";
                return true;
            }
            out = "rect(";
            // The sides are listed in the order rect() expects: top, right, bottom, left. They are
            // separated by spaces, as in older CSS.
            const CSS2Unit* parts[] = {&r->top, &r->right, &r->bottom, &r->left};
            for (int i = 0; i < 4; ++i) {
                if (i) out += ' ';
                AppendUnit(out, *parts[i]);
            }
            out += ')';
            return true;
        }
        case kCSSPropertyTextDecoration: {
            if (!set({B::TextDecoration})) return false;
            // Several decorations can be on at once, each as its own bit, so this value is not a
            // keyword and cannot go through AppendKeyword.
            const int16_t bits = GetTextDecoration();
            static constexpr struct {
                int16_t bit;
                const char* name;
            } kWords[] = {{kDecorationBlink, "blink"},
                          {kDecorationUnderline, "underline"},
                          {kDecorationOverline, "overline"},
                          {kDecorationLineThrough, "line-through"}};
            // The order of the table fixes the order of the words: underline and line-through
            // together give underline line-through, whatever the order in the style sheet.
            for (const auto& w : kWords) {
                if (!(bits & w.bit)) continue;
                // A space is needed only once a word has been written, which the cleared out makes
                // easy to tell.
                if (!out.empty()) out += ' ';
                out += w.name;
            }
            if (out.empty()) out = "none";
            return true;
        }
        case kCSSPropertyFontFamily: {
            if (!set({B::FontFamily})) return false;
            const FontFamilyList* family = GetFontFamily();
            // The blank keyword means there is no generic family. With no names either there is
            // nothing to write, and the property has no text.
            if (!family || (family->names.empty() && family->generic == kCSSValueBlank)) return false;
            for (size_t i = 0; i < family->names.size(); ++i) {
                // Names are joined by a comma without a space and are not quoted. Two names A and
                // B with the generic serif give A,B,serif.
                if (i) out += ',';
                AppendText(out, family->names[i]);
            }
            if (family->generic != kCSSValueBlank) {
                // With only a generic family there must be no leading comma.
                if (!family->names.empty()) out += ',';
                if (!AppendKeyword(out, int16_t(family->generic))) return false;
            }
            return true;
        }
        case kCSSPropertyBorderTop:
            return borderSide({B::BorderColorTop, B::BorderStyleTop, B::BorderWidthTop}, GetBorderColorTop(),
                              GetBorderStyleTop(), GetBorderWidthTop());
        case kCSSPropertyBorderRight:
            return borderSide({B::BorderColorRight, B::BorderStyleRight, B::BorderWidthRight}, GetBorderColorRight(),
                              GetBorderStyleRight(), GetBorderWidthRight());
        case kCSSPropertyBorderBottom:
            return borderSide({B::BorderColorBottom, B::BorderStyleBottom, B::BorderWidthBottom},
                              GetBorderColorBottom(), GetBorderStyleBottom(), GetBorderWidthBottom());
        case kCSSPropertyBorderLeft:
            return borderSide({B::BorderColorLeft, B::BorderStyleLeft, B::BorderWidthLeft}, GetBorderColorLeft(),
                              GetBorderStyleLeft(), GetBorderWidthLeft());
        case kCSSPropertyBorderColor: {
            // The same index order as in sides: top, right, bottom, left. The text always has four
            // values, even when they are equal.
            const CSS2Color* c[] = {GetBorderColorTop(), GetBorderColorRight(), GetBorderColorBottom(),
                                    GetBorderColorLeft()};
            return sides({B::BorderColorTop, B::BorderColorRight, B::BorderColorBottom, B::BorderColorLeft},
                         [&](int s) { return AppendColor(out, c[s], "inherit"); });
        }
        case kCSSPropertyBorderStyle: {
            const int16_t k[] = {GetBorderStyleTop(), GetBorderStyleRight(), GetBorderStyleBottom(),
                                 GetBorderStyleLeft()};
            return sides({B::BorderStyleTop, B::BorderStyleRight, B::BorderStyleBottom, B::BorderStyleLeft},
                         [&](int s) { return AppendKeyword(out, k[s]); });
        }
        case kCSSPropertyBorderWidth: {
            const CSS2Unit* u[] = {GetBorderWidthTop(), GetBorderWidthRight(), GetBorderWidthBottom(),
                                   GetBorderWidthLeft()};
            return sides({B::BorderWidthTop, B::BorderWidthRight, B::BorderWidthBottom, B::BorderWidthLeft},
                         [&](int s) {
                             // Each null side gets its own word, so a mixed border can read 1px
                             // medium 1px 2px.
                             AppendUnitOr(out, u[s], "medium");
                             return true;
                         });
        }
        case kCSSPropertyMargin: {
            const CSS2Unit* u[] = {GetMarginTop(), GetMarginRight(), GetMarginBottom(), GetMarginLeft()};
            return sides({B::MarginTop, B::MarginRight, B::MarginBottom, B::MarginLeft}, [&](int s) {
                // Null sides become auto, for example 0px auto 0px auto for a centred block.
                AppendUnitOr(out, u[s], "auto");
                return true;
            });
        }
        case kCSSPropertyPadding: {
            const CSS2Unit* u[] = {GetPaddingTop(), GetPaddingRight(), GetPaddingBottom(), GetPaddingLeft()};
            return sides({B::PaddingTop, B::PaddingRight, B::PaddingBottom, B::PaddingLeft}, [&](int s) {
                AppendUnitOr(out, u[s], "");
                return true;
            });
        }
        case kCSSPropertyBorder: {
            // Only four equal sides, all set, have one border text.
            for (B bit : {B::BorderColorTop, B::BorderColorRight, B::BorderColorBottom, B::BorderColorLeft,
                          B::BorderStyleTop, B::BorderStyleRight, B::BorderStyleBottom, B::BorderStyleLeft,
                          B::BorderWidthTop, B::BorderWidthRight, B::BorderWidthBottom, B::BorderWidthLeft})
                if (!IsSet(bit)) return false;
            // The bottom side serves as the reference, and the other three are compared with it.
            // Equality with one side is enough to make all four equal.
            const CSS2Color* c = GetBorderColorBottom();
            const int16_t k = GetBorderStyleBottom();
            const CSS2Unit* w = GetBorderWidthBottom();
            // Three parallel arrays in the order top, right, left; one index must mean the same
            // side in all of them.
            const CSS2Color* cs[] = {GetBorderColorTop(), GetBorderColorRight(), GetBorderColorLeft()};
            const int16_t ks[] = {GetBorderStyleTop(), GetBorderStyleRight(), GetBorderStyleLeft()};
            const CSS2Unit* ws[] = {GetBorderWidthTop(), GetBorderWidthRight(), GetBorderWidthLeft()};
            for (int i = 0; i < 3; ++i)
                if (!IsEqual(cs[i], c) || ks[i] != k || !SameUnit(ws[i], w)) return false;
            // The bits were all tested above, so the list is empty and borderSide goes straight to
            // writing the text.
            return borderSide({}, c, k, w);
        }
        default: return false;  // aural and paged properties, other shorthands, content, counters, quotes, shadows
    }
}

// One buffer for all styles. It owns the text returned to callers and is overwritten by the next
// successful call on any style.
std::vector<UniChar> LayoutProperties::sPropValBuffer;

// Returns null if the property has no text, and then leaves the buffer as it was. Otherwise the
// pointer refers to the shared buffer: the caller must not free it and must copy the text before
// asking for another value, even from another style. Calls from two threads would write to the
// same buffer.
const UniChar* LayoutProperties::GetPropertyValue(CSSPropertyID id, bool computed) const {
    std::string text;
    if (!GetPropertyText(id, computed, text)) return nullptr;
    // A fallback in case the conversion below returns null: each byte is widened to one character,
    // which is exact for ASCII.
    sPropValBuffer.assign(text.begin(), text.end());  // the texts are ASCII but for family names
    UniChar* wide = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size()));
    if (wide) {
        // Replaces the fallback with the converted text. The copy lets the temporary string be
        // freed at once, so the buffer stays the only owner.
        sPropValBuffer.assign(wide, wide + UnicodeText::UniCharStringLength(wide));
        UnicodeText::FreeUniCharString(wide);
    }
    // assign copies no closing zero, so it is added here for both ways of filling the buffer. It
    // also keeps the buffer from being empty, so an empty text is returned as a valid pointer to a
    // zero.
    sPropValBuffer.push_back(0);
    return sPropValBuffer.data();
}
