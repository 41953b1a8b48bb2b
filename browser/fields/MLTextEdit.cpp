/*
 * Edits text for an owner on top of a TXNObject, which holds the text, the selection, the scroll
 * position and the undo state. The methods here convert coordinates and line ends, apply the
 * read-only, single-line, password and maximum-length rules, and report changes to the owner.
 * Redraw only asks the owner to refresh, while Draw does the painting. ProcessKeyPress lets the
 * owner refuse a key and saves the event, so that SpendTime can send the matching key end
 * afterwards. A drag out of the text records its range, so that a drop back into the same text can
 * move it.
 */
#include "browser/fields/MLTextEdit.h"

#include "document/controller/AccessKeys.h"

#include <algorithm>

#include "browser/controls/ScrapTools.h"
#include "foundation/AsciiCase.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LEditField.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UTextDrawing.h"

bool MLTextEdit::sMLTextEditAvailable = false;
bool MLTextEdit::sFileDialogOpen = false;

MLTextEditOwner::~MLTextEditOwner() = default;

namespace {

constexpr SInt32 kVScrollBarWidth = 15;

// The frame options of the old engine's objects: no drags of its own, no selection or caret
// drawn while inactive, Unicode output.
constexpr UInt32 kBaseOptions = kTXNDoNotInstallDragProcsMask | kTXNDontDrawSelectionWhenInactiveMask |
                                kTXNDontDrawCaretWhenInactiveMask | kTXNUnicodeOutputMask;

// Replaces one character by one, so the length and all offsets into the text stay as they were.
std::u16string LineEndsAsReturns(const UniChar* inText, SInt32 inLength) {
    std::u16string text(reinterpret_cast<const char16_t*>(inText), size_t(inLength));
    std::replace(text.begin(), text.end(), u'\n', u'\r');
    return text;
}

// The text must end in a zero character; the count leaves that character out.
SInt32 TerminatedLength(const UniChar* inText) {
    SInt32 n = 0;
    while (inText[n] != 0) ++n;
    return n;
}

}  // namespace

void MLTextEdit::Initialize() { sMLTextEditAvailable = true; }

void MLTextEdit::Finalize() { sMLTextEditAvailable = false; }

MLTextEdit::MLTextEdit(LWindow* inWindow, const Rect& inFrame, const Rect& inClip, bool inReadOnly, bool inHScrollBar,
                       bool inVScrollBar, bool inSingleLine, bool inPassword, SInt32 inMaxLength)
    : mFrame(inFrame),
      mClip(inClip),
      mWindow(inWindow),
      mMaxLength(inMaxLength),
      mSingleLine(inSingleLine),
      mHScrollBar(inHScrollBar),
      mVScrollBar(inVScrollBar),
      mReadOnly(inReadOnly),
      mPassword(inPassword) {
    UInt32 options = kBaseOptions;
    if (inHScrollBar) options |= kTXNWantHScrollBarMask;
    if (inVScrollBar) options |= kTXNWantVScrollBarMask;
    if (inReadOnly) options |= kTXNReadOnlyMask;
    // A text either stays on one line or wraps at the edge of the view; there is no third mode,
    // even with a horizontal scroll bar.
    options |= inSingleLine ? kTXNSingleLineOnlyMask : kTXNAlwaysWrapAtViewEdgeMask;
    mEngine = std::make_unique<TXNObject>(inFrame, options);
    TextStyle style = UTextDrawing::ThemeStyle(kThemeApplicationFont);
    style.size = 12;
    mEngine->SetStyle(style);
    if (inPassword) mEngine->SetEchoMode(0x2022);
}

MLTextEdit::~MLTextEdit() = default;

// Asks for the menu commands to be brought up to date. Methods that may change the text, the
// selection or the focus call it before doing their work, so it also runs when nothing changes in
// the end.
void MLTextEdit::CommandStatusChanged() { LCommander::SetUpdateCommandStatus(true); }

void MLTextEdit::Redraw() {
    if (mOwner) mOwner->Refresh(true);
}

// --- Text ---

