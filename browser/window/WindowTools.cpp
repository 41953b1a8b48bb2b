/*
 * Opens, finds, reads and places windows through the framework's shared window list, keeping
 * nothing between calls. Open gives a window without a pane number its resource number, and
 * FindWindowByID, OpenOnce and DoDialog use that number to find it again. A dialog runs through
 * Open, StartDialog, repeated DoDialog calls and EndDialog, in that order. Placing is split in
 * two: PlaceOnScreen and ArrangePlaces only compute rectangles, which ResizeForScreen and
 * ArrangeWindows then apply.
 */
#include "browser/window/WindowTools.h"
#include "browser/window/WindowMessages.h"

#include <algorithm>

#include "platform/framework/LException.h"
#include "platform/views/LCaption.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"
#include "platform/views/URegistrar.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LWindow.h"
#include "platform/display/Display.h"
#include "platform/views/UScreens.h"
#include "platform/toolbox/DebugOutput.h"

// Returns null when the framework throws an LException, so callers have to test the result.
// Without inSuper the top commander becomes the window's superior.
LWindow* WindowTools::Open(SInt16 inResID, LCommander* inSuper) {
    try {
        LWindow* window = UReanimator::CreateWindow(inResID, inSuper ? inSuper : LCommander::GetTopCommander());
        // Only a window without a number gets the resource's; one that brings its own number is
        // found under that one instead.
        if (window->GetPaneID() == PaneIDT_Unspecified) window->SetPaneID(inResID);
        window->Show();
        window->Select();
        return window;
    } catch (const LException& e) {
        DebugMessage(("Window " + std::to_string(inResID) + " could not be made: error " +
                      std::to_string(e.GetErrorCode()) + "\n")
                         .c_str());
        return nullptr;
    }
}

// When several windows share a number, the first in list order is returned.
LWindow* WindowTools::FindWindowByID(PaneIDT inID) {
    for (LWindow* window : LWindow::GetWindowList()) {
        if (window->GetPaneID() == inID) return window;
    }
    return nullptr;
}

// The caller owns the handler and has to keep it for as long as the dialog runs.
std::unique_ptr<StDialogHandler> WindowTools::StartDialog(LWindow* inDialog, LCommander*) {
    return std::make_unique<StDialogHandler>(inDialog);
}

MessageT WindowTools::DoDialog(StDialogHandler& inHandler) { return inHandler.DoDialog(); }

// Takes the handler by value, so the caller has to move it in; the handler is destroyed here.
void WindowTools::EndDialog(std::unique_ptr<StDialogHandler> inHandler) { inHandler.reset(); }

// Decides when the loop in DoDialog stops; a dialog button that should close its dialog has to
// send one of these four messages.
bool WindowTools::IsEndingMessage(MessageT inMessage) {
    return inMessage == msg_OK || inMessage == msg_Cancel || inMessage == 3 || inMessage == 10;
}

// Runs a dialog from opening to end. It also answers msg_Cancel for a negative number, for a
// dialog that is already open and for one that cannot be made, so callers cannot tell these from
// the user's Cancel.
MessageT WindowTools::DoDialog(SInt16 inResID, LCommander* inSuper) {
    if (inResID < 0 || FindWindowByID(inResID)) return msg_Cancel;
    LWindow* dialog = Open(inResID, inSuper);
    if (!dialog) return msg_Cancel;
    std::unique_ptr<StDialogHandler> handler = StartDialog(dialog, inSuper);
    // Messages that do not end the dialog are dropped by the loop, which then asks the handler
    // again.
    MessageT message = msg_Nothing;
    while (!IsEndingMessage(message)) message = DoDialog(*handler);
    EndDialog(std::move(handler));
    return message;
}

// Tries the pane as a caption, an edit field and a control in turn. A null window, a missing pane
// or another kind of pane is passed over silently.
void WindowTools::SetText(LWindow* inWindow, PaneIDT inID, const std::string& inText) {
    LPane* pane = inWindow ? inWindow->FindPaneByID(inID) : nullptr;
    if (auto* caption = dynamic_cast<LCaption*>(pane))
        caption->SetDescriptor(inText);
    else if (auto* field = dynamic_cast<LEditField*>(pane))
        field->SetDescriptor(inText);
    else if (auto* control = dynamic_cast<LControl*>(pane))
        control->SetDescriptor(inText);
}

