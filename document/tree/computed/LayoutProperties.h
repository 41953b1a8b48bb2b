#pragma once

// LayoutProperties: the computed style of one node, as the cascade and the presentational
// attributes leave it and as layout, text layout and drawing read it. Nothing is kept for a
// property no rule set: an unset property answers from the parent node's computed style (the
// inherited properties of CSS 2) or with its initial value. Values live in ten groups
// (DisplayProperties.h) made when the first property of a group is set; display is kept here.
//
// Every setter marks its property set; only Reset clears the marks. Getters trust a group's
// field only while the property's mark is on. Returned records belong to the style or are
// shared defaults: callers never free or change them.
//
// An inherited read walks up the ancestors without recursion (markup decides how deep a tree
// is) and keeps its answer in every style it passed, so the next read of the property there or
// below stops at the first kept answer: each style answers in constant time until something
// that decides inheritance changes (InheritanceChanged). The same class serves pseudo-element
// styles (their node is the element) and scratch styles for script queries.

#include "document/tree/computed/DisplayProperties.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Node;

// The set marks, one per property in this order, named after the property's setter
// (background-attachment is BackgroundScrolling, direction LTRDirection and so on).
enum class StyleBit : uint8_t {
    BackgroundScrolling,
    BackgroundColor,
    BackgroundImage,
    BackgroundPosition,
    BackgroundRepeat,
    BorderColorTop,
    BorderColorLeft,
    BorderColorBottom,
    BorderColorRight,
    BorderColorsTop,
    BorderColorsLeft,
    BorderColorsBottom,
    BorderColorsRight,
    BorderWidthTop,
    BorderWidthLeft,
    BorderWidthBottom,
    BorderWidthRight,
    BorderStyleTop,
    BorderStyleLeft,
    BorderStyleBottom,
    BorderStyleRight,
    MarginTop,
    MarginLeft,
    MarginBottom,
    MarginRight,
    PaddingTop,
    PaddingLeft,
    PaddingBottom,
    PaddingRight,
    Width,
    MinWidth,
    MaxWidth,
    Height,
    MinHeight,
    MaxHeight,
    Top,
    Left,
    Bottom,
    Right,
    Position,
    Float,
    ZIndex,
    Clear,
    FontStretch,
    FontStyle,
    FontVariant,
    FontWeight,
    FontSize,
    FontFamily,
    TextTransform,
    TextAlign,
    TextDecoration,
    TextIndent,
    WhiteSpace,
    TextShadow,
    LineHeight,
    WordSpacing,
    LetterSpacing,
    ListStyleType,
    ListStylePosition,
    ListStyleImage,
    MarkerOffset,
    BorderCollapse,
    BorderSpacing,
    CaptionSide,
    ShowEmptyCells,
    FixedTableLayout,
    OutlineColor,
    OutlineWidth,
    OutlineStyle,
    Color,
    Cursor,
    LTRDirection,
    Display,
    Overflow,
    Visibility,
    UnicodeBidi,
    VAlign,
    Clip,
    Quotes,
    Content,
    CounterReset,
    CounterIncrement,
    Count
};
static_assert(int(StyleBit::Count) == 83);

// text-decoration bits.
enum : int16_t { kDecorationBlink = 1, kDecorationUnderline = 2, kDecorationLineThrough = 4, kDecorationOverline = 8 };

class LayoutProperties {
public:
    explicit LayoutProperties(Node* node);
    virtual ~LayoutProperties();

    LayoutProperties(const LayoutProperties&) = delete;
    LayoutProperties& operator=(const LayoutProperties&) = delete;

    Node* GetNode() const { return mNode; }

    // No groups, display inline, every mark cleared.
    void Initialize();
    // Deletes every group.
    void Clear();
    // Clear then Initialize: display stays inline until the element's style pass sets it.
    void Reset();

    bool IsSet(StyleBit bit) const { return mSet[size_t(bit)]; }
    // Clears one mark, so that the property inherits or reads its initial value again (an
    // inherit declaration for font-size or line-height).
    void Unset(StyleBit bit) {
        mSet.reset(size_t(bit));
        if (ReachesInheritedReads(bit)) Changed();
    }
    // Whether any property is set at all.
    bool IsEmpty() const { return mSet.none(); }

