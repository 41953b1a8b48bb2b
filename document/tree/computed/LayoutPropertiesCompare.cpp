// The change class between two computed styles of one node, and property values as CSS text
// for scripts.

#include "document/tree/computed/LayoutProperties.h"

#include "document/tree/Node.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/values/CSSValueText.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

namespace {

using B = StyleBit;

// While a comparison runs, the old style (no longer the node's own) and the new one both
// inherit from the real parent's style. Off again on every way out.
struct CheckReflowScope {
    // The switch is process-wide and the destructor writes false instead of the earlier value, so
    // these scopes must not nest: an inner one would turn the switch off for the rest of the outer
    // comparison.
    CheckReflowScope() { LayoutProperties::sCheckReflow = true; }
    ~CheckReflowScope() { LayoutProperties::sCheckReflow = false; }
};

// A box that is inline, not floated, not a block, table or cell, of a node neither replaced
// nor absolutely or fixed positioned: its sizes do not matter.
bool IsPlainInline(Node* node) {
    // A null node or a node without a layout box answers false, so BoxSizesDiffer then compares
    // the sizes instead of passing over them.
    const NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    if (!box) return false;
    return box->IsInline() && box->GetFloatKind() == 0 && !box->IsBlock() && !box->IsTable() && !box->IsTableCell() &&
           !node->IsReplaced() && box->mPosition != 2 && box->mPosition != 3;
}

bool IsFloated(Node* node) {
    // The answer comes from the box the node has at the time of the call, not from the float
    // property of either style. No node or no box counts as not floated.
    const NodeLayoutBox* box = node ? node->GetLayoutObject() : nullptr;
    return box && box->GetFloatKind() != 0;
}

bool SameString(const char* a, const char* b) {
    // strcmp must not see a null, so null is settled first. Null equals only null: no picture and
    // an empty address count as different.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

}  // namespace

// ---- Equality ----

bool LayoutProperties::IsEqual(const CSS2Color* a, const CSS2Color* b) {
    // The pointer test also takes the case of two nulls, so on the next line exactly one of them
    // can be null and picking the other is sound.
    if (a == b) return true;
    // A null colour equals a record whose keyword is transparent, because GetBackgroundColor
    // answers null for transparent. Against any other record a null differs.
    if (!a || !b) return (a ? a : b)->keyword == kCSSValueTransparent;
    if (a->keyword != b->keyword) return false;
    // With equal keywords that are not zero the keyword is the whole value, and the red, green and
    // blue fields are not looked at. Only colours without a keyword go on to the channels.
    if (a->keyword) return true;
    return a->red == b->red && a->green == b->green && a->blue == b->blue;
}

bool LayoutProperties::IsEqual(const CSS2Unit* a, const CSS2Unit* b) {
    // Null equals only null. What null stands for (auto, none, normal) depends on the getter, so a
    // null margin and a margin of 0 pixels are different here, though BoxSidesResize later counts
    // both as no room.
    if (!a || !b) return a == b;
    return *a == *b;
}

bool LayoutProperties::IsEqual(const CSS2Length* a, const CSS2Length* b) {
    if (!a || !b) return a == b;
    if (a->keyword != b->keyword) return false;
    if (a->keyword) return true;
    // Nothing is converted: 1in and 96px differ here because their units differ, even where they
    // come to the same length. Such a pair is reported as a change, which costs work but misses
    // nothing.
    return a->value == b->value && a->unit == b->unit;
}

bool LayoutProperties::IsEqual(const FontFamilyList* a, const FontFamilyList* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // Two separate lists with the same contents are equal, so a style pass that builds a new list
    // with the same families is not taken for a font change.
    return *a == *b;
}

bool LayoutProperties::IsEqual(const ContentList* a, const ContentList* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // This must come before front(), which is undefined on an empty list. Two empty lists are
    // equal, an empty and a filled one are not, and by the test above a null list differs from an
    // empty one.
    if (a->empty() || b->empty()) return a->empty() == b->empty();
    // Only the first item counts.
    const CSSValue& x = a->front();
    const CSSValue& y = b->front();
    // All five fields must match, whatever the kind of the item, so a change of a field that the
    // kind does not use still counts as a difference.
    return x.kind == y.kind && x.keyword == y.keyword && x.attribute == y.attribute && x.text == y.text &&
           x.url == y.url;
}

bool LayoutProperties::IsEqualArray(const ColorList* a, const ColorList* b) {
    if (a == b) return true;
    // The sizes must match before the loop, which indexes both lists by the length of the first. A
    // null list differs from an empty one.
    if (!a || !b || a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i) {
        // Position matters: the same colours in another order are unequal. Unlike IsEqual for
        // single colours, the channels are compared even when both entries have the same keyword.
        const CSS2Color& x = (*a)[i];
        const CSS2Color& y = (*b)[i];
        if (x.keyword != y.keyword || x.red != y.red || x.green != y.green || x.blue != y.blue) return false;
    }
    return true;
}

// ---- Change classes ----

namespace {

// The old and the new style of a comparison, and the questions each group of properties asks
// of them: a property counts when either style sets it.
struct StylePair {
    // The style DifferenceCausesReflow is called on is o, the one passed to it is n. The pair
    // holds references only, so both styles must outlive it; it lives on the stack for one
    // comparison.
    const LayoutProperties& o;
    const LayoutProperties& n;

