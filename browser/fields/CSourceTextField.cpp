/*
 * Shows a page's source as read-only, coloured text that can be selected, searched, copied and
 * dragged. SetContent copies the text; Parse evens out its line ends, cuts it into display lines
 * and starts the idle-time colouring that SpendTime carries on slice by slice. Drawing, hit
 * testing and selecting all work from offsets into mText, which DisplayLineOf, LineWidthTo and
 * OffsetAt turn into lines and pixels and back. The layout works on mText's own storage, so that
 * text may change only through Remove followed by a new Parse.
 */
#include "browser/fields/CSourceTextField.h"

#include <algorithm>
#include <cmath>

#include "browser/controls/CDragAndDrop.h"
#include "browser/controls/ScrapTools.h"
#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextLayout.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LWindow.h"
#include "platform/views/ScrollbarControl.h"

namespace {

// A display line holds at most this many characters; the layout breaks lines no wider than
// this many pixels.
constexpr SInt32 kLineCharacters = 300;
constexpr double kLineWidth = 4000;
// The first colouring slice, then every later one.
constexpr SInt32 kFirstSlice = 2048;
constexpr SInt32 kSlice = 512;
constexpr SInt32 kAutoScrollStep = 16;

bool IsLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Hyphen and underscore count, so a name such as "font-size" is one word; letters outside ASCII
// don't.
bool IsWordCharacter(char16_t c) { return IsLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_'; }

}  // namespace

CSourceTextField::CSourceTextField(const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : LView(kPaneID, inFrame, inSuperView), LCommander(inSuper), mLayout(std::make_unique<TextLayout>()) {
    TextFontID font = kTextInvalidFontID;
    // An unset, empty or unknown font name leaves the invalid font id in the styles.
    if (Preferences::sSourceFont && *Preferences::sSourceFont &&
        FindFontFromName(Preferences::sSourceFont, &font) != noErr)
        font = kTextInvalidFontID;
    // The order must match StyleIndex: tag, comment, text, declaration.
    const RGBColor colours[4] = {Preferences::sSourceHTMLCol, Preferences::sSourceCommentCol,
                                 Preferences::sSourceTextCol, Preferences::sSourceSGMLCol};
    for (size_t i = 0; i < 4; ++i) {
        mStyles[i].font = font;
        mStyles[i].size = Preferences::sSourceFontSize > 0 ? Preferences::sSourceFontSize : 12;
        mStyles[i].color = colours[i];
    }
    double ascent = 0, descent = 0;
    mStyles[StyleIndex(kText)].GetExtents(&ascent, &descent);
    // One height serves every line, because the four styles differ only in colour. It is at least
    // 1, as offsets and mouse positions are divided by it.
    mLineHeight = std::max<SInt32>(1, SInt32(std::ceil(ascent + descent)));
    SetScrollUnit(SPoint32{16, mLineHeight});
    SwitchTarget(this);
}

// Stops the idle calls and detaches the layout while mText still exists.
CSourceTextField::~CSourceTextField() { Remove(); }

size_t CSourceTextField::StyleIndex(ETokenKind inKind) {
    switch (inKind) {
        case kTag: return 0;
        case kComment: return 1;
        case kText: return 2;
        case kDeclaration: return 3;
    }
    return 2;
}

void CSourceTextField::SetContent(const UniChar* inText, SInt32 inLength, SInt32 inLine, SInt32 inColumn) {
    ScrollImageTo(0, 0, ERedraw::No);
    // The content is told apart by address and length, not by its characters. For the same source
    // the parsed lines and colours stay and only the cursor moves.
    if (inText != mSource || inLength != mSourceLength) {
        Remove();
        if (inText && inLength > 0) {
            mSource = inText;
            mSourceLength = inLength;
            mText.assign(inText, inText + inLength);
            Parse();
        }
    }
    // Must follow Parse: it needs the line ends to find the line and the display lines to scroll
    // to it.
    SetCursor(inLine, inColumn);
    Refresh();
}

void CSourceTextField::Remove() {
    StopRepeating();
    // The layout is told before mText is cleared, since it points into that storage.
    mLayout->TextDeleted();
    mText.clear();
    mLineEnds.clear();
    mDisplayLines.clear();
    mKinds.clear();
    mSource = nullptr;
    mSourceLength = 0;
    mColourPosition = mSearchPosition = mSelectionStart = mSelectionEnd = 0;
    mTokenKind = kText;
}

// Replaces line ends in place and keeps the length, so offsets in mText are the same as in the
// source. "a\r\nb" becomes "a", blank, "\r", "b", with 2 recorded as the line end; a lone "\n"
// becomes "\r".
void CSourceTextField::Parse() {
    const SInt32 length = SInt32(mText.size());
    for (SInt32 i = 0; i < length; ++i) {
        if (mText[size_t(i)] == u'\r' && i + 1 < length && mText[size_t(i) + 1] == u'\n') {
            mText[size_t(i)] = u' ';
            mText[size_t(++i)] = u'\r';
        } else if (mText[size_t(i)] == u'\n') {
            mText[size_t(i)] = u'\r';
        }
        if (mText[size_t(i)] == u'\r') mLineEnds.push_back(i);
    }
    mKinds.assign(size_t(length), kText);
    // From here on the layout reads mText directly, so the string must not be resized or
    // reassigned before Remove.
    mLayout->SetTextPointerLocation(reinterpret_cast<const UniChar*>(mText.data()), 0, length);
    mLayout->SetRunStyle(&mStyles[StyleIndex(kText)], 0, -1);

    // Display lines: at the layout's breaks (a carriage return must break), at most 300
    // characters each. Every line end is a soft break, so the layout measures and draws from
    // each display line's start.
    double widest = 100;
    for (SInt32 start = 0; start < length;) {
        SInt32 end = start;
        // A failed break, or one that doesn't advance, still takes one character, so the loop ends
        // on any text.
        if (mLayout->BreakLine(start, kLineWidth, false, &end) != noErr || end <= start) end = start + 1;
        end = std::min({end, start + kLineCharacters, length});
        // Each entry is the offset just past its line, in rising order, and the last equals the
        // length. An unbroken run of 700 characters gives 300, 600 and 700, unless the pixel width
        // breaks it earlier.
        mDisplayLines.push_back(end);
        if (end < length) mLayout->SetSoftLineBreak(end);
        widest = std::max(widest, mLayout->MeasureWidth(start, end - start));
        start = end;
    }
    // The extra line leaves some blank space below the last one.
    ResizeImageTo(SInt32(std::ceil(widest)), (CountDisplayLines() + 1) * mLineHeight, ERedraw::No);
    if (Preferences::sSourceUseColors) {
        mColourPosition = 0;
        StartRepeating();
    } else {
        // Without colours the position is put at the end, which marks the colouring as done.
        mColourPosition = length;
    }
    Refresh();
}

// Sets the layout's style and mKinds together, so that GetTokenKind reports the kind that is
// drawn. inEnd is exclusive, and an empty range is ignored.
void CSourceTextField::Colour(SInt32 inStart, SInt32 inEnd, ETokenKind inKind) {
    if (inEnd <= inStart) return;
    mLayout->SetRunStyle(&mStyles[StyleIndex(inKind)], inStart, inEnd - inStart);
    std::fill(mKinds.begin() + inStart, mKinds.begin() + inEnd, UInt8(inKind));
}

CSourceTextField::ETokenKind CSourceTextField::GetTokenKind(SInt32 inOffset) const {
    return inOffset >= 0 && size_t(inOffset) < mKinds.size() ? ETokenKind(mKinds[size_t(inOffset)]) : kText;
}

// Colours one slice for each idle call, starting at mColourPosition. The slice limits where a
// token may begin, not where it ends: one that starts at 2040 and ends at 3000 is coloured whole,
// and the next call starts at 3000. No call therefore begins inside a token.
void CSourceTextField::SpendTime(const EventRecord&) {
    const SInt32 length = SInt32(mText.size());
    if (mColourPosition >= length) {
        StopRepeating();
        return;
    }
    SInt32 slice = kSlice;
    if (mColourPosition == 0) {
        mTokenKind = kText;
        slice = kFirstSlice;
    }
    const std::u16string& text = mText;
    const SInt32 sliceEnd = mColourPosition + slice;
    SInt32 i = mColourPosition;
    while (i < length && i < sliceEnd) {
        if (text[size_t(i)] != u'<' || i + 1 >= length) {
            ++i;
            continue;
        }
        const char16_t next = text[size_t(i) + 1];
        SInt32 scan = 0;
        // Must be tested before the plain "!" below, or comments would be taken for declarations.
        if (text.compare(size_t(i) + 1, 3, u"!--") == 0) {
            mTokenKind = kComment;
            scan = i + 4;
        } else if (IsLetter(next) || next == u'/') {
            mTokenKind = kTag;
            scan = i + 2;
        } else if (next == u'!' || next == u'?') {
            mTokenKind = kDeclaration;
            scan = i + 2;
        } else {
            // A "<" followed by anything else, as in "a < b", stays text.
            ++i;
            continue;
        }
        // The token's end, wherever it lies: the next ">" (a comment's must follow "--",
        // blanks between them aside), else the text's end.
        SInt32 end = length;
        for (SInt32 j = scan; j < length; ++j) {
            if (text[size_t(j)] != u'>') continue;
            if (mTokenKind != kComment) {
                end = j + 1;
                break;
            }
            // Steps back over blanks from the ">" and then wants two hyphens. In "<!--a-- >" the
            // ">" is at 8 and the hyphens at 5 and 6, so the end is 9. The opening hyphens count
            // as well: "<!-->" is a whole comment.
            SInt32 k = j - 1;
            while (k >= scan && text[size_t(k)] <= u' ') --k;
            if (k - 1 >= i + 2 && text[size_t(k)] == u'-' && text[size_t(k) - 1] == u'-') {
                end = j + 1;
                break;
            }
        }
        Colour(i, end, mTokenKind);
        mTokenKind = kText;
        i = end;
    }
    mColourPosition = std::min(i, length);
    if (mColourPosition >= length) {
        StopRepeating();
        // The redraw is asked for once, after the last slice, not after each one.
        Refresh();
    }
}

// Finds the first line whose end lies beyond the offset, so an offset equal to a line's end
// belongs to the next line. With ends 300, 600 and 700, 299 gives 0 and 300 gives 1; 700, the
// text's end, gives -1.
SInt32 CSourceTextField::DisplayLineOf(SInt32 inOffset) const {
    const auto found = std::upper_bound(mDisplayLines.begin(), mDisplayLines.end(), inOffset);
    return found == mDisplayLines.end() ? -1 : SInt32(found - mDisplayLines.begin());
}

// The offset is held to the line: one before it gives 0, one after it the full width.
double CSourceTextField::LineWidthTo(SInt32 inDisplayLine, SInt32 inOffset) {
    const SInt32 start = LineStart(inDisplayLine);
    const SInt32 end = std::clamp(inOffset, start, GetDisplayLineEnd(inDisplayLine));
    return end > start ? mLayout->MeasureWidth(start, end - start) : 0;
}

// Finds the first character whose right edge lies beyond inX. With characters 10 pixels wide, 25
// falls in the third: the result is the line's start plus 2, or plus 3 with inAfter. Right of the
// text it is the line's end.
SInt32 CSourceTextField::OffsetAt(SInt32 inDisplayLine, SInt32 inX, bool inAfter) {
    const SInt32 start = LineStart(inDisplayLine), end = GetDisplayLineEnd(inDisplayLine);
    for (SInt32 k = start; k < end; ++k)
        if (mLayout->MeasureWidth(start, k + 1 - start) > inX) return inAfter ? k + 1 : k;
    return end;
}

void CSourceTextField::SetSelection(SInt32 inStart, SInt32 inEnd) {
    const SInt32 length = SInt32(mText.size());
    // The start is held to the last character, and the end can lie one past it. An empty text has
    // length - 1 below zero, hence the max.
    mSelectionStart = std::clamp(inStart, 0, std::max(0, length - 1));
    mSelectionEnd = std::clamp(inEnd, mSelectionStart, length);
    if (length == 0) mSelectionStart = mSelectionEnd = 0;
    Refresh();
}

void CSourceTextField::SetCursor(SInt32 inLine, SInt32 inColumn) {
    mSelectionStart = mSelectionEnd = 0;
    const SInt32 length = SInt32(mText.size());
    if (length == 0 || (inLine == 0 && inColumn == 0)) {
        ScrollToSelection();
        return;
    }
    SInt32 p = 0;
    if (inLine > 1 && !mLineEnds.empty()) p = mLineEnds[std::min(size_t(inLine - 2), mLineEnds.size() - 1)] + 1;
    p += std::max<SInt32>(0, inColumn);
    const std::u16string& t = mText;
    SInt32 s = std::clamp(p - 2, 0, length - 1), e = std::clamp(p - 1, 0, length - 1);
    const char16_t c0 = t[size_t(s)], c1 = t[size_t(e)];
    // Just after the next or the previous one of the characters.
    auto after = [&](SInt32 from, std::u16string_view which) {
        for (SInt32 k = from; k < length; ++k)
            if (which.find(t[size_t(k)]) != std::u16string_view::npos) return k + 1;
        return length;
    };
    auto afterPrevious = [&](SInt32 from, std::u16string_view which) {
        for (SInt32 k = from; k >= 1; --k)
            if (which.find(t[size_t(k)]) != std::u16string_view::npos) return k + 1;
        return SInt32(1);
    };
    // The tests run from tags to quotes to blanks to style rules, and the first match wins.
    // Searching forward takes in the closing character: in "<b>x", column 2 selects "<b>".
    if (c0 == u'<' && c1 != u'>') {
        e = after(e, u">");
    } else if (c1 == u'>' && c0 != u'<') {
        s = afterPrevious(s, u"<");
    } else if (c0 == u'"' && c1 != u'"') {
        e = after(e, u"\"");
    } else if (c1 == u'"' && c0 != u'"') {
        s = afterPrevious(s, u"\"");
    } else if (c0 == u'\'' && c1 != u'\'') {
        e = after(e, u"'");
    } else if (c1 == u'\'') {
        s = afterPrevious(s, u"'");
    } else if (c0 != u' ' && c1 == u' ') {
        s = afterPrevious(s, u" ");
    } else if (c0 != u' ' && (c1 == u';' || c1 == u'}') && c0 != u':' && c0 != u'{') {
        // The end of a value in a style rule: in "color: red;", the semicolon's column selects
        // "red", back to the blank before it.
        s = afterPrevious(s, u" :{");
    } else {
        // A word: out to the first other character on the left (kept) and over the word on
        // the right; a tag's name takes the whole tag.
        while (s > 0 && IsWordCharacter(t[size_t(s)])) --s;
        while (e < length && IsWordCharacter(t[size_t(e)])) ++e;
        if (t[size_t(s)] == u'<' && (e >= length || t[size_t(e)] != u'>')) e = after(e, u">");
    }
    // Keeps the start on a character and the end no earlier than the start, whichever branch set
    // them.
    mSelectionStart = std::min(s, length - 1);
    mSelectionEnd = std::clamp(e, mSelectionStart, length);
    ScrollToSelection();
}

void CSourceTextField::ScrollToSelection() {
    if (mText.empty()) {
        Refresh();
        return;
    }
    const SInt32 line = DisplayLineOf(mSelectionStart);
    if (line < 0) {
        Refresh();
        return;
    }
    // x is the new left edge of the view, 32 pixels before the selection.
    SInt32 x = SInt32(std::min(LineWidthTo(line, mSelectionStart), LineWidthTo(line, mSelectionEnd))) - 32;
    SDimension32 frame;
    GetFrameSize(frame);
    SPoint32 scroll;
    GetScrollPosition(scroll);
    // Out of view on the right, the selection lands near the middle. With its start at 1032, a
    // frame 400 wide and no scrolling, x is 1000, then 800, and the start shows 232 pixels in. Out
    // of view on the left, a quarter of the frame is used instead.
    if (x > scroll.h + frame.width)
        x -= frame.width / 2;
    else if (x < scroll.h)
        x -= frame.width / 4;
    SDimension32 image;
    GetImageSize(image);
    const SInt32 left = std::clamp(x, 0, std::max(0, image.width - frame.width));
    const SInt32 top = std::clamp((line - 2) * mLineHeight, 0, std::max(0, image.height - frame.height));
    ScrollImageTo(left, top, ERedraw::No);
    Refresh();
}

void CSourceTextField::ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) {
    LView::ScrollImageTo(inLeftLocation, inTopLocation, inRefresh);
    // Called after the base has scrolled, so that the listener reads the new position.
    if (mScrolled) mScrolled();
}

void CSourceTextField::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    LView::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    // A new frame size changes how far the text can scroll, so the listener is told here too.
    if (mScrolled) mScrolled();
}

