/*
 * Wraps a text engine in a pane that is also a commander. The engine holds the text, selection and
 * undo state, and the field turns keys, commands, clicks and activation into engine calls and then
 * refreshes. Keys and commands share one pattern: note the engine's change count, act, and call
 * UserChangedText only if the count moved. SetText bypasses that hook, so text set by the program
 * isn't reported as a user's edit. The engine keeps its own rectangle, which has to be set again
 * whenever the pane's frame changes.
 */
#include "platform/views/LEditField.h"

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

LEditField::LEditField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText,
                       SInt32 inMaxChars, bool inHasBox, LCommander* inSuper)
    : LPane(inID, inFrame, inSuperView), LCommander(inSuper), mMaxChars(inMaxChars), mHasBox(inHasBox) {
    // The rectangle is empty for now; AlignTextEditRects fills it in below. The second flag hides
    // the selection while the engine is inactive.
    mEngine = std::make_unique<TXNObject>(Rect{}, kTXNSingleLineOnlyMask | kTXNDontDrawSelectionWhenInactiveMask);
    mEngine->SetStyle(UTextDrawing::ThemeStyle(kThemeSystemFont));
    // Though virtual, this call runs this class's version during construction, so a subclass with
    // its own rectangle has to align again in its constructor.
    AlignTextEditRects();
    mEngine->SetText(UTF8ToUTF16(inText));
}

// Defined here because the header only declares TXNObject, and the unique_ptr needs the full type
// to delete it.
LEditField::~LEditField() = default;

LPane* LEditField::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* field = new LEditField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                 inData.GetString("text"), inData.GetInt("maxChars", 255), inData.GetBool("box", true),
                                 inCommander);
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

std::string LEditField::GetDescriptor() const { return UTF16ToUTF8(mEngine->GetText()); }

void LEditField::SetDescriptor(const std::string& inText) { SetText(UTF8ToUTF16(inText)); }

std::u16string LEditField::GetText() const { return mEngine->GetText(); }

void LEditField::SetText(std::u16string_view inText) {
    mEngine->SetText(inText);
    Refresh();
}

void LEditField::SelectAll() {
    mEngine->SelectAll();
    Refresh();
}

// The selection is subtracted because the new text replaces it. With a limit of 10, a length of 8
// and 3 characters selected, 5 more fit (8 - 3 + 5 = 10), but 6 make 11 and are refused. The
// callers here count UTF-16 units, so a surrogate pair counts as two.
bool LEditField::TooManyCharacters(SInt32 inCount) const {
    if (mMaxChars <= 0) return false;
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    return mEngine->GetLength() - (end - start) + inCount > mMaxChars;
}

void LEditField::AlignTextEditRects() {
    Rect frame{};
    CalcLocalFrameRect(frame);
    // The insets nest: the focus ring is drawn at 1, the box at 2 and the text at 3. Change them
    // together, or the text runs into the frame.
    if (mHasBox) InsetRect(&frame, 3, 3);
    mEngine->SetFrameBounds(frame);
}

void LEditField::ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) {
    // The base goes first, since the alignment reads the frame it has just changed.
    LPane::ResizeFrameBy(inWidthDelta, inHeightDelta, inRefresh);
    AlignTextEditRects();
}

void LEditField::MoveBy(SInt32 inHorizDelta, SInt32 inVertDelta, ERedraw inRefresh) {
    LPane::MoveBy(inHorizDelta, inVertDelta, inRefresh);
    AlignTextEditRects();
}

std::u16string LEditField::TypedText(const EventRecord& inKeyEvent) {
    const char16_t c = char16_t(inKeyEvent.message & charCodeMask);
    const std::u16string& text = DisplayEventSource::GetKeyText();
    // The event carries one character code, so the display's fuller text is used only when it
    // belongs to this key: its first unit equals the code, or the code is '?' standing in for a
    // unit from 0x100 up. For '?' with the display text U+0416, the result is U+0416; for 'b' with
    // a leftover "a", it is "b".
    if (!text.empty() && (text[0] == c || (c == u'?' && text[0] >= 0x100))) return text;
    return std::u16string(1, c);
}

bool LEditField::HandleInputArea(std::u16string_view inComposition, SInt32 inCursor) {
    // A read-only field takes no composition and leaves it to the commander chain. The limit isn't
    // checked here but when the committed text arrives as a key press.
    if (mEngine->IsReadOnly()) return LCommander::HandleInputArea(inComposition, inCursor);
    mEngine->SetInputArea(inComposition, inCursor);
    Refresh();
    return true;
}

bool LEditField::HandleKeyPress(const EventRecord& inKeyEvent) {
    const char16_t c = char16_t(inKeyEvent.message & charCodeMask);
    // A key ends the composition: what it commits is typed below, counted without it.
    mEngine->DropInputArea();
    // Escape goes up too. Codes below 0x20 and 0x7F stay with the engine even with the accelerator
    // held, apart from the four named here.
    if (((inKeyEvent.modifiers & cmdKey) != 0 && c >= 0x20 && c != 0x7F) || c == 0x09 || c == 0x0D || c == 0x03 ||
        c == 0x1B)
        return LCommander::HandleKeyPress(inKeyEvent);
    // Read after the composition is dropped, so that only what this key does counts as a change.
    const UInt32 before = mEngine->GetChangeCount();
    if (c >= 0x20 && c != 0x7F) {
        const std::u16string typed = TypedText(inKeyEvent);
        if (mEngine->IsReadOnly() || TooManyCharacters(SInt32(typed.size()))) {
            // Returning true uses up the key, so a refused character doesn't travel on to another
            // commander.
            SysBeep(1);
            return true;
        }
        mEngine->Type(typed);
    } else if (!mEngine->KeyDown(inKeyEvent)) {
        return LCommander::HandleKeyPress(inKeyEvent);
    }
    Refresh();
    if (mEngine->GetChangeCount() != before) UserChangedText();
    // Needed even when the text is unchanged: a key may only move the selection, and the state of
    // Cut, Copy and Clear depends on it.
    SetUpdateCommandStatus(true);
    return true;
}

