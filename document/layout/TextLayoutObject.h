#pragma once

// TextLayoutObject: the inline formatting context of one block. Block, inline and table layout
// hand it the block's inline content in document order (text, collapsible white space, the
// edges of inline elements, inline blocks and replaced elements); it appends everything to one
// UTF-16 buffer with runs that remember each piece's node and text style, and fills lines while
// the content comes in, so a block's inline content is laid out in one pass. The buffer is cut
// into segments, each measured, broken and drawn by one layout of the platform's text service,
// borrowed from a pool; pre-formatted text starts a new segment now and then so that no layout
// grows without limit.
//
// Coordinates: line tops are relative to the container's content top, line bounds to its
// content left; the context's bounds of the line being filled are absolute. Widths and heights
// are whole pixels. Buffer positions, line lengths and run counts are 32-bit: minified pages put
// hundreds of thousands of characters on one line.
//
// The object belongs to the layout box of an inline-container node, which makes it on first
// demand; the container block (the inline container's parent element) supplies text-align,
// line height, text-indent, ::first-line and ::first-letter.

#include "document/layout/Forward.h"
#include "document/tree/Forward.h"
#include "platform/toolbox/SmallVector.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Region;

class StyleObject;
class TextLayout;

// The pool of text-service layouts that the formatting contexts of a document borrow from.
class TextLayoutCache {
public:
    TextLayoutCache();
    virtual ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    // Free layouts kept for reuse; past these the one freed longest ago is destroyed, so a
    // closed big page gives its memory back instead of leaving it with the pool for good.
    static constexpr int32_t kKeptFree = 64;
    // Past this many layouts in use, a block lets go of its text's shapes once its lines are
    // made (a table of 200,000 short cells held some 450 bytes a cell); drawing makes them again
    // for the text it shows.
    static constexpr int32_t kShapesKeptInUse = 4096;
    bool KeepsShapes() const { return mInUse <= kShapesKeptInUse; }

    // A free layout, made on first use of its entry; the pool doubles (at least to 32) when full.
    // The most recently freed entry is handed out first.
    TextLayout* CreateTextLayout();
    // Gives a layout back: its text is cleared, the layout kept for reuse (the oldest kept one
    // is destroyed when kKeptFree are kept already). When no more than a quarter of the entries are in
    // use the pool shrinks to twice their count. A layout the pool never made, or one it keeps
    // free already, is left alone; the layout is read, so one the pool has destroyed must not
    // come back. Amortised constant time: a page of 200,000 table cells holds as many layouts,
    // and each cell gives its own back on every relayout.
    void Free(TextLayout* layout);
    // Disposes of every layout and empties the pool.
    void Free();

    int32_t GetInUseCount() const { return mInUse; }
    int32_t GetCapacity() const { return int32_t(mEntries.size()); }
    // Layouts that exist, in use or kept free.
    int32_t GetLayoutCount() const { return mLayoutCount; }

    // The pool of documents that keep none of their own (and of the stand-alone strings).
    static TextLayoutCache& Shared();

private:
    struct Entry {
        std::unique_ptr<TextLayout> layout;
        bool inUse = false;
    };
    std::vector<Entry> mEntries;
    int32_t mInUse = 0;
    std::deque<int32_t> mKept;    // the free entries that keep their layout, the latest freed last
    std::vector<int32_t> mEmpty;  // the free entries without a layout, the next to use last
    int32_t mLayoutCount = 0;     // each layout that exists knows its entry (TextLayout::GetPoolEntry)

    void Shrink();
};

// A consecutive piece of the buffer with its own layout (offsets inside are relative to start).
struct TextLayoutSegment {
    TextLayout* layout = nullptr;  // borrowed from the pool; null when the pool could not make one
    int32_t start = 0;
    int32_t length = 0;
};