bool CSourceTextField::WheelMoved(Point, SInt32 inDeltaH, SInt32 inDeltaV) {
    SPoint32 scroll;
    GetScrollPosition(scroll);
    SDimension32 image, frame;
    GetImageSize(image);
    GetFrameSize(frame);
    const SInt32 h = std::clamp(scroll.h + inDeltaH, 0, std::max(0, image.width - frame.width));
    const SInt32 v = std::clamp(scroll.v + inDeltaV, 0, std::max(0, image.height - frame.height));
    // At the edge nothing is redrawn, yet the wheel still counts as handled.
    if (h != scroll.h || v != scroll.v) ScrollImageTo(h, v, ERedraw::Yes);
    return true;
}

void CSourceTextField::CopySelection() {
    // With nothing selected the clipboard is left as it was.
    if (mSelectionEnd <= mSelectionStart) return;
    const std::u16string_view selected(mText.data() + mSelectionStart, size_t(mSelectionEnd - mSelectionStart));
    (void)ScrapTools::PutText(UTF16ToUTF8(selected));
    (void)ScrapTools::PutText(reinterpret_cast<const UniChar*>(selected.data()), SInt32(selected.size()), true);
}

bool CSourceTextField::Search(const std::u16string& inWhat, bool inAgain) {
    if (!inAgain) mSearchPosition = 0;
    const size_t found = inWhat.empty() ? std::u16string::npos : mText.find(inWhat, size_t(mSearchPosition));
    if (found == std::u16string::npos) {
        SysBeep(1);
        return false;
    }
    // The next search starts one character after this match, not behind it, so overlapping matches
    // are found: "aa" in "aaaa" is found at 0, 1 and 2. Then it beeps, without starting over from
    // the top.
    mSearchPosition = SInt32(found) + 1;
    SetSelection(SInt32(found), SInt32(found + inWhat.size()));
    ScrollToSelection();
    return true;
}

