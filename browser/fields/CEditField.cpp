/*
 * Handles keys, clicks, drags and the contextual menu for a one-line text field and for its
 * password variant. In the plain field the text engine holds both text and selection: each handler
 * reads the selection from it, works out a new one and sets it through Select, which also has the
 * menu commands updated. In the password field the engine holds bullets alone and mReal holds the
 * text. The two must keep the same length, because offsets read from the engine are used as
 * offsets into mReal. Whatever changes mReal therefore gives the engine a new run of bullets
 * straight afterwards.
 */
#include "browser/fields/CEditField.h"

#include <algorithm>
#include <cctype>
#include <cwctype>

#include "browser/controls/CContextualMenu.h"
#include "browser/controls/ScrapTools.h"
#include "browser/dialogs/KioskDialogs.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LException.h"
#include "net/url/CURL.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

// ASCII goes through isalnum and everything above it through iswalnum, so accented letters can
// count as word characters. The underscore doesn't: "a_b" is two words here.
bool IsWord(char16_t c) { return (c < 0x80 && std::isalnum(int(c))) || (c >= 0x80 && std::iswalnum(wint_t(c))); }

// Lowers the text's characters but not the prefix's, so the prefix must be passed in lower case.
bool StartsWithNoCase(const std::u16string& inText, std::u16string_view inPrefix) {
    if (inText.size() < inPrefix.size()) return false;
    for (size_t i = 0; i < inPrefix.size(); ++i) {
        if (std::towlower(wint_t(inText[i])) != wint_t(inPrefix[i])) return false;
    }
    return true;
}

}  // namespace

CEditField::CEditField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText,
                       SInt32 inMaxChars, LCommander* inSuper)
    : LEditField(inID, inFrame, inSuperView, inText, inMaxChars, true, inSuper),
      CDragAndDrop(inSuperView ? inSuperView->GetWindow() : nullptr, this) {}

CEditField::~CEditField() = default;

LPane* CEditField::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* field = new CEditField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                 inData.GetString("text"), inData.GetInt("maxChars", 255), inCommander);
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

void CEditField::FinishCreateSelf() {
    // Growing by 2 and moving by -1 widens the frame by one pixel on every side: 100 by 20 at (10,
    // 10) becomes 102 by 22 at (9, 9). DrawSelf insets its focus ring by the same pixel.
    ResizeFrameBy(2, 2, ERedraw::No);
    MoveBy(-1, -1, ERedraw::No);
}

void CEditField::SetDescriptor(const std::string& inText) {
    // Ends any typing that undo would still take back.
    LEditField::SetDescriptor(std::string());
    LEditField::SetDescriptor(inText);
}

void CEditField::UserChangedText() {
    BroadcastMessage(msg_EditFieldChanged, reinterpret_cast<void*>(static_cast<intptr_t>(GetPaneID())));
}

// Looks at the character before inStart, goes back over its run and then over the run of the other
// kind before that. In "foo bar" from 7 it passes "bar" and the blank and returns 3; from 3 it
// returns 0. inStart must not exceed the text's length, since the character before it is read
// unchecked.
SInt32 CEditField::WordStepBack(const std::u16string& inText, SInt32 inStart) {
    SInt32 p = inStart - 1;
    bool word;
    // At offset 0 or 1 there is no earlier run to look for; p becomes 0 and neither loop runs.
    if (p <= 0) {
        p = 0;
        word = true;
    } else {
        word = IsWord(inText[size_t(p)]);
    }
    while (p >= 1 && IsWord(inText[size_t(p - 1)]) == word) --p;
    while (p >= 1 && IsWord(inText[size_t(p - 1)]) != word) --p;
    return p;
}

// Passes the run that inEnd stands in, then the run of the other kind, and so stops at the start
// of the next run: in "foo bar" 0 gives 4 and 4 gives 7. The clamp makes an offset past the end
// return the length.
SInt32 CEditField::WordStepForward(const std::u16string& inText, SInt32 inEnd) {
    const SInt32 len = SInt32(inText.size());
    SInt32 p = std::clamp(inEnd, 0, len);
    const bool word = p < len ? IsWord(inText[size_t(p)]) : true;
    while (p < len && IsWord(inText[size_t(p)]) == word) ++p;
    while (p < len && IsWord(inText[size_t(p)]) != word) ++p;
    return p;
}

// The command status is renewed because Cut, Copy and the like depend on whether anything is
// selected.
void CEditField::Select(SInt32 inStart, SInt32 inEnd) {
    mEngine->SetSelection(inStart, inEnd);
    Refresh();
    SetUpdateCommandStatus(true);
}

