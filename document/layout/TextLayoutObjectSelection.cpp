// The selection of a block's inline content: a character range of its buffer, made from the
// points of a mouse drag (by characters, words, lines or the whole text), read back as text,
// hit by a point, and located for the page's search. Geometry is the painter's: lines below
// the container's content top, x of an index measured from the line's content left with the
// trailing white space kept, all in view coordinates as the hit test takes them.

#include "document/layout/LayoutObject.h"
#include "document/layout/TextLayoutObject.h"
#include "document/tree/Node.h"
#include "foundation/UnicodeText.h"
#include "platform/graphics/Region.h"

#include <algorithm>

namespace {

// Where the container's lines lie in view coordinates.
struct LineFrame {
    long contentTop = 0;
    long shiftH = 0;
};

// Callers add contentTop to a line's top, which is relative to the container, and shiftH to
// GetLineContentLeft's result; that is why the vertical offset is folded in here while the
// horizontal one stays separate. Without a layout box the result is false and frame keeps its
// values, so it must not be used.
bool FrameOf(Node* container, LineFrame& frame) {
    LayoutObject* box = LayoutObject::Of(container);
    if (!box) return false;
    frame.contentTop = box->GetContentTop() + box->GetVerticalOffset(true);
    frame.shiftH = box->GetHorizontalOffset(true);
    return true;
}

}  // namespace

void TextLayoutObject::SetSelection(int32_t start, int32_t end) {
    // The -2 markers have to be resolved before the test for negative values below, which would
    // otherwise clear the selection.
    if (start == -2) start = 0;
    if (end == -2) end = mTextLength;
    if (start < 0 || end < 0) {
        ClearSelection();
        return;
    }
    // Start is clamped first because it is the lower bound for end. A reversed range therefore
    // collapses instead of being swapped: with a text length of 10, (7, 3) is stored as 7, 7,
    // which HasSelection reports as nothing selected.
    mSelectionStart = std::clamp(start, 0, mTextLength);
    mSelectionEnd = std::clamp(end, mSelectionStart, mTextLength);
}

int TextLayoutObject::HasSelection() const {
    if (mSelectionStart < 0 || mSelectionEnd <= mSelectionStart) return 0;
    return mSelectionStart == 0 && mSelectionEnd == mTextLength ? 2 : 1;
}

std::u16string TextLayoutObject::GetSelection() const {
    return HasSelection() ? GetTextRange(mSelectionStart, mSelectionEnd) : std::u16string();
}

std::u16string TextLayoutObject::GetTextRange(int32_t from, int32_t to) const {
    std::u16string out;
    from = std::clamp(from, 0, mTextLength);
    to = std::clamp(to, from, mTextLength);
    if (!mText || to == from) return out;
    // One mark per position of the range, counted from `from`. For the range 4 to 10, a spacer run
    // at position 6 marks skip[2], and that character is left out of the copy.
    std::vector<bool> skip(size_t(to - from), false);
    for (const auto& run : mRuns) {
        if (!run->IsSpacer() && !run->IsObject()) continue;
        for (int32_t i = std::max(run->start, from); i < std::min(run->End(), to); ++i) skip[size_t(i - from)] = true;
    }
    out.reserve(skip.size());
    for (int32_t i = from; i < to; ++i)
        if (!skip[size_t(i - from)]) out.push_back(char16_t(mText[size_t(i)]));
    return out;
}

