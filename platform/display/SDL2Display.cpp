// The real-window backend: each window is an SDL window showing its port's pixels through
// an SDL texture; SDL's mouse, key, text-input and window events become display events.

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/display/Display.h"
#include "platform/display/X11DragDrop.h"
#include "platform/graphics/CairoPort.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/DebugOutput.h"

// Made by X11Errors.cpp and X11Bell.cpp, apart from this file: Xlib's names clash with the
// platform's.
void PassOverX11WakesToClosedWindows();
void RingX11Bell();
bool QueryX11Pointer(SDL_Window* inWindow, int& outX, int& outY);
int X11ConnectionSocket(SDL_Window* inWindow);

namespace {

uint32_t ModifiersOf(SDL_Keymod mod) {
    uint32_t m = 0;
    if (mod & KMOD_SHIFT) m |= kShiftKeyMask;
    if (mod & KMOD_CTRL) m |= kControlKeyMask | kCmdKeyMask;  // Ctrl is the accelerator key here
    if (mod & KMOD_ALT) m |= kOptionKeyMask;
    if (mod & KMOD_GUI) m |= kCmdKeyMask;
    return m;
}

// Keys that type no text but reach the program as key events.
int32_t KeyCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT: return kKeyLeftArrow;
        case SDLK_RIGHT: return kKeyRightArrow;
        case SDLK_UP: return kKeyUpArrow;
        case SDLK_DOWN: return kKeyDownArrow;
        case SDLK_RETURN: return kKeyReturn;
        case SDLK_KP_ENTER: return kKeyEnter;
        case SDLK_TAB: return kKeyTab;
        case SDLK_BACKSPACE: return kKeyBackspace;
        case SDLK_ESCAPE: return kKeyEscape;
        case SDLK_DELETE: return kKeyDelete;
        case SDLK_HOME: return kKeyHome;
        case SDLK_END: return kKeyEnd;
        case SDLK_PAGEUP: return kKeyPageUp;
        case SDLK_PAGEDOWN: return kKeyPageDown;
        case SDLK_F1: return kKeyHelp;
        case SDLK_F10: return kKeyF10;
        default: return 0;
    }
}