// Takes the arrow keys (0x1C to 0x1F: left, right, up, down) when they come with a modifier
// handled here; everything else goes to the platform field. The tests run from control to command
// to option to shift alone, so with several modifiers held the first match decides.
bool CEditField::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const EventModifiers m = inKeyEvent.modifiers;
    const bool shift = (m & shiftKey) != 0, option = (m & optionKey) != 0;
    const bool control = (m & controlKey) != 0, command = (m & cmdKey) != 0;
    const std::u16string text = mEngine->GetText();
    const SInt32 len = SInt32(text.size());
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    if (key >= 0x1C && key <= 0x1F) {
        const bool left = key == 0x1C, right = key == 0x1D;
        if (control && (left || right)) {
            Select(left ? 0 : len, left ? 0 : len);
            return true;
        }
        // Shift keeps the far edge of the selection. With 3 to 5 selected in ten characters,
        // command-shift-left gives 0 to 5 and command-shift-right 3 to 10; without shift the caret
        // goes to 0 or 10.
        if (command && (left || right)) {
            if (left)
                Select(0, shift ? end : 0);
            else
                Select(shift ? start : len, len);
            return true;
        }
        if (option && !control && !command && (left || right)) {
            if (left) {
                const SInt32 p = WordStepBack(text, start);
                Select(p, shift ? end : p);
            } else {
                const SInt32 p = WordStepForward(text, end);
                Select(shift ? start : p, p);
            }
            return true;
        }
        // No anchor is remembered: left moves the start and right moves the end, so these keys
        // widen the selection and don't shrink it. From 3 to 5, shift-left gives 2 to 5 and a
        // following shift-right 2 to 6.
        if (shift && !option && !control && !command) {
            if (left)
                Select(std::max(0, start - 1), end);
            else if (right)
                Select(start, std::min(len, end + 1));
            else if (key == 0x1E)
                Select(0, end);
            else
                Select(start, len);
            return true;
        }
    }
    return LEditField::HandleKeyPress(inKeyEvent);
}

bool CEditField::InsideSelection(Point inLocal) {
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    if (start == end) return false;
    // A selection end beyond the text's length counts as everything selected, so no point is
    // measured.
    if (end > mEngine->GetLength()) return true;
    const SInt32 left = mEngine->OffsetToPoint(start).h;
    const SInt32 right = mEngine->OffsetToPoint(end).h;
    return inLocal.h >= left && inLocal.h <= right;
}

void CEditField::AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle) {
    if (CContextualMenu::ShowCursor(inEvent)) return;
    Point local = inPortPt;
    PortToLocalPoint(local);
    // The arrow shows where a press can start a drag, by the same test that ClickSelf uses.
    UCursor::Set(InsideSelection(local) ? kArrowCursor : iBeamCursor);
}

void CEditField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    DrawBox();
    mEngine->SetActive(IsActive());
    mEngine->Draw();
    if (GetUserCon() == 2) return;
    Rect ring = frame;
    InsetRect(&ring, 1, 1);
    if (IsTarget() && IsActive()) DrawThemeFocusRect(&ring, true);
}

// The order of the tests matters. The menu is asked for before a drag can start, and
// WaitMouseMoved is reached only for a press on selected text. If the mouse doesn't move, the
// press goes on as an ordinary click.
void CEditField::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (KioskKeyboardClick(*this)) return;
    if (CContextualMenu::ShouldShowMenu(true)) {
        DoContext(inMouseDown, true);
        return;
    }
    if (InsideSelection(inMouseDown.whereLocal) && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        DragSelectedText(inMouseDown);
        return;
    }
    // The click that makes the field the target stops here: it doesn't place the caret.
    if (!IsTarget()) {
        SwitchTarget(this);
        Refresh();
        return;
    }
    if (SInt32(inMouseDown.macEvent.message) > 2) {
        SelectAll();
        return;
    }
    TrackTextClick(inMouseDown);
}

void CEditField::DragSelectedText(const SMouseDownEvent& inMouseDown) {
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    const std::string text = UTF16ToUTF8(mEngine->GetData(start, end));
    Rect frame;
    CalcLocalFrameRect(frame);
    InsetRect(&frame, 3, 3);
    Rect item = frame;
    item.left = mEngine->OffsetToPoint(start).h;
    const SInt32 right = mEngine->OffsetToPoint(end).h;
    // A selection that runs on past the visible part keeps the frame's right edge, so the drag
    // outline stays inside the field.
    if (right < frame.right) item.right = right;
    // Set for as long as DoDrag runs; ItemIsAcceptable and ReceiveDragItem read it and so refuse
    // the field's own text dropped back on it.
    mOwnDrag = true;
    CDragTask drag(inMouseDown.macEvent);
    drag.AddItem(*this, item, 1, kFlavorTypeText, text.data(), Size(text.size()));
    drag.AddImage(*this);
    (void)drag.DoDrag();
    mOwnDrag = false;
}

