// Breaking a text layout object's text into lines and filling them: where a line may break,
// the runs placed along it beside the floats, and what is asked of the lines once laid out.

#include "document/layout/TextLayoutObject.h"

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutSteps.h"
#include "document/tree/HTMLSpace.h"
#include "foundation/UnicodeText.h"
#include "platform/text/TextLayout.h"
#include "platform/text/TextStyle.h"
#include "platform/text/UTF.h"

#include <algorithm>
#include <cmath>

using namespace TextLayoutSteps;

namespace {

// Widths above this mean "no limit": only hard breaks count.
constexpr int32_t kNoLimit = 10000;

}  // namespace

// ---------------------------------------------------------------- container geometry

int32_t TextLayoutObject::ContentTop() const {
    LayoutObject* box = LayoutObject::Of(mContainer);
    return box ? box->GetContentTop() : 0;
}

int32_t TextLayoutObject::ContentLeft() const {
    LayoutObject* box = LayoutObject::Of(mContainer);
    return box ? box->GetContentLeft() : 0;
}

int32_t TextLayoutObject::ContentRight() const {
    LayoutObject* box = LayoutObject::Of(mContainer);
    return box ? box->GetContentRight() : 0;
}

// ---------------------------------------------------------------- breaking and measuring

int32_t TextLayoutObject::BreakLine(TextLayout* layout, int32_t start, int32_t width) {
    // Start and result are indices into the layout's own text, so callers subtract and add the
    // segment's start. The result is -1 when no acceptable break fits, and the caller then has to
    // choose one.
    if (!layout || !layout->Text() || layout->Length() == 0) return -1;
    const UniChar* text = layout->Text();
    const int32_t end = layout->Length();
    start = std::max(start, 0);
    width = std::max(width, 1);
    // A width of 9999 or less is a real limit. For 100 pixels the layout is offered 100.499, so
    // text 100.4 wide, which measures as 100, still fits; from 10000 on it is offered 1e12.
    const bool limited = width <= 9999;
    // Text fits where its width, rounded to whole pixels as lines measure it, does: a box
    // sized to its widest line holds that line again.
    const double allowed = limited ? double(width) + 0.499 : 1e12;
    int32_t brk = start;
    OSStatus status = layout->BreakLine(start, allowed, true, &brk);
    // Nothing fitted. The search for a minimum begins one pixel above the room, so under a limit
    // whatever it finds is too wide and the answer is -1.
    if (brk <= start) {
        const int32_t minimum = CalcMinWidth(layout, start, width + 1);
        if (minimum < 1 || (limited && width < minimum)) return -1;
        status = layout->BreakLine(start, minimum, true, &brk);
        if (status == kTextLineBreakInWord || brk <= start) return -1;
        return brk;
    }
    if (limited && status == kTextLineBreakInWord) {
        // The service broke inside a word: break after the last of these that fits instead.
        int32_t k = brk - 1;
        // In "a=bcdef" broken at 5, the scan goes back from 4 to the '=' at 1 and the line ends at
        // 2. The character at start itself is not tried, so finding nothing after it gives -1.
        while (k > start) {
            const UniChar c = text[k];
            if (c == '-' || c == ' ' || c == ';' || c == ',' || c == '?' || c == '=') break;
            --k;
        }
        // The break inside the word has to leave the layout before the new one is set, and it has
        // to go even when no better place was found.
        layout->ClearSoftLineBreaks(start + 1, brk);
        if (k <= start) return -1;
        brk = k + 1;
        layout->SetSoftLineBreak(brk);
        return brk;
    }
    if (brk == end && text[end - 1] == ' ') {
        bool allWhite = true;
        for (int32_t k = start; k < end - 1 && allWhite; ++k)
            allWhite = IsHTMLSpace(text[k]) || text[k] == kNoBreakSpace;
        // Nothing but white space up to the end of the text: it all stays on this line. Ordinary
        // spaces are trimmed to width 0, so only no-break spaces can make the rest wider than the
        // room, and then the line is closed with a soft break.
        if (allWhite) {
            int32_t w = 0, h = 0, a = 0;
            int32_t trimmed = end;
            while (trimmed > start && IsHTMLSpace(text[trimmed - 1])) --trimmed;
            MeasureLine(layout, start, trimmed - start, &w, &h, &a, false, false);
            if (w > width) layout->SetSoftLineBreak(brk);
            return brk;
        }
    }
    // The break stands right after a space and before a single character that only spaces follow.
    // In "to be a" that is a break at 6 with 'a' as the whole remainder.
    if (limited && brk > 0 && brk < end && text[brk] != ' ' && text[brk - 1] == ' ') {
        bool onlySpacesAfter = true;
        for (int32_t k = brk + 1; k < end && onlySpacesAfter; ++k) onlySpacesAfter = text[k] == ' ';
        if (onlySpacesAfter) {
            // A one-letter last word would stand alone on the next line: keep it on this one
            // when 32 more pixels take it.
            int32_t wider = brk;
            const OSStatus again = layout->BreakLine(start, allowed + 32, true, &wider);
            int32_t trimmed = brk;
            while (trimmed > start && IsHTMLSpace(text[trimmed - 1])) --trimmed;
            int32_t w = 0, h = 0, a = 0;
            MeasureLine(layout, start, trimmed - start, &w, &h, &a, false, false);
            // The wider break counts only if it really goes further and the text before the last
            // word fits the true width by itself.
            if (again == noErr && wider > brk && w <= width) return wider;
            // The wider trial was made on the same layout, so the break is made again at the
            // normal width before its index is returned.
            int32_t restored = brk;
            (void)layout->BreakLine(start, allowed, true, &restored);
            return restored;
        }
    }
    return brk;
}