bool CSourceTextField::ObeyCommand(CommandT inCommand, void* ioParam) {
    switch (inCommand) {
        case cmd_Copy: CopySelection(); return true;
        // Clear drops the selection; the text itself can't be edited.
        case cmd_Clear:
            mSelectionStart = mSelectionEnd = 0;
            Refresh();
            return true;
        case cmd_SelectAll:
            mSelectionStart = 0;
            mSelectionEnd = SInt32(mText.size());
            Refresh();
            return true;
        default: return LCommander::ObeyCommand(inCommand, ioParam);
    }
}

void CSourceTextField::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                         Str255 outName) {
    switch (inCommand) {
        case cmd_Copy:
        case cmd_Clear: outEnabled = mSelectionEnd > mSelectionStart; break;
        case cmd_SelectAll: outEnabled = true; break;
        default: LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }
}

void CSourceTextField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    RGBForeColor(&Preferences::sSourceBGCol);
    PaintRect(&frame);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    if (mText.empty()) return;
    // Local coordinates are image coordinates: only the lines in view, and one either side.
    const SInt32 first = std::max<SInt32>(0, frame.top / mLineHeight - 1);
    const SInt32 last = std::min(CountDisplayLines(), frame.bottom / mLineHeight + 1);
    for (SInt32 i = first; i < last; ++i) {
        const SInt32 start = LineStart(i);
        SInt32 end = GetDisplayLineEnd(i);
        // The carriage return isn't drawn, but the highlight below still runs to the line's full
        // end.
        if (end > start && mText[size_t(end) - 1] == u'\r') --end;
        const double baseline = double(i * mLineHeight + (3 * mLineHeight) / 4);
        if (end > start) mLayout->DrawText(start, end - start, 0, baseline, &frame);
        const SInt32 s = std::max(mSelectionStart, start), e = std::min(mSelectionEnd, GetDisplayLineEnd(i));
        if (s < e) mLayout->HighlightText(s, e - s, 0, baseline, &frame);
    }
}