// An empty result can mean empty text, but also a null window or a missing pane.
std::string WindowTools::GetText(LWindow* inWindow, PaneIDT inID) {
    LPane* pane = inWindow ? inWindow->FindPaneByID(inID) : nullptr;
    if (auto* caption = dynamic_cast<LCaption*>(pane)) return caption->GetDescriptor();
    if (auto* field = dynamic_cast<LEditField*>(pane)) return field->GetDescriptor();
    if (auto* control = dynamic_cast<LControl*>(pane)) return control->GetDescriptor();
    return {};
}

void WindowTools::SetValue(LWindow* inWindow, PaneIDT inID, SInt32 inValue) {
    if (auto* control = dynamic_cast<LControl*>(inWindow ? inWindow->FindPaneByID(inID) : nullptr))
        control->SetValue(inValue);
}

// Gives 0 for a missing control too, which looks the same as a control that is off.
SInt32 WindowTools::GetValue(LWindow* inWindow, PaneIDT inID) {
    auto* control = dynamic_cast<LControl*>(inWindow ? inWindow->FindPaneByID(inID) : nullptr);
    return control ? control->GetValue() : 0;
}

// Relies on the group's panes having consecutive numbers. A position outside the group, such as
// the -1 GetRadioGroup returns, does nothing; the other buttons are not changed here.
void WindowTools::SetRadioGroup(LWindow* inWindow, PaneIDT inFirstID, SInt32 inCount, SInt32 inPosition) {
    if (inPosition >= 0 && inPosition < inCount) SetValue(inWindow, inFirstID + inPosition, 1);
}

// Returns the position within the group, not the pane number: with a first number of 20 and pane
// 22 on, the answer is 2. If several are on, the lowest wins, and -1 means none.
SInt32 WindowTools::GetRadioGroup(LWindow* inWindow, PaneIDT inFirstID, SInt32 inCount) {
    for (SInt32 i = 0; i < inCount; ++i) {
        if (GetValue(inWindow, inFirstID + i) != 0) return i;
    }
    return -1;
}

void WindowTools::SetVisible(LWindow* inWindow, PaneIDT inID, bool inVisible) {
    if (LPane* pane = inWindow ? inWindow->FindPaneByID(inID) : nullptr) {
        if (inVisible)
            pane->Show();
        else
            pane->Hide();
    }
}

void WindowTools::SetEnabled(LWindow* inWindow, PaneIDT inID, bool inEnabled) {
    if (LPane* pane = inWindow ? inWindow->FindPaneByID(inID) : nullptr) {
        if (inEnabled)
            pane->Enable();
        else
            pane->Disable();
    }
}

// inWindow must not be null here, unlike in the functions above.
void WindowTools::GetWindSize(const LWindow* inWindow, SInt16& outLeft, SInt16& outTop, SInt16& outWidth,
                              SInt16& outHeight) {
    const Rect bounds = inWindow->GetGlobalBounds();
    outLeft = SInt16(bounds.left);
    outTop = SInt16(bounds.top);
    outWidth = SInt16(bounds.right - bounds.left);
    outHeight = SInt16(bounds.bottom - bounds.top);
}

// A width or height of 0 means keeping inContent's rectangle and only pushing it back inside. One
// pixel is left free at the edges: 300 wide at left 900, with a limit from 0 to 1024, ends up from
// 723 to 1023.
Rect WindowTools::PlaceOnScreen(const Rect& inContent, const Rect& inLimit, SInt32 inLeft, SInt32 inTop, SInt32 inWidth,
                                SInt32 inHeight) {
    Rect s = inContent;
    if (inWidth != 0 && inHeight != 0) s = Rect{inTop, inLeft, inTop + inHeight, inLeft + inWidth};
    // Pushed back from the right and bottom edges first, then from the top and left ones,
    // where a window too large for the screen is cut rather than moved off it.
    if (s.right > inLimit.right - 1) {
        const SInt32 by = s.right - (inLimit.right - 1);
        s.left -= by;
        s.right -= by;
    }
    if (s.bottom > inLimit.bottom - 1) {
        const SInt32 by = s.bottom - (inLimit.bottom - 1);
        s.top -= by;
        s.bottom -= by;
    }
    // With a limit from 0 to 768, a window 900 high at top 0 was first pushed up to -133. Here its
    // top becomes 1 and its bottom is held at 768, so the title stays reachable.
    if (s.top < inLimit.top + 1) {
        s.bottom = std::min(inLimit.bottom, s.bottom + (inLimit.top + 1 - s.top));
        s.top = inLimit.top + 1;
    }
    if (s.left < inLimit.left + 1) {
        s.right = std::min(inLimit.right, s.right + (inLimit.left + 1 - s.left));
        s.left = inLimit.left + 1;
    }
    return s;
}

