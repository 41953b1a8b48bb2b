/*
 * Implements an editable text box: it stores UTF-16 text, breaks it into lines, keeps a selection,
 * handles keys, mouse, clipboard, undo and input-method composition, and draws the result. Edits
 * go through Replace, which records undo, changes mText, renews the echo text, repairs mLineStarts
 * and sets the caret; SetText instead rebuilds everything. mLineStarts must match mText before the
 * selection is set, because scrolling to the caret looks up its line. A composition sits in mText
 * but outside the undo history, so the other editing methods remove it first.
 */
#include "platform/text/TXNObject.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "platform/graphics/QuickDraw.h"
#include "platform/services/Scrap.h"
#include "platform/text/TextLayout.h"
#include "platform/text/UTF.h"

namespace {

constexpr int32_t kInset = 2;  // between the frame and the text
constexpr int32_t kVScrollBarWidth = 15;
constexpr UInt32 kCaretBlinkTicks = 32;

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

bool IsWordChar(char16_t c) { return (c < 0x80 && std::isalnum(int(c))) || (c >= 0x80 && std::iswalnum(wint_t(c))); }

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A layout over part of a text that lives as long as the layout.
struct LineLayout {
    TextLayout layout;
    LineLayout(const std::u16string& inText, int32_t inStart, int32_t inEnd, const TextStyle& inStyle) {
        // Offsets in the layout count from inStart, so callers subtract the line's start going in
        // and add it to offsets coming out.
        layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(inText.data()) + inStart, 0, inEnd - inStart);
        layout.SetRunStyle(&inStyle, 0, -1);
    }
};

}  // namespace

// mFrame and mOptions must be set before SetStyle, because it wraps the text using both. That
// first wrap also gives mLineStarts its entry 0, which the line methods index without checking.
TXNObject::TXNObject(const Rect& inFrame, UInt32 inFrameOptions) : mFrame(inFrame), mOptions(inFrameOptions) {
    SetStyle(TextStyle{});
}

TXNObject::~TXNObject() = default;

void TXNObject::SetStyle(const TextStyle& inStyle) {
    mStyle = inStyle;
    // The kept layouts were built with the old style, and their keys hold text alone, so a stale
    // one would still be found.
    mDrawn.clear();
    // At size 12 the line height is ceil(14.04) = 15 and the ascent ceil(11.16) = 12.
    mLineHeight = int32_t(std::ceil(mStyle.size * 1.17));
    mAscent = int32_t(std::ceil(mStyle.size * 0.93));
    RewrapAll();
}

void TXNObject::SetFrameBounds(const Rect& inFrame) {
    const bool widthChanged = inFrame.right - inFrame.left != mFrame.right - mFrame.left;
    mFrame = inFrame;
    // Wrapping depends on the width alone, so a change of height or position keeps the lines; the
    // scroll offset is checked again in either case.
    if (widthChanged) RewrapAll();
    ScrollToCaret();
}

void TXNObject::SetReadOnly(bool inReadOnly) {
    if (inReadOnly)
        mOptions |= kTXNReadOnlyMask;
    else
        mOptions &= ~UInt32(kTXNReadOnlyMask);
}

void TXNObject::SetEchoMode(UniChar inEcho) {
    mEcho = inEcho;
    // One echo character for each UTF-16 unit keeps offsets in the two strings interchangeable.
    // The echo text has its own widths, hence the new wrap.
    mEchoText = mEcho ? std::u16string(mText.size(), char16_t(mEcho)) : std::u16string();
    RewrapAll();
}

std::u16string TXNObject::GetData(int32_t inStart, int32_t inEnd) const {
    const int32_t len = GetLength();
    inStart = std::clamp(inStart, 0, len);
    inEnd = std::clamp(inEnd, inStart, len);
    return mText.substr(size_t(inStart), size_t(inEnd - inStart));
}

std::u16string TXNObject::Sanitize(std::u16string_view inText) const {
    std::u16string text(inText);
    if (IsSingleLine()) std::erase_if(text, IsBreak);
    return text;
}