SInt32 MLTextEdit::GetLength() const { return mEngine->GetLength(); }

std::u16string MLTextEdit::GetTextRange(SInt32 inStart, SInt32 inEnd) const { return mEngine->GetData(inStart, inEnd); }

std::u16string MLTextEdit::GetText() const { return mEngine->GetText(); }

void MLTextEdit::SetTextRange(const UniChar* inText, SInt32 inLength, SInt32 inStart, SInt32 inEnd,
                              bool inSuppressDrawing) {
    if (!inText) return;
    CommandStatusChanged();
    // A length of zero or less means a text that ends in a zero character, so an empty range has
    // to be passed with a terminator at its start.
    if (inLength <= 0) inLength = TerminatedLength(inText);
    mEngine->SetData(LineEndsAsReturns(inText, inLength), inStart, inEnd);
    if (!inSuppressDrawing) Redraw();
}

void MLTextEdit::SetText(const UniChar* inText, SInt32 inLength, bool inSuppressDrawing) {
    if (!inText) return;
    if (inLength <= 0) inLength = TerminatedLength(inText);
    std::u16string text(reinterpret_cast<const char16_t*>(inText), size_t(inLength));
    // Line ends are dropped, not turned into spaces: "ab", a return and "cd" become "abcd". This
    // works on a copy, and the caller's text stays as it was.
    if (mSingleLine) std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    SetTextRange(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), 0, kTXNEndOffset,
                 inSuppressDrawing);
    if (text.empty()) mEngine->SetData(u"", 0, kTXNEndOffset);
}

// --- Selection ---

void MLTextEdit::SetSelectionRange(SInt32 inStart, SInt32 inEnd) {
    CommandStatusChanged();
    mEngine->SetSelection(inStart, inEnd);
}

void MLTextEdit::GetSelectionRange(SInt32& outStart, SInt32& outEnd) const { mEngine->GetSelection(outStart, outEnd); }

void MLTextEdit::SelectionAll() { SetSelectionRange(0, GetLength()); }

bool MLTextEdit::HasSelection() const { return mEngine->HasSelection(); }

// Gives one rectangle around the selection. With the start at h 10, v 20, the end at h 50, v 20
// and a line height of 14, it is top 19, left 9, bottom 34, right 51. A selection over several
// lines takes the full width of the frame, so it also covers unselected text on its first and last
// lines.
void MLTextEdit::GetSelectionRect(Rect& outRect) {
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    const Point p = mEngine->OffsetToPoint(start);
    const Point q = mEngine->OffsetToPoint(end);
    outRect = Rect{p.v - 1, p.h - 1, q.v + mEngine->GetLineHeight(), q.h + 1};
    if (p.v != q.v) {
        outRect.left = mFrame.left;
        outRect.right = mFrame.right;
    }
}

// --- Clipboard and undo ---

void MLTextEdit::Cut() {
    CommandStatusChanged();
    const SInt32 before = GetLength();
    mEngine->Cut();
    // The length tells whether anything was cut; with an unchanged length the owner hears of no
    // change.
    if (GetLength() != before && mOwner) mOwner->ContentChanged(true);
    Redraw();
}

void MLTextEdit::Copy() {
    CommandStatusChanged();
    mEngine->Copy();
}

void MLTextEdit::Paste() {
    CommandStatusChanged();
    if (mReadOnly) return;
    // A paste that would pass the maximum length beeps and pastes nothing.
    if (TooManyCharacters(SInt32(mEngine->PastableText().size()))) {
        SysBeep(1);
        return;
    }
    mEngine->Paste();
    if (mOwner) mOwner->ContentChanged(true);
    Redraw();
}

void MLTextEdit::Clear() {
    CommandStatusChanged();
    mEngine->Clear();
    if (mOwner) mOwner->ContentChanged(true);
    Redraw();
}

void MLTextEdit::Undo() {
    CommandStatusChanged();
    mEngine->Undo();
    if (mOwner) mOwner->ContentChanged(true);
    Redraw();
}

void MLTextEdit::Redo() {
    CommandStatusChanged();
    mEngine->Redo();
    if (mOwner) mOwner->ContentChanged(true);
    Redraw();
}