void WindowTools::ResizeForScreen(LWindow* inWindow, SInt16 inLeft, SInt16 inTop, SInt16 inWidth, SInt16 inHeight) {
    if (!inWindow) return;
    // A negative size asks for 2000, which PlaceOnScreen cuts down where the screen is smaller.
    SInt32 width = inWidth < 0 ? 2000 : inWidth;
    SInt32 height = inHeight < 0 ? 2000 : inHeight;
    const Rect current = inWindow->GetGlobalBounds();
    // A position without a size moves the window at its present size. With all four values 0 the
    // window is only pushed back onto its screen.
    if ((inLeft != 0 || inTop != 0) && width == 0 && height == 0) {
        width = current.right - current.left;
        height = current.bottom - current.top;
    }
    const Rect wanted = width != 0 && height != 0 ? Rect{inTop, inLeft, inTop + height, inLeft + width} : current;
    // The screen is chosen by the wanted rectangle, not the present one, so a window can be sent
    // to another screen without being held to the limits of the one it is on.
    const Rect limit = UScreens::GetAvailableBounds(UScreens::FindScreenFor(wanted));
    const Rect placed = PlaceOnScreen(current, limit, inLeft, inTop, width, height);
    if (placed != current) inWindow->DoSetBounds(placed);
}

void WindowTools::GetDestination(UInt16 inModifiers, OpenURLMessage& ioMessage) {
    bool newWin = false, inBack = false, asTab = false;
    GetDestination(inModifiers, newWin, inBack, asTab);
    ioMessage.newWin = newWin;
    ioMessage.inBack = inBack;
    ioMessage.asTab = asTab;
}

// Without the Command key all three results are false, even if Shift or Option is held. Command
// with Shift asks for a new window behind, and Command with Option sets outAsTab, which DecideOpen
// may still reverse by the settings.
void WindowTools::GetDestination(UInt16 inModifiers, bool& outNewWin, bool& outInBack, bool& outAsTab) {
    outNewWin = outInBack = outAsTab = false;
    const UInt16 modifiers = inModifiers == kCurrentModifiers ? DisplayEventSource::GetKeyModifiers() : inModifiers;
    if (!(modifiers & cmdKey)) return;
    outNewWin = true;
    outInBack = (modifiers & shiftKey) != 0;
    outAsTab = (modifiers & optionKey) != 0;
}

LWindow* WindowTools::GetTop() { return LWindow::GetFrontWindow(); }

bool WindowTools::IsTop(PaneIDT inID) {
    LWindow* front = LWindow::GetFrontWindow();
    // The test of front matters when no window is open: both sides would then be null and compare
    // as equal.
    return front && FindWindowByID(inID) == front;
}

bool WindowTools::TopWindowIsModal() {
    LWindow* front = LWindow::GetFrontWindow();
    return front && (front->GetAttributes() & windAttr_Modal) != 0;
}

// An open window is selected and keeps its own superior; inSuper is used only when a new one is
// made.
LWindow* WindowTools::OpenOnce(SInt16 inResID, LCommander* inSuper) {
    if (LWindow* open = FindWindowByID(inResID)) {
        open->Select();
        return open;
    }
    return Open(inResID, inSuper);
}

// Accepts null, so callers can pass the front window without testing it first.
bool WindowTools::IsCollapsable(const LWindow* inWindow) {
    // A modal dialog stays where the user must answer it.
    return inWindow != nullptr && inWindow->GetDisplayWindow() != 0 && inWindow->IsVisible() &&
           (inWindow->GetAttributes() & windAttr_Modal) == 0 &&
           !GetDisplay().IsWindowMinimized(inWindow->GetDisplayWindow());
}

bool WindowTools::AreWindowsCollapsable(bool inFrontOnly) {
    const std::vector<LWindow*>& windows = LWindow::GetWindowList();
    // front() must not be called on an empty list.
    if (windows.empty()) return false;
    return IsCollapsable(inFrontOnly ? LWindow::GetFrontWindow() : windows.front());
}