// A binary search for the narrowest width, from minimum up to kNoLimit, at which the text from
// start breaks acceptably. It relies on a width that works still working when made larger. The
// result is -1 when no probe succeeds, which includes a minimum of kNoLimit or more, where nothing
// is probed.
int32_t TextLayoutObject::CalcMinWidth(TextLayout* layout, int32_t start, int32_t minimum) {
    if (!layout || !layout->Text()) return -1;
    const UniChar* text = layout->Text();
    const int32_t end = layout->Length();
    int32_t low = std::max(minimum, 1), high = kNoLimit;
    bool accepted = false;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        int32_t brk = start;
        const OSStatus status = layout->BreakLine(start, middle, false, &brk);
        bool ok = status != kTextLineBreakInWord && brk > start;
        if (ok) {
            // A break is accepted at the end of the text, after a space, control or non-ASCII
            // character, or before a character that may wrap. The test for the end comes first
            // because text[brk] is read last. In "foo bar" a break at 4 passes, since the
            // character before it is a space.
            ok = brk == 0 || brk >= end || text[brk - 1] < 0x21 || text[brk - 1] > 0x7F ||
                 UnicodeText::MayWrap(text[brk]);
            // Otherwise one character that may wrap anywhere inside the piece is enough: a break
            // exists there even if this one is poor.
            for (int32_t k = start + 1; !ok && k < brk; ++k) ok = UnicodeText::MayWrap(text[k]);
        }
        if (ok) {
            high = middle;
            accepted = true;
        } else {
            low = middle + 1;
        }
    }
    // When low meets high, high is the last width accepted, or still the untried limit if none
    // was.
    return accepted ? low : -1;
}

// Measures a piece from the corners of its glyph bounds, each rounded to whole pixels before the
// subtraction. An empty piece, a missing layout or a failed measurement gives zeros in all three
// results.
void TextLayoutObject::MeasureLine(TextLayout* layout, int32_t start, int32_t length, int32_t* width, int32_t* height,
                                   int32_t* ascent, bool ink, bool plusOne) {
    *width = *height = *ascent = 0;
    if (!layout || length == 0) return;
    TextTrapezoid t;
    if (layout->GetGlyphBounds(start, length, &t) != noErr) return;
    const int32_t ulx = RoundPixels(t.upperLeftX), uly = RoundPixels(t.upperLeftY);
    const int32_t urx = RoundPixels(t.upperRightX), ury = RoundPixels(t.upperRightY);
    const int32_t lrx = RoundPixels(t.lowerRightX), lry = RoundPixels(t.lowerRightY);
    const int32_t llx = RoundPixels(t.lowerLeftX);
    // Heights count from the baseline with up negative: a top of -12 and a bottom of 4 give a
    // height of 16 and an ascent of 12.
    const int32_t top = std::min(uly, ury);
    // With ink the outermost corners count, so a slanted piece includes its overhang: lower edge 0
    // to 50 and upper edge 3 to 53 give 53. Without ink only the lower edge counts, which gives
    // 50.
    int32_t w = ink ? std::max(urx, lrx) - std::min(llx, ulx) : lrx - llx;
    *width = std::abs(w);
    *height = lry - top;
    *ascent = std::abs(top);
    // The extra pixel goes to both, so the part below the baseline, height less ascent, stays the
    // same.
    if (plusOne) {
        ++*height;
        ++*ascent;
    }
}

// Measures a piece without its trailing spaces, which hang at a line's end and take no room there,
// and remembers the width in the line when one is given.
void TextLayoutObject::MeasureLine(TextLayout* layout, int32_t start, int32_t length, int32_t* width, int32_t* height,
                                   int32_t* ascent, TextLayoutLine* line) {
    const UniChar* text = layout ? layout->Text() : nullptr;
    while (text && length > 0 && IsHTMLSpace(text[start + length - 1])) --length;
    int32_t cached = 0;
    // Only widths are cached. On a hit the height and ascent are the line's current ones, and a
    // piece trimmed to nothing is a hit too, with width 0.
    if (line && line->GetCachedWidth(start, length, false, cached)) {
        *width = cached;
        *height = line->textHeight;
        *ascent = line->textAscent;
        return;
    }
    MeasureLine(layout, start, length, width, height, ascent, false, false);
    if (line) line->SetCachedWidth(start, length, false, *width);
}

// The distance from the line's start to the character at end, an index into the whole text. It is
// measured in the segment that holds the line's start; a line or segment that cannot be found
// gives 0.
int32_t TextLayoutObject::LeftOffset(const TextLayoutLine* line, int32_t end, bool keepTrailing) {
    if (!line || end <= line->start) return 0;
    const int32_t s = FindSegment(line->start);
    if (s < 0 || !mSegments[size_t(s)].layout) return 0;
    const TextLayoutSegment& segment = mSegments[size_t(s)];
    int32_t length = end - line->start;
    // PositionInlineBlocks keeps the trailing spaces, so that an object after a space stands
    // behind it and not on top of it.
    if (!keepTrailing)
        while (length > 0 && IsHTMLSpace(mText[size_t(line->start + length - 1)])) --length;
    int32_t w = 0, h = 0, a = 0;
    // The overload that takes a line would trim the trailing spaces again, so this one is used and
    // nothing is cached.
    MeasureLine(segment.layout, line->start - segment.start, length, &w, &h, &a, false, false);
    return w;
}

