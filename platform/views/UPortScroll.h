#pragma once

// Scrolling a window's pixels in place: what stays in view is moved, not drawn again.

#include "platform/toolbox/Types.h"

class GrafPort;
class LWindow;

// Moves the pixels of a rectangle of the window's port by (-leftDelta, -topDelta) within it;
// drawing marks waiting inside move with the pixels, and the band that comes in is marked for
// drawing. Nothing is drawn here.
void ScrollPortArea(LWindow& window, GrafPort& port, const Rect& portArea, SInt32 leftDelta, SInt32 topDelta);