    // Make the group when absent; true when it exists afterwards.
    bool CreateBackgroundProperties();
    bool CreateBorderProperties();
    bool CreateOutlineProperties();
    bool CreateBoxProperties();
    bool CreatePositionProperties();
    bool CreateFontProperties();
    bool CreateFontFeatureProperties();
    bool CreateListProperties();
    bool CreateTableProperties();
    bool CreateContentProperties();

    // The groups, null until made.
    const BackgroundProperties* GetBackgroundGroup() const { return mBackground.get(); }
    const BorderProperties* GetBorderGroup() const { return mBorder.get(); }
    const BoxProperties* GetBoxGroup() const { return mBox.get(); }
    const FontProperties* GetFontGroup() const { return mFont.get(); }

    // Holds the border, box, text feature and content groups of a style styled a little earlier
    // in place of its own where their values are equal (the cells of a table mostly are), and
    // keeps its own for the styles after it otherwise. Called once an element's style is
    // complete; a later change copies the shared group first, so the others keep their values.
    void ShareEqualGroups();

    // ---- Background ----
    void SetBackgroundScrolling(bool scroll);
    bool GetBackgroundScrolling() const;
    void SetBackgroundColor(const CSS2Color* color);
    const CSS2Color* GetBackgroundColor() const;  // null: transparent
    void SetBackgroundImage(const char* url);
    const char* GetBackgroundImage() const;                            // null: none
    void SetBackgroundPosition(const CSS2Unit* x, const CSS2Unit* y);  // null leaves that one
    const CSS2Unit* GetBackgroundPositionX() const;
    const CSS2Unit* GetBackgroundPositionY() const;
    void SetBackgroundRepeat(bool x, bool y);
    bool GetBackgroundRepeatX() const;
    bool GetBackgroundRepeatY() const;

    // ---- Borders ----
    void SetBorderColorTop(const CSS2Color* color);
    void SetBorderColorLeft(const CSS2Color* color);
    void SetBorderColorBottom(const CSS2Color* color);
    void SetBorderColorRight(const CSS2Color* color);
    const CSS2Color* GetBorderColorTop() const;
    const CSS2Color* GetBorderColorLeft() const;
    const CSS2Color* GetBorderColorBottom() const;
    const CSS2Color* GetBorderColorRight() const;
    void SetBorderColorsTop(const ColorList* colors);
    void SetBorderColorsLeft(const ColorList* colors);
    void SetBorderColorsBottom(const ColorList* colors);
    void SetBorderColorsRight(const ColorList* colors);
    const ColorList* GetBorderColorsTop() const;
    const ColorList* GetBorderColorsLeft() const;
    const ColorList* GetBorderColorsBottom() const;
    const ColorList* GetBorderColorsRight() const;
    void SetBorderWidthTop(const CSS2Unit* width);
    void SetBorderWidthLeft(const CSS2Unit* width);
    void SetBorderWidthBottom(const CSS2Unit* width);
    void SetBorderWidthRight(const CSS2Unit* width);
    const CSS2Unit* GetBorderWidthTop() const;
    const CSS2Unit* GetBorderWidthLeft() const;
    const CSS2Unit* GetBorderWidthBottom() const;
    const CSS2Unit* GetBorderWidthRight() const;
    void SetBorderStyleTop(int16_t style);
    void SetBorderStyleLeft(int16_t style);
    void SetBorderStyleBottom(int16_t style);
    void SetBorderStyleRight(int16_t style);
    int16_t GetBorderStyleTop() const;
    int16_t GetBorderStyleLeft() const;
    int16_t GetBorderStyleBottom() const;
    int16_t GetBorderStyleRight() const;