bool MLTextEdit::CanUndo() const { return !mReadOnly && mEngine->CanUndo(); }

bool MLTextEdit::CanRedo() const { return !mReadOnly && mEngine->CanRedo(); }

bool MLTextEdit::CanPaste() const { return TXNObject::IsScrapPastable(); }

// --- Display ---

void MLTextEdit::SetBounds(const Rect& inFrame) {
    if (inFrame == mFrame) return;
    mFrame = inFrame;
    Rect view;
    // Without an owner, or when it gives no view frame, the earlier clip stays in use.
    if (mOwner && mOwner->GetViewPortFrame(view)) {
        // A page view parked off screen (at -8000, -8000) draws in place.
        if (view.top < -4000) OffsetRect(&view, 8000, 8000);
        // A view at top -7900 has been shifted by 8000 here, so its clip starts at 100.
        mClip = view;
    }
    Rect text = inFrame;
    // Only the engine's text area gives up room for the scroll bar: a right edge of 200 becomes
    // 185, while mFrame keeps the full width for clipping and for GetSelectionRect.
    if (mVScrollBar) text.right -= kVScrollBarWidth;
    mEngine->SetFrameBounds(text);
}

// Cuts the frame down to the clip and then to what the owner says is visible, and makes the result
// the clip region of the window's port. An empty rectangle means that nothing shows; the port is
// then left untouched.
Rect MLTextEdit::UpdatePort() {
    Rect region;
    if (!SectRect(&mFrame, &mClip, &region)) return Rect{};
    Rect visible;
    if (mOwner && mOwner->GetVisibleRect(visible) && !SectRect(&region, &visible, &region)) return Rect{};
    if (mWindow) {
        if (GrafPort* port = mWindow->GetWindowPort()) {
            SetPort(port);
            port->SetOrigin(0, 0);
            port->clipRgn.SetRect(region);
        }
    }
    return region;
}

void MLTextEdit::Draw(bool inAsStatic) {
    if (!inAsStatic) {
        mEngine->Draw();
        return;
    }
    // As static text: no caret or selection, and a password as "*".
    const bool focus = mEngine->HasFocus();
    // Focus, selection and echo character are engine state, so each is saved or known beforehand
    // and put back after the drawing. The selection shrinks to its end for the time being, and
    // 0x2022 is the echo character that the constructor set.
    mEngine->SetFocus(false);
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    mEngine->SetSelection(end, end);
    if (mPassword) mEngine->SetEchoMode(u'*');
    mEngine->Draw();
    if (mPassword) mEngine->SetEchoMode(0x2022);
    mEngine->SetSelection(start, end);
    mEngine->SetFocus(focus);
}

void MLTextEdit::Activate() {
    mEngine->SetActive(true);
    // The engine gets back the focus recorded by SetFocus, so a text that had none before the
    // window went inactive does not gain it now.
    mEngine->SetFocus(mFocus);
}

void MLTextEdit::Deactivate() {
    mEngine->SetActive(false);
    mEngine->SetFocus(false);  // the recorded focus stays
}

void MLTextEdit::SetFocus(bool inFocus) {
    CommandStatusChanged();
    mFocus = inFocus;
    mEngine->SetFocus(inFocus);
}

void MLTextEdit::Idle() {
    // The engine is given the current tick count and answers whether something has to be drawn
    // again.
    if (mEngine->Idle(TickCount())) Redraw();
}

void MLTextEdit::ScrollVertical(SInt32 inPixels) { mEngine->ScrollBy(inPixels); }

SInt32 MLTextEdit::GetScrollOffset() const { return mEngine->GetScrollTop(); }

SInt32 MLTextEdit::CountLines() const { return mEngine->CountLines(); }

SInt32 MLTextEdit::LineHeight() const { return mEngine->GetLineHeight(); }

// --- Mouse and drops ---

void MLTextEdit::FireSelectIfNewlySelected(bool inWasEmpty) {
    // The event marks the step from no selection to some selection; extending an existing one does
    // not fire it here.
    if (mOwner && inWasEmpty && HasSelection()) mOwner->FireSelectEvent();
}