void TXNObject::SetData(std::u16string_view inText, int32_t inStart, int32_t inEnd) {
    // The composition goes before the length is read, so inStart and inEnd count in the text
    // without it. The change is one undo step, which later typing does not join.
    DropInputArea();
    const int32_t len = GetLength();
    inStart = std::clamp(inStart, 0, len);
    inEnd = std::clamp(inEnd, inStart, len);
    Replace(inStart, inEnd, Sanitize(inText), false, true);
}

// Replaces everything without an undo step. The recorded steps hold positions in the old text, so
// both histories are emptied. The echo text must be renewed before RewrapAll measures it, and the
// lines rebuilt before SetSelection, whose scrolling looks up the caret's line.
void TXNObject::SetText(std::u16string_view inText) {
    DropInputArea();
    mText = Sanitize(inText);
    ++mChangeCount;
    if (mEcho) mEchoText.assign(mText.size(), char16_t(mEcho));
    mUndo.clear();
    mRedo.clear();
    RewrapAll();
    mScrollV = mScrollH = 0;
    SetSelection(GetLength(), GetLength());
}

void TXNObject::GetSelection(int32_t& outStart, int32_t& outEnd) const {
    outStart = mSelStart;
    outEnd = mSelEnd;
}

// inStart becomes the fixed end and inEnd the moving one, so the pair may run backwards: (5, 2)
// gives anchor 5, caret 2 and the selection 2 to 5. It also forgets the goal column and shows the
// caret at once.
void TXNObject::SetSelection(int32_t inStart, int32_t inEnd) {
    const int32_t len = GetLength();
    inStart = std::clamp(inStart, 0, len);
    inEnd = std::clamp(inEnd, 0, len);
    mAnchor = inStart;
    mCaret = inEnd;
    mSelStart = std::min(inStart, inEnd);
    mSelEnd = std::max(inStart, inEnd);
    mGoalX = -1;
    mCaretOn = true;
    ScrollToCaret();
}

// The range must lie within the text, since nothing is clamped here. inRecord is false for undo,
// redo and composition changes, which must not add steps. The caret ends up after the inserted
// text.
void TXNObject::Replace(int32_t inStart, int32_t inEnd, std::u16string_view inText, bool inTyping, bool inRecord) {
    if (inRecord) {
        Action* last = mUndo.empty() ? nullptr : &mUndo.back();
        // Typed characters after the last typed ones join that step.
        if (inTyping && last && last->typing && inStart == inEnd &&
            last->pos + int32_t(last->inserted.size()) == inStart && mSelStart == mSelEnd) {
            // Typing a at 4 and then b at 5 leaves one step with pos 4 and inserted ab, as 4 + 1 =
            // 5; one Undo removes both.
            last->inserted += inText;
        } else {
            mUndo.push_back(Action{inStart, mText.substr(size_t(inStart), size_t(inEnd - inStart)),
                                   std::u16string(inText), mSelStart, mSelEnd, inTyping});
        }
        mRedo.clear();
    }
    mText.replace(size_t(inStart), size_t(inEnd - inStart), inText);
    ++mChangeCount;
    if (mEcho) mEchoText.assign(mText.size(), char16_t(mEcho));
    // The text is already new and mLineStarts still old, as Rewrap expects. Putting 5 units in
    // place of 3 passes a delta of 2.
    Rewrap(inStart, inEnd, int32_t(inText.size()) - (inEnd - inStart));
    const int32_t caret = inStart + int32_t(inText.size());
    SetSelection(caret, caret);
}

// --- Lines ---

