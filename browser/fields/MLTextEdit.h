#pragma once

// The editor behind the text inputs and text areas of web pages: UTF-16 text through the
// program's text engine (platform/text/TXNObject.h), with the control's maximum length,
// read-only, password and single-line states, clipped to the visible part of its page,
// completion of form values, and the page's key and select events. Offsets are UTF-16
// code units.
//
// The form control that owns an editor reaches it through MLTextEditOwner: the editor tells
// it when its content changed, asks it to redraw, runs the page's key handlers through it
// and learns from it which part of the page is visible.

#include <memory>
#include <string>

#include "browser/controls/CDragAndDrop.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Events.h"

class LWindow;
class TXNObject;
class UnicodeList;

// What the editor asks of the form control it edits for.
class MLTextEditOwner {
public:
    virtual ~MLTextEditOwner();
    // The user changed the text.
    virtual void ContentChanged(bool inChanged) = 0;
    virtual void Refresh(bool inNow) = 0;
    // The page's keydown and keypress handlers; false when they refused the key.
    virtual bool ProcessKeyEventStart(const EventRecord& inKeyEvent) = 0;
    // The page's keyup handler.
    virtual void ProcessKeyEventEnd(const EventRecord& inKeyEvent) = 0;
    // The page's select event (the onselect handler).
    virtual void FireSelectEvent() = 0;
    // An access key typed with Control: the character it stands for.
    virtual void HandleAccessKey(char16_t inKey) = 0;
    // The page's visible rectangle and the page view's frame, in port coordinates; false
    // when there is no page view.
    virtual bool GetVisibleRect(Rect& outPortRect) = 0;
    virtual bool GetViewPortFrame(Rect& outPortRect) = 0;
    // The page view is the source of the drag under way (so the page does not open it).
    virtual void SetDragSource(bool inSource) = 0;
};

class MLTextEdit : public LPeriodical {
public:
    static void Initialize();
    static void Finalize();
    static bool sMLTextEditAvailable;
    // Typing into a file dialog's window is not the page's: no keys while one is open.
    static bool sFileDialogOpen;

    MLTextEdit(LWindow* inWindow, const Rect& inFrame, const Rect& inClip, bool inReadOnly, bool inHScrollBar,
               bool inVScrollBar, bool inSingleLine, bool inPassword, SInt32 inMaxLength);
    ~MLTextEdit() override;

    void SetOwner(MLTextEditOwner* inOwner) { mOwner = inOwner; }
    MLTextEditOwner* GetOwner() const { return mOwner; }

    // --- Text ---
    SInt32 GetLength() const;
    std::u16string GetTextRange(SInt32 inStart, SInt32 inEnd) const;
    std::u16string GetText() const;
    // Replaces [start, end) with the text (a length of 0 or less: all of it). Line feeds
    // become carriage returns in a copy; the caller's text is not touched.
    void SetTextRange(const UniChar* inText, SInt32 inLength, SInt32 inStart, SInt32 inEnd, bool inSuppressDrawing);
    void SetText(const UniChar* inText, SInt32 inLength, bool inSuppressDrawing);

    // --- Selection ---
    void SetSelectionRange(SInt32 inStart, SInt32 inEnd);
    void GetSelectionRange(SInt32& outStart, SInt32& outEnd) const;
    void SelectionAll();
    bool HasSelection() const;
    void GetSelectionRect(Rect& outRect);

    // --- Clipboard and undo ---
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    bool CanPaste() const;

    // --- Display ---
    void SetBounds(const Rect& inFrame);
    const Rect& GetFrame() const { return mFrame; }
    const Rect& GetClip() const { return mClip; }
    // Into the current port; as static text a password shows one "*" per character.
    void Draw(bool inAsStatic);
    // The clip drawing and editing use: frame ∩ clip ∩ the page's visible part.
    Rect UpdatePort();
    void Activate();
    void Deactivate();
    void SetFocus(bool inFocus);
    bool HasFocus() const { return mFocus; }
    void Idle();
    void ScrollVertical(SInt32 inPixels);
    SInt32 GetScrollOffset() const;
    SInt32 CountLines() const;
    SInt32 LineHeight() const;

    // --- Mouse and drops ---
    void ProcessMouseClick(const EventRecord& inEvent);
    bool DragSelection(const EventRecord& inEvent);
    void InsideDropArea(Point inGlobal);
    // Inserts the item's text at the mouse; false when nothing went in (read-only, no text,
    // too long, or a move onto itself).
    bool ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem, const Rect& inBounds);

    // --- Keys and completion ---
    // A key-down or auto-key from the form control; true when handled.
    bool ProcessKeyPress(const EventRecord& inKeyEvent);
    // Completes the text from the stored form values; true when it changed the text.
    bool AutoComplete(char16_t inCharacter);
    bool TooManyCharacters(SInt32 inCount) const;
    // The deferred end of a key: the page's keyup and select events.
    void SpendTime(const EventRecord& inMacEvent) override;

    TXNObject* GetEngine() const { return mEngine.get(); }
    bool IsPassword() const { return mPassword; }
    bool IsReadOnly() const { return mReadOnly; }
    bool IsSingleLine() const { return mSingleLine; }

private:
    enum class KeyStatus { Input, Cursor, Delete, PassUp };
    KeyStatus StatusOf(char16_t inChar) const;
    void CommandStatusChanged();
    void FireSelectIfNewlySelected(bool inWasEmpty);
    void Redraw();

    MLTextEditOwner* mOwner = nullptr;  // not owned: the form control owns the editor
    Rect mFrame;
    Rect mClip;
    LWindow* mWindow;  // not owned
    bool mFocus = false;
    EventRecord mSavedKey{};
    std::unique_ptr<TXNObject> mEngine;
    SInt32 mMaxLength;
    SInt32 mOwnDragStart = 0, mOwnDragEnd = 0;
    bool mOwnDrag = false;
    bool mSingleLine;
    bool mHScrollBar;
    bool mVScrollBar;
    bool mReadOnly;
    bool mPassword;
};
