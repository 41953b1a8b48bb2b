#pragma once

// The Cairo side of a port, for code inside platform/ only (text drawing, the theme,
// displays). Everything outside platform/ draws through QuickDraw.h.

#include <cairo.h>

#include <memory>

#include "platform/graphics/GrafPort.h"

struct PortSurface {
    cairo_surface_t* surface = nullptr;
    // A vector surface (a printed page): shapes, copies and text become vector drawing, and
    // there are no pixels to read; each port pixel is `scale` surface units.
    bool vector = false;
    double scale = 1.0;
};

// A port that draws onto a vector surface (a printed page) of width by height port pixels,
// each `scale` surface units; it takes a reference to the surface.
std::unique_ptr<GrafPort> NewVectorPort(cairo_surface_t* surface, int32_t width, int32_t height, double scale);
inline bool IsVectorPort(GrafPort& port) { return port.Surface().vector; }

// A Cairo context on the port's surface with the port's origin and clip region applied:
// user space is the port's local coordinates. Destroy it with cairo_destroy before the
// port's pixels are read.
cairo_t* BeginPortCairo(GrafPort& port);

// The pixel data: premultiplied ARGB32 in native byte order, Stride() bytes a row; null for
// a vector port, which has none.
uint32_t* PortPixels(GrafPort& port);
int32_t PortStride(GrafPort& port);
// Call after writing PortPixels directly, before Cairo draws again.
void PortPixelsChanged(GrafPort& port);

// Fills a region (local coordinates, already cut to the clip) of a vector port with the
// pen's pattern in the mode, as PaintRegionPixels does with pixels. Inverting modes draw
// nothing: a page has no pixels to invert.
void PaintRegionVector(GrafPort& port, const Region& visible, int16_t mode, const Pattern& pattern,
                       const RGBColor& foreColor, const RGBColor& backColor);

inline double ToCairoComponent(uint16_t c) { return c / 65535.0; }

// An opaque colour as a pixel of the port's format.
inline uint32_t PixelOf(const RGBColor& c) {
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}