namespace {

// The character at `i` (a surrogate pair read as one) and the number of units it takes.
uint32_t CharacterAt(const UniChar* text, int32_t length, int32_t i, int32_t* units) {
    // The units D83D DE00 give 0x10000 + 0xF400 + 0x200, that is 0x1F600. An unpaired surrogate is
    // returned as it stands and counts as one unit, so callers always move forward.
    const uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        *units = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    }
    *units = 1;
    return c;
}

// The index after the run of punctuation starting at `i`.
int32_t SkipPunctuation(const UniChar* text, int32_t length, int32_t i) {
    while (i < length) {
        int32_t units = 1;
        if (!IsLetterPunctuation(CharacterAt(text, length, i, &units))) break;
        i += units;
    }
    return i;
}

}  // namespace

// Returns how many units from the start of the text the first letter takes, leading spaces
// included. With the quote counted as punctuation, two spaces followed by "Hi in quotes give 4:
// the spaces, the quote and the H. A line feed before the letter gives 0, no first letter.
int32_t TextLayoutObject::GetFirstLetter(const UniChar* text, int32_t length) {
    int32_t i = 0;
    while (i < length && IsHTMLSpace(text[i])) {
        if (text[i] == '\n') return 0;
        ++i;
    }
    if (i >= length) return i;
    // Punctuation before and after the letter belongs to it.
    i = SkipPunctuation(text, length, i);
    // Text of nothing but spaces and punctuation is taken whole.
    if (i >= length) return i;
    int32_t units = 1;
    CharacterAt(text, length, i, &units);
    return SkipPunctuation(text, length, i + units);
}

// ---------------------------------------------------------------- filling lines

void TextLayoutObject::SetLineFromPiece(TextLayoutLine* line, int32_t end, int32_t width, int32_t height,
                                        int32_t ascent, StyleObject* style, bool grow) {
    // Width, height and ascent must describe the whole line up to end, not just the newest piece,
    // because they replace what the line held.
    line->length = end - line->start;
    line->textAscent = ascent;
    if (!grow || width > line->width + line->widthAdjustment) {
        line->width = width;
        if (style && style->imposedWidth < 0) line->widthAdjustment += style->imposedWidth;
    }
    line->textHeight = height;
    // CalcLineDimensions returns at once for a last line that is not marked dirty, so each change
    // of the line has to set this.
    Set(kLastLineDirty, true);
}

// The run's style on its characters, segment by segment.
void TextLayoutObject::StyleRun(int32_t start, int32_t length, StyleObject* style) {
    for (int32_t pos = start; pos < start + length;) {
        const int32_t s = FindSegment(pos);
        const TextLayoutSegment& segment = mSegments[size_t(s)];
        const int32_t segEnd = s + 1 < int32_t(mSegments.size()) ? mSegments[size_t(s + 1)].start : mTextLength;
        const int32_t pieceEnd = std::min(start + length, segEnd);
        if (segment.layout && style)
            segment.layout->SetRunStyle(style->GetStyleObject(), pos - segment.start, pieceEnd - pos);
        // A segment that ends at or before pos would never advance the loop.
        if (pieceEnd <= pos) break;
        pos = pieceEnd;
    }
}

// A block that is one line feed gets one empty line of its font's height.
void TextLayoutObject::LoneLineFeed(TextLayout* layout, StyleObject* style, Node* node) {
    TextLayoutLine* line = GetLastLine();
    int32_t w = 0, h = 0, a = 0;
    if (layout) {
        // The line feed's height is taken from an 'X' in the same style, measured in a layout of
        // its own so that the real text is not touched.
        TextLayout probe;
        static const UniChar kX = 'X';
        probe.SetTextPointerLocation(&kX, 0, 1);
        if (style) probe.SetRunStyle(style->GetStyleObject(), 0, 1);
        MeasureLine(&probe, 0, 1, &w, &h, &a, false, false);
        layout->SetSoftLineBreak(1);
    }
    line->start = 0;
    line->length = 1;
    line->width = 0;
    line->textHeight = h;
    line->textAscent = a;
    // Closes the line of the line feed and opens the empty one after it. The run itself is never
    // added to a line, which is the case CalcLineDimensions knows as a line without runs.
    NewLine(node);
}

