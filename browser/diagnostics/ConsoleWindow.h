#pragma once

// The script console window (window 162, class "JCon", remembered as window kind 6): the text
// the console collects (scripts' debug() and dump(), the program's diagnostics), the most
// recent kMaxLines lines of it, shown from the end; and an input line under it whose text,
// on Return or Enter, is evaluated in the page of the front browser window's current tab. The
// console prints the input and the answer (the value as text, or the errors it caused).

#include <string>
#include <string_view>
#include <vector>

#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "scripting/diagnostics/Console.h"

class BrowserArea;
class LEditField;
class ViewData;

inline constexpr SInt16 kConsoleWindowID = 162;
inline constexpr UInt8 kConsoleWindowKind = 6;

// The console's text ("CnTx"): lines of text drawn from the top of the view, scrolled so that
// the last line shows, or as far back as the wheel took it.
class ConsoleTextView : public LView {
public:
    static constexpr size_t kMaxLines = 5120;

    ConsoleTextView(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Appends text at the end (line breaks start new lines) and shows the end; the oldest
    // lines go beyond kMaxLines.
    void AppendText(std::string_view inText);
    std::string GetText() const;
    size_t CountLines() const { return mLines.size(); }
    const std::vector<std::string>& GetLines() const { return mLines; }

    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;

protected:
    void DrawSelf() override;

private:
    std::vector<std::string> mLines;  // the last one is the line still open (maybe empty)
    size_t mScrolledBack = 0;         // lines above the end the wheel moved to
};

class ConsoleWindow : public LWindow, public ConsoleView {
public:
    static constexpr PaneIDT kTextPane = 2, kInputField = 5;

    using LWindow::LWindow;
    ~ConsoleWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    // Brings the console window to the front, or opens it.
    static ConsoleWindow* Open();

    // ConsoleView.
    void AppendText(std::string_view inText) override;

    // Evaluates a text in the front page and prints the text and its answer.
    void Evaluate(const std::string& inText);
    // Evaluates a text in a page view's document (a frame's by its name; null: the top one)
    // and prints the text and its answer: the value as text, or the errors it reported.
    static void EvaluateInPage(BrowserArea* inArea, const std::string& inText, const UniChar* inTarget);

    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    ConsoleTextView* GetTextView() const;
    LEditField* GetInputField() const;

protected:
    void FinishCreateSelf() override;
};

void RegisterConsoleWindowClasses();