void MLTextEdit::ProcessMouseClick(const EventRecord& inEvent) {
    CommandStatusChanged();
    const bool wasEmpty = !HasSelection();
    // A drag has to be tried before the click, because Click would change the selection that is to
    // be dragged.
    if (DragSelection(inEvent)) return;
    Point local = inEvent.where;
    if (mWindow) mWindow->GlobalToPortPoint(local);
    // The event's message field carries the click count; anything not above zero counts as a
    // single click.
    const SInt32 clicks = SInt32(inEvent.message) > 0 ? SInt32(inEvent.message) : 1;
    mEngine->Click(local, clicks, (inEvent.modifiers & shiftKey) != 0);
    Redraw();
    if (mWindow) {
        // The selection follows the mouse inside this call, so the check for a new selection below
        // sees the final range.
        UEventLoop::TrackMouse(*mWindow, local, [&](Point inPortPt) {
            mEngine->DragTo(inPortPt);
            Redraw();
        });
    }
    FireSelectIfNewlySelected(wasEmpty);
}

// Returns true once a drag has been carried out, whatever became of it, so the caller does not
// treat the press as a click too. False hands the press back to the click handling.
bool MLTextEdit::DragSelection(const EventRecord& inEvent) {
    if (!HasSelection() || !mWindow) return false;
    Point port = inEvent.where;
    mWindow->GlobalToPortPoint(port);
    Rect selection;
    GetSelectionRect(selection);
    if (port.h < selection.left || port.h > selection.right || port.v < selection.top || port.v > selection.bottom)
        return false;
    // A press on the selection that is released without moving is an ordinary click.
    if (!UEventLoop::WaitMouseMoved(inEvent.where)) return false;
    // Keeps the characters of a password from leaving in a drag.
    if (mPassword) return false;
    // The range is noted now because InsideDropArea collapses the selection while the drag passes
    // over this text, and ReceiveDragItem still needs the range for a move.
    mEngine->GetSelection(mOwnDragStart, mOwnDragEnd);
    const std::u16string text = mEngine->GetData(mOwnDragStart, mOwnDragEnd);
    if (text.empty()) return false;
    mOwnDrag = true;
    if (mOwner) mOwner->SetDragSource(true);
    {
        CDragTask drag(inEvent);
        // Both flavours belong to item 1, so a receiver can choose between them. Sizes are in
        // bytes: five UTF-16 units make 10.
        drag.AddFlavor(1, kFlavorTypeUnicode, text.data(), Size(text.size() * 2));
        const std::string utf8 = UTF16ToUTF8(text);
        drag.AddFlavor(1, kFlavorTypeText, utf8.data(), Size(utf8.size()));
        Point topLeft{selection.top, selection.left}, bottomRight{selection.bottom, selection.right};
        mWindow->PortToGlobalPoint(topLeft);
        mWindow->PortToGlobalPoint(bottomRight);
        drag.AddRectDragItem(1, Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h});
        (void)drag.DoDrag();
    }
    // The drag object is already gone at this point; the flag stays set throughout DoDrag, so a
    // drop on this same editor is recognised.
    if (mOwner) mOwner->SetDragSource(false);
    mOwnDrag = false;
    return true;
}

void MLTextEdit::InsideDropArea(Point inGlobal) {
    Point port = inGlobal;
    if (mWindow) mWindow->GlobalToPortPoint(port);
    const SInt32 offset = mEngine->PointToOffset(port);
    // An empty selection at the point under the mouse serves as the insertion mark, and the focus
    // set next lets the caret show.
    mEngine->SetSelection(offset, offset);
    SetFocus(true);
    Redraw();
}