// Takes one run of text already stored in mText: styles it, records it, appends it to the last
// line, then lets it wrap or places it whole. Runs must come in text order, since each continues
// the line the one before left open.
void TextLayoutObject::RenderText(int32_t start, int32_t length, StyleObject* style, Node* node, uint8_t runFlags) {
    Set(kLastLineDirty, true);
    if (start < 0 || length < 1) return;
    const bool spacer = (runFlags & (TextLayoutNode::kLeftSpacer | TextLayoutNode::kRightSpacer)) != 0;
    // One space, or one spacer with a negative imposed width, leaves the object counting as white
    // space only; anything else ends that.
    if (length > 1 || !(mText[size_t(start)] == ' ' || (spacer && style && style->imposedWidth < 0)))
        Set(kOnlyWhiteSpace, false);
    StyleRun(start, length, style);

    auto made = std::make_unique<TextLayoutNode>();
    TextLayoutNode* run = made.get();
    run->node = node;
    run->style = style;
    run->start = start;
    run->length = length;
    run->flags = runFlags;
    // mRuns owns the runs; the lines hold plain pointers to them, and a run broken over several
    // lines is in each of those lines.
    mRuns.push_back(std::move(made));

    // Breaking works in the segment that holds the run's last character, and every index given to
    // its layout is relative to that segment's start.
    const TextLayoutSegment segment = mSegments[size_t(FindSegment(start + length - 1))];
    if (!GetLastLine()) {
        NewLine(node);
        if (mTextLength == 1 && mText[0] == '\n') {
            LoneLineFeed(segment.layout, style, node);
            return;
        }
    }
    TextLayoutLine* line = GetLastLine();
    // The run joins the line whole before its breaks are known; NewLine later carries what does
    // not fit to the next line. The first-line styles come after this because they go by the
    // line's runs, and before breaking because they change the widths.
    line->AddNode(run, start, length);
    ApplyFirstLineStyles();
    if (!segment.layout) return;
    if (!(runFlags & TextLayoutNode::kNoWrap))
        WrapRun(segment, line, start, start + length, style, node);
    else
        PlaceNoWrapRun(segment, line, start, start + length, style, node, runFlags);
}

// Where a line from p must break when no opportunity fits the room: after an overlong word (no
// break fits even 10,000 pixels: the word stays whole and the text after it still wraps), else
// at the first width that has an opportunity.
int32_t TextLayoutObject::BreakOverfullLine(TextLayout* layout, int32_t S, TextLayoutLine* line, int32_t p,
                                            int32_t runEnd) {
    // This may move the line below a float and change mLeft and mRight, so the room is read only
    // afterwards.
    CheckFloat(layout, S, line, p);
    const int32_t room = std::max(mRight - mLeft, 0);
    const int32_t minimum = CalcMinWidth(layout, p - S, room);
    int32_t brk = -1;
    if (minimum < 1) {
        brk = runEnd - S;
        for (int32_t o = p - S + 1; o < runEnd - S; ++o) {
            if (layout->IsBreakOpportunity(o)) {
                brk = o;
                break;
            }
        }
        return brk;
    }
    // CalcMinWidth and BreakLine accept breaks by different rules, so the minimum may still be
    // refused; the width then grows pixel by pixel until BreakLine agrees. If it never does, the
    // rest of the run stays on the line.
    for (int32_t w = minimum; brk < 0 && w <= kNoLimit; ++w) brk = BreakLine(layout, p - S, w);
    return brk < 0 ? runEnd - S : brk;
}

// A run that wraps: line after line until the run is placed. No-wrap text just before it that
// does not fit together with it ends the line first.
void TextLayoutObject::WrapRun(const TextLayoutSegment& segment, TextLayoutLine* line, int32_t start,
                               int32_t runEnd, StyleObject* style, Node* node) {
    TextLayout* layout = segment.layout;
    const int32_t S = segment.start;
    const int32_t available = std::max(mRight - mLeft, 0);
    if (Has(kPendingNoWrap) && !Has(kPendingNoWrapSpacer)) {
        // Spaces alone after the no-wrap text hang at the end of its line, as spaces at a
        // line's end do, rather than start a line of their own; what follows them still
        // starts the next line.
        bool spacesOnly = start < runEnd;
        for (int32_t k = start; k < runEnd && spacesOnly; ++k) spacesOnly = mText[size_t(k)] == ' ';
        // Only the length grows, not the width. The pending flags stay set as well, so the next
        // run still meets the test below.
        if (spacesOnly && start > line->start) {
            line->length = runEnd - line->start;
            return;
        }
        // The open line is broken again from its own start. A break at or before this run's start
        // means that the run cannot begin on the line.
        const int32_t brk = BreakLine(layout, line->start - S, available);
        if (brk >= 0 && brk + S <= start && start > line->start) {
            int32_t ignored = 0;
            (void)layout->BreakLine(line->start - S, kNoLimit * 1e8, true, &ignored);
            // Cutting the length back to the run's start makes NewLine hand the whole run to the
            // new line.
            line->length = start - line->start;
            line = NewLine(node);
            layout->SetSoftLineBreak(start - S);
        }
    }
    Set(kPendingNoWrap | kPendingNoWrapSpacer, false);
    while (line->start < runEnd) {
        // Each pass breaks from the line's start, not the run's, so text of earlier runs on the
        // same line takes its share of the room.
        const int32_t p = line->start;
        int32_t brk = BreakLine(layout, p - S, available);
        if (brk < 0) brk = BreakOverfullLine(layout, S, line, p, runEnd);
        // A break beyond the run is cut back to its end, as the following runs have yet to be
        // placed.
        const int32_t b = std::min(brk + S, std::max(runEnd, p + 1));
        int32_t w = 0, h = 0, a = 0;
        MeasureLine(layout, p - S, b - p, &w, &h, &a, line);
        SetLineFromPiece(line, b, w, h, a, style, true);
        // Text that ends in a line feed gets one more, empty line: "ab\n" fills a line of three
        // characters and opens another at 3.
        const bool endsInBreak = b == mTextLength && (mText[size_t(b - 1)] == '\n' || mText[size_t(b - 1)] == '\r');
        // The run is used up and its last line stays open, so that the next run can continue on
        // it.
        if (b >= runEnd && !endsInBreak) break;
        if (endsInBreak) layout->SetSoftLineBreak(b - S);
        line = NewLine(node);
    }
}

