#pragma once

// The property groups of a computed style (LayoutProperties): one object per family of CSS
// properties, made when the first property of the family is set on a node. A field is only
// trusted by the getters while its property's set bit is on in the style; the values a group
// starts with, and those five of the groups copy from the parent's style when they are made,
// matter where a field is read without the bit (the line-height walk reads the font group's
// line height directly).
//
// Owned value records are held in std::optional (null: the keyword the getter documents for
// null), lists in vectors; the strings inside lists are copied, so a computed style never
// points into a style sheet that may be dropped before it.

#include "document/values/CSSValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class Node;

// font-family: the names in order and the generic family (kCSSValueBlank when none; the
// internal 186 and 187 stand for the user's text fonts).
struct FontFamilyList {
    CSSValueID generic = kCSSValueBlank;
    std::vector<CSSText> names;
    friend bool operator==(const FontFamilyList&, const FontFamilyList&) = default;
};

// One text-shadow: offsets and blur in their units, and the colour (keyword 183: the
// element's own colour).
struct TextShadow {
    CSS2Unit x;
    CSS2Unit y;
    CSS2Unit blur;
    CSS2Color color;
};
using TextShadowList = std::vector<TextShadow>;

// counter-reset and counter-increment: (name, value) pairs.
struct CounterData {
    CSSText name;
    int32_t value = 0;
};
using CounterList = std::vector<CounterData>;

// content: one item per value, as the declaration held it (string, URL, counter, keyword
// such as open-quote, or attribute id).
using ContentList = std::vector<CSSValue>;
// quotes: opening and closing strings alternately.
using QuotesList = std::vector<CSSText>;
// -tolm-border-*-colors: the colours outermost first.
using ColorList = std::vector<CSS2Color>;

// The base of every group; the typed setters keep an owned record (null frees it).
class DisplayProperties {
public:
    DisplayProperties() = default;
    virtual ~DisplayProperties();

    DisplayProperties& operator=(const DisplayProperties&) = delete;

    template <typename T>
    static void Set(std::optional<T>& field, const T* value) {
        if (value)
            field = *value;
        else
            field.reset();
    }
    template <typename T>
    static const T* Get(const std::optional<T>& field) {
        return field ? &*field : nullptr;
    }
    // The lists few elements set are kept apart, so that a group of every table cell does
    // not carry their room.
    template <typename T>
    static void Set(std::unique_ptr<T>& field, const T* value) {
        if (value)
            field = std::make_unique<T>(*value);
        else
            field.reset();
    }
    template <typename T>
    static const T* Get(const std::unique_ptr<T>& field) {
        return field.get();
    }

protected:
    // A copy is a group of its own: only SharedGroup copies groups.
    DisplayProperties(const DisplayProperties&) {}

private:
    template <typename T>
    friend class SharedGroup;
    uint32_t mHolders = 1;  // the styles (and the table of recent groups) holding it
};

// A style's hold on a group of values (borders, box, text features, content) which styles with
// equal values share: a table's cells mostly do. A shared group never changes;
// the style's writers go through Own, which gives the style a copy of its own first.
template <typename T>
class SharedGroup {
public:
    SharedGroup() = default;
    SharedGroup(const SharedGroup& other) : mGroup(other.mGroup) {
        if (mGroup) ++mGroup->mHolders;
    }
    SharedGroup& operator=(const SharedGroup& other) {
        SharedGroup held(other);
        std::swap(mGroup, held.mGroup);
        return *this;
    }
    ~SharedGroup() { reset(); }

    void reset() {
        if (mGroup && --mGroup->mHolders == 0) delete mGroup;
        mGroup = nullptr;
    }
    const T* get() const { return mGroup; }
    const T* operator->() const { return mGroup; }
    explicit operator bool() const { return mGroup != nullptr; }

    // Makes the group when absent, from the arguments (the groups that start from their parent's
    // values take the node).
    template <typename... Args>
    void Make(Args&&... args) {
        if (!mGroup) mGroup = new T(std::forward<Args>(args)...);
    }
    // The group to write: made when absent (by Make first where it needs arguments), copied
    // while another holds it too.
    T* Own() {
        if (!mGroup) {
            if constexpr (std::is_default_constructible_v<T>) mGroup = new T;
        } else if (mGroup->mHolders > 1) {
            T* copy = new T(*mGroup);
            reset();
            mGroup = copy;
        }
        return mGroup;
    }

private:
    T* mGroup = nullptr;
};

class BackgroundProperties final : public DisplayProperties {
public:
    static const CSS2Unit sPosX;  // 0 %
    static const CSS2Unit sPosY;

    void SetPosition(const CSS2Unit* x, const CSS2Unit* y) {
        if (x) positionX = *x;
        if (y) positionY = *y;
    }

    std::optional<std::string> image;
    std::optional<CSS2Color> color;
    CSS2Unit positionX = sPosX;
    CSS2Unit positionY = sPosY;
    bool repeatX = true;
    bool repeatY = true;
    bool scroll = true;
};

class BorderProperties final : public DisplayProperties {
public:
    static const CSS2Unit sWidthTop;  // 3 px each
    static const CSS2Unit sWidthLeft;
    static const CSS2Unit sWidthBottom;
    static const CSS2Unit sWidthRight;

