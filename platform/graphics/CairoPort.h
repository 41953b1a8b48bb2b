#pragma once

// The Cairo side of a port, for code inside platform/ only (text drawing, the theme,
// displays). Everything outside platform/ draws through QuickDraw.h.

#include <cairo.h>

#include "platform/graphics/GrafPort.h"

struct PortSurface {
    cairo_surface_t* surface = nullptr;
};

// A Cairo context on the port's surface with the port's origin and clip region applied:
// user space is the port's local coordinates. Destroy it with cairo_destroy before the
// port's pixels are read.
cairo_t* BeginPortCairo(GrafPort& port);

// The pixel data: premultiplied ARGB32 in native byte order, Stride() bytes a row.
uint32_t* PortPixels(GrafPort& port);
int32_t PortStride(GrafPort& port);
// Call after writing PortPixels directly, before Cairo draws again.
void PortPixelsChanged(GrafPort& port);

inline double ToCairoComponent(uint16_t c) {
    return c / 65535.0;
}