// A no-wrap piece wider than the line: the line moves down past the floats beside it when that
// gives room.
void TextLayoutObject::ClearFloatsForPiece(TextLayoutLine* line, Node* node, int32_t width) {
    int32_t left = 0, right = 0;
    if (!GetFloatInfo(ContentTop() + line->top, node, left, right)) return;
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    const int32_t y = ContentTop() + line->top;
    const int32_t fit = document ? document->GetFloatRegistry().Clearance(y, mContainer, width, nullptr, 0) : y;
    if (fit == y) return;
    // InitializeLine looks up the floats at line->top, so the new top must be set first. Objects
    // already placed on the line are then moved along with it.
    line->top = fit - ContentTop();
    mY = line->top;
    InitializeLine(line, node);
    PositionInlineBlocks(line);
}

// A run that does not wrap: the chain of no-wrap runs ending with this one moves as one piece;
// when something precedes the chain on the line and both do not fit, the line ends before it.
void TextLayoutObject::PlaceNoWrapRun(const TextLayoutSegment& segment, TextLayoutLine* line, int32_t start,
                                      int32_t runEnd, StyleObject* style, Node* node, uint8_t runFlags) {
    TextLayout* layout = segment.layout;
    const int32_t S = segment.start;
    const int32_t available = std::max(mRight - mLeft, 0);
    const bool spacer = (runFlags & (TextLayoutNode::kLeftSpacer | TextLayoutNode::kRightSpacer)) != 0;
    int32_t sequence = start;
    const bool wrapsBetween = (runFlags & TextLayoutNode::kWrapsBetween) != 0;
    // Starts at the run before this one, which is already last in mRuns. Two neighbours that both
    // allow a wrap between them end the chain.
    for (int32_t i = int32_t(mRuns.size()) - 2; i >= 0 && mRuns[size_t(i)]->IsNoWrap(); --i) {
        if (wrapsBetween && mRuns[size_t(i)]->WrapsBetween()) break;
        sequence = mRuns[size_t(i)]->start;
    }
    // The chain may have begun on an earlier line; only its part on this one can still move.
    int32_t p = std::max(sequence, line->start);
    const bool replaced = (runFlags & TextLayoutNode::kReplaced) != 0;
    while (p < runEnd) {
        int32_t brk = BreakLine(layout, p - S, kNoLimit);
        if (brk < 0) {
            CheckFloat(layout, S, line, p);
            brk = runEnd - S;
        }
        // At least one character is taken, so the loop always advances.
        const int32_t b = std::max(std::min(brk + S, runEnd), p + 1);
        int32_t w = 0, h = 0, a = 0;
        MeasureLine(layout, p - S, b - p, &w, &h, &a, line);
        if (mTextLength == 1 && replaced) {
            if (LayoutObject* box = LayoutObject::Of(node)) w = std::min(w, box->GetTotalWidth());
        }
        if (p > line->start) {
            int32_t lw = 0, lh = 0, la = 0;
            // Measures the line with the piece on it. A spacer may exceed the room without ending
            // the line.
            MeasureLine(layout, line->start - S, b - line->start, &lw, &lh, &la, line);
            if (lw > available && !spacer) {
                int32_t bw = 0, bh = 0, ba = 0;
                MeasureLine(layout, line->start - S, p - line->start, &bw, &bh, &ba, line);
                // The line is given the measurements of what stays before the chain, since NewLine
                // computes its height and alignment from them.
                line->length = p - line->start;
                line->width = bw;
                line->textAscent = ba;
                line->textHeight = bh;
                line = NewLine(node);
                layout->SetSoftLineBreak(p - S);
                MeasureLine(layout, p - S, b - p, &w, &h, &a, line);
            } else {
                // The piece fits behind what is there, so the line takes the measurements of both
                // together.
                w = lw;
                h = lh;
                a = la;
            }
        } else if (w > available + 1) {
            const bool skip =
                Has(kPendingNoWrap) && !replaced && !(start > 0 && mText[size_t(start - 1)] == kNoBreakSpace);
            if (!skip) ClearFloatsForPiece(line, node, w);
        }
        if (p == line->start && IsObjectNode(node)) FitObjectBesideFloats(line, node, w);
        SetLineFromPiece(line, b, w, h, a, style, false);
        const bool endsInBreak = b == mTextLength && (mText[size_t(b - 1)] == '\n' || mText[size_t(b - 1)] == '\r');
        if (b < runEnd || endsInBreak) {
            if (endsInBreak) layout->SetSoftLineBreak(b - S);
            line = NewLine(node);
        }
        p = b;
    }
    // A wrapping run that comes next must know that the line ends in text it may not be separated
    // from, so that WrapRun can test them together. After a spacer that test is left out.
    Set(kPendingNoWrap, true);
    Set(kPendingNoWrapSpacer, spacer);
}

