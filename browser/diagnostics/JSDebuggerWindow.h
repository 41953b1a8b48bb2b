#pragma once

// The script debugger window of a page view (view 215, class "JSDb", remembered as window
// kind 7): the page's recorded script errors and warnings (JSDebuggerError) in a list of
// 32-pixel rows coloured by kind, an input field whose text is evaluated in the page or in the
// frame chosen in the pop-up menu (the Evaluate button, or Enter), and buttons that clear the
// input, clear the list and open the script console, where the answers are printed.
//
// The engine has no hooks to stop a running script: the window lists what scripts reported and
// evaluates what the user types; it does not step through scripts.
//
// The page view owns the list; the window points at the view, which forgets the window when
// it goes and closes it when the view goes.

#include "platform/framework/LCommander.h"
#include "platform/framework/LListener.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"

class BrowserArea;
class JSDebuggerError;
class LEditField;
class LStdPopupMenu;
class ViewData;

inline constexpr SInt16 kDebuggerWindowID = 215;
inline constexpr UInt8 kDebuggerWindowKind = 7;

// The list of entries ("JSDe"): one 32-pixel row per entry, the newest at the bottom.
class CJSDebuggerErrorList : public LView, public LCommander {
public:
    static constexpr SInt32 kRowHeight = 32;

    CJSDebuggerErrorList(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetErrorList(JSDebuggerError* inList);
    // The list changed: the image fits the entries and shows the newest.
    void Update();

    bool ObeyCommand(CommandT inCommand, void* ioParam) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

private:
    void RemoveSelected();

    JSDebuggerError* mList = nullptr;  // not owned: the page view's
};

class CJSDebuggerWindow : public LWindow, public LListener {
public:
    static constexpr PaneIDT kErrorListPane = 2, kInputField = 5, kFramePopup = 6, kEvaluateButton = 7,
                             kClearInputButton = 8, kClearListButton = 9, kConsoleButton = 11;
    static constexpr MessageT msg_ClearInput = 8, msg_ClearList = 9, msg_OpenConsole = 11, msg_Evaluate = 900;

    using LWindow::LWindow;
    ~CJSDebuggerWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Binds the window to a page view and its list (null: to nothing).
    void SetErrorList(JSDebuggerError* inList, BrowserArea* inArea);
    // The pop-up menu lists the page's documents, the top one first, then their frames breadth
    // first, by name.
    void UpdateFrames();
    void UpdateErrorList();
    // Evaluates the input field's text in the chosen document; the answer goes to the console.
    void Evaluate();

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    LEditField* GetInputField() const;
    CJSDebuggerErrorList* GetErrorListView() const;

protected:
    void FinishCreateSelf() override;

private:
    JSDebuggerError* mList = nullptr;  // not owned: the page view's
    BrowserArea* mArea = nullptr;      // not owned: it forgets this window when it goes
};

void RegisterDebuggerWindowClasses();
