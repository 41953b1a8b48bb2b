/*
 * Lists the script errors and warnings of a page and evaluates typed text in the page or one of
 * its frames. The window passes a JSDebuggerError list to its list view; both keep plain pointers
 * to it and neither deletes it. The selection lives in that list, so drawing, clicking, the Edit
 * commands and the delete keys all work from the same entry number, counted from 1 with 0 for
 * none. Buttons reach the window as messages, and evaluation goes through
 * ConsoleWindow::EvaluateInPage, with the answer printed to the console.
 */
#include "browser/diagnostics/JSDebuggerWindow.h"

#include <algorithm>
#include <deque>

#include "browser/controls/ScrapTools.h"
#include "browser/diagnostics/ConsoleWindow.h"
#include "browser/page/BrowserArea.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Document.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LEditField.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdControl.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"
#include "scripting/diagnostics/JSDebuggerError.h"

namespace {

// Row colours by kind (16-bit parts): parse and run-time warnings, parse and run-time errors.
constexpr RGBColor kParserWarning{0xFFFF, 0xFFFF, 0xCCCC}, kRuntimeWarning{0xFFFF, 0xFFFF, 0xDDDD},
    kParserError{0xFFFF, 0xCCCC, 0xCCCC}, kRuntimeError{0xFFFF, 0xDDDD, 0xDDDD};
// Replaces the colour of the row's kind; the text on it is drawn in white.
constexpr RGBColor kSelectedRow{0x3333, 0x5555, 0x9999};

// Draws one line of text. inBaselineTop is the top edge of the line's box, and the box is one line
// height tall.
void DrawRowText(const std::string& inText, SInt32 inLeft, SInt32 inBaselineTop, SInt32 inRight,
                 const TextStyle& inStyle) {
    const Rect box{inBaselineTop, inLeft, inBaselineTop + UTextDrawing::LineHeight(inStyle), inRight};
    UTextDrawing::DrawWithJustification(UTF8ToUTF16(inText), box, teFlushLeft, inStyle);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CJSDebuggerErrorList

CJSDebuggerErrorList::CJSDebuggerErrorList(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : LView(inID, inFrame, inSuperView), LCommander(inSuper) {}

LPane* CJSDebuggerErrorList::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* view = new CJSDebuggerErrorList(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                          inSuperView, inCommander);
    URegistrar::ApplyPaneData(*view, inData);
    return view;
}

// The list may be null, which leaves the view blank and its commands disabled. The pointer has to
// be replaced or cleared before the list goes away, because each redraw reads through it.
void CJSDebuggerErrorList::SetErrorList(JSDebuggerError* inList) {
    mList = inList;
    Update();
}

// Nothing is cached from the list, so a redraw is enough to show its changes.
void CJSDebuggerErrorList::Update() { Refresh(); }

void CJSDebuggerErrorList::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, rule{0xCCCC, 0xCCCC, 0xCCCC};
    RGBBackColor(&white);
    EraseRect(&frame);
    if (!mList) return;
    const TextStyle bold = [] {
        TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
        style.bold = true;
        return style;
    }();
    const TextStyle plain = UTextDrawing::ThemeStyle(kThemeSmallSystemFont);
    // The newest entries at the bottom; what does not fit scrolls away at the top.
    const size_t count = mList->Count();
    // At least one row is assumed, even in a frame lower than a row.
    const size_t visible = size_t(std::max<SInt32>(1, (frame.bottom - frame.top) / kRowHeight));
    // Entries count from 1: with 10 entries and 4 visible rows, first is 10 - 4 + 1 = 7 and
    // entries 7 to 10 are drawn. ClickSelf repeats this sum and must stay in step with it, or
    // clicks would select the wrong entry.
    const size_t first = count > visible ? count - visible + 1 : 1;
    SInt32 top = frame.top;
    for (size_t n = first; n <= count; ++n, top += kRowHeight) {
        const JSDebuggerError::Entry* entry = mList->Get(n);
        // The fill stops two pixels short of the row height, leaving one white pixel line above
        // the grey rule.
        const Rect row{top, frame.left, top + kRowHeight - 2, frame.right};
        // The order of the tests matters: selection comes before kind, and the combined test for
        // run-time errors before the one for errors alone.
        const RGBColor fill = entry->selected                  ? kSelectedRow
                              : entry->error && entry->runtime ? kRuntimeError
                              : entry->error                   ? kParserError
                              : entry->runtime                 ? kRuntimeWarning
                                                               : kParserWarning;
        RGBForeColor(&fill);
        PaintRect(&row);
        RGBForeColor(&rule);
        MoveTo(frame.left, top + kRowHeight - 1);
        LineTo(frame.right, top + kRowHeight - 1);
        TextStyle heading = bold, text = plain;
        if (entry->selected) heading.color = text.color = white;
        DrawRowText(entry->error ? "Error" : "Warning", frame.left + 4, top + 1, frame.left + 64, heading);
        // A negative line number means that there is none to show; 0 is still printed.
        if (entry->line >= 0)
            DrawRowText("(" + std::to_string(entry->line) + ")", frame.left + 16, top + 16, frame.left + 64, text);
        DrawRowText(entry->message, frame.left + 64, top + 1, frame.right - 4, text);
        DrawRowText(entry->source, frame.left + 64, top + 16, frame.right - 4, text);
    }
}

// Takes the keys even when the click lands on no entry, so that the Edit commands and the delete
// keys come to this list.
void CJSDebuggerErrorList::ClickSelf(const SMouseDownEvent& inMouseDown) {
    SwitchTarget(this);
    Rect frame;
    if (!mList || !CalcLocalFrameRect(frame)) return;
    const size_t count = mList->Count();
    const size_t visible = size_t(std::max<SInt32>(1, (frame.bottom - frame.top) / kRowHeight));
    const size_t first = count > visible ? count - visible + 1 : 1;
    // Turns the height into an entry: with first at 7, a click in the third row gives 7 + 2 = 9. A
    // point above the frame counts as the first row, which also keeps a negative value out of the
    // unsigned sum.
    const size_t n = first + size_t(std::max<SInt32>(0, inMouseDown.whereLocal.v - frame.top) / kRowHeight);
    // A click below the last entry leaves the selection as it was.
    if (n > count) return;
    (void)mList->Select(n);
    Refresh();
}

// Used by Cut, Clear and both delete keys, so that each of them removes the entry and redraws in
// the same way.
void CJSDebuggerErrorList::RemoveSelected() {
    if (!mList) return;
    mList->Remove(mList->GetSelected());
    Refresh();
}

bool CJSDebuggerErrorList::ObeyCommand(CommandT inCommand, void* ioParam) {
    // Null when there is no list or no entry for the selection; Copy and Cut then put nothing on
    // the clipboard.
    const JSDebuggerError::Entry* selected = mList ? mList->Get(mList->GetSelected()) : nullptr;
    switch (inCommand) {
        case cmd_Copy:
        case cmd_Cut:
            if (selected) {
                // Message and source are joined into a string of their own before Cut removes the
                // entry that selected points to. The carriage return puts them on separate lines.
                const std::string text = selected->message + "\r" + selected->source;
                (void)ScrapTools::PutText(text.c_str(), SInt32(text.size()));
            }
            if (inCommand == cmd_Cut) RemoveSelected();
            // The command counts as handled even without a selection and does not go on to the
            // super commander.
            return true;
        case cmd_Clear: RemoveSelected(); return true;
        default: return LCommander::ObeyCommand(inCommand, ioParam);
    }
}

void CJSDebuggerErrorList::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                             Str255 outName) {
    switch (inCommand) {
        case cmd_Copy:
        case cmd_Cut:
        // The three commands need a list and a selected entry, since 0 stands for no selection.
        case cmd_Clear: outEnabled = mList && mList->GetSelected() != 0; return;
        default: LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }
}

