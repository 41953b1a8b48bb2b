#pragma once

// A display backend: where windows' pixels are shown and where mouse, key and window
// events come from. `headless` keeps windows as offscreen ports and takes scripted events
// (tests, CI, tolm-render); `sdl2` shows them in real windows. Everything above the backend
// is the same code: a window draws into its port and asks the backend to present it.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/toolbox/Types.h"

class GrafPort;
class Region;

enum class DisplayEventKind : uint8_t {
    MouseDown,
    MouseUp,
    MouseMoved,
    MouseWheel,
    KeyDown,
    KeyUp,
    TextInput,    // text typed, after the input method (UTF-8 in `text`)
    TextEditing,  // the input method's composition (UTF-8 in `text`, empty when it ends; the
                  // caret in `key`, in characters from its start)
    Resized,      // the window's content now has size (width, height)
    CloseAsked,   // the user asked to close the window
    Activated,
    Deactivated,
    Quit,  // the session ends
    // A drag from another program: over the window at `where` (answer with AnswerDrag), gone
    // from it, dropped there (answer with FinishDrop). What it carries: `text` (UTF-8) and
    // `uris`.
    DragOver,
    DragLeft,
    DragDropped,
};

// Modifier bits of events.
enum : uint32_t {
    kShiftKeyMask = 1u << 0,
    kControlKeyMask = 1u << 1,
    kOptionKeyMask = 1u << 2,  // Alt
    kCmdKeyMask = 1u << 3,     // the accelerator key: Ctrl on Linux keyboards maps here too
};

struct DisplayEvent {
    DisplayEventKind kind = DisplayEventKind::MouseMoved;
    uint32_t window = 0;  // 0: no window
    Point where{};        // window content coordinates
    uint32_t modifiers = 0;
    uint32_t when = 0;                // ticks
    int32_t key = 0;                  // key events: a character code or one of the kKey... codes
    int32_t button = 1;               // mouse: 1 left, 2 middle, 3 right
    int32_t clicks = 1;               // mouse down: 2 for a double click
    int32_t width = 0, height = 0;    // Resized; wheel deltas in width (h) and height (v)
    std::string text{};               // TextInput, drags
    std::vector<std::string> uris{};  // drags: the URIs offered
};

// Data an outgoing drag offers other programs: a MIME type and its bytes.
struct DragOffer {
    std::string type;
    std::string data;
};

// Key codes for keys that have no character.
enum : int32_t {
    kKeyLeftArrow = 0x1C,
    kKeyRightArrow = 0x1D,
    kKeyUpArrow = 0x1E,
    kKeyDownArrow = 0x1F,
    kKeyReturn = 0x0D,
    kKeyEnter = 0x03,
    kKeyTab = 0x09,
    kKeyBackspace = 0x08,
    kKeyEscape = 0x1B,
    kKeyDelete = 0x7F,
    kKeyHome = 0x01,
    kKeyEnd = 0x04,
    kKeyPageUp = 0x0B,
    kKeyPageDown = 0x0C,
    kKeyHelp = 0x05,  // F1
    kKeyF10 = 0x10,   // opens the menu bar
};

// One screen: its bounds in global coordinates and the part windows may use (less menu
// bars and panels).
struct ScreenInfo {
    Rect bounds;
    Rect available;
};

class Display {
public:
    virtual ~Display();

    virtual const char* Name() const = 0;

    // Screens, the main one first.
    virtual std::vector<ScreenInfo> Screens() const = 0;

    // Windows. Bounds are the content area in global coordinates. The port belongs to the
    // display and lives until DestroyWindow.
    virtual uint32_t CreateWindow(const Rect& bounds, const std::string& title) = 0;
    virtual void DestroyWindow(uint32_t window) = 0;
    // A window for a menu or a pop-up list, hidden until shown: no frame, no taskbar entry,
    // no keyboard focus, placed where asked (over the others, past the edges of the window
    // it opens from) without the window manager's say. 0 when the display has none; the
    // default is an ordinary window.
    virtual uint32_t CreatePopupWindow(const Rect& bounds) { return CreateWindow(bounds, ""); }
    virtual GrafPort* WindowPort(uint32_t window) = 0;
    virtual void ShowWindow(uint32_t window, bool visible) = 0;
    virtual void SetWindowBounds(uint32_t window, const Rect& bounds) = 0;
    virtual Rect WindowBounds(uint32_t window) const = 0;
    virtual void SetWindowTitle(uint32_t window, const std::string& title) = 0;
    virtual void SelectWindow(uint32_t window) = 0;  // bring to front and activate
    // Shows the changed part (window content coordinates) of the window's port.
    virtual void Present(uint32_t window, const Region& changed) = 0;

