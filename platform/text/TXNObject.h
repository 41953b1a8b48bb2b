#pragma once

// The editor of UTF-16 text that edit fields and page text areas are built on: text,
// selection, caret, keys, undo and redo, the clipboard, line wrapping at the view's edge or
// one unwrapped line, an echo character for passwords, drawing into the current port and
// hit testing. Offsets are UTF-16 code units. Line ends in the text are carriage returns or
// line feeds; a single-line object never holds either.
//
// Lines are kept as a list of start offsets and re-broken only around an edit: breaking
// resumes on the line before the edit and stops as soon as a line starts where an old one
// did, so typing into a long text costs the lines that changed, not the text's length.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/TextStyle.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"

// Frame options, as the editor's callers pass them.
enum : UInt32 {
    kTXNWantHScrollBarMask = 0x4,
    kTXNWantVScrollBarMask = 0x8,
    kTXNReadOnlyMask = 0x20,
    kTXNUnicodeOutputMask = 0x200,
    kTXNAlwaysWrapAtViewEdgeMask = 0x800,
    kTXNDontDrawCaretWhenInactiveMask = 0x1000,
    kTXNDontDrawSelectionWhenInactiveMask = 0x2000,
    kTXNSingleLineOnlyMask = 0x4000,
    kTXNDoNotInstallDragProcsMask = 0x8000,
};

inline constexpr int32_t kTXNEndOffset = INT32_MAX;

class TextLayout;

class TXNObject {
public:
    // inFrame in the local coordinates the owner draws in.
    TXNObject(const Rect& inFrame, UInt32 inFrameOptions);
    ~TXNObject();
    TXNObject(const TXNObject&) = delete;
    TXNObject& operator=(const TXNObject&) = delete;

    // --- Text ---
    int32_t GetLength() const { return int32_t(mText.size()); }
    const std::u16string& GetText() const { return mText; }
    // Moves on with every change of the text (callers compare it instead of copies).
    UInt32 GetChangeCount() const { return mChangeCount; }
    std::u16string GetData(int32_t inStart, int32_t inEnd) const;
    // Replaces [start, end) (kTXNEndOffset: the end) as one undoable step, the caret after the
    // new text. A single-line object drops line ends from the new text.
    void SetData(std::u16string_view inText, int32_t inStart, int32_t inEnd);
    // Replaces everything; nothing to undo afterwards.
    void SetText(std::u16string_view inText);

    // --- Selection ---
    void GetSelection(int32_t& outStart, int32_t& outEnd) const;
    bool HasSelection() const { return mSelStart != mSelEnd; }
    // The anchor stays at inStart, the moving end at inEnd.
    void SetSelection(int32_t inStart, int32_t inEnd);
    void SelectAll() { SetSelection(0, GetLength()); }

    // --- Editing ---
    // Typing: replaces the selection (typing nothing changes nothing). Successive typed characters are undone together.
    void Type(std::u16string_view inText);
    // Arrows (with Shift extending, Option by words, Command to the line's ends), Home,
    // End, Page Up, Page Down, Backspace, forward delete, Return in a multi-line object.
    // False for keys it does not edit with (Tab, Escape, Return in one line, Command keys).
    bool KeyDown(const EventRecord& inKeyEvent);

    // --- Input method ---
    // The text being composed, shown underlined in place of the selection with the caret at
    // inCursor inside it; not yet the field's text for undo. An empty composition ends it.
    // The committed text then comes as typing, which replaces the composition; any other
    // change of the text drops the composition first.
    void SetInputArea(std::u16string_view inComposition, int32_t inCursor);
    // Takes the composition out of the text (the selection returns to where it began).
    void DropInputArea();
    bool HasInputArea() const { return mMarkLength > 0; }
    std::u16string GetInputArea() const;
    void Cut();
    void Copy() const;
    void Paste();
    void Clear();
    bool CanUndo() const { return !mUndo.empty(); }
    bool CanRedo() const { return !mRedo.empty(); }
    void Undo();
    void Redo();
    static bool IsScrapPastable();
    // The clipboard's text as this object would paste it (line ends dropped in one line).
    std::u16string PastableText() const;