int32_t TXNObject::BreakFrom(int32_t inStart) {
    // Returns where the line after the one at inStart begins, or the text's length. Breaks are
    // looked up in mText because the echo text hides them; widths are measured on the shown text.
    const std::u16string& text = Shown();
    const int32_t len = int32_t(text.size());
    int32_t para = inStart;
    while (para < len && !IsBreak(mText[size_t(para)])) ++para;
    // CR followed by LF counts as one break, so no empty line appears between them.
    auto afterBreak = [&](int32_t p) {
        if (p >= len) return len;
        if (mText[size_t(p)] == u'\r' && p + 1 < len && mText[size_t(p + 1)] == u'\n') return p + 2;
        return p + 1;
    };
    const bool wrap = !IsSingleLine() && (mOptions & kTXNAlwaysWrapAtViewEdgeMask) != 0;
    if (!wrap || para == inStart) return afterBreak(para);
    double width = mFrame.right - mFrame.left - 2 * kInset;
    if (mOptions & kTXNWantVScrollBarMask) width -= kVScrollBarWidth;
    if (width < 1) width = 1;
    // Break within a window of the paragraph, widened while the whole window fits.
    int32_t window = 256;
    while (true) {
        const int32_t end = std::min(para, inStart + window);
        LineLayout line(text, inStart, end, mStyle);
        int32_t brk = 0;
        (void)line.layout.BreakLine(0, width, false, &brk);
        // Everything measured fits and the paragraph goes on, so the true break lies further on.
        // If 300 units fit, the window of 256 is full and the next, of 512, finds the break.
        if (brk >= end - inStart && end < para) {
            window *= 2;
            continue;
        }
        // Not even one character fits: take one regardless, or both halves of a surrogate pair. A
        // result equal to inStart would make the wrapping loops stop and leave the rest unbroken.
        if (brk <= 0) brk = (end - inStart >= 2 && IsLowSurrogate(text[size_t(inStart + 1)])) ? 2 : 1;
        const int32_t lineEnd = inStart + brk;
        return lineEnd >= para ? afterBreak(para) : lineEnd;
    }
}

// Rebuilds mLineStarts, which begins with 0 and rises strictly. Empty text has the one line at 0.
// A break at the very end opens an empty last line for the caret: ab and CR give the starts 0 and
// 3, though the text is 3 units long.
void TXNObject::RewrapAll() {
    mLineStarts.assign(1, 0);
    const int32_t len = GetLength();
    int32_t pos = 0;
    while (true) {
        const int32_t next = BreakFrom(pos);
        if (next <= pos || next > len) break;
        if (next == len && !IsBreak(mText[size_t(len - 1)])) break;
        mLineStarts.push_back(next);
        pos = next;
        if (next == len) break;
    }
}

// Repairs mLineStarts after an edit without measuring every line. inEditStart and inEditOldEnd are
// offsets in the old text. With starts 0, 10, 20, 30 and one unit inserted at 12, wrapping resumes
// at 0 and may find 10 and then 21; 21 - 1 = 20 was an old start, so 21 and 31 are copied.
void TXNObject::Rewrap(int32_t inEditStart, int32_t inEditOldEnd, int32_t inDelta) {
    const std::vector<int32_t> old = std::move(mLineStarts);
    const int32_t len = GetLength();
    // Resume on the line before the edit: its last word may now fit after all.
    size_t i = size_t(std::upper_bound(old.begin(), old.end(), inEditStart) - old.begin());
    i = i >= 2 ? i - 2 : 0;
    mLineStarts.assign(old.begin(), old.begin() + i + 1);
    const int32_t editNewEnd = inEditOldEnd + inDelta;
    int32_t pos = mLineStarts.back();
    while (true) {
        const int32_t next = BreakFrom(pos);
        if (next <= pos || next > len) break;
        if (next == len && (len == 0 || !IsBreak(mText[size_t(len - 1)]))) break;
        if (next > editNewEnd) {
            // A line starting where an old one did (shifted): the rest is as it was.
            const int32_t oldOffset = next - inDelta;
            auto it = std::lower_bound(old.begin(), old.end(), oldOffset);
            if (it != old.end() && *it == oldOffset && oldOffset > inEditOldEnd) {
                for (; it != old.end(); ++it) mLineStarts.push_back(*it + inDelta);
                return;
            }
        }
        mLineStarts.push_back(next);
        pos = next;
        if (next == len) break;
    }
}

int32_t TXNObject::LineOfOffset(int32_t inOffset) const {
    const auto it = std::upper_bound(mLineStarts.begin(), mLineStarts.end(), inOffset);
    return int32_t(it - mLineStarts.begin()) - 1;
}

int32_t TXNObject::LineEnd(int32_t inLine) const {
    return size_t(inLine + 1) < mLineStarts.size() ? mLineStarts[size_t(inLine + 1)] : GetLength();
}