class SDL2Display final : public Display {
public:
    SDL2Display() : mWakeEvent(SDL_RegisterEvents(1)) {
        // Drags with other programs go by the X protocol on a connection of their own; on other
        // display systems there are none.
        if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0) {
            mX11 = true;
            mWakeSocket = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            mDragDrop = X11DragDrop::Open();
            if (mDragDrop) mDragDrop->SetWake([this] { Wake(); });
        }
    }
    ~SDL2Display() override {
        mDragDrop.reset();
        if (mWakeSocket >= 0) close(mWakeSocket);
        mWindows.clear();
        for (auto& c : mCursors) SDL_FreeCursor(c.second);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* Name() const override { return "sdl2"; }

    std::vector<ScreenInfo> Screens() const override {
        std::vector<ScreenInfo> out;
        const int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect b{}, u{};
            SDL_GetDisplayBounds(i, &b);
            if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
            out.push_back(ScreenInfo{Rect{b.y, b.x, b.y + b.h, b.x + b.w}, Rect{u.y, u.x, u.y + u.h, u.x + u.w}});
        }
        return out;
    }

    uint32_t CreateWindow(const Rect& bounds, const std::string& title) override {
        return Create(bounds, title, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    }

    // Under X an override-redirect window: the window manager neither frames nor moves it.
    uint32_t CreatePopupWindow(const Rect& bounds) override {
        return Create(bounds, "", SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU |
                                      SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
    }

    uint32_t Create(const Rect& bounds, const std::string& title, Uint32 flags) {
        auto w = std::make_unique<Window>();
        const int width = std::max(bounds.right - bounds.left, 1), height = std::max(bounds.bottom - bounds.top, 1);
        w->sdl = SDL_CreateWindow(title.c_str(), bounds.left, bounds.top, width, height, flags);
        if (!w->sdl) return 0;
        w->popup = (flags & SDL_WINDOW_POPUP_MENU) != 0;
        w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_SOFTWARE);
        // Made small and grown: a window larger than a port can be stops at the largest port.
        w->port = std::make_unique<GrafPort>(1, 1);
        w->port->Resize(width, height);
        w->bounds = bounds;
        const uint32_t id = SDL_GetWindowID(w->sdl);
        if (mDragDrop && !w->popup) mDragDrop->AcceptDropsOn(w->sdl, id);
        if (mX11 && mXSocket < 0) mXSocket = X11ConnectionSocket(w->sdl);
        mWindows.emplace(id, std::move(w));
        return id;
    }

    void DestroyWindow(uint32_t window) override {
        if (mDragDrop) mDragDrop->Forget(window);
        Window* w = Find(window);
        // Only a keyboard the popup holds goes back; one another program took stays there.
        const bool heldKeyboard = w && w->popup && SDL_GetKeyboardFocus() == w->sdl;
        const uint32_t keyboardWindow = heldKeyboard ? w->keyboardWindow : 0;
        mWindows.erase(window);
        if (Window* back = Find(keyboardWindow)) SDL_SetWindowInputFocus(back->sdl);
    }

    GrafPort* WindowPort(uint32_t window) override {
        Window* w = Find(window);
        return w ? w->port.get() : nullptr;
    }

    void ShowWindow(uint32_t window, bool visible) override {
        if (Window* w = Find(window)) {
            if (visible && w->popup) {
                // A menu leaves the keyboard with the window it opened from. Without a window
                // manager SDL gives the keyboard to every window it shows, and when that
                // window goes X gives it to none: it goes back at once.
                SDL_Window* focus = SDL_GetKeyboardFocus();
                w->keyboardWindow = focus ? SDL_GetWindowID(focus) : 0;
                SDL_ShowWindow(w->sdl);
                if (Window* back = Find(w->keyboardWindow)) SDL_SetWindowInputFocus(back->sdl);
            } else if (visible)
                SDL_ShowWindow(w->sdl);
            else
                SDL_HideWindow(w->sdl);
        }
    }

    void SetWindowBounds(uint32_t window, const Rect& bounds) override {
        Window* w = Find(window);
        if (!w) return;
        const int width = std::max(bounds.right - bounds.left, 1), height = std::max(bounds.bottom - bounds.top, 1);
        SDL_SetWindowPosition(w->sdl, bounds.left, bounds.top);
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        if (cw != width || ch != height) SDL_SetWindowSize(w->sdl, width, height);
        if (w->port->Width() != width || w->port->Height() != height) {
            w->port->Resize(width, height);
            if (w->texture) {
                SDL_DestroyTexture(w->texture);
                w->texture = nullptr;
            }
        }
        w->bounds = bounds;
    }

    Rect WindowBounds(uint32_t window) const override {
        Window* w = Find(window);
        return w ? w->bounds : Rect{};
    }

    void SetWindowTitle(uint32_t window, const std::string& title) override {
        Window* w = Find(window);
        if (!w) return;
        // X converts the title by the C library's character type: in the "C" locale a
        // character beyond Latin-1 (an em dash) fails the conversion and the window kept its
        // old title. For such a title the type is UTF-8 during the call, as the title is; a
        // Latin-1 title keeps the plain text property every tool reads.
        const bool beyondLatin1 = std::any_of(title.begin(), title.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0xC4;  // lead bytes of U+0100 and above
        });
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current ? current : "C";
        const bool switched = beyondLatin1 && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
        SDL_SetWindowTitle(w->sdl, title.c_str());
        if (switched) std::setlocale(LC_CTYPE, saved.c_str());
    }

    void SetClipboardText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }

    bool GetClipboardText(std::string& text) override {
        text.clear();
        if (!SDL_HasClipboardText()) return false;
        char* got = SDL_GetClipboardText();
        if (!got) return false;
        text = got;
        SDL_free(got);
        return !text.empty();
    }

    void RequestAttention(uint32_t window) override {
        ++mAttentionRequests;
#if SDL_VERSION_ATLEAST(2, 0, 16)
        if (Window* w = Find(window)) SDL_FlashWindow(w->sdl, SDL_FLASH_UNTIL_FOCUSED);
#else
        (void)window;
#endif
    }

    void SelectWindow(uint32_t window) override {
        if (Window* w = Find(window)) {
            if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w->sdl);
            SDL_RaiseWindow(w->sdl);
        }
    }

    void MinimizeWindow(uint32_t window) override {
        if (Window* w = Find(window)) SDL_MinimizeWindow(w->sdl);
    }
    bool IsWindowMinimized(uint32_t window) const override {
        const Window* w = Find(window);
        return w != nullptr && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    }

    void Present(uint32_t window, const Region&) override {
        Window* w = Find(window);
        if (!w || !w->renderer) return;
        GrafPort& port = *w->port;
        if (!w->texture) {
            w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           port.Width(), port.Height());
        }
        if (!w->texture) return;
        // Window ports are opaque, so premultiplied pixels are the plain colours.
        SDL_UpdateTexture(w->texture, nullptr, PortPixels(port), PortStride(port));
        SDL_RenderClear(w->renderer);
        SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
        SDL_RenderPresent(w->renderer);
    }

    bool NextEvent(DisplayEvent& event, uint32_t waitTicks) override {
        if (TakeDragEvent(event)) return true;
        SDL_Event e;
        const int timeout = int(std::min<uint32_t>(waitTicks, 600) * 1000 / 60);
        const Uint32 until = SDL_GetTicks() + Uint32(timeout);
        for (;;) {
            const int left = int(until - SDL_GetTicks());
            if (!WaitEvent(e, std::max(left, 0))) return false;
            if (e.type == mWakeEvent) {
                mWakePending = false;
                return TakeDragEvent(event);
            }
            if (Translate(e, event)) return true;
            if (int(until - SDL_GetTicks()) <= 0) return false;
        }
    }

    void Wake() override {
        // One wake event in the queue at a time: wakes that come while one waits add nothing.
        if (mWakeEvent == Uint32(-1) || mWakePending.exchange(true)) return;
        if (OwnWait()) {
            const uint64_t one = 1;
            if (write(mWakeSocket, &one, sizeof one) != sizeof one) mWakePending = false;
            return;
        }
        SDL_Event e{};
        e.type = mWakeEvent;
        if (SDL_PushEvent(&e) != 1) mWakePending = false;
    }

    void AnswerDrag(uint32_t, bool accept) override {
        if (mDragDrop) mDragDrop->AnswerDrag(accept);
    }
    void FinishDrop(uint32_t, bool taken) override {
        if (mDragDrop) mDragDrop->FinishDrop(taken);
    }
    bool BeginDragOut(const std::vector<DragOffer>& offers) override {
        if (!mDragDrop) return false;
        std::vector<X11DragDrop::Offer> own;
        for (const DragOffer& offer : offers) own.push_back({offer.type, offer.data});
        mDragDrop->Begin(std::move(own));
        return true;
    }
    bool DragOutTo(Point global) override { return mDragDrop && mDragDrop->MoveTo(global.h, global.v); }
    bool EndDragOut(bool drop) override { return mDragDrop && mDragDrop->End(drop); }

    Point MouseLocation() const override {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return Point{y, x};
    }

    bool MouseButtonDown() const override { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; }

    void ShowCursor(bool visible) override {
        Display::ShowCursor(visible);
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void SetCursorShape(int16_t cursorID) override {
        SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
        // The page's cursors (130-169) have no pictures of their own here: each gets the
        // nearest system shape.
        switch (cursorID) {
            case 1:
            case 166: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
            case 2:
            case 3:
            case 165: shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
            case 4:
            case 136:
            case 137:
            case 138:
            case 139:
            case 167: shape = SDL_SYSTEM_CURSOR_WAIT; break;
            case 128:
            case 130:
            case 134:
            case 140:
            case 141:
            case 146:
            case 147: shape = SDL_SYSTEM_CURSOR_HAND; break;
            case 142:
            case 143:
            case 144:
            case 145:
            case 148:
            case 149:
            case 150:
            case 151:
            case 160:
            case 161:
            case 162:
            case 163: shape = SDL_SYSTEM_CURSOR_WAITARROW; break;
            case 135: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
            case 152:
            case 153:
            case 170: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
            case 154:
            case 155:
            case 171: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
            case 156:
            case 158: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
            case 157:
            case 159: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
            default: break;
        }
        SDL_Cursor*& c = mCursors[shape];
        if (!c) c = SDL_CreateSystemCursor(shape);
        if (c) SDL_SetCursor(c);
    }

    bool ReadScreenPixels(uint32_t window, GrafPort& out) override {
        Window* w = Find(window);
        if (!w || !w->renderer) return false;
        const bool ok =
            SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, PortPixels(out), PortStride(out)) == 0;
        PortPixelsChanged(out);
        return ok;
    }