bool CEditField::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    if (mOwnDrag || !IsEnabled()) return false;
    return DragDropTools::AcceptTextFSSpec(inDrag, inItem);
}

// A drop replaces the whole text, whatever is selected. UserChangedText is called here so that
// listeners hear of a drop as they do of typing.
void CEditField::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    const std::string text = DragDropTools::GetDragString(inDrag, inItem, false, GetUserCon() == 1);
    if (mOwnDrag || text.empty()) return;
    // Only the first line, up to a tab too.
    SetDescriptor(text.substr(0, text.find('\t')));
    UserChangedText();
    Refresh();
}

void CEditField::DoContext(const SMouseDownEvent& inMouseDown, bool) {
    // The field becomes the target first, so that the menu's commands are judged and carried out
    // for it.
    SwitchTarget(this);
    std::unique_ptr<LMenu> menu;
    try {
        menu = std::make_unique<LMenu>(kEditFieldContextMenu);
    } catch (const LException&) {
        return;
    }
    menu->UpdateCommandStatus();
    const std::u16string text = mEngine->GetText();
    // The command to accept a host stays in the menu only for an http or https address with
    // Unicode in it; otherwise the item is removed.
    const bool idn = (StartsWithNoCase(text, u"http://") || StartsWithNoCase(text, u"https://")) &&
                     CURL::ContainsUnicode(UTF16ToUTF8(text).c_str());
    if (!idn) {
        if (const SInt16 item = menu->IndexFromCommand(cmd_AcceptIDNHost)) menu->RemoveItem(item);
    } else if (SMenuItem* item = menu->GetItem(menu->IndexFromCommand(cmd_AcceptIDNHost))) {
        // Must come after UpdateCommandStatus, which sets the items' states from the command
        // chain.
        item->enabled = true;
    }
    UInt32 kind = 0;
    SInt16 menuID = 0, itemIndex = 0;
    if (CContextualMenu::ShowMenu(menu.get(), inMouseDown.macEvent.where, kind, menuID, itemIndex) != 0 || kind != 1)
        return;
    const CommandT command = menu->CommandFromIndex(itemIndex);
    if (command != cmd_AcceptIDNHost) {
        ProcessCommand(command, nullptr);
        return;
    }
    CURL url(UTF16ToUTF8(text).c_str());
    const char* host = url.GetHost();
    if (!host || !*host) return;
    // The list counts from 1. A host already in it, compared exactly, is neither added nor saved
    // again.
    for (UInt16 i = 1; i <= Preferences::sIDNWhiteList.Count(); ++i) {
        const char* known = Preferences::sIDNWhiteList.Get(i);
        if (known && std::string_view(known) == host) return;
    }
    Preferences::sIDNWhiteList.Add(host);
    // If saving fails, the host still stays in the list in memory.
    if (Preferences::Save() != noErr) DebugMessage("The settings could not be saved.\n");
}

// --- The password field ---

CPassWdField::CPassWdField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt32 inMaxChars,
                           LCommander* inSuper)
    : CEditField(inID, inFrame, inSuperView, std::string(), inMaxChars, inSuper) {}

LPane* CPassWdField::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* field = new CPassWdField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                   inData.GetInt("maxChars", kMaxPasswordLength), inCommander);
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

// Callers get the real text here, not the bullets on show.
std::string CPassWdField::GetDescriptor() const { return UTF16ToUTF8(mReal); }

void CPassWdField::SetReal(std::u16string inText) {
    // A maximum of zero or less means 255, and a larger one is held to 255: 300 gives 255, 32
    // stays 32.
    const SInt32 limit = mMaxChars > 0 ? std::min(mMaxChars, kMaxPasswordLength) : kMaxPasswordLength;
    if (SInt32(inText.size()) > limit) {
        // Longer than the field keeps: cut, and said so with a beep rather than silently.
        inText.resize(size_t(limit));
        SysBeep(1);
    }
    mReal = std::move(inText);
    mEngine->SetText(std::u16string(mReal.size(), kMaskChar));
    Refresh();
}

void CPassWdField::SetDescriptor(const std::string& inText) { SetReal(UTF8ToUTF16(inText)); }

void CPassWdField::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                     Str255 outName) {
    switch (inCommand) {
        case cmd_Cut:
        case cmd_Copy:
        case cmd_Undo:
        case cmd_Redo:
            outEnabled = false;  // the text never leaves the field; undo would bring back masks only
            break;
        case cmd_Paste: outEnabled = ScrapTools::IsTextAvailable() > 0; break;
        default: CEditField::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName); break;
    }
}

