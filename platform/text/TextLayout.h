#pragma once

// A layout of the text layout service: a stretch of UTF-16 text that the caller owns and
// keeps in place, styled by runs, measured, broken into lines, drawn, highlighted and hit
// tested. Offsets are UTF-16 code units from the start of the layout's text.
//
// Lines: the layout remembers soft line breaks. A line starts at 0 or at a soft break;
// positions handed to drawing, bounds and hit testing are relative to the origin of the
// line that holds the range's start, so a caller gives the line's origin and the range
// lands where it lies within the line.
//
// Text runs left to right; glyphs a style's font lacks come from another installed font.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/toolbox/SmallVector.h"
#include "platform/toolbox/Types.h"

class TextStyle;
class GrafPort;

// Whether text is drawn smoothed (grey edges) or in whole pixels. On until the program says
// otherwise; read at each drawing, so what is drawn next follows a change.
void SetTextSmoothing(bool inOn);
bool IsTextSmoothing();

// The bounds of a range: a trapezoid whose corners are relative to the line origin on the
// baseline, y growing downward (the upper corners are above the baseline, so negative).
struct TextTrapezoid {
    double upperLeftX = 0, upperLeftY = 0;
    double upperRightX = 0, upperRightY = 0;
    double lowerRightX = 0, lowerRightY = 0;
    double lowerLeftX = 0, lowerLeftY = 0;
};

class TextLayout {
public:
    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // --- Text and styles ---
    // The text is not copied: it must stay at `text` until the next call of this kind,
    // TextMoved or TextDeleted. Styles are borrowed too and must outlive their runs.
    void SetTextPointerLocation(const UniChar* text, int32_t offset, int32_t length);
    void TextMoved(const UniChar* newText);
    // `count` characters were inserted at `offset` (the text pointer is the same).
    void TextInserted(int32_t offset, int32_t count);
    // The whole text is gone: length 0, no runs, no soft breaks.
    void TextDeleted();
    int32_t Length() const { return mLength; }
    const UniChar* Text() const { return mText; }

    // The place a pool that lends the layout keeps it at, -1 for none: the pool finds its
    // entry without a table of its own beside every layout it lends.
    int32_t GetPoolEntry() const { return mPoolEntry; }
    void SetPoolEntry(int32_t entry) { mPoolEntry = entry; }

    // The style of [start, start + length); a negative length means to the end. Characters
    // without a run of their own take the last run's style (or the default style).
    void SetRunStyle(const TextStyle* style, int32_t start, int32_t length);
    // Re-measures after a borrowed style was changed in place.
    void StylesChanged();
    // Lets go of the glyphs, carets and break opportunities, which are made again when next
    // asked for (the soft line breaks stay): a page of many laid-out blocks keeps them only
    // for the text it draws.
    void ReleaseShapes();
    bool IsShaped() const { return mShaped != nullptr; }

    // --- Lines ---
    // The break for a line starting at `start` that is at most `width` pixels wide: after
    // the last line-break opportunity (ICU's, plus every line feed or carriage return, which
    // must break) whose text, less trailing white space, fits. When no opportunity fits, the
    // break goes after the last character that fits, inside a word, and the status is
    // kTextLineBreakInWord; when not even one character fits it is `start`. With
    // `setSoftBreak`, the soft breaks after `start` up to the next hard break are cleared and
    // the answer is set as one.
    [[nodiscard]] OSStatus BreakLine(int32_t start, double width, bool setSoftBreak, int32_t* lineBreak);
    void SetSoftLineBreak(int32_t offset);
    void ClearSoftLineBreaks(int32_t start, int32_t end);  // those in [start, end]
    std::vector<int32_t> SoftLineBreaks() const { return {mSoftBreaks.begin(), mSoftBreaks.end()}; }
    // The start of the line that holds `offset`: the last soft break at or before it, or 0.
    int32_t LineStartOf(int32_t offset) const;
    // Whether a line may break before `offset`, as ICU says (line feeds included).
    bool IsBreakOpportunity(int32_t offset);

    // --- Measuring ---
    // The caret-origin bounds of [start, start + length) (negative length: to the end),
    // relative to the origin of the line holding `start`.
    [[nodiscard]] OSStatus GetGlyphBounds(int32_t start, int32_t length, TextTrapezoid* bounds);
    // The advance width of a range, in pixels.
    double MeasureWidth(int32_t start, int32_t length);
    // The caret position of an offset: x relative to the origin of the line holding it.
    double OffsetToPosition(int32_t offset);
    // The offset whose caret lies nearest to x on the line starting at `lineStart` (x
    // relative to that line's origin); never past the line's end.
    int32_t PositionToOffset(int32_t lineStart, double x);

    // --- Drawing, into the current port (local coordinates) ---
    // Draws [start, start + length) with the line's origin at (x, y) on the baseline,
    // anti-aliased, clipped to the port's clip and to `clip` when given; `alpha` below 1
    // draws translucent (text shadows).
    void DrawText(int32_t start, int32_t length, double x, double y, const Rect* clip = nullptr, double alpha = 1);
    // Marks [start, start + length) as selected: the selection colour is laid under the glyphs
    // already drawn (multiplied, so the text stays readable).
    void HighlightText(int32_t start, int32_t length, double x, double y, const Rect* clip = nullptr);

private:
    struct Shaped;
    class Shaper;
    // Text appended at the end is shaped and broken from the last space before it, not anew:
    // a block's text grows one run at a time.
    void Invalidate(int32_t from);       // the text changed from this offset on
    void InvalidateShape(int32_t from);  // only the styles changed from this offset on
    Shaped& Shape();
    void MakeGlyphs(Shaped& s, size_t run);  // the glyphs of a run, made when first asked for
    bool EnsureBreaks();
    int32_t NextHardBreak(int32_t offset) const;  // the first forced break after it, or the length
    double CaretX(int32_t offset);                // from the text's start

    const UniChar* mText = nullptr;
    int32_t mLength = 0;
    int32_t mPoolEntry = -1;
    struct Run {
        int32_t start;
        int32_t length;
        const TextStyle* style;
    };
    // A page of short table cells holds a layout in every cell, most with one run and a break
    // or two: those stay in place.
    SmallVector<Run, 1> mRuns;            // sorted, disjoint
    SmallVector<int32_t, 2> mSoftBreaks;  // sorted
    std::unique_ptr<Shaped> mShaped;      // null: nothing shaped yet
    std::vector<uint8_t> mBreakKinds;     // per offset 0..length: 0 none, 1 may break, 2 must break
    std::vector<int32_t> mHardBreaks;     // the forced breaks, sorted
    int32_t mShapedTo = 0;                // the shaping is good for the text before this offset
    int32_t mBreaksTo = 0;                // the break kinds are good up to this offset
    // How far the last BreakLine got: on the line from mScanStart at most mScanWidth wide, every
    // opportunity before mScanNext fitted. A block's text grows a run at a time and asks for
    // its last line's break after each: the scan goes on from there (-1: nothing kept).
    int32_t mScanStart = -1;
    int32_t mScanNext = 0;
    double mScanWidth = 0;
    void ClipScan(int32_t from);  // what BreakLine found from `from` on no longer holds
};