    BorderProperties() = default;
    BorderProperties(const BorderProperties& other);
    // Equal values in every field, the colour lists included.
    bool SameValues(const BorderProperties& other) const;

    std::optional<CSS2Color> colorTop, colorLeft, colorBottom, colorRight;
    std::unique_ptr<ColorList> colorsTop, colorsLeft, colorsBottom, colorsRight;
    int16_t styleTop = kCSSValueNone, styleLeft = kCSSValueNone, styleBottom = kCSSValueNone,
            styleRight = kCSSValueNone;
    CSS2Unit widthTop = sWidthTop, widthLeft = sWidthLeft, widthBottom = sWidthBottom, widthRight = sWidthRight;
};

class OutlineProperties final : public DisplayProperties {
public:
    static const CSS2Unit sBorderWidth;  // 3 px

    int16_t style = kCSSValueNone;
    CSS2Unit width = sBorderWidth;
    std::optional<CSS2Color> color;
};

class BoxProperties final : public DisplayProperties {
public:
    static const CSS2Unit sMarginTop;  // 0 px each
    static const CSS2Unit sMarginBottom;
    static const CSS2Unit sMarginLeft;
    static const CSS2Unit sMarginRight;
    static const CSS2Unit sPaddingTop;
    static const CSS2Unit sPaddingBottom;
    static const CSS2Unit sPaddingLeft;
    static const CSS2Unit sPaddingRight;

    bool SameValues(const BoxProperties& other) const;

    // Margins start as own 0 px records: null is auto.
    std::optional<CSS2Unit> marginTop = sMarginTop, marginBottom = sMarginBottom, marginLeft = sMarginLeft,
                            marginRight = sMarginRight;
    CSS2Unit paddingTop = sPaddingTop, paddingBottom = sPaddingBottom, paddingLeft = sPaddingLeft,
             paddingRight = sPaddingRight;
    std::optional<CSS2Unit> minHeight, minWidth, maxHeight, maxWidth, height, width;
};

class PositionProperties final : public DisplayProperties {
public:
    std::optional<CSS2Unit> top, bottom, left, right;
    std::optional<int32_t> zIndex;
    int16_t position = kCSSValueStatic;
    int16_t floating = kCSSValueNone;
    int16_t clear = kCSSValueNone;
};

// The five groups below copy their fields from the parent's computed style when they are made
// (fields whose copy would be a fixed value take that value).
class FontProperties final : public DisplayProperties {
public:
    explicit FontProperties(Node* node);

    std::optional<CSS2Unit> lineHeight;
    std::optional<FontFamilyList> family;
    std::optional<CSS2Length> size;
    std::optional<TextShadowList> shadow;
    int16_t style = kCSSValueNormal;
    int16_t weight = kCSSValueNormal;
    int16_t whiteSpace = kCSSValueNormal;
    int16_t decoration = 0;
};

class FontFeatureProperties final : public DisplayProperties {
public:
    static const CSS2Unit sTextIndent;  // 0 px

    explicit FontFeatureProperties(Node* node);
    bool SameValues(const FontFeatureProperties& other) const;

    CSS2Unit textIndent = sTextIndent;
    std::optional<CSS2Unit> letterSpacing;
    std::optional<CSS2Unit> wordSpacing;
    int16_t stretch = kCSSValueNormal;
    int16_t variant = kCSSValueNormal;
    int16_t transform = kCSSValueNone;
    int16_t align = kCSSValueLeft;
};

class ListProperties final : public DisplayProperties {
public:
    explicit ListProperties(Node* node);

    int16_t type = kCSSValueDisc;
    int16_t position = kCSSValueOutside;
    std::optional<std::string> image;
    std::optional<CSS2Unit> markerOffset;
};

class TableProperties final : public DisplayProperties {
public:
    static const CSS2Unit sSpacingH;  // 0 px
    static const CSS2Unit sSpacingV;

    explicit TableProperties(Node* node);

    bool collapse = false;
    bool showEmptyCells = true;
    bool fixedLayout = false;
    int16_t captionSide = kCSSValueTop;
    CSS2Unit spacingH = sSpacingH;
    CSS2Unit spacingV = sSpacingV;
};

class ContentProperties final : public DisplayProperties {
public:
    static const CSS2Length sVAlign;  // keyword baseline

    explicit ContentProperties(Node* node);
    ContentProperties(const ContentProperties& other);
    // Equal values in every field, the lists included.
    bool SameValues(const ContentProperties& other) const;

    std::optional<CSS2Color> color;
    CSS2Length vAlign = sVAlign;
    std::optional<CSS2Rect> clip;
    bool ltr = true;
    int16_t cursor = kCSSValueAuto;
    int16_t overflow = kCSSValueVisible;
    int16_t unicodeBidi = kCSSValueNormal;
    int16_t visibility = kCSSValueVisible;
    std::unique_ptr<QuotesList> quotes;
    std::unique_ptr<ContentList> content;
    std::unique_ptr<CounterList> counterReset;
    std::unique_ptr<CounterList> counterIncrement;
};
