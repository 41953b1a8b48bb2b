#pragma once

// Drag and drop with other programs on an X display, by the XDND protocol (version 5), on a
// connection of its own. The real-window backend's windows get XdndAware and an XdndProxy
// naming a window of this connection, so that other programs' drags over them come here and
// not to the toolkit under the backend. Incoming drags: their data is read once, at the first
// position message, and each message becomes a drag event the program answers (AnswerDrag,
// FinishDrop). Outgoing drags: the pointer's travel over other programs' windows is told to
// the window under it that takes drops, and the data is handed to it when it asks.
//
// Xlib's names (Display, Window, None, Bool...) clash with the platform's: this header holds
// none, and only X11DragDrop.cpp includes Xlib.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

class X11DragDrop {
public:
    // A drag from another program over a window of this one.
    struct Event {
        enum class Kind : uint8_t { Over, Left, Dropped } kind = Kind::Over;
        uint32_t window = 0;  // the backend's window id
        int32_t rootX = 0, rootY = 0;
        std::string text;               // plain text offered, UTF-8 ("" when none)
        std::vector<std::string> uris;  // the URI list offered, one URI an entry
    };
    // A type (MIME or X target name) and its bytes, offered by an outgoing drag.
    struct Offer {
        std::string type;
        std::string data;
    };

    // Null when the X display cannot be opened (another display system).
    static std::unique_ptr<X11DragDrop> Open();
    ~X11DragDrop();
    X11DragDrop(const X11DragDrop&) = delete;
    X11DragDrop& operator=(const X11DragDrop&) = delete;

    // Takes drops on the window (an X11 window of the backend; others are left alone).
    void AcceptDropsOn(SDL_Window* inWindow, uint32_t inWindowID);
    void Forget(uint32_t inWindowID);

    // Handles what the connection received; incoming drag events go to outEvents. Called on
    // the main thread whenever the backend looks for events; inWake is called (from a thread
    // of its own) when the connection has something to read while nobody looks.
    void Process(std::vector<Event>& outEvents);
    void SetWake(std::function<void()> inWake);

    // The answer to the last Over event: whether a drop there would be taken.
    void AnswerDrag(bool inAccept);
    // The answer to a Dropped event: whether the program took it.
    void FinishDrop(bool inTaken);

    // Outgoing drags. Begin offers the data; MoveTo follows the pointer (root coordinates)
    // and answers whether a window of another program under it takes the drag; End drops
    // there (inDrop) or gives up, and answers whether the other program took the data.
    void Begin(std::vector<Offer> inOffers);
    bool MoveTo(int32_t inRootX, int32_t inRootY);
    bool End(bool inDrop);

private:
    X11DragDrop();
    struct State;
    std::unique_ptr<State> mState;
};