void WindowTools::CollapseWindows(bool inFrontOnly) {
    const std::vector<LWindow*> windows = LWindow::GetWindowList();  // taken once: selecting reorders it
    if (inFrontOnly) {
        LWindow* front = LWindow::GetFrontWindow();
        if (!IsCollapsable(front)) return;
        GetDisplay().MinimizeWindow(front->GetDisplayWindow());
        // Selects the window that was second before the front one was minimized, as the copied
        // list still shows.
        if (windows.size() >= 2 && windows[0] == front) windows[1]->Select();
        return;
    }
    for (LWindow* window : windows)
        if (IsCollapsable(window)) GetDisplay().MinimizeWindow(window->GetDisplayWindow());
}

// Gives one rectangle per window, backmost first, or none for an unknown command. The early return
// for fewer than two windows also keeps the divisions by n - 1 below from dividing by zero.
std::vector<Rect> WindowTools::ArrangePlaces(CommandT inCommand, SInt32 inCount, const Rect& inLimit) {
    std::vector<Rect> places;
    const SInt32 n = inCount;
    if (n <= 1) return places;
    const SInt32 W = inLimit.right - inLimit.left, H = inLimit.bottom - inLimit.top;
    SInt32 x = 0, y = 0;
    if (inCommand == kSideBySide) {
        // Windows overlap once an even share would be under 350. With W = 1000 and four windows,
        // the width is 350 and the step 650 / 3 = 216, so they start at 0, 216, 432 and 648 and
        // the last ends at 998.
        const SInt32 w = std::max(W / n, 350);
        for (SInt32 i = 0; i < n; ++i, x += (W - w) / (n - 1))
            places.push_back(Rect{inLimit.top, inLimit.left + x, inLimit.top + H, inLimit.left + x + w});
    } else if (inCommand == kStacked) {
        // The same scheme downwards, with a minimum of 250: for H = 700 and four windows the step
        // is 150 and the last one ends at 700.
        const SInt32 h = std::max(H / n, 250);
        for (SInt32 i = 0; i < n; ++i, y += (H - h) / (n - 1))
            places.push_back(Rect{inLimit.top + y, inLimit.left, inLimit.top + y + h, inLimit.left + W});
    } else if (inCommand == kCascade) {
        // The step shrinks as windows are added, so that the cascade uses up at most half the
        // width where it can. With W = 1000, ten windows step by 16, forty by 12 and fifty by 8.
        const SInt32 dx = W - 16 * n >= W / 2 ? 16 : W - 12 * n >= W / 2 ? 12 : 8;
        const SInt32 dy = H - 16 * n >= H / 2 ? 16 : H - 14 * n >= H / 2 ? 14 : 12;
        const SInt32 height = std::max(H - dy * (n - 1), H / 2);
        // With W = 1000 and five windows stepping by 16, 936 would be left, which is cut to 850.
        const SInt32 width = std::clamp(W - dx * (n - 1), 400, 850);
        for (SInt32 i = 0; i < n; ++i, x += dx, y += dy) {
            // A window that would leave the area is pulled back, and the next ones step on
            // from there.
            if (inLimit.top + y + height > inLimit.bottom) y = H - height;
            if (inLimit.left + x + width > inLimit.right) x = W - width;
            places.push_back(
                Rect{inLimit.top + y, inLimit.left + x, inLimit.top + y + height, inLimit.left + x + width});
        }
    }
    return places;
}

void WindowTools::ArrangeWindows(CommandT inCommand) {
    std::vector<LWindow*> browsers;
    const std::vector<LWindow*>& all = LWindow::GetWindowList();
    for (auto it = all.rbegin(); it != all.rend(); ++it)  // backmost first
        if ((*it)->GetPaneID() == 1200) browsers.push_back(*it);
    Rect limit = UScreens::GetAvailableBounds(0);
    limit = Rect{limit.top + 3, limit.left + 3, limit.bottom - 3, limit.right - 3};
    const std::vector<Rect> places = ArrangePlaces(inCommand, SInt32(browsers.size()), limit);
    // Runs over the places, not the windows: for a single window the list of places is empty and
    // that window is left alone.
    for (size_t i = 0; i < places.size(); ++i) browsers[i]->DoSetBounds(places[i]);
}
