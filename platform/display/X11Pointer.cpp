// Where the pointer is on the screen, asked of the X server on SDL's connection (the display's
// thread): the mouse events' own places are not always right (SDL2Display). Xlib's types share
// names with the platform's: this file alone sees them.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

bool QueryX11Pointer(SDL_Window* inWindow, int& outX, int& outY) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (inWindow == nullptr || !SDL_GetWindowWMInfo(inWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // False when the pointer is on another screen than the window's: no place on this one.
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &buttons))
        return false;
    outX = rootX;
    outY = rootY;
    return true;
}

// The socket of SDL's connection to the X server, for a wait on it beside the program's own
// wake; -1 when the window is not on X.
int X11ConnectionSocket(SDL_Window* inWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (inWindow == nullptr || !SDL_GetWindowWMInfo(inWindow, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}