bool MLTextEdit::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, const Rect&) {
    std::u16string text;
    // A read-only field's text is the page's alone.
    if (mReadOnly || !DragDropTools::GetDragUnicharString(inDrag, inItem, !mSingleLine, text)) return false;
    Point port = inDrag->GetMouse();
    if (mWindow) mWindow->GlobalToPortPoint(port);
    SInt32 offset = mEngine->PointToOffset(port);
    // With the option key held the drop is a copy, so the dragged text stays where it was.
    if (mOwnDrag && (inDrag->GetModifiers() & optionKey) == 0) {
        // A move within this editor: dropped on itself it stays; elsewhere the text leaves first.
        if (offset >= mOwnDragStart && offset <= mOwnDragEnd) return false;
        mEngine->SetData(u"", mOwnDragStart, mOwnDragEnd);
        // Taking the text out moves everything behind it: with 2 to 5 dragged and dropped at 9,
        // three characters leave and the insertion point becomes 6.
        if (offset > mOwnDragEnd) offset -= mOwnDragEnd - mOwnDragStart;
    }
    if (TooManyCharacters(SInt32(text.size()))) {
        SysBeep(1);
        return false;
    }
    SetTextRange(reinterpret_cast<const UniChar*>(text.data()), SInt32(text.size()), offset, offset, true);
    // The caret goes behind the inserted text; drawing was suppressed above so that text and caret
    // appear in one Redraw.
    mEngine->SetSelection(offset + SInt32(text.size()), offset + SInt32(text.size()));
    if (mOwner) mOwner->ContentChanged(true);
    Redraw();
    return true;
}

// --- Keys ---

MLTextEdit::KeyStatus MLTextEdit::StatusOf(char16_t c) const {
    switch (c) {
        case 1:
        case 4:
        case 28:
        case 29:
        case 30:
        case 31: return KeyStatus::Cursor;
        case 8:
        case 27:
        case 127: return KeyStatus::Delete;
        case 9:
        case 11:
        case 12: return KeyStatus::PassUp;
        case 3:
        // A single-line text has no use for these two, so they go up to the commander; otherwise
        // they are typed, and ProcessKeyPress turns 3 into a return.
        case 13: return mSingleLine ? KeyStatus::PassUp : KeyStatus::Input;
        default: return KeyStatus::Input;
    }
}

// Tells whether inserting this many characters would pass the maximum; a maximum of zero or less
// means no limit. With a maximum of 10, 8 characters present and nothing selected, 2 more fit and
// 3 are too many.
bool MLTextEdit::TooManyCharacters(SInt32 inCount) const {
    if (mMaxLength <= 0) return false;
    if (HasSelection()) return false;  // typing replaces the selection
    return GetLength() + inCount > mMaxLength;
}

// The order decides who gets the key: first the access key, then completion, then the owner's
// chance to refuse, and last the editing itself. The result is false only while a file dialog is
// open; a key that was refused, beeped at or passed up still counts as handled.
bool MLTextEdit::ProcessKeyPress(const EventRecord& inKeyEvent) {
    if (sFileDialogOpen) return false;
    CommandStatusChanged();
    const std::u16string typed = LEditField::TypedText(inKeyEvent);
    const char16_t c = typed.empty() ? 0 : typed[0];
    const bool command = (inKeyEvent.modifiers & cmdKey) != 0;
    const KeyStatus status = StatusOf(c);
    // Control with a key: the page's access key (the display sends a letter typed with Ctrl as
    // the letter, a Mac keyboard its control code).
    if (AccessKeys::IsAccessKeyEvent(inKeyEvent.modifiers) && c != 0) {
        if (mOwner) mOwner->HandleAccessKey(AccessKeys::KeyCharacter(c));
        return true;
    }
    if (status == KeyStatus::Input && AutoComplete(c)) {
        if (mOwner) mOwner->ContentChanged(true);
        Redraw();
        return true;
    }
    const bool wasEmpty = !HasSelection();
    // Keys that are passed up and keys with the command key skip the owner's key events, both the
    // start and the end.
    const bool pageSees = mOwner && status != KeyStatus::PassUp && !command;
    if (pageSees && !mOwner->ProcessKeyEventStart(inKeyEvent)) {
        // Refused by the page: the key is swallowed, its key-up still comes.
        mSavedKey = inKeyEvent;
        // SpendTime then delivers the key end, just as it does for an accepted key.
        StartRepeating();
        return true;
    }
    switch (status) {
        case KeyStatus::Input:
            if (mReadOnly || TooManyCharacters(SInt32(typed.size()))) {
                SysBeep(1);
            } else {
                mEngine->Type(c == 3 ? std::u16string(u"\r") : typed);
                if (mOwner) mOwner->ContentChanged(true);
            }
            break;
        case KeyStatus::PassUp:
            // The key goes to the top commander and not to the owner, and nothing is redrawn here.
            if (LCommander* top = LCommander::GetTopCommander()) top->ProcessKeyPress(inKeyEvent);
            return true;
        case KeyStatus::Delete:
        case KeyStatus::Cursor: {
            // A cursor key may move the caret without altering the text; comparing the change
            // count keeps ContentChanged for real changes.
            const UInt32 before = mEngine->GetChangeCount();
            // In a read-only text the caret can still be moved, but deleting keys do nothing.
            if (status == KeyStatus::Cursor || !mReadOnly) mEngine->KeyDown(inKeyEvent);
            if (mOwner && mEngine->GetChangeCount() != before) mOwner->ContentChanged(true);
            break;
        }
    }
    Redraw();
    if (pageSees) {
        mSavedKey = inKeyEvent;
        StartRepeating();
    }
    FireSelectIfNewlySelected(wasEmpty);
    return true;
}