void CSourceTextField::ClickSelf(const SMouseDownEvent& inMouseDown) {
    SwitchTarget(this);
    // A press on selected text goes straight to the drag and leaves the selection as it is;
    // anywhere else the old selection goes before a new one is tracked.
    if (HitSelection(inMouseDown.whereLocal)) {
        DragSelection(inMouseDown);
        return;
    }
    if (mSelectionEnd > mSelectionStart) {
        mSelectionStart = mSelectionEnd = 0;
        Refresh();
    }
    TrackSelection(inMouseDown);
}

bool CSourceTextField::HitSelection(Point inLocal) {
    if (mSelectionEnd <= mSelectionStart || mText.empty() || inLocal.v < 0) return false;
    const SInt32 line = inLocal.v / mLineHeight;
    if (line >= CountDisplayLines()) return false;
    const SInt32 start = LineStart(line);
    const SInt32 from = std::max(mSelectionStart, start), to = std::min(mSelectionEnd, GetDisplayLineEnd(line));
    if (from >= to || inLocal.h > LineWidthTo(line, to)) return false;
    // When the selection covers the line from its start, there is no left edge to test.
    return from == start || inLocal.h >= LineWidthTo(line, from);
}

void CSourceTextField::DragSelection(const SMouseDownEvent& inMouseDown) {
    if (mSelectionEnd <= mSelectionStart) return;
    const std::u16string text = mText.substr(size_t(mSelectionStart), size_t(mSelectionEnd - mSelectionStart));
    const std::string plain = UTF16ToUTF8(text);
    // The outline: the lines the selection touches, as wide as their selected text.
    const SInt32 firstLine = DisplayLineOf(mSelectionStart), lastLine = DisplayLineOf(mSelectionEnd - 1);
    if (firstLine < 0 || lastLine < firstLine) return;
    Rect frame;
    CalcLocalFrameRect(frame);
    double left = 0, right = 0;
    for (SInt32 line = firstLine; line <= lastLine; ++line) {
        const double from = line == firstLine ? LineWidthTo(line, mSelectionStart) : 0;
        const double to = LineWidthTo(line, std::min(mSelectionEnd, GetDisplayLineEnd(line)));
        left = line == firstLine ? from : std::min(left, from);
        right = std::max(right, to);
    }
    const Rect outline{firstLine * mLineHeight, SInt32(left), (lastLine + 1) * mLineHeight,
                       std::min(SInt32(std::ceil(right)), frame.right)};
    CDragTask drag(inMouseDown.macEvent);
    drag.AddItem(*this, outline, 1, kFlavorTypeUnicode, text.data(), Size(text.size() * sizeof(char16_t)));
    // The same item 1 also carries the text as UTF-8, for receivers that don't take UTF-16.
    drag.AddFlavor(1, kFlavorTypeText, plain.data(), Size(plain.size()));
    (void)drag.DoDrag();
}