int32_t TXNObject::LineTextEnd(int32_t inLine) const {
    int32_t end = LineEnd(inLine);
    const int32_t start = mLineStarts[size_t(inLine)];
    while (end > start && IsBreak(mText[size_t(end - 1)])) --end;
    return end;
}

// Distance from the start of the line, before the inset and scrolling are applied. An offset
// inside the line's break is measured at the end of its text.
double TXNObject::XOf(int32_t inOffset) {
    const int32_t line = LineOfOffset(inOffset);
    const int32_t start = mLineStarts[size_t(line)];
    const int32_t end = LineTextEnd(line);
    if (inOffset <= start || end == start) return 0;
    LineLayout layout(Shown(), start, end, mStyle);
    return layout.layout.OffsetToPosition(std::min(inOffset, end) - start);
}

int32_t TXNObject::PointToOffset(Point inLocal) {
    // A single line is centred in the frame: a height of 24 and a line height of 15 put it (24 -
    // 15) / 2 = 4 below the top. OffsetToPoint and Draw repeat this sum and must agree with it.
    const int32_t top =
        IsSingleLine() ? mFrame.top + (mFrame.bottom - mFrame.top - mLineHeight) / 2 : mFrame.top + kInset;
    int32_t line = (inLocal.v - top + mScrollV) / std::max(mLineHeight, 1);
    if (inLocal.v - top + mScrollV < 0) line = 0;
    line = std::clamp(line, 0, CountLines() - 1);
    const int32_t start = mLineStarts[size_t(line)];
    const int32_t end = LineTextEnd(line);
    if (end == start) return start;
    LineLayout layout(Shown(), start, end, mStyle);
    return start + layout.layout.PositionToOffset(0, inLocal.h - mFrame.left - kInset + mScrollH);
}

Point TXNObject::OffsetToPoint(int32_t inOffset) {
    inOffset = std::clamp(inOffset, 0, GetLength());
    const int32_t line = LineOfOffset(inOffset);
    const int32_t top =
        IsSingleLine() ? mFrame.top + (mFrame.bottom - mFrame.top - mLineHeight) / 2 : mFrame.top + kInset;
    return Point{top + line * mLineHeight - mScrollV,
                 mFrame.left + kInset + int32_t(std::lround(XOf(inOffset))) - mScrollH};
}

void TXNObject::SetFocus(bool inFocus) {
    if (inFocus == mFocus) return;
    mFocus = inFocus;
    if (IsSingleLine()) ScrollToCaret();
}

void TXNObject::ScrollToCaret() {
    const int32_t line = LineOfOffset(mCaret);
    if (IsSingleLine()) {
        if (!mFocus) {
            mScrollH = 0;
            return;
        }
        const int32_t width = mFrame.right - mFrame.left - 2 * kInset;
        const int32_t x = int32_t(std::lround(XOf(mCaret)));
        // The extra quarter width keeps text visible past the caret. With width 100 and x 130 the
        // scroll becomes 130 - 100 + 1 + 25 = 56, which puts the caret at 74; if the text ends at
        // 130, the clamp below lowers the scroll to 31 and the caret sits at 99.
        if (x - mScrollH > width - 1) mScrollH = x - width + 1 + width / 4;
        if (x - mScrollH < 0) mScrollH = std::max(0, x - width / 4);
        // Never further than the text's end needs: a frame that was narrow for a moment
        // (while the page was laid out) must not leave the text scrolled out of a wide one.
        const int32_t end = int32_t(std::lround(XOf(GetLength())));
        mScrollH = std::clamp(mScrollH, 0, std::max(0, end - width + 1));
        return;
    }
    const int32_t height = mFrame.bottom - mFrame.top - 2 * kInset;
    const int32_t top = line * mLineHeight;
    if (top < mScrollV) mScrollV = top;
    if (top + mLineHeight > mScrollV + height) mScrollV = std::max(0, top + mLineHeight - height);
}

void TXNObject::ScrollBy(int32_t inPixels) {
    const int32_t height = mFrame.bottom - mFrame.top - 2 * kInset;
    const int32_t maxScroll = std::max(0, CountLines() * mLineHeight - height);
    mScrollV = std::clamp(mScrollV + inPixels, 0, maxScroll);
}

// --- Keys ---