    // The next event, waiting up to `waitTicks` for one; false when none came.
    virtual bool NextEvent(DisplayEvent& event, uint32_t waitTicks) = 0;
    // Ends NextEvent's wait early (answering false), or the next wait when none is under way;
    // callable from any thread. A backend that does not really wait does nothing.
    virtual void Wake() {}

    // The pointer, in global coordinates, and the mouse button state.
    virtual Point MouseLocation() const = 0;
    virtual bool MouseButtonDown() const = 0;

    // Cursor shape by resource id (0 the arrow); backends without a pointer ignore it.
    virtual void SetCursorShape(int16_t cursorID) = 0;
    // Whether the pointer shows over the program's windows (a kiosk on a touch screen hides
    // it); the default only remembers.
    virtual void ShowCursor(bool visible) { mCursorShown = visible; }
    bool IsCursorShown() const { return mCursorShown; }

    // The desktop's clipboard, as UTF-8 text. The default keeps it inside the process (the
    // headless display); a real display shares it with other programs.
    virtual void SetClipboardText(const std::string& inText) { mClipboard = inText; }
    // False when the clipboard holds no text.
    virtual bool GetClipboardText(std::string& outText) {
        outText = mClipboard;
        return !mClipboard.empty();
    }

    // Asks for the user's attention (the window's taskbar entry flashes); the default counts.
    virtual void RequestAttention(uint32_t window) {
        (void)window;
        ++mAttentionRequests;
    }
    int32_t CountAttentionRequests() const { return mAttentionRequests; }

    // Minimises the window to the desktop's task bar; selecting it brings it back. The default
    // (off screen) only remembers it.
    virtual void MinimizeWindow(uint32_t window) { mMinimized.insert(window); }
    virtual bool IsWindowMinimized(uint32_t window) const { return mMinimized.count(window) != 0; }

    // Drags with other programs. The answer to a DragOver event: whether a drop there would be
    // taken; the answer to a DragDropped event: whether it was.
    virtual void AnswerDrag(uint32_t window, bool accept) { (void)window, (void)accept; }
    virtual void FinishDrop(uint32_t window, bool taken) { (void)window, (void)taken; }
    // An outgoing drag that left the program's windows: BeginDragOut offers the data (false
    // when no other program can be reached); DragOutTo follows the pointer (global) and answers
    // whether a window of another program there takes it; EndDragOut drops there (drop) or
    // gives up, answering whether the other program took the data.
    virtual bool BeginDragOut(const std::vector<DragOffer>& offers) {
        (void)offers;
        return false;
    }
    virtual bool DragOutTo(Point global) {
        (void)global;
        return false;
    }
    virtual bool EndDragOut(bool drop) {
        (void)drop;
        return false;
    }

    // What the screen shows of a window, read back into `out` (a port of the window's size):
    // a screenshot. False when the backend cannot read it.
    virtual bool ReadScreenPixels(uint32_t window, GrafPort& out) = 0;

    // Ticks after which a modal dialog nobody answers is answered with its default button;
    // negative (the default, and always where a person sits at the display): never.
    virtual int32_t DialogAnswerTicks() const { return -1; }

protected:
    std::set<uint32_t> mMinimized;  // the default's minimised windows
    int32_t mAttentionRequests = 0;
    bool mCursorShown = true;

private:
    std::string mClipboard;
};

// The display of the process: chosen on first use. TOLM_DISPLAY=headless, or no DISPLAY and
// no WAYLAND_DISPLAY, picks headless; otherwise sdl2, falling back to headless (with a note
// on stderr) when SDL cannot open a display.
Display& GetDisplay();
// For tests and tools: replaces the display (before windows exist).
void SetDisplay(std::unique_ptr<Display> display);
