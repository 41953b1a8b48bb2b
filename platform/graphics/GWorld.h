#pragma once

// Offscreen worlds and copying between ports.

#include <cstdint>

#include "platform/graphics/GrafPort.h"
#include "platform/graphics/Region.h"

using GWorldPtr = GrafPort*;

// A new offscreen world over `bounds` (its local coordinates), cleared to white. Every world
// holds 32-bit pixels whatever depth is asked for; the depth is accepted for the callers
// that pass one. paramErr for an empty or absurd rectangle, memFullErr when no memory.
[[nodiscard]] OSErr NewGWorld(GWorldPtr* world, int16_t depth, const Rect* bounds);
void DisposeGWorld(GWorldPtr world);
void GetGWorld(CGrafPtr* port);
void SetGWorld(CGrafPtr port);

// Copies srcRect of src (its local coordinates) onto dstRect of dst (its local
// coordinates), scaling when the sizes differ, clipped to dst's clip region and to maskRgn
// (dst local coordinates) when it is given. Modes: srcCopy and ditherCopy copy; srcOr
// copies every source pixel that is not white; srcXor inverts the destination under black
// source pixels (so the same copy twice restores it); srcBic paints the background colour
// under the source's non-white pixels; transparent skips source pixels equal to dst's
// background colour; blend averages source and destination; srcAlphaOver composites the
// source by its own alpha. The source and destination may be the same port.
void CopyBits(GrafPtr src, GrafPtr dst, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn);

// Copies weighted by the mask's grey: black takes the source, white keeps the destination,
// greys mix (the mask's red channel is the weight).
void CopyDeepMask(GrafPtr src, GrafPtr mask, GrafPtr dst, const Rect* srcRect, const Rect* maskRect,
                  const Rect* dstRect, int16_t mode, RgnHandle maskRgn);

// Fills dstRect (dst local coordinates) with the whole of src laid from the origin (originH,
// originV), repeated horizontally and/or vertically as asked; without a repeat on an axis only
// the band of one copy on that axis is painted. One pattern fill, whatever the tile count:
// a 1-by-1 picture over a huge box costs one draw. Composited by the source's alpha, clipped
// to dst's clip region.
void TileBits(GrafPtr src, GrafPtr dst, const Rect* dstRect, int32_t originH, int32_t originV, bool repeatH,
              bool repeatV);