bool CJSDebuggerErrorList::HandleKeyPress(const EventRecord& inKeyEvent) {
    const char c = char(inKeyEvent.message & charCodeMask);
    // Backspace (0x08) and forward delete (0x7F) are both taken, whether or not an entry is
    // selected.
    if (c == 0x08 || c == 0x7F) {
        RemoveSelected();
        return true;
    }
    return LCommander::HandleKeyPress(inKeyEvent);
}

// ---------------------------------------------------------------------------------------
// CJSDebuggerWindow

LPane* CJSDebuggerWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<CJSDebuggerWindow>(inData, inCommander, kDebuggerWindowID);
}

void CJSDebuggerWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kDebuggerWindowKind, left, top, width, height);
    WindowTools::ResizeForScreen(this, left, top, width, height);
    // Button clicks arrive in ListenToMessage. A button that is absent from the window's resource
    // is skipped.
    for (PaneIDT id : {kEvaluateButton, kClearInputButton, kClearListButton, kConsoleButton})
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
    // The input field gets the keys when the window becomes active, so typing can start without a
    // click.
    if (LEditField* input = GetInputField()) SetLatentSub(input);
}

// The page is told first, so that it learns of the closing while this window is still whole. The
// list view is then cut off from the list, because it is a pane that outlives this body and is
// destroyed later by the base class.
CJSDebuggerWindow::~CJSDebuggerWindow() {
    if (mArea) mArea->DebuggerClosed(this);
    if (CJSDebuggerErrorList* list = GetErrorListView()) list->SetErrorList(nullptr);
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kDebuggerWindowKind, left, top, width, height);
}

LEditField* CJSDebuggerWindow::GetInputField() const {
    return dynamic_cast<LEditField*>(const_cast<CJSDebuggerWindow*>(this)->FindPaneByID(kInputField));
}

