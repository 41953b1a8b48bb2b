#pragma once

// Window helpers shared by the browser's windows and dialogs: windows from view resources,
// the modal dialog loop, pane values by pane id, placing a window on its screen, and where a
// link or bookmark opens by the modifier keys. (The Window menu and arranging tools join
// here with the browser window.)

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LCommander.h"
#include "platform/views/LPane.h"

class LWindow;
class StDialogHandler;
struct OpenURLMessage;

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

    // --- Placement ---
    // The window's content area in global coordinates: its top-left corner and its size,
    // the values the window positions store keeps.
    static void GetWindSize(const LWindow* inWindow, SInt16& outLeft, SInt16& outTop, SInt16& outWidth,
                            SInt16& outHeight);
    // Moves and sizes the window to a remembered place (a width and height of 0 keep its size,
    // all four 0 its place) and keeps it inside the usable part of its screen.
    static void ResizeForScreen(LWindow* inWindow, SInt16 inLeft, SInt16 inTop, SInt16 inWidth, SInt16 inHeight);
    // The same rule on rectangles: the content area inContent (global) at a remembered place,
    // kept inside inLimit (the screen's usable bounds). The window's own frame around its
    // content is the window manager's, so content and frame are one rectangle here.
    static Rect PlaceOnScreen(const Rect& inContent, const Rect& inLimit, SInt32 inLeft, SInt32 inTop, SInt32 inWidth,
                              SInt32 inHeight);

    // --- The window list ---
    // The front window, or null.
    static LWindow* GetTop();
    // Whether the frontmost window with that id is the front window.
    static bool IsTop(PaneIDT inID);
    static bool TopWindowIsModal();
    // The window with that id brought to the front, or a new one when none is open.
    static LWindow* OpenOnce(SInt16 inResID, LCommander* inSuper);

    // --- Arranging browser windows ---
    // Cascade (6000), side by side (6002), one above the other (6003): the browser windows
    // are placed from the backmost to the front one inside the main screen's usable area.
    static constexpr CommandT kCascade = 6000, kSideBySide = 6002, kStacked = 6003;
    static void ArrangeWindows(CommandT inCommand);
    // The content rectangles for inCount windows inside inLimit (the usable area already
    // inset by 3), in placing order; empty for one window or fewer.
    static std::vector<Rect> ArrangePlaces(CommandT inCommand, SInt32 inCount, const Rect& inLimit);

    // --- Minimising windows ---
    // The front window (inFrontOnly; the second window of the list then comes to the front),
    // or every window, minimised to the desktop's task bar.
    static void CollapseWindows(bool inFrontOnly);
    // Whether that can be done: the front window, or the first window of the list, is shown,
    // not modal and not minimised yet.
    static bool AreWindowsCollapsable(bool inFrontOnly);
    // Whether the window is shown and may be minimised now.
    static bool IsCollapsable(const LWindow* inWindow);

    // --- Where links open ---
    // With Command a new window (or tab, by the settings); with it Shift opens behind and
    // Option as a tab. kCurrentModifiers stands for the keys held now.
    static constexpr UInt16 kCurrentModifiers = 65535;
    static void GetDestination(UInt16 inModifiers, bool& outNewWin, bool& outInBack, bool& outAsTab);
    // The same, into a message's switches.
    static void GetDestination(UInt16 inModifiers, OpenURLMessage& ioMessage);
};