void TextLayoutObject::ApplyFirstLineStyles() {
    if (!Has(kHasFirstLine) && !Has(kHasFirstLetter)) return;
    // Works only while there is a single line, but runs again for each run added to it; the styles
    // are made once and reused.
    if (mLines.size() != 1 || mTextLength == 0) return;
    TextLayoutLine* line = mLines[0].get();
    if (line->length == 0 && line->GetNodeCount() == 0) return;
    if (mText[size_t(line->start)] == '\n') return;
    const int32_t s = FindSegment(0);
    TextLayout* layout = mSegments[size_t(s)].layout;
    if (!layout) return;
    Pseudos& pseudos = OwnPseudos();
    if (Has(kHasFirstLine)) {
        Node* owner = pseudos.lineElement ? pseudos.lineElement : GetContainerBlock();
        const LayoutProperties* pseudo = owner ? owner->GetPseudoElementProperties(kCSSPseudoFirstLine) : nullptr;
        for (int32_t i = 0; pseudo && i < line->GetNodeCount(); ++i) {
            TextLayoutNode* run = line->GetTextLayoutNode(i);
            if (run->IsObject() || run->IsSpacer()) continue;
            // Indexed by run: objects and spacers keep an empty place, so later runs find theirs.
            if (size_t(i) >= pseudos.lineStyles.size()) pseudos.lineStyles.resize(size_t(i) + 1, nullptr);
            if (!pseudos.lineStyles[size_t(i)]) {
                StyleObject* style = NewStyle();
                if (ApplyPseudoStyles(style, owner, run->node, kCSSPseudoFirstLine)) Set(kHasTextShadow, true);
                FollowCompanion(style, run->style);
                pseudos.lineStyles[size_t(i)] = style;
            }
            const int32_t from = std::max(run->start, line->start);
            layout->SetRunStyle(pseudos.lineStyles[size_t(i)]->GetStyleObject(), from, run->End() - from);
        }
    }
    // The letter is styled after the line, so its style replaces the first-line style on the
    // characters they share.
    if (Has(kHasFirstLetter) && !Has(kFirstLetterRemoved)) {
        Node* owner = pseudos.letterElement ? pseudos.letterElement : GetContainerBlock();
        const LayoutProperties* pseudo = owner ? owner->GetPseudoElementProperties(kCSSPseudoFirstLetter) : nullptr;
        if (pseudo && !pseudos.letterStyle && !mRuns.empty()) {
            StyleObject* style = NewStyle();
            if (ApplyPseudoStyles(style, owner, mRuns.front()->node, kCSSPseudoFirstLetter)) Set(kHasTextShadow, true);
            FollowCompanion(style, mRuns.front()->style);
            pseudos.letterStyle = style;
        }
        if (pseudos.letterStyle) {
            // At most 15 units are styled, however long the punctuation around the letter is.
            pseudos.letterLength = std::min(GetFirstLetter(mText.get(), mTextLength), 15);
            if (pseudos.letterLength > 0)
                layout->SetRunStyle(pseudos.letterStyle->GetStyleObject(), 0, pseudos.letterLength);
        }
    }
}

// Closes the last line, if there is one, and opens the next below it, moving over the runs and
// parts of runs that lie beyond the closed line's end. The caller must have set the closed line's
// length to its final value, since the new line starts there.
TextLayoutLine* TextLayoutObject::NewLine(Node* node) {
    TextLayoutLine* last = GetLastLine();
    if (last) {
        last->left = mLeft - ContentLeft();
        last->right = mRight - ContentLeft();
        const int32_t end = last->End();
        // A line feed right after the line belongs to it: "ab" before "\ncd" becomes three
        // characters long. A line that already holds one takes no second, so two in a row still
        // make two lines.
        if (end < mTextLength && mText[size_t(end)] == '\n') {
            bool holds = false;
            for (int32_t k = last->start; k < end && !holds; ++k) holds = mText[size_t(k)] == '\n';
            if (!holds) ++last->length;
        }
        // The order matters: the dimensions give the baseline on which the objects are placed, and
        // the line height from which the next top follows.
        CalcLineDimensions(last);
        PositionInlineBlocks(last);
        mY = last->top + last->GetLineHeight();
        if (last->length > 0) {
            const int32_t s = FindSegment(last->End() - 1);
            if (s >= 0 && mSegments[size_t(s)].layout && last->End() - mSegments[size_t(s)].start > 0)
                mSegments[size_t(s)].layout->SetSoftLineBreak(last->End() - mSegments[size_t(s)].start);
        }
    }
    auto made = std::make_unique<TextLayoutLine>();
    TextLayoutLine* line = made.get();
    line->top = mY;
    line->start = last ? last->End() : 0;
    // The line must be in mLines before InitializeLine runs, which compares it with the first line
    // to apply the text indent.
    mLines.push_back(std::move(made));
    InitializeLine(line, node);
    if (last) {
        const int32_t end = last->End();
        int32_t keep = last->GetNodeCount();
        for (int32_t i = 0; i < last->GetNodeCount(); ++i) {
            TextLayoutNode* run = last->GetTextLayoutNode(i);
            // With the line closed at 10, runs 0-4, 4-15 and 15-20 leave the first two on it. The
            // new line gets the second from 10 with length 5, and the whole third.
            if (run->End() > end) {
                const int32_t from = std::max(run->start, end);
                line->AddNode(run, from, run->End() - from);
            }
            if (run->start >= end && keep > i) keep = i;
        }
        if (keep < last->GetNodeCount()) last->RemoveTextLayoutNode(keep);
        line->start = end;
        // Only the first line carries this style, so only the step to the second line has to give
        // the runs their own style back.
        if (mLines.size() == 2 && Has(kHasFirstLine)) {
            // Text that wrapped off the first line loses the ::first-line style.
            for (int32_t i = 0; i < line->GetNodeCount(); ++i) {
                TextLayoutNode* run = line->GetTextLayoutNode(i);
                const int32_t from = std::max(run->start, end);
                const int32_t s = FindSegment(from);
                const TextLayoutSegment& segment = mSegments[size_t(s)];
                if (segment.layout && run->style && run->End() > from)
                    segment.layout->SetRunStyle(run->style->GetStyleObject(), from - segment.start, run->End() - from);
            }
        }
    }
    ApplyFirstLineStyles();
    return line;
}