int32_t TXNObject::WordStepBack(int32_t inFrom) const {
    // Skips what separates words, then the word itself: in foo bar followed by two spaces, offset
    // 9 goes to 4.
    int32_t p = std::clamp(inFrom, 0, GetLength());
    while (p > 0 && !IsWordChar(mText[size_t(p - 1)])) --p;
    while (p > 0 && IsWordChar(mText[size_t(p - 1)])) --p;
    return p;
}

int32_t TXNObject::WordStepForward(int32_t inFrom) const {
    const int32_t len = GetLength();
    int32_t p = std::clamp(inFrom, 0, len);
    while (p < len && !IsWordChar(mText[size_t(p)])) ++p;
    while (p < len && IsWordChar(mText[size_t(p)])) ++p;
    return p;
}

void TXNObject::MoveTo(int32_t inOffset, bool inExtend) {
    // SetSelection forgets the goal column, so it is put back for a run of up and down moves.
    // Callers that move sideways set mGoalX to -1 first.
    const double goal = mGoalX;
    if (inExtend)
        SetSelection(mAnchor, inOffset);
    else
        SetSelection(inOffset, inOffset);
    mGoalX = goal;
}

void TXNObject::Type(std::u16string_view inText) {
    DropInputArea();
    if (IsReadOnly()) return;
    const std::u16string text = Sanitize(inText);
    if (text.empty()) return;
    Replace(mSelStart, mSelEnd, text, true, true);
}

// Returns true when the key was used up, even if it changed nothing; false leaves it to the
// caller. A pending composition is removed first, so len, line and the offsets refer to the text
// without it.
bool TXNObject::KeyDown(const EventRecord& inKeyEvent) {
    DropInputArea();
    const int key = int(inKeyEvent.message & charCodeMask);
    const bool shift = (inKeyEvent.modifiers & shiftKey) != 0;
    const bool option = (inKeyEvent.modifiers & optionKey) != 0;
    const bool command = (inKeyEvent.modifiers & cmdKey) != 0;
    const int32_t len = GetLength();
    const int32_t line = LineOfOffset(mCaret);
    switch (key) {
        case 0x1C:    // left
        case 0x1D: {  // right
            const bool left = key == 0x1C;
            int32_t to;
            if (command)
                to = left ? mLineStarts[size_t(line)] : LineTextEnd(line);
            else if (option)
                to = left ? WordStepBack(mCaret) : WordStepForward(mCaret);
            else if (!shift && HasSelection())
                to = left ? mSelStart : mSelEnd;
            else
                to = std::clamp(mCaret + (left ? -1 : 1), 0, len);
            // With a pair at 4 and 5, moving right from 4 gives 5 and then 6, and moving left from
            // 6 gives 5 and then 4.
            if (!option && !command && !(!shift && HasSelection())) {
                // Never between the halves of a surrogate pair.
                if (to > 0 && to < len && IsLowSurrogate(mText[size_t(to)])) to += left ? -1 : 1;
            }
            // Cleared before MoveTo, which would otherwise restore the old goal.
            mGoalX = -1;
            MoveTo(to, shift);
            return true;
        }
        case 0x1E:    // up
        case 0x1F: {  // down
            const bool up = key == 0x1E;
            if (command) {
                MoveTo(up ? 0 : len, shift);
                return true;
            }
            // Taken on the first of a run of vertical moves and kept through short lines, so the
            // caret returns to its column on a longer one.
            if (mGoalX < 0) mGoalX = XOf(mCaret);
            const int32_t target = line + (up ? -1 : 1);
            int32_t to;
            if (target < 0)
                to = 0;
            else if (target >= CountLines())
                to = len;
            else {
                const int32_t start = mLineStarts[size_t(target)], end = LineTextEnd(target);
                LineLayout layout(Shown(), start, end, mStyle);
                to = end == start ? start : start + layout.layout.PositionToOffset(0, mGoalX);
            }
            MoveTo(to, shift);
            return true;
        }
        case 0x01:  // Home
        case 0x04:  // End
            mGoalX = -1;
            if (command || IsSingleLine())
                MoveTo(key == 0x01 ? 0 : len, shift);
            else
                MoveTo(key == 0x01 ? mLineStarts[size_t(line)] : LineTextEnd(line), shift);
            return true;
        case 0x0B:    // Page Up
        case 0x0C: {  // Page Down
            if (IsSingleLine()) return false;
            // One line less than fits, but at least one: an inner height of 100 with lines of 15
            // gives 6 - 1 = 5.
            const int32_t page = std::max(1, (mFrame.bottom - mFrame.top - 2 * kInset) / std::max(mLineHeight, 1) - 1);
            const int32_t target = std::clamp(line + (key == 0x0B ? -page : page), 0, CountLines() - 1);
            if (mGoalX < 0) mGoalX = XOf(mCaret);
            const int32_t start = mLineStarts[size_t(target)], end = LineTextEnd(target);
            LineLayout layout(Shown(), start, end, mStyle);
            MoveTo(end == start ? start : start + layout.layout.PositionToOffset(0, mGoalX), shift);
            return true;
        }
        case 0x08:    // Backspace
        case 0x7F: {  // forward delete
            if (IsReadOnly()) return true;
            int32_t from = mSelStart, to = mSelEnd;
            // With a selection both keys delete just that; otherwise the range runs from the
            // caret, by a word with option or else by a character, taking both halves of a pair.
            if (from == to) {
                if (key == 0x08) {
                    if (option)
                        from = WordStepBack(mCaret);
                    else
                        from =
                            std::max(0, mCaret - ((mCaret >= 2 && IsLowSurrogate(mText[size_t(mCaret - 1)])) ? 2 : 1));
                } else {
                    if (option)
                        to = WordStepForward(mCaret);
                    else
                        to = std::min(
                            len, mCaret + ((mCaret + 1 < len && IsLowSurrogate(mText[size_t(mCaret + 1)])) ? 2 : 1));
                }
            }
            if (from != to) Replace(from, to, u"", false, true);
            return true;
        }
        case 0x0D:
        case 0x03:
            if (IsSingleLine() || command) return false;
            if (!IsReadOnly()) Type(u"\r");
            return true;
        default: return false;
    }
}

