/*
 * Shows the console's text in a window and runs what is typed under it as a script. EvaluateInPage
 * sends the echo, the errors and the answer to Console::Print instead of to a text view, so it
 * works without a console window. The window announces itself with Console::OpenView, takes text
 * through AppendText, and hands its whole text back with Console::CloseView when it is destroyed.
 * The text view keeps UTF-8 lines and counts its scroll position from the end.
 */
#include "browser/diagnostics/ConsoleWindow.h"

#include <algorithm>
#include <map>

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LEditField.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

// Kept free on all four sides of the text, so it is subtracted twice from the height when visible
// lines are counted.
constexpr SInt32 kConsoleMargin = 4;

TextStyle ConsoleStyle() { return UTextDrawing::ThemeStyle(kThemeSmallSystemFont, RGBColor{0, 0, 0}); }

}  // namespace

// ---------------------------------------------------------------------------------------
// ConsoleTextView

ConsoleTextView::ConsoleTextView(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LView(inID, inFrame, inSuperView), mLines(1) {}

LPane* ConsoleTextView::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* view =
        new ConsoleTextView(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*view, inData);
    return view;
}

// Text continues the open line: "a\nb" added to an open "x" gives "xa" and a new open line "b".
// The vector starts with one line and trimming keeps the newest kMaxLines, so back() always has a
// line to work on.
void ConsoleTextView::AppendText(std::string_view inText) {
    for (char c : inText) {
        if (c == '\n' || c == '\r')
            mLines.emplace_back();
        else
            mLines.back().push_back(c);
    }
    // The open line counts: a text ending in a line break leaves an empty one.
    if (mLines.size() > kMaxLines) mLines.erase(mLines.begin(), mLines.begin() + long(mLines.size() - kMaxLines));
    // New text drops any wheel position and brings the end back into view.
    mScrolledBack = 0;
    Refresh();
}

// Breaks go between lines, not after the last one, so appending the result to a new view rebuilds
// the same lines, with the last still open.
std::string ConsoleTextView::GetText() const {
    std::string text;
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text += mLines[i];
    }
    return text;
}

bool ConsoleTextView::WheelMoved(Point, SInt32, SInt32 inDeltaV) {
    if (inDeltaV == 0) return false;
    // Each wheel event moves three lines whatever the size of its delta; a positive one goes back
    // to older text. The sum is signed so that going below 0 can be clamped instead of wrapping.
    const SInt64 back = SInt64(mScrolledBack) + (inDeltaV > 0 ? 3 : -3);
    // The upper limit of one less than the line count keeps the oldest line in view.
    mScrolledBack = size_t(std::clamp<SInt64>(back, 0, SInt64(mLines.size()) - 1));
    Refresh();
    return true;
}

void ConsoleTextView::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRect(&frame);
    const TextStyle style = ConsoleStyle();
    const SInt32 lineHeight = std::max<SInt32>(1, UTextDrawing::LineHeight(style));
    // Whole lines only, and at least one: a frame 200 high with lines of 12 gives (200 - 8) / 12 =
    // 16.
    const size_t visible = size_t(std::max<SInt32>(1, (frame.bottom - frame.top - 2 * kConsoleMargin) / lineHeight));
    const size_t end = mLines.size() - std::min(mScrolledBack, mLines.size() - 1);
    const size_t first = end > visible ? end - visible : 0;
    SInt32 top = frame.top + kConsoleMargin;
    for (size_t i = first; i < end; ++i, top += lineHeight) {
        const Rect box{top, frame.left + kConsoleMargin, top + lineHeight, frame.right - kConsoleMargin};
        UTextDrawing::DrawWithJustification(UTF8ToUTF16(mLines[i]), box, teFlushLeft, style);
    }
}

// ---------------------------------------------------------------------------------------
// ConsoleWindow

LPane* ConsoleWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<ConsoleWindow>(inData, inCommander, kConsoleWindowID);
}

// Gives null when OpenOnce returns nothing or a window of another class.
ConsoleWindow* ConsoleWindow::Open() {
    return dynamic_cast<ConsoleWindow*>(WindowTools::OpenOnce(kConsoleWindowID, nullptr));
}

void ConsoleWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kConsoleWindowKind, left, top, width, height);
    WindowTools::ResizeForScreen(this, left, top, width, height);
    // OpenView returns the text that was waiting for a view, which is shown before anything else
    // arrives.
    const std::string waiting = Console::OpenView(this);
    if (ConsoleTextView* text = GetTextView()) text->AppendText(waiting);
    if (LEditField* input = GetInputField()) SetLatentSub(input);
}

// Size and text are collected here because the panes and the window itself still exist while this
// body runs; the base class destructors come after it.
ConsoleWindow::~ConsoleWindow() {
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kConsoleWindowKind, left, top, width, height);
    ConsoleTextView* text = GetTextView();
    Console::CloseView(this, text ? text->GetText() : std::string());
}

ConsoleTextView* ConsoleWindow::GetTextView() const {
    return dynamic_cast<ConsoleTextView*>(const_cast<ConsoleWindow*>(this)->FindPaneByID(kTextPane));
}

LEditField* ConsoleWindow::GetInputField() const {
    return dynamic_cast<LEditField*>(const_cast<ConsoleWindow*>(this)->FindPaneByID(kInputField));
}

void ConsoleWindow::AppendText(std::string_view inText) {
    if (ConsoleTextView* text = GetTextView()) text->AppendText(inText);
}

// Without a browser window the null tab is still passed on, so the input is echoed and the reason
// printed.
void ConsoleWindow::Evaluate(const std::string& inText) {
    BrowserWindow* browser = BrowserWindow::GetTopBrowser();
    EvaluateInPage(browser ? browser->GetCurrentTab() : nullptr, inText, nullptr);
}

void ConsoleWindow::EvaluateInPage(BrowserArea* tab, const std::string& inText, const UniChar* inTarget) {
    if (inText.empty()) return;
    Console::Print("> " + inText + "\n");
    if (!tab) {
        Console::Print("No page is open to evaluate in.\n");
        return;
    }
    // What the run added to the page's error report is its answer too.
    std::map<long, int32_t> reported;
    // The error count of each document is noted before the run, so that older errors are not taken
    // for this run's.
    if (ErrorReporter* before = tab->GetErrorReporter())
        for (int32_t i = 1; i <= before->CountDocuments(); ++i)
            reported[before->GetDocumentID(i)] = before->Count(before->GetDocumentID(i));
    bool answered = false;
    const std::u16string result = tab->RunScript(inText, inTarget, answered);
    bool failed = false;
    // The reporter is asked for again, since there may have been none before the run.
    if (ErrorReporter* after = tab->GetErrorReporter()) {
        for (int32_t i = 1; i <= after->CountDocuments(); ++i) {
            const long id = after->GetDocumentID(i);
            // A count of 2 before and 4 after prints rows 3 and 4. A document that is new since
            // the run has no entry in the map, reads as 0 and has all its rows printed.
            for (int32_t row = reported[id] + 1; row <= after->Count(id); ++row) {
                std::string message;
                unsigned char kind = 0;
                if (after->GetError(id, row, message, kind)) Console::Print(message + "\n");
                failed = true;
            }
        }
    }
    // Errors replace the answer, even if the script also returned a value.
    if (failed) return;
    Console::Print((answered ? UTF16ToUTF8(result) : std::string("undefined")) + "\n");
}

bool ConsoleWindow::HandleKeyPress(const EventRecord& inKeyEvent) {
    const char c = char(inKeyEvent.message & charCodeMask);
    LEditField* input = GetInputField();
    // Return (0x0D) and Enter (0x03) evaluate only while the input field has the keys; otherwise
    // LWindow handles them.
    if (input && input->IsTarget() && (c == 0x0D || c == 0x03)) {
        const std::string text = UTF16ToUTF8(input->GetText());
        input->SetText(u"");
        Evaluate(text);
        return true;
    }
    return LWindow::HandleKeyPress(inKeyEvent);
}

void RegisterConsoleWindowClasses() {
    URegistrar::RegisterClass("JCon", &ConsoleWindow::Create);
    URegistrar::RegisterClass("CnTx", &ConsoleTextView::Create);
}