void MLTextEdit::SpendTime(const EventRecord&) {
    // Stopping first makes this run once for a key press, so one saved key yields one key end.
    StopRepeating();
    if (!mOwner) return;
    mOwner->ProcessKeyEventEnd(mSavedKey);
    if (HasSelection()) mOwner->FireSelectEvent();
}

// Completes the text from the stored form strings and returns true when it has taken over the key.
// With "black" and "blue" stored, typing "b" into an empty text gives "bl" with the "l" selected;
// typing "u" next gives "blue" with the "e" selected.
bool MLTextEdit::AutoComplete(char16_t inCharacter) {
    if (!Preferences::sFormAutoComplete || mPassword || mReadOnly || Preferences::sFormStrings.Count() == 0)
        return false;
    switch (inCharacter) {
        case 1:
        case 3:
        case 4:
        case 8:
        case 11:
        case 12:
        case 13:
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
        case 127: return false;
        default: break;
    }
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    // Completion needs a caret at the end of the text or a selection reaching it; typing in the
    // middle goes the normal way.
    if (end != GetLength()) return false;
    // The selected part is left out of the prefix, so the characters proposed last time do not
    // count as typed.
    std::u16string prefix = mEngine->GetData(0, start);
    if (inCharacter != 0) prefix += inCharacter;
    std::vector<std::u16string_view> matches;
    const UnicodeList& values = Preferences::sFormStrings;
    // The list counts from 1, and entries without a string are skipped.
    for (UInt16 i = 1; i <= values.Count(); ++i) {
        const UniChar* value = values.Get(i);
        if (!value) continue;
        const std::u16string_view v(reinterpret_cast<const char16_t*>(value), size_t(TerminatedLength(value)));
        // A completion may not pass the maximum length, so values longer than it are left out;
        // empty ones are too.
        if (mMaxLength > 0 && (v.empty() || SInt32(v.size()) > mMaxLength)) continue;
        if (v.substr(0, prefix.size()) == prefix && v.size() >= prefix.size()) matches.push_back(v);
    }
    if (matches.empty()) return false;
    std::u16string completion(matches.front());
    // Shortens the first match to what all matches share. It never gets shorter than the prefix,
    // because every match starts with it.
    for (const std::u16string_view m : matches) {
        size_t n = 0;
        while (n < completion.size() && n < m.size() && completion[n] == m[n]) ++n;
        completion.resize(n);
    }
    mEngine->SetData(completion, 0, kTXNEndOffset);
    // Only the added characters are selected, so the next key replaces them. If nothing was added,
    // the range is empty and the caret stands at the end.
    mEngine->SetSelection(SInt32(prefix.size()), SInt32(completion.size()));
    return true;
}