    // --- Options ---
    bool IsReadOnly() const { return (mOptions & kTXNReadOnlyMask) != 0; }
    void SetReadOnly(bool inReadOnly);
    bool IsSingleLine() const { return (mOptions & kTXNSingleLineOnlyMask) != 0; }
    // Every character shows as inEcho (0: the text itself).
    void SetEchoMode(UniChar inEcho);
    UniChar GetEchoChar() const { return mEcho; }
    void SetStyle(const TextStyle& inStyle);
    const TextStyle& GetStyle() const { return mStyle; }

    // --- Geometry and drawing ---
    void SetFrameBounds(const Rect& inFrame);
    const Rect& GetFrame() const { return mFrame; }
    int32_t GetLineHeight() const { return mLineHeight; }
    int32_t CountLines() const { return int32_t(mLineStarts.size()); }
    int32_t LineStart(int32_t inLine) const { return mLineStarts[size_t(inLine)]; }
    int32_t LineOfOffset(int32_t inOffset) const;
    // Local point → offset, and offset → the caret's top-left point (local).
    int32_t PointToOffset(Point inLocal);
    Point OffsetToPoint(int32_t inOffset);
    int32_t GetScrollTop() const { return mScrollV; }
    int32_t GetScrollLeft() const { return mScrollH; }
    void ScrollBy(int32_t inPixels);
    // Draws the visible lines, the selection and the caret into the current port.
    void Draw();
    // A single line out of focus shows its text from the start; in focus, around the caret.
    void SetFocus(bool inFocus);
    bool HasFocus() const { return mFocus; }
    void SetActive(bool inActive) { mActive = inActive; }
    // Caret blinking: true when the caret changed state (the owner redraws).
    bool Idle(UInt32 inTicks);

    // --- Mouse ---
    // A click at a local point: 1 places the caret (Shift extends), 2 selects a word, 3 or
    // more everything on the line (all of a single line).
    void Click(Point inLocal, int32_t inClicks, bool inShift);
    // The mouse moved with the button down after Click.
    void DragTo(Point inLocal);

    // Word steps, on letters and digits.
    int32_t WordStepBack(int32_t inFrom) const;
    int32_t WordStepForward(int32_t inFrom) const;

private:
    struct Action {
        int32_t pos;
        std::u16string removed;
        std::u16string inserted;
        int32_t selStart, selEnd;  // before
        bool typing;
    };

    void Replace(int32_t inStart, int32_t inEnd, std::u16string_view inText, bool inTyping, bool inRecord);
    void Rewrap(int32_t inEditStart, int32_t inEditOldEnd, int32_t inDelta);
    void RewrapAll();
    int32_t BreakFrom(int32_t inStart);
    int32_t LineEnd(int32_t inLine) const;      // offset after the line, its break included
    int32_t LineTextEnd(int32_t inLine) const;  // without the break
    double XOf(int32_t inOffset);
    void ScrollToCaret();
    void MoveTo(int32_t inOffset, bool inExtend);
    const std::u16string& Shown() const { return mEcho ? mEchoText : mText; }
    std::u16string Sanitize(std::u16string_view inText) const;

    std::u16string mText;
    UInt32 mChangeCount = 0;
    int32_t mMarkStart = 0, mMarkLength = 0;  // the composition inside mText
    std::u16string mEchoText;                 // one echo character per code unit, when echoing
    std::vector<int32_t> mLineStarts{0};
    Rect mFrame;
    UInt32 mOptions;
    TextStyle mStyle;
    int32_t mLineHeight = 14;
    int32_t mAscent = 12;
    int32_t mAnchor = 0, mSelStart = 0, mSelEnd = 0, mCaret = 0;
    double mGoalX = -1;  // the column up and down keep
    int32_t mScrollV = 0, mScrollH = 0;
    UniChar mEcho = 0;
    bool mFocus = false;
    bool mActive = true;
    bool mCaretOn = true;
    UInt32 mLastBlink = 0;
    int32_t mClickKind = 1;  // 1 characters, 2 words, 3 lines: what DragTo extends by
    std::vector<Action> mUndo;
    std::vector<Action> mRedo;
    // The shaped lines of the last drawing, by their text: a key changes one line, so the
    // next drawing shapes that line only. Each layout points into its key.
    struct DrawnLine {
        std::unique_ptr<TextLayout> layout;
        bool used = false;
    };
    std::unordered_map<std::u16string, DrawnLine> mDrawn;
};