    // ---- Box ----
    void SetMarginTop(const CSS2Unit* margin);  // null: auto
    void SetMarginLeft(const CSS2Unit* margin);
    // author: the value comes from anything but the built-in sheets (a table cell keeps the
    // bottom margin of its last paragraph only then).
    void SetMarginBottom(const CSS2Unit* margin, bool author);
    void SetMarginRight(const CSS2Unit* margin);
    const CSS2Unit* GetMarginTop() const;
    const CSS2Unit* GetMarginLeft() const;
    const CSS2Unit* GetMarginBottom() const;
    const CSS2Unit* GetMarginRight() const;
    bool GetAuthorMarginBottom() const { return mAuthorMarginBottom; }
    void SetPaddingTop(const CSS2Unit* padding);
    void SetPaddingLeft(const CSS2Unit* padding);
    void SetPaddingBottom(const CSS2Unit* padding);
    void SetPaddingRight(const CSS2Unit* padding);
    const CSS2Unit* GetPaddingTop() const;
    const CSS2Unit* GetPaddingLeft() const;
    const CSS2Unit* GetPaddingBottom() const;
    const CSS2Unit* GetPaddingRight() const;
    void SetWidth(const CSS2Unit* width);  // null: auto
    void SetMinWidth(const CSS2Unit* width);
    void SetMaxWidth(const CSS2Unit* width);  // null: none
    void SetHeight(const CSS2Unit* height);
    void SetMinHeight(const CSS2Unit* height);
    void SetMaxHeight(const CSS2Unit* height);
    const CSS2Unit* GetWidth() const;
    const CSS2Unit* GetMinWidth() const;
    const CSS2Unit* GetMaxWidth() const;
    const CSS2Unit* GetHeight() const;
    const CSS2Unit* GetMinHeight() const;
    const CSS2Unit* GetMaxHeight() const;

    // ---- Position ----
    void SetTop(const CSS2Unit* top);  // null: auto
    void SetLeft(const CSS2Unit* left);
    void SetBottom(const CSS2Unit* bottom);
    void SetRight(const CSS2Unit* right);
    const CSS2Unit* GetTop() const;
    const CSS2Unit* GetLeft() const;
    const CSS2Unit* GetBottom() const;
    const CSS2Unit* GetRight() const;
    void SetPosition(int16_t position);
    int16_t GetPosition() const;
    void SetFloat(int16_t floating);
    int16_t GetFloat() const;
    void SetZIndex(const int32_t* zIndex);  // null: auto
    const int32_t* GetZIndex() const;
    void SetClear(int16_t clear);
    int16_t GetClear() const;

    // ---- Font ----
    void SetFontStretch(int16_t stretch);
    int16_t GetFontStretch() const;
    void SetFontStyle(int16_t style);
    int16_t GetFontStyle() const;
    void SetFontVariant(int16_t variant);
    int16_t GetFontVariant() const;
    void SetFontWeight(int16_t weight);
    int16_t GetFontWeight() const;
    // The value as set here, null when unset: sizes are computed by the node (Node::GetFontSize).
    void SetFontSize(const CSS2Length* size);
    const CSS2Length* GetFontSize() const;
    void SetFontFamily(const FontFamilyList* family);
    const FontFamilyList* GetFontFamily() const;
    void SetTextTransform(int16_t transform);
    int16_t GetTextTransform() const;
    void SetTextAlign(int16_t align);
    int16_t GetTextAlign() const;
    void SetTextDecoration(int16_t decoration);
    int16_t GetTextDecoration() const;  // the bits set here; propagation is the text layout's
    void SetTextIndent(const CSS2Unit* indent);
    const CSS2Unit* GetTextIndent() const;
    void SetWhiteSpace(int16_t whiteSpace);
    // honourMarkers: every reader but the style engine passes true. White-space set outside a
    // table reaches into it only while the ComN setting is on, and a cell's nowrap marker
    // (kCSSValueCellNoWrap) never crosses into a nested table.
    int16_t GetWhiteSpace(bool honourMarkers = true) const;
    void SetTextShadow(const TextShadowList* shadows);
    const TextShadowList* GetTextShadow() const;
    // Set: the record (null: normal). Unset: the nearest ancestor's unitless line height, else
    // null; a length or percentage of an ancestor reads as null here (the node computes it).
    void SetLineHeight(const CSS2Unit* lineHeight);
    const CSS2Unit* GetLineHeight() const;
    void SetWordSpacing(const CSS2Unit* spacing);  // null: normal
    const CSS2Unit* GetWordSpacing() const;
    void SetLetterSpacing(const CSS2Unit* spacing);
    const CSS2Unit* GetLetterSpacing() const;

    // ---- Lists ----
    void SetListStyleType(int16_t type);
    int16_t GetListStyleType() const;
    void SetListStylePosition(int16_t position);
    int16_t GetListStylePosition() const;
    void SetListStyleImage(const char* url);
    const char* GetListStyleImage() const;
    void SetMarkerOffset(const CSS2Unit* offset);
    const CSS2Unit* GetMarkerOffset() const;