bool LEditField::ObeyCommand(CommandT inCommand, void* ioParam) {
    const UInt32 before = mEngine->GetChangeCount();
    switch (inCommand) {
        case cmd_Cut: mEngine->Cut(); break;
        case cmd_Copy: mEngine->Copy(); break;
        case cmd_Paste:
            // Checked before Paste, so a refused paste leaves the selection as it was.
            if (TooManyCharacters(SInt32(mEngine->PastableText().size()))) {
                SysBeep(1);
                return true;
            }
            mEngine->Paste();
            break;
        case cmd_Clear: mEngine->Clear(); break;
        case cmd_SelectAll: mEngine->SelectAll(); break;
        case cmd_Undo: mEngine->Undo(); break;
        case cmd_Redo: mEngine->Redo(); break;
        default: return LCommander::ObeyCommand(inCommand, ioParam);
    }
    Refresh();
    // Copy and Select All come through here as well; the count is what keeps them from being
    // reported as edits.
    if (mEngine->GetChangeCount() != before) UserChangedText();
    SetUpdateCommandStatus(true);
    return true;
}

void LEditField::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                   Str255 outName) {
    const bool writable = !mEngine->IsReadOnly();
    switch (inCommand) {
        // With an echo character set, Cut and Copy are disabled so that the menu doesn't offer to
        // put the real text on the clipboard. Clear copies nothing and stays available.
        case cmd_Cut: outEnabled = writable && mEngine->HasSelection() && !mEngine->GetEchoChar(); break;
        case cmd_Copy: outEnabled = mEngine->HasSelection() && !mEngine->GetEchoChar(); break;
        case cmd_Paste: outEnabled = writable && TXNObject::IsScrapPastable(); break;
        case cmd_Clear: outEnabled = writable && mEngine->HasSelection(); break;
        case cmd_SelectAll: outEnabled = mEngine->GetLength() > 0; break;
        case cmd_Undo: outEnabled = writable && mEngine->CanUndo(); break;
        case cmd_Redo: outEnabled = writable && mEngine->CanRedo(); break;
        default: LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName); break;
    }
}

void LEditField::SpendTime(const EventRecord& inMacEvent) {
    // Runs between the StartIdling of BeTarget and the StopIdling of DontBeTarget, and redraws
    // only when the engine reports a change.
    if (mEngine->Idle(inMacEvent.when)) Refresh();
}

void LEditField::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) { UCursor::Set(iBeamCursor); }

void LEditField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // The box is drawn first, so the text and the ring land on top of it.
    if (mHasBox) DrawBox();
    mEngine->SetActive(IsActive());
    mEngine->Draw();
    if (mHasBox && IsTarget() && IsActive()) {
        Rect ring = frame;
        InsetRect(&ring, 1, 1);
        DrawThemeFocusRect(&ring, true);
    }
}

void LEditField::DrawBox() {
    Rect frame;
    CalcLocalFrameRect(frame);
    InsetRect(&frame, 2, 2);
    DrawThemeEditTextFrame(&frame, IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive);
}

void LEditField::TrackTextClick(const SMouseDownEvent& inMouseDown) {
    // The event's message carries the click count; zero or a negative value is taken as a single
    // click.
    const SInt32 clicks = SInt32(inMouseDown.macEvent.message) > 0 ? SInt32(inMouseDown.macEvent.message) : 1;
    mEngine->Click(inMouseDown.whereLocal, clicks, (inMouseDown.macEvent.modifiers & shiftKey) != 0);
    Refresh();
    if (LWindow* window = GetWindow()) {
        window->UpdatePort();
        UEventLoop::TrackMouse(*window, inMouseDown.wherePort, [&](Point inPortPt) {
            // Tracking reports points in port coordinates, while the engine expects the pane's
            // local ones. The window is updated after each move so that the selection follows the
            // mouse before the button is released.
            Point local = inPortPt;
            PortToLocalPoint(local);
            mEngine->DragTo(local);
            Refresh();
            window->UpdatePort();
        });
    }
    SetUpdateCommandStatus(true);
}

void LEditField::ClickSelf(const SMouseDownEvent& inMouseDown) {
    // Taking the target first gives the engine its focus before the click places the caret.
    if (!IsTarget()) SwitchTarget(this);
    TrackTextClick(inMouseDown);
}

void LEditField::ActivateSelf() {
    mEngine->SetActive(true);
    Refresh();
}

void LEditField::DeactivateSelf() {
    mEngine->SetActive(false);
    Refresh();
}

void LEditField::BeTarget() {
    // Focus follows the target, whereas the active state follows activation; the engine keeps the
    // two apart.
    mEngine->SetFocus(true);
    StartIdling();
    Refresh();
}

void LEditField::DontBeTarget() {
    mEngine->SetFocus(false);
    StopIdling();
    Refresh();
}