bool CPassWdField::ObeyCommand(CommandT inCommand, void* ioParam) {
    switch (inCommand) {
        case cmd_Paste: {
            std::string text = ScrapTools::GetText();
            // Cuts at the first line break: "ab\rcd" pastes "ab". With no break, find_first_of
            // returns npos and min keeps the full size.
            text.resize(std::min(text.find_first_of("\r\n"), text.size()));
            // Pasting replaces the whole password rather than inserting at the caret; an empty
            // paste changes nothing.
            if (!text.empty()) SetReal(UTF8ToUTF16(text));
            return true;
        }
        // Reported as handled, so that the inherited field doesn't carry them out on the bullets.
        case cmd_Cut:
        case cmd_Copy:
        case cmd_Undo:
        case cmd_Redo: return true;
        case cmd_Clear: DeleteKey(); return true;
        default: return CEditField::ObeyCommand(inCommand, ioParam);
    }
}

// With eight characters, a caret at 8 removes the last one and a selection from 0 to 8 clears all;
// a caret at 3 or a selection from 3 to 8 beeps. The return at end 0 also covers the empty
// password, on which pop_back must not be called.
void CPassWdField::DeleteKey() {
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    const SInt32 len = SInt32(mReal.size());
    if (end == 0) return;
    if (end != len) {
        SysBeep(1);
    } else if (start == end) {
        mReal.pop_back();
        mEngine->SetText(std::u16string(mReal.size(), kMaskChar));
    } else if (start == 0) {
        mReal.clear();
        mEngine->SetText(u"");
    } else {
        SysBeep(1);
    }
    Refresh();
}

bool CPassWdField::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    // Command keys, Tab, Return, Enter and Escape go to the platform field directly, past
    // CEditField's handling.
    if ((inKeyEvent.modifiers & cmdKey) != 0 || key == 0x09 || key == 0x0D || key == 0x03 || key == 0x1B)
        return LEditField::HandleKeyPress(inKeyEvent);
    SInt32 start, end;
    mEngine->GetSelection(start, end);
    const SInt32 len = SInt32(mReal.size());
    const bool wasEmpty = start == end;
    if (key == 0x08) {
        DeleteKey();
    } else if (key >= 0x1C && key <= 0x1F) {
        mEngine->KeyDown(inKeyEvent);
    } else if (key == 0x04) {
        mEngine->SetSelection(len, len);
    } else if (key == 0x01) {
        mEngine->SetSelection(0, 0);
    } else if (key == 0x7F || key < 0x20) {
        SysBeep(1);
    } else {
        const std::u16string typed = TypedText(inKeyEvent);
        const SInt32 limit = mMaxChars > 0 ? std::min(mMaxChars, kMaxPasswordLength) : kMaxPasswordLength;
        // The number of characters that stay when the typed ones are added: none if the whole text
        // is selected, else all. With 255 of 255 characters, typing over the whole selection is
        // accepted, while typing at the end would make 256 and beeps.
        const SInt32 remaining = end == len && start == 0 ? 0 : len;
        if (remaining + SInt32(typed.size()) > limit || end != len || (start != end && start != 0)) {
            SysBeep(1);
        } else {
            if (start == 0 && end == len) mReal.clear();
            mReal += typed;
            mEngine->SetText(std::u16string(mReal.size(), kMaskChar));
        }
    }
    Refresh();
    SInt32 nowStart, nowEnd;
    mEngine->GetSelection(nowStart, nowEnd);
    // Commands depend on whether there is a selection, not on its extent, so they are renewed only
    // when that changes.
    if (IsTarget() && wasEmpty != (nowStart == nowEnd)) SetUpdateCommandStatus(true);
    return true;
}

void CPassWdField::AdjustMouseSelf(Point, const EventRecord& inEvent, RgnHandle) {
    if (!CContextualMenu::ShowCursor(inEvent)) UCursor::Set(iBeamCursor);
}

bool CPassWdField::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    // Takes text alone, unlike the plain field, which also accepts files.
    return IsEnabled() && inDrag && inDrag->HasFlavor(inItem, kFlavorTypeText);
}

void CPassWdField::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    const std::string text = DragDropTools::GetDragString(inDrag, inItem, false, false);
    if (!text.empty()) SetReal(UTF8ToUTF16(text.substr(0, text.find('\t'))));
}

// Has no drag branch, so a press on selected bullets just places the caret or selects. A click
// that makes the field the target also goes on to tracking, unlike in CEditField.
void CPassWdField::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (CContextualMenu::ShouldShowMenu(true)) {
        DoContext(inMouseDown, false);
        return;
    }
    if (!IsTarget()) SwitchTarget(this);
    TrackTextClick(inMouseDown);
}