TextLayoutLine* TextLayoutObject::NewLine() {
    if (!mSegments.empty() && mSegments.back().layout && mTextLength > mSegments.back().start)
        mSegments.back().layout->SetSoftLineBreak(mTextLength - mSegments.back().start);
    return NewLine(nullptr);
}

// Gives the edges left by the floats at y, in the same coordinates as ContentLeft. False means
// that there is nothing to heed, and both edges may then be kNoFloat.
bool TextLayoutObject::GetFloatInfo(int32_t y, Node* node, int32_t& left, int32_t& right) {
    left = right = FloatRegistry::kNoFloat;
    if (Has(kFloatsIgnored)) return false;
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    if (!document) return false;
    int32_t height = 0;
    // For text the floats are looked up over the height of a line, so one that starts a little
    // lower still narrows it; other nodes ask with height 0.
    if (node && (node->GetNodeType() == kNodeTypeText || node->GetNodeType() == kNodeTypeCDATA))
        height = int32_t(node->GetLineHeight());
    return document->GetFloatRegistry().GetFloatInfo(y, node ? node : mContainer, left, right, node, height);
}

void TextLayoutObject::InitializeLine(TextLayoutLine* line, Node* node) {
    Set(kLastLineDirty, true);
    Node* who = node;
    if (!who || IsObjectNode(who)) who = mContainer;
    const int32_t cl = ContentLeft(), cr = ContentRight();
    int32_t left = 0, right = 0;
    if (!GetFloatInfo(ContentTop() + line->top, who, left, right)) {
        mLeft = cl;
        mRight = cr;
    } else {
        // With content from 10 to 210 and a left float reaching 60, the line runs from 60 to 210.
        // An edge outside the content is drawn back to it, except a negative one other than
        // kNoFloat, which is kept.
        if (left == FloatRegistry::kNoFloat || (left >= 0 && left < cl)) left = cl;
        if (right == FloatRegistry::kNoFloat || (right >= 0 && right > cr)) right = cr;
        mLeft = left;
        mRight = right;
    }
    if (!mLines.empty() && line == mLines.front().get()) {
        Node* block = GetContainerBlock();
        const LayoutProperties* style = StyleOf(block);
        if (style && style->IsSet(StyleBit::TextIndent))
            if (const CSS2Unit* indent = style->GetTextIndent()) {
                LayoutObject* blockBox = LayoutObject::Of(block);
                // A percentage indent is taken of the block's content width. The indent is added
                // to edges that were just set afresh, so initializing the first line again does
                // not add it twice.
                const int32_t indentPx = int32_t(block->GetPixels(*indent, blockBox ? blockBox->ContentWidth() : 0));
                if (Has(kLeftToRight))
                    mLeft += indentPx;
                else
                    mRight -= indentPx;
            }
    }
    line->left = mLeft - cl;
    line->right = mRight - cl;
}

// Moves the line below the floats when the next piece that can be broken off needs more room than
// there is beside them. Text without a break up to kNoLimit stays where it is.
void TextLayoutObject::CheckFloat(TextLayout* layout, int32_t segStart, TextLayoutLine* line, int32_t start) {
    int32_t left = 0, right = 0;
    const int32_t y = ContentTop() + mY;
    if (!GetFloatInfo(y, mContainer, left, right)) return;
    const int32_t minimum = CalcMinWidth(layout, start - segStart, std::max(mRight - mLeft, 1));
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    if (minimum < 1 || !document) return;
    const int32_t fit = document->GetFloatRegistry().Clearance(y, mContainer, minimum, nullptr, 0);
    if (fit == y) return;
    mY = fit - ContentTop();
    line->top = mY;
    // Sets mLeft and mRight for the new height, which BreakOverfullLine reads right after this
    // call.
    InitializeLine(line, nullptr);
    PositionInlineBlocks(line);
}

