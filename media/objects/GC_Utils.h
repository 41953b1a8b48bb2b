#pragma once

// Drawing a decoded frame into a port: every frame is decoded into a port of ARGB pixels, which
// is scaled from a part of it onto a rectangle of the destination.

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Region.h"

// Copies sourceRect of the frame's port onto destinationRect of the destination, clipped to
// the destination's clip and to maskRegion when given; opaque pixels copy, the others blend
// by their alpha.
void GC_CopyPort(GrafPtr source, GrafPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                 RgnHandle maskRegion);