// One run: a piece of the buffer in one node's style.
struct TextLayoutNode {
    // kWrapsBetween: an image or inline-block where lines may wrap; a line may break between
    // two such boxes even with nothing between them.
    enum : uint8_t {
        kNoWrap = 1,
        kInlineBlock = 2,
        kReplaced = 4,
        kLeftSpacer = 8,
        kRightSpacer = 16,
        kWrapsBetween = 32
    };
    Node* node = nullptr;
    StyleObject* style = nullptr;  // owned by the context
    int32_t start = 0;
    int32_t length = 0;
    uint8_t flags = 0;

    bool IsNoWrap() const { return flags & kNoWrap; }
    bool IsObject() const { return flags & (kInlineBlock | kReplaced); }
    bool WrapsBetween() const { return flags & kWrapsBetween; }
    bool IsSpacer() const { return flags & (kLeftSpacer | kRightSpacer); }
    int32_t End() const { return start + length; }
};

// One line box. Most lines hold one run and one measured width: both are kept in place.
class TextLayoutLine {
public:
    TextLayoutLine() = default;
    TextLayoutLine(const TextLayoutLine&) = delete;
    TextLayoutLine& operator=(const TextLayoutLine&) = delete;

    void AddNode(TextLayoutNode* run, int32_t start, int32_t length);
    TextLayoutNode* GetTextLayoutNode(int32_t index) const;
    int32_t GetNodeCount() const { return int32_t(mRuns.size()); }
    // Keeps only the first count runs and forgets the measured widths.
    void RemoveTextLayoutNode(int32_t count);

    // Widths measured for pieces of the line, keyed by the whole start, length and ink flag.
    void SetCachedWidth(int32_t start, int32_t length, bool ink, int32_t width);
    bool GetCachedWidth(int32_t start, int32_t length, bool ink, int32_t& width) const;

    int32_t GetLineHeight() const { return textHeight + topExtra + bottomExtra; }
    int32_t GetTopToBaseline() const { return textAscent + topExtra; }
    int32_t End() const { return start + length; }

    bool plain = true;       // no run belongs to a positioned or floating box
    bool hasSpacer = false;  // a run is the edge of an inline element
    int32_t left = 0;        // relative to the container's content left
    int32_t right = 0;
    int32_t top = 0;  // relative to the container's content top
    int32_t width = 0;
    int32_t start = 0;
    int32_t length = 0;
    int32_t topExtra = 0;
    int32_t bottomExtra = 0;
    int32_t textHeight = 0;
    int32_t textAscent = 0;
    int32_t widthAdjustment = 0;  // sum of negative spacer widths

private:
    struct CachedWidth {
        int32_t start;
        int32_t length;
        bool ink;
        int32_t width;
    };
    SmallVector<TextLayoutNode*, 1> mRuns;  // not owned
    SmallVector<CachedWidth, 1> mWidths;
};

class TextLayoutObject {
public:
    explicit TextLayoutObject(Node* container);
    ~TextLayoutObject();
    TextLayoutObject(const TextLayoutObject&) = delete;
    TextLayoutObject& operator=(const TextLayoutObject&) = delete;

    // ---- Life ----
    void InitializeProperties();
    // After a style change that needs no new layout (a colour, a decoration): the styles of
    // the text runs of `within`'s subtree (every run when null) are filled again from their
    // nodes' computed styles, keeping their sizes, and set on the text again. False when
    // nothing was done because the block has a ::first-line or ::first-letter, whose styles
    // only a layout makes again.
    bool UpdateStyles(Node* within);
    // Forgets the content before a new layout of the block.
    void ResetLayout();
    // The container block and its ancestors have had text (their no-text-yet flags go).
    void Finalize();
    void Initialize() {}