void TextLayoutObject::FitObjectBesideFloats(TextLayoutLine* line, Node* node, int32_t width) {
    const LayoutObject* box = LayoutObject::Of(node);
    LayoutDocument* document = LayoutDocument::Of(mContainer);
    if (!box || !document || Has(kFloatsIgnored)) return;
    FloatRegistry& floats = document->GetFloatRegistry();
    const int32_t height = std::max(box->GetTotalHeight(), 1);
    // Pulls the edges inward only, and reports whether the object then fits; without floats it
    // does.
    const auto narrow = [&](int32_t y) {
        // The band over the box's whole height: a float that starts below the line's top
        // but beside the box narrows the line too.
        int32_t left = 0, right = 0;
        if (!floats.GetFloatInfo(y, mContainer, left, right, mContainer, height)) return true;
        if (left != FloatRegistry::kNoFloat) mLeft = std::max(mLeft, left);
        if (right != FloatRegistry::kNoFloat) mRight = std::min(mRight, right);
        line->left = mLeft - ContentLeft();
        line->right = mRight - ContentLeft();
        return mRight - mLeft >= width;
    };
    const int32_t y = ContentTop() + line->top;
    if (narrow(y)) return;
    const int32_t fit = floats.Clearance(y, mContainer, width, nullptr, height);
    if (fit <= y) return;
    line->top = fit - ContentTop();
    mY = line->top;
    // Gives the line the full room at its new top before it is narrowed again; otherwise the edges
    // from beside the old floats would remain.
    InitializeLine(line, node);
    narrow(fit);
    PositionInlineBlocks(line);
}

void TextLayoutObject::SetYPos(int32_t y, int32_t minimumWidth) {
    if (mLines.empty()) NewLine(nullptr);
    TextLayoutLine* line = NewLine(nullptr);
    // Closing the last line put the context's y below it; the new line starts at y instead.
    mY = y - ContentTop();
    line->top = mY;
    InitializeLine(line, nullptr);
    // The minimum width only decides whether the line moves; the clearance itself asks for a
    // single pixel.
    if (minimumWidth > 0 && minimumWidth > mRight - mLeft) {
        if (LayoutDocument* document = LayoutDocument::Of(mContainer)) {
            const int32_t fit = document->GetFloatRegistry().Clearance(y, mContainer, 1, mContainer, 0);
            if (fit > y) {
                mY = fit - ContentTop();
                line->top = mY;
                InitializeLine(line, nullptr);
            }
        }
    }
    if (!mSegments.empty() && mSegments.back().layout && mTextLength > mSegments.back().start)
        mSegments.back().layout->SetSoftLineBreak(mTextLength - mSegments.back().start);
}

// ---------------------------------------------------------------- queries

TextLayoutLine* TextLayoutObject::GetLine(int32_t index) const {
    return index >= 0 && index < int32_t(mLines.size()) ? mLines[size_t(index)].get() : nullptr;
}

const TextLayoutNode* TextLayoutObject::GetRun(int32_t index) const {
    return index >= 0 && index < int32_t(mRuns.size()) ? mRuns[size_t(index)].get() : nullptr;
}

int32_t TextLayoutObject::GetContentHeight(bool recompute) {
    TextLayoutLine* last = GetLastLine();
    // Lines before the last got their dimensions when NewLine closed them; only the open one may
    // be out of date.
    if (recompute && Has(kInlineContentPending) && last) {
        last->left = mLeft - ContentLeft();
        last->right = mRight - ContentLeft();
        CalcLineDimensions(last);
    }
    if ((Has(kOnlyASpace) && mTextLength < 2) || !last) return 0;
    // An empty last line adds no height: the content ends at its top.
    if (last->textHeight == 0 && last->length == 0) return last->top;
    return last->top + last->GetLineHeight();
}

int32_t TextLayoutObject::GetWidth() const {
    int32_t widest = 0;
    for (const auto& line : mLines) widest = std::max(widest, line->width + line->widthAdjustment);
    return widest;
}

// Counted from the content's left edge, without the offset that the text alignment adds.
int32_t TextLayoutObject::GetCurrXPos() const {
    const TextLayoutLine* last = GetLastLine();
    return last ? last->left + last->width + last->widthAdjustment : 0;
}

int32_t TextLayoutObject::GetLineHeight(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    return line ? line->GetLineHeight() : 0;
}

int32_t TextLayoutObject::GetTopToBaseline(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    return line ? line->GetTopToBaseline() : 0;
}

int32_t TextLayoutObject::GetYPos(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    return ContentTop() + (line ? line->top : 0);
}

int32_t TextLayoutObject::GetLineRemaining(int32_t index) const {
    const TextLayoutLine* line = GetLine(index);
    if (!line) return 0;
    // A line with no runs, or with one or two that are all spacers, counts as empty and offers its
    // full width.
    if (line->GetNodeCount() <= 2) {
        bool allSpacers = true;
        for (int32_t i = 0; i < line->GetNodeCount(); ++i)
            allSpacers = allSpacers && line->GetTextLayoutNode(i)->IsSpacer();
        if (allSpacers) return line->right - line->left;
    }
    return line->right - line->left - (line->width + line->widthAdjustment);
}

int32_t TextLayoutObject::GetLineAlignmentOffset(const TextLayoutLine* line) const {
    if (!line) return 0;
    const int32_t remaining = line->right - line->left - (line->width + line->widthAdjustment);
    // An overfull line starts at its left edge whatever the alignment. With 200 pixels of room and
    // a width of 150, right alignment moves the line by 50 and centring by 25.
    if (remaining < 1) return 0;
    switch (mTextAlign) {
        case kCSSValueRight:
        case kCSSValueTolmRight: return remaining;
        case kCSSValueCenter:
        case kCSSValueTolmCenter: return remaining / 2;
        default: return 0;  // justify included: lines are not stretched
    }
}

int32_t TextLayoutObject::GetLineContentLeft(const TextLayoutLine* line) const {
    return ContentLeft() + (line ? line->left : 0) + GetLineAlignmentOffset(line);
}
