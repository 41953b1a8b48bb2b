#pragma once

// Drawing a codec bitmap into a port: the codec's pixels, whatever their form (indexed with
// or without a table, grey, 8 or 16 bits a component, with or without alpha), scaled from a
// part of the bitmap onto a rectangle of the destination.

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Region.h"

struct _gcbitmap;

// Copies sourceRect of the bitmap (its own coordinates) onto destinationRect of the
// destination, clipped to the destination's clip and to maskRegion when given. Mode 36 leaves
// out the pixels of the destination's background colour; pixels with alpha are composited by
// it. printing is accepted for the callers: the drawing is the same on paper. A bitmap that
// cannot be widened or has no pixels draws nothing.
void GC_CopyBits(const _gcbitmap* bitmap, GrafPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                 SInt16 mode, RgnHandle maskRegion, bool printing);

// Draws a port that holds a frame's pixels the same way.
void GC_CopyPort(GrafPtr source, GrafPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                 RgnHandle maskRegion);