private:
    struct Window {
        SDL_Window* sdl = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        std::unique_ptr<GrafPort> port;
        Rect bounds{};
        bool popup = false;
        uint32_t keyboardWindow = 0;  // a popup: the window that had the keyboard when it showed
        ~Window() {
            if (texture) SDL_DestroyTexture(texture);
            if (renderer) SDL_DestroyRenderer(renderer);
            if (sdl) SDL_DestroyWindow(sdl);
        }
    };

    // The next drag event of another program, read from the drag connection.
    bool TakeDragEvent(DisplayEvent& out) {
        if (mDragDrop && mDragEvents.empty()) {
            std::vector<X11DragDrop::Event> got;
            mDragDrop->Process(got);
            for (X11DragDrop::Event& d : got) {
                DisplayEvent e;
                e.kind = d.kind == X11DragDrop::Event::Kind::Over   ? DisplayEventKind::DragOver
                         : d.kind == X11DragDrop::Event::Kind::Left ? DisplayEventKind::DragLeft
                                                                    : DisplayEventKind::DragDropped;
                e.window = d.window;
                int x = 0, y = 0;
                if (Window* w = Find(d.window)) SDL_GetWindowPosition(w->sdl, &x, &y);
                e.where = Point{d.rootY - y, d.rootX - x};
                e.text = std::move(d.text);
                e.uris = std::move(d.uris);
                mDragEvents.push_back(std::move(e));
            }
        }
        if (mDragEvents.empty()) return false;
        out = std::move(mDragEvents.front());
        mDragEvents.pop_front();
        out.modifiers = ModifiersOf(SDL_GetModState());
        return true;
    }

    Window* Find(uint32_t id) const {
        auto it = mWindows.find(id);
        return it == mWindows.end() ? nullptr : it->second.get();
    }

    // Under X, where the pointer is now within the window, asked of the server: a motion SDL
    // makes up when the mouse goes over to another of the program's windows (a press in a
    // menu's window comes up on the window the keyboard is in) carries the place in the window
    // it came from, which read against the new one's corner lands elsewhere (a submenu
    // closed under the click that was to choose in it). Unchanged elsewhere.
    void PointerNowIn(uint32_t inWindow, Point& ioWhere) const {
        Window* w = Find(inWindow);
        int x = 0, y = 0;
        if (w && QueryX11Pointer(w->sdl, x, y)) ioWhere = Point{y - w->bounds.top, x - w->bounds.left};
    }

    bool Translate(const SDL_Event& e, DisplayEvent& out) {
        out = DisplayEvent{};
        out.modifiers = ModifiersOf(SDL_GetModState());
        switch (e.type) {
            case SDL_QUIT: out.kind = DisplayEventKind::Quit; return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? DisplayEventKind::MouseDown : DisplayEventKind::MouseUp;
                out.window = e.button.windowID;
                out.where = Point{e.button.y, e.button.x};
                out.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
                out.clicks = e.button.clicks;
                return true;
            case SDL_MOUSEMOTION:
                out.kind = DisplayEventKind::MouseMoved;
                out.window = e.motion.windowID;
                out.where = Point{e.motion.y, e.motion.x};
                PointerNowIn(out.window, out.where);
                return true;
            case SDL_MOUSEWHEEL:
                out.kind = DisplayEventKind::MouseWheel;
                out.window = e.wheel.windowID;
                out.width = e.wheel.x;
                out.height = -e.wheel.y;
                {
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);  // within the window that has the mouse
                    out.where = Point{y, x};
                }
                PointerNowIn(out.window, out.where);
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int32_t key = KeyCodeOf(e.key.keysym.sym);
                const bool accel = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI | KMOD_ALT)) != 0;
                // Letters with the accelerator key (or with Alt, which opens menus) type no
                // text: they come as key events.
                if (!key && accel && e.key.keysym.sym < 128) key = int32_t(e.key.keysym.sym);
                if (!key) return false;
                out.kind = e.type == SDL_KEYDOWN ? DisplayEventKind::KeyDown : DisplayEventKind::KeyUp;
                out.window = e.key.windowID;
                out.key = key;
                out.modifiers = ModifiersOf(SDL_Keymod(e.key.keysym.mod));
                return true;
            }
            case SDL_TEXTINPUT:
                out.kind = DisplayEventKind::TextInput;
                out.window = e.text.windowID;
                out.text = e.text.text;
                return true;
            case SDL_TEXTEDITING:
                out.kind = DisplayEventKind::TextEditing;
                out.window = e.edit.windowID;
                out.text = e.edit.text;
                out.key = e.edit.start;
                return true;
            case SDL_WINDOWEVENT: {
                out.window = e.window.windowID;
                Window* w = Find(e.window.windowID);
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: out.kind = DisplayEventKind::CloseAsked; return true;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        out.kind = DisplayEventKind::Resized;
                        out.width = e.window.data1;
                        out.height = e.window.data2;
                        return true;
                    case SDL_WINDOWEVENT_MOVED:
                        if (w) {
                            const int32_t width = w->bounds.right - w->bounds.left;
                            const int32_t height = w->bounds.bottom - w->bounds.top;
                            w->bounds =
                                Rect{e.window.data2, e.window.data1, e.window.data2 + height, e.window.data1 + width};
                        }
                        return false;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = DisplayEventKind::Activated; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = DisplayEventKind::Deactivated; return true;
                    case SDL_WINDOWEVENT_EXPOSED:
                        // The window system lost our pixels: show the port again.
                        if (w) Present(e.window.windowID, Region());
                        return false;
                    default: return false;
                }
            }
            default: return false;
        }
    }

    // On X, once a window shows SDL's connection, the wait is the program's own: on the X
    // socket and a wake counter another thread bumps. SDL's wake from another thread sends an
    // event through the X server and back (a round trip through the server for every message
    // a download gives the main thread).
    bool OwnWait() const { return mXSocket >= 0 && mWakeSocket >= 0; }

    // SDL's next event within inMilliseconds, or the wake event when another thread woke the wait.
    bool WaitEvent(SDL_Event& outEvent, int inMilliseconds) {
        if (!OwnWait()) return SDL_WaitEventTimeout(&outEvent, inMilliseconds) != 0;
        const Uint32 until = SDL_GetTicks() + Uint32(inMilliseconds);
        for (;;) {
            // SDL reads everything the X connection holds before it answers none: what comes
            // after makes the socket readable.
            if (SDL_PollEvent(&outEvent)) return true;
            uint64_t count = 0;
            if (read(mWakeSocket, &count, sizeof count) == sizeof count) {
                outEvent = SDL_Event{};
                outEvent.type = mWakeEvent;
                return true;
            }
            const int left = int(until - SDL_GetTicks());
            if (left <= 0) return false;
            // As SDL's own wait on X: its events come only over the socket (the program starts no
            // SDL timers or threads that would queue one), and the program's wakes by the counter.
            pollfd sockets[2] = {{mXSocket, POLLIN, 0}, {mWakeSocket, POLLIN, 0}};
            (void)poll(sockets, 2, left);
        }
    }

    std::map<uint32_t, std::unique_ptr<Window>> mWindows;
    std::map<SDL_SystemCursor, SDL_Cursor*> mCursors;
    // The event type that only ends a wait (SDL_RegisterEvents: (Uint32)-1 when none is left).
    const Uint32 mWakeEvent;
    std::atomic<bool> mWakePending{false};
    bool mX11 = false;
    int mXSocket = -1;
    int mWakeSocket = -1;
    std::unique_ptr<X11DragDrop> mDragDrop;
    std::deque<DisplayEvent> mDragEvents;
};

