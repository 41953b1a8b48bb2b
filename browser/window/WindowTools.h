#pragma once

// Window helpers shared by the browser's windows and dialogs: windows from view resources,
// the modal dialog loop, and pane values by pane id. (The placement, Window menu and
// arranging tools join here with the browser window.)

#include <memory>
#include <string>

#include "platform/framework/LCommander.h"
#include "platform/views/LPane.h"

class LWindow;
class StDialogHandler;

class WindowTools {
public:
    // The window of view resource inResID, shown in front; null when it cannot be made.
    static LWindow* Open(SInt16 inResID, LCommander* inSuper);
    // The open window whose pane id is inID (dialogs carry their resource id); null when none.
    static LWindow* FindWindowByID(PaneIDT inID);

    // The modal loop of an opened dialog: a handler that hears its controls.
    static std::unique_ptr<StDialogHandler> StartDialog(LWindow* inDialog, LCommander* inSuper);
    // The next message of the loop (msg_Nothing between messages).
    static MessageT DoDialog(StDialogHandler& inHandler);
    // Closes the dialog.
    static void EndDialog(std::unique_ptr<StDialogHandler> inHandler);
    // Runs dialog inResID to its end (900, 901, or a third button's 3 or 10) and answers
    // the message; 901 without showing anything when the id is negative, a window with that
    // id is open already, or the dialog cannot be made.
    static MessageT DoDialog(SInt16 inResID, LCommander* inSuper);
    static bool IsEndingMessage(MessageT inMessage);

    // Pane values by pane id (nothing happens for a missing pane or one of another kind).
    static void SetText(LWindow* inWindow, PaneIDT inID, const std::string& inText);  // captions, fields, buttons
    static std::string GetText(LWindow* inWindow, PaneIDT inID);
    static void SetValue(LWindow* inWindow, PaneIDT inID, SInt32 inValue);  // check boxes, pop-ups (1-based)
    static SInt32 GetValue(LWindow* inWindow, PaneIDT inID);
    // Radio buttons inFirstID, inFirstID + 1, ...: the one at 0-based position inPosition on.
    static void SetRadioGroup(LWindow* inWindow, PaneIDT inFirstID, SInt32 inCount, SInt32 inPosition);
    static SInt32 GetRadioGroup(LWindow* inWindow, PaneIDT inFirstID, SInt32 inCount);
    static void SetVisible(LWindow* inWindow, PaneIDT inID, bool inVisible);
    static void SetEnabled(LWindow* inWindow, PaneIDT inID, bool inEnabled);
};