    // ---- Tables ----
    void SetBorderCollapse(bool collapse);
    bool GetBorderCollapse() const;
    void SetBorderSpacing(const CSS2Unit* horizontal, const CSS2Unit* vertical);
    const CSS2Unit* GetBorderSpacingH() const;
    const CSS2Unit* GetBorderSpacingV() const;
    void SetCaptionSide(int16_t side);
    int16_t GetCaptionSide() const;
    void SetShowEmptyCells(bool show);
    bool GetShowEmptyCells() const;
    void SetFixedTableLayout(bool fixed);
    bool GetFixedTableLayout() const;

    // ---- Outline ----
    void SetOutlineColor(const CSS2Color* color);
    const CSS2Color* GetOutlineColor() const;
    void SetOutlineWidth(const CSS2Unit* width);
    const CSS2Unit* GetOutlineWidth() const;
    void SetOutlineStyle(int16_t style);
    int16_t GetOutlineStyle() const;

    // ---- Content ----
    // Unset: the parent's colour; null stands for the document's text colour. In a page
    // without a recognised doctype a table does not inherit the colour around it.
    void SetColor(const CSS2Color* color);
    const CSS2Color* GetColor() const;
    void SetCursor(int16_t cursor);
    int16_t GetCursor() const;
    void SetLTRDirection(bool ltr);
    bool GetLTRDirection() const;
    // Display is read directly: the node's own display until a rule sets one.
    void SetDisplay(int16_t display);
    int16_t GetDisplay() const { return mDisplay; }
    void SetOverflow(int16_t overflow);
    int16_t GetOverflow() const;
    void SetVisibility(int16_t visibility);
    int16_t GetVisibility() const;
    void SetUnicodeBidi(int16_t bidi);
    int16_t GetUnicodeBidi() const;
    void SetVAlign(const CSS2Length* align);
    const CSS2Length* GetVAlign() const;
    void SetClip(const CSS2Rect* clip);
    const CSS2Rect* GetClip() const;  // null: auto
    void SetQuotes(const QuotesList* quotes);
    const QuotesList* GetQuotes() const;
    void SetContent(const ContentList* content);
    const ContentList* GetContent() const;
    void SetCounterReset(const CounterList* counters);
    const CounterList* GetCounterReset() const;
    void SetCounterIncrement(const CounterList* counters);
    const CounterList* GetCounterIncrement() const;

    // Copies every property set here onto the target through its setters (display directly,
    // margin-bottom with its author mark); the border colour lists are not copied.
    void AddTo(LayoutProperties* target) const;
    // Copies the set inherited properties onto the target; for a chain of ancestors, call it
    // outermost first.
    void InheritTo(LayoutProperties* target) const;

    // The style an unset inherited property of `asking` reads: the node's own style when that
    // is another style (a pseudo-element or scratch style inherits from its element), else the
    // real parent's style as stored (null when it has none yet). While a comparison runs
    // (sCheckReflow), always the real parent's.
    static const LayoutProperties* GetParentLayoutProperties(const LayoutProperties* asking, Node* node);

    // ---- Change classes (LayoutPropertiesCompare.cpp) ----
    // Called on the old style with the new one: 0 nothing, 1 repaint, 2 text appearance,
    // 3 relayout, 4 rebuild the node's boxes. A null other style gives 0.
    int DifferenceCausesReflow(const LayoutProperties* other) const;
    static bool IsEqual(const CSS2Color* a, const CSS2Color* b);
    static bool IsEqual(const CSS2Unit* a, const CSS2Unit* b);
    static bool IsEqual(const CSS2Length* a, const CSS2Length* b);
    static bool IsEqual(const FontFamilyList* a, const FontFamilyList* b);
    static bool IsEqual(const ContentList* a, const ContentList* b);
    static bool IsEqualArray(const ColorList* a, const ColorList* b);