// SDL's drivers that draw to no screen.
bool ShowsNothing(const char* inDriver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(inDriver, name) == 0) return true;
    return false;
}

}  // namespace

std::unique_ptr<Display> MakeSDL2Display() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A click on a window that has just taken the focus acts, as on the desktops' own programs:
    // SDL otherwise drops a press it reads within 10 ms of the window's focus change, which on a
    // busy machine is any press queued behind that change (a menu's window shown, a window raised).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Windows are drawn by the program and only copied to the screen: the window's plain
    // framebuffer does that, while SDL's default would first start an OpenGL driver for it
    // (over a second of start-up with a software driver). The environment can still choose.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "tolm: SDL: %s\n", SDL_GetError());
        return nullptr;
    }
    // When the display does not answer, SDL falls back to a driver that shows nothing, and the
    // program would run with windows nobody can see. Only a driver the user asked for stands.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (ShowsNothing(driver) && !(asked && std::strcmp(asked, driver) == 0)) {
        std::fprintf(stderr, "tolm: SDL: the display did not answer (SDL offered its %s driver instead)\n", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        PassOverX11WakesToClosedWindows();
        // The program's beeps (a field that takes no more, a search that found nothing) ring
        // the display's bell; elsewhere they stay with the terminal's.
        SetBeepHandler(&RingX11Bell);
    }
    SDL_StartTextInput();
    return std::make_unique<SDL2Display>();
}
