#include <memory>

#include "platform/display/Display.h"

// The real-window backend is not built yet: asking for it gives no display, and the caller
// falls back to headless with a note.
std::unique_ptr<Display> MakeSDL2Display() {
    return nullptr;
}