    // ---- Collecting, in document order ----
    void StartInlineNodes(Node* node);
    // The baseline of an outside marker beside the first line, from the line's top: the
    // first line's baseline goes no higher. 0 for none.
    void SetMarkerBaseline(int32_t baseline) { mMarkerBaseline = baseline; }
    void FinishInlineNodes(Node* node);
    void StartInlineNode(Node*) {}
    void FinishInlineNode(Node*) {}
    void AddNode(Node* node);
    void AddTextNode(Node* node);
    void AddSpaceNode(Node* node);
    void AddBlockNode(Node* node);
    void AddInlineNode(Node* node);
    void AddMarginBorderPadding(Node* node, int32_t width, bool startEdge, bool endEdge);
    void AddFloatNode(Node* node);
    void SetLineHeight(long, long) {}

    // ---- Lines ----
    TextLayoutLine* NewLine(Node* node);
    TextLayoutLine* NewLine();
    void SetYPos(int32_t y, int32_t minimumWidth);
    TextLayoutLine* GetLastLine() const { return mLines.empty() ? nullptr : mLines.back().get(); }
    int32_t GetLineCount() const { return int32_t(mLines.size()); }
    TextLayoutLine* GetLine(int32_t index) const;
    int32_t GetRunCount() const { return int32_t(mRuns.size()); }
    const TextLayoutNode* GetRun(int32_t index) const;

    // ---- Queries for block, inline and table layout ----
    int32_t GetContentHeight(bool recompute);
    int32_t GetWidth() const;
    int32_t GetCurrXPos() const;
    int32_t GetLineHeight(int32_t index) const;
    int32_t GetTopToBaseline(int32_t index) const;
    int32_t GetYPos(int32_t index) const;
    int32_t GetLineRemaining(int32_t index) const;
    int32_t GetLineAlignmentOffset(const TextLayoutLine* line) const;
    int32_t GetLineContentLeft(const TextLayoutLine* line) const;

    // The line boxes and their runs, one item a line, each line indented by `indent` spaces and
    // its runs two more: document positions, sizes, baselines and the runs' text.
    void DumpLines(std::string& out, int indent);

    // ---- Drawing (TextLayoutPaint.cpp) ----
    // Paints the backgrounds and borders of the inline boxes (with the ::first-line and
    // ::first-letter backgrounds), text shadows, the text with its selection and its
    // decorations, for the lines that meet the update rectangle (document coordinates).
    void Draw(const Rect& update);
    // The region an inline element's boxes cover on the lines, grown by `grow` pixels on
    // every side; false when it covers nothing (the region is then empty).
    bool GetRegion(Node* element, Region* region, long grow);
    // Where an inline element (or text node) begins: the left of its part of the first line
    // that holds it and that line's top, in view coordinates; false when no line holds it.
    bool GetCoordinates(Node* element, long& x, long& y);
    // The text node (or inline element) whose run is painted at a point in view
    // coordinates; null where no run is.
    Node* GetNodeAt(long h, long v);

    // ---- Selection (TextLayoutObjectSelection.cpp) ----
    // A character range of the buffer; -1, -1 when nothing is selected. Set directly, -2 as
    // start means 0 and -2 as end the text length; indexes are kept within the text.
    void SetSelection(int32_t start, int32_t end);
    void ClearSelection() { mSelectionStart = mSelectionEnd = -1; }
    int32_t GetSelectionStart() const { return mSelectionStart; }
    int32_t GetSelectionEnd() const { return mSelectionEnd; }
    // 0 nothing selected, 2 the whole text, 1 a part of it.
    int HasSelection() const;
    // The selected characters; empty when nothing is selected.
    std::u16string GetSelection() const;
    // The page's characters of a range of the buffer (the no-break spaces that hold the places
    // of inline element edges, inline blocks and replaced elements left out).
    std::u16string GetTextRange(int32_t from, int32_t to) const;
    // Selects what a drag between two points (view coordinates) covers, by characters, by words
    // (clicks 2), by lines (3) or the whole text (4 and more); true when anything was selected.
    bool SetSelection(long h1, long v1, long h2, long v2, int clicks);
    // Whether a point lies on the selected characters of a line.
    bool HitSelection(long h, long v);
    // Adds the selected part of each line that meets the view (a rectangle from 0, 0 to the
    // view's width and height, in view coordinates) to the region: the line's top to its
    // bottom, from the x of the part's start to the x of its end, moved by toGlobal (what
    // turns view coordinates into global ones). False when nothing was added.
    bool AddSelectedRegion(Region& region, long viewWidth, long viewHeight, Point toGlobal);
    // A URL written as plain text under the point (view coordinates): false when the point is
    // beside the lines; outURL is set only when the word there is a web or FTP address.
    bool GetNonLinkURL(long h, long v, std::u16string& outURL);
    // The address the word at index of a text is, or empty (the word runs between white
    // space and parentheses; a web or FTP address of more than 14 characters whose host holds
    // only letters, digits, ".", "+", "-", "_" and at most one ":").
    static std::u16string NonLinkURLAt(std::u16string_view text, int32_t index);
    // The top (from the container's content top) and height of the line that holds the
    // selection start; the last line's when none does.
    int32_t GetSelectionYOffset(int32_t& lineHeight);

