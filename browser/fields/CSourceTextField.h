#pragma once

// The text of the source window: a read-only copy of a page's source, broken into display
// lines once (at line ends and at most every 300 characters), coloured in the background a
// slice at a time by a small markup tokenizer (tags, comments, declarations and text, each in
// its colour setting), drawn only where it shows, selectable with the mouse, copyable (as
// 'TEXT' and 'utxt'), and able to select the token at a line and column (where an error
// report points).
//
// Line ends: every line feed becomes a carriage return, and a carriage return followed by a
// line feed becomes a space and a carriage return, so offsets into the text stay those of
// the source.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LCommander.h"
#include "platform/framework/LPeriodical.h"
#include "platform/text/TextStyle.h"
#include "platform/views/LView.h"

class TextLayout;

class CSourceTextField : public LView, public LCommander, public LPeriodical {
public:
    static constexpr PaneIDT kPaneID = 2;
    // Token kinds, in the order of the styles.
    enum ETokenKind : UInt8 { kText = 0, kComment = 1, kTag = 2, kDeclaration = 3 };

    CSourceTextField(const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    ~CSourceTextField() override;

    // Shows the text (copied) and selects the token at the line and column (line 0 with
    // column 0: no selection). The same text at the same address is not parsed again.
    void SetContent(const UniChar* inText, SInt32 inLength, SInt32 inLine, SInt32 inColumn);
    // Drops the text, the lines and the colouring.
    void Remove();
    void SetCursor(SInt32 inLine, SInt32 inColumn);
    void ScrollToSelection();
    void CopySelection();
    // Finds the text from the start (or after the last hit with inAgain), selects it and
    // scrolls to it; beeps when it is not there.
    bool Search(const std::u16string& inWhat, bool inAgain);

    // What the view holds.
    const std::u16string& GetText() const { return mText; }
    SInt32 GetSelectionStart() const { return mSelectionStart; }
    SInt32 GetSelectionEnd() const { return mSelectionEnd; }
    void SetSelection(SInt32 inStart, SInt32 inEnd);
    SInt32 CountDisplayLines() const { return SInt32(mDisplayLines.size()); }
    // Where display line i (from 0) ends.
    SInt32 GetDisplayLineEnd(SInt32 inLine) const { return mDisplayLines[size_t(inLine)]; }
    SInt32 GetLineHeight() const { return mLineHeight; }
    // The token kind the colouring gave the character (text until it came there).
    ETokenKind GetTokenKind(SInt32 inOffset) const;
    bool IsColoured() const { return mColourPosition >= SInt32(mText.size()); }
    const TextStyle& GetStyle(ETokenKind inKind) const { return mStyles[StyleIndex(inKind)]; }

    // Called when the view scrolled (the window's scroll bars follow).
    void SetScrolledHook(std::function<void()> inHook) { mScrolled = std::move(inHook); }

    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void SpendTime(const EventRecord& inMacEvent) override;
    void ScrollImageTo(SInt32 inLeftLocation, SInt32 inTopLocation, ERedraw inRefresh) override;
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

private:
    // The styles are kept in this order: tag, comment, text, declaration.
    static size_t StyleIndex(ETokenKind inKind);
    void Parse();
    void Colour(SInt32 inStart, SInt32 inEnd, ETokenKind inKind);
    SInt32 LineStart(SInt32 inDisplayLine) const {
        return inDisplayLine == 0 ? 0 : mDisplayLines[size_t(inDisplayLine - 1)];
    }
    SInt32 DisplayLineOf(SInt32 inOffset) const;
    double LineWidthTo(SInt32 inDisplayLine, SInt32 inOffset);
    // The character of the display line under x (image coordinates).
    SInt32 OffsetAt(SInt32 inDisplayLine, SInt32 inX, bool inAfter);
    void TrackSelection(const SMouseDownEvent& inMouseDown);
    // Whether a point (image coordinates) lies on the selected text of its line.
    bool HitSelection(Point inLocal);
    // Drags the selection to another pane or program (a press on it starts one).
    void DragSelection(const SMouseDownEvent& inMouseDown);

    std::u16string mText;
    const UniChar* mSource = nullptr;  // the caller's text last shown, only to know it again
    SInt32 mSourceLength = 0;
    SInt32 mColourPosition = 0;
    SInt32 mSearchPosition = 0;
    SInt32 mSelectionStart = 0;
    SInt32 mSelectionEnd = 0;
    std::vector<SInt32> mLineEnds;      // offsets of the carriage returns
    std::vector<SInt32> mDisplayLines;  // where each display line ends
    std::vector<UInt8> mKinds;          // the token kind of each character
    SInt32 mLineHeight = 12;
    SInt32 mAscent = 9;
    ETokenKind mTokenKind = kText;
    std::unique_ptr<TextLayout> mLayout;
    TextStyle mStyles[4];
    std::function<void()> mScrolled;
};