// --- Clipboard and undo ---

void TXNObject::Copy() const {
    if (mSelStart == mSelEnd || mEcho) return;  // a password never leaves its field
    const std::u16string text = GetData(mSelStart, mSelEnd);
    ClearCurrentScrap();
    const std::string utf8 = UTF16ToUTF8(text);
    PutScrapFlavor(kScrapFlavorTypeText, utf8.data(), Size(utf8.size()));
    PutScrapFlavor(kScrapFlavorTypeUnicode, text.data(), Size(text.size() * 2));
}

void TXNObject::Cut() {
    DropInputArea();
    // The echo test is needed here too: Copy would refuse, and the text would be deleted without a
    // copy.
    if (IsReadOnly() || mSelStart == mSelEnd || mEcho) return;
    Copy();
    Replace(mSelStart, mSelEnd, u"", false, true);
}

void TXNObject::Clear() {
    DropInputArea();
    if (IsReadOnly() || mSelStart == mSelEnd) return;
    Replace(mSelStart, mSelEnd, u"", false, true);
}

bool TXNObject::IsScrapPastable() {
    Size size = 0;
    return (GetScrapFlavorSize(kScrapFlavorTypeUnicode, &size) == noErr && size >= 2) ||
           (GetScrapFlavorSize(kScrapFlavorTypeText, &size) == noErr && size > 0);
}

std::u16string TXNObject::PastableText() const {
    Size size = 0;
    std::u16string text;
    if (GetScrapFlavorSize(kScrapFlavorTypeUnicode, &size) == noErr && size >= 2) {
        text.resize(size_t(size / 2));
        Size got = size;
        GetScrapFlavorData(kScrapFlavorTypeUnicode, &got, text.data());
        text.resize(size_t(got / 2));
    } else if (GetScrapFlavorSize(kScrapFlavorTypeText, &size) == noErr && size > 0) {
        std::string bytes(size_t(size), '\0');
        Size got = size;
        GetScrapFlavorData(kScrapFlavorTypeText, &got, bytes.data());
        bytes.resize(size_t(got));
        text = UTF8ToUTF16(bytes);
    }
    return Sanitize(text);
}