bool TextLayoutObject::SetSelection(long h1, long v1, long h2, long v2, int clicks) {
    // The old selection goes first, so each return of false below leaves nothing selected.
    ClearSelection();
    LineFrame frame;
    if (mTextLength <= 0 || mLines.empty() || !FrameOf(mContainer, frame)) return false;
    // A above B, each keeping its own x.
    if (v2 < v1) {
        std::swap(h1, h2);
        std::swap(v1, v2);
    }
    // The swap above orders the points by height only, so on a single line A may still lie to the
    // right of B. These two give the left to right order that such a line needs.
    const long minH = std::min(h1, h2), maxH = std::max(h1, h2);

    struct Geometry {
        long top, bottom, left, right;
    };
    // The right edge is measured with trailing white space kept, so a point over those spaces
    // still counts as inside the line.
    auto geometry = [&](TextLayoutLine& line) {
        const long top = frame.contentTop + line.top;
        const long left = GetLineContentLeft(&line) + frame.shiftH;
        return Geometry{top, top + line.GetLineHeight(), left, left + LeftOffset(&line, line.End(), true)};
    };
    auto xOf = [&](TextLayoutLine& line, const Geometry& g, int32_t index) {
        return g.left + LeftOffset(&line, index, true);
    };
    // The first index of the line whose x is at or beyond h (the line end when none is).
    auto firstAtOrBeyond = [&](TextLayoutLine& line, const Geometry& g, long h) {
        // Binary search, which relies on x not falling as the index grows and keeps the number of
        // measurements low on very long lines. With characters 10 pixels wide and h 14 pixels from
        // the left, a three-character line tries index 1 (x 10), then 2 (x 20), and returns
        // line.start + 2.
        int32_t lo = line.start, hi = line.End();
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (xOf(line, g, mid) >= h)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // A point beside the line counts from its nearer end, so that a drag starting in the
    // margin does not reach back to the start of the block.
    auto startAt = [&](TextLayoutLine& line, const Geometry& g, long h) {
        if (h >= g.right) return line.End();
        if (h <= g.left) return line.start;
        const int32_t i = firstAtOrBeyond(line, g, h);
        // The search gives the index after the character under the point, so one step back
        // includes that character: in the example of 10-pixel characters and h at 14, start is
        // line.start + 1.
        int32_t start = i > line.start ? i - 1 : i;
        // Two clicks widen to the left until the character before start is one where the text may
        // wrap, but not past the start of the line.
        if (clicks == 2)
            while (start > line.start && !UnicodeText::MayWrap(mText[size_t(start - 1)])) --start;
        else if (clicks >= 3)
            start = line.start;
        return start;
    };
    auto endAt = [&](TextLayoutLine& line, const Geometry& g, long h) {
        // The end is exclusive, so the index found needs no step back: h at 14 over 10-pixel
        // characters gives line.start + 2, which takes in the second character.
        int32_t end = h >= g.right ? line.End() : h <= g.left ? line.start : firstAtOrBeyond(line, g, h);
        if (clicks == 2)
            while (end < line.End() && !UnicodeText::MayWrap(mText[size_t(end)])) ++end;
        else if (clicks >= 3)
            end = line.End();
        return end;
    };

    // The span of the points must meet the lines at all.
    const Geometry first = geometry(*mLines.front());
    const Geometry last = geometry(*mLines.back());
    long linesLeft = first.left, linesRight = first.right;
    if (LayoutObject* box = LayoutObject::Of(mContainer)) {
        linesLeft = box->GetContentLeft() + frame.shiftH;
        linesRight = std::max<long>(box->GetContentRight() + frame.shiftH, linesLeft);
    }
    // This only rejects drags that miss the lines altogether. The horizontal test uses the
    // container's content box, not the width of the text, so a drag in the blank space beside a
    // short line goes on.
    if (maxH < linesLeft || minH > linesRight || v2 < first.top || v1 >= last.bottom) return false;

    // -1 means not found yet, and the loop relies on it to tell whether an earlier line has
    // already supplied the start.
    int32_t start = -1, end = -1;
    bool any = false;
    for (auto& owned : mLines) {
        TextLayoutLine& line = *owned;
        // A line whose segment has no layout cannot be measured, so it is passed over and neither
        // end of the selection is placed in it.
        const int32_t s = FindSegment(line.start);
        if (s < 0 || !mSegments[size_t(s)].layout) continue;
        const Geometry g = geometry(line);
        // Top is inclusive and bottom exclusive, so a point on the border of two touching lines
        // belongs to the lower one.
        const bool holdsA = v1 >= g.top && v1 < g.bottom;
        const bool holdsB = v2 >= g.top && v2 < g.bottom;
        if (holdsA && holdsB) {
            start = startAt(line, g, minH);
            end = endAt(line, g, maxH);
            any = true;
            break;
        }
        // A line wholly between the points is taken from end to end. With lines at 0-20, 20-40 and
        // 40-60, v1 = 5 and v2 = 45, the first line sets the start from h1, the second comes here,
        // and the third sets the end from h2.
        if (g.top > v1 && g.bottom <= v2) {
            if (start < 0) start = line.start;
            end = line.End();
            any = true;
        } else if (holdsA) {
            start = startAt(line, g, h1);
            end = line.End();
            any = true;
        } else if (holdsB) {
            end = endAt(line, g, h2);
            any = true;
            break;
        }
    }
    if (!any) return false;
    // No line supplied a start, as when the drag began above the first line and ended inside it,
    // so the selection runs from the start of the buffer.
    if (start < 0) start = 0;
    if (end < 0) end = mTextLength;
    // The whole text is taken only after the points have met some line; four clicks elsewhere have
    // already returned false.
    if (clicks >= 4) start = 0, end = mTextLength;
    if (end <= start) return false;
    SetSelection(start, end);
    return true;
}

std::u16string TextLayoutObject::NonLinkURLAt(std::u16string_view text, int32_t index) {
    if (index < 0 || size_t(index) >= text.size()) return {};
    // The no-break space counts as white because the buffer uses it to hold the places of inline
    // element edges and boxes, so a word also ends there.
    const auto white = [](char16_t c) {
        return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ' || c == 0xA0;
    };
    // The word is the half-open range from start to end. An index on white space yields the word
    // just before it: index 2 in "ab cd" gives "ab".
    size_t start = size_t(index), end = size_t(index);
    while (start > 0 && !white(text[start - 1]) && text[start - 1] != u'(') --start;
    while (end < text.size() && !white(text[end]) && text[end] != u')') ++end;
    std::u16string_view word = text.substr(start, end - start);
    // The brackets come off before the length test, so 16 characters including "<" and ">" leave
    // 14 and are refused.
    if (word.size() >= 2 && ((word.front() == u'<' && word.back() == u'>') || (word.front() == u'(' && word.back() == u')')))
        word = word.substr(1, word.size() - 2);
    if (word.size() <= 14) return {};
    size_t host = 0;
    for (std::u16string_view scheme : {u"http://", u"https://", u"ftp://"}) {
        if (word.size() < scheme.size()) continue;
        bool same = true;
        // Adding 32 turns an ASCII capital into its small letter, so the scheme matches in either
        // case. The size test above keeps word[i] in range.
        for (size_t i = 0; i < scheme.size() && same; ++i)
            same = (word[i] >= u'A' && word[i] <= u'Z' ? char16_t(word[i] + 32) : word[i]) == scheme[i];
        if (same) {
            host = scheme.size();
            break;
        }
    }
    if (host == 0) return {};
    int colons = 0;
    // Only the part up to the first "/" is checked; whatever follows it is accepted as it stands.
    for (size_t i = host; i < word.size() && word[i] != u'/'; ++i) {
        const char16_t c = word[i];
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                             c == u'.' || c == u'+' || c == u'-' || c == u'_';
        // The first colon, as before a port, skips the test below. A second one makes colons 2,
        // falls through, and is refused because ":" is not among the allowed characters.
        if (c == u':' && ++colons <= 1) continue;
        if (!allowed) return {};
    }
    return std::u16string(word);
}

bool TextLayoutObject::GetNonLinkURL(long h, long v, std::u16string& outURL) {
    LineFrame frame;
    if (mTextLength <= 0 || mLines.empty() || !mText || !FrameOf(mContainer, frame)) return false;
    // One pixel of slack around the lines.
    const long top = frame.contentTop + mLines.front()->top;
    const long bottom = frame.contentTop + mLines.back()->top + mLines.back()->GetLineHeight();
    if (v < top - 1 || v > bottom + 1) return false;
    for (auto& owned : mLines) {
        TextLayoutLine& line = *owned;
        const long lineTop = frame.contentTop + line.top;
        if (v < lineTop || v >= lineTop + line.GetLineHeight() || line.length <= 0) continue;
        const long left = GetLineContentLeft(&line) + frame.shiftH;
        // True says only that the point is level with the lines. Here, beside the text, outURL
        // keeps what it held, so a caller has to look at outURL to know whether an address was
        // found.
        if (h < left || h >= left + LeftOffset(&line, line.End(), true)) return true;
        // The character under h: the last whose left edge is at or before it.
        int32_t index = line.start;
        for (int32_t i = line.start; i < line.End(); ++i) {
            if (left + LeftOffset(&line, i, true) > h) break;
            index = i;
        }
        // The whole buffer is searched, not just this line, so an address broken over two lines is
        // still found in full.
        const std::u16string_view text(reinterpret_cast<const char16_t*>(mText.get()), size_t(mTextLength));
        std::u16string url = NonLinkURLAt(text, index);
        if (!url.empty()) outURL = std::move(url);
        return true;
    }
    return true;
}

bool TextLayoutObject::HitSelection(long h, long v) {
    LineFrame frame;
    if (!HasSelection() || !FrameOf(mContainer, frame)) return false;
    for (auto& owned : mLines) {
        TextLayoutLine& line = *owned;
        const long top = frame.contentTop + line.top;
        if (v < top || v >= top + line.GetLineHeight()) continue;
        const long left = GetLineContentLeft(&line) + frame.shiftH;
        // The part of the selection on this line; it is empty when the selection lies wholly
        // before or after the line.
        const int32_t from = std::max(mSelectionStart, line.start), to = std::min(mSelectionEnd, line.End());
        if (to <= from) return false;
        return h >= left + LeftOffset(&line, from, true) && h < left + LeftOffset(&line, to, true);
    }
    return false;
}

bool TextLayoutObject::AddSelectedRegion(Region& region, long viewWidth, long viewHeight, Point toGlobal) {
    LineFrame frame;
    if (!HasSelection() || !FrameOf(mContainer, frame)) return false;
    bool added = false;
    for (auto& owned : mLines) {
        TextLayoutLine& line = *owned;
        const long top = frame.contentTop + line.top, bottom = top + line.GetLineHeight();
        const long left = GetLineContentLeft(&line) + frame.shiftH;
        const long right = left + LeftOffset(&line, line.End(), true);
        // Lines outside the view are dropped before their selected part is measured. The
        // comparison is in view coordinates, so toGlobal must not be applied until the rectangle
        // is made.
        if (left >= viewWidth || top >= viewHeight || right < 0 || bottom < 0) continue;
        const int32_t from = std::max(mSelectionStart, line.start), to = std::min(mSelectionEnd, line.End());
        if (to <= from) continue;
        const long fromX = left + LeftOffset(&line, from, true), toX = left + LeftOffset(&line, to, true);
        if (toX <= fromX || bottom <= top) continue;
        // The rectangle is joined to what the caller's region already holds, so one region can
        // gather the selections of several blocks.
        region = Union(region, Region(Rect{int32_t(top + toGlobal.v), int32_t(fromX + toGlobal.h),
                                           int32_t(bottom + toGlobal.v), int32_t(toX + toGlobal.h)}));
        added = true;
    }
    return added;
}

int32_t TextLayoutObject::GetSelectionYOffset(int32_t& lineHeight) {
    if (mLines.empty()) {
        // A normal line height is stored as -1, so it is raised to 0 for a block without lines.
        lineHeight = std::max(mLineHeight, 0);
        return 0;
    }
    for (auto& owned : mLines) {
        const TextLayoutLine& line = *owned;
        // With no selection the start is -1 and matches no line. A start at the very end of the
        // text matches none either, since End is exclusive; both cases fall to the last line.
        if (mSelectionStart >= line.start && mSelectionStart < line.End()) {
            lineHeight = line.GetLineHeight();
            return line.top;
        }
    }
    lineHeight = mLines.back()->GetLineHeight();
    return mLines.back()->top;
}