// Runs its own loop until the button is released, selecting from the pressed character to the one
// under the mouse.
void CSourceTextField::TrackSelection(const SMouseDownEvent& inMouseDown) {
    if (mText.empty()) return;
    // The clamp needs at least one line, which the return for an empty text ensures. Above or
    // below the text, the first or last line is used.
    auto lineAt = [&](SInt32 v) { return std::clamp(v / mLineHeight, 0, CountDisplayLines() - 1); };
    const Point anchor = inMouseDown.whereLocal;
    const SInt32 anchorLine = lineAt(anchor.v);
    SInt32 lastLine = -1, lastH = -1;
    Point mouse = anchor;
    bool down = true;
    for (int pass = 0; down; ++pass) {
        const SInt32 mouseLine = lineAt(mouse.v);
        // Finding offsets measures text character by character, so it is done only when the mouse
        // is on another line or at another horizontal place.
        if (mouseLine != lastLine || mouse.h != lastH) {
            lastLine = mouseLine;
            lastH = mouse.h;
            Point a = anchor, b = mouse;
            SInt32 lineA = anchorLine, lineB = mouseLine;
            // Puts the earlier point first, so that dragging up or left works. The start is taken
            // before its character and the end after its own, so both end characters are included.
            if (lineB < lineA || (lineB == lineA && b.h < a.h)) {
                std::swap(a, b);
                std::swap(lineA, lineB);
            }
            SetSelection(OffsetAt(lineA, a.h, false), OffsetAt(lineB, b.h, true));
            // Draws the new selection now, since the loop keeps the normal event handling from
            // doing so.
            if (LWindow* window = GetWindow()) window->UpdatePort();
        }
        down = ScrollTracking::StillDown(*this, 2, mouse);
        if (!down) break;
        // Past the top or the bottom the text scrolls under the mouse.
        Rect frame;
        if (CalcLocalFrameRect(frame)) {
            SPoint32 scroll;
            GetScrollPosition(scroll);
            SDimension32 image, size;
            GetImageSize(image);
            GetFrameSize(size);
            // Moves 16 pixels on each pass while the mouse is outside the frame, held to the
            // image's limits; the selection follows at the start of the next pass.
            if (mouse.v < frame.top)
                ScrollImageTo(scroll.h, std::max(0, scroll.v - kAutoScrollStep), ERedraw::Yes);
            else if (mouse.v > frame.bottom)
                ScrollImageTo(scroll.h,
                              std::clamp(scroll.v + kAutoScrollStep, 0, std::max(0, image.height - size.height)),
                              ERedraw::Yes);
        }
    }
}