    // ---- The buffer ----
    const UniChar* GetText() const { return mText.get(); }
    int32_t GetTextLength() const { return mTextLength; }
    int32_t GetSegmentCount() const { return int32_t(mSegments.size()); }
    const TextLayoutSegment& GetSegment(int32_t index) const { return mSegments[size_t(index)]; }
    Node* GetContainer() const { return mContainer; }
    // No run so far held more than a single space or a single spacer of negative width.
    bool HasOnlyWhiteSpace() const { return (mFlags & kOnlyWhiteSpace) != 0; }
    Node* GetContainerBlock() const;

    // ---- Line breaking on one layout (offsets relative to its segment) ----
    static int32_t BreakLine(TextLayout* layout, int32_t start, int32_t width);
    static int32_t CalcMinWidth(TextLayout* layout, int32_t start, int32_t minimum);
    // Glyph-bound measuring: width, height and ascent out.
    static void MeasureLine(TextLayout* layout, int32_t start, int32_t length, int32_t* width, int32_t* height,
                            int32_t* ascent, bool ink, bool plusOne);
    static void MeasureLine(TextLayout* layout, int32_t start, int32_t length, int32_t* width, int32_t* height,
                            int32_t* ascent, TextLayoutLine* line);

    // ::first-letter: the index after the letter with the punctuation before and after it; the
    // skipped white space when no letter follows; 0 when a line feed comes first.
    static int32_t GetFirstLetter(const UniChar* text, int32_t length);

    // ---- Stand-alone strings (controls, captions, intrinsic widths); main thread only ----
    // The text is not copied: it must stay in place while it is measured and drawn.
    static bool SetStdText(const UniChar* text, long length, StyleObject* style);
    static bool SetStdText(const UniChar* text, long length, int16_t pointSize, const RGBColor* color);
    static long GetStdTextWidth(long count, long* ascent, long* height);
    static void DrawStdText(const Rect& clip, long x, long y, long count);
    static long MeasureStdText(const UniChar* text, long length, StyleObject* style, long* ascent, long* height);
    static long MeasureSpaceWidth(StyleObject* style);
    // Fills a text style from a node's computed style (font, transform, spacing, colour,
    // white-space); true when the node casts a text shadow.
    static bool ApplyStyles(Node* styleNode, StyleObject* style);
    // The height of a lowercase x in the font a node's text is drawn in, per pixel of its
    // font size: what the ex unit measures.
    static float XHeightRatio(Node* styleNode);
    // Fills a text style for a node's text under a ::first-line or ::first-letter (`pseudo`) of
    // `owner`: the owner's computed style, then the properties the pseudo-element sets, then
    // those each element from the owner down to the text sets itself. True for a text shadow.
    static bool ApplyPseudoStyles(StyleObject* style, Node* owner, Node* node, short pseudo);

private:
    friend class TextLayoutPainter;

