#pragma once

// The screens, in global coordinates: their bounds and the part windows may use.

#include <vector>

#include "platform/toolbox/Types.h"

class UScreens {
public:
    static SInt32 GetScreenCount();
    // Screen inIndex from 0 (the main screen); an empty rectangle past the last one.
    static Rect GetScreenBounds(SInt32 inIndex);
    static Rect GetAvailableBounds(SInt32 inIndex);
    // The screen holding most of a global rectangle (the main screen when it meets none).
    static SInt32 FindScreenFor(const Rect& inGlobalRect);
    // Moves a window's content rectangle onto the available part of its screen, keeping its
    // size where it fits.
    static Rect ConstrainToScreen(const Rect& inGlobalRect);
};