    // When neither style sets a property, both read the same parent answer or the same initial
    // value, so the getters need not run. When only one sets it, the other's getter supplies the
    // inherited or initial value to compare with.
    bool Any(B bit) const { return o.IsSet(bit) || n.IsSet(bit); }
    // The getters' results are compared, not the marks. A new rule that sets word-spacing to
    // exactly the inherited value therefore gives no difference, although the property is set on
    // one side only.
    bool UnitDiffers(B bit, const CSS2Unit* (LayoutProperties::*get)() const) const {
        return Any(bit) && !LayoutProperties::IsEqual((o.*get)(), (n.*get)());
    }
    bool KeyDiffers(B bit, int16_t (LayoutProperties::*get)() const) const {
        return Any(bit) && (o.*get)() != (n.*get)();
    }
    bool FlagDiffers(B bit, bool (LayoutProperties::*get)() const) const {
        return Any(bit) && (o.*get)() != (n.*get)();
    }
};

// Display, position, generated content and stacking: the node's boxes are made anew.
bool BoxStructureDiffers(const StylePair& s) {
    const LayoutProperties& o = s.o;
    const LayoutProperties& n = s.n;
    if (s.Any(B::Display) && o.GetDisplay() != n.GetDisplay()) return true;
    if (s.Any(B::Position) && o.GetPosition() != n.GetPosition()) return true;
    if (s.Any(B::Content) && !LayoutProperties::IsEqual(o.GetContent(), n.GetContent())) return true;
    if (s.Any(B::ZIndex)) {
        const int32_t* a = o.GetZIndex();
        const int32_t* b = n.GetZIndex();
        // Null is auto, so auto against 0 differs while 0 against 0 does not. Once the first test
        // has passed, both pointers are null or neither is, which is why checking a alone is
        // enough before reading both values.
        if ((a == nullptr) != (b == nullptr) || (a && *a != *b)) return true;
    }
    return false;
}

// Box sides: true when a side's margin, border and padding together take other room (the box
// is laid out again; the bottom of an inline box excepted); `moved` when they only trade space,
// which moves the content.
bool BoxSidesResize(const StylePair& s, bool& moved) {
    const LayoutProperties& o = s.o;
    const LayoutProperties& n = s.n;
    struct Side {
        B margin, width, padding, style;
        const CSS2Unit* (LayoutProperties::*getMargin)() const;
        const CSS2Unit* (LayoutProperties::*getWidth)() const;
        const CSS2Unit* (LayoutProperties::*getPadding)() const;
        int16_t (LayoutProperties::*getStyle)() const;
        bool bottom;
    };
    // Each row bundles the marks and getters of one side, so that one loop handles all four. The
    // bottom flag picks out the side with the inline exception below.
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
    // Stands in for an auto margin and for the width of a border that takes no room. Its unit is
    // pixels, which matters for the unit test below.
    const CSS2Unit zero{0, kCSSUnitPixels};
    for (const Side& side : kSides) {
        if (!s.Any(side.margin) && !s.Any(side.width) && !s.Any(side.padding)) continue;
        const CSS2Unit* om = (o.*side.getMargin)();
        const CSS2Unit* nm = (n.*side.getMargin)();
        const CSS2Unit* ow = (o.*side.getWidth)();
        const CSS2Unit* nw = (n.*side.getWidth)();
        const CSS2Unit* op = (o.*side.getPadding)();
        const CSS2Unit* np = (n.*side.getPadding)();
        // Equal parts leave the side alone. This also keeps sides with mixed units from being
        // reported when nothing in them changed, since the sums below cannot judge those.
        if (LayoutProperties::IsEqual(om, nm) && LayoutProperties::IsEqual(ow, nw) && LayoutProperties::IsEqual(op, np))
            continue;
        // A border of style none or hidden takes no room whatever its width says, so it counts as
        // zero. Only such widths and null margins are replaced: the width and padding getters must
        // give a record here, because the loop below reads the unit of each entry.
        auto width = [&](const LayoutProperties& style, const CSS2Unit* w) {
            const int16_t kind = (style.*side.getStyle)();
            return kind == kCSSValueNone || kind == kCSSValueHidden ? &zero : w;
        };
        // The order is old width, old margin, old padding, then the same three of the new style.
        // The sums below pick their terms by these positions, so a change of order must be made in
        // both places.
        const CSS2Unit* units[] = {width(o, ow), om ? om : &zero, op, width(n, nw), nm ? nm : &zero, np};
        bool sameUnits = true;
        // Values can only be added when all six share one unit. A margin that goes from 1em to 2em
        // beside a side without a border mixes em with the pixel zero, so it counts as a resize
        // without any sum deciding it.
        for (const CSS2Unit* u : units) sameUnits = sameUnits && u->unit == units[0]->unit;
        // Both sums add width, padding and margin in the same order, so equal values round alike.
        // Example: border 1, margin 10, padding 5 gives 16, and border 1, margin 5, padding 10
        // gives 16 too: the box keeps its room and only its content moves.
        const float oldSum = units[0]->value + units[2]->value + units[1]->value;
        const float newSum = units[3]->value + units[5]->value + units[4]->value;
        if (!sameUnits || oldSum != newSum) {
            // The bottom of a box that is inline in both styles does not force a new layout. The
            // change is then noted in moved and the loop goes on, so the left or right side can
            // still return true.
            const bool inlineBottom =
                side.bottom && ((o.GetDisplay() == kCSSValueInline && n.GetDisplay() == kCSSValueInline) ||
                                o.GetDisplay() != n.GetDisplay());
            if (!inlineBottom) return true;
        }
        // The flag is only ever raised here, so the caller has to start it at false. It means
        // something only when the function returns false, since a resize outranks it.
        moved = true;
    }
    return false;
}

// Box sizes and offsets, unless both are plain inline boxes.
bool BoxSizesDiffer(const StylePair& s) {
    const LayoutProperties& o = s.o;
    const LayoutProperties& n = s.n;
    // This asks the box the node has now, not the display of the new style. A node without a box
    // is not plain inline, so its sizes are compared.
    if (IsPlainInline(o.GetNode()) && IsPlainInline(n.GetNode())) return false;
    struct Size {
        B bit;
        const CSS2Unit* (LayoutProperties::*get)() const;
    };
    // The offsets sit beside the sizes because they are compared in the same way: null is auto or
    // none, and it equals only another null.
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
    for (const Size& size : kSizes) {
        if (!s.Any(size.bit)) continue;
        const CSS2Unit* a = (o.*size.get)();
        const CSS2Unit* b = (n.*size.get)();
        // For a floated box, a height going from 100px to 102px differs by 2 and is passed over
        // below, while 100px to 103px differs by 3 and counts. A height going from auto to a
        // number has no distance to measure, so it counts as well.
        if (LayoutProperties::IsEqual(a, b)) continue;
        // A float that grows or shrinks by less than 3 pixels keeps its place.
        if (size.bit == B::Height && a && b && a->unit == b->unit && IsFloated(o.GetNode()) && IsFloated(n.GetNode()) &&
            std::abs(a->value - b->value) < 3.0f)
            continue;
        return true;
    }
    return false;
}

// Text and table geometry, fonts, flow and visibility: the box is laid out again.
bool GeometryDiffers(const StylePair& s) {
    const LayoutProperties& o = s.o;
    const LayoutProperties& n = s.n;
    // One mark covers both values of border-spacing, so the horizontal and the vertical getter are
    // each asked under the same bit. The same holds for background-repeat and background-position
    // in AppearanceDiffers.
    if (s.UnitDiffers(B::LetterSpacing, &LayoutProperties::GetLetterSpacing) ||
        s.UnitDiffers(B::WordSpacing, &LayoutProperties::GetWordSpacing) ||
        s.UnitDiffers(B::TextIndent, &LayoutProperties::GetTextIndent) ||
        s.UnitDiffers(B::BorderSpacing, &LayoutProperties::GetBorderSpacingH) ||
        s.UnitDiffers(B::BorderSpacing, &LayoutProperties::GetBorderSpacingV))
        return true;
    // GetFontSize does not inherit: it gives the value set on that style or null. A size set in
    // one style only therefore differs from the null of the other, even if the node would compute
    // the same size for both.
    if (s.Any(B::FontSize) && !LayoutProperties::IsEqual(o.GetFontSize(), n.GetFontSize())) return true;
    if (s.Any(B::VAlign) && !LayoutProperties::IsEqual(o.GetVAlign(), n.GetVAlign())) return true;
    if (s.Any(B::ListStyleImage) && !SameString(o.GetListStyleImage(), n.GetListStyleImage())) return true;
    if (s.Any(B::FontFamily) && !LayoutProperties::IsEqual(o.GetFontFamily(), n.GetFontFamily())) return true;
    if (s.Any(B::Content) && !LayoutProperties::IsEqual(o.GetContent(), n.GetContent())) return true;
    static constexpr struct {
        B bit;
        int16_t (LayoutProperties::*get)() const;
    } kBorderStyles[] = {{B::BorderStyleTop, &LayoutProperties::GetBorderStyleTop},
                         {B::BorderStyleLeft, &LayoutProperties::GetBorderStyleLeft},
                         {B::BorderStyleBottom, &LayoutProperties::GetBorderStyleBottom},
                         {B::BorderStyleRight, &LayoutProperties::GetBorderStyleRight}};
    for (const auto& style : kBorderStyles) {
        if (!s.Any(style.bit)) continue;
        const int16_t a = (o.*style.get)();
        const int16_t b = (n.*style.get)();
        if (a != b && (a == kCSSValueHidden || b == kCSSValueHidden)) return true;
    }
    // These are compared as resolved values, so an unset side reads its inherited or initial
    // keyword. White-space is read with the markers honoured, as layout reads it, so a value that
    // never reaches the node through a table makes no difference.
    return s.FlagDiffers(B::LTRDirection, &LayoutProperties::GetLTRDirection) ||
           s.KeyDiffers(B::Overflow, &LayoutProperties::GetOverflow) ||
           s.KeyDiffers(B::UnicodeBidi, &LayoutProperties::GetUnicodeBidi) ||
           s.KeyDiffers(B::ListStylePosition, &LayoutProperties::GetListStylePosition) ||
           s.KeyDiffers(B::FontStretch, &LayoutProperties::GetFontStretch) ||
           s.KeyDiffers(B::FontStyle, &LayoutProperties::GetFontStyle) ||
           s.KeyDiffers(B::FontVariant, &LayoutProperties::GetFontVariant) ||
           s.KeyDiffers(B::FontWeight, &LayoutProperties::GetFontWeight) ||
           s.KeyDiffers(B::TextTransform, &LayoutProperties::GetTextTransform) ||
           (s.Any(B::WhiteSpace) && o.GetWhiteSpace(true) != n.GetWhiteSpace(true)) ||
           s.KeyDiffers(B::TextAlign, &LayoutProperties::GetTextAlign) ||
           s.KeyDiffers(B::Float, &LayoutProperties::GetFloat) || s.KeyDiffers(B::Clear, &LayoutProperties::GetClear) ||
           s.FlagDiffers(B::BorderCollapse, &LayoutProperties::GetBorderCollapse) ||
           s.KeyDiffers(B::CaptionSide, &LayoutProperties::GetCaptionSide) ||
           s.FlagDiffers(B::ShowEmptyCells, &LayoutProperties::GetShowEmptyCells) ||
           s.FlagDiffers(B::FixedTableLayout, &LayoutProperties::GetFixedTableLayout) ||
           s.KeyDiffers(B::Visibility, &LayoutProperties::GetVisibility);
}

// List markers, background pictures and the text colour: the text is drawn anew.
bool TextAppearanceDiffers(const StylePair& s) {
    // The background picture is tested here and not in AppearanceDiffers, so a new picture gives
    // class 2 while a new background colour alone gives class 1.
    return s.KeyDiffers(B::ListStyleType, &LayoutProperties::GetListStyleType) ||
           (s.Any(B::BackgroundImage) && !SameString(s.o.GetBackgroundImage(), s.n.GetBackgroundImage())) ||
           (s.Any(B::Color) && !LayoutProperties::IsEqual(s.o.GetColor(), s.n.GetColor()));
}

// Backgrounds, decorations, outlines and border colours: a repaint only.
bool AppearanceDiffers(const StylePair& s) {
    const LayoutProperties& o = s.o;
    const LayoutProperties& n = s.n;
    // Colours go through IsEqual and not through a pointer comparison, because two styles can hold
    // separate records with the same colour.
    const auto colorDiffers = [&](B bit, const CSS2Color* (LayoutProperties::*get)() const) {
        return s.Any(bit) && !LayoutProperties::IsEqual((o.*get)(), (n.*get)());
    };
    const auto colorsDiffer = [&](B bit, const ColorList* (LayoutProperties::*get)() const) {
        return s.Any(bit) && !LayoutProperties::IsEqualArray((o.*get)(), (n.*get)());
    };
    // This group is asked last, after every heavier one has found nothing, so a true here means
    // the change can be shown by drawing the node again in place.
    return s.FlagDiffers(B::BackgroundScrolling, &LayoutProperties::GetBackgroundScrolling) ||
           s.FlagDiffers(B::BackgroundRepeat, &LayoutProperties::GetBackgroundRepeatX) ||
           s.FlagDiffers(B::BackgroundRepeat, &LayoutProperties::GetBackgroundRepeatY) ||
           s.KeyDiffers(B::TextDecoration, &LayoutProperties::GetTextDecoration) ||
           s.KeyDiffers(B::OutlineStyle, &LayoutProperties::GetOutlineStyle) ||
           s.UnitDiffers(B::OutlineWidth, &LayoutProperties::GetOutlineWidth) ||
           colorDiffers(B::OutlineColor, &LayoutProperties::GetOutlineColor) ||
           s.UnitDiffers(B::BackgroundPosition, &LayoutProperties::GetBackgroundPositionX) ||
           s.UnitDiffers(B::BackgroundPosition, &LayoutProperties::GetBackgroundPositionY) ||
           colorDiffers(B::BackgroundColor, &LayoutProperties::GetBackgroundColor) ||
           colorDiffers(B::BorderColorTop, &LayoutProperties::GetBorderColorTop) ||
           colorDiffers(B::BorderColorLeft, &LayoutProperties::GetBorderColorLeft) ||
           colorDiffers(B::BorderColorBottom, &LayoutProperties::GetBorderColorBottom) ||
           colorDiffers(B::BorderColorRight, &LayoutProperties::GetBorderColorRight) ||
           colorsDiffer(B::BorderColorsTop, &LayoutProperties::GetBorderColorsTop) ||
           colorsDiffer(B::BorderColorsLeft, &LayoutProperties::GetBorderColorsLeft) ||
           colorsDiffer(B::BorderColorsBottom, &LayoutProperties::GetBorderColorsBottom) ||
           colorsDiffer(B::BorderColorsRight, &LayoutProperties::GetBorderColorsRight);
}

}  // namespace

// The groups are asked from the heaviest class down and the first that differs decides; the
// line height comes before the other geometry (with a new font size it still gives 2).
int LayoutProperties::DifferenceCausesReflow(const LayoutProperties* other) const {
    // This is the answer for a null style. Past it, *other can be bound to a reference.
    if (!other) return 0;
    // This must stand before the first getter call, because the getters resolve unset properties
    // through the real parent only while the switch is on. As a scope object it also covers each
    // early return below.
    CheckReflowScope scope;
    const StylePair s{*this, *other};
    if (BoxStructureDiffers(s)) return 4;
    bool moved = false;
    // BoxSidesResize has to run first, since it is the one that fills in moved. If it returns
    // true, BoxSizesDiffer is skipped and the value of moved no longer matters.
    if (BoxSidesResize(s, moved) || BoxSizesDiffer(s)) return 3;
    if (s.UnitDiffers(B::MarkerOffset, &LayoutProperties::GetMarkerOffset)) return 3;
    if (s.UnitDiffers(B::LineHeight, &LayoutProperties::GetLineHeight)) return 2;
    if (GeometryDiffers(s)) return 3;
    // Space traded between margin and padding ends here when nothing heavier differs: margin 10
    // and padding 5 becoming margin 5 and padding 10 gives 2, not 3.
    if (moved || TextAppearanceDiffers(s)) return 2;
    return AppearanceDiffers(s) ? 1 : 0;
}

// ---- Values as CSS text ----

namespace {

// The result travels up through the writers to GetPropertyText, so a false here means that the
// whole property has no text.
bool AppendKeyword(std::string& out, int16_t keyword) { return AppendCSSKeyword(out, keyword); }

void AppendUnit(std::string& out, const CSS2Unit& unit) { AppendCSSUnit(out, unit); }

// A unit, or the text that stands for null.
void AppendUnitOr(std::string& out, const CSS2Unit* unit, const char* null) {
    // The unit normal stands for a keyword and not for a number, so it is caught before
    // AppendUnit. Both a record with this unit and, where the row passes that word, a null come
    // out as normal.
    if (unit && unit->unit == kCSSUnitNormal)
        out += "normal";
    else if (unit)
        AppendUnit(out, *unit);
    else
        out += null;
}

bool AppendColor(std::string& out, const CSS2Color* color, const char* null) { return AppendCSSColor(out, color, null); }

bool AppendLength(std::string& out, const CSS2Length* length) {
    // A computed read of font-size on a style without one ends here: GetFontSize gives null when
    // unset, and the text is inherit, not a number.
    if (!length) {
        out += "inherit";
        return true;
    }
    // A keyword wins over the number. Without one, value and unit are put into a temporary
    // CSS2Unit so that numbers are written in one way for both types.
    if (length->keyword) return AppendKeyword(out, int16_t(length->keyword));
    AppendUnit(out, CSS2Unit{length->value, length->unit});
    return true;
}

void AppendText(std::string& out, const CSSText& text) { AppendCSSText(out, text); }

// ---- One writer per form of value; each property's row below names its writer and getters ----

using LP = LayoutProperties;
using Writer = bool (*)(const LP&, std::string&);

// The texts that stand for a null value.
constexpr char kAuto[] = "auto";
constexpr char kNone[] = "none";
constexpr char kMedium[] = "medium";
constexpr char kNormal[] = "normal";
constexpr char kInherit[] = "inherit";
constexpr char kTransparent[] = "transparent";
constexpr char kInvert[] = "invert";
constexpr char kNothing[] = "";

// The getter is a template argument, not a parameter, so each use is an ordinary function of type
// Writer whose address can stand in the constexpr table below.
template <int16_t (LP::*Get)() const>
bool Keyword(const LP& s, std::string& out) {
    return AppendKeyword(out, (s.*Get)());
}

// The word for null is chosen by the row, as null means different things: auto for width, none for
// max-width, normal for letter-spacing. The writer itself cannot fail.
template <const CSS2Unit* (LP::*Get)() const, const char* Null>
bool Unit(const LP& s, std::string& out) {
    AppendUnitOr(out, (s.*Get)(), Null);
    return true;
}

template <const CSS2Color* (LP::*Get)() const, const char* Null>
bool Color(const LP& s, std::string& out) {
    return AppendColor(out, (s.*Get)(), Null);
}

template <const ColorList* (LP::*Get)() const>
bool Colors(const LP& s, std::string& out) {
    const ColorList* list = (s.*Get)();
    // No list means no text, so the caller gets false. An empty list is different: the loop does
    // not run and the result is true with an empty text.
    if (!list) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        if (i) out += ' ';
        if (!AppendColor(out, &(*list)[i], kInherit)) return false;
    }
    return true;
}

template <const char* (LP::*Get)() const>
bool URL(const LP& s, std::string& out) {
    const char* value = (s.*Get)();
    // The address goes between the parentheses as stored, without quotes; null gives none.
    out += value ? std::string("url(") + value + ")" : std::string(kNone);
    return true;
}

template <const CSS2Length* (LP::*Get)() const>
bool Length(const LP& s, std::string& out) {
    return AppendLength(out, (s.*Get)());
}

// A property of two keywords kept as a flag.
template <bool (LP::*Get)() const, const char* Yes, const char* No>
bool Flag(const LP& s, std::string& out) {
    // This assigns where other writers append, so it can only write a whole value and cannot serve
    // as a part of a longer text.
    out = (s.*Get)() ? Yes : No;
    return true;
}

template <const CSS2Unit* (LP::*First)() const, const CSS2Unit* (LP::*Second)() const>
bool Pair(const LP& s, std::string& out) {
    // Both getters are read without a null check, so a property written with Pair needs getters
    // that give a record even when it is unset.
    AppendUnit(out, *(s.*First)());
    out += ' ';
    AppendUnit(out, *(s.*Second)());
    return true;
}

// The order is colour, style, width. It stops at the first part without a text and leaves what it
// already wrote in out. The width must not be null. It takes values and not getters so that
// BorderText can use it for the border as a whole.
bool BorderSideText(std::string& out, const CSS2Color* color, int16_t style, const CSS2Unit* width) {
    if (!AppendColor(out, color, kInherit)) return false;
    out += ' ';
    if (!AppendKeyword(out, style)) return false;
    out += ' ';
    AppendUnit(out, *width);
    return true;
}

template <const CSS2Color* (LP::*GetColor)() const, int16_t (LP::*GetStyle)() const,
          const CSS2Unit* (LP::*GetWidth)() const>
bool BorderSide(const LP& s, std::string& out) {
    return BorderSideText(out, (s.*GetColor)(), (s.*GetStyle)(), (s.*GetWidth)());
}

// The four sides top, right, bottom, left of one property.
template <const char* Null, const CSS2Unit* (LP::*... Get)() const>
bool UnitSides(const LP& s, std::string& out) {
    // The fold over the comma operator runs the getters from left to right, so the order in the
    // row is the order in the text. The flag keeps a space from leading. Four equal margins are
    // still written four times: nothing is shortened.
    bool first = true;
    ((out += first ? "" : " ", first = false, AppendUnitOr(out, (s.*Get)(), Null)), ...);
    return true;
}

template <const CSS2Color* (LP::*... Get)() const>
bool ColorSides(const LP& s, std::string& out) {
    bool first = true;
    // Folding with && stops at the first colour without a text and returns false, so there is
    // either a text for all the sides or none for the property.
    return ((out += first ? "" : " ", first = false, AppendColor(out, (s.*Get)(), kInherit)) && ...);
}

template <int16_t (LP::*... Get)() const>
bool KeywordSides(const LP& s, std::string& out) {
    bool first = true;
    return ((out += first ? "" : " ", first = false, AppendKeyword(out, (s.*Get)())) && ...);
}

bool BackgroundRepeatText(const LP& s, std::string& out) {
    const bool x = s.GetBackgroundRepeatX();
    const bool y = s.GetBackgroundRepeatY();
    out = x && y ? "repeat" : x ? "repeat-x" : y ? "repeat-y" : "no-repeat";
    return true;
}

// This needs its own writer because GetWhiteSpace takes an argument, and so its address does not
// fit the getter type that Keyword expects.
bool WhiteSpaceText(const LP& s, std::string& out) { return AppendKeyword(out, s.GetWhiteSpace(true)); }

bool ZIndexText(const LP& s, std::string& out) {
    // The getter returns a pointer so that auto and 0 stay apart: null gives auto, a record
    // holding 0 gives 0.
    out = s.GetZIndex() ? std::to_string(*s.GetZIndex()) : kAuto;
    return true;
}

bool ClipText(const LP& s, std::string& out) {
    const CSS2Rect* r = s.GetClip();
    if (!r) {
        out = kAuto;
        return true;
    }
    out = "rect(";
    // The order is top, right, bottom, left, and the parts are separated by spaces, not commas.
    // They are the record's own members, so none of them can be null.
    const CSS2Unit* parts[] = {&r->top, &r->right, &r->bottom, &r->left};
    for (int i = 0; i < 4; ++i) {
        if (i) out += ' ';
        AppendUnit(out, *parts[i]);
    }
    out += ')';
    return true;
}

bool TextDecorationText(const LP& s, std::string& out) {
    const int16_t bits = s.GetTextDecoration();
    static constexpr struct {
        int16_t bit;
        const char* name;
    } kWords[] = {{kDecorationBlink, "blink"},
                  {kDecorationUnderline, "underline"},
                  {kDecorationOverline, "overline"},
                  {kDecorationLineThrough, "line-through"}};
    // The words come in table order, not in order of the bit values. Example: 10 is underline (2)
    // plus overline (8) and gives "underline overline"; 0 matches no row and ends as none. The
    // test for a separator relies on out being empty at the start.
    for (const auto& w : kWords) {
        if (!(bits & w.bit)) continue;
        if (!out.empty()) out += ' ';
        out += w.name;
    }
    if (out.empty()) out = kNone;
    return true;
}

bool FontFamilyText(const LP& s, std::string& out) {
    const FontFamilyList* family = s.GetFontFamily();
    // kCSSValueBlank marks a list without a generic family. Neither names nor a generic one means
    // no text, which keeps an empty string from being returned as a value.
    if (!family || (family->names.empty() && family->generic == kCSSValueBlank)) return false;
    for (size_t i = 0; i < family->names.size(); ++i) {
        if (i) out += ',';
        AppendText(out, family->names[i]);
    }
    if (family->generic != kCSSValueBlank) {
        // The generic family comes last, as the fallback after the names, and the comma is written
        // only if a name stands before it. No space follows the commas.
        if (!family->names.empty()) out += ',';
        if (!AppendKeyword(out, int16_t(family->generic))) return false;
    }
    return true;
}

// Only four equal sides, all set on this style (computed or not), have one border text.
bool BorderText(const LP& s, std::string& out) {
    // The row of this property has no bits, so GetPropertyText leaves the check to this loop. All
    // twelve marks are needed: with a single one missing the result is false, even for a computed
    // read.
    for (B bit : {B::BorderColorTop, B::BorderColorRight, B::BorderColorBottom, B::BorderColorLeft, B::BorderStyleTop,
                  B::BorderStyleRight, B::BorderStyleBottom, B::BorderStyleLeft, B::BorderWidthTop, B::BorderWidthRight,
                  B::BorderWidthBottom, B::BorderWidthLeft})
        if (!s.IsSet(bit)) return false;
    // The bottom side is the yardstick for the other three, and its values are the ones written
    // once all of them match.
    const CSS2Color* c = s.GetBorderColorBottom();
    const int16_t k = s.GetBorderStyleBottom();
    const CSS2Unit* w = s.GetBorderWidthBottom();
    const CSS2Color* cs[] = {s.GetBorderColorTop(), s.GetBorderColorRight(), s.GetBorderColorLeft()};
    const int16_t ks[] = {s.GetBorderStyleTop(), s.GetBorderStyleRight(), s.GetBorderStyleLeft()};
    const CSS2Unit* ws[] = {s.GetBorderWidthTop(), s.GetBorderWidthRight(), s.GetBorderWidthLeft()};
    for (int i = 0; i < 3; ++i)
        if (!LP::IsEqual(cs[i], c) || ks[i] != k || !LP::IsEqual(ws[i], w)) return false;
    return BorderSideText(out, c, k, w);
}

// A property that has a text: the style bits of which one must be set for the value to be
// this style's own (none: the writer decides), and its writer.
struct TextRow {
    CSSPropertyID id;
    B bits[4];
    // Only this many entries of bits are valid. The rest are zero, which is the value of
    // StyleBit::BackgroundScrolling, so reading past the count would test that property by
    // mistake.
    uint8_t bitCount;
    Writer write;
};

// Each overload sets the count that belongs to its number of bits, so rows cannot state a wrong
// one. This one, with no bits, makes GetPropertyText call the writer without looking at any mark.
constexpr TextRow Row(CSSPropertyID id, Writer write) { return {id, {}, 0, write}; }
constexpr TextRow Row(CSSPropertyID id, B bit, Writer write) { return {id, {bit}, 1, write}; }
constexpr TextRow Row(CSSPropertyID id, B b0, B b1, B b2, B b3, Writer write) {
    return {id, {b0, b1, b2, b3}, 4, write};
}
constexpr TextRow Row(CSSPropertyID id, B b0, B b1, B b2, Writer write) { return {id, {b0, b1, b2}, 3, write}; }

// These are named arrays because a string literal cannot be a template argument, and Flag takes
// its two words that way.
constexpr char kScroll[] = "scroll";
constexpr char kFixed[] = "fixed";
constexpr char kCollapse[] = "collapse";
constexpr char kSeparate[] = "separate";
constexpr char kShow[] = "show";
constexpr char kHide[] = "hide";
constexpr char kLTR[] = "ltr";
constexpr char kRTL[] = "rtl";

// Properties without a row have no text: aural and paged ones, the other shorthands,
// generated content, counters, quotes and shadows.
constexpr TextRow kTextRows[] = {
    Row(kCSSPropertyBackgroundAttachment, B::BackgroundScrolling, Flag<&LP::GetBackgroundScrolling, kScroll, kFixed>),
    Row(kCSSPropertyBackgroundColor, B::BackgroundColor, Color<&LP::GetBackgroundColor, kTransparent>),
    Row(kCSSPropertyBackgroundImage, B::BackgroundImage, URL<&LP::GetBackgroundImage>),
    Row(kCSSPropertyBackgroundPosition, B::BackgroundPosition,
        Pair<&LP::GetBackgroundPositionX, &LP::GetBackgroundPositionY>),
    Row(kCSSPropertyBackgroundRepeat, B::BackgroundRepeat, BackgroundRepeatText),
    Row(kCSSPropertyBorder, BorderText),
    Row(kCSSPropertyBorderBottom, B::BorderColorBottom, B::BorderStyleBottom, B::BorderWidthBottom,
        BorderSide<&LP::GetBorderColorBottom, &LP::GetBorderStyleBottom, &LP::GetBorderWidthBottom>),
    Row(kCSSPropertyBorderBottomColor, B::BorderColorBottom, Color<&LP::GetBorderColorBottom, kInherit>),
    Row(kCSSPropertyBorderBottomColors, B::BorderColorsBottom, Colors<&LP::GetBorderColorsBottom>),
    Row(kCSSPropertyBorderBottomStyle, B::BorderStyleBottom, Keyword<&LP::GetBorderStyleBottom>),
    Row(kCSSPropertyBorderBottomWidth, B::BorderWidthBottom, Unit<&LP::GetBorderWidthBottom, kMedium>),
    Row(kCSSPropertyBorderCollapse, B::BorderCollapse, Flag<&LP::GetBorderCollapse, kCollapse, kSeparate>),
    Row(kCSSPropertyBorderColor, B::BorderColorTop, B::BorderColorRight, B::BorderColorBottom, B::BorderColorLeft,
        ColorSides<&LP::GetBorderColorTop, &LP::GetBorderColorRight, &LP::GetBorderColorBottom,
                   &LP::GetBorderColorLeft>),
    Row(kCSSPropertyBorderLeft, B::BorderColorLeft, B::BorderStyleLeft, B::BorderWidthLeft,
        BorderSide<&LP::GetBorderColorLeft, &LP::GetBorderStyleLeft, &LP::GetBorderWidthLeft>),
    Row(kCSSPropertyBorderLeftColor, B::BorderColorLeft, Color<&LP::GetBorderColorLeft, kInherit>),
    Row(kCSSPropertyBorderLeftColors, B::BorderColorsLeft, Colors<&LP::GetBorderColorsLeft>),
    Row(kCSSPropertyBorderLeftStyle, B::BorderStyleLeft, Keyword<&LP::GetBorderStyleLeft>),
    Row(kCSSPropertyBorderLeftWidth, B::BorderWidthLeft, Unit<&LP::GetBorderWidthLeft, kMedium>),
    Row(kCSSPropertyBorderRight, B::BorderColorRight, B::BorderStyleRight, B::BorderWidthRight,
        BorderSide<&LP::GetBorderColorRight, &LP::GetBorderStyleRight, &LP::GetBorderWidthRight>),
    Row(kCSSPropertyBorderRightColor, B::BorderColorRight, Color<&LP::GetBorderColorRight, kInherit>),
    Row(kCSSPropertyBorderRightColors, B::BorderColorsRight, Colors<&LP::GetBorderColorsRight>),
    Row(kCSSPropertyBorderRightStyle, B::BorderStyleRight, Keyword<&LP::GetBorderStyleRight>),
    Row(kCSSPropertyBorderRightWidth, B::BorderWidthRight, Unit<&LP::GetBorderWidthRight, kMedium>),
    Row(kCSSPropertyBorderSpacing, B::BorderSpacing, Pair<&LP::GetBorderSpacingH, &LP::GetBorderSpacingV>),
    Row(kCSSPropertyBorderStyle, B::BorderStyleTop, B::BorderStyleRight, B::BorderStyleBottom, B::BorderStyleLeft,
        KeywordSides<&LP::GetBorderStyleTop, &LP::GetBorderStyleRight, &LP::GetBorderStyleBottom,
                     &LP::GetBorderStyleLeft>),
    Row(kCSSPropertyBorderTop, B::BorderColorTop, B::BorderStyleTop, B::BorderWidthTop,
        BorderSide<&LP::GetBorderColorTop, &LP::GetBorderStyleTop, &LP::GetBorderWidthTop>),
    Row(kCSSPropertyBorderTopColor, B::BorderColorTop, Color<&LP::GetBorderColorTop, kInherit>),
    Row(kCSSPropertyBorderTopColors, B::BorderColorsTop, Colors<&LP::GetBorderColorsTop>),
    Row(kCSSPropertyBorderTopStyle, B::BorderStyleTop, Keyword<&LP::GetBorderStyleTop>),
    Row(kCSSPropertyBorderTopWidth, B::BorderWidthTop, Unit<&LP::GetBorderWidthTop, kMedium>),
    Row(kCSSPropertyBorderWidth, B::BorderWidthTop, B::BorderWidthRight, B::BorderWidthBottom, B::BorderWidthLeft,
        UnitSides<kMedium, &LP::GetBorderWidthTop, &LP::GetBorderWidthRight, &LP::GetBorderWidthBottom,
                  &LP::GetBorderWidthLeft>),
    Row(kCSSPropertyBottom, B::Bottom, Unit<&LP::GetBottom, kAuto>),
    Row(kCSSPropertyCaptionSide, B::CaptionSide, Keyword<&LP::GetCaptionSide>),
    Row(kCSSPropertyClear, B::Clear, Keyword<&LP::GetClear>),
    Row(kCSSPropertyClip, B::Clip, ClipText),
    Row(kCSSPropertyColor, B::Color, Color<&LP::GetColor, kInherit>),
    Row(kCSSPropertyCursor, B::Cursor, Keyword<&LP::GetCursor>),
    Row(kCSSPropertyDirection, B::LTRDirection, Flag<&LP::GetLTRDirection, kLTR, kRTL>),
    Row(kCSSPropertyDisplay, B::Display, Keyword<&LP::GetDisplay>),
    Row(kCSSPropertyEmptyCells, B::ShowEmptyCells, Flag<&LP::GetShowEmptyCells, kShow, kHide>),
    Row(kCSSPropertyFloat, B::Float, Keyword<&LP::GetFloat>),
    Row(kCSSPropertyFontFamily, B::FontFamily, FontFamilyText),
    Row(kCSSPropertyFontSize, B::FontSize, Length<&LP::GetFontSize>),
    Row(kCSSPropertyFontStretch, B::FontStretch, Keyword<&LP::GetFontStretch>),
    Row(kCSSPropertyFontStyle, B::FontStyle, Keyword<&LP::GetFontStyle>),
    Row(kCSSPropertyFontVariant, B::FontVariant, Keyword<&LP::GetFontVariant>),
    Row(kCSSPropertyFontWeight, B::FontWeight, Keyword<&LP::GetFontWeight>),
    Row(kCSSPropertyHeight, B::Height, Unit<&LP::GetHeight, kAuto>),
    Row(kCSSPropertyLeft, B::Left, Unit<&LP::GetLeft, kAuto>),
    Row(kCSSPropertyLetterSpacing, B::LetterSpacing, Unit<&LP::GetLetterSpacing, kNormal>),
    Row(kCSSPropertyLineHeight, B::LineHeight, Unit<&LP::GetLineHeight, kNormal>),
    Row(kCSSPropertyListStyleImage, B::ListStyleImage, URL<&LP::GetListStyleImage>),
    Row(kCSSPropertyListStylePosition, B::ListStylePosition, Keyword<&LP::GetListStylePosition>),
    Row(kCSSPropertyListStyleType, B::ListStyleType, Keyword<&LP::GetListStyleType>),
    Row(kCSSPropertyMargin, B::MarginTop, B::MarginRight, B::MarginBottom, B::MarginLeft,
        UnitSides<kAuto, &LP::GetMarginTop, &LP::GetMarginRight, &LP::GetMarginBottom, &LP::GetMarginLeft>),
    Row(kCSSPropertyMarginBottom, B::MarginBottom, Unit<&LP::GetMarginBottom, kAuto>),
    Row(kCSSPropertyMarginLeft, B::MarginLeft, Unit<&LP::GetMarginLeft, kAuto>),
    Row(kCSSPropertyMarginRight, B::MarginRight, Unit<&LP::GetMarginRight, kAuto>),
    Row(kCSSPropertyMarginTop, B::MarginTop, Unit<&LP::GetMarginTop, kAuto>),
    Row(kCSSPropertyMarkerOffset, B::MarkerOffset, Unit<&LP::GetMarkerOffset, kAuto>),
    Row(kCSSPropertyMaxHeight, B::MaxHeight, Unit<&LP::GetMaxHeight, kNone>),
    Row(kCSSPropertyMaxWidth, B::MaxWidth, Unit<&LP::GetMaxWidth, kNone>),
    Row(kCSSPropertyMinHeight, B::MinHeight, Unit<&LP::GetMinHeight, kNone>),
    Row(kCSSPropertyMinWidth, B::MinWidth, Unit<&LP::GetMinWidth, kNone>),
    Row(kCSSPropertyOutlineColor, B::OutlineColor, Color<&LP::GetOutlineColor, kInvert>),
    Row(kCSSPropertyOutlineStyle, B::OutlineStyle, Keyword<&LP::GetOutlineStyle>),
    Row(kCSSPropertyOutlineWidth, B::OutlineWidth, Unit<&LP::GetOutlineWidth, kMedium>),
    Row(kCSSPropertyOverflow, B::Overflow, Keyword<&LP::GetOverflow>),
    Row(kCSSPropertyPadding, B::PaddingTop, B::PaddingRight, B::PaddingBottom, B::PaddingLeft,
        UnitSides<kNothing, &LP::GetPaddingTop, &LP::GetPaddingRight, &LP::GetPaddingBottom, &LP::GetPaddingLeft>),
    Row(kCSSPropertyPaddingBottom, B::PaddingBottom, Unit<&LP::GetPaddingBottom, kNothing>),
    Row(kCSSPropertyPaddingLeft, B::PaddingLeft, Unit<&LP::GetPaddingLeft, kNothing>),
    Row(kCSSPropertyPaddingRight, B::PaddingRight, Unit<&LP::GetPaddingRight, kNothing>),
    Row(kCSSPropertyPaddingTop, B::PaddingTop, Unit<&LP::GetPaddingTop, kNothing>),
    Row(kCSSPropertyPosition, B::Position, Keyword<&LP::GetPosition>),
    Row(kCSSPropertyRight, B::Right, Unit<&LP::GetRight, kAuto>),
    Row(kCSSPropertyTableLayout, B::FixedTableLayout, Flag<&LP::GetFixedTableLayout, kFixed, kAuto>),
    Row(kCSSPropertyTextAlign, B::TextAlign, Keyword<&LP::GetTextAlign>),
    Row(kCSSPropertyTextDecoration, B::TextDecoration, TextDecorationText),
    Row(kCSSPropertyTextIndent, B::TextIndent, Unit<&LP::GetTextIndent, kNothing>),
    Row(kCSSPropertyTextTransform, B::TextTransform, Keyword<&LP::GetTextTransform>),
    Row(kCSSPropertyTop, B::Top, Unit<&LP::GetTop, kAuto>),
    Row(kCSSPropertyUnicodeBidi, B::UnicodeBidi, Keyword<&LP::GetUnicodeBidi>),
    Row(kCSSPropertyVerticalAlign, B::VAlign, Length<&LP::GetVAlign>),
    Row(kCSSPropertyVisibility, B::Visibility, Keyword<&LP::GetVisibility>),
    Row(kCSSPropertyWhiteSpace, B::WhiteSpace, WhiteSpaceText),
    Row(kCSSPropertyWidth, B::Width, Unit<&LP::GetWidth, kAuto>),
    Row(kCSSPropertyWordSpacing, B::WordSpacing, Unit<&LP::GetWordSpacing, kNormal>),
    Row(kCSSPropertyZIndex, B::ZIndex, ZIndexText),
};

// Row numbers by property id, one past the row (0: no text).
constexpr auto kTextRowOf = [] {
    std::array<uint8_t, kCSSPropertyEnd> index{};
    // The first row is stored as 1, so 0 stays free for ids without a row, and GetPropertyText
    // takes the 1 off again. The entries are bytes, which limits the table to 255 rows. An id
    // outside the array would stop the build, as this runs at compile time.
    for (size_t i = 0; i < std::size(kTextRows); ++i) index[kTextRows[i].id] = uint8_t(i + 1);
    return index;
}();

}  // namespace