void TXNObject::Paste() {
    DropInputArea();
    if (IsReadOnly()) return;
    const std::u16string text = PastableText();
    if (text.empty()) return;
    Replace(mSelStart, mSelEnd, text, false, true);
}

void TXNObject::Undo() {
    DropInputArea();
    if (mUndo.empty()) return;
    Action a = std::move(mUndo.back());
    mUndo.pop_back();
    // Swaps the inserted text back for the removed, unrecorded, so the two histories are managed
    // here. Replace leaves the caret after the text, hence the saved selection is set afterwards.
    Replace(a.pos, a.pos + int32_t(a.inserted.size()), a.removed, false, false);
    SetSelection(a.selStart, a.selEnd);
    mRedo.push_back(std::move(a));
}

void TXNObject::Redo() {
    DropInputArea();
    if (mRedo.empty()) return;
    Action a = std::move(mRedo.back());
    mRedo.pop_back();
    Replace(a.pos, a.pos + int32_t(a.removed.size()), a.inserted, false, false);
    a.typing = false;  // a redone step is not extended by further typing
    mUndo.push_back(std::move(a));
}

// --- Mouse ---

void TXNObject::Click(Point inLocal, int32_t inClicks, bool inShift) {
    const int32_t offset = PointToOffset(inLocal);
    mClickKind = std::clamp(inClicks, 1, 3);
    mGoalX = -1;
    if (mClickKind == 1) {
        if (inShift)
            SetSelection(mAnchor, offset);
        else
            SetSelection(offset, offset);
    } else if (mClickKind == 2) {
        int32_t start = offset, end = offset;
        while (start > 0 && IsWordChar(mText[size_t(start - 1)])) --start;
        while (end < GetLength() && IsWordChar(mText[size_t(end)])) ++end;
        SetSelection(start, end);
    } else {
        const int32_t line = LineOfOffset(offset);
        SetSelection(mLineStarts[size_t(line)], LineEnd(line));
    }
}

void TXNObject::DragTo(Point inLocal) {
    int32_t offset = PointToOffset(inLocal);
    // After a double click the moving end runs on to the edge of a word, away from the anchor.
    if (mClickKind == 2) {
        if (offset >= mAnchor)
            while (offset < GetLength() && IsWordChar(mText[size_t(offset)])) ++offset;
        else
            while (offset > 0 && IsWordChar(mText[size_t(offset - 1)])) --offset;
    }
    SetSelection(mAnchor, offset);
}

// --- Drawing ---

bool TXNObject::Idle(UInt32 inTicks) {
    // The caret is not drawn in these states, so there is nothing to blink. True means mCaretOn
    // has flipped since the last drawing.
    if (!mFocus || !mActive || HasSelection()) return false;
    if (inTicks - mLastBlink < kCaretBlinkTicks) return false;
    mLastBlink = inTicks;
    mCaretOn = !mCaretOn;
    return true;
}