    // The property's value as CSS text: with computed false only a property set here (null
    // otherwise), with computed true the value its getter reads. Null for properties without
    // a text form (aural and paged ones, content, counters, quotes, shadows, most shorthands).
    // The result lies in one shared buffer that the next call overwrites.
    const UniChar* GetPropertyValue(CSSPropertyID property, bool computed) const;
    // The same as UTF-8; false where GetPropertyValue gives null.
    bool GetPropertyText(CSSPropertyID property, bool computed, std::string& out) const;
    static std::vector<UniChar> sPropValBuffer;

    // One process-wide switch, on only while DifferenceCausesReflow runs: unset inherited
    // properties of both styles then resolve through the real parent's style.
    static bool sCheckReflow;

    // Forgets every kept inherited answer. Called for each change that can alter one: a node's
    // style set, reset, made or deleted (the styles do that themselves), a node linked in,
    // taken out or given another parent for style purposes, a node's box made a table or not,
    // a page's doctype level or compatibility settings changed.
    static void InheritanceChanged() { ++sInheritEpoch; }
    // The same for a change at one node (its style, its place, its box): where no other style
    // reads through the node's (it has no children, no nesting correction and no pseudo-element
    // styles, as an element the parser has just added), only the node's own answers go, and
    // every other style keeps its own.
    static void InheritanceChangedAt(Node* node);

private:
    // The inherited reads kept per style: keyword and flag values first, then records.
    enum InheritSlot : uint8_t {
        kSlotFontStretch,
        kSlotFontStyle,
        kSlotFontVariant,
        kSlotFontWeight,
        kSlotTextTransform,
        kSlotTextAlign,
        kSlotListStyleType,
        kSlotListStylePosition,
        kSlotBorderCollapse,
        kSlotCaptionSide,
        kSlotShowEmptyCells,
        kSlotCursor,
        kSlotLTRDirection,
        kSlotVisibility,
        kSlotWhiteSpaceHonoured,
        kSlotWhiteSpacePlain,
        kSlotFirstRecord,
        kSlotFontFamily = kSlotFirstRecord,
        kSlotTextShadow,
        kSlotWordSpacing,
        kSlotLetterSpacing,
        kSlotTextIndent,
        kSlotListStyleImage,
        kSlotBorderSpacingH,
        kSlotBorderSpacingV,
        kSlotQuotes,
        kSlotColor,
        kSlotCount
    };
    struct InheritCache;
    // The place of the style's kept answers, shared with the styles whose addresses hash alike.
    static InheritCache& CacheOf(const LayoutProperties* style);

    // A setter's mark; every change of this style that an inherited read can see goes through
    // Changed.
    void Mark(StyleBit bit) {
        mSet.set(size_t(bit));
        if (ReachesInheritedReads(bit)) Changed();
    }
    // Vertical alignment is not inherited and no inherited read looks at it: a table cell sets
    // its row's on itself for as long as it is laid out, and every other style's kept answers
    // stay good.
    static bool ReachesInheritedReads(StyleBit bit) { return bit != StyleBit::VAlign; }
    // A change of the node's own style may change what its descendants and its pseudo-element
    // styles inherit; a change of any other style only its own reads.
    void Changed();
    template <typename T>
    bool Kept(InheritSlot slot, T& value) const;
    template <typename T>
    void Keep(InheritSlot slot, T value) const;
    // The read of one inherited property: step(style, value, next, slot) answers true with the
    // value when that style decides it, else names the style to ask next (null: the initial
    // value) and may change the slot the answer is kept in further up.
    template <typename T, typename Step>
    T ReadInherited(InheritSlot slot, T initial, Step step) const;

    static uint64_t sInheritEpoch;

    Node* mNode;  // not owned; for a pseudo-element or scratch style, the element it belongs to
    std::unique_ptr<BackgroundProperties> mBackground;
    SharedGroup<BorderProperties> mBorder;
    std::unique_ptr<OutlineProperties> mOutline;
    SharedGroup<BoxProperties> mBox;
    std::unique_ptr<PositionProperties> mPosition;
    std::unique_ptr<FontProperties> mFont;
    SharedGroup<FontFeatureProperties> mFontFeature;
    std::unique_ptr<ListProperties> mList;
    std::unique_ptr<TableProperties> mTable;
    SharedGroup<ContentProperties> mContent;
    int16_t mDisplay = kCSSValueInline;
    bool mAuthorMarginBottom = false;
    std::bitset<size_t(StyleBit::Count)> mSet;
};