    enum : uint32_t {
        kHasFirstLine = 1u << 0,
        kHasFirstLetter = 1u << 1,
        kFirstLetterFloats = 1u << 2,
        kFloatingFirstLetterMade = 1u << 3,
        kFirstLetterRemoved = 1u << 4,
        kPendingNoWrap = 1u << 5,
        kPendingNoWrapSpacer = 1u << 6,
        kLeftToRight = 1u << 7,
        kAfterWhiteSpace = 1u << 8,
        kAtBlockStart = 1u << 9,
        kCollapseObjectOnlyLines = 1u << 10,
        kLineFeedsWhiteInCells = 1u << 11,
        kNonBlankTextSeen = 1u << 12,
        kFloatsIgnored = 1u << 13,
        kOnlyASpace = 1u << 14,
        kHasRelativeInline = 1u << 15,
        kHasTextShadow = 1u << 16,
        kInlineContentPending = 1u << 17,
        kLastLineDirty = 1u << 18,
        kOnlyWhiteSpace = 1u << 19,
    };
    bool Has(uint32_t flag) const { return (mFlags & flag) != 0; }
    void Set(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    // Segments.
    void CreateTextLayoutObject();
    void ResetTextLayoutList();
    void RemoveTextLayoutList();
    int32_t FindSegment(int32_t position);

    // Collecting.
    bool Append(const UniChar* chars, int32_t count, StyleObject* style);
    void AddText(const UniChar* chars, int32_t count, StyleObject* style, StyleObject* smallCaps, Node* node,
                 uint8_t runFlags);
    void AddSpace(Node* node, StyleObject* style, uint8_t runFlags);
    // The text styles of a node's text: its own, the smaller capitals of small-caps text and
    // the spaces of word-spaced text (null where the style has none). Made once per layout for
    // each node; runs of equal styles share one (Intern), so none may be changed in place.
    struct TextStyles {
        StyleObject* main = nullptr;
        StyleObject* smallCaps = nullptr;
        StyleObject* space = nullptr;
    };
    TextStyles StylesOf(Node* styleNode);
    TextStyles MakeStyles(Node* styleNode);
    // The context's style equal to `style`, made when there is none yet.
    StyleObject* Intern(const StyleObject& style);
    // A style of its own for one run (::first-line, ::first-letter).
    StyleObject* NewStyle();
    void ReadContainerProperties();

    // Lines.
    void RenderText(int32_t start, int32_t length, StyleObject* style, Node* node, uint8_t runFlags);
    // RenderText's steps.
    void StyleRun(int32_t start, int32_t length, StyleObject* style);
    void LoneLineFeed(TextLayout* layout, StyleObject* style, Node* node);
    void WrapRun(const TextLayoutSegment& segment, TextLayoutLine* line, int32_t start, int32_t runEnd,
                 StyleObject* style, Node* node);
    int32_t BreakOverfullLine(TextLayout* layout, int32_t segStart, TextLayoutLine* line, int32_t start,
                              int32_t runEnd);
    void PlaceNoWrapRun(const TextLayoutSegment& segment, TextLayoutLine* line, int32_t start, int32_t runEnd,
                        StyleObject* style, Node* node, uint8_t runFlags);
    void ClearFloatsForPiece(TextLayoutLine* line, Node* node, int32_t width);
    void InitializeLine(TextLayoutLine* line, Node* node);
    void CheckFloat(TextLayout* layout, int32_t segStart, TextLayoutLine* line, int32_t start);
    // An atomic box that starts a line: the line moves down until the floats beside the box's
    // whole height leave it room.
    void FitObjectBesideFloats(TextLayoutLine* line, Node* node, int32_t width);
    bool GetFloatInfo(int32_t y, Node* node, int32_t& left, int32_t& right);
    void ApplyFirstLineStyles();
    void SetLineFromPiece(TextLayoutLine* line, int32_t end, int32_t width, int32_t height, int32_t ascent,
                          StyleObject* style, bool grow);
    int32_t LeftOffset(const TextLayoutLine* line, int32_t end, bool keepTrailing);
    int32_t DrawnStyleSize(bool firstLine, int32_t index, const TextLayoutNode* run) const;

    // Heights.
    // The content area of a node's inline box: its font's height above and below the baseline.
    static void ContentExtents(Node* node, int32_t* ascent, int32_t* descent);
    // Its inline box: the content area with half the leading (line-height less the content
    // height, negative when the line height is smaller) added above and half below.
    void LeadedExtents(Node* node, int32_t* above, int32_t* below);
    // ContentExtents, kept per node until the context is laid out again or its styles change:
    // every line asks them of each inline element around its text.
    void KeptContentExtents(Node* node, int32_t* ascent, int32_t* descent);
    // The box of a ::first-line or ::first-letter run style of `owner`.
    static void PseudoExtents(StyleObject* style, Node* owner, short pseudo, int32_t* above, int32_t* below);
    void CalcLineDimensions(TextLayoutLine* line);
    void CalcMaxHeight(Node* node, Node* container, int32_t& shift, int32_t& H, int32_t& above, int32_t& below,
                       int32_t descent, uint8_t& state, bool noStrut);
    void CalcTopBottom(Node* node, Node* container, int32_t H, int32_t above, int32_t below);
    void CalcTopBottom(Node* node, Node* container, int32_t delta);
    void PositionInlineBlocks(TextLayoutLine* line);

    // Container geometry (document coordinates).
    int32_t ContentTop() const;
    int32_t ContentLeft() const;
    int32_t ContentRight() const;

    Node* mContainer;
    std::unique_ptr<UniChar[]> mText;
    int32_t mTextLength = 0;
    int32_t mTextCapacity = 0;
    // The lists below mostly hold one element (a table cell's one segment, line, run and
    // style) and keep it in place.
    SmallVector<TextLayoutSegment, 1> mSegments;
    int32_t mCurrentSegment = 0;
    int32_t mBreakCount = 0;
    TextLayoutCache* mPool;
    int16_t mTextAlign = 0;
    int32_t mLineHeight = -1;  // pixels, -1 for normal
    int32_t mMarkerBaseline = 0;
    int32_t mY = 0;
    int32_t mLeft = 0;
    int32_t mRight = 0;
    SmallVector<std::unique_ptr<StyleObject>, 1> mStyles;  // every style the context made
    SmallVector<StyleObject*, 2> mInterned;                // open addressing, at most half full
    uint32_t mInternedCount = 0;
    uint32_t mNodeInfoCount = 0;
    // What this layout found out about a node (its text styles, its font's extents), in open
    // addressing at most half full; an entry of an older generation is free. Let go when the
    // lines are finished.
    struct NodeInfo {
        const Node* node = nullptr;
        uint32_t generation = 0;
        bool hasStyles = false;
        bool hasExtents = false;
        bool hasLeaded = false;
        TextStyles styles;
        int32_t ascent = 0;  // KeptContentExtents
        int32_t descent = 0;
        int32_t above = 0;  // LeadedExtents
        int32_t below = 0;
    };
    NodeInfo& InfoOf(const Node* node);
    void ForgetNodeInfo();
    std::vector<NodeInfo> mNodeInfo;
    uint32_t mNodeGeneration = 1;
    // The ::first-line and ::first-letter of the block, made only for a block that has one.
    struct Pseudos {
        std::vector<StyleObject*> lineStyles;  // per run index of the first line
        StyleObject* letterStyle = nullptr;
        Node* lineElement = nullptr;
        Node* letterElement = nullptr;
        int32_t letterLength = 0;
    };
    std::unique_ptr<Pseudos> mPseudos;
    const Pseudos& GetPseudos() const;
    Pseudos& OwnPseudos();
    SmallVector<std::unique_ptr<TextLayoutLine>, 1> mLines;
    SmallVector<std::unique_ptr<TextLayoutNode>, 1> mRuns;
    int32_t mSelectionStart = -1;
    int32_t mSelectionEnd = -1;
    uint32_t mFlags = 0;
};