void TXNObject::Draw() {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRect(&mFrame);
    const std::u16string& text = Shown();
    const int32_t top =
        IsSingleLine() ? mFrame.top + (mFrame.bottom - mFrame.top - mLineHeight) / 2 : mFrame.top + kInset;
    const int32_t first = std::max(0, mScrollV / std::max(mLineHeight, 1));
    const bool showSelection = mActive || !(mOptions & kTXNDontDrawSelectionWhenInactiveMask);
    Rect clip = mFrame;
    for (int32_t line = first; line < CountLines(); ++line) {
        const int32_t y = top + line * mLineHeight - mScrollV;
        if (y >= mFrame.bottom) break;
        const int32_t start = mLineStarts[size_t(line)], end = LineTextEnd(line);
        const double x = mFrame.left + kInset - mScrollH;
        const double baseline = y + mAscent;
        if (end > start) {
            // Keyed by the line's text, so an unchanged line keeps its layout wherever it moves,
            // and equal lines share one. The layout points at the key's characters, not at text,
            // which the next edit may change.
            auto [it, added] = mDrawn.try_emplace(text.substr(size_t(start), size_t(end - start)));
            DrawnLine& drawn = it->second;
            if (added) {
                drawn.layout = std::make_unique<TextLayout>();
                drawn.layout->SetTextPointerLocation(reinterpret_cast<const UniChar*>(it->first.data()), 0,
                                                     int32_t(it->first.size()));
                drawn.layout->SetRunStyle(&mStyle, 0, -1);
            }
            drawn.used = true;
            drawn.layout->DrawText(0, -1, x, baseline, &clip);
            const int32_t s = std::max(mSelStart, start), e = std::min(mSelEnd, end);
            if (showSelection && e > s) drawn.layout->HighlightText(s - start, e - s, x, baseline, &clip);
            // The composition is underlined, as input methods show text not yet committed.
            const int32_t ms = std::max(mMarkStart, start), me = std::min(mMarkStart + mMarkLength, end);
            if (mMarkLength > 0 && me > ms) {
                const double from = drawn.layout->OffsetToPosition(ms - start),
                             to = drawn.layout->OffsetToPosition(me - start);
                const RGBColor black{0, 0, 0};
                RGBForeColor(&black);
                Rect underline{int32_t(baseline) + 2, int32_t(x + from), int32_t(baseline) + 3, int32_t(x + to)};
                Rect shown;
                if (SectRect(&underline, &clip, &shown)) PaintRect(&shown);
            }
        }
        // A selected line end shows as a narrow band after the text.
        if (showSelection && mSelStart <= end && mSelEnd > end && LineEnd(line) > end) {
            // With ab and CR from offset 0, end is 2 and LineEnd 3: selecting 1 to 3 draws the
            // band, 1 to 2 does not. A wrapped line has no break and so no band.
            const double w = end > start ? LineLayout(text, start, end, mStyle).layout.MeasureWidth(0, -1) : 0;
            const RGBColor hilite{0xB5B5, 0xD5D5, 0xFFFF};
            RGBForeColor(&hilite);
            Rect band{y, int32_t(x + w), y + mLineHeight, int32_t(x + w) + 6};
            Rect shown;
            if (SectRect(&band, &clip, &shown)) PaintRect(&shown);
        }
    }
    // Lines no longer on screen are let go.
    for (auto it = mDrawn.begin(); it != mDrawn.end();) {
        if (!it->second.used) {
            it = mDrawn.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
    if (mFocus && mActive && !HasSelection() && mCaretOn) {
        const Point p = OffsetToPoint(mCaret);
        if (p.h >= mFrame.left && p.h < mFrame.right) {
            const RGBColor black{0, 0, 0};
            RGBForeColor(&black);
            PenNormal();
            Rect caret{std::max(p.v, mFrame.top), p.h, std::min(p.v + mLineHeight, mFrame.bottom), p.h + 1};
            if (caret.bottom > caret.top) PaintRect(&caret);
        }
    }
}

// --- Input method ---

void TXNObject::SetInputArea(std::u16string_view inComposition, int32_t inCursor) {
    if (IsReadOnly()) return;
    // A length of 0 means no composition is under way. The deletion is recorded as typing, so text
    // typed next at the same place joins its step and one Undo brings the selected text back.
    if (mMarkLength == 0) {
        // The selection goes as the composition starts; that much is an ordinary edit.
        if (HasSelection()) Replace(mSelStart, mSelEnd, u"", true, true);
        mMarkStart = mSelStart;
    }
    const std::u16string text = Sanitize(inComposition);
    // Replaces the previous composition, if there is one, without recording it. A composition at
    // 10 of length 3 with inCursor 2 puts the caret at 12. An empty one ends the composition.
    Replace(mMarkStart, mMarkStart + mMarkLength, text, false, false);
    mMarkLength = int32_t(text.size());
    const int32_t caret = mMarkStart + std::clamp(inCursor, 0, mMarkLength);
    SetSelection(caret, caret);
}

// Takes the uncommitted text out again, unrecorded, so mText matches the positions in the undo
// history. It has to come before other edits, as Replace does not move mMarkStart.
void TXNObject::DropInputArea() {
    if (mMarkLength == 0) return;
    const int32_t start = mMarkStart, end = mMarkStart + mMarkLength;
    mMarkLength = 0;
    Replace(start, end, u"", false, false);
}

std::u16string TXNObject::GetInputArea() const { return mText.substr(size_t(mMarkStart), size_t(mMarkLength)); }