bool LayoutProperties::GetPropertyText(CSSPropertyID id, bool computed, std::string& out) const {
    // The writers count on an empty string: most of them append, and TextDecorationText tests for
    // emptiness. After a false result out can hold the start of a text, so callers must go by the
    // result.
    out.clear();
    // The range is checked before the id is used as an index, and 0 is turned away before 1 is
    // subtracted from it.
    if (id <= kCSSPropertyUnknown || id >= kCSSPropertyEnd || kTextRowOf[id] == 0) return false;
    const TextRow& row = kTextRows[kTextRowOf[id] - 1];
    // One set mark is enough. With only margin-top set, the text of margin still has four values,
    // and the other three come from their getters as initial values.
    if (!computed && row.bitCount > 0 &&
        std::none_of(row.bits, row.bits + row.bitCount, [this](B bit) { return IsSet(bit); }))
        return false;
    return row.write(*this, out);
}

// Filling the vector again may move its storage, so a pointer from an earlier GetPropertyValue
// call can become invalid and not merely show a new text. Callers have to copy what they want to
// keep.
std::vector<UniChar> LayoutProperties::sPropValBuffer;

const UniChar* LayoutProperties::GetPropertyValue(CSSPropertyID id, bool computed) const {
    std::string text;
    if (!GetPropertyText(id, computed, text)) return nullptr;
    // This copy, one unit per byte, is what remains if the conversion below gives null. It is
    // exact for ASCII; names with other characters need the conversion.
    sPropValBuffer.assign(text.begin(), text.end());  // the texts are ASCII but for family names
    UniChar* wide = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size()));
    if (wide) {
        // The converted string is copied into the shared buffer so that it can be freed right here
        // and the caller has nothing to release.
        sPropValBuffer.assign(wide, wide + UnicodeText::UniCharStringLength(wide));
        UnicodeText::FreeUniCharString(wide);
    }
    // The caller gets a bare pointer, so the text needs its ending zero. An empty text thus gives
    // a pointer to a zero, which stays distinct from the null that means no value.
    sPropValBuffer.push_back(0);
    return sPropValBuffer.data();
}