CJSDebuggerErrorList* CJSDebuggerWindow::GetErrorListView() const {
    return dynamic_cast<CJSDebuggerErrorList*>(const_cast<CJSDebuggerWindow*>(this)->FindPaneByID(kErrorListPane));
}

// List and page are set together: the list feeds the view, while the page is needed for evaluating
// and for the frames menu. Neither is owned here.
void CJSDebuggerWindow::SetErrorList(JSDebuggerError* inList, BrowserArea* inArea) {
    mList = inList;
    mArea = inArea;
    if (CJSDebuggerErrorList* list = GetErrorListView()) list->SetErrorList(inList);
}

void CJSDebuggerWindow::UpdateErrorList() {
    if (CJSDebuggerErrorList* list = GetErrorListView()) list->Update();
}

// Rebuilds the frames menu from the page's present documents. Everything after the first item is
// removed, from the end so that the remaining numbers do not shift; without a page just that first
// item remains.
void CJSDebuggerWindow::UpdateFrames() {
    auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(kFramePopup));
    LMenu* menu = popup ? popup->GetMacMenu() : nullptr;
    if (!menu) return;
    while (menu->CountItems() > 1) menu->RemoveItem(menu->CountItems());
    Document* top = mArea ? mArea->GetDocument() : nullptr;
    // Taking from the front and adding children at the back gives the breadth-first order: with
    // frames A and B in the page and C inside A, the items after the first are A, B, C, with
    // values 2, 3 and 4.
    std::deque<Document*> queue;
    if (top)
        for (Document* child : top->GetChildDocuments()) queue.push_back(child);
    // The top document is the first item; its frames follow, breadth first.
    while (!queue.empty()) {
        Document* document = queue.front();
        queue.pop_front();
        if (!document) continue;
        SMenuItem item;
        const UniChar* name = document->GetName();
        item.text = name ? UTF16ToUTF8(reinterpret_cast<const char16_t*>(name)) : std::string("(no name)");
        (void)menu->InsertItem(item, menu->CountItems());
        for (Document* child : document->GetChildDocuments()) queue.push_back(child);
    }
    popup->MenuChanged();
    // Goes back to the top document, since an earlier choice may now number a different frame.
    popup->SetValue(1);
    UpdateErrorList();
}

// Does nothing without a page, an input field or any text. The input stays in the field
// afterwards, so it can be changed and run again.
void CJSDebuggerWindow::Evaluate() {
    LEditField* input = GetInputField();
    if (!mArea || !input) return;
    const std::string text = UTF16ToUTF8(input->GetText());
    if (text.empty()) return;
    auto* popup = dynamic_cast<LStdPopupMenu*>(FindPaneByID(kFramePopup));
    // Without a pop-up the value is 1, the top document, and the test below then stops before
    // popup is used.
    const SInt32 chosen = popup ? popup->GetValue() : 1;
    std::u16string target;
    // Items after the first carry a frame's name as UTF-8, which is turned back into UTF-16 to
    // name the target. For the first item target stays empty and null is passed, meaning the top
    // document.
    if (chosen > 1 && popup->GetMacMenu()) target = UTF8ToUTF16(popup->GetMacMenu()->GetItem(SInt16(chosen))->text);
    ConsoleWindow::EvaluateInPage(mArea, text,
                                  target.empty() ? nullptr : reinterpret_cast<const UniChar*>(target.c_str()));
}

void CJSDebuggerWindow::ListenToMessage(MessageT inMessage, void*) {
    switch (inMessage) {
        case msg_ClearInput:
            if (LEditField* input = GetInputField()) input->SetText(u"");
            break;
        case msg_ClearList:
            // The entries are removed before the view is refreshed, so the redraw finds the list
            // empty.
            if (mList) mList->RemoveAll();
            UpdateErrorList();
            break;
        case msg_OpenConsole: (void)ConsoleWindow::Open(); break;
        case msg_Evaluate: Evaluate(); break;
        default: break;
    }
}

bool CJSDebuggerWindow::HandleKeyPress(const EventRecord& inKeyEvent) {
    // Enter evaluates; Return too while the input field has the keys.
    const char c = char(inKeyEvent.message & charCodeMask);
    LEditField* input = GetInputField();
    // Return outside the input field goes on to LWindow, while Enter evaluates wherever the keys
    // are.
    if (c == 0x03 || (c == 0x0D && input && input->IsTarget())) {
        Evaluate();
        return true;
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

// The window's resource names both classes, so they have to be registered before a debugger window
// is built.
void RegisterDebuggerWindowClasses() {
    URegistrar::RegisterClass("JSDb", &CJSDebuggerWindow::Create);
    URegistrar::RegisterClass("JSDe", &CJSDebuggerErrorList::Create);
}
